#!/usr/bin/env python3
"""Writes Resource/particle.bmp: a 64x64 24-bit soft round glow, white at the
centre and fading to black at the edge. The sprites are blended additively, so
black adds nothing and the square corners of each point sprite vanish."""

import math
import os
import struct
import sys

SIZE = 64


def glow(x, y):
    # Distance from the centre of the image, 0 at the centre, 1 at the edge.
    centre = (SIZE - 1) / 2.0
    d = math.hypot(x - centre, y - centre) / (SIZE / 2.0)
    if d >= 1.0:
        return 0
    # Smooth falloff: a bright core and a long soft tail, exactly 0 at d = 1.
    v = (1.0 - d * d) ** 3
    return int(round(255 * v))


def bmp_bytes():
    row_size = (SIZE * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(SIZE - 1, -1, -1):  # rows bottom-up
        row = bytearray()
        for x in range(SIZE):
            v = glow(x, y)
            row += bytes((v, v, v))  # blue, green, red
        row += b"\0" * (row_size - len(row))
        pixels += row
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Resource", "particle.bmp")
    with open(path, "wb") as f:
        f.write(bmp_bytes())


if __name__ == "__main__":
    main()
