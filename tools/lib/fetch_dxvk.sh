#!/usr/bin/env bash
# Fetches DXVK's 64-bit d3d9.dll (Debian 13's dxvk-wine64; Debian 12 has no
# such package) into a build folder, without installing it and without
# touching the machine's apt configuration of sources:
#   fetch_dxvk.sh DIR       leaves DIR/d3d9.dll and prints its path
# (the package holds it as usr/lib/dxvk/wine64/d3d9.dll.so, a PE32+ DLL
# despite the name; the program loads it as d3d9.dll from its own folder).
# apt reads a sources list, lists and cache of its own under DIR/apt; the
# mirror is the one this machine's own apt sources use for Debian, so no
# host name is written here. The Release file is checked against Debian's
# archive keyring: bookworm's debian-archive-keyring carries trixie's keys.
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
suite=trixie
package=dxvk-wine64
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

fail() { echo "fetch_dxvk: $*" >&2; exit 1; }

if [[ -f $dir/d3d9.dll ]]; then
  echo "$dir/d3d9.dll"
  exit 0
fi

[[ -f $keyring ]] || fail "no $keyring (debian-archive-keyring)"

# The mirror serving Debian's main archive (not its security archive): the
# first URI of a deb822 .sources entry or a one-line "deb" entry whose suite is
# the release's own (bookworm, not bookworm-security).
mirror=""
for file in /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] || continue
  mirror=$(awk '
    function flush() { if (types ~ /(^| )deb( |$)/ && suites ~ /(^| )[a-z]+( |$)/ && uri != "" && !found) { print uri; found = 1 } types = suites = uri = "" }
    /^[[:space:]]*$/ { flush(); next }
    /^Types:/ { types = $0; sub(/^Types:[[:space:]]*/, "", types) }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { suites = $0; sub(/^Suites:[[:space:]]*/, "", suites) }
    END { flush() }' "$file")
  [[ -n $mirror ]] && break
done
if [[ -z $mirror && -f /etc/apt/sources.list ]]; then
  mirror=$(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                              if ($(i + 1) ~ /^[a-z]+$/) { print $i; exit } }' /etc/apt/sources.list)
fi
[[ -n $mirror ]] || fail "found no Debian mirror in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"

apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/preferences.d"
echo "deb [signed-by=$keyring] $mirror $suite main" >"$apt_dir/sources.list"
# The machine's apt.conf (its proxy, say) still applies; its sources,
# pinning, lists and package cache do not.
options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::Etc::preferences=$apt_dir/preferences" -o "Dir::Etc::preferencesparts=$apt_dir/preferences.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Architectures=amd64"
  -o "Acquire::Languages=none")
apt-get "${options[@]}" -qq update >"$apt_dir/update.log" 2>&1 ||
  { cat "$apt_dir/update.log" >&2; fail "apt-get update of $suite failed"; }
# apt refuses a Release file it cannot check, and download then refuses
# the package; say why here.
if grep -qiE 'NO_PUBKEY|not signed|EXPKEYSIG|BADSIG' "$apt_dir/update.log"; then
  cat "$apt_dir/update.log" >&2
  fail "the $suite Release file did not verify against $keyring"
fi
(cd "$apt_dir/cache/archives" && apt-get "${options[@]}" -qq download "$package") >"$apt_dir/download.log" 2>&1 ||
  { cat "$apt_dir/download.log" >&2; fail "apt-get download $package failed"; }
deb=$(ls "$apt_dir/cache/archives/${package}_"*.deb | head -n 1)
rm -rf "$dir/root"
dpkg -x "$deb" "$dir/root"
dll=$dir/root/usr/lib/dxvk/wine64/d3d9.dll.so
[[ -f $dll && $(head -c 2 "$dll") == MZ ]] || fail "$deb holds no DLL at ${dll#"$dir/root"}"
cp "$dll" "$dir/d3d9.dll"
echo "$dir/d3d9.dll"
