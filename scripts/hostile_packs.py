#!/usr/bin/env python3
"""Runs the program in a window with the settings' [art] pack naming each of a set of hostile packs, built here
at run time, and prints a table: what the program said of the pack, its peak resident memory and wall time, and
how often it opened a file outside the pack.

    tests/support/with-display.sh python3 scripts/hostile_packs.py build [--program PATH] [--only NAME...]

The program runs each case for --frames ticks under /usr/bin/time -v; --timeout ends a run that hangs."""

import argparse
import ctypes
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

SCALE = 10
SIDE = 80  # native pixels of the tile sheets


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows, idat=None):
    """An 8-bit RGBA PNG; `idat` replaces its image data."""
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = idat if idat is not None else zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def painted_rows(width, height, colour=(255, 0, 255, 255)):
    return [bytes(colour) * width] * height


def palettes():
    return [[[(i * 16 + line) % 256, i * 8, 255 - i * 16] for i in range(16)] for line in range(4)]


def manifest(cells, file="tiles.png", side=SIDE, name="Hostile"):
    sheet = {"file": file, "width": side, "height": side, "palettes": palettes(), "cells": cells}
    return json.dumps({"version": 1, "name": name, "sheets": [sheet]}, separators=(",", ":")).encode()


def cell(n, x=0, y=0):
    """Cell n: a tile no other cell shows."""
    tile = n.to_bytes(4, "big") * 8
    return {"tile": tile.hex(), "line": 0, "x": x, "y": y}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def plain_pack(folder):
    write(os.path.join(folder, "tiles.png"), png(8 * SCALE, 8 * SCALE, painted_rows(8 * SCALE, 8 * SCALE)))
    write(os.path.join(folder, "pack.json"), manifest([cell(1)], side=8, name="Plain"))
    return folder


def many_cells_zip(path, count=150_000):
    """One 80 x 80 sheet at 10x and `count` cells, each a different tile: every one an edit to keep."""
    side = SIDE * SCALE
    rng = random.Random(1)
    cells = [cell(n + 1, rng.randrange(0, SIDE - 7), rng.randrange(0, SIDE - 7)) for n in range(count)]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("pack.json", manifest(cells))
        archive.writestr("tiles.png", png(side, side, painted_rows(side, side)))
    return path


def many_entries_zip(path, count=100_000):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("pack.json", manifest([cell(1)], side=8, name="Entries"))
        archive.writestr("tiles.png", png(8 * SCALE, 8 * SCALE, painted_rows(8 * SCALE, 8 * SCALE)))
        for n in range(count - 2):
            archive.writestr(f"filler/{n}", b"")
    return path


def idat_bomb(folder, trailing=2 << 30):
    """A sheet whose image stream carries `trailing` bytes of zeros after its last row."""
    side = 8 * SCALE
    squeeze = zlib.compressobj(9)
    data = [squeeze.compress(b"".join(b"\0" + row for row in painted_rows(side, side)))]
    zeros = bytes(1 << 20)
    for _ in range(trailing >> 20):
        data.append(squeeze.compress(zeros))
    data.append(squeeze.flush())
    write(os.path.join(folder, "tiles.png"), png(side, side, None, b"".join(data)))
    write(os.path.join(folder, "pack.json"), manifest([cell(1)], side=8, name="IDAT bomb"))
    return folder


def zip_bomb_sheet(path, size=1 << 30):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("pack.json", manifest([cell(1)], side=8, name="ZIP bomb"))
        with archive.open("tiles.png", "w", force_zip64=True) as sheet:
            zeros = bytes(1 << 20)
            for _ in range(size >> 20):
                sheet.write(zeros)
    return path


def fifo_manifest(folder):
    os.makedirs(folder)
    os.mkfifo(os.path.join(folder, "pack.json"))
    return folder


def linked_manifest(folder, outside):
    write(outside, manifest([cell(1)], side=8, name="Outside"))
    os.makedirs(folder)
    os.symlink(outside, os.path.join(folder, "pack.json"))
    return folder


def swapped_sheet(folder, outside):
    """A plain pack whose sheet a thread keeps replacing with a link to a PNG outside the pack."""
    plain_pack(folder)
    write(outside, png(8 * SCALE, 8 * SCALE, painted_rows(8 * SCALE, 8 * SCALE, (0, 255, 0, 255))))
    sheet = os.path.join(folder, "tiles.png")
    real, link, copy = sheet + ".real", sheet + ".link", sheet + ".copy"
    shutil.copyfile(sheet, real)
    stop = threading.Event()

    def swap():
        # A link and a fresh copy (another file) take turns, each for about as long.
        while not stop.is_set():
            shutil.copyfile(real, copy)
            os.symlink(outside, link)
            os.replace(link, sheet)
            time.sleep(0.0005)
            os.replace(copy, sheet)
            time.sleep(0.0005)
    return folder, stop, swap


class OutsideOpens:
    """Counts the opens of files outside the packs, through inotify."""
    IN_OPEN = 0x20

    def __init__(self, paths):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        for path in paths:
            self.libc.inotify_add_watch(self.fd, path.encode(), self.IN_OPEN)

    def count(self):
        opens = 0
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return opens
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                opens += bool(mask & self.IN_OPEN)
                at += 16 + length


def run(program, rom, folder, pack, frames, timeout):
    config = os.path.join(folder, "settings.ini")
    with open(config, "w") as settings:
        settings.write(f"[art]\npack = {pack}\n")
    environment = dict(os.environ, QUILLON_CONFIG=config, QUILLON_VSYNC="0", SDL_AUDIODRIVER="dummy",
                       QUILLON_ART_PACKS=os.path.join(folder, "library"))
    command = ["/usr/bin/time", "-v", program, "--play", "--rom", rom, "--frames", str(frames), "--mute"]
    started = time.monotonic()
    try:
        done = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=timeout, cwd=folder)
        err = done.stderr
    except subprocess.TimeoutExpired as expired:
        err = (expired.stderr or b"").decode(errors="replace") + f"\n(no end within {timeout} s: killed)"
    wall = time.monotonic() - started
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    said = [line for line in err.splitlines() if line.startswith("Could not load")] or ["(loaded)"]
    if "killed" in err:
        said = ["(hung: killed)"]
    return said[0], int(rss.group(1)) // 1024 if rss else None, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--program")
    parser.add_argument("--frames", type=int, default=120)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--swaps", type=int, default=10, help="runs of the swapped-sheet case")
    parser.add_argument("--only", nargs="*")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program or os.path.join(arguments.build, "quillon-native"))
    folder = tempfile.mkdtemp(prefix="quillon-hostile-")
    try:
        rom = os.path.join(folder, "fixture.bin")
        subprocess.run([os.path.join(arguments.build, "quillon-fixture-rom"), rom], check=True)
        outside = os.path.join(folder, "outside")
        packs = os.path.join(folder, "packs")
        cases = {
            "plain pack": lambda: plain_pack(os.path.join(packs, "plain")),
            "150,000-cell ZIP": lambda: many_cells_zip(os.path.join(packs, "cells.zip")),
            "100,000-entry ZIP": lambda: many_entries_zip(os.path.join(packs, "entries.zip")),
            "2 GiB IDAT bomb": lambda: idat_bomb(os.path.join(packs, "idat")),
            "FIFO manifest": lambda: fifo_manifest(os.path.join(packs, "fifo")),
            "manifest linked out of the pack": lambda: linked_manifest(os.path.join(packs, "linked"),
                                                                       os.path.join(outside, "pack.json")),
            "1 GiB ZIP-bomb sheet": lambda: zip_bomb_sheet(os.path.join(packs, "bomb.zip")),
        }
        rows = []
        for name, make in cases.items():
            if arguments.only and name not in arguments.only:
                continue
            pack = make()
            watch = OutsideOpens([os.path.join(outside, "pack.json")] if "linked" in name else [])
            said, rss, wall = run(program, rom, folder, pack, arguments.frames, arguments.timeout)
            rows.append((name, said, rss, wall, watch.count() if "linked" in name else "-"))
        if not arguments.only or "sheet swapped during load" in arguments.only:
            pack, stop, swap = swapped_sheet(os.path.join(packs, "swapped"), os.path.join(outside, "green.png"))
            watch = OutsideOpens([os.path.join(outside, "green.png")])
            swapper = threading.Thread(target=swap, daemon=True)
            swapper.start()
            outcomes, worst_rss, worst_wall = {}, 0, 0
            for _ in range(arguments.swaps):
                said, rss, wall = run(program, rom, folder, pack, arguments.frames, arguments.timeout)
                what = re.sub(r"^Could not load artwork: \S+: ", "", said)
                outcomes[what] = outcomes.get(what, 0) + 1
                worst_rss, worst_wall = max(worst_rss, rss or 0), max(worst_wall, wall)
            stop.set()
            swapper.join()
            summary = "; ".join(f"{count} x {what}" for what, count in sorted(outcomes.items()))
            rows.append((f"sheet swapped during load ({arguments.swaps} runs)", summary, worst_rss, worst_wall,
                         watch.count()))
        print("| case | what the program said | peak RSS (MiB) | wall (s) | opens outside the pack |")
        print("|---|---|---|---|---|")
        for name, said, rss, wall, opens in rows:
            print(f"| {name} | {said.replace(folder, '$T')} | {rss} | {wall:.1f} | {opens} |")
        print(f"\n$T = the run's temporary folder; {arguments.frames} ticks a run.")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
