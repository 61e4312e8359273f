#!/usr/bin/env python3
"""The program started with no mode flag boots the whole game in a window: the start-up logo shows its letters,
then the intro follows; keys open the title's menu and start a game."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
SUMMARY = re.compile(r"^Game: ticks=(\d+) frame=([0-9a-f]{16}) mode=(\w+)$", re.M)
# Once a game runs, the line names its stage and the ninja too.
PLAY_SUMMARY = re.compile(r"^Game: round=(\d-\d) part=(\d+) ticks=(\d+) frame=[0-9a-f]{16} .* mode=(\w+)$", re.M)


def shows_letters(rows):
    """The fixture's logo letters are deep blue to pale blue on black."""
    return any(b > 150 and r < 120 and b > g + 40 for row in rows for r, g, b in zip(row[0::3], row[1::3], row[2::3]))


@window_test.needs_display("xdotool", "xwd")
class WindowBoot(window_test.FolderTest):
    folder_prefix = "quillon-boot-"

    def test_no_mode_flag_boots_to_the_logo_and_the_intro(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        # 300 ticks: the logo's 216 and the intro's first.
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom, "--frames", "300"])
        window = program.find_window()
        seen = False
        deadline = time.time() + 30
        while program.process.poll() is None and time.time() < deadline and not seen:
            try:
                _, _, rows = window_test.grab_window(window)
            except subprocess.CalledProcessError:
                break  # the window closed between two looks
            seen = shows_letters(rows)
            time.sleep(0.2)
        out, err = program.finish()
        self.assertTrue(seen, "the logo's letters never showed: " + err)
        summary = SUMMARY.search(out)
        self.assertIsNotNone(summary, out + err)
        self.assertEqual(summary.group(1), "300")
        self.assertEqual(summary.group(3), "Intro")

    def test_keys_open_the_title_menu_and_start_a_game(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom, "--frames", "1500"])
        program.find_window()
        program.key("Return")      # the logo fades straight to the title
        time.sleep(3)              # the title's ignored updates and its art's fade-in
        program.key("Down")        # any key opens the menu, on NEW GAME
        time.sleep(0.3)
        program.key("Return")      # the round card, then the game
        out, err = program.finish()
        summary = PLAY_SUMMARY.search(out)
        self.assertIsNotNone(summary, out + err)
        self.assertEqual(summary.groups(), ("1-1", "0", "1500", "Game"), err)


if __name__ == "__main__":
    unittest.main()
