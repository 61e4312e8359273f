"""The README as a reader meets it: every command line it shows runs as written from a fresh folder, and its table
of keys is the program's default bindings.

Usage: readme_test.py SOURCE_DIR BUILD_DIR"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
README = os.path.join(SOURCE, "README.md")
# The Windows build's program; the test scripts start it under Wine there.
PROGRAM = os.path.join(BUILD, "quillon-native.exe")
if not os.path.exists(PROGRAM):
    PROGRAM = os.path.join(BUILD, "quillon-native")

# These install packages, build the tree and run this very suite: the test checks that they exist and parse.
SUITE_SCRIPTS = {"bash scripts/setup.sh", "bash scripts/build.sh", "bash scripts/test.sh",
                 "bash scripts/build-windows.sh"}


def readme_text():
    with open(README, encoding="utf-8") as file:
        return file.read()


def command_lines():
    for block in re.findall(r"```sh\n(.*?)```", readme_text(), re.S):
        for line in block.splitlines():
            if line.strip():
                yield line.strip()


@unittest.skipIf(PROGRAM.endswith(".exe"), "the README's command lines are Linux shell lines")
class Commands(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-readme-")
        # The folder stands in for a checkout: its build/ and scripts/ are the real ones.
        os.symlink(BUILD, os.path.join(self.folder, "build"))
        os.symlink(os.path.join(SOURCE, "scripts"), os.path.join(self.folder, "scripts"))
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QUILLON_ROM")}
        self.env.update(QUILLON_CONFIG=os.path.join(self.folder, "config", "settings.ini"), SDL_AUDIODRIVER="dummy")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_every_command_runs(self):
        lines = list(command_lines())
        self.assertTrue(any("quillon-native" in line for line in lines), "the README shows no program command")
        for line in lines:
            with self.subTest(line):
                for part in line.split("&&"):
                    part = part.strip()
                    if part in SUITE_SCRIPTS:
                        script = os.path.join(SOURCE, part.split()[1])
                        self.assertEqual(subprocess.run(["bash", "-n", script]).returncode, 0, part)
                        continue
                    done = subprocess.run(part, shell=True, cwd=self.folder, env=self.env, capture_output=True,
                                          text=True, timeout=300)
                    self.assertEqual(done.returncode, 0, f"{part}\n{done.stdout}{done.stderr}")


# Every mode, as a run without a cartridge starts it: headless, but the benchmark refuses that and is given a
# video driver that does not exist, so that it ends at its window instead.
MODE_RUNS = {"--boot": ["--headless", "--boot"], "--play": ["--headless", "--play"],
             "--assets": ["--headless", "--assets"], "--sound": ["--headless", "--sound"],
             "--demo": ["--headless", "--demo"], "--render-benchmark": ["--render-benchmark", "out"]}
ASKS_FOR_CARTRIDGE = "Supply a supported US or EU ROM"


def readme_cartridge_free_modes():
    """The modes that the README's "Only ... run(s) without a cartridge" names, each by the flag that opens the
    brackets after its name."""
    said = re.search(r"Only (.*?) runs? without a cartridge", readme_text(), re.S)
    return set(re.findall(r"\(`(--[a-z-]+)`", said.group(1))) if said else set()


class Cartridge(unittest.TestCase):
    def test_the_modes_said_to_run_without_a_cartridge_are_those_that_do(self):
        free = set()
        with tempfile.TemporaryDirectory(prefix="quillon-readme-") as folder:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QUILLON_ROM")}
            env.update(QUILLON_CONFIG=os.path.join(folder, "settings.ini"), SDL_VIDEODRIVER="none",
                       SDL_AUDIODRIVER="dummy")
            for flag, arguments in MODE_RUNS.items():
                done = subprocess.run([PROGRAM, *arguments, "--frames", "1"], cwd=folder,
                                      env=env, capture_output=True, text=True, timeout=120)
                if ASKS_FOR_CARTRIDGE not in done.stderr:
                    free.add(flag)
        self.assertEqual(readme_cartridge_free_modes(), free)


# The README's names for the controller's buttons, by SDL's.
PAD_NAMES = {"dpup": "D-pad", "dpdown": "D-pad", "dpleft": "D-pad", "dpright": "D-pad", "x": "X (west)",
             "a": "A (south)", "b": "B (east)", "y": "Y (north)", "start": "Start", "back": "Back",
             "leftshoulder": "left shoulder", "rightshoulder": "right shoulder"}


def default_bindings(device):
    """{button: [names]} from the defaults the settings module builds for `device`."""
    with open(os.path.join(SOURCE, "src", "settings", "bindings.cpp"), encoding="utf-8") as file:
        text = file.read()
    body = re.search(r"Bindings Bindings::default_" + device + r"\(\)\s*\{(.*?)\n\}", text, re.S).group(1)
    return {button: re.findall(r'"([^"]+)"', names)
            for button, names in re.findall(r"input::Button::(\w+), \{([^}]*)\}", body)}


def readme_key_table():
    """{pad button: (keys cell, controller cell)} from the README's table of the pad's buttons."""
    table = {}
    for row in re.findall(r"^\| (.+?) \| (.+?) \| (.+?) \|$", readme_text(), re.M):
        for button in row[0].split(", "):
            table[button] = (row[1], row[2])
    return table


class Keys(unittest.TestCase):
    def test_the_key_table_is_the_default_bindings(self):
        table = readme_key_table()
        keyboard, pad = default_bindings("keyboard"), default_bindings("gamepad")
        self.assertEqual(len(keyboard), 12)
        for button, names in keyboard.items():
            with self.subTest(button):
                self.assertIn(button, table)
                keys, controller = table[button]
                shown = ["arrow keys"] if button in ("Up", "Down", "Left", "Right") else names
                self.assertEqual(keys, ", ".join(shown))
                self.assertEqual(controller, ", ".join(PAD_NAMES[name] for name in pad[button]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
