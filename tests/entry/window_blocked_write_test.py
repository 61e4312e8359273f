#!/usr/bin/env python3
"""A settings file whose write never ends keeps no other file from the disk: with the flushes of the settings held
by a preloaded library (as on a share that stopped answering), so that a settings save waits for ever, a slot saved
with F5 and the checkpoint the close takes still reach the disk, and the close does not wait for the settings."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
HELD_FLUSH = os.environ.pop("QUILLON_HELD_FLUSH", None)


@unittest.skipUnless(HELD_FLUSH and not window_test.is_windows_program(PROGRAM),
                     "the flushes of a file are held by a preloaded library, on Linux only")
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
        gate = os.path.join(self.folder, "gate")
        note = os.path.join(self.folder, "held")
        environment = {"LD_PRELOAD": HELD_FLUSH, "QUILLON_TEST_HOLD_NAME": "settings", "QUILLON_TEST_HOLD_WHILE": gate,
                       "QUILLON_TEST_HOLD_NOTE": note}
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--rom", rom], env=environment)
        self.addCleanup(program.process.kill)
        self.addCleanup(lambda: os.path.exists(gate) and os.remove(gate))
        program.find_window()
        # From the title into a new game, which the close then keeps as the saved run.
        for _ in range(6):
            program.key("Return")
            program.ticks_later(60)
        settings = os.path.join(self.folder, "settings.ini")
        # While the gate is there every settings write waits for ever in its flush.
        open(gate, "w").close()
        program.key("F9")  # a changed volume: its write blocks
        deadline = time.monotonic() + program.guard
        while not os.path.exists(note):
            self.assertLess(time.monotonic(), deadline, "the settings write never began to wait")
            time.sleep(0.02)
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
