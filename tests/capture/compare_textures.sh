#!/usr/bin/env bash
# The textures our D3DXCreateTextureFromFileA makes, held to those Wine's own
# d3dx9_43 makes from the same files, on Wine's own Direct3D 9: the same
# level count and, level by level, the same format, pool, usage and size;
# the top level of an image whose sides are powers of two texel for texel
# (red, green and blue: X8R8G8B8's fourth byte is undefined).
#   compare_textures.sh PREFIX SOURCE_DIR OUR_DUMP SYSTEM_DUMP WORK_DIR
# OUR_DUMP and SYSTEM_DUMP are texture_dump.exe and
# texture_dump_system_d3dx.exe of the x86_64 Windows build. The lower levels,
# and the top level of an image stretched to powers of two, are compared
# and their figures printed, not held: Wine takes the nearest texel where
# D3DX's default filters (box for the mip levels, triangle for the stretch)
# average, as ours does.
set -uo pipefail
export WINEPREFIX=$1
source_dir=$2
ours=$3
system=$4
work=$5
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -d $WINEPREFIX ]] || fail "no Wine prefix at $WINEPREFIX (the capture_wine_prefix test makes it)"
[[ -f $ours && -f $system ]] || fail "no texture_dump.exe at $ours or $system"

rm -rf "$work"
mkdir -p "$work"
cp -r "$source_dir/Resource" "$work/Resource"
cp "$ours" "$work/ours.exe"
cp "$system" "$work/system.exe"
# Five by three texels of distinct colours: stretched to 8 x 4, four levels.
/usr/bin/python3 - "$work/odd.bmp" <<'PY'
import sys
from PIL import Image
width, height = 5, 3
image = Image.new('RGB', (width, height))
# The file's row y (stored bottom-up) holds blue x * 60, green y * 100 and
# red x * 37 + y * 91.
for y in range(height):
    for x in range(width):
        image.putpixel((x, height - 1 - y), ((x * 37 + y * 91) % 256, y * 100 % 256, x * 60 % 256))
image.save(sys.argv[1], 'BMP')
PY
images=(Resource/particle.bmp odd.bmp)
(cd "$work" && "$source_dir/tools/lib/with_xvfb.sh" bash -c \
  'wine ours.exe ours.txt "$@" && wine system.exe system.txt "$@"; status=$?; wineserver -w; exit $status' \
  - "${images[@]}") 2>"$work/stderr" || { tail -n 20 "$work/stderr"; fail "a texture dump under Wine failed"; }

# particle.bmp is 64 x 64: its top level is the file's texels, held.
python3 - "$work/ours.txt" "$work/system.txt" Resource/particle.bmp <<'PY'
import sys

def parse(path):
    images = {}
    for line in open(path):
        words = line.split()
        if words[0] == 'image':
            image = images.setdefault(words[1], {'result': words[3], 'levels': None, 'level': []})
        elif words[0] == 'levels':
            image['levels'] = int(words[1])
        elif words[0] == 'level':
            image['level'].append({'desc': ' '.join(words[2:]), 'texels': []})
        else:
            image['level'][-1]['texels'] += [int(word, 16) for word in words]
    return images

ours, system = parse(sys.argv[1]), parse(sys.argv[2])
unstretched = set(sys.argv[3:])
failed = False
for name, mine in ours.items():
    theirs = system.get(name)
    print(f'{name}: ours {mine["result"]}, {mine["levels"]} levels; Wine\'s {theirs["result"]}, {theirs["levels"]} levels')
    if mine['result'] != 'ok' or theirs['result'] != 'ok' or mine['levels'] != theirs['levels']:
        print('  FAIL: not the same textures'); failed = True; continue
    for index, (a, b) in enumerate(zip(mine['level'], theirs['level'])):
        if a['desc'] != b['desc']:
            print(f'  level {index}: FAIL: ours {a["desc"]}, Wine\'s {b["desc"]}'); failed = True; continue
        differences = [max(abs((p >> s & 255) - (q >> s & 255)) for s in (0, 8, 16))
                       for p, q in zip(a['texels'], b['texels'])]
        differ = sum(d > 0 for d in differences)
        held = index == 0 and name in unstretched
        verdict = ('ok' if differ == 0 else 'FAIL') if held else 'not held'
        print(f'  level {index}: {a["desc"]}, {differ} of {len(differences)} texels differ, '
              f'largest {max(differences, default=0)} ({verdict})')
        failed |= verdict == 'FAIL'
sys.exit(1 if failed else 0)
PY
status=$?
[[ $status -eq 0 ]] || fail "our D3DX's textures are not Wine's"
echo "PASS: our D3DX makes the textures Wine's d3dx9_43 makes"
