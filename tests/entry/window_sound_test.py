#!/usr/bin/env python3
"""The sound demo in a real window, its sound going to SDL's disk driver: music $93 plays, and the X key adds the
sound effect to it."""

import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
TICKS = 240


def loudness(path):
    """The mean square of the output's float samples, leaving out exact silence: a device that ran dry in between
    adds silence that says nothing about what was played."""
    with open(path, "rb") as file:
        data = file.read()
    samples = [s for (s,) in struct.iter_unpack("<f", data[:len(data) // 4 * 4]) if s != 0.0]
    return sum(s * s for s in samples) / len(samples) if samples else 0.0


@window_test.needs_display("xdotool")
class WindowSound(window_test.FolderTest):
    folder_prefix = "quillon-sound-"

    def run_demo(self, name, press_x):
        rom = os.path.join(self.folder, "fixture.bin")
        if not os.path.exists(rom):
            subprocess.run([FIXTURE_TOOL, rom], check=True)
        output = os.path.join(self.folder, name + ".raw")
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--sound", "--rom", rom, "--frames", str(TICKS)],
                                            env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": output})
        program.find_window()
        # The effect again and again while the run lasts, so that it is heard whatever the machine's speed.
        while press_x and program.process.poll() is None:
            subprocess.run(["xdotool", "key", "--window", program.window, "x"], capture_output=True)
            time.sleep(0.25)
        out, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        self.assertRegex(out, r"^Sound demo: ticks=%d frame=[0-9a-f]{16}\n$" % TICKS)
        return loudness(output)

    def test_x_adds_the_effect_to_the_music(self):
        music = self.run_demo("music", press_x=False)
        with_effect = self.run_demo("effect", press_x=True)
        self.assertGreater(music, 0.0, "the music plays")
        self.assertGreater(with_effect, music * 1.2, "the effect adds to the music")


if __name__ == "__main__":
    unittest.main()
