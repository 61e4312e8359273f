#!/usr/bin/env python3
"""The sound demo in a real window, its sound going to SDL's disk driver: music $93 plays, and the X key adds the
sound effect to it."""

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
# Ticks of the run that the effect is played in, over and over; the ticks before the test's first key dilute it.
PRESSED_TICKS = 480
FRAMES_PER_TICK = 800  # 48 kHz at 60 ticks a second
RING_START_FRAMES = 5600  # the audio ring starts this far ahead, in silence
RING_REFUSE_FRAMES = 8000  # and refuses a tick while this many frames wait


def loudness(path):
    """The mean square of the output's float samples, leaving out exact silence: a device that ran dry in between
    adds silence that says nothing about what was played."""
    with open(path, "rb") as file:
        data = file.read()
    samples = [s for (s,) in struct.iter_unpack("<f", data[:len(data) // 4 * 4]) if s != 0.0]
    return sum(s * s for s in samples) / len(samples) if samples else 0.0


def refused_frames(path, ticks, underruns):
    """About how many frames of the ticks never reached the device: the ring refuses a tick while the device lags.
    The file holds what the device played: the ring's silent start, the ticks' frames it took and the silence of
    its underruns; at the end the ring may still hold what it may queue."""
    played = os.path.getsize(path) // 8 - RING_START_FRAMES - underruns
    return max(0, ticks * FRAMES_PER_TICK - played - RING_REFUSE_FRAMES - FRAMES_PER_TICK)


@window_test.needs_display("xdotool")
class WindowSound(window_test.FolderTest):
    folder_prefix = "quillon-sound-"

    def run_demo(self, name, press_x, ticks=None):
        """The run's loudness and ticks. Pressing X, the run lasts until eight seconds of ticks have had the effect
        and the test ends it; otherwise it ends after `ticks`."""
        rom = os.path.join(self.folder, "fixture.bin")
        if not os.path.exists(rom):
            subprocess.run([FIXTURE_TOOL, rom], check=True)
        output = os.path.join(self.folder, name + ".raw")
        limit = ["--frames", str(ticks)] if ticks else []
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--sound", "--rom", rom, *limit],
                                            env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": output})
        self.addCleanup(program.process.kill)
        program.find_window()
        if press_x:
            # The effect again and again, a quarter of a second of ticks apart.
            end = program.ticks + PRESSED_TICKS
            while program.ticks < end:
                program.key("x")
                program.ticks_later(15)
            out, err = program.close()
        else:
            out, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        # A device that fell behind (a loaded machine) drops or delays whole blocks; loudness then says nothing.
        lost = program.underruns - program.underruns_at_start + refused_frames(output, program.ticks,
                                                                              program.underruns)
        if lost > FRAMES_PER_TICK * program.ticks // 50:
            self.skipTest(f"the audio device lost {lost} frames of {name}'s sound")
        summary = re.fullmatch(r"Sound demo: ticks=(\d+) frame=[0-9a-f]{16}\n", out)
        self.assertTrue(summary, out + err)
        return loudness(output), summary.group(1)

    def test_x_adds_the_effect_to_the_music(self):
        # The same ticks of music without the key: the music's loudness changes along its course.
        with_effect, ticks = self.run_demo("effect", press_x=True)
        music, music_ticks = self.run_demo("music", press_x=False, ticks=ticks)
        self.assertEqual(music_ticks, ticks)
        self.assertGreater(music, 0.0, "the music plays")
        self.assertGreater(with_effect, music * 1.2, "the effect adds to the music")


if __name__ == "__main__":
    unittest.main()
