#!/usr/bin/python3
"""Compares two captures of the back buffer pixel by pixel, or checks that a
picture shows the scene.

    compare_images.py A B DIFF [--area NAME:X,Y,W,H[:LIMIT]]... [--rest NAME[:LIMIT]]
                      [--dropped-near-edge REF:MARGIN:TOLERANCE] [--colour-only]
    compare_images.py --scene PICTURE [sprites] [text] [quarters]

Pictures are read with Pillow: the 32-bit BMPs that frame_capture writes
(their fourth byte is the back buffer's alpha), 24-bit ones and PNGs
(taken as opaque where they have no alpha). For the whole picture, each
named area and the rest of the picture outside the areas it prints the share
of identical pixels (red, green, blue and alpha all equal), the largest
difference of one channel (alpha included: the back buffer's alpha is drawn
too), the PSNR over red, green and blue, and the PSNR of alpha. A LIMIT is
either a tolerance, the largest channel difference allowed in that part
(default 0: identical), or, written NdB, the lowest PSNR over red, green and
blue allowed. The exit code is 1 when a part exceeds its limit, 2 when the
files cannot be compared.

--colour-only leaves alpha out (a window shows red, green and blue only):
identical means the same red, green and blue, and each part also prints the
share of pixels differing by more than 16 in one channel.

--dropped-near-edge leaves out of every part the pixels where B lacks ink
that A and a third picture both have: within MARGIN pixels of the picture's
edge, B has less than A or the same in every channel (alpha included) and
differs, and REF differs from A by at most TOLERANCE. It is for a Direct3D 9
that drops point sprites whose centre is outside the viewport, held to the
pixels of the rest. Such pixels are counted and reported as "dropped"; a
pixel where B has more ink than A, or lies farther in, still counts.

DIFF (BMP or PNG, by its name) shows where the two differ: pixels that are
the same are the first picture's grey level at a quarter of its brightness;
pixels that differ are red, turning yellow as the largest channel difference
grows to 32 and above; pixels left out as dropped are blue.

--scene checks a picture of the running program (PICTURE, or - for standard
input): orange-red sprites drawn (sprites: more than 200 pixels), the white
frame-rate text in the top-left corner (text: more than 20 pixels in its
120 x 24) and sprites in each quarter around the centre of an 800 x 600
picture (quarters: more than 20 pixels each); all three unless some are
named. It prints what it counted, or the first fault and exits with 1.
"""
import io
import math
import sys

from PIL import Image, ImageChops  # Debian's python3-pil; callers run /usr/bin/python3


def open_image(source, formats=None):
    """A Pillow image of a file name or a binary file, alpha kept."""
    image = Image.open(source, formats=formats)
    if image.format == 'BMP' and image.tile and image.tile[0][3][0] == 'BGRX':
        # BI_RGB calls the fourth byte unused and Pillow drops it; the
        # captures keep the back buffer's alpha there.
        _, _, offset, (_, stride, orientation) = image.tile[0]
        image.fp.seek(offset)
        return Image.frombuffer('RGBA', image.size, image.fp.read(), 'raw', 'BGRA', stride, orientation)
    if image.mode in ('I', 'I;16', 'I;16B', 'I;16L'):
        # 16-bit grey: its high byte, as 16-bit colour is read.
        return Image.frombytes('L', image.size, image.tobytes('raw', 'I;16B')[0::2])
    return image


def read_image(path):
    """(width, height, (red, green, blue, alpha)): one bytes object per
    channel, rows top-down; alpha 255 where the picture has none."""
    image = open_image(path).convert('RGBA')
    width, height = image.size
    return width, height, tuple(band.tobytes() for band in image.split())


def write_image(path, width, height, rgb_rows):
    """rgb_rows: top-down list of bytearrays, 3 bytes (r, g, b) a pixel."""
    Image.frombytes('RGB', (width, height), b''.join(bytes(row) for row in rgb_rows)).save(path)


# --- the scene ---

QUARTERS = ((0, 0, 400, 300), (400, 0, 400, 300), (0, 300, 400, 300), (400, 300, 400, 300))


def scene_masks(image):
    """Masks (255 where it holds) of the sprites' orange-red, red > 127 and
    more than 76 above blue, and of white, every channel above 204."""
    red, green, blue = image.convert('RGB').split()
    warm = ImageChops.darker(red.point(lambda v: 255 if v > 127 else 0),
                             ImageChops.subtract(red, blue).point(lambda v: 255 if v > 76 else 0))
    white = ImageChops.darker(red, ImageChops.darker(green, blue)).point(lambda v: 255 if v > 204 else 0)
    return warm, white


def count(mask, box=None):
    """Pixels set in a mask, within box (x, y, w, h) if given."""
    if box:
        x, y, w, h = box
        mask = mask.crop((x, y, x + w, y + h))
    return mask.histogram()[255]


def scene_fault(image, checks=('sprites', 'text', 'quarters')):
    """(fault or None, what was counted)."""
    warm, white = scene_masks(image)
    sprites = count(warm)
    text = count(white, (0, 0, 120, 24))
    said = f'{sprites} orange-red pixels, {text} white pixels in the corner'
    if 'sprites' in checks and sprites <= 200:
        return f'no orange-red sprites drawn ({sprites} pixels)', said
    if 'text' in checks and text <= 20:
        return f'no white frame-rate text in the corner ({text} pixels)', said
    if 'quarters' in checks:
        for x, y, w, h in QUARTERS:
            n = count(warm, (x, y, w, h))
            if n <= 20:
                return f'no sprites in the quarter {w}x{h}+{x}+{y} ({n} pixels)', said
    return None, said


def scene_main(argv):
    if not argv or any(check not in ('sprites', 'text', 'quarters') for check in argv[1:]):
        raise ValueError('usage: compare_images.py --scene PICTURE [sprites] [text] [quarters]')
    source = io.BytesIO(sys.stdin.buffer.read()) if argv[0] == '-' else argv[0]
    fault, said = scene_fault(open_image(source), tuple(argv[1:]) or ('sprites', 'text', 'quarters'))
    print(fault or f'picture: {said}')
    return 1 if fault else 0


# --- the comparison ---

class Part:
    def __init__(self, name, tolerance, psnr_limit=None, colour_only=False):
        self.name = name
        self.tolerance = tolerance
        self.psnr_limit = psnr_limit
        self.colour_only = colour_only
        self.pixels = 0
        self.identical = 0
        self.over16 = 0
        self.max_difference = 0
        self.squared = 0
        self.alpha_identical = 0
        self.alpha_max = 0
        self.alpha_squared = 0

    def add(self, differences, alpha_difference):
        if self.colour_only:
            alpha_difference = 0
        self.pixels += 1
        largest = max(max(differences), alpha_difference)
        if largest == 0:
            self.identical += 1
        if max(differences) > 16:
            self.over16 += 1
        self.max_difference = max(self.max_difference, largest)
        self.squared += sum(d * d for d in differences)
        if alpha_difference == 0:
            self.alpha_identical += 1
        self.alpha_max = max(self.alpha_max, alpha_difference)
        self.alpha_squared += alpha_difference * alpha_difference

    @staticmethod
    def psnr_value(squared, samples):
        if samples == 0 or squared == 0:
            return math.inf
        return 10 * math.log10(255 * 255 * samples / squared)

    @staticmethod
    def psnr(squared, samples):
        value = Part.psnr_value(squared, samples)
        return 'inf' if value == math.inf else f'{value:.2f}'

    def passed(self):
        if self.psnr_limit is not None:
            return self.psnr_value(self.squared, 3 * self.pixels) >= self.psnr_limit
        return self.tolerance is None or self.max_difference <= self.tolerance

    def report(self):
        share = 100.0 * self.identical / self.pixels if self.pixels else 100.0
        if self.psnr_limit is not None:
            verdict = f' psnr_limit_db={self.psnr_limit:g} ' + ('ok' if self.passed() else 'FAIL')
        elif self.tolerance is not None:
            verdict = f' tolerance={self.tolerance} ' + ('ok' if self.passed() else 'FAIL')
        else:
            verdict = ''
        line = (f'{self.name}: pixels={self.pixels} identical={share:.4f}% '
                f'max_channel_difference={self.max_difference} psnr_rgb_db={self.psnr(self.squared, 3 * self.pixels)}')
        if self.colour_only:
            over16 = 100.0 * self.over16 / self.pixels if self.pixels else 0.0
            line += f' over16={over16:.4f}%'
        else:
            alpha_share = 100.0 * self.alpha_identical / self.pixels if self.pixels else 100.0
            line += (f' alpha_identical={alpha_share:.4f}% alpha_max_difference={self.alpha_max} '
                     f'psnr_alpha_db={self.psnr(self.alpha_squared, self.pixels)}')
        print(line + verdict)


def parse_limit(text, option):
    """(tolerance, PSNR limit) of a LIMIT: N or NdB."""
    if text.endswith('dB'):
        try:
            value = float(text[:-2])
        except ValueError:
            value = math.nan
        if not value >= 0:
            raise ValueError(f'{option}: a PSNR limit is a number of dB, 0 or more')
        return None, value
    return parse_tolerance(text, option), None


def parse_tolerance(text, option):
    try:
        value = int(text)
    except ValueError:
        value = -1
    if value < 0 or value > 255:
        raise ValueError(f'{option}: the tolerance is a channel difference from 0 to 255')
    return value


def main(argv):
    if len(argv) > 1 and argv[1] == '--scene':
        return scene_main(argv[2:])
    positional = []
    areas = []
    rest = None
    dropped = None
    colour_only = '--colour-only' in argv[1:]
    arguments = iter(argv[1:])
    for argument in arguments:
        if argument == '--area':
            value = next(arguments, '')
            fields = value.split(':')
            if len(fields) not in (2, 3):
                raise ValueError(f'--area {value}: expected NAME:X,Y,W,H[:LIMIT]')
            box = [int(v) for v in fields[1].split(',')]
            if len(box) != 4 or box[2] <= 0 or box[3] <= 0:
                raise ValueError(f'--area {value}: expected X,Y,W,H with a positive size')
            tolerance, psnr_limit = parse_limit(fields[2], '--area') if len(fields) == 3 else (0, None)
            areas.append((Part(fields[0], tolerance, psnr_limit, colour_only), box))
        elif argument == '--rest':
            value = next(arguments, '')
            fields = value.split(':')
            tolerance, psnr_limit = parse_limit(fields[1], '--rest') if len(fields) > 1 else (0, None)
            rest = Part(fields[0], tolerance, psnr_limit, colour_only)
        elif argument == '--dropped-near-edge':
            value = next(arguments, '')
            fields = value.rsplit(':', 2)
            if len(fields) != 3:
                raise ValueError(f'--dropped-near-edge {value}: expected REF:MARGIN:TOLERANCE')
            dropped = (fields[0], int(fields[1]), parse_tolerance(fields[2], '--dropped-near-edge'))
        elif argument != '--colour-only':
            positional.append(argument)
    if len(positional) != 3:
        raise ValueError('usage: compare_images.py A B DIFF [--area ...] [--rest ...]')

    width, height, a = read_image(positional[0])
    width_b, height_b, b = read_image(positional[1])
    if (width, height) != (width_b, height_b):
        raise ValueError(f'sizes differ: {width}x{height} and {width_b}x{height_b}')

    reference = None
    if dropped:
        width_r, height_r, reference = read_image(dropped[0])
        if (width_r, height_r) != (width, height):
            raise ValueError(f'sizes differ: {width}x{height} and {width_r}x{height_r} ({dropped[0]})')
        margin, reference_tolerance = dropped[1], dropped[2]
    dropped_part = Part('dropped', None, None, colour_only)

    # With areas the verdict is theirs; the whole picture is only reported.
    whole = Part('whole', None if areas or rest else 0, None, colour_only)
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
            alpha_difference = 0 if colour_only else abs(aa[i] - ab[i])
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
    write_image(positional[2], width, height, diff_rows)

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
