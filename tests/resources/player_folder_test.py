"""The folder a player copies, as the Windows build leaves it: exactly the program and the notices (and a ZIP
of the same), the program without debug information, running from there.

Usage: player_folder_test.py FOLDER"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

FOLDER = os.path.abspath(sys.argv[1])
PROGRAM = os.path.join(FOLDER, "quillon-native.exe")
NOTICES = {
    "SDL2.txt": "SDL",
    "libzip.txt": "libzip",
    "Dear-ImGui.txt": "imgui",
    "mingw-w64-runtime-and-winpthreads.txt": "winpthreads",
}


def listing(folder):
    found = set()
    for root, folders, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


def windows_path(path):
    # Wine shows the Linux file system as drive Z:.
    return "Z:" + path.replace("/", "\\")


class PlayerFolder(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quillon-player-folder-")
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QUILLON_ROM")}
        self.env["QUILLON_CONFIG"] = os.path.join(self.work, "settings.ini")

    def run_program(self, *arguments):
        return subprocess.run([PROGRAM, *arguments], cwd=self.work, env=self.env, capture_output=True, text=True,
                              encoding="utf-8", timeout=240)

    def test_it_holds_exactly_the_program_and_the_notices(self):
        expected = {"quillon-native.exe"} | {"notices/" + name for name in NOTICES}
        self.assertEqual(listing(FOLDER), expected)
        with zipfile.ZipFile(FOLDER + ".zip") as archive:
            top = os.path.basename(FOLDER) + "/"
            files = {info.filename for info in archive.infolist() if not info.is_dir()}
            self.assertEqual(files, {top + name for name in expected})
            for name in expected:
                with open(os.path.join(FOLDER, name), "rb") as file:
                    self.assertEqual(archive.read(top + name), file.read(), name)
        for name, library in NOTICES.items():
            with open(os.path.join(FOLDER, "notices", name), encoding="utf-8") as file:
                self.assertIn(library, file.read(), name)

    def test_the_program_has_no_debug_information(self):
        with open(PROGRAM, "rb") as file:
            image = file.read()
        pe, = struct.unpack_from("<I", image, 0x3C)
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        sections, _, symbols_at, symbols = struct.unpack_from("<HIII", image, pe + 6)
        self.assertEqual((symbols_at, symbols), (0, 0), "a symbol table")
        options, = struct.unpack_from("<H", image, pe + 20)
        table = pe + 24 + options
        names = [image[table + 40 * k:table + 40 * k + 8].rstrip(b"\0").decode() for k in range(sections)]
        # Stripped names longer than eight letters would point into the symbol table's strings ("/4").
        self.assertFalse([n for n in names if n.startswith((".debug", "/"))], names)

    def test_it_runs_from_there(self):
        demo = self.run_program("--headless", "--demo", "--frames", "60")
        self.assertEqual(demo.returncode, 0, demo.stderr)
        self.assertTrue(demo.stdout.startswith("Engine demo: ticks=60 "), demo.stdout)
        # Without a cartridge anywhere, the message names the place beside the program.
        play = self.run_program("--headless", "--play")
        self.assertEqual(play.returncode, 1)
        beside = windows_path(os.path.join(FOLDER, "ombrel3_us.bin"))
        self.assertEqual(play.stderr, f"error: {beside}: No such file or directory\n"
                                      "Supply a supported US or EU ROM with --rom FILE or QUILLON_ROM.\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
