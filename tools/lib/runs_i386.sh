#!/usr/bin/env bash
# Finds out whether this machine runs 32-bit x86 programs, which Wine's
# 32-bit side (and so the i686 package) needs. Needs nothing installed, so it
# can run before anything is: the program is written out byte by byte.
#   runs_i386.sh      exit code 0 if it does; 1 and one line saying why if not
# The program is this, as "as --32" and "ld -m elf_i386 -Ttext 0x8048054"
# would make it, in one loadable segment:
#     movl $1, %eax     # exit
#     movl $42, %ebx    # with code 42
#     int $0x80
# Only a kernel that runs it returns 42: one without 32-bit support refuses to
# start it (Exec format error), one with it switched off likewise.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
elf=(
  # ELF header: 32-bit, little-endian, executable, i386, entry 0x08048054,
  # program headers at 52, one of 32 bytes, no sections.
  7f 45 4c 46 01 01 01 00 00 00 00 00 00 00 00 00
  02 00 03 00 01 00 00 00 54 80 04 08 34 00 00 00
  00 00 00 00 00 00 00 00 34 00 20 00 01 00 00 00
  00 00 00 00
  # The segment: the whole file at 0x08048000, 96 bytes, read and execute.
  01 00 00 00 00 00 00 00 00 80 04 08 00 80 04 08
  60 00 00 00 60 00 00 00 05 00 00 00 00 10 00 00
  # The code.
  b8 01 00 00 00 bb 2a 00 00 00 cd 80
)
printf "$(printf '\\x%s' "${elf[@]}")" >"$dir/exit42"
chmod +x "$dir/exit42"
message=$("$dir/exit42" 2>&1)
status=$?
if [[ $status -eq 42 ]]; then
  exit 0
fi
message=${message##*: }
echo "this machine does not run 32-bit x86 programs: a 32-bit test program ended with exit code $status${message:+ ($message)}, not 42"
exit 1
