#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bitmaptext carray's source with SDCC, the compiler of 8051, Z80 and STM8 firmware (an
# int of 16 bits, a preprocessor of its own, __code for the 8051's code memory). The
# definitions and the --header declarations, of a table and of one shared header, in
# every layout and with --include, compile with warnings as errors as C99 and C11 for
# each processor. Firmware that reads every picture through the header (sdcc_font.c) is
# linked and run in uCsim, and its sum of what it read is the file's: for fonts of 256
# pictures, and on the 8051 for fonts past what a 16-bit int holds, 2,200 pictures of 300
# headers with offsets past 32767 and 40,000 pictures of one. With --attribute=__code the
# arrays are in the 8051's code memory, their bytes and no more, and on each processor
# nothing of a font is copied to RAM at start.
# usage: sdcc_arrays.sh BITMAPTEXT SOURCE_DIR   (exits 77, "skipped", without the tools)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
bitmaptext=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") source=$(cd "$2" && pwd)
for tool in sdcc s51 sz80 sstm8; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "sdcc_arrays: $*" >&2; exit 1; }
cd "$scratch"

# Fonts: the fixture of 256 pictures of a header each, 256 of one header, 96 glyphs 5
# pixels wide, none; 2,200 pictures of 8 x 16 whose headers go round 300 (word 7 the
# header's number), and 40,000 pictures of one row of one byte.
head -c 4096 /dev/urandom > random.bytes
mapfile -t lines < <(od -An -v -tx1 -w16 random.bytes)
for ((i = 0; i < 256; i++)); do
  printf '\x00\x08\x00\x10\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00%b' "${lines[i]// /\\x}"
done > shared.bin
for ((i = 0; i < 96; i++)); do
  printf '\x00\x08\x00\x07\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xf8\x88\x50\x20\x50\x88\xf8'
done > narrow.bin
: > empty.bin
pictures=()
for ((i = 0; i < 2200; i++)); do
  printf -v word '\\x%02x\\x%02x' $((i % 300 / 256)) $((i % 300 % 256))
  pictures+=("$word${lines[i % 256]// /\\x}")
done
printf '\x00\x08\x00\x10\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00%b' "${pictures[@]}" > big_table.bin
mapfile -t bytes < <(head -c 40000 /dev/urandom | od -An -v -tx1 -w1)
printf '\x00\x08\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00%b' "${bytes[@]// /\\x}" > big_shared.bin
[ "$(wc -c < big_shared.bin)" -eq $((40000 * 17)) ] || fail "the font of 40,000 pictures is not made"

# carray's definitions as font.c and its declarations as font.h, with these options.
carray() {
  "$bitmaptext" carray --name=font "$@" > font.c && "$bitmaptext" carray --header --name=font "$@" > font.h ||
    fail "carray $*"
}
# The definitions compiled as their own unit, warnings as errors.
compile() {
  local port=$1 std=$2 what=$3
  sdcc "-m$port" "--std-$std" --Werror -c font.c -o font.rel > compile.err 2>&1 ||
    fail "sdcc -m$port --std-$std: $what: $(head -5 compile.err)"
}

# Every layout of the small fonts for the 8051; rows for the Z80 and the STM8. A font in
# code memory, and one with a header included.
compiled=0
for font in "$source/tests/fixtures/font.bin" shared.bin narrow.bin empty.bin; do
  name=$(basename "$font" .bin)
  width=()
  [ "$name" != narrow ] || width=(--width=5)
  for layout in rows rows-lsb pages columns columns-lsb; do
    carray --layout="$layout" "${width[@]}" "$font"
    compile mcs51 c99 "$name in $layout"
    compiled=$((compiled + 1))
  done
  carray --attribute=__code "--include=<stdint.h>" "${width[@]}" "$font"
  compile mcs51 c11 "$name with __code"
  carray "${width[@]}" "$font"
  compile z80 c11 "$name"
  compile stm8 c99 "$name"
  compiled=$((compiled + 3))
done

# The firmware for a port, with the definitions of font.c, and the simulator interface's
# byte, linked; the sum it prints in the simulator, against the file's, whose pictures of
# one header (font.h has its shape) are summed with their header only once.
sum_of() {
  local size
  size=$(sed -n 's/^#define font_picture_bytes \([0-9]*\)$/\1/p' font.h)
  od -An -v -tu1 "$1" | awk -v picture="$((${size:-0} + 16))" '
    { for (i = 1; i <= NF; i++) {
        if (picture == 16 || at < picture || at % picture >= 16) { a = (a + $i) % 65536; b = (b + a) % 65536 }
        at++ } }
    END { printf "sum %04x%04x\n", b, a }'
}
run() {
  local port=$1 font=$2 space=$3 at=$4 memory=$5 simulator=$6
  shift 6
  cp "$source/tests/package/sdcc_font.c" .
  sdcc "-m$port" --Werror "$@" -c font.c -o font.rel > compile.err 2>&1 &&
    sdcc "-m$port" --Werror "$@" "-DSIMIF_SPACE=$space" "-DSIMIF_AT=$at" sdcc_font.c font.rel -o firmware.ihx > compile.err 2>&1 ||
    fail "sdcc -m$port $*: the firmware with $(basename "$font"): $(head -5 compile.err)"
  printf 'run\nquit\n' | "$simulator" -I "if=$memory" firmware.ihx > simulated.txt 2>&1
  grep -q 'Program stopped itself' simulated.txt || fail "$simulator: $(basename "$font") did not stop: $(tail -3 simulated.txt)"
  [ "$(grep -o 'sum [0-9a-f]*' simulated.txt)" = "$(sum_of "$font")" ] ||
    fail "-m$port: the firmware read $(basename "$font") as $(grep -o 'sum [0-9a-f]*' simulated.txt), not $(sum_of "$font")"
}
# A number of the map: the address or length of a symbol.
in_map() {
  local hex
  hex=$(awk -v symbol="$1" '$NF == symbol { print $(NF - 1) }' firmware.map)
  [ -n "$hex" ] || fail "no $1 in the map"
  echo $((16#$hex))
}
eight051=(__xdata 0xffff "xram[0xffff]" s51 --std-c11)
ran=0
for font in "$source/tests/fixtures/font.bin" shared.bin big_table.bin big_shared.bin; do
  carray --attribute=__code "$font"
  run mcs51 "$font" "${eight051[@]}"
  # The code memory holds the pictures' bytes, the table and the headers, and nothing more.
  pictures=$(sed -n 's/^#define font_count \([0-9]*\)$/\1/p' font.h)
  data=$(($(wc -c < "$font") - 16 * pictures))
  entries=$(grep -c '^  {[0-9]*, [0-9]*}, /\* [0-9]* \*/$' font.c || true)
  entry=$(sed -n '/^struct font_picture {$/,/^};$/p' font.c |
    awk '/unsigned char/ { n += 1 } /unsigned short/ { n += 2 } /unsigned long/ { n += 4 } END { print n + 0 }')
  headers=$(grep -c '^  {[0-9]*\(, [0-9]*\)\{7\}}, /\* [0-9]* \*/$' font.c)
  expected=$((data + entries * entry + 16 * headers))
  [ "$(in_map l_CONST)" -eq "$expected" ] ||
    fail "$(basename "$font") takes $(in_map l_CONST) bytes of the 8051's code memory, not $expected"
  [ "$(in_map l_XINIT)" -eq 0 ] || fail "$(basename "$font") is copied to the 8051's RAM"
  ran=$((ran + 1))
done
# Without __code the 8051 keeps a const font in code memory too, read through SDCC's
# generic pointers; so do the Z80 (data from 0x8000) and the STM8 (flash from 0x8000).
for font in "$source/tests/fixtures/font.bin" shared.bin; do
  carray "$font"
  run mcs51 "$font" "${eight051[@]}"
  [ "$(in_map l_XINIT)" -eq 0 ] || fail "$(basename "$font") is copied to the 8051's RAM without __code"
  run z80 "$font" "" 0x7fff "rom[0x7fff]" sz80 --std-c99
  [ "$(in_map l__INITIALIZER)" -eq 0 ] || fail "$(basename "$font") is copied to the Z80's RAM"
  run stm8 "$font" "" 0xffff "rom[0xffff]" sstm8 --std-c99
  [ "$(in_map l_INITIALIZER)" -eq 0 ] || fail "$(basename "$font") is copied to the STM8's RAM"
  ran=$((ran + 3))
done

echo "sdcc_arrays: $compiled sources compiled for the 8051, the Z80 and the STM8; $ran firmwares read" \
  "their font as the file holds it, the largest of 40,000 pictures, and the 8051's code memory" \
  "holds each font's bytes, table and headers alone"
