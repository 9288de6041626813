#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bitmaptext carray's source with the real compilers and the real pbmtoxbm: the fixtures and
# a font of one header in every layout, with and without a width, compile warning-free as
# C and C++ with gcc, clang, g++ and clang++: the definitions as their own unit, linked
# with a program of two files that include the header (one of them twice) and that prints
# glyph 65 (or a one-picture file's only picture) exactly as bitmaptext show shows it. The
# 256-glyph font links for an ATmega328P with avr-gcc in flash alone, and on a Cortex-M0
# its data takes no more than its bytes and the bounds of the table; a one-picture file's
# bytes in rows-lsb are those that netpbm's pbmtoxbm writes for the same picture; and
# neither verb writes into its input.
# usage: c_arrays.sh BITMAPTEXT SOURCE_DIR   (exits 77, "skipped", without the tools)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
bitmaptext=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") source=$(cd "$2" && pwd)
for tool in gcc clang g++ clang++ pbmtoxbm avr-gcc avr-size arm-none-eabi-gcc arm-none-eabi-size; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "c_arrays: $*" >&2; exit 1; }
cd "$scratch"
warnings=(-Wall -Wextra -Werror -pedantic)
compilers=("gcc -std=c99" "gcc -std=c11" "clang -std=c99" "clang -std=c17"
           "g++ -x c++ -std=c++11" "g++ -x c++ -std=c++20" "clang++ -x c++ -std=c++17")

# The picture at INDEX of a file of pictures, its bytes alone. head reads no more than it
# writes and tail reads to the end: a reader that stops early would end the test by the
# writer's SIGPIPE, as `tail -c +N | head -c SIZE` did when tail wrote its rest in two pieces.
picture_at() {
  local file=$1 index=$2 at=0 size i words
  for ((i = 0; ; i++)); do
    read -r -a words <<< "$(od -An -tu1 -j$((at + 2)) -N4 "$file")"
    size=$((16 + (words[0] * 256 + words[1]) * (words[2] * 256 + words[3])))
    [ "$i" -eq "$index" ] && break
    at=$((at + size))
  done
  head -c $((at + size)) "$file" | tail -c "$size"
}

# A font of 256 glyphs that share one header, 8 x 16 and 5 x 7 (the pixels right of 5
# clear).
head -c 4096 /dev/urandom > random.bytes
for ((i = 0; i < 256; i++)); do
  printf '\x00\x08\x00\x10\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  tail -c +$((16 * i + 1)) random.bytes | head -c 16
done > shared.bin
for ((i = 0; i < 96; i++)); do
  printf '\x00\x08\x00\x07\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xf8\x88\x50\x20\x50\x88\xf8'
done > narrow.bin

# Each fixture and font in each layout, drawn by a program built with each compiler in rows
# (the source's form is the same in every layout but for its bytes), and with gcc and g++
# in the others; the narrow font with its width.
compiled=0
for fixture in "$source"/tests/fixtures/*.bin shared.bin narrow.bin; do
  name=$(basename "$fixture" .bin)
  for layout in rows rows-lsb pages columns columns-lsb; do
    options=(--layout="$layout" --name=font)
    [ "$name" != narrow ] || options+=(--width=5)
    status=0
    "$bitmaptext" carray "${options[@]}" "$fixture" > font.c 2> carray.err || status=$?
    # A file that is not wholly pictures gives no source at all.
    if [ "$status" -ne 0 ]; then
      grep -q ': not a picture from byte ' carray.err && [ ! -s font.c ] ||
        fail "carray --layout=$layout failed on $name: $(cat carray.err)"
      continue
    fi
    "$bitmaptext" carray --header "${options[@]}" "$fixture" > font.h
    count=$(sed -n 's/^#define font_count \([0-9]*\)$/\1/p' font.h)
    [ -n "$count" ] || fail "no count in the header of $name"
    index=$((count > 65 ? 65 : count - 1))
    [ "$index" -ge 0 ] || continue
    picture_at "$fixture" "$index" | "$bitmaptext" show > expected.txt
    these=("${compilers[@]}")
    [ "$layout" = rows ] || these=("gcc -std=c99" "g++ -x c++ -std=c++11")
    for compiler in "${these[@]}"; do
      $compiler "${warnings[@]}" -I. "$source/tests/package/draw_glyph.c" \
        "$source/tests/package/second_unit.c" font.c -o draw_glyph 2> compile.err ||
        fail "$compiler: the program with $name in $layout: $(head -5 compile.err)"
      ./draw_glyph "$index" > drawn.txt
      cmp -s drawn.txt expected.txt ||
        fail "$compiler, $layout: picture $index of $name is drawn unlike bitmaptext show: $(diff expected.txt drawn.txt | head)"
      compiled=$((compiled + 1))
    done
  done
done
[ "$compiled" -gt 0 ] || fail "no program was compiled"

# The 256-glyph font on an ATmega328P: in flash, with no RAM taken by it, read back by
# uncarray; without PROGMEM its data would be copied to RAM.
avr=(--name=font --attribute=PROGMEM "--include=<avr/pgmspace.h>" "$source/tests/fixtures/font.bin")
"$bitmaptext" carray "${avr[@]}" > font.c
"$bitmaptext" carray --header "${avr[@]}" > font.h
avr-gcc -mmcu=atmega328p -Os -std=c99 "${warnings[@]}" -I. "$source/tests/package/avr_glyph.c" \
  font.c -o avr_glyph.elf 2> compile.err || fail "avr-gcc: $(head -5 compile.err)"
ram=$(avr-size -A avr_glyph.elf | awk '$1 == ".data" || $1 == ".bss" { n += $2 } END { print n }')
[ "$ram" -le 8 ] || fail "the font takes RAM on AVR: $(avr-size -A avr_glyph.elf)"
"$bitmaptext" uncarray font.c | cmp -s - "$source/tests/fixtures/font.bin" ||
  fail "uncarray does not give the font back from its AVR source"

# On a Cortex-M0 at -Os: a font of one header takes its bytes and at most 64 more; pictures
# of many headers at most 8 more a picture and 16 a distinct header.
data_bytes() {
  arm-none-eabi-gcc -mcpu=cortex-m0 -mthumb -Os -std=c99 "${warnings[@]}" -c "$1" -o arm.o
  arm-none-eabi-size -A arm.o | awk '$1 ~ /^\.(rodata|data|bss)/ { n += $2 } END { print n + 0 }'
}
"$bitmaptext" carray --name=font shared.bin > shared.c
[ "$(data_bytes shared.c)" -le $((4096 + 64)) ] || fail "a font of one header takes $(data_bytes shared.c) bytes on a Cortex-M0"
"$bitmaptext" carray --name=font "$source/tests/fixtures/font.bin" > mixed.c
headers=$(grep -c '^  {[0-9]*\(, [0-9]*\)\{7\}}, ' mixed.c)
[ "$(data_bytes mixed.c)" -le $((4096 + 8 * 256 + 16 * headers + 64)) ] ||
  fail "a font of $headers headers takes $(data_bytes mixed.c) bytes on a Cortex-M0"

# clang-format's styles move white space and lines about; uncarray reads every one.
if command -v clang-format > /dev/null; then
  for style in LLVM Google GNU Mozilla WebKit; do
    for one in "$source/tests/fixtures/font.bin" narrow.bin; do
      "$bitmaptext" carray --layout=pages --width=5 --attribute=PROGMEM "--include=<avr/pgmspace.h>" \
        "$one" 2> /dev/null > formatted.c || "$bitmaptext" carray "$one" > formatted.c
      clang-format --style="$style" formatted.c > reformatted.c
      "$bitmaptext" uncarray reformatted.c | cmp -s - "$one" ||
        fail "uncarray does not read $(basename "$one")'s source in clang-format's $style style"
    done
  done
fi

# pbmtoxbm: the same picture as a PBM, its XBM bytes against rows-lsb.
printf '\x00\x18\x00\x05\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > odd.bin
head -c 15 /dev/urandom >> odd.bin
picture_at "$source/tests/fixtures/font.bin" 65 > glyph65.bin
for one in "$source/tests/fixtures/one-picture.bin" glyph65.bin odd.bin; do
  set -- $(od -An -tu1 -N6 "$one")
  rows=$(($3 * 256 + $4)) row_bytes=$(($5 * 256 + $6))
  { printf 'P4\n%d %d\n' $((8 * row_bytes)) "$rows"; tail -c +17 "$one"; } > picture.pbm
  pbmtoxbm picture.pbm | grep -o '0x[0-9a-fA-F][0-9a-fA-F]' | tr A-F a-f > xbm.bytes
  "$bitmaptext" carray --layout=rows-lsb "$one" | sed -n '/_bytes\[\] = {$/,$p' |
    grep -o '0x[0-9a-f][0-9a-f]' > carray.bytes
  [ -s xbm.bytes ] || fail "pbmtoxbm wrote no bytes for $one"
  cmp -s xbm.bytes carray.bytes || fail "rows-lsb is not pbmtoxbm's layout for $(basename "$one")"
done
# Like cat, neither overwrites its input: appending to it, or the same file opened both ways.
cp "$source/tests/fixtures/font.bin" same.bin
"$bitmaptext" carray same.bin > same.c
for run in "carray same.bin >> same.bin" "uncarray same.c >> same.c" "carray same.bin 1<> same.bin"; do
  status=0
  eval "\"\$bitmaptext\" $run" 2> same.err || status=$?
  file=$(cut -d' ' -f2 <<< "$run")
  [ "$status" -eq 2 ] && [ "$(cat same.err)" = "bitmaptext: $file: input file is output file" ] ||
    fail "$run: status $status, $(cat same.err)"
done
cmp -s same.bin "$source/tests/fixtures/font.bin" || fail "carray wrote into its input"

echo "c_arrays: $compiled programs drew their picture as bitmaptext show does; the font is in"\
  "flash alone on AVR; on a Cortex-M0 a font of one header takes $(data_bytes shared.c) bytes of"\
  "data, one of $headers headers $(data_bytes mixed.c); pbmtoxbm agrees"
