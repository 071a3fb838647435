#!/usr/bin/env python3
"""Writes small BMP files, one per header variant the texture loader accepts
and the run-length ones it refuses, as the starting corpus of the texture
loader fuzz target."""
import os
import struct
import sys


def bmp(width, height, bits, pixels, compression=0, palette=(), info_size=40, masks=(0, 0, 0, 0)):
    if info_size == 12:  # the old core header: 16-bit sizes, no palette here
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
        header = b"BM" + struct.pack("<IHHI", 26 + len(pixels), 0, 0, 26)
        return header + info + bytes(pixels)
    trailing = struct.pack("<3I", *masks[:3]) if info_size == 40 and compression == 3 else b""
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression, len(pixels),
                       2835, 2835, len(palette), 0)
    if info_size > 40:
        info += struct.pack("<4I", *masks) + b"BGRs"
        info += b"\0" * (info_size - len(info))
    table = b"".join(struct.pack("<I", colour) for colour in palette)
    offset = 14 + len(info) + len(trailing) + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + trailing + table + bytes(pixels)


def seeds():
    grey = list(range(0, 256, 64))
    yield "rgb24_bottom_up.bmp", bmp(3, 2, 24, [0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0] * 2)
    yield "rgb32_top_down.bmp", bmp(2, -2, 32, [1, 2, 3, 0, 4, 5, 6, 0] * 2)
    yield "argb32_v5.bmp", bmp(2, 1, 32, [1, 2, 3, 128, 4, 5, 6, 255], compression=3, info_size=124,
                               masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    yield "rgb16_bitfields.bmp", bmp(2, 1, 16, [0x00, 0xF8, 0xE0, 0x07], compression=3,
                                     masks=(0xF800, 0x07E0, 0x001F, 0))
    yield "rgb16_v4.bmp", bmp(1, 1, 16, [0x00, 0x7C, 0, 0], info_size=108)
    yield "palette8.bmp", bmp(2, 2, 8, [0, 1, 0, 0, 2, 3, 0, 0], palette=[g * 0x010101 for g in grey])
    yield "rle8.bmp", bmp(4, 2, 8, [3, 1, 1, 0, 0, 0, 0, 2, 2, 3, 0, 1], compression=1, palette=[0xFF, 0xFF0000, 0xFF00, 0])
    yield "rle4.bmp", bmp(4, 1, 4, [4, 0x12, 0, 1], compression=2, palette=[0, 0xFFFFFF, 0xFF0000])
    yield "palette4.bmp", bmp(3, 1, 4, [0x10, 0x10, 0, 0], palette=[0, 0x00FF00])
    yield "mono.bmp", bmp(9, 1, 1, [0x80, 0x80, 0, 0], palette=[0, 0xFFFFFF])
    yield "rgb24_core.bmp", bmp(2, 2, 24, [1, 2, 3, 4, 5, 6, 0, 0] * 2, info_size=12)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fuzz",
                                                             "corpus", "texture")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
