#!/usr/bin/env python3
"""Requests to close from outside the window: a request to terminate and the hang-up a closing terminal or desktop
session sends both end the run through its exit save (the profile records the run's time played; between the
checkpoints at tick 0 and tick 300 nothing else writes it), while a hang-up that was set to be
ignored (nohup) leaves the run going. And the close while a file's flush is held, as by a share that stopped
answering: the window goes at once, and a screenshot still being written keeps neither the exit saves from the disk
nor the program from ending."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
# The library that holds the flushes of chosen files (Linux builds only).
HELD_FLUSH = os.environ.pop("QUILLON_HELD_FLUSH", None)


def fixture_rom(folder):
    rom = os.path.join(folder, "fixture.bin")
    if not os.path.exists(rom):
        subprocess.run([FIXTURE_TOOL, rom], check=True)
    return rom


def read(path):
    with open(path, "rb") as file:
        return file.read()


@window_test.needs_display("xdotool")
@unittest.skipIf(window_test.is_windows_program(PROGRAM), "Windows has no terminate or hang-up signal; a Windows "
                 "console's close request (Ctrl-Break) is tested with the platform layer")
class CloseRequests(window_test.FolderTest):
    folder_prefix = "quillon-close-"

    def start(self):
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", fixture_rom(self.folder)])
        program.find_window()
        program.ticks_later(60)
        return program

    def test_a_hang_up_ends_the_run_with_the_exit_save_as_a_request_to_terminate_does(self):
        for sent in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sent.name):
                profile = os.path.join(self.folder, "profile.json")
                program = self.start()
                program.wait_for_file(profile)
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


@window_test.needs_display("xdotool", "xwininfo")
@unittest.skipUnless(HELD_FLUSH and not window_test.is_windows_program(PROGRAM),
                     "the flushes of a file are held by a preloaded library, on Linux only")
class CloseWhileAFileIsHeld(window_test.FolderTest):
    folder_prefix = "quillon-held-"

    def start(self, held):
        """A run in play whose flushes of the files named `held` wait while the gate is there (from hold() on)."""
        self.gate = os.path.join(self.folder, "gate")
        self.note = os.path.join(self.folder, "held")
        environment = {"LD_PRELOAD": HELD_FLUSH, "QUILLON_TEST_HOLD_NAME": held, "QUILLON_TEST_HOLD_WHILE": self.gate,
                       "QUILLON_TEST_HOLD_NOTE": self.note}
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", fixture_rom(self.folder)],
                                            env=environment)
        self.addCleanup(self.let_go)
        program.find_window()
        program.ticks_later(60)
        return program

    def hold(self):
        open(self.gate, "w").close()

    def let_go(self):
        if os.path.exists(self.gate):
            os.remove(self.gate)

    def wait_until(self, done, program, what):
        """Waits until done() holds while the program runs; the guard only stops a hang."""
        deadline = time.monotonic() + window_test.GUARD
        while not done():
            if program.process.poll() is not None:
                raise AssertionError(f"the program ended before {what}: " + program.error_text())
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} within {window_test.GUARD} s")
            time.sleep(0.02)

    @staticmethod
    def map_state(window):
        """IsViewable, IsUnMapped or IsUnviewable; None once the window is gone."""
        shown = window_test.run_tool(["xwininfo", "-id", window], "reading the window's state", capture_output=True,
                                     text=True)
        found = re.search(r"Map State: (\w+)", shown.stdout)
        return found.group(1) if found else None

    def test_the_window_goes_while_the_close_waits_for_a_held_file(self):
        program = self.start("profile")
        profile = os.path.join(self.folder, "profile.json")
        checkpoint = read(profile)
        self.hold()
        program.process.send_signal(signal.SIGTERM)
        # The exit's profile is being written and cannot end before the gate goes.
        self.wait_until(lambda: os.path.exists(self.note), program, "the exit's write of the profile")
        state = self.map_state(program.window)
        while state == "IsViewable" and program.process.poll() is None:
            state = self.map_state(program.window)
        self.assertEqual(state, "IsUnMapped", "while the close waited for the profile the window stayed "
                         + (state or "shown, until it went with the program"))
        self.assertIsNone(program.process.poll(), "the program ended before its window was seen hidden")
        self.let_go()
        _, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        self.assertNotEqual(read(profile), checkpoint, f"no exit save: {err}")
        self.assertNotIn("still writing", err)

    def test_a_screenshot_still_being_written_keeps_neither_the_exit_saves_nor_the_close(self):
        program = self.start(".png")
        profile = os.path.join(self.folder, "profile.json")
        checkpoint = read(profile)
        self.hold()
        program.key("F12")
        self.wait_until(lambda: os.path.exists(self.note), program, "the screenshot's write")
        program.process.send_signal(signal.SIGTERM)
        self.wait_until(lambda: read(profile) != checkpoint, program, "exit save while the screenshot is held")
        # The screenshot is never let go: the close ends at its bound all the same.
        _, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        screenshots = os.path.join(self.folder, "screenshots")
        self.assertIn(f"still writing a screenshot in {screenshots} at exit; it may not be saved", err)


if __name__ == "__main__":
    unittest.main()
