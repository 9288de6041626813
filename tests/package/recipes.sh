#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the recipes of the README and docs/recipes.md as a user would type them, with the
# built programs first on the PATH: a stream as PBM and PNG and a PBM back as a stream, byte
# for byte; and git showing a changed packed picture as the text rows that changed; and a
# font as a C header and its definitions, with a C program compiled from them that draws
# glyph 65 as bitmaptext show does.
# usage: recipes.sh BUILD_DIR SOURCE_DIR   (exits 77, "skipped", without netpbm or git)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
for tool in pnmtopng pngtopnm pamtopnm pamfile pbmmake git cc; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
export PATH=$build/bitmaptext:$build/bitmap2txt:$build/txt2bitmap:$PATH
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "recipes: $*" >&2; exit 1; }

# shellcheck source=readme_recipe.sh
. "$source/tests/package/readme_recipe.sh"
image=$(recipe "as an image" "$source")
git_lines=$(recipe "in git" "$source")
display=$(recipe "for a display" "$source")
[ -n "$image" ] && [ -n "$git_lines" ] && [ -n "$display" ] || fail "the README or docs/recipes.md lacks a recipe"

cd "$scratch"
mkdir examples
cp "$source/examples/smiley.bin" "$source/examples/smiley.txt" examples/
strict_bash "the image recipe" "$image" > shown.txt || fail "the image recipe failed"
cmp -s shown.txt examples/smiley.txt || fail "the stream from a PBM does not show the sample"
cmp -s picture.bin examples/smiley.bin || fail "the sample through PBM and back is not the same"
pngtopnm smiley.png | pamtopnm | cmp -s - picture.pbm || fail "the PNG is not the sample's pixels"

# A PBM whose width is no whole number of bytes: to a stream and back to the same PBM.
pbmmake -gray 13 5 > odd.pbm
pamtopnm < odd.pbm > odd-normal.pbm
sed 's/smiley\.pbm/odd.pbm/g; s/picture\./odd-stream./g' <<< "$image" | sed -n '/pamtopnm/,$p' \
  > to-stream.sh
strict_bash to-stream.sh "$(< to-stream.sh)" > /dev/null ||
  fail "a 13-pixel-wide PBM cannot become a stream"
sed 's/examples\/smiley\.bin/odd-stream.bin/g; s/smiley\./odd-back./g' <<< "$image" |
  sed '/pamtopnm/,$d' | grep -v pnmtopng > to-pbm.sh
strict_bash to-pbm.sh "$(< to-pbm.sh)" ||
  fail "the stream of a 13-pixel-wide PBM cannot become a PBM"
cmp -s odd-back.pbm odd-normal.pbm || fail "a 13-pixel-wide PBM does not come back the same"

# For a display: the font as a header, glyph 65 drawn by a C program, and the header back.
mkdir -p display/tests/fixtures
cp "$source/tests/fixtures/font.bin" display/tests/fixtures/
(cd display && strict_bash "the display recipe" "$display") > display.out ||
  fail "the display recipe failed"
head -c $((66 * 32)) "$source/tests/fixtures/font.bin" | tail -c 32 | bitmaptext show |
  tail -n +2 > glyph65.txt
printf 'same\n' >> glyph65.txt
cmp -s display.out glyph65.txt || fail "the display recipe does not draw glyph 65: $(cat display.out)"

# A console font shown and packed back, where Debian's console fonts are installed.
fonts=$(recipe "fonts" "$source")
[ -n "$fonts" ] || fail "the README lacks the fonts recipe"
if [ -e /usr/share/consolefonts/Lat15-Fixed16.psf.gz ]; then
  (mkdir fonts && cd fonts && bash -euo pipefail -c "$fonts" &&
    cmp -s lat15-new.psf lat15.psf && grep -q '^unicode U+00C4$' lat15.txt) ||
    fail "the fonts recipe does not give the font back"
  # The git recipe for fonts, after the README's: a pixel changed, and the hunk names the
  # glyph's code point.
  font_git=$(recipe "fonts in git" "$source")
  [ -n "$font_git" ] || fail "docs/fonts.md lacks the git recipe for fonts"
  (mkdir font-repo && cd font-repo && git init -q && bash -euo pipefail -c "$git_lines" &&
    bash -euo pipefail -c "$font_git" &&
    cp ../fonts/lat15.psf font.psf && git add .gitattributes font.psf &&
    git -c user.name=test -c user.email=test@example.org commit -q -m font &&
    bitmaptext show font.psf | sed '300s/^\./#/' | bitmaptext pack > changed.psf &&
    mv changed.psf font.psf && git diff font.psf > ../font.diff) ||
    fail "the git recipe for fonts failed"
  grep -q '^@@ .* @@ unicode U+' font.diff && grep -q '^+#' font.diff ||
    fail "git diff of a font does not name the glyph: $(cat font.diff)"
  # Through the clean filter, a font is stored as its bytes, and a checkout leaves nothing to
  # add; a font's text, as a conflict resolved by hand leaves it, is stored as the font.
  (cd font-repo && git checkout -q font.psf && git cat-file blob HEAD:font.psf |
    cmp -s - ../fonts/lat15.psf && rm font.psf && git checkout -q font.psf &&
    cmp -s font.psf ../fonts/lat15.psf && [ -z "$(git status --porcelain)" ]) ||
    fail "a font through git's clean filter is not its bytes, or not clean after a checkout"
  (cd font-repo && bitmaptext show font.psf | sed '300s/^\./#/' > text.psf &&
    bitmaptext pack text.psf > changed.psf && mv text.psf font.psf && git add font.psf &&
    git cat-file blob :font.psf | cmp -s - changed.psf && git diff --quiet -- font.psf) ||
    fail "a font's text is not stored as the font, or differs from it once added"
  # A conflict's markers in a font's text: git diff shows them as text, and they are stored
  # as they are (the text does not pack).
  (cd font-repo && awk 'NR == 300 { print "<<<<<<< ours"; print; print "======="; print
      ">>>>>>> theirs"; next } { print }' <(bitmaptext show changed.psf) > font.psf &&
    git diff font.psf > ../conflict.diff && git add font.psf &&
    git cat-file blob :font.psf | cmp -s - font.psf) ||
    fail "a font's text with markers is not stored as it is"
  grep -q '^+<<<<<<< ours$' conflict.diff || fail "git diff of a font's text with markers: $(cat conflict.diff)"
fi

# git: a packed picture committed, one pixel changed, and the diff shows the changed row.
mkdir repo && cd repo
git init -q
cp "$source/examples/smiley.bin" face.bin
strict_bash "the git recipe" "$git_lines" || fail "the git recipe failed"
git add .gitattributes face.bin
git -c user.name=test -c user.email=test@example.org commit -q -m face
bitmap2txt < face.bin | sed '3s/^\./#/' | txt2bitmap > changed.bin
mv changed.bin face.bin
diff=$(git diff face.bin)
grep -q '^-\.\.\.\.' <<< "$diff" && grep -q '^+#\.\.\.' <<< "$diff" ||
  fail "git diff does not show the changed row as text: $diff"
echo "recipes: a stream as PBM and PNG and back, git diff of a packed picture and of a font, glyph 65 from C, and a console font back"
