#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Edits the shared files of pictures in Vim (batch mode, the real editor) with the plugin set
# up as the README's recipe writes it: each opens as its text, or as its bytes when it is not
# wholly pictures; a save without a change gives the same bytes; one changed pixel changes
# one bit; a text that does not pack leaves the file as it was and the buffer as the user
# left it; a new file packs on its first save; a write that fails part-way puts the file back.
# Then what Vim does around a read and a write (backups, the question on a changed file,
# read-only files, undo files, autocommands, FIFOs), on a file of pictures beside the same
# text in a plain file; strict saves; a converter killed; a text left with merge conflicts,
# and a real PSF's and BDF's text with them, beside the same text in a plain file.
# All of it twice: in Vim's normal mode, as a user edits (without a terminal), and in Ex mode.
# usage: vim.sh SOURCE_DIR BIN_DIR VIMFILES
#   BIN_DIR holds bitmaptext; VIMFILES is the 'packpath' folder that holds
#   pack/bitmaptext/opt/bitmaptext. Exits 77, "skipped", without vim.
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
source=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) vimfiles=$(cd "$3" && pwd)
command -v vim > /dev/null || { echo "skipped: vim is missing"; exit 77; }
export PATH=$bin:$PATH
scratch=$(mktemp -d)
trap 'for d in "$scratch"/*/small* "$scratch"/*/tmp; do umount "$d" 2> /dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
fail() { echo "vim${mode:+ $mode}: $*" >&2; exit 1; }
fixtures=$source/tests/fixtures
. "$source/tests/editors/common.sh"

# The user's vimrc: the package's folder as the one 'packpath' entry (Debian's vim has
# /usr/share/vim/vimfiles there) and syntax highlighting on, then the README's lines.
[ -d "$vimfiles/pack/bitmaptext/opt/bitmaptext" ] || fail "$vimfiles holds no Vim package bitmaptext"
recipe_lines=$(recipe "in vim" "$source/README.md")
[ -n "$recipe_lines" ] || fail "the README has no Vim recipe"
# And the fonts' patterns, as docs/fonts.md gives them.
{ echo "set packpath=$vimfiles"; echo 'syntax on'; echo "$recipe_lines"
  echo 'BitmaptextFiles *.psf,*.psfu,*.bdf'; } > "$scratch/vimrc"

# vim_edit FILE COMMAND...: edits FILE in Vim (in the mode $mode says), runs the commands, and
# quits. A command may call Report(key, value) to leave a line "key=value" in $scratch/report.
# Vim's questions are answered by the characters of $answers, one a second (Vim drops what
# is typed ahead once a write is declined); $first is run before the file is read. The lines
# of $later run once Vim waits for the user (normal mode only), past its startup and past an
# interrupt, after what Vim itself does then (SafeState).
vim_edit() {
  local file=$1 answers=${answers:-}
  shift
  if [ -n "${later:-}" ]; then
    printf '%s\n' "$later" 'call Report("done", 1)' 'qall!' > "$scratch/later.vim"
    # Set first: an interrupt ends the commands.
    set -- "autocmd SafeState * ++once call timer_start(0, {-> execute('source $scratch/later.vim', '')})" "$@"
    # Input held open a second, so that Vim waits for it (a space ends a hit-enter prompt).
    answers=${answers:- }
  else
    set -- "$@" 'call Report("done", 1)' 'qall!'
  fi
  printf '%s\n' 'function Report(key, value)' \
    '  call writefile([a:key . "=" . a:value], "'"$scratch"'/report", "a")' 'endfunction' \
    "$@" > "$scratch/commands.vim"
  rm -f "$scratch/report"
  for ((i = 0; i < ${#answers}; i++)); do sleep 1; printf %s "${answers:i:1}"; done |
    timeout 120 vim -Nu "$scratch/vimrc" -i NONE "$mode" ${first:+--cmd "$first"} \
      -c "source $scratch/commands.vim" "$file" > "$scratch/vim.out" 2>&1 || true
  [ "$(report done)" = 1 ] || fail "vim did not run the commands on $file: $(cat "$scratch/vim.out")"
}
report() { sed -n "s/^$1=//p" "$scratch/report" | tail -1; }

# The help: its tags are current, and ":help" finds them once the package is added.
package=$vimfiles/pack/bitmaptext/opt/bitmaptext
mkdir "$scratch/help" && cp "$package/doc/bitmaptext.txt" "$scratch/help/"
vim -Nu NONE -i NONE -es -c "helptags $scratch/help" -c 'qall!' < /dev/null
cmp -s "$scratch/help/tags" "$package/doc/tags" ||
  fail "doc/tags is not what :helptags makes of the help"

# Real fonts, where Debian's are installed: a PSF1 console font, and a BDF that pcf2bdf
# makes of an X11 font, with its first glyph's ENCODING and ENDCHAR lines in its text.
fonts=
if [ -f /usr/share/consolefonts/Lat15-Fixed16.psf.gz ] && command -v pcf2bdf > /dev/null &&
  [ -f /usr/share/fonts/X11/misc/6x13.pcf.gz ]; then
  fonts=$scratch/fonts
  mkdir "$fonts"
  gunzip -c /usr/share/consolefonts/Lat15-Fixed16.psf.gz > "$fonts/lat15.psf"
  pcf2bdf -o "$fonts/fixed.bdf" /usr/share/fonts/X11/misc/6x13.pcf.gz
  bitmaptext show "$fonts/fixed.bdf" > "$fonts/fixed.txt"
  bdf_own=$(grep -n -m 1 '^ENCODING ' "$fonts/fixed.txt" | cut -d: -f1)
  bdf_endchar=$(grep -n -m 1 '^ENDCHAR$' "$fonts/fixed.txt" | cut -d: -f1)
else
  echo "vim: Debian's console fonts or pcf2bdf are missing: no font's conflict is tried"
fi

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
  # quit, and the message is the converter's, naming the line. No backup copy is left (the
  # temporary folder, which holds these files, taken out of 'backupskip').
  bitmaptext show font.bin > font.txt
  for edit in "52s/.*/8 16 x/" "53d"; do
    sed "$edit" font.txt > edited.txt
    why=$(bitmaptext pack --strict edited.txt 2>&1 > /dev/null || true)
    vim_edit font.bin 'set backupskip=' "silent $edit" 'wq' 'silent write! kept.txt' \
      'call Report("modified", &modified)' \
      'call Report("error", v:errmsg)'
    cmp -s font.bin "$fixtures/font.bin" || fail "$edit: the file changed"
    cmp -s kept.txt edited.txt || fail "$edit: the buffer does not keep the text"
    [ ! -e font.bin~ ] || fail "$edit: a refused save left a backup"
    [ "$(report modified)" = 1 ] || fail "$edit: the buffer is not modified"
    [[ "$(report error)" == "font.bin:${why#edited.txt:}; not written" ]] ||
      fail "$edit: the message is not the converter's, naming the line: $(report error)"
  done

  # A new file: typed in the buffer, packed on its first save.
  head -c 64 "$fixtures/font.bin" | bitmaptext show > two.txt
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

  # A full disk under Vim's defaults ('writebackup', the backup beside the file; 'backupskip'
  # empty, since it leaves out the temporary folder that holds these files; the swap file
  # elsewhere, so that the write is what fills the disk): the backup copy of the font cannot
  # be made whole. The write fails, the file stays as it was, and no backup is left, as for a
  # plain text file of the same size (which Vim's "auto" renames to its backup and back).
  if small_file_system "$PWD/small" 12k && small_file_system "$PWD/small-text" 12k; then
    cp "$fixtures/font.bin" small/font.bin
    awk -v n="$(stat -c %s small/font.bin)" 'BEGIN { while ((n -= 8) >= 0) print "#######" }' \
      > small-text/plain.txt
    cp small-text/plain.txt plain.orig
    for file in small/font.bin small-text/plain.txt; do
      first='set noswapfile backupskip=' vim_edit $file 'call setline(2, tr(getline(2), "#.", ".#"))' \
        'silent! write' 'call Report("modified", &modified)' 'call Report("error", v:errmsg)'
      # The font's backup copy fails (E506); the text file's new file does (E514).
      why="bitmaptext: cannot write $file: E50[6-9]:*; the file is as it was"
      [[ $file == *.bin && "$(report error)" == $why || $file == *.txt && "$(report error)" == *E514:* ]] ||
        fail "$file: a failed write says: $(report error)"
      [ "$(report modified)" = 1 ] || fail "$file: a failed write left the buffer unmodified"
      [ "$(ls "${file%/*}")" = "${file#*/}" ] || fail "$file: a failed write left $(ls "${file%/*}")"
    done
    cmp -s small/font.bin "$fixtures/font.bin" || fail "a failed backup left the font changed"
    cmp -s small-text/plain.txt plain.orig || fail "a failed backup left the text file changed"
    # The packed bytes fail part-way (no backup; the font doubled, its first row cleared, so
    # that what is written before the disk is full differs): the file is put back as it was.
    first='set noswapfile nowritebackup' vim_edit small/font.bin 'silent %copy $' \
      'call setline(2, "........")' 'write' 'call Report("modified", &modified)' \
      'call Report("error", v:errmsg)'
    cmp -s small/font.bin "$fixtures/font.bin" || fail "a failed write left the file changed"
    [ "$(report modified)" = 1 ] || fail "a failed write left the buffer unmodified"
    [[ "$(report error)" == "bitmaptext: cannot write small/font.bin: "*"; the file is as it was" ]] ||
      fail "a failed write says: $(report error)"
    [ "$(ls small)" = font.bin ] || fail "a failed write left $(ls small)"
    # ":w!" there: the swap file cannot grow, the packed bytes are written; the message says so.
    bitmaptext show small/font.bin | sed '2y/#./.#/' | bitmaptext pack > flipped.bin
    vim_edit small/font.bin 'call setline(2, tr(getline(2), "#.", ".#"))' 'silent! write!' \
      'call Report("modified", &modified)' 'call Report("error", v:errmsg)'
    cmp -s small/font.bin flipped.bin || fail ":w! on a full disk did not write the font"
    [[ "$(report modified),$(report error)" == "0,bitmaptext: small/font.bin written (8192 bytes), but: E297:"* ]] ||
      fail ":w! on a full disk: $(report modified),$(report error)"
    cp "$fixtures/font.bin" small/font.bin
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
  like_a_text_file
  saves_that_pack
  strict_saves
  converter_failures
  merge_conflicts
}

# pair EXT: p.EXT afresh, the font as pictures (bin) or as the same text in a plain file (txt),
# with orig.EXT a copy of it and expect.EXT what it holds once $flip (line 2 inverted) is saved.
flip='call setline(2, tr(getline(2), "#.", ".#"))'
pair() {
  rm -f p.* q.* .p.* .q.* orig.* expect.* text.orig
  bitmaptext show "$fixtures/font.bin" > p.txt
  cp p.txt text.orig
  sed '2y/#./.#/' p.txt > expect.txt
  cp "$fixtures/font.bin" p.bin
  bitmaptext pack expect.txt > expect.bin
  chmod 640 p.bin p.txt
  cp -p "p.$1" "orig.$1"
}

# What Vim does for a text file it does for a file of pictures: each case takes the same steps
# on p.bin and on p.txt, and expects the same outcome.
like_a_text_file() {
  local ext inode
  for ext in bin txt; do
    # 'backup': the file as it was before the write is kept beside it.
    pair $ext
    vim_edit p.$ext 'set backup backupskip=' "$flip" 'write'
    cmp -s p.$ext~ orig.$ext || fail "p.$ext: the backup is not the file as it was"
    cmp -s p.$ext expect.$ext || fail "p.$ext: not written with 'backup'"
    # 'patchmode' keeps the first version.
    pair $ext
    vim_edit p.$ext 'set patchmode=.first backupskip=' "$flip" 'write'
    cmp -s p.$ext.first orig.$ext || fail "p.$ext: 'patchmode' does not keep the file as it was"
    # 'backupskip' leaves it out; 'writebackup' alone keeps none after the write.
    for options in 'backup backupskip=*/p.'$ext 'nobackup writebackup backupskip='; do
      pair $ext
      vim_edit p.$ext "set $options" "$flip" 'write'
      [ ! -e p.$ext~ ] || fail "p.$ext: a backup is left with $options"
      cmp -s p.$ext expect.$ext || fail "p.$ext: not written with $options"
    done
    # 'backupcopy': yes writes the file in place, no renames it to the backup and writes anew;
    # the permissions stay.
    for copy in yes no; do
      pair $ext
      inode=$(stat -c %i p.$ext)
      vim_edit p.$ext "set backupcopy=$copy backupskip=" "$flip" 'write'
      cmp -s p.$ext expect.$ext || fail "p.$ext: not written with 'backupcopy' $copy"
      [ "$(stat -c %a p.$ext)" = 640 ] || fail "p.$ext: 'backupcopy' $copy changed the permissions"
      [ "$([ "$(stat -c %i p.$ext)" = "$inode" ] && echo same || echo new)" = \
        "$([ $copy = yes ] && echo same || echo new)" ] || fail "p.$ext: 'backupcopy' $copy"
    done

    # The file changed since it was read: ":w" asks, "n" writes nothing, "y" writes.
    pair $ext
    answers=ny vim_edit p.$ext "$flip" "call system('touch -d tomorrow p.$ext')" 'write' \
      "call Report('declined', &modified . (readblob('p.$ext') == readblob('orig.$ext')))" \
      'write' 'call Report("accepted", &modified)'
    [ "$(report declined),$(report accepted)" = 11,0 ] ||
      fail "p.$ext: the question on a changed file: $(report declined),$(report accepted)"
    cmp -s p.$ext expect.$ext || fail "p.$ext: not written once the question is answered"

    # ":checktime" judges the content: a new time alone is no change, new bytes are.
    pair $ext
    cp expect.$ext changed.$ext
    vim_edit p.$ext 'autocmd FileChangedShell * call Report(g:step, v:fcs_reason)' \
      'let g:step = "touched"' "call system('touch -d tomorrow p.$ext')" 'checktime' \
      'let g:step = "changed"' \
      "call system('cp changed.$ext p.$ext; touch -d \"+2 days\" p.$ext')" \
      'checktime'
    [ "$(report touched),$(report changed)" = time,changed ] ||
      fail "p.$ext: :checktime says $(report touched),$(report changed)"
    # 'autoread' reloads the changed file.
    pair $ext
    cp expect.$ext changed.$ext
    vim_edit p.$ext 'set autoread' \
      "call system('cp changed.$ext p.$ext; touch -d tomorrow p.$ext')" \
      'checktime' 'call Report("line", getline(2) . "," . &modified)'
    [ "$(report line)" = "$(sed -n 2p expect.txt),0" ] || fail "p.$ext: 'autoread': $(report line)"

    # One's own read-only file: ":w" refuses, ":w!" writes it and keeps it read-only.
    pair $ext
    chmod 444 p.$ext
    vim_edit p.$ext 'call Report("readonly", &readonly)' "$flip" 'silent! write' \
      'call Report("refused", v:errmsg =~# "^E45:")' 'write!' \
      'call Report("written", &readonly . &modified)'
    [ "$(report readonly),$(report refused),$(report written)" = 1,1,00 ] ||
      fail "p.$ext: a read-only file: $(cat "$scratch/report")"
    cmp -s p.$ext expect.$ext || fail "p.$ext: :w! did not write the read-only file"
    [ "$(stat -c %a p.$ext)" = 444 ] || fail "p.$ext: :w! left the file writable"

    # 'undofile': the undo of the edit saved is there when the file is opened again.
    pair $ext
    rm -rf undo && mkdir undo
    first="set undofile undodir=$PWD/undo" vim_edit p.$ext "$flip" 'write'
    first="set undofile undodir=$PWD/undo" vim_edit p.$ext 'silent undo' \
      'call Report("line", getline(2))' 'call Report("modified", &modified)'
    [ "$(report line),$(report modified)" = "$(sed -n 2p text.orig),1" ] ||
      fail "p.$ext: no undo after opening it again with 'undofile'"
    # 'undoreload': reloading the changed file can be undone.
    pair $ext
    cp expect.$ext changed.$ext
    vim_edit p.$ext "call system('cp changed.$ext p.$ext')" 'edit!' \
      'call Report("reloaded", getline(2))' 'silent undo' 'call Report("undone", getline(2))'
    [ "$(report reloaded),$(report undone)" = "$(sed -n 2p expect.txt),$(sed -n 2p text.orig)" ] ||
      fail "p.$ext: :e! cannot be undone"

    # The user's write autocommands; ":w >>" says how much it appended.
    pair $ext
    vim_edit p.$ext 'let g:events = []' \
      'for e in ["BufWritePre", "BufWritePost", "FileWritePre", "FileWritePost",' \
      '          \ "FileAppendPre", "FileAppendPost"]' \
      "  execute 'autocmd' e '*.$ext call add(g:events, \"' . e . '\")'" 'endfor' \
      'write' "1,17write q.$ext" "let g:size = getfsize('q.$ext')" "1,17write >> q.$ext" \
      'call Report("events", join(g:events))' \
      'call Report("said", matchstr(v:statusmsg, "\\d\\+\\zeB appended"))' \
      "call Report('grown', getfsize('q.$ext') - g:size)"
    [ "$(report events)" = \
      "BufWritePre BufWritePost FileWritePre FileWritePost FileAppendPre FileAppendPost" ] ||
      fail "p.$ext: the write autocommands that ran: $(report events)"
    [ -n "$(report said)" ] && [ "$(report said)" = "$(report grown)" ] ||
      fail "p.$ext: :w >> said $(report said) bytes appended for $(report grown)"
    head -c "$([ $ext = bin ] && echo 32 || sed -n 1,17p p.txt | wc -c)" "orig.$ext" > both
    head -c "$(stat -c %s both)" orig.$ext | cat - both | cmp -s - q.$ext ||
      fail "p.$ext: a range written and appended is not the file's first picture twice"

    # A FIFO is read once, without hanging, and a save into one is read at its other end.
    pair $ext
    rm -f fifo.$ext && mkfifo fifo.$ext
    timeout 60 cat orig.$ext > fifo.$ext &
    vim_edit fifo.$ext 'silent write! ++bin got'
    wait
    cmp -s got orig.$ext || fail "fifo.$ext: not read as it was written"
    timeout 60 cat fifo.$ext > got &
    vim_edit p.$ext "$flip" "write! fifo.$ext"
    wait
    cmp -s got expect.$ext || fail "fifo.$ext: the save into it is not what was read from it"
  done
}

# Saves that Vim makes as it makes a text file's, each beside the same steps on the plain file:
# the text of pictures is packed, and the bytes of a file read as another encoding stay.
saves_that_pack() {
  local ext how
  for ext in bin txt; do
    # ":set binary" once the file is read: a text file is written as it is, a font packed.
    pair $ext
    vim_edit p.$ext 'set binary' "$flip" 'write' 'call Report("error", v:errmsg)' \
      "$flip" 'write' 'call Report("modified", &modified . &binary)'
    [ "$(report error),$(report modified)" = ",01" ] && cmp -s p.$ext orig.$ext ||
      fail "p.$ext: ':set binary' then two saves: $(report error) $(report modified)"
    pair $ext
    vim_edit p.$ext 'set binary' "$flip" 'write'
    cmp -s p.$ext expect.$ext || fail "p.$ext: ':set binary' then ':w' is not the save of the text"
    # Saves from the user's own autocommands that are not nested, so that no write
    # autocommand runs for them.
    for how in update 'silent! update' wa; do
      pair $ext
      vim_edit p.$ext "autocmd User Save $how" "$flip" 'doautocmd User Save' \
        'call Report("error", v:errmsg)' 'call Report("modified", &modified)'
      [ "$(report error),$(report modified)" = ",0" ] && cmp -s p.$ext expect.$ext ||
        fail "p.$ext: a save by ':autocmd User Save $how': $(report error), $(report modified)"
    done
    # Without autocommands, an append of a range is not taken for a save: the font's file
    # stays as it was (Vim itself appends the plain file's lines).
    pair $ext
    vim_edit p.$ext "silent! noautocmd 1,17write! >> q.$ext" "silent! noautocmd 1,17write >> q.$ext" \
      "silent! noautocmd 1,17write! >> p.$ext"
    if [ $ext = bin ]; then
      [ ! -e q.bin ] && cmp -s p.bin orig.bin || fail "p.bin: appended without autocommands"
    else
      [ "$(wc -l < q.txt),$(wc -l < p.txt)" = "34,$(($(wc -l < orig.txt) + 17))" ] ||
        fail "p.txt: not appended without autocommands"
    fi
    # Such a save of a text that does not pack (the font) is refused, saying where; Vim's
    # advice then (":set fenc=") leaves the buffer's encoding as it was.
    pair $ext
    if [ "$mode" = --not-a-term ]; then
      later='silent set fenc=
call Report("fenc", &fenc)
silent! write
call Report("written", &modified)' \
        vim_edit p.$ext 'autocmd User Save update' 'call setline(5, "..X.....")' \
          'silent! doautocmd User Save' 'call Report("error", v:errmsg)' \
          'call Report("modified", &modified)'
      if [ $ext = bin ]; then
        cmp -s p.bin orig.bin || fail "p.bin: a text that does not pack was saved by an autocommand"
        [ "$(report fenc),$(report written)" = "bitmaptext,1" ] ||
          fail "p.bin: ':set fenc=' is taken: $(report fenc),$(report written)"
      else
        [ "$(report fenc),$(report written)" = ",0" ] || fail "p.txt: ':set fenc=': $(report fenc)"
      fi
    fi
    # ":e ++enc=latin1" gives the bytes as Latin-1 characters, and ":w" writes them back.
    pair $ext
    vim_edit p.$ext 'edit ++enc=latin1' 'write'
    cmp -s p.$ext orig.$ext || fail "p.$ext: ':e ++enc=latin1' then ':w' changed the file"
    # A :read interrupted (CTRL-C, here from the converter or the user's own FileReadPre)
    # leaves the buffer's 'binary' as it was and no scratch file, once Vim waits again.
    if [ "$mode" = --not-a-term ]; then
      cp "$fixtures/not-a-picture.bin" n.$ext
      printf '#!/bin/sh\nbitmaptext "$@"; s=$?; kill -INT "$VIMPID"; exit $s\n' > interrupts
      chmod +x interrupts
      for how in "let g:bitmaptext_program = '$PWD/interrupts'" \
        "autocmd FileReadPre n.$ext throw 'stopped'"; do
        pair $ext
        later="call Report('binary', &binary)
call Report('left', len(glob(fnamemodify(tempname(), ':h') . '/*', 1, 1)))" \
          vim_edit p.$ext 'let $VIMPID = getpid()' "$how" "silent! read n.$ext"
        [ "$(report binary)" = 0 ] || fail "p.$ext: an interrupted :read left 'binary' set ($how)"
        [ "$(report left)" = 0 ] ||
          fail "p.$ext: an interrupted :read left $(report left) scratch files ($how)"
      done
    fi
  done
  unset later
}

# Strict saves: what the lenient rules would change is refused, naming the line and column,
# with the cursor there; nothing is written and the buffer stays as typed, and modified.
strict_saves() {
  local edit line column
  while IFS='|' read -r edit line column; do
    pair bin
    vim_edit p.bin "call setline($line, $edit)" 'write' 'silent write! ++bin typed' \
      'call Report("modified", &modified)' 'call Report("error", v:errmsg)' \
      'call Report("cursor", line(".") . "," . col("."))'
    cmp -s p.bin orig.bin || fail "$edit: written"
    [ "$(report modified),$(report cursor)" = "1,$line,$column" ] ||
      fail "$edit: modified and cursor $(report modified),$(report cursor)"
    [[ "$(report error)" == "p.bin:$line:$column: "*"; not written" ]] ||
      fail "$edit: the message: $(report error)"
    bitmaptext pack --strict typed > /dev/null 2>&1 && fail "$edit: the buffer is not as typed"
  done <<'END'
"..X....."|5|3
"...x...."|5|4
".......##"|5|9
"...█...."|5|4
"..é....."|5|3
"8 16 1 8 16 0 0 0 9"|1|19
END
  # A refusal is a place that Vim's default 'errorformat' takes (:cexpr, then :cc goes
  # there), as is the converter's own refusal of a text file run by :make.
  pair bin
  sed '5s/.*/..X...../' p.txt > bad.txt
  vim_edit p.bin 'call setline(5, "..X.....")' 'silent! write' 'normal! gg0' \
    'silent cexpr v:errmsg' 'silent cc' \
    'call Report("refusal", expand("%:t") . "," . line(".") . "," . col("."))' \
    'set hidden makeprg={\ bitmaptext\ pack\ --strict\ bad.txt\ >\ packed.bin;\ }' 'silent make' \
    'call Report("make", expand("%:t") . "," . line(".") . "," . col("."))'
  [ "$(report refusal),$(report make)" = "p.bin,5,3,bad.txt,5,3" ] ||
    fail "a refusal is not a place to go to: $(report refusal), $(report make)"
  # A row shorter than its picture is clear at its end, whatever the clear width; the same
  # lines in a plain file are written as typed.
  pair bin
  vim_edit p.bin 'call setline(2, "#")' 'write' 'call Report("modified", &modified)'
  sed '2s/.*/#......./' p.txt | bitmaptext pack | cmp -s - p.bin || fail "a short row"
  [ "$(report modified)" = 0 ] || fail "a short row is not saved"
  printf '0 3 1 0 0 0 0 0\n########\n.######.\n#......#\n' > cw0.txt
  bitmaptext pack cw0.txt > cw0.bin
  for ext in bin txt; do
    vim_edit cw0.$ext 'silent 3s/.*/.#/' 'silent 4s/.*/#/' 'write'
  done
  printf '0 3 1 0 0 0 0 0\n########\n.#......\n#.......\n' | bitmaptext pack | cmp -s - cw0.bin ||
    fail "short rows of a picture of clear width 0 are not clear at their ends"
  [ "$(sed -n 3,4p cw0.txt | tr '\n' ,)" = ".#,#," ] || fail "cw0.txt: short rows not kept"
  # The same text as a plain file in an encoding without "€" is refused as well (Vim does not
  # say where).
  for ext in bin txt; do
    pair $ext
    vim_edit p.$ext 'set fileencoding=iso-8859-2' 'call setline(5, "..€.....")' 'write' \
      'call Report("modified", &modified)' 'call Report("error", v:errmsg)'
    cmp -s p.$ext orig.$ext || fail "p.$ext: a text that cannot be written was written"
    [ "$(report modified)" = 1 ] || fail "p.$ext: refused, and not modified"
    [[ "$(report error)" == *"$([ $ext = bin ] && echo ":5:3: " || echo E513)"* ]] ||
      fail "p.$ext: the refusal says $(report error)"
  done
}

# The converter killed by a signal: the message says so, and nothing is written over the file;
# a file it did not read whole is not written over even with ":w!", and undo stays on.
converter_failures() {
  local step
  for step in show pack; do
    pair bin
    printf '#!/bin/sh\n[ "$1" != %s ] || kill -9 $$\nexec bitmaptext "$@"\n' $step > killed
    chmod +x killed
    vim_edit p.bin "let g:bitmaptext_program = '$PWD/killed'" 'edit!' \
      'call Report("opened", v:errmsg)' 'call Report("kind", b:bitmaptext)' \
      'call Report("undolevels", &undolevels)' "$flip" 'write!' \
      'call Report("error", v:errmsg)' 'call Report("modified", &modified)'
    cmp -s p.bin orig.bin || fail "a converter killed in $step: the file was written"
    [[ "$(report $([ $step = show ] && echo opened || echo error))" == \
      *"killed by signal 9 (SIGKILL)"* ]] ||
      fail "a converter killed in $step: $(cat "$scratch/report")"
    [ "$(report kind),$(report undolevels),$(report modified)" = \
      "$([ $step = show ] && echo unread || echo text),1000,1" ] ||
      fail "a converter killed in $step: $(cat "$scratch/report")"
    [[ "$(report error)" == *"not written over"* ]] || [ $step = pack ] ||
      fail "a file not read whole: $(report error)"
  done
}

# A text of pictures with git's conflict markers opens as its text; a save is refused at the
# first marker, and packs once they are resolved.
merge_conflicts() {
  local line theirs marker='a merge conflict marker is left in the text; not written'
  while read -r line theirs; do
    pair bin
    sed -e "${line}s/^/<<<<<<< ours\\n/" \
      -e "${line}s/\$/\\n=======\\n$theirs\\n>>>>>>> theirs/" p.txt > conflict.bin
    vim_edit conflict.bin 'call Report("kind", b:bitmaptext . "," . &filetype)' \
      'call Report("warning", v:warningmsg)' 'write' 'call Report("error", v:errmsg)' \
      "silent $((line + 2)),$((line + 4))delete | silent ${line}delete" 'write'
    [ "$(report kind)" = text,bitmaptext ] || fail "conflict at $line: opened as $(report kind)"
    [[ "$(report warning)" == *"conflict"* ]] || fail "conflict at $line: $(report warning)"
    [ "$(report error)" = "conflict.bin:$line:1: $marker" ] ||
      fail "conflict at $line: $(report error)"
    cmp -s conflict.bin "$fixtures/font.bin" || fail "conflict at $line: not packed once resolved"
  done <<'END'
20 #.#.#.#.
1 8 16 1 8 16 1 0 0
END
  # The converter alone says what is a conflict (pack's status 3): bytes it says so of open
  # as their text.
  printf '#!/bin/sh\n[ "$1" != pack ] || exit 3\nexec bitmaptext "$@"\n' > says-conflict
  chmod +x says-conflict
  cp "$fixtures/not-a-picture.bin" said.bin
  vim_edit said.bin "let g:bitmaptext_program = '$PWD/says-conflict'" 'edit!' \
    'call Report("kind", b:bitmaptext . "," . &fileencoding)'
  [ "$(report kind)" = text,bitmaptext ] || fail "pack's status 3 is not taken: $(report kind)"
  # Markers in a file whose first line is no header line: its bytes.
  { echo 'not a header'; echo '======='; } > markers.bin
  vim_edit markers.bin 'call Report("kind", b:bitmaptext)'
  [ "$(report kind)" = raw ] || fail "markers without a header line: opened as $(report kind)"
  [ -z "$fonts" ] || font_conflicts
}

# A real font's text with git's markers around a line (a glyph's row, its unicode line, a BDF
# glyph's own line, its ENDCHAR, the first line) opens as its text and says so; a save is
# refused at the first marker and leaves the file as it is; with the markers and their side
# deleted, the save writes the font's bytes. Beside it the same text in a plain file, which
# is written as it is, markers and all.
font_conflicts() {
  local font line theirs marker='a merge conflict marker is left in the text; not written'
  while read -r font line theirs; do
    bitmaptext show "$fonts/$font" > font.txt
    sed -e "${line}s/^/<<<<<<< ours\\n/" \
      -e "${line}s/\$/\\n=======\\n$theirs\\n>>>>>>> theirs/" font.txt > "conflict.${font#*.}"
    cp "conflict.${font#*.}" conflict.txt
    cp conflict.txt conflict.orig
    for file in "conflict.${font#*.}" conflict.txt; do
      vim_edit "$file" 'call Report("kind", get(b:, "bitmaptext", "none") . "," . &filetype)' \
        'call Report("warning", v:warningmsg)' 'write' 'call Report("error", v:errmsg)' \
        'call Report("written", getfsize(expand("%")))' \
        "silent $((line + 2)),$((line + 4))delete | silent ${line}delete" 'write'
      if [ "$file" = conflict.txt ]; then
        [ "$(report kind),$(report error)" = none,text, ] && cmp -s conflict.txt font.txt ||
          fail "a plain text with markers, at $font:$line: $(report kind), $(report error)"
        continue
      fi
      [ "$(report kind)" = text,bitmaptext ] && [[ "$(report warning)" == *"conflict"* ]] ||
        fail "$font, conflict at $line: opened as $(report kind): $(report warning)"
      [ "$(report error)" = "$file:$line:1: $marker" ] ||
        fail "$font, conflict at $line: $(report error)"
      [ "$(report written)" = "$(wc -c < conflict.orig)" ] ||
        fail "$font, conflict at $line: a refused save changed the file"
      bitmaptext pack font.txt | cmp -s - "$file" && cmp -s "$file" "$fonts/$font" ||
        fail "$font, conflict at $line: not the font once resolved"
    done
  done < <(font_conflict_cases "$bdf_own" "$bdf_endchar")
}

for mode in --not-a-term -es; do
  cases "${mode//-/}"
done
echo "vim: five files opened and saved, a pixel changed, two texts refused, a new file," \
  "a failed write, in normal and in Ex mode; backups, questions, read-only files, undo files," \
  "write autocommands, FIFOs beside a plain file; strict saves, a killed converter," \
  "a conflict${fonts:+, a PSF's and a BDF's conflicts}"
