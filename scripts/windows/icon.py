#!/usr/bin/env python3
"""Writes the program's Windows icon (.ico) from the window's own icon, the BMP in src/desktop/icon_data.cpp, so
the two cannot differ. Black around the badge is transparent, as the window's colour key makes it; the smaller
sizes average the 64-pixel picture's opaque pixels, since Windows shrinks a lone large image poorly.

usage: icon.py ICON_DATA_CPP OUT_ICO"""

import re
import struct
import sys

SIZES = (64, 32, 16)


def bmp_bytes(source):
    text = open(source, encoding="utf-8").read()
    body = re.search(r"ICON_BMP\s*=\s*\{(.*?)\};", text, re.S)
    if not body:
        sys.exit(f"icon: {source}: no ICON_BMP initialiser")
    return bytes(int(word, 16) for word in re.findall(r"0x[0-9a-fA-F]{1,2}\b", body.group(1)))


def pixels(source):
    """The picture as rows, top first, of (r, g, b, a)."""
    bmp = bmp_bytes(source)
    if bmp[:2] != b"BM" or len(bmp) < 54:
        sys.exit(f"icon: {source}: ICON_BMP is not a BMP")
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", bmp, 18)
    if bits != 24 or compression != 0 or width <= 0 or height <= 0:
        sys.exit(f"icon: {source}: ICON_BMP is not a plain bottom-up 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    if len(bmp) < offset + stride * height:
        sys.exit(f"icon: {source}: ICON_BMP is shorter than its {width} x {height} picture")
    rows = []
    for y in range(height):
        row = bmp[offset + (height - 1 - y) * stride:]
        line = []
        for x in range(width):
            b, g, r = row[3 * x:3 * x + 3]
            line.append((r, g, b, 0 if (r, g, b) == (0, 0, 0) else 255))
        rows.append(line)
    return rows


def shrink(rows, size):
    factor = len(rows) // size
    out = []
    for y in range(size):
        line = []
        for x in range(size):
            block = [rows[y * factor + j][x * factor + i] for j in range(factor) for i in range(factor)]
            opaque = [p for p in block if p[3]]
            if not opaque:
                line.append((0, 0, 0, 0))
                continue
            colour = [sum(p[k] for p in opaque) // len(opaque) for k in range(3)]
            line.append((*colour, 255 * len(opaque) // len(block)))
        out.append(line)
    return out


def dib(rows):
    """An icon image: a BITMAPINFOHEADER of twice the height, BGRA rows bottom first, then the 1-bit mask."""
    size = len(rows)
    colour = b"".join(bytes((b, g, r, a)) for line in reversed(rows) for (r, g, b, a) in line)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for line in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(line):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    picture = pixels(sys.argv[1])
    if len(picture) != SIZES[0] or len(picture[0]) != SIZES[0]:
        sys.exit(f"icon: {sys.argv[1]}: the window's icon is not {SIZES[0]} x {SIZES[0]}")
    images = [dib(picture if size == SIZES[0] else shrink(picture, size)) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = len(out) + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[2], "wb") as file:
        file.write(out + b"".join(images))


if __name__ == "__main__":
    main()
