#!/usr/bin/env python3
"""Writes the starting corpus of the DrawString fuzz target: 4 bytes of flags,
two little-endian floats (x, y), then the text."""
import os
import struct
import sys

SEEDS = [
    ("counter", 0, 0.0, 0.0, b"60.00"),
    ("empty", 0, 10.0, 10.0, b""),
    ("two_lines_centred", 1 | 2, 0.0, 0.0, b"A\nB"),
    ("fifty_glyphs", 0, 5.0, 5.0, b"x" * 50),
    ("fifty_one_glyphs_filtered", 8, 5.0, 5.0, b"x" * 51),
    ("spaces_and_controls", 1, 0.0, 0.0, b" \t\r a\x7f\x80\xff b\n\n c"),
    ("every_byte", 0xFFFFFFFF, -1e30, 1e30, bytes(range(1, 256))),
    ("long_line", 1, 0.0, 0.0, bytes(range(32, 127)) * 8),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fuzz",
                                                             "corpus", "text")
    os.makedirs(out, exist_ok=True)
    for name, flags, x, y, text in SEEDS:
        with open(os.path.join(out, name), "wb") as f:
            f.write(struct.pack("<Iff", flags, x, y) + text)


if __name__ == "__main__":
    main()
