#!/usr/bin/env python3
"""The structure check on small planted trees: it passes a clean one and names
the wrong-way include and the link cycle in broken ones."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check_structure.py"

# low <- mid <- top, with mid nested one folder down as src/group/mid.
CLEAN = {
    "src/low/CMakeLists.txt": "add_library(q_low low.cpp)\n",
    "src/low/low.h": "#pragma once\n",
    "src/low/low.cpp": '#include "low/low.h"\n#include <vector>\n',
    "src/group/CMakeLists.txt": "add_subdirectory(mid)\n",
    "src/group/mid/CMakeLists.txt": "add_library(q_mid mid.cpp)\ntarget_link_libraries(q_mid PUBLIC q_low fmt::fmt)\n",
    "src/group/mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "src/group/mid/mid.cpp": '#include "mid.h"\n',
    "src/top/CMakeLists.txt": "add_library(q_top top.cpp)\ntarget_link_libraries(q_top\n  PRIVATE q_mid)  # low comes through mid\n",
    "src/top/top.cpp": '#include "group/mid/mid.h"\n#include "low/low.h"\n',
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class StructureCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)

    def test_wrong_way_include_is_named(self):
        cases = [
            ("a header of a module above", "src/low/low.cpp", '#include "low/low.h"\n\n#include "top/top.h"\n',
             "src/low/low.cpp:3: q_low includes top/top.h of q_top"),
            ("a sibling's header from a nested module", "src/group/mid/mid.cpp", '#include "top/top.h"\n',
             "src/group/mid/mid.cpp:1: q_mid includes top/top.h of q_top"),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                files = dict(CLEAN, **{"src/top/top.h": "#pragma once\n", path: text})
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_link_cycle_is_named(self):
        files = dict(CLEAN)
        files["src/low/CMakeLists.txt"] = "add_library(q_low low.cpp)\ntarget_link_libraries(q_low PUBLIC q_top)\n"
        code, out = run(files)
        self.assertEqual(code, 1, out)
        self.assertIn("link cycle: q_low -> q_top -> q_mid -> q_low", out)


if __name__ == "__main__":
    unittest.main()
