#!/usr/bin/env python3
"""Compares two captures of the back buffer pixel by pixel.

    compare_images.py A.bmp B.bmp DIFF.bmp [--area NAME:X,Y,W,H[:TOLERANCE]]...
                      [--rest NAME[:TOLERANCE]] [--dropped-near-edge REF.bmp:MARGIN:TOLERANCE]

Reads the 32-bit BMPs that frame_capture writes (or 24-bit ones, taken as
opaque). For the whole picture, each named area and the rest of the picture
outside the areas it prints the share of identical pixels (red, green, blue
and alpha all equal), the largest difference of one channel (alpha
included: the back buffer's alpha is drawn too), the PSNR over red, green and
blue, and the PSNR of alpha. A tolerance is the largest channel difference
allowed in that part (default 0: identical); the exit code is 1 when a part
exceeds its tolerance, 2 when the files cannot be compared.

--dropped-near-edge leaves out of every part the pixels where B lacks ink
that A and a third picture both have: within MARGIN pixels of the picture's
edge, B has less than A or the same in every channel (alpha included) and
differs, and REF differs from A by at most TOLERANCE. It is for a Direct3D 9
that drops point sprites whose centre is outside the viewport, held to the
pixels of the rest. Such pixels are counted and reported as "dropped"; a
pixel where B has more ink than A, or lies farther in, still counts.

DIFF.bmp shows where the two differ: pixels that are the same are the first
picture's grey level at a quarter of its brightness; pixels that differ are
red, turning yellow as the largest channel difference grows to 32 and above;
pixels left out as dropped are blue.
"""
import math
import struct
import sys


def read_bmp(path):
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b'BM':
        raise ValueError(f'{path}: not a BMP file')
    offset, = struct.unpack_from('<I', data, 10)
    width, height, planes, bits, compression = struct.unpack_from('<iiHHI', data, 18)
    if planes != 1 or bits not in (24, 32) or compression != 0 or width <= 0 or height == 0:
        raise ValueError(f'{path}: only uncompressed 24- and 32-bit BMPs are read')
    top_down = height < 0
    height = abs(height)
    step = bits // 8
    row_bytes = (width * step + 3) & ~3
    if offset + row_bytes * height > len(data):
        raise ValueError(f'{path}: truncated')
    # One bytes object per channel, rows top-down: (red, green, blue, alpha).
    rows = []
    for y in range(height):
        source_row = y if top_down else height - 1 - y
        start = offset + source_row * row_bytes
        rows.append(data[start:start + width * step])
    pixels = b''.join(rows)
    blue, green, red = pixels[0::step], pixels[1::step], pixels[2::step]
    alpha = pixels[3::step] if step == 4 else bytes([255]) * (width * height)
    return width, height, (red, green, blue, alpha)


def write_bmp(path, width, height, rgb_rows):
    """rgb_rows: top-down list of bytearrays, 3 bytes (r, g, b) a pixel."""
    row_bytes = (width * 3 + 3) & ~3
    pad = bytes(row_bytes - width * 3)
    body = bytearray()
    for row in reversed(rgb_rows):
        bgr = bytearray(len(row))
        bgr[0::3], bgr[1::3], bgr[2::3] = row[2::3], row[1::3], row[0::3]
        body += bgr + pad
    header = struct.pack('<2sIHHI', b'BM', 54 + len(body), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + body)


class Part:
    def __init__(self, name, tolerance):
        self.name = name
        self.tolerance = tolerance
        self.pixels = 0
        self.identical = 0
        self.max_difference = 0
        self.squared = 0
        self.alpha_identical = 0
        self.alpha_max = 0
        self.alpha_squared = 0

    def add(self, differences, alpha_difference):
        self.pixels += 1
        largest = max(max(differences), alpha_difference)
        if largest == 0:
            self.identical += 1
        self.max_difference = max(self.max_difference, largest)
        self.squared += sum(d * d for d in differences)
        if alpha_difference == 0:
            self.alpha_identical += 1
        self.alpha_max = max(self.alpha_max, alpha_difference)
        self.alpha_squared += alpha_difference * alpha_difference

    @staticmethod
    def psnr(squared, samples):
        if samples == 0 or squared == 0:
            return 'inf'
        return f'{10 * math.log10(255 * 255 * samples / squared):.2f}'

    def passed(self):
        return self.tolerance is None or self.max_difference <= self.tolerance

    def report(self):
        share = 100.0 * self.identical / self.pixels if self.pixels else 100.0
        alpha_share = 100.0 * self.alpha_identical / self.pixels if self.pixels else 100.0
        verdict = '' if self.tolerance is None else f' tolerance={self.tolerance} ' + (
            'ok' if self.passed() else 'FAIL')
        print(f'{self.name}: pixels={self.pixels} identical={share:.4f}% '
              f'max_channel_difference={self.max_difference} psnr_rgb_db={self.psnr(self.squared, 3 * self.pixels)} '
              f'alpha_identical={alpha_share:.4f}% alpha_max_difference={self.alpha_max} '
              f'psnr_alpha_db={self.psnr(self.alpha_squared, self.pixels)}{verdict}')


def parse_tolerance(text, option):
    try:
        value = int(text)
    except ValueError:
        value = -1
    if value < 0 or value > 255:
        raise ValueError(f'{option}: the tolerance is a channel difference from 0 to 255')
    return value


def main(argv):
    positional = []
    areas = []
    rest = None
    dropped = None
    arguments = iter(argv[1:])
    for argument in arguments:
        if argument == '--area':
            value = next(arguments, '')
            fields = value.split(':')
            if len(fields) not in (2, 3):
                raise ValueError(f'--area {value}: expected NAME:X,Y,W,H[:TOLERANCE]')
            box = [int(v) for v in fields[1].split(',')]
            if len(box) != 4 or box[2] <= 0 or box[3] <= 0:
                raise ValueError(f'--area {value}: expected X,Y,W,H with a positive size')
            tolerance = parse_tolerance(fields[2], '--area') if len(fields) == 3 else 0
            areas.append((Part(fields[0], tolerance), box))
        elif argument == '--rest':
            value = next(arguments, '')
            fields = value.split(':')
            rest = Part(fields[0], parse_tolerance(fields[1], '--rest') if len(fields) > 1 else 0)
        elif argument == '--dropped-near-edge':
            value = next(arguments, '')
            fields = value.rsplit(':', 2)
            if len(fields) != 3:
                raise ValueError(f'--dropped-near-edge {value}: expected REF.bmp:MARGIN:TOLERANCE')
            dropped = (fields[0], int(fields[1]), parse_tolerance(fields[2], '--dropped-near-edge'))
        else:
            positional.append(argument)
    if len(positional) != 3:
        raise ValueError('usage: compare_images.py A.bmp B.bmp DIFF.bmp [--area ...] [--rest ...]')

    width, height, a = read_bmp(positional[0])
    width_b, height_b, b = read_bmp(positional[1])
    if (width, height) != (width_b, height_b):
        raise ValueError(f'sizes differ: {width}x{height} and {width_b}x{height_b}')

    reference = None
    if dropped:
        width_r, height_r, reference = read_bmp(dropped[0])
        if (width_r, height_r) != (width, height):
            raise ValueError(f'sizes differ: {width}x{height} and {width_r}x{height_r} ({dropped[0]})')
        margin, reference_tolerance = dropped[1], dropped[2]
    dropped_part = Part('dropped', None)

    # With areas the verdict is theirs; the whole picture is only reported.
    whole = Part('whole', None if areas or rest else 0)
    owners = [None] * (width * height)
    for part, (x0, y0, w, h) in areas:
        for y in range(max(y0, 0), min(y0 + h, height)):
            for x in range(max(x0, 0), min(x0 + w, width)):
                if owners[y * width + x] is None:
                    owners[y * width + x] = part

    ra, ga, ba, aa = a
    rb, gb, bb, ab = b
    diff_rows = []
    for y in range(height):
        row = bytearray(width * 3)
        for x in range(width):
            i = y * width + x
            differences = (abs(ra[i] - rb[i]), abs(ga[i] - gb[i]), abs(ba[i] - bb[i]))
            alpha_difference = abs(aa[i] - ab[i])
            whole.add(differences, alpha_difference)
            if reference and (max(differences) or alpha_difference) and (
                    x < margin or y < margin or x >= width - margin or y >= height - margin) and (
                    rb[i] <= ra[i] and gb[i] <= ga[i] and bb[i] <= ba[i] and ab[i] <= aa[i]):
                rr, gr, br, ar = reference
                if max(abs(ra[i] - rr[i]), abs(ga[i] - gr[i]), abs(ba[i] - br[i]),
                       abs(aa[i] - ar[i])) <= reference_tolerance:
                    dropped_part.add(differences, alpha_difference)
                    row[3 * x:3 * x + 3] = bytes((0, 64, 255))
                    continue
            owner = owners[i] or rest
            if owner is not None:
                owner.add(differences, alpha_difference)
            largest = max(max(differences), alpha_difference)
            if largest == 0:
                grey = (ra[i] * 77 + ga[i] * 150 + ba[i] * 29) >> 10
                row[3 * x:3 * x + 3] = bytes((grey, grey, grey))
            else:
                row[3 * x:3 * x + 3] = bytes((255, min(255, 8 * largest), 0))
        diff_rows.append(row)
    write_bmp(positional[2], width, height, diff_rows)

    parts = [p for p, _ in areas] + ([rest] if rest else [])
    for part in [whole] + parts:
        part.report()
    if reference:
        print(f'dropped: pixels={dropped_part.pixels} max_channel_difference={dropped_part.max_difference} '
              f'(less ink in B than in A within {margin} px of the edge, where {dropped[0]} agrees with A '
              f'within {reference_tolerance}; left out of the parts above)')
    print(f'difference image: {positional[2]}')
    failed = [p.name for p in (parts if parts else [whole]) if not p.passed()]
    if failed:
        print('differs beyond tolerance in: ' + ', '.join(failed))
        return 1
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError) as error:
        print(f'compare_images: {error}', file=sys.stderr)
        sys.exit(2)
