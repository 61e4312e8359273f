#!/usr/bin/env python3
"""The companion panel and the ROM picker in a real window, clicked with xdotool. With QUILLON_PANEL_IMAGES set to a
folder, each tab's picture is written there as PNG."""

import os
import re
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
IMAGES = os.environ.get("QUILLON_PANEL_IMAGES")
SUMMARY = re.compile(r"^Game: round=(\d+)-(\d+) part=(\d+) .* position=\((-?\d+), (-?\d+)\)", re.M)

# Where the panel's widgets sit: the panel opens at 24, 24 in a fresh settings folder.
TABS = {"controls": (88, 144), "audio": (171, 144), "saves": (240, 144), "gallery": (318, 144), "stages": (401, 144),
        "tools": (474, 144)}
UP_KEYBOARD = (289, 362)
SAVE = (92, 416)
LOAD = (203, 515)  # below the saved slot's preview
PART_SLIDER_END, WARP = (495, 293), (69, 331)
PICKER_FIRST_FILE, PICKER_OPEN = (68, 204), (63, 527)


def read_rgba_png(path):
    """Width, height and RGBA rows of an 8-bit RGBA PNG, as the template export writes them."""
    with open(path, "rb") as file:
        data = file.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def paint_over(path):
    """Every opaque texel of the sheet with its colour inverted, as a painter would change it."""
    width, height, rows = read_rgba_png(path)
    painted = []
    for row in rows:
        line = bytearray(row)
        for i in range(0, len(line), 4):
            if line[i + 3]:
                line[i:i + 3] = bytes(255 - v for v in line[i:i + 3])
        painted.append(bytes(line))
    write_png(path, width, height, painted, colour=6)


def write_png(path, width, height, rows, colour=2):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Program(window_test.WindowProgram):
    settle = 1.0

    def click(self, point):
        x, y = point
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y)], check=True)
        time.sleep(0.2)
        subprocess.run(["xdotool", "click", "--window", self.window, "1"], check=True)
        time.sleep(0.4)

    def picture(self, name=None):
        width, height, rows = window_test.grab_window(self.window)
        if name and IMAGES:
            os.makedirs(IMAGES, exist_ok=True)
            write_png(os.path.join(IMAGES, name + ".png"), width, height, rows)
        return rows

    def summary(self, test):
        out, err = self.finish(timeout=180)
        test.assertEqual(self.process.returncode, 0, err)
        found = SUMMARY.search(out)
        test.assertTrue(found, out + err)
        return found


def window_title(window):
    """The window's title once it has one: a window can be found before SDL names it."""
    deadline = time.time() + 10
    title = ""
    while time.time() < deadline and not title.strip():
        title = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
        time.sleep(0.05)
    return title


def panel_region(rows):
    return [row[30 * 3:700 * 3] for row in rows[160:600]]


@window_test.needs_display("xdotool", "xwd")
class PanelWindow(window_test.FolderTest):
    folder_prefix = "quillon-panel-"

    def setUp(self):
        super().setUp()
        self.rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, self.rom], check=True)

    def play(self, frames, *arguments):
        program = Program(PROGRAM, self.folder, ["--play", "--rom", self.rom, "--frames", str(frames), *arguments])
        program.find_window()
        return program

    def test_f1_opens_the_panel_and_each_tab_shows(self):
        program = self.play(2400)
        before = program.picture()
        program.key("F1")
        time.sleep(0.5)
        shown = program.picture("panel")
        self.assertNotEqual(panel_region(before), panel_region(shown), "F1 shows the panel")
        previous = None
        for name in ("audio", "saves", "gallery", "stages", "tools", "controls"):
            program.click(TABS[name])
            region = panel_region(program.picture("panel_" + name))
            self.assertNotEqual(region, previous, name)
            previous = region

        # Rebinding Up on the keyboard to K goes to the settings file.
        program.click(UP_KEYBOARD)
        program.key("k")
        time.sleep(0.5)
        with open(os.path.join(self.folder, "settings.ini")) as settings:
            self.assertRegex(settings.read(), re.compile(r"^up\s*=\s*K\s*$", re.M))
        program.process.kill()
        program.finish()

    def test_saves_tab_save_then_load_restores_the_position(self):
        idle = self.play(120).summary(self)
        program = self.play(1500, "--devtools")
        program.click(TABS["saves"])
        program.click(SAVE)
        program.picture("panel_saves")
        program.key("F1")
        program.key("Right", action="keydown")
        time.sleep(1.5)
        program.key("Right", action="keyup")
        program.key("F1")
        time.sleep(0.3)
        program.click(LOAD)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "saves", "slot-1.qls")))
        loaded = program.summary(self)
        self.assertEqual(loaded.group(4, 5), idle.group(4, 5))

    def test_an_exported_template_painted_over_and_loaded_changes_the_picture(self):
        packs = os.path.join(self.folder, "packs")
        os.makedirs(packs)
        program = Program(PROGRAM, self.folder, ["--play", "--rom", self.rom, "--frames", "3000", "--devtools"],
                          {"QUILLON_ART_PACKS": packs})
        program.find_window()
        program.click(TABS["art"])
        program.click(EXPORT_SIZE)
        program.click(EXPORT_SIZE_1X)
        program.click(EXPORT)
        exported = [name for name in os.listdir(packs) if name.startswith("template-")]
        self.assertEqual(len(exported), 1, os.listdir(packs))
        for name in os.listdir(os.path.join(packs, exported[0])):
            if name.startswith("stage-line-") and name.endswith(".png"):
                paint_over(os.path.join(packs, exported[0], name))
        time.sleep(2.5)  # the tab lists new packs within about 2 seconds
        before = [row[750 * 3:] for row in program.picture()]
        program.click(ARTWORK)
        program.click(ARTWORK_FIRST_PACK)
        time.sleep(0.5)
        after = [row[750 * 3:] for row in program.picture("panel_art")]
        self.assertNotEqual(before, after, "the loaded pack changes the picture")
        with open(os.path.join(self.folder, "settings.ini")) as settings:
            self.assertIn(exported[0], settings.read())
        program.process.kill()
        program.finish()

    def test_stages_tab_warps_to_another_part(self):
        program = self.play(900, "--devtools")
        program.click(TABS["stages"])
        program.click(PART_SLIDER_END)
        program.click(WARP)
        warped = program.summary(self)
        self.assertEqual(warped.group(1, 2, 3), ("1", "1", "2"))


@window_test.needs_display("xdotool", "xwd")
class PickerWindow(window_test.FolderTest):
    folder_prefix = "quillon-picker-"

    def test_no_cartridge_opens_the_picker_and_the_chosen_file_boots(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        environment = {"HOME": self.folder, "QUILLON_ROM": ""}
        program = Program(PROGRAM, self.folder, ["--frames", "120"], environment)
        program.find_window()
        self.assertIn("Locate ROM", window_title(program.window))
        program.picture("rom_picker")
        program.click(PICKER_FIRST_FILE)
        program.click(PICKER_OPEN)
        out, err = program.finish(timeout=120)
        self.assertEqual(program.process.returncode, 0, err)
        with open(os.path.join(self.folder, "rom-path.txt")) as remembered:
            self.assertEqual(remembered.read().strip(), os.path.realpath(rom))

    def test_cancel_ends_quietly(self):
        program = Program(PROGRAM, self.folder, [], {"HOME": self.folder, "QUILLON_ROM": ""})
        program.find_window()
        program.key("Escape")
        out, err = program.finish(timeout=60)
        self.assertEqual((program.process.returncode, out, err), (0, "", ""))


if __name__ == "__main__":
    unittest.main()
