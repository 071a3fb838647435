#!/usr/bin/python3
"""Cases for compare_images.py's page comparison (--colour-only, PSNR
limits, alpha read from 32-bit BMPs) and its scene check (--scene), at the
edges of their figures.

    compare_modes_test.py TOOLS_CAPTURE_DIR
"""
import os
import subprocess
import sys
import tempfile

tools = sys.argv[1]
sys.path.insert(0, tools)
from compare_images import Image  # noqa: E402  (Pillow's)

script = os.path.join(tools, 'compare_images.py')
failures = 0


def run(*arguments, stdin=None):
    return subprocess.run([sys.executable, script, *arguments], capture_output=True, input=stdin)


def expect(name, result, status, *words):
    global failures
    out = result.stdout.decode() + result.stderr.decode()
    ok = result.returncode == status and all(word in out for word in words)
    print(f'{"ok  " if ok else "FAIL"} {name}: exit code {result.returncode} (want {status})')
    if not ok:
        print(f'  want {words} in:\n{out}')
        failures += 1


with tempfile.TemporaryDirectory() as work:
    a, b, diff = (os.path.join(work, n) for n in ('a.bmp', 'b.bmp', 'diff.png'))

    # 16 x 16, alpha 128 everywhere: saved as a 32-bit BMP, alpha in its fourth byte.
    Image.new('RGBA', (16, 16), (40, 80, 120, 128)).save(a)
    Image.new('RGBA', (16, 16), (40, 80, 120, 255)).save(b)
    expect('alpha is read and compared', run(a, b, diff), 1, 'alpha_max_difference=127')
    expect('--colour-only leaves alpha out', run(a, b, diff, '--colour-only'), 0,
           'identical=100.0000%', 'over16=0.0000%')

    # One pixel 10 off in red: 10 log10(255^2 * 768 / 100) = 56.98 dB.
    picture = Image.new('RGBA', (16, 16), (40, 80, 120, 128))
    picture.putpixel((3, 4), (50, 80, 120, 128))
    picture.save(b)
    expect('PSNR above its limit', run(a, b, diff, '--colour-only', '--rest', 'rest:56dB'), 0,
           'psnr_rgb_db=56.98', 'psnr_limit_db=56 ok')
    expect('PSNR below its limit', run(a, b, diff, '--colour-only', '--rest', 'rest:57dB'), 1,
           'psnr_limit_db=57 FAIL', 'differs beyond tolerance in: rest')
    expect('an area with its own limit',
           run(a, b, diff, '--colour-only', '--area', 'spot:3,4,1,1:33dB', '--rest', 'rest:80dB'), 1,
           'spot: pixels=1', 'psnr_rgb_db=32.90 over16=0.0000% psnr_limit_db=33 FAIL', 'rest: pixels=255',
           'psnr_rgb_db=inf over16=0.0000% psnr_limit_db=80 ok', 'differs beyond tolerance in: spot')
    picture.putpixel((3, 4), (56, 80, 120, 128))
    picture.save(b)
    expect('16 off is not over 16', run(a, b, diff, '--colour-only'), 1, 'over16=0.0000%')
    picture.putpixel((3, 4), (57, 80, 120, 128))
    picture.save(b)
    expect('17 off is over 16', run(a, b, diff, '--colour-only'), 1, 'over16=0.3906%')
    expect('a PSNR limit is a number', run(a, b, diff, '--rest', 'rest:fastdB'), 2, 'PSNR limit')

    # The scene: 800 x 600, black; sprites are red > 127 and more than 76
    # above blue, text every channel above 204.
    def scene(path, warm_per_quarter, white, warm=(128, 0, 51), text=(205, 205, 205), skip=None):
        picture = Image.new('RGB', (800, 600))
        for q, (x0, y0) in enumerate(((0, 0), (400, 0), (0, 300), (400, 300))):
            if q != skip:
                for i in range(warm_per_quarter):
                    picture.putpixel((x0 + 150 + i % 100, y0 + 100 + i // 100), warm)
        for i in range(white):
            picture.putpixel((i % 120, 10 + i // 120), text)
        picture.save(path)
        return path

    shot = os.path.join(work, 'scene.png')
    expect('the scene', run('--scene', scene(shot, 60, 21)), 0,
           'picture: 240 orange-red pixels, 21 white pixels in the corner')
    with open(shot, 'rb') as f:
        expect('the scene from standard input', run('--scene', '-', stdin=f.read()), 0, '240 orange-red pixels')
    expect('200 sprite pixels are too few', run('--scene', scene(shot, 50, 21)), 1,
           'no orange-red sprites drawn (200 pixels)')
    expect('20 text pixels are too few', run('--scene', scene(shot, 60, 20)), 1,
           'no white frame-rate text in the corner (20 pixels)')
    expect('red 127 is not a sprite', run('--scene', scene(shot, 60, 21, warm=(127, 0, 0))), 1,
           'no orange-red sprites drawn (0 pixels)')
    expect('76 above blue is not a sprite', run('--scene', scene(shot, 60, 21, warm=(128, 0, 52))), 1,
           'no orange-red sprites drawn (0 pixels)')
    expect('204 is not white', run('--scene', scene(shot, 60, 21, text=(255, 204, 255))), 1,
           'no white frame-rate text in the corner (0 pixels)')
    expect('a quarter without sprites', run('--scene', scene(shot, 80, 21, skip=3)), 1,
           'no sprites in the quarter 400x300+400+300 (0 pixels)')
    expect('the quarters left out', run('--scene', shot, 'sprites', 'text'), 0, '240 orange-red pixels')
    expect('20 pixels in a quarter are too few', run('--scene', scene(shot, 20, 21), 'quarters'), 1,
           'no sprites in the quarter 400x300+0+0 (20 pixels)')
    expect('21 pixels in each quarter', run('--scene', scene(shot, 21, 21), 'quarters'), 0)
    expect('no picture', run('--scene', os.path.join(work, 'none.png')), 2, 'compare_images:')

sys.exit(1 if failures else 0)
