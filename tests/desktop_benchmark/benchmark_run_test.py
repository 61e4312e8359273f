#!/usr/bin/env python3
"""The program's rendering benchmark in a real window: every configuration's rows, the GPU checks and the
metadata, with the fixture cartridge's stage parts."""

import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import window_test  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
FIXTURE_TOOL = os.path.abspath(sys.argv.pop(1))

HEADER = ("scene,viewport_width,viewport_height,view,art,path,sample,compose_ms,resolve_ms,upload_ms,submit_ms,"
          "gpu_wait_ms,present_ms,frame_ms,upload_bytes,atlas_init_bytes,draw_calls")
VIEWPORTS = [("1920", "1080"), ("2560", "1440"), ("3840", "2160"), ("3440", "1440")]
NATIVE_PATHS = ["flat", "legacy-crt", "single-crt", "indexed-batch"]
HD_PATHS = ["flat", "legacy-crt", "single-crt"]
METADATA_KEYS = ["arch", "artwork", "command", "cpu", "gpu", "gpu_completion", "os", "prototype_scope", "renderer",
                 "revision", "rom_crc32", "samples", "sdl", "source_crc32", "started_unix_seconds", "version",
                 "vsync_requested", "warmup"]


def run(folder, *arguments):
    environment = dict(os.environ, QUILLON_CONFIG=os.path.join(folder, "settings.ini"), SDL_AUDIODRIVER="dummy")
    return subprocess.run([PROGRAM, *arguments], cwd=folder, env=environment, capture_output=True, text=True,
                          timeout=840)


class BenchmarkRefusals(window_test.FolderTest):
    folder_prefix = "quillon-benchmark-"

    def test_refusals_come_before_any_output(self):
        out = os.path.join(self.folder, "out")
        cases = [
            (["--render-benchmark", out, "--frames", "10001"], "error: Rendering benchmark requires 1..10000 samples\n"),
            (["--render-benchmark", out, "--headless"],
             "error: Rendering benchmarks require a desktop display; omit --headless\n"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = run(self.folder, *arguments)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, message)
                self.assertFalse(os.path.exists(out))


@window_test.needs_display()
class BenchmarkRun(window_test.FolderTest):
    folder_prefix = "quillon-benchmark-"

    def test_one_sample_of_every_configuration(self):
        rom = os.path.join(self.folder, "fixture.bin")
        subprocess.run([FIXTURE_TOOL, rom], check=True)
        out = os.path.join(self.folder, "out")
        arguments = ["--render-benchmark", out, "--frames", "1", "--rom", rom]
        result = run(self.folder, *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")

        with open(os.path.join(out, "frames.csv"), newline="") as file:
            text = file.read()
        self.assertTrue(text.endswith("\n"))
        lines = text.split("\n")[:-1]
        self.assertEqual(lines[0], HEADER)
        rows = [line.split(",") for line in lines[1:]]
        for row in rows:
            self.assertEqual(len(row), 17, row)
            self.assertEqual(row[6], "0")
            self.assertEqual(row[16], "1")
            for value in row[7:14]:
                self.assertRegex(value, r"^\d+\.\d{6}$")

        expected = []
        for width, height in VIEWPORTS:
            for view in ["original", "wide"]:
                expected += [["procedural", width, height, view, "native", path] for path in NATIVE_PATHS]
                expected += [["procedural", width, height, view, "hd10", path] for path in HD_PATHS]
        for stage in ["1-1 part 0", "3-2 part 0", "4-3 part 0"]:
            for width, height in VIEWPORTS[0], VIEWPORTS[2]:
                expected += [["stage-" + stage, width, height, "wide", "native", path] for path in HD_PATHS]
        self.assertEqual(len(expected), 56 + 18)
        self.assertEqual([row[:6] for row in rows], expected)
        for row in rows:
            # The compositor's atlas: 32 tiles in two bands of 8 rows, 128 bytes a row.
            self.assertEqual(row[15], "2048" if row[5] == "indexed-batch" else "0", row)
            if row[5] == "indexed-batch":
                self.assertEqual(row[14], str(4 * 16 * 224 * 3))

        with open(os.path.join(out, "comparisons.json")) as file:
            comparisons = json.load(file)
        self.assertEqual([c["width"] for c in comparisons], [320, 398, 320, 398, 320, 398, 320, 535])
        for comparison in comparisons:
            self.assertEqual(list(comparison), ["channels", "different_channels", "width"])
            self.assertEqual(comparison["different_channels"], 0)
            self.assertEqual(comparison["channels"], comparison["width"] * 224 * 3)

        with open(os.path.join(out, "metadata.json")) as file:
            metadata = json.load(file, object_pairs_hook=lambda pairs: pairs)
        self.assertEqual([key for key, _ in metadata], METADATA_KEYS)
        self.assertEqual(sorted(key.encode() for key, _ in metadata), [key.encode() for key, _ in metadata])
        values = dict(metadata)
        windows = window_test.is_windows_program(PROGRAM)
        # The program's path as its own system names it (under Wine, on drive Z).
        command = [window_test.unix_path(values["command"][0]), *values["command"][1:]]
        self.assertEqual(command, [PROGRAM, *arguments])
        self.assertEqual(values["os"], "windows" if windows else "linux")
        self.assertEqual(values["arch"], "x86_64")
        self.assertEqual(values["renderer"], "opengl")
        self.assertEqual(values["rom_crc32"], "5381506f")
        self.assertEqual(values["samples"], 1)
        self.assertEqual(values["warmup"], 5)
        self.assertIs(values["vsync_requested"], False)
        self.assertRegex(values["source_crc32"], r"^[0-9a-f]{8}$")
        self.assertEqual(values["gpu"].count(" / "), 2)

        for name in ["pack.json", "tiles.png"]:
            self.assertTrue(os.path.isfile(os.path.join(out, "procedural-hd10", name)), name)
        self.assertFalse(os.path.exists(os.path.join(out, "gpu-mismatch.png")))
        # Outside a git checkout (or without git) one more line says why there is no revision.
        progress = [line for line in result.stderr.splitlines()
                    if line.startswith("Rendering benchmark") and not line.startswith("Rendering benchmark: no revision")]
        self.assertEqual(len(progress), 17, result.stderr)
        self.assertEqual(progress[0], "Rendering benchmark: 1920x1080, wide=false, HD=false")
        self.assertEqual(progress[7], "Rendering benchmark: 2560x1440, wide=true, HD=true")
        self.assertEqual(progress[-1], "Rendering benchmark written to " + out)


if __name__ == "__main__":
    unittest.main()
