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
TABS = {"controls": (88, 144), "audio": (171, 144), "art": (258, 144), "saves": (346, 144), "gallery": (424, 144),
        "stages": (507, 144), "tools": (580, 144)}
UP_KEYBOARD = (289, 362)
SAVE = (92, 416)
LOAD = (203, 515)  # below the saved slot's preview
PART_SLIDER_END, WARP = (495, 293), (69, 331)
PICKER_FIRST_FILE, PICKER_OPEN = (68, 204), (63, 527)


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Program(window_test.WindowProgram):
    settle = 1.0

    def find_window(self, focus=True):
        # The program may show a short-lived window before its own: look again once it has settled.
        super().find_window(focus=False)
        return super().find_window(focus)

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
        program = self.play(6000)
        before = program.picture()
        program.key("F1")
        time.sleep(0.5)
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
