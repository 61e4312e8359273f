#!/usr/bin/env python3
"""The player's files under strace: each one's temporary file is flushed before it is renamed over the file,
and the folder is flushed after the rename, so a power cut leaves the old file or the new one, never an empty one."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROBE = os.path.abspath(sys.argv.pop(1))
SKIP = 77

# strace pads a short call's result to a column.
OPEN = re.compile(r'^openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)(?:, \d+)?\)\s+= (\d+)$')
FSYNC = re.compile(r"^f(?:data)?sync\((\d+)\)\s+= 0$")
RENAME = re.compile(r'^rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)"(?:, \w+)?\)\s+= 0$')


def steps(log):
    """The calls of the log as ("open", path, flags, fd), ("flush", fd) and ("rename", from, to)."""
    out = []
    for line in log.splitlines():
        if m := OPEN.match(line):
            out.append(("open", m.group(1), m.group(2), int(m.group(3))))
        elif m := FSYNC.match(line):
            out.append(("flush", int(m.group(1))))
        elif m := RENAME.match(line):
            out.append(("rename", m.group(1), m.group(2)))
    return out


def problem(calls, target):
    """Why the write of `target` in `calls` could be lost by a power cut; None when it cannot."""
    renames = [i for i, call in enumerate(calls) if call[0] == "rename" and call[2] == target]
    if len(renames) != 1:
        return f"{len(renames)} renames over it"
    at = renames[0]
    temporary = calls[at][1]
    opened = [i for i in range(at) if calls[i][0] == "open" and calls[i][1] == temporary]
    if not opened:
        return f"{temporary} was never opened"
    fd = calls[opened[-1]][3]
    if ("flush", fd) not in calls[opened[-1]:at]:
        return f"{temporary} renamed before it was flushed"
    folder = os.path.dirname(target)
    after = calls[at + 1:]
    for i, call in enumerate(after):
        if call[0] == "open" and call[1] == folder and "O_DIRECTORY" in call[2]:
            if ("flush", call[3]) in after[i:]:
                return None
    return f"{folder} not flushed after the rename"


class DurableWrites(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        if not shutil.which("strace"):
            self.skipTest("no strace")
        self.folder = tempfile.mkdtemp(prefix="quillon-durable-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_every_file_reaches_the_disk_before_it_replaces_the_old_one(self):
        log = os.path.join(self.folder, "strace.log")
        files = os.path.join(self.folder, "config")
        os.mkdir(files)
        run = subprocess.run(["strace", "-o", log, "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
                              PROBE, files], capture_output=True, text=True, timeout=120)
        if run.returncode != 0 and not os.path.exists(log):
            self.skipTest(f"strace cannot trace here: {run.stderr}")
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(log) as trace:
            calls = steps(trace.read())
        names = ["saves/slot-1.qls", "continue.qls", "settings.ini", "rom-path.txt", "profile.json"]
        problems = {name: problem(calls, os.path.join(files, name)) for name in names}
        self.assertEqual({name: why for name, why in problems.items() if why}, {})


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    if result.skipped and not result.failures and not result.errors:
        sys.exit(SKIP)
    sys.exit(0 if result.wasSuccessful() else 1)
