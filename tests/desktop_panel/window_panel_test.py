#!/usr/bin/env python3
"""The companion panel and the ROM picker in a real window, clicked with xdotool. With QUILLON_PANEL_IMAGES set to a
folder, each tab's picture is written there as PNG."""

import json
import os
import re
import struct
import subprocess
import sys
import time
import unittest
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
IMAGES = os.environ.get("QUILLON_PANEL_IMAGES")
SUMMARY = re.compile(r"^Game: round=(\d+)-(\d+) part=(\d+) ticks=(\d+) frame=(\w+) position=\((-?\d+), (-?\d+)\)", re.M)

# Where the panel's widgets sit: the panel opens at 24, 24 in a fresh settings folder.
TABS = {"controls": (88, 144), "audio": (171, 144), "art": (258, 144), "saves": (346, 144), "gallery": (424, 144),
        "stages": (507, 144), "tools": (580, 144)}
UP_KEYBOARD = (289, 362)
SAVE = (92, 416)
LOAD = (203, 515)  # below the saved slot's preview
PART_SLIDER_END, WARP = (495, 293), (69, 331)
PICKER_FIRST_FILE, PICKER_OPEN = (68, 204), (63, 527)
EXPORT = (150, 636)  # the top edge of the export button, all the panel shows of it
ARTWORK, ARTWORK_FIRST_PACK, ARTWORK_SECOND_PACK = (270, 272), (200, 338), (200, 364)
RELOAD = (253, 310)
PAINT = (255, 0, 255)


def write_png(path, width, height, rows, colour=2):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def paint_over(path):
    """The sheet painted over in one opaque colour, keeping its size."""
    with open(path, "rb") as sheet:
        width, height = struct.unpack(">II", sheet.read(24)[16:24])
    write_png(path, width, height, [bytes(PAINT + (255,)) * width] * height, colour=6)


def painted_share(rows):
    """How much of the game's picture right of the panel shows the paint."""
    pixels = [row[x:x + 3] for row in rows[300:660] for x in range(760 * 3, len(row), 3)]
    return sum(pixel == bytes(PAINT) for pixel in pixels) / len(pixels)


class Program(window_test.WindowProgram):
    def click(self, point):
        """Points at a widget, then clicks it, each once the program has drawn what came before."""
        x, y = point
        window_test.run_tool(["xdotool", "mousemove", "--window", self.window, str(x), str(y)], check=True)
        self.handled()
        window_test.run_tool(["xdotool", "click", "--window", self.window, "1"], check=True)
        self.handled()

    def picture(self, name=None):
        width, height, rows = window_test.grab_window(self.window)
        if name and IMAGES:
            os.makedirs(IMAGES, exist_ok=True)
            write_png(os.path.join(IMAGES, name + ".png"), width, height, rows)
        return rows

    def wait_for_error_count(self, text, count):
        """Waits until the program has written `text` on its error stream `count` times in all."""
        self._wait(lambda: "".join(self._err).count(text) >= count, f"{text!r} {count} times")

    def choose_artwork(self, point, said, count):
        """Picks an entry of the Artwork list and waits until its load has ended with `said` (the count-th time):
        the pack loads beside the running window."""
        self.click(ARTWORK)
        self.click(point)
        self.wait_for_error_count(said, count)
        self.handled()

    def wait_for_listed_packs(self, count):
        """Opens the Artwork list until it shows `count` packs (the folder is read beside the window), and closes
        it again."""
        def shows_text(rows, x, y):
            line = rows[y][(x - 100) * 3:(x + 100) * 3]
            return len({line[i:i + 3] for i in range(0, len(line), 3)}) > 2
        deadline = time.monotonic() + self.guard
        while time.monotonic() < deadline:
            self.click(ARTWORK)
            rows = self.picture()
            self.click(ARTWORK)
            points = [ARTWORK_FIRST_PACK, ARTWORK_SECOND_PACK][:count]
            if all(any(shows_text(rows, x, y + d) for d in (-4, -2, 0, 2, 4)) for x, y in points):
                return
        raise AssertionError(f"{count} packs were never listed")

    def summary(self, test, close=True):
        """The run's summary line: the run is ended here (close) or ends at its tick limit."""
        out, err = self.close() if close else self.finish()
        test.assertEqual(self.process.returncode, 0, err)
        found = SUMMARY.search(out)
        test.assertTrue(found, out + err)
        return found


class Picker(Program):
    """The ROM picker runs before the window loop and reports nothing: the test watches its picture instead."""

    def find_window(self):
        # The window can be replaced while the renderer starts: the picker's own is the one that draws.
        deadline = time.monotonic() + self.guard
        while time.monotonic() < deadline:
            super().find_window(focus=False, loop=False)
            try:
                if len(set(self.picture())) > 1:
                    window_test.run_tool(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
                    return self.window
            except subprocess.CalledProcessError:
                pass  # that window went
            time.sleep(0.05)
        raise AssertionError("the picker never drew")

    def click(self, point, changes=None):
        """Clicks, and waits until the rows `changes` (a range) of the picture have changed."""
        before = self.picture()[changes] if changes else None
        x, y = point
        window_test.run_tool(["xdotool", "mousemove", "--window", self.window, str(x), str(y)], check=True)
        # Wine ignores a click sent to a window; the pointer's own click reaches it.
        target = [] if self.windows else ["--window", self.window]
        window_test.run_tool(["xdotool", "click", *target, "1"], check=True)
        deadline = time.monotonic() + self.guard
        while changes and self.picture()[changes] == before:
            if time.monotonic() > deadline:
                raise AssertionError(f"the click at {point} changed nothing")
            time.sleep(0.05)


def window_title(window):
    """The window's title once it has one: a window can be found before SDL names it."""
    deadline = time.monotonic() + window_test.WindowProgram.guard
    title = ""
    while time.monotonic() < deadline and not title.strip():
        title = window_test.run_tool(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
        time.sleep(0.05)
    return title


def active_and_chosen(rows):
    """The panel's "Active artwork" line and the Artwork list's shown choice."""
    return [row[30 * 3:700 * 3] for row in rows[165:285]]


def panel_region(rows):
    return [row[30 * 3:700 * 3] for row in rows[160:600]]


@window_test.needs_display("xdotool", "xwd")
class PanelWindow(window_test.FolderTest):
    folder_prefix = "quillon-panel-"

    def setUp(self):
        super().setUp()
        self.rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, self.rom], check=True)

    def play(self, *arguments, env=None):
        """Direct play, ended by the test once its steps are done: a tick limit would be a budget of the machine's
        time for them."""
        program = Program(PROGRAM, self.folder, ["--play", "--rom", self.rom, *arguments], env)
        self.addCleanup(program.process.kill)
        program.find_window()
        return program

    def test_f1_opens_the_panel_and_each_tab_shows(self):
        program = self.play()
        before = program.picture()
        program.key("F1")
        shown = program.picture("panel")
        self.assertNotEqual(panel_region(before), panel_region(shown), "F1 shows the panel")
        previous = None
        for name in ("audio", "art", "saves", "gallery", "stages", "tools", "controls"):
            program.click(TABS[name])
            region = panel_region(program.picture("panel_" + name))
            self.assertNotEqual(region, previous, name)
            previous = region

        # Rebinding Up on the keyboard to K goes to the settings file.
        program.click(UP_KEYBOARD)
        program.key("k")
        rebound = re.compile(r"^up\s*=\s*K\s*$", re.M)
        program.wait_for_file(os.path.join(self.folder, "settings.ini"), rebound.search, "Up bound to K")
        program.close()

    def test_saves_tab_save_then_load_restores_the_position(self):
        idle = self.play("--frames", "120").summary(self, close=False)
        program = self.play("--devtools")
        program.click(TABS["saves"])
        program.click(SAVE)
        program.picture("panel_saves")
        program.key("F1")
        program.key("Right", action="keydown")
        program.ticks_later(90)
        program.key("Right", action="keyup")
        program.key("F1")
        program.click(LOAD)
        program.wait_for_file(os.path.join(self.folder, "saves", "slot-1.qls"))
        loaded = program.summary(self)
        self.assertEqual(loaded.group(6, 7), idle.group(6, 7))

    def test_a_painted_pack_changes_only_the_picture_and_a_failed_load_keeps_it(self):
        packs = os.path.join(self.folder, "packs")
        # A pack the library lists (its manifest reads) but that cannot load: its sheet is no PNG.
        broken = os.path.join(packs, "broken")
        os.makedirs(broken)
        sheet = {"file": "a.png", "width": 8, "height": 8, "palettes": [[[0, 0, 0]] * 16] * 4, "cells": []}
        with open(os.path.join(broken, "pack.json"), "w") as manifest:
            json.dump({"version": 1, "name": "zz broken", "sheets": [sheet]}, manifest)
        with open(os.path.join(broken, "a.png"), "w") as sheet:
            sheet.write("not a PNG")
        program = self.play(env={"QUILLON_ART_PACKS": packs})
        program.key("F1")
        program.click(TABS["art"])
        program.click(EXPORT)
        # The export is done within the click's loop iteration, pack.json last: paint only after it, or the export
        # writes over the paint.
        (exported,) = [name for name in os.listdir(packs) if name.startswith("template-")]
        self.assertTrue(os.path.exists(os.path.join(packs, exported, "pack.json")), "the export wrote no pack")
        sheets = [os.path.join(packs, exported, name) for name in os.listdir(os.path.join(packs, exported))
                  if name.startswith("stage-line-")]
        for sheet in sheets:
            paint_over(sheet)
        # The export itself put the pack in the list, and the paint shows only once the pack is chosen.
        program.wait_for_listed_packs(2)
        self.assertEqual(painted_share(program.picture()), 0)
        program.choose_artwork(ARTWORK_FIRST_PACK, "Loaded ", 1)
        loaded_picture = program.picture("art_pack_loaded")
        self.assertGreater(painted_share(loaded_picture), 0.5, "the loaded pack paints the stage")
        settings_path = os.path.join(self.folder, "settings.ini")
        choice = re.compile(r"^\[art\]\n(?:[^[].*\n)*?pack\s*=.*" + re.escape(exported), re.M)
        chosen = program.wait_for_file(settings_path, choice.search, "the chosen pack")

        # A pack that fails to load, chosen or reloaded, leaves the active one drawn, named and chosen.
        program.choose_artwork(ARTWORK_SECOND_PACK, "Could not load pack: ", 1)
        for sheet in sheets:
            with open(sheet, "w") as painted:
                painted.write("no longer a PNG")
        program.click(RELOAD)
        program.wait_for_error_count("Could not load pack: ", 2)
        program.handled()
        for what in ("the broken pack chosen", "the painted pack reloaded broken"):
            after = program.picture()
            self.assertGreater(painted_share(after), 0.5, what)
            self.assertEqual(active_and_chosen(after), active_and_chosen(loaded_picture), what)
            with open(settings_path) as settings:
                self.assertEqual(settings.read(), chosen, what)

        loaded = program.summary(self)
        # Art changes what is shown, never the game's own frame: a run of as many ticks without it shows the same.
        plain = os.path.join(self.folder, "plain")
        os.makedirs(plain)
        idle = self.play("--frames", loaded.group(4), env={"QUILLON_CONFIG": os.path.join(plain, "settings.ini")})
        idle = idle.summary(self, close=False)
        self.assertEqual(loaded.group(4, 5), idle.group(4, 5))

    def test_a_pack_of_a_huge_number_in_the_folder_holds_up_neither_the_tab_nor_the_window(self):
        packs = os.path.join(self.folder, "packs")
        os.makedirs(packs)
        # A small ZIP whose pack.json holds a number of 15 MiB of digits.
        with zipfile.ZipFile(os.path.join(packs, "huge.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("pack.json", '{"version": ' + "7" * (15 << 20) + "}")
        program = self.play(env={"QUILLON_ART_PACKS": packs})
        program.key("F1")
        program.click(TABS["art"])
        # The tab reads the folder beside the window and says what is wrong, quoting only the number's start.
        program.wait_for_error_text("huge.zip: pack.json: invalid value: integer `" + "7" * 40 + "... (15728640 bytes)`")
        program.picture("art_pack_huge_number")
        # The window goes on drawing and ticking with the tab open, through rescans, and a SIGTERM ends it.
        for _ in range(3):
            program.ticks_later(150)
        out, err = program.close()
        self.assertEqual(program.process.returncode, 0, err[:2000])
        self.assertLess(len(err), 10000)

    @unittest.skipIf(window_test.is_windows_program(PROGRAM), "Windows has no FIFO in a folder (the platform "
                     "tests refuse its devices and pipes instead)")
    def test_a_pack_setting_naming_a_fifo_is_refused_at_start_and_named(self):
        fifo = os.path.join(self.folder, "pipe")
        os.mkfifo(fifo)
        with open(os.path.join(self.folder, "settings.ini"), "w") as settings:
            settings.write(f"[art]\npack = {fifo}\n")
        # The load, beside the running game, says so only when it did not wait on the FIFO.
        program = self.play()
        program.wait_for_error_text(f"Could not load artwork: {fifo}: manifest leaves pack directory or is not a file: pipe")
        program.close()

    def test_stages_tab_warps_to_another_part(self):
        program = self.play("--devtools")
        program.click(TABS["stages"])
        program.click(PART_SLIDER_END)
        program.click(WARP)
        warped = program.summary(self)
        self.assertEqual(warped.group(1, 2, 3), ("1", "1", "2"))


@window_test.needs_display("xdotool", "xwd")
class PickerWindow(window_test.FolderTest):
    folder_prefix = "quillon-picker-"

    @unittest.skipIf(window_test.is_windows_program(PROGRAM), "Wine gives a program no HOME and its own "
                     "USERPROFILE, so the picker cannot be started in the test's folder")
    def test_no_cartridge_opens_the_picker_and_the_chosen_file_boots(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        environment = {"HOME": self.folder, "QUILLON_ROM": ""}
        program = Picker(PROGRAM, self.folder, ["--frames", "120"], environment)
        program.find_window()
        self.assertIn("Locate ROM", window_title(program.window))
        program.picture("rom_picker")
        # The file's name goes into the ROM file field, just above the Open button.
        program.click(PICKER_FIRST_FILE, changes=slice(PICKER_OPEN[1] - 40, PICKER_OPEN[1] - 10))
        program.click(PICKER_OPEN)
        out, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        with open(os.path.join(self.folder, "rom-path.txt")) as remembered:
            self.assertEqual(window_test.unix_path(remembered.read().strip()), os.path.realpath(rom))

    @unittest.skipIf(window_test.is_windows_program(PROGRAM), "Wine keeps its desktop on the display it started "
                     "on, so the program cannot be given a small screen of its own")
    def test_on_a_small_screen_a_gone_remembered_file_opens_the_picker_beside_it(self):
        # The remembered file is gone, but its folder holds another image; the message names the gone file over
        # three lines, and the buttons below stay on the 640 x 480 screen.
        games = os.path.join(self.folder, "games", "cartridges kept from the old computer")
        os.makedirs(games)
        subprocess.run([FIXTURE_TOOL, os.path.join(games, "fixture.bin")], check=True)
        with open(os.path.join(self.folder, "rom-path.txt"), "w") as remembered:
            remembered.write(os.path.join(games, "ombrel3_us_backup_copy_of_the_cartridge.bin"))
        with window_test.SmallScreen(self, 640, 480):
            program = Picker(PROGRAM, self.folder, ["--frames", "60"], {"HOME": self.folder, "QUILLON_ROM": ""})
            program.find_window()
            info = window_test.run_tool(["xwininfo", "-id", program.window], capture_output=True, text=True).stdout
            x, y, w, h = (int(re.search(r"%s: +(-?\d+)" % k, info).group(1))
                          for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
            self.assertEqual((x, y, w, h), (0, 0, 640, 480), "the picker fills the small screen, on it")
            program.picture("rom_picker_small_screen")
            # A bare name opens inside the picker's folder: the gone file's.
            program.click((200, h - 71), changes=slice(h - 90, h - 50))
            window_test.run_tool(["xdotool", "type", "--window", program.window, "fixture.bin"], check=True)
            program.click((63, h - 33))
            out, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        with open(os.path.join(self.folder, "rom-path.txt")) as remembered:
            self.assertEqual(window_test.unix_path(remembered.read()), os.path.realpath(os.path.join(games, "fixture.bin")))

    def test_cancel_ends_quietly(self):
        program = Picker(PROGRAM, self.folder, [], {"HOME": self.folder, "QUILLON_ROM": ""})
        program.find_window()
        program.key("Escape", may_end=True)
        out, err = program.finish()
        self.assertEqual((program.process.returncode, out, err), (0, "", ""))


if __name__ == "__main__":
    unittest.main()
