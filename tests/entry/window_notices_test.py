#!/usr/bin/env python3
"""Problems the player must hear of reach the window, not only a screen or tab they may never open: a profile that
cannot be saved and an art pack from the settings that cannot be loaded each say so once on the error stream and
once as a toast in the window's bottom-left corner."""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402
from window_test import grab_window  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))
# The profile is saved every 300 ticks while a game runs.
SAVE_TICKS = 300


def folder_files(folder, leave_out=None):
    """What the folder holds, byte for byte (but `leave_out`)."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and name != leave_out:
            with open(path, "rb") as file:
                found[name] = file.read()
    return found


def changed_rows(before, after):
    """The rows of two pictures of one size that differ."""
    return [y for y, (a, b) in enumerate(zip(before[2], after[2])) if a != b]


def only_in_the_bottom_left(test, before, after):
    """The pictures differ, and only where the toast stands: the lower part, from the left edge."""
    width, height = before[0], before[1]
    rows = changed_rows(before, after)
    test.assertTrue(rows, "nothing was drawn")
    test.assertGreater(min(rows), height // 2, rows)
    for y in rows:
        a, b = before[2][y], after[2][y]
        first = next(x for x in range(width) if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3])
        test.assertLess(first, width // 10, y)


@window_test.needs_display("xdotool", "xwd")
class WindowNotices(window_test.FolderTest):
    folder_prefix = "quillon-notices-"

    def test_a_profile_that_cannot_be_saved_says_so_once_and_is_saved_when_it_can_be(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        profile = os.path.join(self.folder, "profile.json")
        program = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        self.addCleanup(program.process.kill)
        window = program.find_window()
        # Direct play registers its run in the profile at once.
        self.assertTrue(os.path.isfile(profile))
        # A folder in the profile's place: no save can replace it. The game may save between the two steps.
        while not os.path.isdir(profile):
            try:
                os.remove(profile)
                os.makedirs(os.path.join(profile, "kept"))
            except (FileNotFoundError, FileExistsError):
                pass
        # The pause saves what the game earned, and holds the picture still.
        program.key("Escape")
        program.wait_for_error_text("profile: PROFILE SAVE ERROR: ")
        # A Windows program joins the folder it was given and the file's name with a backslash.
        self.assertIn("profile: PROFILE SAVE ERROR: %s: " % profile, program.error_text().replace("\\", "/"))
        program.ticks_later(60)  # the pause has opened
        with program.stopped():
            toasted = grab_window(window)
        # Ticks never run ahead of the clock: after 400 the five-second toast has gone. The saves on the way fail
        # the same way and say nothing more.
        program.ticks_later(400)
        program.presented()
        with program.stopped():
            after = grab_window(window)
        only_in_the_bottom_left(self, after, toasted)
        # What the run earned is kept: the first save after the folder goes writes it.
        shutil.rmtree(profile)
        program.ticks_later(SAVE_TICKS + 10)
        self.assertTrue(os.path.isfile(profile), "the profile is saved again")
        out, err = program.close()
        self.assertEqual(err.count("PROFILE SAVE ERROR"), 1, err)
        self.assertRegex(err, r"profile: PROFILE SAVE ERROR: .*profile\.json: not a regular file; left as it is; progress is kept and saving is retried\n")

    def test_an_art_pack_from_the_settings_that_cannot_be_loaded_says_so_once(self):
        def first_picture(settings):
            with open(os.path.join(self.folder, "settings.ini"), "w") as file:
                file.write(settings)
            program = window_test.WindowProgram(PROGRAM, self.folder, ["--demo"])
            self.addCleanup(program.process.kill)
            # Nobody touches the window: the demo's first picture stands still, so two runs show the same one. The
            # toast lasts five seconds of the clock, so the look is taken as soon as it can be.
            window = program.find_window(focus=False)
            program.presented()
            with program.stopped():
                picture = grab_window(window)
            return program, picture

        plain, before = first_picture("")
        plain.close()
        program, toasted = first_picture("[art]\npack = missing.zip\n")
        out, err = program.close()
        self.assertEqual(err.count("Could not load artwork: "), 1, err)
        only_in_the_bottom_left(self, before, toasted)

    def test_a_second_window_on_one_settings_folder_writes_none_of_the_first_ones_files(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        settings = os.path.join(self.folder, "settings.ini")

        def files():
            return folder_files(self.folder)

        first = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        self.addCleanup(first.process.kill)
        first_window = first.find_window()
        # Direct play registers its run in the profile at once, written on the writer's thread.
        first.wait_for_file(os.path.join(self.folder, "profile.json"))
        kept = files()

        second = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        self.addCleanup(second.process.kill)
        second.find_window()
        # A volume change is saved at once, the profile every 300 ticks and at the end: none of it here.
        second.key("F9")
        second.key("F9")
        # Nor a slot, and F5 says so rather than that it was saved.
        kept_slot = "slot 1 (1-1 part 0) kept in memory only; this run writes no save files"
        second.key("F5")
        second.wait_for_error_text("slot 1 (1-1 part 0)")
        second.presented()
        title = second.names()
        second.ticks_later(SAVE_TICKS + 10)
        out, err = second.close()
        self.assertEqual(files(), kept)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "saves")))
        self.assertIn(kept_slot, err)
        self.assertNotIn("saved slot", err)
        self.assertTrue(all(kept_slot in name for name in title), title)
        self.assertEqual(err.count("): this run saves nothing there"), 1, err)
        held = re.search(r"\((.*) is held by process (\d+) of [^)]+\)", err)
        self.assertIsNotNone(held, err)
        # A Windows program joins the folder it was given and the file's name with a backslash.
        self.assertEqual(window_test.unix_path(held.group(1)).replace("\\", "/"),
                         os.path.join(self.folder, "quillon.lock"), err)
        if not window_test.is_windows_program(PROGRAM):
            self.assertEqual(int(held.group(2)), first.process.pid, "the holder is named")

        # The first goes on saving as before.
        subprocess.run(["xdotool", "windowfocus", "--sync", first_window], capture_output=True)
        first.presented()
        first.key("F9")
        first.wait_for_file(settings, lambda text: "volume = 90\n" in text, "the volume F9 set")
        out, err = first.close()
        self.assertNotIn("Another Quillon", err)

    def test_a_lock_removed_while_held_lets_neither_run_save_and_both_say_so(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        lock = os.path.join(self.folder, "quillon.lock")

        def files():
            return folder_files(self.folder, leave_out="quillon.lock")

        first = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
        self.addCleanup(first.process.kill)
        first_window = first.find_window()
        # The pause saves what the game earned, and holds the picture still.
        first.key("Escape")
        first.ticks_later(60)
        with first.stopped():
            before = grab_window(first_window)
        with open(lock) as file:
            self.assertRegex(file.read(), r"^process \d+ of ", "the holder names itself")
        kept = files()
        # Another program of this user removes the lock while the first run holds it. The run does not look at the
        # lock each frame: its next write (a volume change) finds it gone.
        os.remove(lock)
        first.key("F9")
        lost = "quillon.lock was removed or replaced while this run held it: another Quillon may now use "
        first.wait_for_error_text(lost)
        first.presented()
        with first.stopped():
            toasted = grab_window(first_window)
        only_in_the_bottom_left(self, before, toasted)

        if not window_test.is_windows_program(PROGRAM):
            # The folder itself is still held: a second run saves nothing, as when the file was there, and says that
            # it is the folder that is held.
            second = window_test.WindowProgram(PROGRAM, self.folder, ["--play", "--rom", rom])
            self.addCleanup(second.process.kill)
            second.find_window()
            second.key("F9")
            second.ticks_later(SAVE_TICKS + 10)
            out, err = second.close()
            self.assertEqual(err.count("Another program holds the lock on the folder "), 1, err)

        # Nor does the first any more: a volume change, the profile on unpausing and at the end.
        subprocess.run(["xdotool", "windowfocus", "--sync", first_window], capture_output=True)
        first.presented()
        first.key("F9")
        first.key("Escape")
        first.ticks_later(SAVE_TICKS + 10)
        out, err = first.close()
        self.assertEqual(files(), kept)
        self.assertEqual(err.count(lost), 1, err)
        # The notice's folder is the run's own.
        said = re.search(r"(\S*)quillon\.lock was removed", err)
        self.assertEqual(window_test.unix_path(said.group(1)).replace("\\", "/"), self.folder + "/", err)


if __name__ == "__main__":
    unittest.main()
