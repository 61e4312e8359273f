#!/usr/bin/env python3
"""The asset viewer in a real window: arrow keys pan, Space and Z change the view, Escape ends the run."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
SUMMARY = re.compile(r"^Asset viewer: round=(\d)-(\d) part=(\d+) view=(\w+) page=(\d+) ticks=(\d+) "
                     r"frame=([0-9a-f]{16}) camera=\((-?\d+), (-?\d+)\)$", re.M)


class Viewer:
    def __init__(self, folder, rom, *arguments):
        environment = dict(os.environ, QUILLON_CONFIG=os.path.join(folder, "settings.ini"), QUILLON_VSYNC="0",
                           SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen([PROGRAM, "--assets", "--rom", rom, *arguments], cwd=folder, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = None

    def find_window(self):
        deadline = time.time() + 60
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name", "Quillon"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                self.window = found[-1]
                subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
                time.sleep(0.5)
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError("no window appeared: " + self.finish()[1])

    def key(self, *keys, action="key"):
        subprocess.run(["xdotool", action, "--window", self.window, *keys], check=True)
        time.sleep(0.3)

    def finish(self, timeout=60):
        return self.process.communicate(timeout=timeout)

    def quit(self):
        self.key("Escape")
        out, err = self.finish()
        summary = SUMMARY.search(out)
        if not summary:
            raise AssertionError(out + err)
        return summary


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X display")
@unittest.skipUnless(shutil.which("xdotool"), "xdotool is needed")
class WindowViewer(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-viewer-")
        self.rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, self.rom], check=True)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_arrows_pan_the_scene(self):
        viewer = Viewer(self.folder, self.rom)
        viewer.find_window()
        viewer.key("Right", action="keydown")
        time.sleep(1.0)
        viewer.key("Right", action="keyup")
        viewer.key("Up", action="keydown")
        time.sleep(0.5)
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
