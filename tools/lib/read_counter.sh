#!/usr/bin/env bash
# Reads the frame-rate counter back from a picture of the program's window
# (PNG or BMP, the 800 x 600 client area): prints it exactly as drawn, e.g.
# 55.000, or says why there is none and exits non-zero.
#   read_counter.sh [--glyphs TABLE]... IMAGE
# TABLE is the counter's glyphs as the platform draws them, written by the
# counter_glyphs program of a build (desktop: build/tools/counter/counter_glyphs
# TABLE; page: node tools/lib/web/counter_glyphs.js build-web TABLE). Without one,
# the counter_glyphs.txt of the checkout's build directories are tried.
# The method is described in tools/lib/read_counter.py.
# Debian's python3: deps.sh installs its Pillow.
exec /usr/bin/python3 "$(dirname "$(readlink -f "$0")")/read_counter.py" "$@"
