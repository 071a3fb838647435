#!/usr/bin/python3
"""Cases for compare_images.py --dropped-near-edge: which pixels a reference
that drops edge sprites (wined3d) may lack, and which it may not.

    compare_images_test.py TOOLS_CAPTURE_DIR
"""
import os
import subprocess
import sys
import tempfile

tools = sys.argv[1]
sys.path.insert(0, tools)
from compare_images import write_image  # noqa: E402

SIZE = 16
MARGIN = 4
INK = (200, 120, 40)


def picture(path, inked):
    """A black SIZE x SIZE picture; inked maps (x, y) to an (r, g, b)."""
    rows = []
    for y in range(SIZE):
        row = bytearray(SIZE * 3)
        for x in range(SIZE):
            row[3 * x:3 * x + 3] = bytes(inked.get((x, y), (0, 0, 0)))
        rows.append(row)
    write_image(path, SIZE, SIZE, rows)


# (name, ours, wined3d's, DXVK's, expected exit code, expected dropped count)
# ours and DXVK's draw a sprite at the left edge and one in the middle.
edge_and_middle = {(0, 7): INK, (1, 7): INK, (8, 8): INK}
CASES = [
    ('all three agree', edge_and_middle, edge_and_middle, edge_and_middle, 0, 0),
    ('wined3d lacks the edge sprite', edge_and_middle, {(8, 8): INK}, edge_and_middle, 0, 2),
    ('wined3d has part of it (another sprite under it)', edge_and_middle,
     {(0, 7): (100, 60, 20), (1, 7): INK, (8, 8): INK}, edge_and_middle, 0, 1),
    ('DXVK within its precision', edge_and_middle, {(8, 8): INK},
     {(0, 7): (203, 117, 40), (1, 7): INK, (8, 8): INK}, 0, 2),
    ('wined3d lacks the middle sprite', edge_and_middle, {(0, 7): INK, (1, 7): INK}, edge_and_middle, 1, 0),
    ('the missing ink is one pixel too far in', {(MARGIN, 7): INK}, {}, {(MARGIN, 7): INK}, 1, 0),
    ('wined3d has ink we lack at the edge', {}, {(0, 7): INK}, {(0, 7): INK}, 1, 0),
    ('wined3d has more ink than both at the edge', {(0, 7): INK}, {(0, 7): (255, 200, 100)}, {(0, 7): INK}, 1, 0),
    ('DXVK lacks the edge sprite too', edge_and_middle, {(8, 8): INK}, {(8, 8): INK}, 1, 0),
    ('DXVK beyond its precision', edge_and_middle, {(8, 8): INK},
     {(0, 7): (204, 120, 40), (1, 7): INK, (8, 8): INK}, 1, 1),
    ('every edge: right, top, bottom', {(15, 3): INK, (5, 0): INK, (5, 15): INK}, {},
     {(15, 3): INK, (5, 0): INK, (5, 15): INK}, 0, 3),
]

failures = 0
with tempfile.TemporaryDirectory() as work:
    a, b, ref, diff = (os.path.join(work, n) for n in ('a.bmp', 'b.bmp', 'ref.bmp', 'diff.bmp'))
    for name, ours, wined3d, dxvk, want_status, want_dropped in CASES:
        picture(a, ours)
        picture(b, wined3d)
        picture(ref, dxvk)
        run = subprocess.run([sys.executable, os.path.join(tools, 'compare_images.py'), a, b, diff,
                              '--rest', 'sprites:0', '--dropped-near-edge', f'{ref}:{MARGIN}:3'],
                             capture_output=True, text=True)
        dropped = [line for line in run.stdout.splitlines() if line.startswith('dropped: ')]
        count = int(dropped[0].split()[1].split('=')[1]) if dropped else None
        ok = run.returncode == want_status and count == want_dropped
        print(f'{"ok  " if ok else "FAIL"} {name}: exit code {run.returncode} (want {want_status}), '
              f'dropped {count} (want {want_dropped})')
        if not ok:
            print(run.stdout + run.stderr)
            failures += 1
sys.exit(1 if failures else 0)
