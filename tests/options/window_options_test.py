#!/usr/bin/env python3
"""In a window: Start skips the logo for the title, a key opens its menu, OPTIONS opens the options screen, and the
edits there reach the settings file: a control scheme on the GAME tab and the view on the DISPLAY tab."""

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
# Ticks to wait before the next key: the title's ignored updates and its art's fade-in, the open menu's first
# tick, the title's fade-out and the options' fade-in. Each key is also waited on until a tick has read it.
TITLE_READY = 240
MENU_READY = 60
OPTIONS_READY = 120


def setting(text, section, key):
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            current = line.strip("[]")
        elif current == section and "=" in line:
            name, value = (part.strip() for part in line.split("=", 1))
            if name == key:
                return value
    return None


@window_test.needs_display("xdotool", "xwd")
class WindowOptions(window_test.FolderTest):
    folder_prefix = "quillon-options-"

    def test_title_menu_opens_the_options_whose_edits_are_saved(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom])
        program.find_window()
        program.key("Return")      # the logo fades straight to the title
        program.ticks_later(TITLE_READY)
        program.key("Down")        # any key opens the menu
        program.ticks_later(MENU_READY)
        for _ in range(2):         # NEW GAME, PRACTICE, OPTIONS
            program.key("Down")
        program.key("Return")
        program.ticks_later(OPTIONS_READY)
        for _ in range(2):         # LEVEL, SHURIKENS, CONTROLS
            program.key("Down")
        program.key("Right")       # CLASSIC 2
        program.key("w")           # Y: the DISPLAY tab
        for _ in range(2):         # FULLSCREEN, WINDOW, VIEW
            program.key("Down")
        program.key("Right")       # ORIGINAL
        out, err = program.close()
        summary = SUMMARY.search(out)
        self.assertIsNotNone(summary, out + err)
        self.assertEqual(summary.group(3), "Options", err)
        with open(os.path.join(self.folder, "settings.ini"), encoding="utf-8") as f:
            settings = f.read()
        self.assertEqual(setting(settings, "game", "control"), "1", settings)
        self.assertEqual(setting(settings, "display", "widescreen"), "false", settings)


if __name__ == "__main__":
    unittest.main()
