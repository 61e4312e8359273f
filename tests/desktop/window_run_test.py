#!/usr/bin/env python3
"""The program in a real window: the engine demo under an X display with
real key events sent by xdotool from outside the program."""

import glob
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402
from window_test import decode_png, grab_window  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/quillon-native")
SUMMARY = re.compile(r"^Engine demo: ticks=(\d+) frame=([0-9a-f]{16}) position=\((-?\d+), (-?\d+)\)$", re.M)


class Run(window_test.WindowProgram):
    """One run of the engine demo in a window of its own settings folder."""

    def __init__(self, folder, *arguments):
        super().__init__(PROGRAM, folder, ["--demo", *arguments])


@window_test.needs_display("xdotool", "xwd", "xwininfo", "xprop")
class WindowRun(window_test.FolderTest):
    def test_frames_limit_ends_after_exactly_that_many_ticks(self):
        run = Run(self.folder, "--frames", "300")
        run.find_window()
        out, err = run.finish()
        self.assertEqual(run.process.returncode, 0, err)
        summary = SUMMARY.search(out)
        self.assertTrue(summary, out + err)
        self.assertEqual(summary.group(1), "300")

    @unittest.skipIf(window_test.is_windows_program(PROGRAM), "Wine keeps its window's keyboard focus when X "
                     "gives it to the root window")
    def test_frames_limit_ends_a_run_whose_window_has_no_focus(self):
        # The keyboard goes to the root window as soon as ours appears: no more
        # ticks run, and the limit ends the run once the time of that many ticks
        # (ten seconds) has passed without focus.
        run = Run(self.folder, "--frames", "600")
        try:
            run.find_window(focus=False)
            root = window_test.run_tool(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
            root = re.search(r"Window id: (0x[0-9a-f]+)", root).group(1)
            window_test.run_tool(["xdotool", "windowfocus", "--sync", root], check=True)
            out, err = run.finish()
        finally:
            run.process.kill()
        self.assertEqual(run.process.returncode, 0, err)
        summary = SUMMARY.search(out)
        self.assertTrue(summary, out + err)
        self.assertLess(int(summary.group(1)), 600)

    def test_clock_pacing_runs_sixty_ticks_a_second_and_escape_ends_the_run(self):
        run = Run(self.folder)
        run.find_window()
        # Twelve seconds of ticks; a stalled program takes longer and its log holds more time.
        run.wait_for_tick(720)
        run.key("Escape", may_end=True)
        out, err = run.finish()
        self.assertEqual(run.process.returncode, 0, err)
        summary = SUMMARY.search(out)
        self.assertTrue(summary, out + err)
        self.assertEqual(summary.group(3, 4), ("10240", "49152"))  # nobody touched the keys
        log = run.log
        # Every 10-second stretch of the log from the second second on, except
        # stretches where the machine stalled the program beyond the clock's
        # 100 ms cap (the clock then drops time on purpose).
        stretches = []
        for i, start in enumerate(log):
            if start[0] < 1_000_000:
                continue
            inside = [row for row in log[i:] if row[0] <= start[0] + 10_000_000]
            end = inside[-1]
            if end[0] - start[0] < 9_950_000:
                break
            if all(row[1] < 100_000 for row in inside[1:]):
                stretches.append((start, end))
        if not stretches:
            self.skipTest("the machine stalled the program in every stretch (longest present period %d us)"
                          % max(row[1] for row in log))
        # Each row's present may come up to 100 ms (six ticks) after the clock
        # reading that counted its ticks, at either end of a stretch.
        for start, end in stretches[::20]:
            ticks = end[2] - start[2]
            expected = (end[0] - start[0]) * 60 / 1_000_000
            self.assertLessEqual(abs(ticks - expected), 13, (start, end))

    def test_held_keys_move_the_figure(self):
        run = Run(self.folder)
        run.find_window()
        run.key("Right", action="keydown")
        run.ticks_later(10)
        run.key("Right", action="keyup")
        run.key("Escape", may_end=True)
        out, err = run.finish()
        summary = SUMMARY.search(out)
        self.assertTrue(summary, out + err)
        ticks, moved = int(summary.group(1)), int(summary.group(3)) - 10240
        # Two pixels a tick while the key was held, at least the ten ticks waited on.
        self.assertEqual(moved % 512, 0, moved)
        self.assertGreaterEqual(moved, 512 * 10)
        self.assertLessEqual(moved, 512 * ticks)

    def test_f12_writes_the_window_picture_as_png(self):
        run = Run(self.folder)
        window = run.find_window()
        # Nobody presses a key: the demo's picture stands still.
        before = grab_window(window)
        run.key("F12")
        # The message and the toast come together; the toast lasts five seconds of the clock, so the look at it
        # is taken with the program held still.
        run.wait_for_error_text("Screenshot saved: ")
        run.handled()
        with run.stopped():
            with_toast = grab_window(window)
        # The name holds the process id, which under Wine is not the id of the process started here.
        pid = "*" if window_test.is_windows_program(PROGRAM) else run.process.pid
        pattern = os.path.join(self.folder, "screenshots", "quillon-*-%s-0.png" % pid)
        self.assertTrue(glob.glob(pattern), "no screenshot")
        run.key("Escape", may_end=True)
        out, err = run.finish()
        self.assertEqual(run.process.returncode, 0, err)
        width, height, rows = decode_png(glob.glob(pattern)[0])
        # The widescreen window at scale 3 shows the whole 398-pixel frame.
        self.assertEqual((width, height), (1194, 672))
        self.assertEqual(before[0:2], (1194, 672))
        differing = sum(1 for a, b in zip(rows, before[2]) if a != b)
        self.assertEqual(differing, 0, "%d of %d rows differ" % (differing, height))
        # The toast that reports the file is on screen but never in the file.
        self.assertNotEqual(with_toast[2], before[2])

    def test_the_rebinding_prompt_and_key_results_show_in_the_window(self):
        run = Run(self.folder)
        window = run.find_window()
        # Nobody presses a key: the demo's picture stands still, so anything drawn over it shows.
        with run.stopped():
            before = grab_window(window)
        # No tick runs while the buttons are rebound: the waits are on the title and on presents.
        run.send("F3")
        prompt = "Quillon — Bind Up (1/12): press key/button | Backspace: keep | Esc: cancel"
        self.assertEqual(run.wait_for_names(prompt), (prompt, prompt), "the title reaches the desktop whole")
        run.presented()
        with run.stopped():
            asking = grab_window(window)
        self.assertTrue(asking[2] != before[2], "the prompt is drawn in the window too")
        run.send("Escape")
        self.assertEqual(run.wait_for_names("Quillon — Demo"), ("Quillon — Demo", "Quillon — Demo"))
        run.handled()
        with run.stopped():
            self.assertTrue(grab_window(window)[2] == before[2], "the prompt goes with the rebinding")
        # A key's result shows as a toast in the bottom-left corner, not only in the title.
        run.key("F9")
        self.assertEqual(run.wait_for_names("Quillon — Demo | volume 90%")[0], "Quillon — Demo | volume 90%")
        run.handled()
        with run.stopped():
            toasted = grab_window(window)
        height = toasted[1]
        self.assertTrue(toasted[2][height * 3 // 4:] != before[2][height * 3 // 4:], "the toast is on screen")
        run.key("Escape", may_end=True)
        out, err = run.finish()
        self.assertEqual(run.process.returncode, 0, err)

    def test_a_scale_too_large_for_the_screen_opens_the_largest_window_that_fits(self):
        # Widescreen at 8x would be 3184 x 1792; 4x is the largest that fits the screen.
        settings = os.path.join(self.folder, "settings.ini")
        with open(settings, "w") as file:
            file.write("[display]\nscale = 8\n")
        screen = window_test.run_tool(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
        screen_w, screen_h = (int(re.search(r"%s: (\d+)" % k, screen).group(1)) for k in ("Width", "Height"))
        step = max(k for k in range(1, 9) if 398 * k <= screen_w and 224 * k <= screen_h)
        run = Run(self.folder)
        window = run.find_window()

        def look():
            info = window_test.run_tool(["xwininfo", "-id", window], capture_output=True, text=True, check=True).stdout
            title = window_test.run_tool(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
            with open(settings) as file:
                scale = re.search(r"^scale = (\d+)$", file.read(), re.M).group(1)
            return tuple(int(re.search(r"%s: +(-?\d+)" % k, info).group(1))
                         for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")), \
                title.strip(), int(scale)

        (x, y, w, h), _, scale = look()
        self.assertEqual((w, h), (398 * step, 224 * step))
        self.assertTrue(0 <= x and x + w <= screen_w and 0 <= y and y + h <= screen_h, (x, y, w, h))
        self.assertEqual(scale, 8, "the setting itself stays")
        # F8 goes no further than the screen allows, and says the scale shown.
        run.key("F8")
        (_, _, w, h), title, scale = look()
        self.assertEqual(((w, h), title, scale), ((398 * step, 224 * step), "Quillon — Demo | scale %dx" % step, 8))
        # F7 steps down from the scale shown, not from the setting.
        run.key("F7")
        (_, _, w, h), title, scale = look()
        self.assertEqual(((w, h), title, scale),
                         ((398 * (step - 1), 224 * (step - 1)), "Quillon — Demo | scale %dx" % (step - 1), step - 1))
        run.key("Escape", may_end=True)
        out, err = run.finish()
        self.assertEqual(run.process.returncode, 0, err)


@unittest.skipIf(window_test.is_windows_program(PROGRAM), "Windows always has a display; without X, Wine fails "
                 "first in its own way")
class NoDisplay(unittest.TestCase):
    """Without any display a windowed run cannot show anything: it ends at once."""

    def test_a_windowed_run_without_a_display_ends_with_a_message(self):
        folder = tempfile.mkdtemp(prefix="quillon-no-display-")
        self.addCleanup(shutil.rmtree, folder, True)
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        environment.update(QUILLON_CONFIG=os.path.join(folder, "settings.ini"), SDL_AUDIODRIVER="dummy")
        # No display named at all, and one named that nothing serves: the message says which.
        displays = [(None, "no display to open a window on"), (":4093", 'X display ":4093" could not be reached')]
        runs = [["--demo", "--frames", "8"]]
        fixture_tool = os.path.join(os.path.dirname(PROGRAM), "quillon-fixture-rom")
        if os.path.exists(fixture_tool):
            rom = os.path.join(folder, "fixture.bin")
            subprocess.run([fixture_tool, rom], check=True, capture_output=True)
            runs.append(["--assets", "--rom", rom])
        for (display, reason), arguments in itertools.product(displays, runs):
            env = dict(environment, **({"DISPLAY": display} if display else {}))
            process = subprocess.Popen([PROGRAM, *arguments], cwd=folder, env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                # A hang is the fault; a loaded machine may still take a while to start.
                out, err = process.communicate(timeout=120)
            finally:
                process.kill()
            self.assertNotEqual(process.returncode, 0, (display, arguments))
            self.assertIn("no display to open a window on", err, (display, arguments))
            self.assertIn(reason, err, (display, arguments))
            self.assertIn("--headless", err, (display, arguments))


if __name__ == "__main__":
    unittest.main(verbosity=2)
