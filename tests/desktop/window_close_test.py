#!/usr/bin/env python3
"""Requests to close from outside the window: a request to terminate and the hang-up a closing terminal or desktop
session sends both end the run through its exit save (the profile records the run's time played; between the
checkpoints at tick 0 and tick 300 nothing else writes it), while a hang-up that was set to be
ignored (nohup) leaves the run going."""

import os
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))


@window_test.needs_display("xdotool")
@unittest.skipIf(window_test.is_windows_program(PROGRAM), "Windows has no terminate or hang-up signal; a Windows "
                 "console's close request (Ctrl-Break) is tested with the platform layer")
class CloseRequests(window_test.FolderTest):
    folder_prefix = "quillon-close-"

    def start(self):
        rom = os.path.join(self.folder, "fixture.bin")
        if not os.path.exists(rom):
            subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        program.find_window()
        program.ticks_later(60)
        return program

    def test_a_hang_up_ends_the_run_with_the_exit_save_as_a_request_to_terminate_does(self):
        for sent in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sent.name):
                profile = os.path.join(self.folder, "profile.json")
                program = self.start()
                with open(profile, "rb") as before:
                    checkpoint = before.read()
                program.process.send_signal(sent)
                _, err = program.finish()
                self.assertEqual(program.process.returncode, 0, err)
                with open(profile, "rb") as after:
                    self.assertNotEqual(after.read(), checkpoint, f"no exit save after {sent.name}: {err}")

    def test_an_ignored_hang_up_stays_ignored(self):
        # Ignored signals stay ignored across exec, as nohup relies on.
        previous = signal.signal(signal.SIGHUP, signal.SIG_IGN)
        try:
            program = self.start()
        finally:
            signal.signal(signal.SIGHUP, previous)
        program.process.send_signal(signal.SIGHUP)
        ticks = program.ticks_later(30)
        self.assertIsNotNone(ticks)
        _, err = program.close()
        self.assertEqual(program.process.returncode, 0, err)


if __name__ == "__main__":
    unittest.main()
