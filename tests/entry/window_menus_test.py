#!/usr/bin/env python3
"""Menus in a real window: only the pointer's own motion moves a menu's cursor, so going
fullscreen and back under a pointer resting on the window leaves the Options cursor where the keys put it, with and
without a window manager placing the window."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402
from window_test import grab_window  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))


@window_test.needs_display("xdotool", "xwd", "xprop")
class WindowMenus(window_test.FolderTest):
    folder_prefix = "quillon-menus-"

    def test_f11_under_a_resting_pointer_moves_no_cursor(self):
        self.check_f11_under_a_resting_pointer()

    def test_f11_under_a_resting_pointer_moves_no_cursor_under_a_window_manager(self):
        if not shutil.which("openbox"):
            self.skipTest("openbox is needed")
        manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(manager.wait)
        self.addCleanup(manager.kill)
        # The manager is running once it has announced itself on the root window.
        deadline = time.monotonic() + window_test.WindowProgram.guard
        while "window id" not in window_test.run_tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                      capture_output=True, text=True).stdout:
            self.assertIsNone(manager.poll(), "openbox ended")
            self.assertLess(time.monotonic(), deadline, "openbox never started")
            time.sleep(0.05)
        self.check_f11_under_a_resting_pointer()

    def check_f11_under_a_resting_pointer(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        self.addCleanup(program.process.kill)
        window = program.find_window()
        # Each key waits for a screen that takes it: the pause (Escape), its quit prompt (B, then C) to the title's
        # open menu, where the pause's checkpoint offers CONTINUE, and OPTIONS, its fourth row.
        program.wait_for_tick(30)
        for key, ticks in (("Escape", 60), ("x", 10), ("c", 60), ("Down", 5), ("Down", 5), ("Down", 5), ("Return", 60)):
            program.key(key)
            program.ticks_later(ticks)
        # The pointer moves onto the CONTROLS row and rests there (a pointer entering the window only says where it
        # is, so it moves on inside); the keys then take the cursor two rows down.
        for y in ("245", "250"):
            window_test.run_tool(["xdotool", "mousemove", "--window", window, "300", y], check=True)
            program.handled()
        with program.stopped():
            hovered = grab_window(window)
        program.key("Down")
        program.key("Down")
        program.ticks_later(5)
        with program.stopped():
            chosen = grab_window(window)
        self.assertTrue(chosen[2] != hovered[2], "the keys moved the cursor")
        program.key("F11")
        program.ticks_later(30)
        program.key("F11")
        program.ticks_later(30)
        with program.stopped():
            after = grab_window(window)
        self.assertEqual(after[0:2], chosen[0:2], "the window is back at its size")
        differing = sum(1 for a, b in zip(after[2], chosen[2]) if a != b)
        self.assertEqual(differing, 0, "the cursor left the row the keys chose")
        program.close()


if __name__ == "__main__":
    unittest.main()
