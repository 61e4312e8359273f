#!/usr/bin/env python3
"""The program started with no mode flag boots the whole game in a window: the start-up logo shows its letters,
then the intro follows; keys open the title's menu and start a game."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
SUMMARY = re.compile(r"^Game: ticks=(\d+) frame=([0-9a-f]{16}) mode=(\w+)$", re.M)
# Once a game runs, the line names its stage and the ninja too.
PLAY_SUMMARY = re.compile(r"^Game: round=(\d-\d) part=(\d+) ticks=(\d+) frame=[0-9a-f]{16} .* mode=(\w+)$", re.M)
# Ticks of the fixture's boot. The logo's letters are up from tick 12 to 206: a look at 40 leaves the rest for
# the test's own delay. The title takes keys from 45 ticks after the logo's skip until its attract demo starts
# (780); the open menu from the second tick on. Each wait sits well inside its window, because a key may be
# read some ticks after the test last heard from the program.
LETTERS_UP = 40
TITLE_READY = 240
MENU_READY = 60


def shows_letters(rows):
    """The fixture's logo letters are deep blue to pale blue on black."""
    return any(b > 150 and r < 120 and b > g + 40 for row in rows for r, g, b in zip(row[0::3], row[1::3], row[2::3]))


@window_test.needs_display("xdotool", "xwd")
class WindowBoot(window_test.FolderTest):
    folder_prefix = "quillon-boot-"

    # The test waits on the ticks the program reports (its presentation log), never on the clock: a loaded
    # machine runs the program slower than real time, and a wait in seconds then comes too early.

    def test_no_mode_flag_boots_to_the_logo_and_the_intro(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        # 300 ticks: the logo's 216 and the intro's first.
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom, "--frames", "300"],
                                            report_ticks=True)
        window = program.find_window()
        # Held still once the letters are up, so that the look cannot come after they have gone.
        program.wait_for_tick(LETTERS_UP)
        with program.stopped():
            _, _, rows = window_test.grab_window(window)
        out, err = program.finish()
        self.assertTrue(shows_letters(rows), "the logo's letters did not show: " + err)
        summary = SUMMARY.search(out)
        self.assertIsNotNone(summary, out + err)
        self.assertEqual(summary.group(1), "300")
        self.assertEqual(summary.group(3), "Intro")

    def test_keys_open_the_title_menu_and_start_a_game(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom, "--frames", "1500"],
                                            report_ticks=True)
        program.find_window()
        program.key("Return")      # the logo fades straight to the title
        program.wait_for_tick(program.ticks + TITLE_READY)
        program.key("Down")        # any key opens the menu, on NEW GAME
        program.wait_for_tick(program.ticks + MENU_READY)
        program.key("Return")      # the round card, then the game
        out, err = program.finish()
        summary = PLAY_SUMMARY.search(out)
        self.assertIsNotNone(summary, out + err)
        self.assertEqual(summary.groups(), ("1-1", "0", "1500", "Game"), err)


if __name__ == "__main__":
    unittest.main()
