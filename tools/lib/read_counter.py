#!/usr/bin/python3
"""Reads the frame-rate counter back from a picture of the program's window.

  read_counter.py [--glyphs TABLE]... IMAGE      (IMAGE: PNG or BMP, the
                                                  window's client area)

Prints the counter's text exactly as drawn (for example 55.000), or says why
there is none and exits with 1 (2 for bad arguments or an unreadable file).

The counter is white text drawn over the scene with source-alpha blending;
the sprites are red to orange and have no blue, so the blue channel at the
top-left holds the text alone: 17 times the atlas alpha of the glyph under
each pixel. The glyph table (tools/counter/counter_glyphs.cpp, written by
the platform's own font path) gives each character's atlas alpha, where its
quad lies and how far it moves the pen. A reading is a string whose glyphs,
drawn as DrawString draws them, give the blue channel of the whole top band
pixel for pixel; exactly one such string must exist.

Without --glyphs, the tables of the checkout's builds are tried (build/,
build-test/, build-web/ ...: counter_glyphs.txt); the readings of those that
match must agree.
"""
import glob
import io
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "capture"))
from compare_images import open_image  # noqa: E402
from PIL import UnidentifiedImageError  # noqa: E402

# Blending rounds where two glyph quads overlap; nothing else may differ.
TOLERANCE = 2
MAX_CHARACTERS = 16
COUNTER_FORMAT = re.compile(r"^[0-9]+\.[0-9]{3}$")


class NoCounter(Exception):
    pass


class BadInput(Exception):
    pass


# --- pictures: rows of blue values, top row first ---

def read_picture(path, rows_wanted):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise BadInput("cannot read %s: %s" % (path, error.strerror))
    try:
        image = open_image(io.BytesIO(data), ("PNG", "BMP"))
    except UnidentifiedImageError:
        raise BadInput("%s is neither PNG nor BMP" % path)
    width, height = image.size
    rows = min(rows_wanted, height)
    try:
        blue = image.crop((0, 0, width, rows)).convert("RGB").getchannel("B").tobytes()
    except (OSError, ValueError) as error:
        raise BadInput("%s: %s" % (path, error))
    return width, height, [blue[y * width:(y + 1) * width] for y in range(rows)]


# --- the glyph table ---

class Glyph:
    def __init__(self, char, advance, left, top, width, height, rows):
        self.char, self.advance, self.left, self.top = char, advance, left, top
        self.width, self.height = width, height
        # (dx, dy, blue) for each drawn texel: alpha 0 fails the alpha test.
        self.ink = [(x, y, 17 * int(c, 16)) for y, row in enumerate(rows) for x, c in enumerate(row) if c != "0"]


def read_table(path):
    try:
        with open(path) as f:
            lines = f.read().split("\n")
    except OSError as error:
        raise BadInput("cannot read glyph table %s: %s" % (path, error.strerror))
    if not lines or lines[0] != "counter-glyphs 1":
        raise BadInput("%s is not a counter glyph table" % path)
    glyphs = []
    i = 1
    pattern = re.compile(r"^glyph (\S) advance (-?\d+) left (-?\d+) top (-?\d+) width (\d+) height (\d+)$")
    while i < len(lines) and lines[i]:
        m = pattern.match(lines[i])
        if not m:
            raise BadInput("%s line %d: not a glyph" % (path, i + 1))
        advance, left, top, width, height = (int(v) for v in m.groups()[1:])
        rows = lines[i + 1:i + 1 + height]
        if len(rows) != height or any(len(r) != width or not re.fullmatch(r"[0-9a-f]*", r) for r in rows):
            raise BadInput("%s: glyph %r has bad rows" % (path, m.group(1)))
        glyphs.append(Glyph(m.group(1), advance, left, top, width, height, rows))
        i += 1 + height
    if not glyphs:
        raise BadInput("%s has no glyphs" % path)
    return glyphs


# --- reading ---

def read_counter(glyphs, width, rows):
    """The one string the glyphs draw as the top band of rows; NoCounter if none."""
    band = max(g.top + g.height for g in glyphs)
    if len(rows) < band or any(g.top < 0 for g in glyphs):
        raise NoCounter("the picture is %d rows high, the counter needs %d" % (len(rows), band))
    rows = rows[:band]
    if not any(any(row) for row in rows):
        raise NoCounter("nothing is drawn at the top-left (the blue channel of the top %d rows is black)" % band)
    # Nothing drawn later reaches left of the next pen position plus this.
    reach = min(g.left for g in glyphs)
    span = min(width, MAX_CHARACTERS * max(g.advance for g in glyphs) + max(g.left + g.width for g in glyphs))
    # Anything blue beyond the longest counter is not the counter.
    for y, row in enumerate(rows):
        for x in range(span, width):
            if row[x] > TOLERANCE:
                raise NoCounter("something blue at (%d, %d), beyond any counter" % (x, y))

    found = []
    furthest = [0]

    def matches(model, start, end):
        end = min(end, span)
        for y in range(band):
            observed, drawn = rows[y], model[y]
            for x in range(max(start, 0), end):
                if abs(observed[x] - drawn[x]) > TOLERANCE:
                    return False
        return True

    def search(text, pen, model, checked):
        if len(found) > 1:
            return
        # A string that ends here; longer ones are still tried, so that a
        # second reading cannot hide behind the first.
        if text and matches(model, checked, span):
            found.append(text)
        if len(text) == MAX_CHARACTERS:
            return
        for glyph in glyphs:
            drawn = [bytearray(row) for row in model]
            for dx, dy, blue in glyph.ink:
                x, y = pen + glyph.left + dx, glyph.top + dy
                if 0 <= x < span:
                    below = drawn[y][x]
                    drawn[y][x] = blue + (below * (255 - blue) + 127) // 255
            next_pen = pen + glyph.advance
            final = next_pen + reach
            if matches(drawn, checked, final):
                furthest[0] = max(furthest[0], final)
                search(text + glyph.char, next_pen, drawn, max(checked, final))

    search("", 0, [bytearray(span) for _ in range(band)], 0)
    if not found:
        raise NoCounter("the text at the top-left is not drawn with the counter's glyphs "
                        "(they match its first %d columns at most)" % furthest[0])
    if len(found) > 1:
        raise NoCounter("the top-left reads two ways: %s" % " or ".join(found))
    return found[0]


def default_tables():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return sorted(glob.glob(os.path.join(root, "build*", "counter_glyphs.txt")))


def main(argv):
    tables = []
    args = list(argv)
    image = None
    while args:
        arg = args.pop(0)
        if arg == "--glyphs" and args:
            tables.append(args.pop(0))
        elif image is None and not arg.startswith("--"):
            image = arg
        else:
            image = None
            break
    if image is None or args:
        print("usage: read_counter.sh [--glyphs TABLE]... IMAGE", file=sys.stderr)
        return 2
    if not tables:
        tables = default_tables()
        if not tables:
            print("read_counter: no glyph table: give one with --glyphs, or build the counter_glyphs "
                  "target (tools/run.sh does) and run it", file=sys.stderr)
            return 2
    try:
        sets = [(path, read_table(path)) for path in tables]
        band = max(g.top + g.height for _, glyphs in sets for g in glyphs)
        width, height, rows = read_picture(image, band)
    except BadInput as error:
        print("read_counter: %s" % error, file=sys.stderr)
        return 2

    readings = {}
    reasons = []
    for path, glyphs in sets:
        try:
            readings.setdefault(read_counter(glyphs, width, rows), []).append(path)
        except NoCounter as error:
            reasons.append("%s: %s" % (path, error) if len(sets) > 1 else str(error))
    if len(readings) > 1:
        print("read_counter: the glyph tables disagree: %s" %
              "; ".join("%s by %s" % (text, ", ".join(paths)) for text, paths in readings.items()), file=sys.stderr)
        return 1
    if not readings:
        print("read_counter: no counter in %s: %s" % (image, "; ".join(reasons)), file=sys.stderr)
        return 1
    text = next(iter(readings))
    if not COUNTER_FORMAT.match(text):
        print("read_counter: no counter in %s: the top-left reads %r, not a frame rate" % (image, text),
              file=sys.stderr)
        return 1
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
