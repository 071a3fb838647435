#!/usr/bin/env bash
# Direct3D's values go by their names: no state, FVF, primitive or format
# passed as a bare number, no `case <number>:` where the layer translates
# Direct3D's values into GL's, and no call log that spells them as numbers.
#   enum_numbers.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: enum_numbers.sh SOURCE_DIR}
cd "$root" || exit 2

sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort; }
n='(0[xX][0-9a-fA-F]+|[0-9]+)'
arg='[^,()]+'
# A call that names its state, FVF or type by number.
calls="(SetRenderState\(\s*$n|SetTextureStageState\($arg,\s*$n|SetSamplerState\($arg,\s*$n|SetFVF\(\s*(0[xX][0-9a-fA-F]+|[1-9][0-9]*)\s*\)"
calls+="|CreateVertexBuffer\($arg,\s*(0[xX]|[1-9])|CreateVertexBuffer\($arg,[^,]+,\s*(0[xX]|[1-9])|DrawPrimitive\(\s*$n|SetTransform\(\s*$n|(D3DRENDERSTATETYPE|D3DTEXTURESTAGESTATETYPE|D3DSAMPLERSTATETYPE)>?\(\s*$n\s*\))"
# A logged call whose Direct3D value is a number (only counts, sizes and
# indices are numbers in the log).
logs='"(SetRenderState\([0-9]|SetTextureStageState\([0-9]+, [0-9]|SetSamplerState\([0-9]+, [0-9]|SetFVF\([1-9]'
logs+='|DrawPrimitive\([0-9]|SetTransform\([0-9]|SetLight\([0-9]+, [0-9]|LightEnable\([0-9]+, [0-9]'
logs+='|GetDeviceCaps\([0-9]+, [0-9]|CreateDevice\([0-9]+, [0-9]|CheckDeviceFormat\([0-9]+, [0-9]|Clear\([0-9]+, [1-9]'
logs+='|CreateVertexBuffer\([0-9]+, [1-9]|CreateTexture\([0-9]+, [0-9]+, [0-9]+, [0-9]+, [0-9]|[a-z]+[0-9]+\.Lock\([0-9]+, [0-9]+, [1-9])'

status=0
files=$(sources app scene particles text platform tests bench tools)
if found=$(echo "$files" | xargs grep -nE "$calls"); then
  echo "a Direct3D value written as a number:"; echo "$found"; status=1
fi
if found=$(sources platform/portable/d3d9 | grep -v '/d3d9_api\.h$' | xargs grep -nE "case[[:space:]]+$n[[:space:]]*:"); then
  echo "the layer translates a Direct3D value it does not name:"; echo "$found"; status=1
fi
if found=$(echo "$files" | xargs grep -nE "$logs"); then
  echo "a call log spells a Direct3D value as a number:"; echo "$found"; status=1
fi
[[ $status -eq 0 ]] && echo "Direct3D's values go by name ($(echo "$files" | wc -l) files)"
exit $status
