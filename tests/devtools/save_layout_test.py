#!/usr/bin/env python3
"""Reads a save that write_save made with nothing but the file layout, struct
and zlib.crc32, and checks every field. Usage: save_layout_test.py SAMPLE DIR"""

import os
import shutil
import struct
import subprocess
import sys
import zlib

sample, folder = sys.argv[1], sys.argv[2]
shutil.rmtree(folder, ignore_errors=True)
path = os.path.join(folder, "saves", "slot-3.qls")
subprocess.run([sample, path], check=True)
assert os.listdir(os.path.dirname(path)) == ["slot-3.qls"], os.listdir(os.path.dirname(path))
data = open(path, "rb").read()


class Cursor:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def raw(self, n):
        chunk = self.data[self.at:self.at + n]
        assert len(chunk) == n
        self.at += n
        return chunk


body, (trailer,) = data[:-4], struct.unpack("<I", data[-4:])
assert trailer == zlib.crc32(body) & 0xFFFFFFFF, "trailer is not the CRC-32 of the bytes before it"

c = Cursor(body)
assert c.raw(8) == b"QLSAVE02"
assert c.take("I") == 0x5381506F
assert c.take("Q") == 0x0123456789ABCDEF
assert c.take("I") == 0xDEADBEEF
assert c.take("BBB") == (4, 2, 17)
n = c.take("H")
assert c.raw(n).decode("utf-8") == "Slot 3 \u00e9"
assert c.at == 29 + n
thumbnail = c.raw(160 * 112 * 3)
assert thumbnail == bytes(i * 31 % 251 for i in range(160 * 112 * 3))
assert c.at == 53789 + n

# History: header, count, then tagged actions.
assert c.take("B") == 0                      # started with a game
assert c.take("BBB") == (2, 3, 5)            # start stage
assert c.take("BBBB") == (1, 0, 1, 1)        # palette, parallax, priority, vegetation
count = c.take("I")

MENU = {0: "hover", 1: "click", 2: "right click", 3: "scroll", 4: "back"}
actions = []
for _ in range(count):
    tag = c.take("B")
    if tag == 0:
        actions.append(("input", *c.take("HH")))
    elif tag == 1:
        actions.append(("sound", c.take("B")))
    elif tag == 2:
        actions.append(("warp", *c.take("BBB")))
    elif tag in (3, 4, 9, 15):
        actions.append(({3: "skip", 4: "refill", 9: "loaded", 15: "taint"}[tag],))
    elif tag in (5, 6, 7):
        actions.append(({5: "power", 6: "invincible", 7: "infinite"}[tag], c.take("B")))
    elif tag == 8:
        actions.append(("cheats", *c.take("BB")))
    elif tag == 10:
        actions.append(("width", c.take("H")))
    elif tag == 11:
        actions.append(("options", *c.take("BBBBB")))
    elif tag == 12:
        actions.append(("game start", *c.take("BBBBB"), *c.take("IH")))
    elif tag == 13:
        kind, a, b = c.take("Bii")
        actions.append((MENU[kind], a, b))
    elif tag == 14:
        actions.append(("run", c.take("Q")))
    else:
        raise AssertionError(f"unknown tag {tag}")

expected = [
    ("input", 0x0ABC, 0x0040),
    ("run", 0x1122334455667788),
    ("taint",),
    ("sound", 0x7F),
    ("warp", 6, 1, 3),
    ("skip",),
    ("refill",),
    ("power", 1),
    ("invincible", 0),
    ("infinite", 1),
    ("cheats", 1, 0),
    ("loaded",),
    ("width", 400),
    ("hover", -5, 300),
    ("click", 10, 20),
    ("right click", -1, -2),
    ("scroll", -3, 0),
    ("back", 0, 0),
    # level, shurikens, infinite, control, invincible
    ("options", 2, 7, 1, 4, 1),
    # the options, then the top score before the demo counter
    ("game start", 1, 3, 0, 0, 0, 987654321, 0xBEEF),
    ("input", 0x0FFF, 0),
]
assert actions == expected, actions
assert c.at == len(body), f"{len(body) - c.at} bytes after the history"
print(f"layout ok: {len(data)} bytes, {count} actions")
shutil.rmtree(folder)
