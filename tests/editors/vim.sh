#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Edits the shared files of pictures in Vim (batch mode, the real editor) with the plugin set
# up as the README's recipe writes it: each opens as its text, or as its bytes when it is not
# wholly pictures; a save without a change gives the same bytes; one changed pixel changes
# one bit; a text that does not pack leaves the file as it was and the buffer as the user
# left it; a new file packs on its first save; a write that fails part-way puts the file back.
# All of it twice: in Vim's normal mode, as a user edits (without a terminal), and in Ex mode.
# usage: vim.sh SOURCE_DIR BIN_DIR VIMFILES
#   BIN_DIR holds bitmaptext; VIMFILES is the 'packpath' folder that holds
#   pack/bitmaptext/opt/bitmaptext. Exits 77, "skipped", without vim.
set -euo pipefail
source=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) vimfiles=$(cd "$3" && pwd)
command -v vim > /dev/null || { echo "skipped: vim is missing"; exit 77; }
export PATH=$bin:$PATH
scratch=$(mktemp -d)
trap 'for d in "$scratch"/*/small "$scratch"/*/tmp; do umount "$d" 2> /dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
fail() { echo "vim${mode:+ $mode}: $*" >&2; exit 1; }
fixtures=$source/tests/fixtures
. "$source/tests/editors/common.sh"

# The user's vimrc: the package's folder as the one 'packpath' entry (Debian's vim has
# /usr/share/vim/vimfiles there) and syntax highlighting on, then the README's lines.
[ -d "$vimfiles/pack/bitmaptext/opt/bitmaptext" ] || fail "$vimfiles holds no Vim package bitmaptext"
recipe_lines=$(recipe "in vim" "$source/README.md")
[ -n "$recipe_lines" ] || fail "the README has no Vim recipe"
{ echo "set packpath=$vimfiles"; echo 'syntax on'; echo "$recipe_lines"; } > "$scratch/vimrc"

# vim_edit FILE COMMAND...: edits FILE in Vim (in the mode $mode says), runs the commands, and
# quits. A command may call Report(key, value) to leave a line "key=value" in $scratch/report.
vim_edit() {
  local file=$1
  shift
  printf '%s\n' 'function Report(key, value)' \
    '  call writefile([a:key . "=" . a:value], "'"$scratch"'/report", "a")' 'endfunction' \
    "$@" 'call Report("done", 1)' 'qall!' > "$scratch/commands.vim"
  rm -f "$scratch/report"
  timeout 120 vim -Nu "$scratch/vimrc" -i NONE "$mode" -c "source $scratch/commands.vim" "$file" \
    < /dev/null > "$scratch/vim.out" 2>&1 || true
  [ "$(report done)" = 1 ] || fail "vim did not run the commands on $file: $(cat "$scratch/vim.out")"
}
report() { sed -n "s/^$1=//p" "$scratch/report" | tail -1; }

# The help: its tags are current, and ":help" finds them once the package is added.
package=$vimfiles/pack/bitmaptext/opt/bitmaptext
mkdir "$scratch/help" && cp "$package/doc/bitmaptext.txt" "$scratch/help/"
vim -Nu NONE -i NONE -es -c "helptags $scratch/help" -c 'qall!' < /dev/null
cmp -s "$scratch/help/tags" "$package/doc/tags" ||
  fail "doc/tags is not what :helptags makes of the help"

# Every case, in a folder of its own for each mode.
cases() {
  mkdir "$scratch/$1" && cd "$scratch/$1"
  for name in one-picture font trailing-bytes truncated not-a-picture; do
    cp "$fixtures/$name.bin" "$name.bin"
    chmod 640 "$name.bin"
    before=$(stat -c %i:%a "$name.bin")
    shown=0
    bitmaptext show "$name.bin" > expected.txt 2> /dev/null || shown=$?
    # Open: the text as the converter shows it (or the bytes), no change to undo; then a save
    # without a change writes the same bytes into the same file.
    vim_edit "$name.bin" 'call Report("kind", b:bitmaptext)' 'call Report("binary", &binary)' \
      'call Report("warning", v:warningmsg)' 'call Report("filetype", &filetype)' \
      'silent! undo' 'call Report("undo", undotree().seq_last . "," . &modified)' \
      'silent write! ++bin opened' 'write' 'call Report("modified", &modified)'
    [ "$(report undo)" = "0,0" ] || fail "$name.bin: opening it is an undo step: $(report undo)"
    [ "$(report modified)" = 0 ] || fail "$name.bin: still modified after a save"
    cmp -s "$name.bin" "$fixtures/$name.bin" || fail "$name.bin: a save without a change changed it"
    [ "$(stat -c %i:%a "$name.bin")" = "$before" ] || fail "$name.bin: a save replaced the file"
    if [ "$shown" = 0 ]; then
      [ "$(report kind),$(report filetype)" = "text,bitmaptext" ] ||
        fail "$name.bin: not opened as text"
      cmp -s opened expected.txt || fail "$name.bin: the buffer is not what bitmaptext shows"
    else
      [ "$(report kind),$(report binary)" = "raw,1" ] || fail "$name.bin: not opened as its bytes"
      cmp -s opened "$fixtures/$name.bin" || fail "$name.bin: the buffer is not the file's bytes"
      why=$(bitmaptext show "$name.bin" 2>&1 > /dev/null || true)
      [ "$(report warning)" = "$why; opened as it is" ] ||
        fail "$name.bin: the message is not why: $(report warning)"
    fi
  done

  # The bytes asked for (":edit ++bin", as "vim -b" does), and the text again.
  vim_edit font.bin 'edit! ++bin' 'call Report("bin", b:bitmaptext . &binary)' \
    'silent write! ++bin bytes' \
    'edit!' 'call Report("text", b:bitmaptext . &binary . line("$"))'
  [ "$(report bin)" = raw1 ] && cmp -s bytes "$fixtures/font.bin" ||
    fail "++bin does not give the bytes"
  [ "$(report text)" = text04352 ] || fail "the bytes asked for once stay: $(report text)"

  # Highlighting: the header line, a set pixel and a clear one each in a group of its own.
  vim_edit font.bin 'for [l, c] in [[1, 1], [2, 1], [3, 1]]' \
    '  call Report("group" . l, synIDattr(synID(l, c, 1), "name"))' 'endfor' \
    'call Report("set", synIDattr(synIDtrans(hlID("bitmaptextSet")), "reverse", "cterm"))'
  [ "$(report group1),$(report group2),$(report group3)" = \
    "bitmaptextHeader,bitmaptextSet,bitmaptextClear" ] || fail "highlighting: $(cat report)"
  [ "$(report set)" = 1 ] || fail "set pixels are not shown as blocks"

  vim_edit font.bin 'help :BitmaptextFiles' 'call Report("help", expand("%:t"))'
  [ "$(report help)" = bitmaptext.txt ] || fail ":help does not find the package's help"

  # One pixel of glyph 200 (row 5, column 3): exactly that bit of the file changes.
  line=$((200 * 17 + 1 + 5))
  pixel=$(bitmaptext show font.bin | sed -n "${line}p" | cut -c4 | tr '#.' '.#')
  vim_edit font.bin "call setline($line, getline($line)[:2] . '$pixel' . getline($line)[4:])" 'write'
  changes=$(cmp -l font.bin "$fixtures/font.bin" || true)
  read -r offset new old <<< "$changes"
  [ "$(wc -l <<< "$changes")" = 1 ] && [ "$offset" = $((200 * 32 + 16 + 4 + 1)) ] &&
    [ $((8#$new ^ 8#$old)) = $((0x80 >> 3)) ] || fail "one pixel changed these bytes: $changes"
  cp "$fixtures/font.bin" font.bin

  # Texts that do not pack: glyph 3's header line broken, and a row line of glyph 3 deleted.
  # The file stays as it was, the buffer keeps the text and stays modified, ":wq" does not
  # quit, and the message is the converter's, naming the line.
  bitmaptext show font.bin > font.txt
  for edit in "52s/.*/8 16 x/" "53d"; do
    sed "$edit" font.txt > edited.txt
    why=$(bitmaptext pack edited.txt 2>&1 > /dev/null || true)
    vim_edit font.bin "silent $edit" 'wq' 'silent write! kept.txt' \
      'call Report("modified", &modified)' \
      'call Report("error", v:errmsg)'
    cmp -s font.bin "$fixtures/font.bin" || fail "$edit: the file changed"
    cmp -s kept.txt edited.txt || fail "$edit: the buffer does not keep the text"
    [ "$(report modified)" = 1 ] || fail "$edit: the buffer is not modified"
    [[ "$(report error)" == "bitmaptext: font.bin: ${why#bitmaptext: edited.txt: }; not written" ]] ||
      fail "$edit: the message is not the converter's, naming the line: $(report error)"
  done

  # A new file: typed in the buffer, packed on its first save.
  bitmaptext show "$fixtures/font.bin" | head -34 > two.txt
  vim_edit new.bin 'call Report("new", &modified . "," . line("$"))' \
    'call setline(1, readfile("two.txt"))' \
    'write'
  [ "$(report new)" = "0,1" ] || fail "a new file does not open empty: $(report new)"
  head -c 64 "$fixtures/font.bin" | cmp -s - new.bin ||
    fail "a new file is not packed on its first save"

  # Reading a file of pictures into a buffer, and writing a range of lines into a new file.
  vim_edit one-picture.bin 'silent 0read font.bin' 'call Report("lines", line("$"))' \
    '1,17write glyph.bin'
  [ "$(report lines)" = $(($(wc -l < "$source/examples/smiley.txt") + 4352)) ] ||
    fail ":read does not insert the font's text"
  head -c 32 "$fixtures/font.bin" | cmp -s - glyph.bin || fail "a range is not packed into its file"

  # Without the converter, nothing is opened and nothing is written over the file.
  vim_edit font.bin "let g:bitmaptext_program = '$scratch/no-such-program'" 'edit!' \
    'call Report("kind", b:bitmaptext)' 'call setline(1, ["8 1 1 0 0 0 0 0", "#"])' 'write' \
    'call Report("error", v:errmsg)'
  [ "$(report kind)" = unread ] || fail "without the converter the file is opened: $(report kind)"
  [[ "$(report error)" == *"not written over"* ]] || fail "no converter: $(report error)"
  cmp -s font.bin "$fixtures/font.bin" || fail "without the converter the file was written"

  # A write that fails part-way (the file system fills up) puts the file back as it was. The
  # font doubled, its first row cleared: what is written before the disk is full differs.
  if small_file_system "$PWD/small" 12k; then
    cp "$fixtures/font.bin" small/font.bin
    vim_edit small/font.bin 'silent %copy $' 'call setline(2, "........")' 'write' \
      'call Report("modified", &modified)' \
      'call Report("error", v:errmsg)'
    cmp -s small/font.bin "$fixtures/font.bin" || fail "a failed write left the file changed"
    [ "$(report modified)" = 1 ] || fail "a failed write left the buffer unmodified"
    [[ "$(report error)" == "bitmaptext: cannot write small/font.bin: "*"; the file is as it was" ]] ||
      fail "a failed write says: $(report error)"
    # The scratch text fails part-way (the temporary folder fills up): nothing is written.
    small_file_system "$PWD/tmp" 64k || fail "no second small file system"
    TMPDIR=$PWD/tmp vim_edit font.bin 'call setline(2, "........")' \
      "call system('head -c 49152 /dev/zero > $PWD/tmp/filler')" 'write' \
      'call Report("modified", &modified)' 'call Report("error", v:errmsg)'
    cmp -s font.bin "$fixtures/font.bin" || fail "a failed scratch write changed the file"
    [ "$(report modified)" = 1 ] || fail "a failed scratch write left the buffer unmodified"
    [[ "$(report error)" == "bitmaptext: cannot write font.bin: "*"; the file is as it was" ]] ||
      fail "a failed scratch write says: $(report error)"
  else
    echo "vim: no small file system can be made here: the failed writes are not tried"
  fi
}
for mode in --not-a-term -es; do
  cases "${mode//-/}"
done
echo "vim: five files opened and saved, a pixel changed, two texts refused, a new file," \
  "a failed write, in normal and in Ex mode"
