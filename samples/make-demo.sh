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

# The picture source: 24 rows of 40 colour cells. A cell's byte lights the
# pixels of its colour's column parity (violet and blue the even columns,
# green and orange the odd ones, counted across the row) with the palette
# bit of its colour; a white cell lights all seven pixels.
declare -A even_byte=([W]=7F [V]=55 [G]=2A [B]=D5 [O]=AA [.]=00)
declare -A odd_byte=([W]=7F [V]=2A [G]=55 [B]=AA [O]=D5 [.]=00)
# Screen memory order: row y at (y % 8) * 1024 + (y / 8 % 8) * 128 +
# (y / 64) * 40; the 8 bytes after each group of three rows show nowhere
# and are zero. The page ends after the last row, at 8,184 bytes.
picture_to_bin() {
  local cells=() line escapes="" b g t c y row
  while IFS= read -r line; do
    [[ $line == \#* ]] || cells+=("$line")
  done <"$1"
  for ((b = 0; b < 8; b++)); do
    for ((g = 0; g < 8; g++)); do
      for ((t = 0; t < 3; t++)); do
        y=$((t * 64 + g * 8 + b))
        row=${cells[y / 8]}
        for ((c = 0; c < 40; c++)); do
          if ((c % 2 == 0)); then
            escapes+="\\x${even_byte[${row:c:1}]}"
          else
            escapes+="\\x${odd_byte[${row:c:1}]}"
          fi
        done
      done
      if ((b < 7 || g < 7)); then
        escapes+="\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
      fi
    done
  done
  printf "$escapes"
}
picture_to_bin "$src/picture.txt" >"$work/picture.bin"

"$bin/dfy-mkdisk" "$out"
"$bin/dfy" in t "$out" README "$src/readme.txt"
"$bin/dfy" in b.300 "$out" BEEP "$work/beep.bin"
"$bin/dfy" in -r a "$out" HELLO "$work/hello.bin"
"$bin/dfy" in -r i "$out" COUNT "$work/count.bin"
"$bin/dfy" in -r s "$out" SHAPES "$work/shapes.bin"
"$bin/dfy" in b.2000 "$out" PICTURE "$work/picture.bin"

# dfy has no command to lock a file, so the locked bit (0x80) goes into
# BEEP's type byte directly: catalog sector 17/15, entry 1, byte 2.
entry=$(( (17 * 16 + 15) * 256 + 11 + 35 * 1 ))
printf '\x84' | dd of="$out" bs=1 seek=$((entry + 2)) conv=notrunc status=none
