#!/usr/bin/env python3
"""Converts a binary PPM (P6, maxval 255) into a PNG, optionally scaled up by a whole factor."""
import struct
import sys
import zlib


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not a P6 PPM with maxval 255")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + 3 * width * height]


def write_png(path, width, height, rgb, scale):
    rows = []
    for y in range(height):
        line = rgb[3 * width * y:3 * width * (y + 1)]
        wide = b"".join(line[3 * x:3 * x + 3] * scale for x in range(width))
        rows.extend([b"\0" + wide] * scale)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: ppm_to_png.py IN.ppm OUT.png [SCALE]")
    w, h, pixels = read_ppm(sys.argv[1])
    write_png(sys.argv[2], w, h, pixels, int(sys.argv[3]) if len(sys.argv) == 4 else 1)
