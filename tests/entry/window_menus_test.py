#!/usr/bin/env python3
"""Menus in a real window: only the pointer's own motion moves a menu's cursor, so going
fullscreen and back under a pointer resting on the window leaves the Options cursor where the keys put it."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402
from window_test import grab_window  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))


@window_test.needs_display("xdotool", "xwd")
class WindowMenus(window_test.FolderTest):
    folder_prefix = "quillon-menus-"

    def test_f11_under_a_resting_pointer_moves_no_cursor(self):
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
        # The pointer moves onto the CONTROLS row and rests there; the keys then take the cursor two rows down.
        subprocess.run(["xdotool", "mousemove", "--window", window, "300", "250"], check=True)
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
