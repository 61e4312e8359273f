#!/usr/bin/env python3
"""The asset viewer in a real window: arrow keys pan, Space and Z change the view, Escape ends the run."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
SUMMARY = re.compile(r"^Asset viewer: round=(\d)-(\d) part=(\d+) view=(\w+) page=(\d+) ticks=(\d+) "
                     r"frame=([0-9a-f]{16}) camera=\((-?\d+), (-?\d+)\)$", re.M)


class Viewer(window_test.WindowProgram):
    def __init__(self, folder, rom, *arguments):
        super().__init__(PROGRAM, folder, ["--assets", "--rom", rom, *arguments])

    def quit(self):
        self.key("Escape", may_end=True)
        out, err = self.finish()
        summary = SUMMARY.search(out)
        if not summary:
            raise AssertionError(out + err)
        return summary


@window_test.needs_display("xdotool")
class WindowViewer(window_test.FolderTest):
    folder_prefix = "quillon-viewer-"

    def setUp(self):
        super().setUp()
        self.rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, self.rom], check=True)

    def test_arrows_pan_the_scene(self):
        viewer = Viewer(self.folder, self.rom)
        viewer.find_window()
        viewer.key("Right", action="keydown")
        viewer.ticks_later(60)
        viewer.key("Right", action="keyup")
        viewer.key("Up", action="keydown")
        viewer.ticks_later(30)
        viewer.key("Up", action="keyup")
        summary = viewer.quit()
        self.assertEqual(summary.group(4), "Scene")
        self.assertGreater(int(summary.group(8)), 0)
        self.assertEqual(int(summary.group(8)) % 4, 0)
        self.assertLess(int(summary.group(9)), 304)

    def test_space_and_z_change_the_view_and_arrows_page(self):
        viewer = Viewer(self.folder, self.rom)
        viewer.find_window()
        viewer.key("space")
        viewer.key("z")
        # Background has one page: Right and Left keep it, and the camera stays.
        viewer.key("Right")
        viewer.key("Left")
        summary = viewer.quit()
        self.assertEqual(summary.group(4), "Background")
        self.assertEqual(summary.group(5), "1")
        self.assertEqual(summary.group(8, 9), ("0", "304"))


if __name__ == "__main__":
    unittest.main()
