#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Edits the shared files of pictures in Emacs (batch mode, the real editor) with the library
# set up as the README's recipe writes it: each is visited as its text, or as its bytes when
# it is not wholly pictures; a save without a change gives the same bytes; one changed pixel
# changes one bit; a text that does not pack leaves the file as it was and the buffer as the
# user left it; a new file packs on its first save; a write that fails part-way puts the file
# back; and, beside the same steps on the text as a plain file, reverts, automatic saves, strict
# saves, diffs, failure paths, a conflict left by git (in a file of pictures, a PSF and a BDF)
# and the package headers.
# usage: emacs.sh SOURCE_DIR BIN_DIR LISP_DIR
#   BIN_DIR holds bitmaptext; LISP_DIR holds bitmaptext.el. Exits 77, "skipped", without emacs.
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
source=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) lisp=$(cd "$3" && pwd)
command -v emacs > /dev/null || { echo "skipped: emacs is missing"; exit 77; }
export PATH=$bin:$PATH
scratch=$(mktemp -d)
trap 'for d in "$scratch/small" "$scratch/tmp"; do umount "$d" 2> /dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
fail() { echo "emacs: $*" >&2; exit 1; }
fixtures=$source/tests/fixtures
. "$source/tests/editors/common.sh"

# The library compiles without a warning (a call to a function that does not exist, say).
cp "$lisp/bitmaptext.el" "$scratch/"
emacs --batch -Q --eval '(setq byte-compile-error-on-warn t)' -f batch-byte-compile \
  "$scratch/bitmaptext.el" < /dev/null > "$scratch/compile.out" 2>&1 ||
  fail "bitmaptext.el does not compile cleanly: $(cat "$scratch/compile.out")"

# The user's init file: the library's folder on the load path (where Debian's site-lisp puts
# it), then the README's lines.
recipe_lines=$(recipe "in emacs" "$source/README.md")
[ -n "$recipe_lines" ] || fail "the README has no Emacs recipe"
# And the fonts' patterns, as docs/fonts.md gives them.
{ echo "(add-to-list 'load-path \"$lisp\")"; echo "$recipe_lines"
  echo "(bitmaptext-files \"\\\\.psfu?\\\\'\" \"\\\\.bdf\\\\'\")"; } > "$scratch/init.el"

# emacs_edit FILE FORM...: visits FILE in Emacs, evaluates the forms, and exits. A form may
# call (report KEY VALUE) to leave a line "KEY=VALUE" in $scratch/report; (fails FORM) gives
# the message of the error FORM signals, or "none".
emacs_edit() {
  local file=$1
  shift
  {
    echo "(defun report (key value)"
    echo "  (let ((coding-system-for-write 'utf-8-unix))"
    echo "    (write-region (format \"%s=%s\\n\" key value) nil \"$scratch/report\" t 'silent)))"
    echo "(defmacro fails (form)"
    echo "  \`(condition-case err (progn ,form \"none\") (error (error-message-string err))))"
    echo "(defun bytes-to (file)"
    echo "  (let ((coding-system-for-write 'no-conversion)) (write-region nil nil file nil 'silent)))"
    # Backups beside files in the scratch folder too, as beside a user's own files, and a
    # user who asks for a newline at the end of every file.
    echo "(setq backup-enable-predicate (lambda (_name) t))"
    echo "(setq-default require-final-newline t)"
    echo "(find-file \"$file\")"
    printf '%s\n' "$@" '(report "done" 1)'
  } > "$scratch/case.el"
  rm -f "$scratch/report"
  timeout 120 emacs --batch -Q -l "$scratch/init.el" -l "$scratch/case.el" < /dev/null \
    > "$scratch/emacs.out" 2>&1 || true
  [ "$(report done)" = 1 ] || fail "emacs did not run the forms on $file: $(cat "$scratch/emacs.out")"
}
report() { sed -n "s/^$1=//p" "$scratch/report" | tail -1; }

cd "$scratch"
for name in one-picture font trailing-bytes truncated not-a-picture; do
  cp "$fixtures/$name.bin" "$name.bin"
  chmod 640 "$name.bin"
  shown=0
  bitmaptext show "$name.bin" > expected.txt 2> /dev/null || shown=$?
  # Visit: the text as the converter shows it (or the bytes), nothing to undo; then a save
  # without a change writes the same bytes.
  emacs_edit "$name.bin" '(report "kind" bitmaptext--kind)' '(report "mode" major-mode)' \
    '(report "undo" (fails (undo)))' '(report "modified" (buffer-modified-p))' '(bytes-to "opened")' \
    '(set-buffer-modified-p t)' '(save-buffer)' '(report "saved" (buffer-modified-p))'
  [[ "$(report undo)" == "No further undo information"* ]] &&
    [ "$(report modified)" = nil ] || fail "$name.bin: visiting it is an undo step: $(report undo)"
  [ "$(report saved)" = nil ] || fail "$name.bin: still modified after a save"
  cmp -s "$name.bin" "$fixtures/$name.bin" || fail "$name.bin: a save without a change changed it"
  [ "$(stat -c %a "$name.bin")" = 640 ] || fail "$name.bin: a save changed its permissions"
  if [ "$shown" = 0 ]; then
    [ "$(report kind),$(report mode)" = "text,bitmaptext-mode" ] ||
      fail "$name.bin: not visited as text"
    cmp -s opened expected.txt || fail "$name.bin: the buffer is not what bitmaptext shows"
  else
    [ "$(report kind),$(report mode)" = "raw,fundamental-mode" ] ||
      fail "$name.bin: not visited as its bytes"
    cmp -s opened "$fixtures/$name.bin" || fail "$name.bin: the buffer is not the file's bytes"
    why=$(bitmaptext show "$scratch/$name.bin" 2>&1 > /dev/null || true)
    grep -qxF "$why; opened as it is" emacs.out ||
      fail "$name.bin: the message is not why: $(cat emacs.out)"
  fi
done

# Highlighting: the header line, a set pixel and a clear one each in a face of its own.
emacs_edit font.bin '(font-lock-ensure)' \
  '(dolist (line (list 1 2 3))
     (goto-char (point-min))
     (forward-line (1- line))
     (report line (get-text-property (point) (quote face))))' \
  '(report "set" (face-attribute (quote bitmaptext-set) :inverse-video))'
[ "$(report 1),$(report 2),$(report 3)" = "bitmaptext-header,bitmaptext-set,bitmaptext-clear" ] ||
  fail "highlighting: $(cat report)"
[ "$(report set)" = t ] || fail "set pixels are not shown as blocks"
# Rows of 32768 pixels, the window scrolled to their end: redisplay has faces put on the
# columns it shows (and some to scroll into), not on the whole rows.
{ echo "0 3 4096 0 0 0 0 0"; for row in 1 2 3; do printf '#.%.0s' $(seq 16384); echo; done; } > wide.txt
bitmaptext pack wide.txt > wide.bin
emacs_edit wide.bin '(set-window-buffer nil (current-buffer))' '(font-lock-mode 1)' \
  '(set-window-hscroll nil 30000)' \
  '(let ((bitmaptext--for-display t)) (font-lock-fontify-region (point-min) (point-max)))' \
  '(goto-char (point-min))' '(forward-line 2)' \
  '(report "faces" (list (get-text-property (+ (point) 30005) (quote face))
     (get-text-property (point) (quote face))
     (let ((count 0)) (dotimes (column 32768)
       (when (get-text-property (+ (point) column) (quote face)) (setq count (1+ count))))
       (< count 1000))))'
[ "$(report faces)" = "(bitmaptext-clear nil t)" ] || fail "wide rows: faces $(report faces)"

# One pixel of glyph 200 (row 5, column 3): exactly that bit of the file changes, saved in
# place and saved through a scratch file renamed over it (`file-precious-flag').
for precious in nil t; do
  emacs_edit font.bin "(setq file-precious-flag $precious)" "(forward-line $((200 * 17 + 5)))" \
    '(forward-char 3)' \
    '(let ((pixel (if (eq (char-after) ?#) "." "#"))) (delete-char 1) (insert pixel))' \
    '(save-buffer)' '(report "modified" (buffer-modified-p))'
  changes=$(cmp -l font.bin "$fixtures/font.bin" || true)
  read -r offset new old <<< "$changes"
  [ "$(wc -l <<< "$changes")" = 1 ] && [ "$offset" = $((200 * 32 + 16 + 4 + 1)) ] &&
    [ $((8#$new ^ 8#$old)) = $((0x80 >> 3)) ] ||
      fail "precious $precious: one pixel changed these bytes: $changes"
  [ "$(report modified)" = nil ] || fail "precious $precious: the buffer is still modified"
  grep -qxF "Wrote $scratch/font.bin" emacs.out || fail "precious $precious: no message names the file"
  cp "$fixtures/font.bin" font.bin
done

# Texts that do not pack: glyph 3's header line broken, and a row line of glyph 3 deleted.
# The file stays as it was (the same file, no backup left beside it), the buffer keeps the
# text and stays modified, and the error is the converter's, naming the line.
bitmaptext show font.bin > font.txt
before=$(stat -c %i font.bin)
for edit in 52 53; do
  if [ $edit = 52 ]; then
    sed '52s/.*/8 16 x/' font.txt > edited.txt
    change='(progn (forward-line 51) (delete-region (point) (line-end-position)) (insert "8 16 x"))'
  else
    sed '53d' font.txt > edited.txt
    change='(progn (forward-line 52) (delete-region (point) (line-beginning-position 2)))'
  fi
  why=$(bitmaptext pack --strict edited.txt 2>&1 > /dev/null || true)
  emacs_edit font.bin "$change" '(report "error" (fails (save-buffer)))' \
    '(report "modified" (buffer-modified-p))' '(bytes-to "kept.txt")'
  cmp -s font.bin "$fixtures/font.bin" && [ "$(stat -c %i font.bin)" = "$before" ] ||
    fail "line $edit: the file changed"
  [ ! -e font.bin~ ] || fail "line $edit: a backup is left beside the file"
  cmp -s kept.txt edited.txt || fail "line $edit: the buffer does not keep the text"
  [ "$(report modified)" = t ] || fail "line $edit: the buffer is not modified"
  expected="$scratch/font.bin:${why#edited.txt:}; not written"
  [ "$(report error)" = "$expected" ] ||
    fail "line $edit: the error is not the converter's, naming the line: $(report error)"
done

# A new file: typed in the buffer, packed on its first save.
head -c 64 "$fixtures/font.bin" | bitmaptext show > two.txt
emacs_edit new.bin '(report "new" (list bitmaptext--kind major-mode (buffer-size)))' \
  '(insert-file-contents "two.txt")' '(save-buffer)'
[ "$(report new)" = "(text bitmaptext-mode 0)" ] ||
  fail "a new file is not visited as text: $(report new)"
head -c 64 "$fixtures/font.bin" | cmp -s - new.bin || fail "a new file is not packed on its first save"

# Inserting a file of pictures, and writing a region into a new file.
emacs_edit one-picture.bin '(insert-file-contents "font.bin")' \
  '(report "lines" (count-lines (point-min) (point-max)))' \
  '(write-region (point-min) (line-beginning-position 18) "glyph.bin")'
[ "$(report lines)" = $(($(wc -l < "$source/examples/smiley.txt") + 4352)) ] ||
  fail "insert-file-contents does not insert the font's text"
head -c 32 "$fixtures/font.bin" | cmp -s - glyph.bin || fail "a region is not packed into its file"

# Without the converter, nothing is visited and nothing is written over the file.
emacs_edit font.bin "(setq bitmaptext-program \"$scratch/no-such-program\")" '(revert-buffer t t)' \
  '(report "kind" bitmaptext--kind)' '(insert "8 1 1 0 0 0 0 0\n#\n")' \
  '(report "error" (fails (save-buffer)))'
[ "$(report kind)" = unread ] || fail "without the converter the file is visited: $(report kind)"
[[ "$(report error)" == *"not written over"* ]] || fail "no converter: $(report error)"
cmp -s font.bin "$fixtures/font.bin" || fail "without the converter the file was written"

# A write that fails part-way (the file system fills up) leaves the file as it was: with a
# backup made by renaming (Emacs's default), and written in place without one. The font
# doubled, its first row cleared: what is written before the disk is full differs.
if small_file_system "$scratch/small" 12k; then
  for backups in t nil; do
    cp "$fixtures/font.bin" small/font.bin
    emacs_edit small/font.bin "(setq make-backup-files $backups)" \
      '(goto-char (point-max))' '(insert-file-contents "../font.txt")' \
      '(goto-char (point-min))' '(forward-line 1)' '(delete-char 8)' '(insert "........")' \
      '(report "error" (fails (save-buffer)))' '(report "modified" (buffer-modified-p))'
    cmp -s small/font.bin "$fixtures/font.bin" ||
      fail "backups $backups: a failed write left the file changed"
    [ "$(report modified)" = t ] || fail "backups $backups: a failed write left the buffer unmodified"
    written="bitmaptext: cannot write $scratch/small/font.bin: "
    [[ "$(report error)" == "$written"*"; the file is as it was" ]] ||
      fail "backups $backups: a failed write says: $(report error)"
  done
  # The text to pack fails part-way to reach its scratch file (the temporary folder fills up):
  # nothing is written.
  small_file_system "$scratch/tmp" 64k || fail "no second small file system"
  TMPDIR=$scratch/tmp emacs_edit font.bin '(forward-line 1)' '(delete-char 8)' '(insert "........")' \
    "(call-process \"sh\" nil nil nil \"-c\" \"head -c 49152 /dev/zero > $scratch/tmp/filler\")" \
    '(report "error" (fails (save-buffer)))' '(report "modified" (buffer-modified-p))'
  cmp -s font.bin "$fixtures/font.bin" || fail "a failed scratch write changed the file"
  [ "$(report modified)" = t ] || fail "a failed scratch write left the buffer unmodified"
  [[ "$(report error)" == "bitmaptext: "*"No space left on device"*"; not written" ]] ||
    fail "a failed scratch write says: $(report error)"
else
  echo "emacs: no small file system can be made here: the failed writes are not tried"
fi

# The cases below run the same steps on the font and on its text as a plain file (font.txt),
# and expect the outcome a text file has. A question Emacs asks is recorded and answered yes.
asks='(progn (defvar questions nil)
  (dolist (asker (list (quote yes-or-no-p) (quote y-or-n-p)
                       (quote ask-user-about-supersession-threat)))
    (advice-add asker :override
                (apply-partially (lambda (name &rest _) (push name questions) t) asker))))'
plain_twin() { case $1 in *.bin) echo "${1%.bin}.txt" ;; *) echo "$1" ;; esac; }

# Revert, re-visit and auto-revert after the file changed on disk (a pixel of line 500): no
# question but the re-visit's own, point kept, only the change in the undo list, the new text.
cp "$fixtures/font.bin" font.bin
sed '500s/^#/x/; 500s/^\./#/; 500s/^x/./' font.txt > changed.txt
bitmaptext pack changed.txt > changed.bin
for how in '(revert-buffer t t)' '(find-file buffer-file-name)' \
  '(progn (require (quote autorevert)) (auto-revert-mode 1) (auto-revert-handler))'; do
  outcome=
  for file in font.bin font.txt; do
    cp "$fixtures/font.bin" font.bin
    emacs_edit "$file" "$asks" '(forward-line 300)' '(forward-char 3)' \
      '(insert "x")' '(delete-char -1)' '(set-buffer-modified-p nil)' \
      "(copy-file \"changed.${file##*.}\" \"$file\" t)" \
      "(set-file-times \"$file\" (time-add nil 10))" "$how" \
      '(report "questions" (reverse questions))' \
      '(report "point" (list (line-number-at-pos) (current-column)))' \
      '(report "undone" (apply (quote max) 0 (mapcar (lambda (entry)
         (if (stringp (car-safe entry)) (length (car entry)) 0)) buffer-undo-list)))' \
      '(report "modified" (buffer-modified-p))' '(bytes-to "reverted")'
    cmp -s reverted changed.txt || fail "$file, $how: the buffer is not the new text"
    [ "$(report undone)" -lt 100 ] || fail "$file, $how: $(report undone) characters in the undo list"
    outcome+="$(report questions) $(report point) $(report modified);"
  done
  [ "${outcome%%;*};" = "${outcome#*;}" ] && [ "$(report point)" = "(301 3)" ] ||
    fail "$how: the font and the text file differ (questions, point, modified): $outcome"
done
cp "$fixtures/font.bin" font.bin
cp font.txt font.bak && cp font.bak font.txt

# auto-save-visited-mode with a text file, a font whose text packs and one whose does not:
# the other two are saved, the one is left modified with the reason, point where it was.
cp "$fixtures/font.bin" good.bin && cp "$fixtures/font.bin" bad.bin && cp font.txt plain.txt
emacs_edit plain.txt '(auto-save-visited-mode 1)' '(insert "x")' \
  '(find-file "good.bin")' '(forward-line 1)' '(delete-char 1)' '(insert ".")' \
  '(find-file "bad.bin")' '(forward-line 1)' '(delete-char 1)' '(insert "X")' \
  '(setq point-before (point))' \
  '(report "error" (fails (dolist (timer timer-idle-list)
     (apply (timer--function timer) (timer--args timer)))))' \
  '(report "modified" (mapcar (lambda (name) (buffer-modified-p (get-buffer name)))
     (list "plain.txt" "good.bin" "bad.bin")))' '(report "moved" (- (point) point-before))'
[ "$(report error),$(report modified),$(report moved)" = "none,(nil nil t),0" ] ||
  fail "auto-save-visited-mode: $(report error), $(report modified), moved $(report moved)"
[ "$(head -c 1 plain.txt)" = x ] || fail "auto-save-visited-mode: the text file is not saved"
cmp -s bad.bin "$fixtures/font.bin" || fail "auto-save-visited-mode: a text that does not pack is written"
cmp -s good.bin "$fixtures/font.bin" && fail "auto-save-visited-mode: the font that packs is not saved"
grep -q 'bad.bin:2:1: "X" is neither' emacs.out ||
  fail "auto-save-visited-mode: no message says why: $(cat emacs.out)"
rm -f good.bin bad.bin plain.txt

# Strict saves: a text that a lenient pack would change is refused, naming the line and the
# column as the converter does, the file as it was, the buffer modified and as typed, point
# on the character named. The same edit of a text file is written.
bitmaptext show "$fixtures/font.bin" > font.txt
while IFS='|' read -r line edit column; do
  for file in font.bin font.txt; do
    cp "$fixtures/font.bin" font.bin && bitmaptext show font.bin > font.txt
    emacs_edit "$file" "(forward-line $((line - 1)))" "$edit" '(goto-char (point-min))' \
      '(report "error" (fails (save-buffer)))' '(report "modified" (buffer-modified-p))' \
      '(report "point" (list (line-number-at-pos) (1+ (current-column))))' '(bytes-to "typed")'
    if [ "$file" = font.txt ]; then
      [ "$(report error),$(report modified)" = none,nil ] && cmp -s typed font.txt ||
        fail "strict, line $line: the text file is not written: $(report error)"
      continue
    fi
    why=$(bitmaptext pack --strict typed 2>&1 > /dev/null || true)
    [ "$(report error)" = "$scratch/font.bin:${why#typed:}; not written" ] &&
      [[ "$why" == "typed:$line:"* ]] || fail "strict, line $line: $(report error)"
    cmp -s font.bin "$fixtures/font.bin" || fail "strict, line $line: the file changed"
    [ "$(report modified)" = t ] || fail "strict, line $line: the buffer is not modified"
    [ "$(report point)" = "($line $column)" ] || fail "strict, line $line: point is at $(report point)"
    printf '%s\n' "$why" > why.txt
    bitmaptext pack typed > /dev/null 2>&1 || [ "$line" = 52 ] ||
      fail "strict, line $line: the lenient pack refuses it too"
  done
done <<'END'
2|(progn (forward-char 3) (delete-char 1) (insert "X"))|4
3|(progn (forward-char 2) (delete-char 1) (insert "é"))|3
4|(progn (forward-char 1) (delete-char 1) (insert " ")) (forward-char 4) (insert "é")|2
5|(progn (end-of-line) (insert "#"))|9
35|(progn (end-of-line) (insert " 9"))|19
52|(progn (delete-region (point) (line-end-position)) (insert "8 16 x"))|6
END
bitmaptext show "$fixtures/font.bin" > font.txt

# The diffs of the buffer with its file: the texts' lines, as for the text file.
for file in font.bin font.txt; do
  cp "$fixtures/font.bin" font.bin
  emacs_edit "$file" '(forward-line 200)' '(delete-char 1)' '(insert "x")' \
    '(diff-buffer-with-file)' '(with-current-buffer "*Diff*"
       (write-region nil nil "diff.out" nil (quote silent)))'
  grep '^[-+][^-+]' diff.out > "diff.$file" || fail "$file: diff-buffer-with-file shows no lines"
done
cmp -s diff.font.bin diff.font.txt || fail "diff-buffer-with-file: $(cat diff.font.bin)"

# Ediff of two fonts, as of their texts.
for pair in "font.bin changed.bin" "font.txt changed.txt"; do
  set -- $pair
  emacs_edit "$1" '(setq ediff-window-setup-function (quote ediff-setup-windows-plain))' \
    "(ediff-files \"$1\" \"$2\")" \
    '(report "differences" (with-current-buffer "*Ediff Control Panel*"
       (list ediff-number-of-differences
             (let ((start (ediff-get-diff-posn (quote A) (quote beg) 0)))
               (with-current-buffer ediff-buffer-A (line-number-at-pos start))))))'
  echo "$(report differences)" > "ediff.$1"
done
[ "$(cat ediff.font.bin)" = "(1 500)" ] && cmp -s ediff.font.bin ediff.font.txt ||
  fail "ediff-files: $(cat ediff.font.bin) differences for the fonts, $(cat ediff.font.txt) for the texts"

# C-x v = under git, with the README's git recipe and vc-git-diff-switches asking git to apply
# it: the texts' lines, as for the text file.
if command -v git > /dev/null; then
  mkdir repo && cp "$fixtures/font.bin" repo/font.bin && cp font.txt repo/font.txt
  (cd repo && git init -q && eval "$(recipe "in git" "$source/README.md")" &&
    git add . && git -c user.name=t -c user.email=t@example.org commit -qm fonts) ||
    fail "no git repository"
  for file in font.bin font.txt; do
    emacs_edit "repo/$file" "(setq vc-git-diff-switches '(\"--textconv\"))" '(forward-line 200)' \
      '(let ((pixel (if (eq (char-after) ?#) "." "#"))) (delete-char 1) (insert pixel))' \
      '(save-buffer)' '(vc-diff nil)' '(with-current-buffer "*vc-diff*"
         (write-region nil nil "../vc.out" nil (quote silent)))'
    grep '^[-+][^-+]' vc.out > "vc.$file" || fail "$file: C-x v = shows no lines: $(cat vc.out)"
  done
  cmp -s vc.font.bin vc.font.txt || fail "C-x v =: $(cat vc.font.bin)"
  # C-x v ~ shows the revision as its text, and vc-ediff compares the texts.
  for file in font.bin font.txt; do
    emacs_edit "repo/$file" '(setq ediff-window-setup-function (quote ediff-setup-windows-plain))' \
      '(with-current-buffer (vc-find-revision buffer-file-name "HEAD") (bytes-to "../revision"))' \
      '(vc-ediff nil)' \
      '(report "differences" (with-current-buffer "*Ediff Control Panel*" ediff-number-of-differences))'
    cmp -s revision font.txt && [ "$(report differences)" = 1 ] ||
      fail "$file: C-x v ~ and vc-ediff: $(report differences) differences, revision $(head -c 40 revision)"
  done
fi

# What Emacs does around a visit and a save, for a font and for its text as a plain file.
bitmaptext show "$fixtures/font.bin" > font.txt
sed '2y/#./.#/' font.txt > flipped.txt
bitmaptext pack flipped.txt > flipped.bin
flip='(progn (goto-char (point-min)) (forward-line 1)
  (let ((row (buffer-substring (point) (line-end-position))))
    (delete-region (point) (line-end-position))
    (insert (replace-regexp-in-string "[#.]" (lambda (c) (if (equal c "#") "." "#")) row))))'
for ext in bin txt; do
  # Visited while cut short (its bytes, for the font), then whole again: a revert reads it as
  # a visit does; and a revert that keeps the mode into bytes again adds no newline.
  cp "$fixtures/font.bin" font.bin
  head -c 100 "font.$ext" > cut.$ext
  emacs_edit cut.$ext "(copy-file \"font.$ext\" \"cut.$ext\" t)" '(revert-buffer t t)' \
    '(report "kind" (list bitmaptext--kind major-mode))' '(bytes-to "reverted")' \
    "(copy-file \"$fixtures/not-a-picture.bin\" \"cut.$ext\" t)" '(revert-buffer t t t)' \
    '(set-buffer-modified-p t)' '(save-buffer)'
  [ "$(report kind)" = "$([ $ext = bin ] && echo "(text bitmaptext-mode)" || echo "(nil text-mode)")" ] &&
    cmp -s reverted font.txt || fail "cut.$ext, whole again: reverted as $(report kind)"
  cmp -s cut.$ext "$fixtures/not-a-picture.bin" ||
    [ $ext = txt ] || fail "cut.$ext: a save of its bytes changed them"
  # Renamed (as Dired's R does) or given another file's name: saved as the file was, packed
  # for a font; written anew as text into a file that is not there.
  cp "$fixtures/font.bin" font.bin && cp "$fixtures/font.bin" other.bin
  cp font.bin font.dat && cp font.txt other.txt && rm -f new.dat
  for how in '(progn (rename-file buffer-file-name "renamed.dat" t) (set-visited-file-name "renamed.dat" nil t))' \
    "(set-visited-file-name \"other.${ext/bin/dat}\")"; do
    [ $ext = bin ] && cp font.bin other.dat
    cp "font.$ext" "p.$ext"
    emacs_edit "p.$ext" "$how" "$flip" '(report "error" (fails (save-buffer)))' \
      '(report "file" (file-name-nondirectory buffer-file-name))'
    cmp -s "$(report file)" "flipped.$ext" || fail "p.$ext, $how: not saved as before: $(report error)"
  done
  cp "font.$ext" "p.$ext"
  emacs_edit "p.$ext" '(write-file "new.dat")'
  cmp -s new.dat font.txt || fail "p.$ext: write-file into a new file does not write the text"
  # process-file with the file as its input gives the program the bytes, as call-process does.
  emacs_edit "font.$ext" "(report \"process\" (list (process-file \"cmp\" \"font.$ext\" nil nil \"-\" \"$fixtures/font.bin\")
     (call-process \"cmp\" \"font.$ext\" nil nil \"-\" \"$fixtures/font.bin\")))"
  [ "$(report process)" = "$([ $ext = bin ] && echo "(0 0)" || echo "(1 1)")" ] ||
    fail "font.$ext: process-file and call-process read $(report process)"
  # ediff-files leaves no copy behind.
  rm -rf tmp-ediff && mkdir tmp-ediff
  cp "$fixtures/font.bin" font.bin
  TMPDIR=$scratch/tmp-ediff emacs_edit "font.$ext" \
    '(setq ediff-window-setup-function (quote ediff-setup-windows-plain))' \
    "(ediff-files \"font.$ext\" \"changed.$ext\")" \
    '(report "differences" (with-current-buffer "*Ediff Control Panel*" ediff-number-of-differences))'
  [ "$(report differences)" = 1 ] && [ -z "$(ls tmp-ediff)" ] ||
    fail "font.$ext: ediff-files found $(report differences) differences and left $(ls tmp-ediff)"
done
cp "$fixtures/font.bin" font.bin

# A member of a zip archive, a font or other bytes, is saved into the archive and copied out
# as its bytes, beside a member of text.
if command -v zip > /dev/null && command -v unzip > /dev/null; then
  for member in font.bin not-a-picture.bin font.txt; do
    rm -rf zipped && mkdir zipped && cp "$fixtures/font.bin" "$fixtures/not-a-picture.bin" font.txt zipped/
    (cd zipped && zip -q ../fonts.zip "$member")
    emacs_edit fonts.zip "(archive-extract)" '(goto-char (point-max))' \
      '(set-buffer-modified-p t)' '(report "saved" (fails (save-buffer)))' \
      '(kill-buffer)' "(archive-copy-file \"$member\" \"$scratch/out-$member\")"
    unzip -p fonts.zip "$member" | cmp -s - "zipped/$member" && cmp -s "out-$member" "zipped/$member" ||
      fail "the archive's $member: saved or copied out changed: $(report saved)"
    rm -f fonts.zip "out-$member"
  done
fi

# Failure paths, each beside the text file: with a temporary folder that cannot be used a
# visit still visits the file (saying why in one line); find-file-visit-truename visits a
# link's target by its name; a FIFO opens empty, read once.
for ext in bin txt; do
  TMPDIR=$scratch/no-such-folder emacs_edit "font.$ext" \
    '(report "visits" (list (file-name-nondirectory buffer-file-name) (buffer-size)))'
  [[ "$(report visits)" == "(font.$ext "* ]] || fail "font.$ext, no temporary folder: $(report visits)"
  ln -sf "font.$ext" "link.$ext"
  emacs_edit one-picture.bin '(setq find-file-visit-truename t)' \
    "(with-current-buffer (find-file-noselect \"$scratch/link.$ext\" nil nil)
       (report \"name\" buffer-file-name))"
  [ "$(report name)" = "$scratch/font.$ext" ] || fail "link.$ext by its true name: $(report name)"
  mkfifo "fifo.$ext"
  emacs_edit font.txt "(call-process \"sh\" nil 0 nil \"-c\" \"echo 8 1 1 0 0 0 0 0 > fifo.$ext\")" \
    "(with-current-buffer (find-file-noselect \"fifo.$ext\") (report \"fifo\" (buffer-size)))"
  [ "$(report fifo)" = 0 ] || fail "fifo.$ext does not open empty: $(report fifo)"
  rm -f "fifo.$ext" "link.$ext"
done

# A file that git left with conflict markers around rows of glyph 3: visited as its text, a
# save refused at the first marker, and packed once the markers and one side are removed.
bitmaptext show "$fixtures/font.bin" > font.txt
awk 'NR == 54 { print "<<<<<<< ours" } NR == 56 { print "=======" ; print "#######."; print ">>>>>>> theirs" }
  { print }' font.txt > conflict.bin
emacs_edit conflict.bin '(report "kind" bitmaptext--kind)' '(bytes-to "opened")' '(set-buffer-modified-p t)' \
  '(report "error" (fails (save-buffer)))' '(report "line" (line-number-at-pos))' \
  '(dolist (line (list 59 58 57 54)) (goto-char (point-min)) (forward-line (1- line))
     (delete-region (point) (line-beginning-position 2)))' '(report "saved" (fails (save-buffer)))'
[ "$(report kind)" = text ] && cmp -s opened <(awk 'NR == 54 { print "<<<<<<< ours" }
  NR == 56 { print "======="; print "#######."; print ">>>>>>> theirs" } { print }' font.txt) ||
  fail "a conflict is not visited as its text: $(report kind)"
[[ "$(report error)" == *":54:1: a merge conflict marker is left in the text; not written" ]] &&
  [ "$(report line)" = 54 ] || fail "a save with markers: $(report error), line $(report line)"
[ "$(report saved)" = none ] && cmp -s conflict.bin "$fixtures/font.bin" ||
  fail "a resolved conflict does not pack: $(report saved)"

# The converter alone says what is a conflict (pack's status 3): bytes it says so of are
# visited as their text.
printf '#!/bin/sh\n[ "$1" != pack ] || exit 3\nexec bitmaptext "$@"\n' > says-conflict
chmod +x says-conflict
cp "$fixtures/not-a-picture.bin" said.bin
emacs_edit said.bin "(setq bitmaptext-program \"$scratch/says-conflict\")" '(revert-buffer t t)' \
  '(report "kind" bitmaptext--kind)'
[ "$(report kind)" = text ] || fail "pack's status 3 is not taken: $(report kind)"

# A real font's text with git's markers around a line (a glyph's row, its unicode line, a BDF
# glyph's own line, its ENDCHAR, the first line), where Debian's fonts are installed: visited
# as its text, saying so; a save refused at the first marker, the file as it was; and with the
# markers and their side deleted, saved as the font's bytes. Beside it the same text in a
# plain file, saved as it is, markers and all.
psf=/usr/share/consolefonts/Lat15-Fixed16.psf.gz pcf=/usr/share/fonts/X11/misc/6x13.pcf.gz
fonts_tried="no font's conflict tried (Debian's console fonts or pcf2bdf are missing)"
if [ -f "$psf" ] && [ -f "$pcf" ] && command -v pcf2bdf > /dev/null; then
  fonts_tried="a PSF's and a BDF's conflicts"
  gunzip -c "$psf" > lat15.psf
  pcf2bdf -o fixed.bdf "$pcf"
  bitmaptext show fixed.bdf > fixed.txt
  bdf_own=$(grep -n -m 1 '^ENCODING ' fixed.txt | cut -d: -f1)
  bdf_endchar=$(grep -n -m 1 '^ENDCHAR$' fixed.txt | cut -d: -f1)
  marker='a merge conflict marker is left in the text; not written'
  while read -r font line theirs; do
    bitmaptext show "$font" > font-text.txt
    awk -v at="$line" -v theirs="$theirs" 'NR == at { print "<<<<<<< ours"; print
      print "======="; print theirs; print ">>>>>>> theirs"; next } { print }' font-text.txt > conflict.orig
    for file in "conflict.${font#*.}" conflict.txt; do
      cp conflict.orig "$file"
      emacs_edit "$file" '(report "kind" bitmaptext--kind)' '(bytes-to "opened")' \
        '(set-buffer-modified-p t)' '(report "error" (fails (save-buffer)))' \
        '(report "size" (file-attribute-size (file-attributes buffer-file-name)))' \
        "(dolist (line (list $((line + 4)) $((line + 3)) $((line + 2)) $line))
           (goto-char (point-min)) (forward-line (1- line))
           (delete-region (point) (line-beginning-position 2)))" '(report "saved" (fails (save-buffer)))'
      cmp -s opened conflict.orig && [ "$(report saved)" = none ] ||
        fail "$file from $font, conflict at $line: visited or saved as $(report kind), $(report saved)"
      if [ "$file" = conflict.txt ]; then
        [ "$(report kind),$(report error)" = nil,none ] && cmp -s conflict.txt font-text.txt ||
          fail "a plain text with markers, from $font at $line: $(report kind), $(report error)"
        continue
      fi
      [ "$(report kind)" = text ] && grep -q "merge conflict markers" "$scratch/emacs.out" ||
        fail "$font, conflict at $line: visited as $(report kind): $(cat "$scratch/emacs.out")"
      [[ "$(report error)" == *"$file:$line:1: $marker" ]] ||
        fail "$font, conflict at $line: $(report error)"
      [ "$(report size)" = "$(wc -c < conflict.orig)" ] ||
        fail "$font, conflict at $line: a refused save changed the file"
      bitmaptext pack font-text.txt | cmp -s - "$file" && cmp -s "$file" "$font" ||
        fail "$font, conflict at $line: not the font once resolved"
    done
  done < <(font_conflict_cases "$bdf_own" "$bdf_endchar")
fi

# A refusal is a place that compilation-mode goes to (next-error), as is the converter's own
# refusal of a text file run by M-x compile.
cp "$fixtures/font.bin" font.bin
sed '5s/.*/..X...../' font.txt > bad.txt
emacs_edit font.bin '(forward-line 4)' '(delete-region (point) (line-end-position))' \
  '(insert "..X.....")' '(goto-char (point-min))' '(setq refusal (fails (save-buffer)))' \
  '(goto-char (point-min))' \
  '(with-current-buffer (get-buffer-create "*refusal*")
     (insert "\n" refusal "\n") (compilation-mode) (goto-char (point-min)) (next-error))' \
  '(set-buffer (window-buffer))' \
  '(report "refusal" (list (file-name-nondirectory buffer-file-name) (line-number-at-pos)
     (1+ (current-column))))' \
  '(set-buffer-modified-p nil)' \
  '(let ((compilation (compile "bitmaptext pack --strict bad.txt > packed.bin")))
     (while (process-live-p (get-buffer-process compilation)) (accept-process-output nil 0.1))
     (with-current-buffer compilation (goto-char (point-min)) (next-error)))' \
  '(set-buffer (window-buffer))' \
  '(report "compile" (list (file-name-nondirectory buffer-file-name) (line-number-at-pos)
     (1+ (current-column))))'
[ "$(report refusal),$(report compile)" = '(font.bin 5 3),(bad.txt 5 3)' ] ||
  fail "a refusal is not a place to go to: $(report refusal), $(report compile)"

# The library as a package: package-install-file takes it, at the programs' version, and
# checkdoc finds nothing to say.
version=$(bitmaptext --version | sed -n '1s/^bitmaptext //p')
emacs --batch -Q --eval "(progn (setq package-user-dir \"$scratch/elpa\") (package-initialize)
    (package-install-file \"$lisp/bitmaptext.el\")
    (princ (package-version-join (package-desc-version (cadr (assq 'bitmaptext package-alist))))))" \
  < /dev/null > package.out 2> package.err || fail "package-install-file: $(cat package.err)"
[ "$(cat package.out)" = "$version" ] || fail "the package's version is $(cat package.out), not $version"
cp "$lisp/bitmaptext.el" checked.el
sed -i 's/bitmaptext\.el/checked.el/; s/(provide .bitmaptext)/(provide (quote checked))/' checked.el
emacs --batch -Q --eval '(progn (require (quote checkdoc)) (checkdoc-file "checked.el"))' \
  < /dev/null > checkdoc.out 2>&1 || fail "checkdoc: $(cat checkdoc.out)"
! grep -q 'checked.el:' checkdoc.out || fail "checkdoc: $(cat checkdoc.out)"

echo "emacs: five files visited and saved, a pixel changed, texts refused (strictly too), a new" \
  "file, a failed write, reverts, automatic saves, diffs, failure paths, a conflict, the package;" \
  "$fonts_tried"
