#!/usr/bin/env python3
"""Direct play in a real window: the run ends after exactly the ticks asked for, and keys sent from outside
through the default keyboard bindings move the ninja, make him jump and pause the game."""

import os
import re
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
SUMMARY = re.compile(r"^Game: round=(\d)-(\d) part=(\d+) ticks=(\d+) frame=([0-9a-f]{16}) "
                     r"position=\((-?\d+), (-?\d+)\) camera=\((-?\d+), (-?\d+)\) grounded=(true|false) "
                     r"music=\$([0-9a-f]{2}) mode=(\w+)$", re.M)
START_X = 48  # the fixture's 1-1 start


def above_the_start(window):
    """The window's pixels above the standing ninja's head (the left sixth, the upper half), raw: comparing them
    needs no decoding, which keeps the looks many while he is in the air."""
    data = window_test.run_tool(["xwd", "-silent", "-id", window], check=True, capture_output=True).stdout
    header = struct.unpack(">25I", data[:100])
    header_size, width, height, bytes_per_line, colours = header[0], header[4], header[5], header[12], header[19]
    pixels = data[header_size + colours * 12:]
    return [pixels[y * bytes_per_line:y * bytes_per_line + (width // 6) * 4] for y in range(height // 2)]


def release(key):
    """xdotool presses a key of the focused window through the X server, which keeps it down for later windows."""
    window_test.run_tool(["xdotool", "keyup", key], capture_output=True)


@window_test.needs_display("xdotool", "xwd")
class WindowPlay(window_test.FolderTest):
    folder_prefix = "quillon-play-"

    def play(self, frames=None, env=None):
        """Direct play; without a tick limit the test ends the run once its steps are done."""
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        limit = ["--frames", str(frames)] if frames else []
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom, *limit], env)
        self.addCleanup(program.process.kill)
        program.find_window()
        return program

    def summary(self, program, close=True):
        out, err = program.close() if close else program.finish()
        found = SUMMARY.search(out)
        self.assertIsNotNone(found, out + err)
        return found, err

    def test_held_right_walks_and_the_run_ends_after_its_ticks(self):
        program = self.play(300)
        program.key("Right", action="keydown")
        try:
            found, err = self.summary(program, close=False)
        finally:
            release("Right")
        self.assertEqual(found.group(4), "300", err)
        self.assertEqual(found.group(12), "Game", err)
        self.assertEqual((found.group(1), found.group(2), found.group(3)), ("1", "1", "0"))
        self.assertGreater(int(found.group(6)), START_X + 40, err)

    def test_the_jump_key_lifts_him_off_the_floor(self):
        # The camera stays put while he stands at the start, so the picture above his head changes only while he
        # is in the air. The run ends after the jump: the stage's first enemy comes for him later.
        program = self.play()
        program.wait_for_tick(90)
        with program.stopped():
            at_rest = above_the_start(program.window)
        program.key("space")
        # Looks while a jump lasts, each with the program held still.
        changed = False
        end = program.ticks + 40
        while not changed and program.ticks < end and program.process.poll() is None:
            with program.stopped():
                changed = above_the_start(program.window) != at_rest
            program.handled(may_end=True)
        found, err = self.summary(program)
        self.assertTrue(changed, "the picture above the ninja never changed: " + err)
        self.assertEqual(found.group(6), str(START_X), err)


    def test_the_start_key_pauses(self):
        program = self.play()
        program.wait_for_tick(60)
        program.key("Return")
        found, err = self.summary(program)
        self.assertEqual(found.group(12), "Pause", err)

    def test_a_settings_file_named_without_a_folder_keeps_the_profile_beside_it(self):
        # The run starts in the test's folder: a bare name is a file there, and so is the profile.
        program = self.play(30, env={"QUILLON_CONFIG": "settings.ini"})
        out, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "profile.json")), err)


if __name__ == "__main__":
    unittest.main()
