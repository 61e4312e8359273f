#!/usr/bin/env python3
"""The whole game's menus in a real window: only the pointer's own motion moves a menu's cursor, so going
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
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--boot", "--rom", rom])
        self.addCleanup(program.process.kill)
        window = program.find_window()
        # Start past the logo and the story opens the title menu; OPTIONS is its third row.
        for _ in range(3):
            program.key("Return")
            program.ticks_later(40)
        program.key("Down")
        program.key("Down")
        program.key("Return")
        program.ticks_later(60)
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
        self.assertNotEqual(chosen[2], hovered[2], "the keys moved the cursor")
        program.key("F11")
        program.ticks_later(30)
        program.key("F11")
        program.ticks_later(30)
        with program.stopped():
            after = grab_window(window)
        self.assertEqual(after[0:2], chosen[0:2])
        differing = sum(1 for a, b in zip(after[2], chosen[2]) if a != b)
        self.assertEqual(differing, 0, "the cursor left the row the keys chose")
        program.close()


if __name__ == "__main__":
    unittest.main()
