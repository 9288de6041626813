#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's git recipe as written, with the given programs first on the PATH, on a
# font of 256 glyphs: git merge must merge changes to different glyphs, to different rows of
# one glyph, glyphs inserted or deleted on one side, the same change on both sides and a file
# renamed on one side, each to the exact bytes expected; a conflict must name its glyph and
# leave the text with git's markers around only the rows in conflict, which packs once they
# are resolved; git checkout --ours, --theirs and -m, git merge --abort and git mergetool must
# keep working; a side that is not wholly pictures must conflict as a binary file does; and
# git diff must mark a changed pixel as a word and head each hunk with its glyph's header.
# usage: git_merge.sh SOURCE_DIR PROGRAM_DIR...   (exits 77, "skipped", without git)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
source=$(cd "$1" && pwd)
shift
command -v git > /dev/null || { echo "skipped: git is missing"; exit 77; }
fail() { echo "git merge: $*" >&2; exit 1; }
programs=
for dir; do programs+=$(cd "$dir" && pwd):; done
export PATH=$programs$PATH
found=$(command -v bitmaptext) || fail "bitmaptext is not in $*"
case ":$programs" in *":${found%/*}:"*) ;; *) fail "bitmaptext is not in $* but $found" ;; esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# git reads no configuration but the repository's, and names its own commits.
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org GIT_MERGE_AUTOEDIT=no
unset XDG_CONFIG_HOME

# shellcheck source=readme_recipe.sh
. "$source/tests/package/readme_recipe.sh"
git_lines=$(recipe "in git" "$source")
[ -n "$git_lines" ] || fail "the README has no git recipe"

# The font as text: glyph G (from 0) has its header on line 17 G + 1 and its row R (from 0)
# on line 17 G + 2 + R.
font=$source/tests/fixtures/font.bin
bitmaptext show "$font" > "$scratch/font.txt"
row() { echo $((17 * $1 + 2 + $2)); }  # GLYPH ROW
header() { echo $((17 * $1 + 1)); }    # GLYPH
# The font's text edited by the sed script, packed.
edited() {  # SCRIPT
  sed "$1" "$scratch/font.txt" | bitmaptext pack
}
# Two glyphs that the font does not have, as text, to insert.
printf '8 2 1 1 2 3 4 5\n########\n#......#\n8 1 1 0 0 0 0 0\n.######.\n' > "$scratch/new.txt"

mkdir "$scratch/repo"
cd "$scratch/repo"
git init -q -b base
strict_bash "the git recipe" "$git_lines" || fail "the git recipe failed"
cp "$font" font.bin
git add -A
git commit -q -m font

# A side's branch from the base commit: the font edited by the sed script and committed.
side() {  # BRANCH SCRIPT
  git checkout -q -B "$1" base
  edited "$2" > font.bin
  git commit -q -a -m "$1"
}
# git merge of theirs into ours, which must succeed without a word from the driver, and
# leave FILE and the commit holding the bytes expected.
clean_merge() {  # WHAT FILE EXPECTED
  git checkout -q ours
  git merge -q theirs > "$scratch/merge.out" 2>&1 ||
    fail "$1: git merge stopped with status $?: $(head -5 "$scratch/merge.out")"
  ! grep -q bitmaptext "$scratch/merge.out" || fail "$1: $(cat "$scratch/merge.out")"
  cmp -s "$2" "$3" || fail "$1: the merged $2 is not the bytes expected"
  git cat-file blob "HEAD:$2" | cmp -s - "$3" || fail "$1: the merge commit does not hold them"
  [ -z "$(git status --porcelain)" ] || fail "$1: the merge leaves $(git status --porcelain)"
}

# Each clean case: what, ours' edit, theirs' edit; the result is the font with both edits.
g66_2=$(row 66 2) g66_3=$(row 66 3) g66_10=$(row 66 10) g100_1=$(row 100 1)
g200_5=$(row 200 5) g150_7=$(row 150 7) g50_3=$(row 50 3) g60_9=$(row 60 9)
g20=$(header 20) g23=$(header 23)
clean_cases=(
  "different glyphs|${g100_1}s/.*/#.#.#.#./|${g200_5}s/.*/.#.#.#.#/"
  "different rows of one glyph|${g66_2}s/.*/########/|${g66_10}s/.*/#....#../"
  "next rows of one glyph|${g66_2}s/.*/########/|${g66_3}s/.*/#....#../"
  "glyphs inserted on one side|$(($(header 11) - 1))r $scratch/new.txt|${g150_7}s/.*/......../"
  "glyphs deleted on one side|${g20},$((g23 - 1))d|${g100_1}s/.*/#.#.#.#./"
  "the same change on both sides|${g50_3}s/.*/##....##/|${g50_3}s/.*/##....##/;${g60_9}s/.*/#/"
)
for case in "${clean_cases[@]}"; do
  IFS='|' read -r what ours theirs <<< "$case"
  side ours "$ours"
  side theirs "$theirs"
  edited "$ours"$'\n'"$theirs" > "$scratch/expected.bin"
  clean_merge "$what" font.bin "$scratch/expected.bin"
done

# Renamed on one side, to a name with a space: git follows the rename, the driver merges.
side ours "${g100_1}s/.*/#.#.#.#./"
git mv font.bin "renamed font.bin"
git commit -q -m renamed
side theirs "${g200_5}s/.*/.#.#.#.#/"
edited "${g100_1}s/.*/#.#.#.#./;${g200_5}s/.*/.#.#.#.#/" > "$scratch/expected.bin"
clean_merge "a file renamed on one side" "renamed font.bin" "$scratch/expected.bin"
[ ! -e font.bin ] || fail "the renamed font is still there under its old name"

# A conflict: rows 4 and 5 of glyph 66 (picture 67) changed on both sides, row 5 differently,
# beside clean changes to glyphs 10 and 200.
g66_4=$(row 66 4) g66_5=$(row 66 5) g10_1=$(row 10 1)
ours_edit="${g66_4}s/.*/########/;${g66_5}s/.*/#######./;${g10_1}s/.*/#......./"
theirs_edit="${g66_4}s/.*/########/;${g66_5}s/.*/.#######/;${g200_5}s/.*/.#.#.#.#/"
side ours "$ours_edit"
cp font.bin "$scratch/ours.bin"
ours_commit=$(git rev-parse HEAD)
side theirs "$theirs_edit"
cp font.bin "$scratch/theirs.bin"
# The text git must leave: both sides' clean changes, the rows they both changed alike, and
# the markers around row 5 alone.
sed "${g10_1}s/.*/#......./;${g200_5}s/.*/.#.#.#.#/;${g66_4}s/.*/########/" "$scratch/font.txt" |
  sed "${g66_5}s/.*/<<<<<<< ours:font.bin\\n#######.\\n=======\\n.#######\\n>>>>>>> theirs:font.bin/" \
    > "$scratch/conflicted.txt"
marker_line=$g66_5
conflicted_merge() {
  git checkout -q ours
  if git merge theirs > "$scratch/merge.out" 2>&1; then fail "the conflict merges cleanly"; fi
  grep -qxF "bitmaptext: font.bin: picture 67 (line $marker_line) has conflicting changes" \
    "$scratch/merge.out" || fail "the driver does not name the glyph: $(cat "$scratch/merge.out")"
  [ "$(grep -c '^bitmaptext: ' "$scratch/merge.out")" = 1 ] ||
    fail "the driver says more than one line: $(cat "$scratch/merge.out")"
  grep -q 'CONFLICT (content): Merge conflict in font.bin' "$scratch/merge.out" ||
    fail "git does not report the conflict: $(cat "$scratch/merge.out")"
  cmp -s font.bin "$scratch/conflicted.txt" ||
    fail "the conflicted font is not the text with markers: $(diff "$scratch/conflicted.txt" font.bin | head -20)"
  [ "$(git ls-files -u font.bin | wc -l)" = 3 ] || fail "font.bin is not left unmerged"
  git show :2:font.bin | cmp -s - "$scratch/ours.bin" || fail "stage 2 is not our font"
  git show :3:font.bin | cmp -s - "$scratch/theirs.bin" || fail "stage 3 is not their font"
}
conflicted_merge
# A strict pack names the marker's line and writes nothing; resolved, the text packs, and
# the commit stores packed bytes.
status=0
bitmaptext pack --strict font.bin > "$scratch/packed" 2> "$scratch/pack.err" || status=$?
[ "$status" = 3 ] || fail "pack --strict of a text with conflict markers ends with $status, not 3"
[ "$(cat "$scratch/pack.err")" = \
  "font.bin:$marker_line:1: a merge conflict marker is left in the text" ] ||
  fail "pack --strict does not name the marker's line: $(cat "$scratch/pack.err")"
[ ! -s "$scratch/packed" ] || fail "pack --strict writes a text with conflict markers"
# The lenient pack says the same: the markers, not the lines they shifted.
status=0
bitmaptext pack < font.bin > "$scratch/packed" 2> "$scratch/pack.err" || status=$?
[ "$status,$(cat "$scratch/pack.err")" = \
  "3,<stdin>:$marker_line:1: a merge conflict marker is left in the text" ] ||
  fail "pack of a text with conflict markers: status $status, $(cat "$scratch/pack.err")"
[ ! -s "$scratch/packed" ] || fail "pack writes a text with conflict markers"
sed '/^<<<<<<< /,/^=======$/d; /^>>>>>>> /d' font.bin > resolved.txt
bitmaptext pack --strict resolved.txt > font.bin || fail "the resolved text does not pack"
rm resolved.txt
git add font.bin
git commit -q --no-edit
edited "${g10_1}s/.*/#......./;${g200_5}s/.*/.#.#.#.#/;${g66_4}s/.*/########/;${g66_5}s/.*/.#######/" \
  > "$scratch/expected.bin"
git cat-file blob HEAD:font.bin | cmp -s - "$scratch/expected.bin" ||
  fail "the commit after resolving does not store the packed font"

# The conflict again: each side's bytes on demand, the merge again, and the merge abandoned.
git reset -q --hard "$ours_commit"
conflicted_merge
git checkout -q --ours font.bin
cmp -s font.bin "$scratch/ours.bin" || fail "git checkout --ours does not give our font"
git checkout -q --theirs font.bin
cmp -s font.bin "$scratch/theirs.bin" || fail "git checkout --theirs does not give their font"
git checkout -q -m font.bin 2> "$scratch/checkout.err"
cmp -s font.bin "$scratch/conflicted.txt" || fail "git checkout -m does not merge again"
grep -qxF "bitmaptext: font.bin: picture 67 (line $marker_line) has conflicting changes" \
  "$scratch/checkout.err" || fail "git checkout -m: $(cat "$scratch/checkout.err")"
git merge --abort
cmp -s font.bin "$scratch/ours.bin" || fail "git merge --abort does not give our font back"
[ -z "$(git status --porcelain)" ] || fail "git merge --abort leaves $(git status --porcelain)"
[ ! -e .git/MERGE_HEAD ] || fail "git merge --abort leaves the merge going on"

# git mergetool, with a tool that gets the three sides packed and leaves the text resolved.
conflicted_merge
cat > "$scratch/tool.sh" <<'END'
for side in "$1" "$2" "$3"; do bitmaptext show "$side" > /dev/null || exit 1; done
sed '/^<<<<<<< /d; /^=======$/,/^>>>>>>> /d' "$4" | bitmaptext pack --strict > "$4.new" &&
  mv "$4.new" "$4"
END
git -c mergetool.resolve.cmd="sh '$scratch/tool.sh' \"\$BASE\" \"\$LOCAL\" \"\$REMOTE\" \"\$MERGED\"" \
  -c mergetool.resolve.trustExitCode=true -c mergetool.keepBackup=false \
  mergetool --tool=resolve font.bin > "$scratch/tool.out" 2>&1 ||
  fail "git mergetool failed: $(cat "$scratch/tool.out")"
[ -z "$(git ls-files -u)" ] || fail "git mergetool leaves font.bin unmerged"
edited "${g10_1}s/.*/#......./;${g200_5}s/.*/.#.#.#.#/;${g66_4}s/.*/########/;${g66_5}s/.*/#######./" \
  > "$scratch/expected.bin"
git show :font.bin | cmp -s - "$scratch/expected.bin" || fail "git mergetool does not stage the font"
git commit -q --no-edit

# The conflict on a file whose name starts with a dash and holds a space, which git quotes.
git checkout -q -B ours base
git mv -- font.bin "-a font.bin"
git commit -q -m renamed
edited "$ours_edit" > "-a font.bin"
git commit -q -a -m ours
if git merge theirs > "$scratch/merge.out" 2>&1; then fail "the renamed conflict merges"; fi
grep -qxF "bitmaptext: -a font.bin: picture 67 (line $marker_line) has conflicting changes" \
  "$scratch/merge.out" || fail "the driver does not name the renamed file: $(cat "$scratch/merge.out")"
grep -qxF -e '<<<<<<< ours:-a font.bin' -- "-a font.bin" || fail "the markers do not name the renamed file"
git merge --abort

# git's conflict styles and its conflict-marker-size, beside a text file merged by git with
# the same steps: the base's lines between ||||||| and =======, and markers of the size asked.
git checkout -q -B plain-base base
printf 'one\ntwo\nthree\n' > plain.txt
git add plain.txt
git commit -q -m plain
for branch in ours theirs; do
  git checkout -q -B "plain-$branch" plain-base
  [ "$branch" = ours ] && edit=$ours_edit || edit=$theirs_edit
  edited "$edit" > font.bin
  sed -i "2s/.*/two, $branch/" plain.txt
  git commit -q -a -m "plain-$branch"
done
base_row4=$(sed -n "${g66_4}p" "$scratch/font.txt")
for style in diff3 zdiff3; do
  git checkout -q plain-ours
  if git -c merge.conflictStyle=$style merge plain-theirs > "$scratch/merge.out" 2>&1; then
    fail "$style: the conflict merges cleanly"
  fi
  grep -A1 '^||||||| ' plain.txt | tail -1 | grep -qxF two ||
    fail "$style: git shows the text file's base otherwise: $(cat plain.txt)"
  [ "$(grep -A1 -xF '||||||| base:font.bin' font.bin | tail -1)" = "$base_row4" ] ||
    fail "$style: the font's conflict does not show the base's rows: $(grep -A4 '^<<<<<<<' font.bin)"
  # zdiff3 takes row 4, which both sides changed alike, out of the conflict; diff3 leaves it.
  before=$(grep -B1 '^<<<<<<< ' font.bin | head -1)
  if [ $style = zdiff3 ]; then want=########; else want=$(sed -n "$((g66_4 - 1))p" "$scratch/font.txt"); fi
  [ "$before" = "$want" ] || fail "$style: the conflict starts after $before"
  git merge --abort
done
# The conflict in git's other commands, beside the text file: git diff shows the text as it
# is, markers and all; resolved by hand (theirs kept, with sed) and added, the font is stored
# packed and nothing is left to add; the work tree keeps the text until it is checked out.
git checkout -q -B plain-resolved plain-ours
if git merge plain-theirs > "$scratch/merge.out" 2>&1; then fail "the conflict merges cleanly"; fi
for file in plain.txt font.bin; do
  git diff "$file" > "$scratch/diff.out"
  grep -q '^++<<<<<<< ' "$scratch/diff.out" ||
    fail "git diff does not show the conflict in $file as text: $(head -20 "$scratch/diff.out")"
  grep -q '^ *[0-9a-f]\{8\}  ' "$scratch/diff.out" && fail "git diff shows $file in hex"
  sed -i '/^<<<<<<< /,/^=======$/d; /^>>>>>>> /d' "$file"
  git add "$file"
  git diff --quiet "$file" || fail "git diff finds $file changed once it is added"
done
edited "${g10_1}s/.*/#......./;${g200_5}s/.*/.#.#.#.#/;${g66_4}s/.*/########/;${g66_5}s/.*/.#######/" \
  > "$scratch/expected.bin"
git show :font.bin | cmp -s - "$scratch/expected.bin" || fail "git add does not store the font packed"
git commit -q --no-edit
[ -z "$(git status --porcelain)" ] || fail "the resolved merge leaves $(git status --porcelain)"
git cat-file blob HEAD:font.bin | cmp -s - "$scratch/expected.bin" ||
  fail "the commit does not store the font packed"
head -1 font.bin | grep -qx '[0-9 ]*' || fail "the work tree's font is not the text as resolved"
rm font.bin
git checkout -q font.bin
cmp -s font.bin "$scratch/expected.bin" || fail "checked out again, the font is not packed"
[ "$(sed -n 2p plain.txt)" = "two, theirs" ] || fail "the text file is not resolved as the font"

echo '* conflict-marker-size=12' >> .git/info/attributes
git checkout -q plain-ours
if git merge plain-theirs > "$scratch/merge.out" 2>&1; then fail "the conflict merges cleanly"; fi
grep -q '^<<<<<<<<<<<< ' plain.txt || fail "git's markers in the text file are not 12 long"
grep -qxF '<<<<<<<<<<<< ours:font.bin' font.bin && grep -qxF '============' font.bin ||
  fail "the font's markers are not 12 long: $(grep -A4 '^<<<' font.bin)"
set +e
bitmaptext pack --strict font.bin > /dev/null 2> "$scratch/pack.err"
status=$?
set -e
[ $status = 3 ] || fail "pack --strict takes markers of 12 with status $status: $(cat "$scratch/pack.err")"
git merge --abort
sed -i '/conflict-marker-size/d' .git/info/attributes

# A side that is not wholly pictures: the merge conflicts as for any binary file, with the
# reason from the driver, and our bytes are kept.
side ours "${g100_1}s/.*/#.#.#.#./"
cp font.bin "$scratch/ours.bin"
git checkout -q -B theirs base
printf 'GIF' >> font.bin
git commit -q -a -m "not wholly pictures"
git checkout -q ours
if git merge theirs > "$scratch/merge.out" 2>&1; then fail "a file that is not pictures merges"; fi
grep -qxF "bitmaptext: font.bin: not merged, our bytes kept: theirs is not a picture from byte 8192: picture 257 is cut short inside its header (3 of 16 bytes)" \
  "$scratch/merge.out" || fail "the driver does not give the reason: $(cat "$scratch/merge.out")"
grep -q 'CONFLICT (content): Merge conflict in font.bin' "$scratch/merge.out" ||
  fail "git does not report the conflict: $(cat "$scratch/merge.out")"
cmp -s font.bin "$scratch/ours.bin" || fail "our bytes are not kept"
git add font.bin
git show :font.bin | cmp -s - "$scratch/ours.bin" || fail "git add does not store our bytes as they are"
git merge --abort

# Diffs: one pixel, the last of glyph 200's row 10, as a word; the hunk headed by glyph 200's
# header line.
git checkout -q base
g200_10=$(row 200 10)
pixel_row=$(sed -n "${g200_10}p" "$scratch/font.txt")
[ "${pixel_row: -1}" = . ] || fail "the fixture's glyph 200 has changed"
edited "${g200_10}s/.\$/#/" > font.bin
word_diff=$(git diff --word-diff font.bin)
grep -qxF "${pixel_row%?}[-.-]{+#+}" <<< "$word_diff" ||
  fail "git diff --word-diff does not mark the one pixel: $word_diff"
grep -qxF "@@ -$((g200_10 - 3)),7 +$((g200_10 - 3)),7 @@ $(sed -n "$(header 200)p" "$scratch/font.txt")" \
  <<< "$(git diff font.bin)" || fail "the hunk header is not glyph 200's header line: $(git diff font.bin)"
git checkout -q font.bin
echo "git merge: 7 clean merges to their bytes, a conflict with its markers, resolved, checked out, merged again, aborted and through mergetool, in the diff3 and zdiff3 styles, with markers of 12, in git diff and resolved by hand beside a text file, a file that is not pictures, a word diff and a hunk header"
