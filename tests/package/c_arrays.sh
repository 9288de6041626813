#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bitmaptext carray's source with the real compilers and the real pbmtoxbm: the fixtures in
# every layout compile warning-free as C and C++ with gcc, clang, g++ and clang++, alone and
# included by a program that prints glyph 65 (or a one-picture file's only picture) exactly
# as bitmaptext show shows it; and a one-picture file's bytes in rows-lsb are those that
# netpbm's pbmtoxbm writes for the same picture; and neither verb writes into its input.
# usage: c_arrays.sh BITMAPTEXT SOURCE_DIR   (exits 77, "skipped", without the tools)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
bitmaptext=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") source=$(cd "$2" && pwd)
for tool in gcc clang g++ clang++ pbmtoxbm; do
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

compiled=0
for fixture in "$source"/tests/fixtures/*.bin; do
  name=$(basename "$fixture" .bin)
  for layout in rows rows-lsb pages columns; do
    status=0
    "$bitmaptext" carray --layout="$layout" --name=font "$fixture" > font.h 2> carray.err || status=$?
    # A file that is not wholly pictures gives the source of the pictures it starts with.
    [ "$status" -eq 0 ] || grep -q ': not a picture from byte ' carray.err ||
      fail "carray --layout=$layout failed on $name: $(cat carray.err)"
    count=$(sed -n 's/^const unsigned long font_count = \([0-9]*\);$/\1/p' font.h)
    [ -n "$count" ] || fail "no count in the source of $name"
    index=$((count > 65 ? 65 : count - 1))
    if [ "$index" -ge 0 ]; then
      picture_at "$fixture" "$index" | "$bitmaptext" show > expected.txt
    fi
    for compiler in "${compilers[@]}"; do
      cp font.h font.c
      $compiler "${warnings[@]}" -c font.c -o font.o 2> compile.err ||
        fail "$compiler: the source of $name in $layout: $(head -5 compile.err)"
      [ "$index" -ge 0 ] || continue
      $compiler "${warnings[@]}" -I. "$source/tests/package/draw_glyph.c" -o draw_glyph \
        2> compile.err || fail "$compiler: the program with $name in $layout: $(head -5 compile.err)"
      ./draw_glyph "$index" > drawn.txt
      cmp -s drawn.txt expected.txt ||
        fail "$compiler, $layout: picture $index of $name is drawn unlike bitmaptext show: $(diff expected.txt drawn.txt | head)"
      compiled=$((compiled + 1))
    done
  done
done
[ "$compiled" -gt 0 ] || fail "no program was compiled"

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

echo "c_arrays: $compiled programs drew their picture as bitmaptext show does; pbmtoxbm agrees"
