#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# git merge, with the README's merge driver, of real fonts (a PSF1 and a PSF2 console font,
# a BDF made by pcf2bdf) beside a plain text file changed on both sides: changes to
# different glyphs, a glyph's code points changed on one side and a glyph removed on one
# side merge to the exact bytes of the font edited by hand with both sides' changes; the same
# glyph changed differently, or the font's own data changed differently, leave the font's
# text with conflict markers, which packs to ours or to theirs as the conflict is resolved,
# and name the conflict; resolved and added, it is committed as the font. The text file
# beside merges as git merges it.
# usage: font_merge.sh SOURCE_DIR PROGRAM_DIR...   (exits 77, "skipped", without git, the
# fonts or pcf2bdf)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
source=$(cd "$1" && pwd)
shift
fail() { echo "font merge: $*" >&2; exit 1; }
command -v git > /dev/null || { echo "skipped: git is missing"; exit 77; }
command -v pcf2bdf > /dev/null || { echo "skipped: pcf2bdf is missing"; exit 77; }
psf1=/usr/share/consolefonts/Lat15-Fixed16.psf.gz
psf2=/usr/share/consolefonts/Uni2-Terminus12x6.psf.gz
pcf=/usr/share/fonts/X11/misc/6x13.pcf.gz
for f in "$psf1" "$psf2" "$pcf"; do [ -f "$f" ] || { echo "skipped: $f is missing"; exit 77; }; done
programs=
for dir; do programs+=$(cd "$dir" && pwd):; done
export PATH=$programs$PATH
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org GIT_MERGE_AUTOEDIT=no
unset XDG_CONFIG_HOME
# shellcheck source=readme_recipe.sh
. "$source/tests/package/readme_recipe.sh"
git_lines=$(recipe "in git" "$source")
font_lines=$(recipe "fonts in git" "$source")
[ -n "$git_lines" ] && [ -n "$font_lines" ] || fail "the git recipes are missing"

gunzip -c "$psf1" > "$scratch/lat15.psf"
gunzip -c "$psf2" > "$scratch/terminus.psf"
pcf2bdf -o "$scratch/fixed.bdf" "$pcf"
seq 1 20 > "$scratch/notes.txt"

mkdir "$scratch/repo"
cd "$scratch/repo"
git init -q -b base
strict_bash "the git recipe" "$git_lines" || fail "the git recipe failed"
strict_bash "the fonts' git recipe" "$font_lines" || fail "the fonts' git recipe failed"
git add -A
git commit -q -m recipe

# The line of a glyph's picture header, the glyph found by the start of its first own line.
header() {  # TEXT LINE_START
  awk -v s="$2" 'found && /^[0-9]/ { print NR; exit } index($0, s) == 1 { found = 1 }' "$1"
}

# Each case: font, what, ours' edit, theirs' edit (sed scripts on the font's text), and
# "clean" or the words of the conflict.
cases=()
for font in lat15.psf terminus.psf fixed.bdf; do
  bitmaptext show "$scratch/$font" > "$scratch/$font.txt" || fail "show $font"
  text=$scratch/$font.txt
  case $font in
    *.bdf)
      a=$(header "$text" "STARTCHAR A") b=$(header "$text" "STARTCHAR B")
      count=$(sed -n 's/^CHARS //p' "$text")
      codes="$((b - 5))s/.*/ENCODING 57599/"
      own1="3s/Fixed/Fixed One/" own2="3s/Fixed/Fixed Two/"
      # B from its STARTCHAR to its ENDCHAR.
      removed="$((b - 6)),$((b + 14))d;s/^CHARS $count\$/CHARS $((count - 1))/"
      ;;
    *)
      a=$(header "$text" "unicode U+0041 ") b=$(header "$text" "unicode U+0042 ")
      codes="$((b - 1))s/ U+[0-9A-F]*\$//"
      if [ "$font" = lat15.psf ]; then
        own1="1s/mode 2/mode 6/" own2="1s/mode 2/mode 4/" removed=
      else
        own1="1s/version 0/version 1/" own2="1s/version 0/version 2/"
        removed="$((b - 1)),$((b + 12))d;1s/length 512/length 511/"
      fi
      ;;
  esac
  pixel_a="$((a + 4))y/.#/#./"
  cases+=(
    "$font|different glyphs|$pixel_a|$((b + 4))y/.#/#./|clean"
    "$font|a glyph's code points on one side|$pixel_a|$codes|clean"
    "$font|the same row of a glyph differently|$((a + 4))s/.*/########/|$((a + 4))s/.*/#.#.#.#./|glyph [0-9]* (line $((a + 4)), \\(unicode U+0041 \\|STARTCHAR A\\).*) has conflicting changes"
    "$font|the font's own data differently|$own1|$own2|the font's own lines (line [13]) have conflicting changes"
  )
  [ -z "$removed" ] || cases+=("$font|a glyph removed on one side|$pixel_a|$removed|clean")
done

for case in "${cases[@]}"; do
  IFS='|' read -r font what ours theirs expect <<< "$case"
  text=$scratch/$font.txt
  edited() { sed "$1" "$text" | bitmaptext pack > "$2" || fail "$font, $what: pack of $1"; }
  git checkout -q base
  git branch -q -D ours theirs 2> /dev/null || true
  cp "$scratch/$font" "$font"
  cp "$scratch/notes.txt" notes.txt
  git add -A && git commit -q -m "$font" --allow-empty
  git checkout -q -b ours
  edited "$ours" "$font"
  sed -i 2s/.*/ours/ notes.txt
  git commit -q -a -m ours
  git checkout -q -b theirs base
  edited "$theirs" "$font"
  sed -i 19s/.*/theirs/ notes.txt
  git commit -q -a -m theirs
  git checkout -q ours
  cp "$font" "$scratch/ours"
  seq 1 20 | sed '2s/.*/ours/;19s/.*/theirs/' > "$scratch/notes.expected"
  if [ "$expect" = clean ]; then
    edited "$ours"$'\n'"$theirs" "$scratch/expected"
    git merge -q theirs > "$scratch/out" 2>&1 ||
      fail "$font, $what: git merge stopped: $(head -3 "$scratch/out")"
    ! grep -q bitmaptext "$scratch/out" || fail "$font, $what: $(cat "$scratch/out")"
    cmp -s "$font" "$scratch/expected" || fail "$font, $what: not the bytes expected"
    git cat-file blob "HEAD:$font" | cmp -s - "$scratch/expected" ||
      fail "$font, $what: the commit does not hold the bytes expected"
  else
    ! git merge -q theirs > "$scratch/out" 2>&1 || fail "$font, $what: merged cleanly"
    grep -q "^bitmaptext: $font: $expect\$" "$scratch/out" ||
      fail "$font, $what: the conflict is not told: $(cat "$scratch/out")"
    cmp -s notes.txt "$scratch/notes.expected" || fail "$font, $what: the text file beside"
    # Each side of the conflict kept, the text packs to that side's font.
    for side in ours theirs; do
      if [ $side = ours ]; then keep='/^=======$/,/^>>>>>>> /d;/^<<<<<<< /d'; else
        keep='/^<<<<<<< /,/^=======$/d;/^>>>>>>> /d'
      fi
      sed "$keep" "$font" | bitmaptext pack > "$scratch/resolved" ||
        fail "$font, $what: the text resolved as $side does not pack"
      git cat-file blob "$side:$font" | cmp -s - "$scratch/resolved" ||
        fail "$font, $what: the text resolved as $side is not that side's font"
    done
    # Resolved in the work tree and added, the text is stored as the font, as the text file
    # beside is stored as it is.
    sed -i "$keep" "$font"
    git add "$font" notes.txt
    git commit -q -m merged
    git cat-file blob "HEAD:$font" | cmp -s - "$scratch/resolved" ||
      fail "$font, $what: the commit does not hold the resolved font"
    [ -z "$(git status --porcelain)" ] || fail "$font, $what: not clean: $(git status --short)"
    git diff --quiet theirs -- "$font" || fail "$font, $what: git diff sees the resolved font"
    continue
  fi
  cmp -s notes.txt "$scratch/notes.expected" || fail "$font, $what: the text file beside"
done
echo "font merge: ${#cases[@]} cases"
