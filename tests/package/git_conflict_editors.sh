#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A merge conflict in a font (a file of pictures, then a console font with the fonts' git
# recipe), resolved in Vim and in Emacs, all three set up as the README's recipes say: git merge names the conflicting glyph in one line; the editor opens the font
# as its text with git's markers; a save is refused at the first marker and leaves the file
# as it was; the conflict resolved in the editor, the save packs the font; and the commit
# stores the packed bytes. Beside it, the same conflict in the same text as a plain file,
# which the editor saves with its markers, as it saves any text: refusing that save is what
# the font does differently, on purpose.
# usage: git_conflict_editors.sh SOURCE_DIR BIN_DIR VIMFILES LISP_DIR
#   BIN_DIR holds bitmaptext; VIMFILES is the 'packpath' folder that holds
#   pack/bitmaptext/opt/bitmaptext; LISP_DIR holds bitmaptext.el.
#   Exits 77, "skipped", without git, vim or emacs.
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
source=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) vimfiles=$(cd "$3" && pwd) lisp=$(cd "$4" && pwd)
for tool in git vim emacs; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
editor=
fail() { echo "git conflict${editor:+ in $editor}: $*" >&2; exit 1; }
export PATH=$bin:$PATH
[ "$(command -v bitmaptext)" = "$bin/bitmaptext" ] || fail "bitmaptext is not in $bin"
scratch=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
# git reads no configuration but the repository's, and names its own commits.
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org GIT_MERGE_AUTOEDIT=no
unset XDG_CONFIG_HOME

# The README's recipes as written: git's in the repository, Vim's in the vimrc after the
# package's folder as the one 'packpath' entry, Emacs's in the init file after the library's
# folder on the load path.
# shellcheck source=readme_recipe.sh
. "$source/tests/package/readme_recipe.sh"
git_lines=$(recipe "in git" "$source") vim_lines=$(recipe "in vim" "$source")
emacs_lines=$(recipe "in emacs" "$source")
[ -n "$git_lines" ] && [ -n "$vim_lines" ] && [ -n "$emacs_lines" ] ||
  fail "the README lacks the git, Vim or Emacs recipe"
printf '%s\n' "set packpath=$vimfiles" "$vim_lines" > "$scratch/vimrc"
printf '%s\n' "(add-to-list 'load-path \"$lisp\")" "$emacs_lines" > "$scratch/init.el"

# vim_edit FILE COMMAND... and emacs_edit FILE FORM...: edit FILE in the editor in batch
# mode, run the commands, and quit. Report(key, value) in Vim and (report KEY VALUE) in
# Emacs leave a line "key=value" in $scratch/report; (fails FORM) gives the message of the
# error FORM signals, or "none".
vim_edit() {
  local file=$1
  shift
  printf '%s\n' 'function Report(key, value)' \
    '  call writefile([a:key . "=" . a:value], "'"$scratch"'/report", "a")' 'endfunction' \
    "$@" 'call Report("done", 1)' 'qall!' > "$scratch/commands.vim"
  rm -f "$scratch/report"
  timeout 120 vim -Nu "$scratch/vimrc" -i NONE --not-a-term -c "source $scratch/commands.vim" \
    "$file" < /dev/null > "$scratch/editor.out" 2>&1 || true
  [ "$(report "done")" = 1 ] || fail "vim did not run the commands on $file: $(cat "$scratch/editor.out")"
}
emacs_edit() {
  local file=$1
  shift
  {
    echo "(defun report (key value)"
    echo "  (let ((coding-system-for-write 'utf-8-unix))"
    echo "    (write-region (format \"%s=%s\\n\" key value) nil \"$scratch/report\" t 'silent)))"
    echo "(defmacro fails (form)"
    echo "  \`(condition-case err (progn ,form \"none\") (error (error-message-string err))))"
    echo "(find-file \"$file\")"
    printf '%s\n' "$@" '(report "done" 1)'
  } > "$scratch/case.el"
  rm -f "$scratch/report"
  timeout 120 emacs --batch -Q -l "$scratch/init.el" -l "$scratch/case.el" < /dev/null \
    > "$scratch/editor.out" 2>&1 || true
  [ "$(report "done")" = 1 ] || fail "emacs did not run the forms on $file: $(cat "$scratch/editor.out")"
}
report() { sed -n "s/^$1=//p" "$scratch/report" | tail -1; }

# open_and_save FILE: reports what the buffer holds (kind), and in Vim any error left by
# opening it; writes its text to $scratch/opened, and saves it as if changed: the save's
# error, the cursor's line and whether the buffer is still modified.
open_and_save() {
  case $editor in
    vim) vim_edit "$1" 'call Report("opening", empty(v:errmsg) ? "none" : v:errmsg)' \
      'call Report("kind", get(b:, "bitmaptext", "plain"))' \
      "call writefile(getline(1, '\$'), '$scratch/opened')" 'set modified' 'write' \
      'call Report("error", empty(v:errmsg) ? "none" : v:errmsg)' \
      'call Report("line", line("."))' 'call Report("modified", &modified ? "yes" : "no")' ;;
    emacs) emacs_edit "$1" '(report "kind" (or bitmaptext--kind "plain"))' \
      "(let ((coding-system-for-write 'no-conversion))
         (write-region nil nil \"$scratch/opened\" nil 'silent))" \
      '(set-buffer-modified-p t)' '(report "error" (fails (save-buffer)))' \
      '(report "line" (line-number-at-pos))' \
      '(report "modified" (if (buffer-modified-p) "yes" "no"))' ;;
  esac
}
# resolve_and_save FILE LINE: keeps their side of the conflict whose first marker is on
# LINE (deletes the markers and our rows between them), and saves: the save's error.
resolve_and_save() {
  local ours_end=$(($2 + 2)) theirs_end=$(($2 + 4))
  case $editor in
    vim) vim_edit "$1" "silent ${theirs_end}delete | silent $2,${ours_end}delete" 'write' \
      'call Report("error", empty(v:errmsg) ? "none" : v:errmsg)' ;;
    emacs) emacs_edit "$1" "(dolist (line (list $theirs_end $ours_end $(($2 + 1)) $2))
         (goto-char (point-min)) (forward-line (1- line))
         (delete-region (point) (line-beginning-position 2)))" \
      '(report "error" (fails (save-buffer)))' ;;
  esac
}

# resolve_in_editors FONT TEXT CONFLICT SAID: in Vim and then in Emacs, git merges theirs
# into ours ($ours_commit), which conflict in FONT and in the same text as a plain file TEXT
# on line CONFLICT, git merge's line about FONT starting with SAID; each file is opened,
# saved, resolved (theirs kept) and saved again in the editor, as $scratch/resolved-FILE
# expects; then the merge is committed, FONT as the packed font.
resolve_in_editors() {
  local font=$1 text=$2 conflict=$3 said=$4 file where
  for editor in vim emacs; do
    git reset -q --hard "$ours_commit"
    if git merge theirs > "$scratch/merge.out" 2> "$scratch/merge.err"; then
      fail "the conflict merges cleanly"
    fi
    [[ "$(grep '^bitmaptext: ' "$scratch/merge.err")" == "$said"* ]] ||
      fail "git merge does not name the glyph in one line: $(cat "$scratch/merge.err")"
    [ "$(git ls-files -u | wc -l)" = 6 ] || fail "$font and $text are not both left unmerged"
    for file in "$font" "$text"; do
      cp "$file" "$scratch/conflicted"
      sed -n "${conflict}p" "$scratch/conflicted" | grep -q '^<<<<<<< ' ||
        fail "$file: no conflict marker on line $conflict"
      # git diff shows the conflict as text, markers and all (the textconv shows the text as
      # it is), as it shows the text file's.
      git diff -- "$file" > "$scratch/diff"
      grep -q '^++<<<<<<< ' "$scratch/diff" || fail "$file: git diff shows no marker: $(cat "$scratch/diff")"
      # The buffer holds the text with the markers. A save is refused for the font, naming
      # the marker's line, and the file is as it was; the text file is saved with its markers.
      open_and_save "$file"
      cmp -s "$scratch/opened" "$scratch/conflicted" || fail "$file: the buffer is not its text"
      [ "$editor" = emacs ] || [ "$(report opening)" = none ] ||
        fail "$file: opening it leaves an error: $(report opening)"
      cmp -s "$file" "$scratch/conflicted" || fail "$file: the first save changed it"
      if [ "$file" = "$font" ]; then
        # Vim names the file as it was given; Emacs by its full name, under HOME (the
        # scratch folder) as "~".
        where=$file
        [ "$editor" = emacs ] && where=\~/${PWD#"$scratch"/}/$file
        [ "$(report kind)" = text ] || fail "$file: opened as $(report kind), not as its text"
        [ "$(report error)" = "$where:$conflict:1: a merge conflict marker is left in the text; not written" ] ||
          fail "$file: a save with markers: $(report error)"
        [ "$(report line),$(report modified)" = "$conflict,yes" ] ||
          fail "$file: after the refused save, the cursor's line and modified: $(report line),$(report modified)"
      else
        [ "$(report error),$(report modified)" = none,no ] ||
          fail "$file: the text file is not saved: $(report error), modified $(report modified)"
      fi
      # Resolved in the editor, the save writes: the font packed, the text as it reads.
      resolve_and_save "$file" "$conflict"
      [ "$(report error)" = none ] || fail "$file: the resolved save: $(report error)"
      cmp -s "$file" "$scratch/resolved-$file" || fail "$file: the resolved save is not what was expected"
    done
    git add "$font" "$text"
    git commit -q --no-edit || fail "the resolved merge cannot be committed"
    git cat-file blob "HEAD:$font" | cmp -s - "$scratch/resolved-$font" ||
      fail "the commit does not store the packed font"
    git cat-file blob "HEAD:$font" | bitmaptext show > "$scratch/shown.txt" ||
      fail "bitmaptext show fails on the committed font"
    git cat-file blob "HEAD:$text" | cmp -s - "$scratch/shown.txt" ||
      fail "the committed font does not show as the committed text"
    [ -z "$(git status --porcelain)" ] || fail "not clean after the commit: $(git status --short)"
  done
  editor=
}

# The font, its text, and the same text as a plain file beside it. Glyph G (from 0) has its
# row R (from 0) on line 17 G + 2 + R of the text.
bitmaptext show "$source/tests/fixtures/font.bin" > "$scratch/font.txt"
row() { echo $((17 * $1 + 2 + $2)); }  # GLYPH ROW
mkdir "$scratch/repo"
cd "$scratch/repo"
git init -q -b base
strict_bash "the git recipe" "$git_lines" || fail "the git recipe failed"
cp "$source/tests/fixtures/font.bin" font.bin
cp "$scratch/font.txt" font.txt
git add -A
git commit -q -m font

# Both sides change row 5 of glyph 66 (picture 67) differently; ours changes glyph 10 and
# theirs glyph 200 besides, which merge. Each edit is made to the text and to the font.
conflict=$(row 66 5)
ours_edit="$(row 10 1)s/.*/#......./;${conflict}s/.*/#######./"
theirs_edit="$(row 200 5)s/.*/.#.#.#.#/;${conflict}s/.*/.#######/"
side() {  # BRANCH SCRIPT TEXT FONT
  git checkout -q -B "$1" base
  sed "$2" "$3" > font.txt
  bitmaptext pack font.txt > "$4"
  git commit -q -a -m "$1"
}
side theirs "$theirs_edit" "$scratch/font.txt" font.bin
side ours "$ours_edit" "$scratch/font.txt" font.bin
ours_commit=$(git rev-parse HEAD)
# Theirs kept at the conflict: the text, and the font packed from it, expected after the
# resolved saves.
sed "$ours_edit"$'\n'"$theirs_edit" "$scratch/font.txt" > "$scratch/resolved-font.txt"
bitmaptext pack "$scratch/resolved-font.txt" > "$scratch/resolved-font.bin"

resolve_in_editors font.bin font.txt "$conflict" \
  "bitmaptext: font.bin: picture 67 (line $conflict) has conflicting changes"

# The same in a console font and its text beside it, where Debian's console fonts are
# installed, with the fonts' git recipe after the README's, and the fonts' patterns in the
# editors as docs/fonts.md gives them: the merge leaves the font's text with markers around
# the row in conflict, of glyph 2, and the resolved font is committed as its bytes.
lat15=/usr/share/consolefonts/Lat15-Fixed16.psf.gz fonts_tried=
if [ -f "$lat15" ]; then
  fonts_tried="; the same in a console font"
  font_lines=$(recipe "fonts in git" "$source")
  [ -n "$font_lines" ] || fail "docs/fonts.md lacks the fonts' git recipe"
  echo 'BitmaptextFiles *.psf,*.psfu,*.bdf' >> "$scratch/vimrc"
  echo "(bitmaptext-files \"\\\\.psfu?\\\\'\" \"\\\\.bdf\\\\'\")" >> "$scratch/init.el"
  mkdir "$scratch/psf-repo"
  cd "$scratch/psf-repo"
  git init -q -b base
  strict_bash "the git recipe" "$git_lines" || fail "the git recipe failed"
  strict_bash "the fonts' git recipe" "$font_lines" || fail "the fonts' git recipe failed"
  gunzip -c "$lat15" > font.psf
  bitmaptext show font.psf > "$scratch/psf.txt"
  cp "$scratch/psf.txt" font.txt
  git add -A
  git commit -q -m font
  conflict=26
  side theirs "${conflict}s/.*/.#######/" "$scratch/psf.txt" font.psf
  side ours "${conflict}s/.*/#######./" "$scratch/psf.txt" font.psf
  ours_commit=$(git rev-parse HEAD)
  sed "${conflict}s/.*/.#######/" "$scratch/psf.txt" > "$scratch/resolved-font.txt"
  bitmaptext pack "$scratch/resolved-font.txt" > "$scratch/resolved-font.psf"
  resolve_in_editors font.psf font.txt "$conflict" "bitmaptext: font.psf: glyph 2 (line $conflict"
fi
editor=
echo "git conflict: in Vim and in Emacs, named by git merge, opened as text with markers," \
  "its save refused, resolved and packed, committed as packed bytes; beside a text file$fonts_tried"
