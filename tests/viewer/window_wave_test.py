#!/usr/bin/env python3
"""A stage part whose planes wave by fractions of a pixel, in a real window at scale 4 under an art pack that
repaints their cells: the repainted art shows on every line, and the game runs as without the pack.
With QUILLON_WAVE_IMAGE set to a file name, the window's picture under the pack is written there as PNG."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
PACK_TOOL = os.path.abspath(sys.argv.pop(1))
IMAGE = os.environ.get("QUILLON_WAVE_IMAGE")
SUMMARY = re.compile(r"^Game: .*$", re.M)
SCALE = 4
HUD_LINES = 25


def finer_than_pixels(row):
    """Whether a row of texels changes colour inside a game pixel: only the pack's art is drawn that finely."""
    return any(x % SCALE and row[3 * x:3 * x + 3] != row[3 * x - 3:3 * x] for x in range(1, len(row) // 3))


@window_test.needs_display("xdotool", "xwd")
class WaveUnderPack(window_test.FolderTest):
    folder_prefix = "quillon-wave-"

    def setUp(self):
        super().setUp()
        self.rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, self.rom], check=True)
        self.pack = os.path.join(self.folder, "striped")
        subprocess.run([PACK_TOOL, self.pack, "7", "3", "1"], check=True)

    def run_part(self, pack):
        """The last round's boss arena for 260 ticks, its window's picture at tick 200 (the arena's edges swing in
        a wave) and its summary line."""
        with open(os.path.join(self.folder, "settings.ini"), "w") as settings:
            settings.write("[display]\nscale = %d\nwidescreen = true\nsmooth_wave_effects = true\n" % SCALE)
            if pack:
                settings.write("[art]\npack = %s\n" % pack)
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", self.rom, "--round", "7",
                                                                   "--substage", "3", "--part", "1", "--frames", "260"])
        self.addCleanup(program.process.kill)
        program.find_window()
        program.wait_for_tick(200)
        with program.stopped():
            picture = window_test.grab_window(program.window)
        out, err = program.finish()
        self.assertEqual(program.process.returncode, 0, err)
        summary = SUMMARY.search(out)
        self.assertTrue(summary, out + err)
        return picture, summary.group(0)

    def test_the_waving_planes_show_the_pack_on_every_line(self):
        (_, _, plain_rows), plain = self.run_part(None)
        (width, height, rows), with_pack = self.run_part(self.pack)
        self.assertEqual(with_pack, plain)
        self.assertEqual((width, height), (398 * SCALE, 224 * SCALE))
        if IMAGE:
            window_test.write_png(IMAGE, width, height, rows)
        # The wall of blocks stands on every line below the HUD.
        below_hud = range(HUD_LINES * SCALE, height)
        self.assertEqual([y for y in below_hud if finer_than_pixels(plain_rows[y])], [], "the game's own art")
        self.assertEqual([y for y in below_hud if not finer_than_pixels(rows[y])], [], "rows without the pack's art")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
