#!/usr/bin/env python3
"""Messages that say a part of the program is missing stay true: every such text in the program's sources is known
here with a command that reaches the part it names, and that command still ends with it.

Usage: absent_messages_test.py SOURCE_DIR PROGRAM"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1))
PROGRAM = os.path.abspath(sys.argv.pop(1))
# A string literal that says so; copied libraries under third_party/ speak of their own parts.
CLAIMS = re.compile(r'"((?:[^"\\\n]|\\.)*(?:not available in this build|not built)(?:[^"\\\n]|\\.)*)"')


def program_claims():
    for folder, folders, files in os.walk(os.path.join(SOURCE, "src")):
        folders[:] = [f for f in folders if f != "third_party"]
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as file:
                    yield from CLAIMS.findall(file.read())


# Each message that may stay, and the arguments of a run that needs what it names. Every part is built now.
ABSENT = {}


class AbsentParts(unittest.TestCase):
    def test_each_claim_names_something_absent(self):
        for claim in set(program_claims()):
            with self.subTest(claim):
                self.assertIn(claim, ABSENT, "a message says a part is missing; if it is built, remove the message")
                with tempfile.TemporaryDirectory() as folder:
                    arguments = [a.format(folder=folder) for a in ABSENT[claim]]
                    done = subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, timeout=120,
                                          env=dict(os.environ, QUILLON_CONFIG=os.path.join(folder, "settings.ini")))
                self.assertEqual(done.stderr, f"error: {claim}\n", "the part is there: the message is stale")


if __name__ == "__main__":
    unittest.main()
