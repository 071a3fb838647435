#!/usr/bin/python3
"""Writes Resource/particle.bmp: a 64x64 24-bit soft round glow, white at the
centre and fading to black at the edge. The sprites are blended additively, so
black adds nothing and the square corners of each point sprite vanish."""

import math
import os
import sys

from PIL import Image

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


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Resource", "particle.bmp")
    image = Image.new("L", (SIZE, SIZE))
    image.putdata([glow(x, y) for y in range(SIZE) for x in range(SIZE)])
    # 24-bit grey; 72 dpi is the 2835 pixels a metre the file has always had.
    image.convert("RGB").save(path, "BMP", dpi=(72, 72))


if __name__ == "__main__":
    main()
