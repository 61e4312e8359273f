#!/usr/bin/env python3
"""Save slots in a real window: F5 writes slot 1 under saves/ beside the settings, F6 brings the game back to the
saved moment. The slot file is read here from its layout, and its recorded inputs, played headless, give the
position the loaded game must stand at."""

import os
import re
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
POSITION = re.compile(r"^Game: round=(\d)-(\d) part=(\d+) ticks=\d+ frame=[0-9a-f]{16} position=\((-?\d+), (-?\d+)\)",
                      re.M)
THUMBNAIL = 160 * 112 * 3
# Payload sizes of the history's action tags.
PAYLOAD = {0: 4, 1: 1, 2: 3, 3: 0, 4: 0, 5: 1, 6: 1, 7: 1, 8: 2, 9: 0, 10: 2, 11: 5, 12: 11, 13: 9, 14: 8, 15: 0}


def recorded_inputs(path):
    """The held masks of the slot's Input actions, in order."""
    data = open(path, "rb").read()
    assert data[:8] == b"QLSAVE02", data[:8]
    (name_length,) = struct.unpack_from("<H", data, 27)
    at = 29 + name_length + THUMBNAIL + 8
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    held = []
    for _ in range(count):
        tag = data[at]
        if tag == 0:
            held.append(struct.unpack_from("<H", data, at + 1)[0])
        at += 1 + PAYLOAD[tag]
    assert at == len(data) - 4
    return held


def window_title(window):
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout


@window_test.needs_display("xdotool")
class WindowSaves(window_test.FolderTest):
    folder_prefix = "quillon-saves-"

    def headless_x(self, rom, held):
        tape = os.path.join(self.folder, "tape.txt")
        with open(tape, "w") as out:
            out.write("".join(f"{mask}\n" for mask in held) + "0*120\n")
        run = subprocess.run([PROGRAM, "--headless", "--play", "--rom", rom, "--input-script", tape, "--frames",
                              str(len(held) + 120)], capture_output=True, text=True, check=True)
        return int(POSITION.search(run.stdout).group(4))

    def wait_for_title(self, program, text):
        deadline = time.time() + 10
        while time.time() < deadline:
            if text in window_title(program.window):
                return
            time.sleep(0.05)
        self.fail(f"the title never said {text!r}: {window_title(program.window)!r}")

    def test_f5_saves_slot_one_and_f6_loads_it_back(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom, "--frames", "600"])
        program.find_window()
        slot = os.path.join(self.folder, "saves", "slot-1.qls")
        try:
            program.key("Right", action="keydown")
            time.sleep(2)
            program.key("F5")
            self.wait_for_title(program, "saved slot 1 (1-1 part 0)")
            self.assertTrue(os.path.exists(slot))
            time.sleep(1.5)
            program.key("Right", action="keyup")
            program.key("F6")
            self.wait_for_title(program, "loaded slot 1 (1-1 part 0)")
        finally:
            subprocess.run(["xdotool", "keyup", "Right"], capture_output=True)
        out, err = program.finish()
        found = POSITION.search(out)
        self.assertIsNotNone(found, out + err)
        self.assertEqual(found.group(1, 2, 3), ("1", "1", "0"))

        held = recorded_inputs(slot)
        self.assertGreater(len(held), 30)
        at_the_save = self.headless_x(rom, held)
        walked_on = self.headless_x(rom, held + [held[-1]] * 60)
        self.assertGreater(walked_on - at_the_save, 30, "walking on must move him, or the check shows nothing")
        self.assertLessEqual(abs(int(found.group(4)) - at_the_save), 8, err)


if __name__ == "__main__":
    unittest.main()
