#!/usr/bin/env python3
"""Save slots in a real window: F5 writes slot 1 under saves/ beside the settings, F6 brings the game back to the
saved moment. The slot files are read here from their layout; their recorded inputs, played headless, must show
the picture whose checksum each file holds."""

import os
import re
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
POSITION = re.compile(r"^Game: round=1-1 part=0 ", re.M)
THUMBNAIL = 160 * 112 * 3
# Payload sizes of the history's action tags.
PAYLOAD = {0: 4, 1: 1, 2: 3, 3: 0, 4: 0, 5: 1, 6: 1, 7: 1, 8: 2, 9: 0, 10: 2, 11: 5, 12: 11, 13: 9, 14: 8, 15: 0}


def read_slot(path):
    """The slot's frame checksum and the held masks of its Input actions, in order."""
    with open(path, "rb") as slot:
        data = slot.read()
    assert data[:8] == b"QLSAVE02", data[:8]
    assert zlib.crc32(data[:-4]) == struct.unpack_from("<I", data, len(data) - 4)[0]
    (checksum,) = struct.unpack_from("<I", data, 20)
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
    return checksum, held


def window_title(window):
    return window_test.run_tool(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout


@window_test.needs_display("xdotool")
class WindowSaves(window_test.FolderTest):
    folder_prefix = "quillon-saves-"

    def headless_checksum(self, rom, held):
        """The CRC-32 of the picture that direct play shows after these inputs, as a save computes it."""
        tape = os.path.join(self.folder, "tape.txt")
        picture = os.path.join(self.folder, "end.ppm")
        with open(tape, "w") as out:
            out.write("".join(f"{mask}\n" for mask in held))
        subprocess.run([PROGRAM, "--headless", "--play", "--rom", rom, "--input-script", tape, "--frames",
                        str(len(held)), "--capture", picture], capture_output=True, text=True, check=True)
        with open(picture, "rb") as ppm:
            data = ppm.read()
        self.assertTrue(data.startswith(b"P6\n320 224\n255\n"), data[:20])
        return zlib.crc32(data[len(b"P6\n320 224\n255\n"):])

    def wait_for_title(self, program, text):
        deadline = time.monotonic() + program.guard
        while time.monotonic() < deadline:
            if text in window_title(program.window):
                return
            time.sleep(0.05)
        self.fail(f"the title never said {text!r}: {window_title(program.window)!r}")

    def test_f5_saves_slot_one_and_f6_loads_it_back(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        program.find_window()
        slot = os.path.join(self.folder, "saves", "slot-1.qls")
        try:
            program.key("Right", action="keydown")
            program.ticks_later(120)
            program.key("F5")
            self.wait_for_title(program, "saved slot 1 (1-1 part 0)")
            program.wait_for_file(slot)
            saved_checksum, saved_inputs = read_slot(slot)
            program.ticks_later(90)
            program.key("Right", action="keyup")
            program.key("F6")
            self.wait_for_title(program, "loaded slot 1 (1-1 part 0)")
            # Saving again right away: the journal went back to the first save's, and the game with it.
            program.key("F5")
            self.wait_for_title(program, "saved slot 1 (1-1 part 0)")
        finally:
            window_test.run_tool(["xdotool", "keyup", "Right"], capture_output=True)
        out, err = program.close()
        self.assertIsNotNone(POSITION.search(out), out + err)

        again_checksum, again_inputs = read_slot(slot)
        self.assertGreater(len(saved_inputs), 30)
        self.assertEqual(again_inputs[:len(saved_inputs)], saved_inputs)
        self.assertNotIn(2, again_inputs[len(saved_inputs):], "the walk after the first save was not undone")
        self.assertEqual(self.headless_checksum(rom, saved_inputs), saved_checksum)
        self.assertEqual(self.headless_checksum(rom, again_inputs), again_checksum)


if __name__ == "__main__":
    unittest.main()
