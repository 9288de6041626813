#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the git and less recipes (README, docs/recipes.md) as written, with the given
# programs first on the PATH, on files of pictures: one picture, a font of 256 glyphs, a
# picture with bytes after it, a truncated font, bytes that are no picture, and the picture
# again under a name that starts with a dash and holds a space. git diff, git show and git
# log -p must show each file whole (its pictures, then the rest of its bytes in hex), each
# changed byte as its changed line, and run to their end; less must show the pictures of
# *.bin files and leave every other file to lesspipe.
# usage: git_and_less.sh SOURCE_DIR PROGRAM_DIR...   (exits 77, "skipped", without git or less)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
source=$(cd "$1" && pwd)
shift
for tool in git less lesspipe script timeout gzip od; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
fail() { echo "git and less: $*" >&2; exit 1; }
without_programs=$PATH
programs=
for dir; do programs+=$(cd "$dir" && pwd):; done
export PATH=$programs$without_programs
for program in bitmaptext bitmap2txt; do
  found=$(command -v "$program") || fail "$program is not in $*"
  case ":$programs" in *":${found%/*}:"*) ;; *) fail "$program is not in $* but $found" ;; esac
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A new user's home, as Debian makes it; git reads no configuration but the repository's.
home=$scratch/home
mkdir "$home"
[ ! -d /etc/skel ] || cp -R /etc/skel/. "$home"
export HOME=$home GIT_CONFIG_NOSYSTEM=1
unset XDG_CONFIG_HOME

# shellcheck source=readme_recipe.sh
. "$source/tests/package/readme_recipe.sh"
git_lines=$(recipe "in git" "$source")
less_lines=$(recipe "in less" "$source")
[ -n "$git_lines" ] && [ -n "$less_lines" ] || fail "no git or less recipe"

# Each file: its name, the fixture it copies, how many pictures it starts with, and the byte
# where the rest that is no picture begins (- when it is wholly pictures).
files=(
  "one-picture.bin|one-picture.bin|1|-"
  "font.bin|font.bin|256|-"
  "trailing-bytes.bin|trailing-bytes.bin|1|160"
  "truncated.bin|truncated.bin|5|160"
  "not-a-picture.bin|not-a-picture.bin|0|0"
  "-a picture.bin|one-picture.bin|1|-"
)
# One byte changed in each: the byte's offset and new value (octal), and the one line of the
# shown text that must change, by number, from what to what. Glyph 200's last row is line
# 200 * 17 + 17 of the font's text; the hex lines of a rest follow the line that says where
# the pictures stop.
dots=................................................
edits=(
  "one-picture.bin|16|200|2|$dots|#${dots:1}"
  "font.bin|6431|311|3417|##..#...|##..#..#"
  "trailing-bytes.bin|170|137|27|000000a0  00 01 74 72 61 69 6c 69 6e 67 20 62 79 74 65 73|000000a0  00 01 74 72 61 69 6c 69 6e 67 5f 62 79 74 65 73"
  "truncated.bin|177|377|88|000000b0  ff 0f 0f 0f|000000b0  ff ff 0f 0f"
  "not-a-picture.bin|42|072|4|00000020  01 00 01 00 00 02 02 44 01 00 3b|00000020  01 00 01 00 00 02 02 44 01 00 3a"
  "-a picture.bin|17|377|2|$dots|........########${dots:16}"
)

# What git and less must show of FILE: its first PICTURES pictures as bitmap2txt shows each
# alone, then, from byte REST, the line that says where the pictures stop and the rest in
# hex, each line the offset and 16 bytes.
expected() {  # FILE PICTURES REST
  local i
  for ((i = 0; i < $2; i++)); do bitmap2txt; done < "$1"
  [ "$3" = - ] && return
  echo "not a picture from byte $3:"
  od -A d -t x1 -v -w16 -j "$3" "$1" |
    awk 'NF > 1 { line = sprintf("%08x ", $1); for (i = 2; i <= NF; i++) line = line " " $i; print line }'
}
# The reason after "not a picture from byte N:" is the converter's to word.
without_reason() { sed -E 's/^([-+][0-9]+:)?(not a picture from byte [0-9]+:) .*/\1\2/'; }
mkdir "$scratch/expected"
for row in "${files[@]}"; do
  IFS='|' read -r name fixture pictures rest <<< "$row"
  expected "$source/tests/fixtures/$fixture" "$pictures" "$rest" > "$scratch/expected/$name"
done

# The lines that the diff on standard input adds and removes in FILE's part, each as
# +LINE:TEXT or -LINE:TEXT, LINE its number in the new or the old text.
changes() {  # FILE
  awk -v header="diff --git a/$1 b/$1" '
    /^diff --git / { on = $0 == header; hunk = 0; next }
    !on { next }
    /^@@ / { split($2, old_start, ","); split($3, new_start, ",")
             old = -old_start[1]; new = new_start[1] + 0; hunk = 1; next }
    !hunk { next }
    /^ / { old++; new++ }
    /^-/ { print "-" old ":" substr($0, 2); old++ }
    /^\+/ { print "+" new ":" substr($0, 2); new++ }'
}
# DIFF adds every file whole, as it is shown.
check_added() {  # DIFF WHAT
  local name
  for row in "${files[@]}"; do
    IFS='|' read -r name _ <<< "$row"
    changes "$name" < "$1" | without_reason | cmp -s - <(awk '{ print "+" NR ":" $0 }' \
      "$scratch/expected/$name") || fail "$2 does not show $name whole: $(changes "$name" < "$1" | head -5)"
  done
}
# DIFF changes one line in every file: the line of the changed byte.
check_changed() {  # DIFF WHAT
  local name line old new
  for row in "${edits[@]}"; do
    IFS='|' read -r name _ _ line old new <<< "$row"
    [ "$(changes "$name" < "$1")" = "-$line:$old"$'\n'"+$line:$new" ] ||
      fail "$2 does not show the changed line $line of $name: $(changes "$name" < "$1" | head -5)"
  done
}
# A git command that must run to its end: status 0, nothing on standard error.
git_to() {  # OUT ARGS...
  local out=$1
  shift
  git "$@" > "$out" 2> "$scratch/git.err" || fail "git $* stopped with status $?: $(head -3 "$scratch/git.err")"
  [ ! -s "$scratch/git.err" ] || fail "git $*: $(head -3 "$scratch/git.err")"
}

# git: the files added and committed, one byte changed in each and committed.
mkdir "$scratch/repo"
cd "$scratch/repo"
git init -q
strict_bash "the git recipe" "$git_lines" || fail "the git recipe failed"
for row in "${files[@]}"; do
  IFS='|' read -r name fixture _ <<< "$row"
  cp "$source/tests/fixtures/$fixture" "./$name"
done
git add -A
git_to added.diff diff --cached
check_added added.diff "git diff --cached"
git -c user.name=test -c user.email=test@example.org commit -q -m pictures
for row in "${edits[@]}"; do
  IFS='|' read -r name offset byte _ <<< "$row"
  printf %b "\\$byte" | dd of="./$name" bs=1 seek="$offset" conv=notrunc status=none
done
git_to changed.diff diff
check_changed changed.diff "git diff"
git -c user.name=test -c user.email=test@example.org commit -q -a -m "one byte changed in each"
git_to added.diff show HEAD~1
check_added added.diff "git show HEAD~1"
git_to changed.diff show HEAD
check_changed changed.diff "git show HEAD"
git_to log.diff log -p
awk '/^commit [0-9a-f]+$/ { n++ } { print > ("log." n ".diff") }' log.diff
check_changed log.1.diff "git log -p"
check_added log.2.diff "git log -p"
[ ! -e log.3.diff ] || fail "git log -p shows more than two commits"
if PATH=$without_programs command -v bitmaptext > /dev/null; then
  echo "git and less: the cases without bitmaptext are not run: it is installed on the PATH"
  no_converter=
else
  no_converter=yes
  # Without the converter, git stops and says what is missing, rather than show no change.
  PATH=$without_programs git show HEAD > /dev/null 2> "$scratch/git.err" &&
    fail "git show succeeds without bitmaptext"
  grep -q 'bitmaptext: .*not found' "$scratch/git.err" ||
    fail "git show without bitmaptext does not say so: $(head -3 "$scratch/git.err")"
fi

# less, as the user starts it from a new interactive shell, which reads ~/.bashrc: the
# recipe run in the home, and the files there beside a text, a compressed text and a
# picture under a name that is not *.bin.
cd "$home"
strict_bash "the less recipe" "$less_lines" || fail "the less recipe failed"
for row in "${files[@]}"; do
  IFS='|' read -r name fixture _ <<< "$row"
  cp "$source/tests/fixtures/$fixture" "./$name"
done
printf 'a line of text\nand another\n' > notes.txt
gzip -c notes.txt > notes.txt.gz
cp "$source/tests/fixtures/one-picture.bin" picture.dat
# The shell is interactive without a terminal, and says that job control is off; the "y"
# answers less's question whether to show a binary file anyway.
user_less() {  # FILE PATH
  env -i HOME="$home" PATH="$2" SHELL=/bin/bash TERM=xterm \
    bash -i -c 'cd && less -- "$1"' bash "$1" <<< y 2> "$scratch/less.err" ||
    fail "less $1 stopped with status $?: $(head -3 "$scratch/less.err")"
  ! grep -v -e '^bash: cannot set terminal process group' -e '^bash: no job control' \
    "$scratch/less.err" >&2 || fail "less $1 wrote the above on standard error"
}
for row in "${files[@]}"; do
  IFS='|' read -r name _ <<< "$row"
  user_less "$name" "$PATH" | without_reason | cmp -s - "$scratch/expected/$name" ||
    fail "less $name does not show it as its pictures and the rest in hex"
done
# Other files, and *.bin files without the converter, show as lesspipe alone shows them.
mkdir "$scratch/filtered" "$scratch/lesspipe"
others=(notes.txt notes.txt.gz picture.dat)
for name in "${others[@]}"; do user_less "$name" "$PATH" > "$scratch/filtered/$name"; done
[ -z "$no_converter" ] || user_less font.bin "$without_programs" > "$scratch/filtered/font.bin"
mv .lessfilter lessfilter.aside
for name in "${others[@]}"; do user_less "$name" "$PATH" > "$scratch/lesspipe/$name"; done
[ -z "$no_converter" ] || user_less font.bin "$without_programs" > "$scratch/lesspipe/font.bin"
mv lessfilter.aside .lessfilter
for name in "${others[@]}" ${no_converter:+font.bin}; do
  cmp -s "$scratch/filtered/$name" "$scratch/lesspipe/$name" ||
    fail "less $name does not leave it to lesspipe"
done
cmp -s "$scratch/filtered/notes.txt" notes.txt || fail "less notes.txt does not show the text"
cmp -s "$scratch/filtered/notes.txt.gz" notes.txt || fail "lesspipe no longer unpacks notes.txt.gz"
# In a terminal, where the file fits on the screen: less shows it and ends (-F), and leaves
# what it showed there (-X).
if script -qec true /dev/null > /dev/null 2>&1; then
  env -i HOME="$home" PATH="$PATH" SHELL=/bin/bash TERM=xterm LINES=60 COLUMNS=100 \
    timeout 60 script -qec "bash -ic 'cd && less -F -X -- one-picture.bin'" /dev/null \
    < /dev/null > "$scratch/terminal" || fail "less in a terminal stopped with status $?"
  tr -d '\r' < "$scratch/terminal" | sed 's/\x1b[[?0-9;]*[A-Za-z]//g; s/\x1b[=>]//g' |
    cmp -s - "$source/examples/smiley.txt" || fail "less in a terminal does not show the picture"
else
  echo "git and less: the terminal case is not run: no pseudo-terminal"
fi
echo "git and less: every picture and the rest in hex of 6 files, in git diff, show and log -p, and in less"
