#!/usr/bin/env python3
"""A settings file whose write never ends keeps no other file from the disk: with a FIFO in the place of every
temporary file the settings are written through, so that a settings save waits for ever, a slot saved with F5 and
the checkpoint the close takes still reach the disk, and the close does not wait for the settings."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
# More temporary names than the run writes settings.
FIFOS = 40


@unittest.skipUnless(hasattr(os, "mkfifo") and not window_test.is_windows_program(PROGRAM), "FIFOs are POSIX")
@window_test.needs_display("xdotool", "xprop")
class BlockedSettingsWrite(window_test.FolderTest):
    folder_prefix = "quillon-blocked-"

    def wait_for_title(self, program, text):
        deadline = time.monotonic() + program.guard
        while time.monotonic() < deadline:
            if text in (program.names()[0] or ""):
                return
            time.sleep(0.05)
        self.fail(f"the title never said {text!r}: {program.names()!r}")

    def test_a_blocked_settings_write_keeps_neither_the_slot_nor_the_saved_run_from_the_disk(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom])
        self.addCleanup(program.process.kill)
        program.find_window()
        # From the title into a new game, which the close then keeps as the saved run.
        for _ in range(6):
            program.key("Return")
            program.ticks_later(60)
        settings = os.path.join(self.folder, "settings.ini")
        # Opening a FIFO no program reads waits for ever: so does every settings write from now on.
        temporary = os.path.join(self.folder, "settings")
        for serial in range(FIFOS):
            os.mkfifo(f"{temporary}.{program.process.pid}-{serial}.tmp")
        program.key("F9")  # a changed volume: its write blocks
        # Ticks never run ahead of the clock: the write has gone on for over a second, and the end does not wait
        # for it.
        program.ticks_later(90)
        program.key("F5")
        slot = os.path.join(self.folder, "saves", "slot-1.qls")
        self.wait_for_title(program, "saved slot 1")
        self.assertTrue(os.path.isfile(slot))
        out, err = program.close()
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "continue.qls")), err)
        self.assertIn("still writing %s at exit" % settings, err)
        for kept in ("continue.qls", "slot-1.qls"):
            self.assertNotIn(f"{kept} at exit", err)


if __name__ == "__main__":
    unittest.main()
