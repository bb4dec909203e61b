#!/usr/bin/env bash
# Rebuilds the demo disk from the sources in samples/src with the project's
# own tools: dfy-mkdisk makes the blank disk and dfy copies each file in.
#
#   samples/make-demo.sh <dir with dfy and dfy-mkdisk> <new image>
#
# The result is the same, byte for byte, on every run.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <bin_dir> <new_dsk_image>" >&2
  exit 2
fi
bin=$1
out=$2
src=$(cd "$(dirname "$0")/src" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Hex sources: pairs of hex digits, with # comments and any white space.
hex_to_bin() {
  local hex i
  hex=$(sed -e 's/#.*//' "$1" | tr -d ' \t\n')
  for ((i = 0; i < ${#hex}; i += 2)); do
    printf "\\x${hex:i:2}"
  done
}

for name in beep hello count shapes; do
  hex_to_bin "$src/$name.hex" >"$work/$name.bin"
done

"$bin/dfy-mkdisk" "$out"
"$bin/dfy" in t "$out" README "$src/readme.txt"
"$bin/dfy" in b.300 "$out" BEEP "$work/beep.bin"
"$bin/dfy" in -r a "$out" HELLO "$work/hello.bin"
"$bin/dfy" in -r i "$out" COUNT "$work/count.bin"
"$bin/dfy" in -r s "$out" SHAPES "$work/shapes.bin"

# dfy has no command to lock a file, so the locked bit (0x80) goes into
# BEEP's type byte directly: catalog sector 17/15, entry 1, byte 2.
entry=$(( (17 * 16 + 15) * 256 + 11 + 35 * 1 ))
printf '\x84' | dd of="$out" bs=1 seek=$((entry + 2)) conv=notrunc status=none
