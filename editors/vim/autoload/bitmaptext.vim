" SPDX-License-Identifier: MIT
" A file of packed pictures edited as its text, read and written by Vim itself. The text is
" the file's encoding "bitmaptext", which Vim converts through 'charconvert' as it converts
" any encoding that iconv() does not know: it reads the text that "bitmaptext show" wrote, and
" hands the text it would write to "bitmaptext pack --strict", whose bytes take the text's
" place in the file. So backups, the changed-since-reading question, read-only files, the
" user's autocommands, swap files, the undo file and reloading are Vim's own.
"
" b:bitmaptext says what a buffer holds: 'text' (pictures as text), 'raw' (the file's bytes),
" or 'unread' (the file was not read whole, and the buffer must never be written over it).

let s:cpo_save = &cpo
set cpo&vim

" The reads in flight, by full file name: what BufReadPre or FileReadPre found, for
" 'charconvert' and the Post event.
let s:reads = {}
" The expression 'charconvert' held before, for the other encodings.
let s:next_charconvert = get(s:, 'next_charconvert', '')

function s:program() abort
  return get(g:, 'bitmaptext_program', 'bitmaptext')
endfunction

" The file's name for the converter and for messages, as the user gave it; one that starts
" with "-" gets "./" so that it is never taken for an option.
function s:name(file) abort
  let name = fnamemodify(a:file, ':.')
  return name =~# '^-' ? './' . name : name
endfunction

let s:signals = {1: 'HUP', 2: 'INT', 3: 'QUIT', 4: 'ILL', 6: 'ABRT', 7: 'BUS', 8: 'FPE',
      \ 9: 'KILL', 11: 'SEGV', 13: 'PIPE', 14: 'ALRM', 15: 'TERM', 24: 'XCPU', 25: 'XFSZ'}

" Runs the converter with standard input from the file IN (none when empty) and standard
" output into the file OUT; gives its exit status and its diagnostic, which says so when the
" converter was killed by a signal (the shell's status 128 + N).
function s:run(args, in, out) abort
  let command = join(map([s:program()] + a:args, 'shellescape(v:val)'))
  if a:in !=# ''
    let command .= ' < ' . shellescape(a:in)
  endif
  let message = join(split(system(command . ' > ' . shellescape(a:out)), "\n"), '; ')
  let status = v:shell_error
  if status > 128 && status < 128 + 65
    let signal = status - 128
    let killed = printf('bitmaptext: the converter (%s) was killed by signal %d%s', s:program(),
          \ signal, has_key(s:signals, signal) ? ' (SIG' . s:signals[signal] . ')' : '')
    let message = message ==# '' ? killed : message . '; ' . killed
  elseif status > 1 && message ==# ''
    let message = printf('bitmaptext: the converter (%s) ended with status %d', s:program(),
          \ status)
  endif
  return [status, message]
endfunction

function s:warn(message) abort
  echohl WarningMsg
  echomsg a:message
  echohl None
  let v:warningmsg = a:message
endfunction

function s:error(message) abort
  echohl ErrorMsg
  echomsg a:message
  echohl None
  let v:errmsg = a:message
endfunction

" What a caught Vim error says, without the command that raised it or the file's name.
function s:reason(exception) abort
  return substitute(a:exception, '^Vim\%((\a\+)\)\=:\%("[^"]*" \)\=', '', '')
endfunction

" The bytes the buffer would be written as (line2byte() leaves out a missing end of line).
function s:buffer_size() abort
  return max([line2byte(line('$') + 1) - 1, 0])
endfunction

" FILE (which is not wholly pictures) is a text of pictures with merge conflict markers, as
" git leaves it after a merge that conflicted: the converter says so (status 3 of pack).
function s:conflicted(file) abort
  let packed = tempname()
  try
    return s:run(['pack', '--strict', s:name(a:file)], '', packed)[0] == 3
  finally
    call delete(packed)
  endtry
endfunction

" 'fileencodings' with "bitmaptext" first while Vim reads a prepared text; put back once the
" reads in flight are done, or when Vim next waits for the user if a read never finished.
function s:convert_reads() abort
  if !exists('s:fencs')
    let s:fencs = &fileencodings
    let &fileencodings = 'bitmaptext' . (s:fencs ==# '' ? '' : ',' . s:fencs)
  endif
endfunction

function s:settle_later() abort
  if !exists('#bitmaptext_settle#SafeState')
    augroup bitmaptext_settle
      autocmd!
      autocmd SafeState * call bitmaptext#settle()
    augroup END
  endif
endfunction

function bitmaptext#settle() abort
  for state in values(s:reads)
    if get(state, 'text', '') !=# ''
      call delete(state.text)
    endif
    " A :read cut short (CTRL-C) runs no FileReadPost: the 'binary' it set is undone here.
    if has_key(state, 'buffer') && bufexists(state.buffer)
      call setbufvar(state.buffer, '&binary', state.binary)
    endif
  endfor
  let s:reads = {}
  if exists('s:fencs')
    let &fileencodings = s:fencs
    unlet s:fencs
  endif
  " The group exists once a read has set 'fileencodings'; emptying one that does not would
  " leave an error in v:errmsg after a read that needed no conversion.
  if exists('#bitmaptext_settle')
    autocmd! bitmaptext_settle
  endif
endfunction

" BufReadPre (WHOLE) and FileReadPre: runs "bitmaptext show" on FILE once, so that Vim reads
" the text it wrote (through 'charconvert'), or the file's bytes in binary mode when the file
" is not wholly pictures. Bytes asked for (++bin, "vim -b"), another encoding asked for, and
" files that are not regular (a FIFO can be read once only, and Vim reads it) are left to Vim.
function bitmaptext#before_read(file, whole) abort
  let path = fnamemodify(a:file, ':p')
  let state = {'kind': 'raw', 'message': '', 'text': '', 'size': -1, 'binary': &l:binary}
  if a:whole
    " Until the text is known to be read whole: a read cut short leaves it so.
    let b:bitmaptext = 'unread'
  else
    let state.buffer = bufnr()
  endif
  let s:reads[path] = state
  " Put back when Vim next waits for the user, should the read never finish.
  call s:settle_later()
  let ending = a:whole ? '; opened as it is' : '; read as it is'
  let regular = getftype(resolve(a:file)) ==# 'file'
  if v:cmdarg =~# '++bin\>' || (a:whole && &g:binary && v:cmdarg !~# '++nobin\>')
    " The file's bytes, asked for: all of them.
    let state.size = a:whole && regular ? getfsize(a:file) : -1
    return
  elseif v:cmdarg =~# '++enc=\%(bitmaptext\)\@!\S'
    " The bytes as characters of another encoding, asked for: read and written in binary
    " mode, so that a save gives back the bytes, with no end of line added or changed.
    if a:whole
      setlocal binary
    endif
    return
  elseif !regular
    return
  endif
  let text = tempname()
  " Named before the converter runs: an interrupted read leaves it to bitmaptext#settle().
  let state.text = text
  let [status, why] = s:run(['show', s:name(a:file)], '', text)
  let state.text = ''
  if status == 0
    let [state.kind, state.text, state.size] = ['text', text, getfsize(text)]
    setlocal nobinary
    if v:cmdarg !~# '++enc='
      call s:convert_reads()
    endif
  elseif status == 1
    call delete(text)
    if a:whole && s:conflicted(a:file)
      let state.kind = 'conflict'
      let state.message = 'bitmaptext: ' . s:name(a:file)
            \ . ' holds merge conflict markers; opened as its text, which packs once they are resolved'
      setlocal nobinary
    else
      let state.message = why . ending
      let state.size = a:whole ? getfsize(a:file) : -1
      setlocal binary
    endif
  else
    " Nothing is read in place of a file the converter cannot read.
    call writefile([], text)
    let [state.kind, state.text, state.size] = ['unread', text, 0]
    let state.message = why . (a:whole ? '; not opened' : '; not read')
    if v:cmdarg !~# '++enc='
      call s:convert_reads()
    endif
  endif
endfunction

" BufReadPost (WHOLE) and FileReadPost: what was read, said.
function bitmaptext#after_read(file, whole) abort
  let path = fnamemodify(a:file, ':p')
  " Without a read before it (a recovery from the swap file), the buffer holds what its
  " encoding says.
  let state = has_key(s:reads, path) ? remove(s:reads, path) : {'kind':
        \ &fileencoding ==# 'bitmaptext' ? 'text' : get(b:, 'bitmaptext', 'raw'), 'message': '',
        \ 'text': '', 'size': -1, 'binary': &l:binary}
  if state.text !=# ''
    call delete(state.text)
  endif
  if empty(s:reads)
    call bitmaptext#settle()
  endif
  let name = s:name(a:file)
  if !a:whole
    let &l:binary = state.binary
    if state.kind ==# 'unread'
      call s:error(state.message)
    elseif state.message !=# ''
      call s:warn(state.message)
    endif
    return
  endif
  let kind = state.kind
  if kind ==# 'text' && state.size >= 0
        \ && (&fileencoding !=# 'bitmaptext' || s:buffer_size() != state.size)
        \ || kind ==# 'raw' && state.size >= 0 && s:buffer_size() != state.size
    let kind = 'unread'
    let state.message = 'bitmaptext: ' . name . ' was not read whole; not opened, edit it again'
  endif
  if kind ==# 'conflict'
    " The text is the file's own; written, it is packed.
    setlocal fileencoding=bitmaptext nomodified
    let kind = 'text'
  endif
  let b:bitmaptext = kind
  if kind ==# 'text'
    setlocal filetype=bitmaptext
  endif
  if kind ==# 'unread'
    call s:error(state.message)
  elseif state.message !=# ''
    call s:warn(state.message)
  endif
endfunction

" BufNewFile: a new file of pictures (or of bytes, asked for).
function bitmaptext#new_file(file) abort
  if v:cmdarg =~# '++bin\>' || (&g:binary && v:cmdarg !~# '++nobin\>')
    let b:bitmaptext = 'raw'
    return
  endif
  let b:bitmaptext = 'text'
  setlocal nobinary fileencoding=bitmaptext filetype=bitmaptext
endfunction

" BufWritePre, FileWritePre, FileAppendPre and FilterWritePre of every file: what the
" conversion of a write needs that 'charconvert' is not told (whether it appends, and the
" file's permissions before Vim makes a read-only file writable for ":w!").
function bitmaptext#note_write(file, append) abort
  let s:target = {'file': fnamemodify(a:file, ':p'), 'append': a:append,
        \ 'perm': getfperm(a:file)}
endfunction

" 'charconvert': the pictures' text to read, or the text Vim writes packed (by the write that
" bitmaptext#write started) or as it is (a buffer of pictures written to another file). Other
" encodings go to the expression that 'charconvert' held before, if any.
function bitmaptext#charconvert() abort
  if v:charconvert_from ==# 'bitmaptext'
    return s:read_text(v:fname_in, v:fname_out)
  elseif v:charconvert_to ==# 'bitmaptext'
    return s:write_text(v:fname_in, v:fname_out)
  endif
  return s:next_charconvert ==# '' ? 1 : eval(s:next_charconvert)
endfunction

function s:read_text(in, out) abort
  let state = get(s:reads, fnamemodify(a:in, ':p'), {})
  if get(state, 'text', '') !=# ''
    let text = state.text
    let state.text = ''
    if rename(text, a:out) == 0
      return 0
    endif
    call delete(text)
  endif
  " Not prepared: a read with ++enc=bitmaptext, or Vim comparing the file with the buffer.
  return s:run(['show', s:name(a:in)], '', a:out)[0] != 0
endfunction

function s:write_text(in, out) abort
  let target = get(s:, 'target', {})
  unlet! s:target
  let job = get(s:, 'job', {})
  if empty(job) && empty(target)
    return s:write_unannounced(a:in, a:out)
  endif
  if get(target, 'file', '') !=# fnamemodify(a:out, ':p')
    " A write that ran no autocommands: whether it appends is not known.
    if !empty(job)
      let job.failure = 'bitmaptext: cannot write ' . job.name
            \ . ': it was written without autocommands; the file is as it was'
    endif
    return 1
  endif
  if empty(job) || !job.pack
    let failure = s:put(a:out, a:in, target, &fsync)
    if failure !=# '' && !empty(job)
      let job.failure = 'bitmaptext: cannot write ' . job.name . ': ' . failure
    endif
    return failure !=# ''
  endif
  let packed = tempname()
  try
    let [status, why] = s:run(['pack', '--strict'], a:in, packed)
    if status == 1 || status == 3
      let job.refusal = s:pack_message(why, job.name, job.first)
      let job.failure = job.refusal . '; not written'
      return 1
    elseif status != 0
      let job.failure = 'bitmaptext: cannot write ' . job.name . ': '
            \ . (why ==# '' ? 'the converter failed (status ' . status . ')' : why)
            \ . '; the file is as it was'
      return 1
    endif
    let failure = s:put(a:out, packed, target, job.fsync)
    if failure !=# ''
      let job.failure = 'bitmaptext: cannot write ' . job.name . ': ' . failure
      return 1
    endif
    let job.bytes = getfsize(packed)
    return 0
  finally
    call delete(packed)
  endtry
endfunction

" A write that ran no autocommands at all: one from the user's own autocommand that is not
" nested (":autocmd InsertLeave * update", or ":wa" from FocusLost), or ":noautocmd". The
" save of a whole buffer of pictures into its own file is packed; a text that does not pack
" is refused, saying why, and Vim then says that the conversion failed. Any other such
" write is refused, since whether it appends is not known.
function s:write_unannounced(in, out) abort
  let target = {'file': fnamemodify(a:out, ':p'), 'append': 0, 'perm': getfperm(a:out)}
  let name = s:name(a:out)
  let buffer = -1
  for info in getbufinfo({'bufloaded': 1})
    if info.name !=# '' && fnamemodify(info.name, ':p') ==# target.file
      let buffer = info.bufnr
    endif
  endfor
  if buffer < 0 || getbufvar(buffer, 'bitmaptext', '') !=# 'text' || !s:pictures(a:out)
        \ || buffer == bufnr() && getfsize(a:in) != s:buffer_size()
    call s:error('bitmaptext: cannot write ' . name
          \ . ': it was written without autocommands; the file is as it was')
    return 1
  endif
  let packed = tempname()
  try
    let [status, why] = s:run(['pack', '--strict'], a:in, packed)
    if status != 0
      call s:error(status == 1 || status == 3 ? s:pack_message(why, name, 1) . '; not written'
            \ : 'bitmaptext: cannot write ' . name . ': ' . why . '; the file is as it was')
      return 1
    endif
    let failure = s:put(a:out, packed, target, &fsync)
    if failure !=# ''
      call s:error('bitmaptext: cannot write ' . name . ': ' . failure)
    endif
    return failure !=# ''
  finally
    call delete(packed)
  endtry
endfunction

" Whether FILE is one of the files of pictures that :BitmaptextFiles named.
function s:pictures(file) abort
  for pattern in get(s:, 'patterns', [])
    let name = pattern =~# '/' ? fnamemodify(a:file, ':p') : fnamemodify(a:file, ':t')
    if name =~# glob2regpat(pattern)
      return 1
    endif
  endfor
  return 0
endfunction

" A diagnostic of "bitmaptext pack" on standard input, about the text from buffer line FIRST
" on: the place "<stdin>:LINE:COLUMN:" it starts with becomes the file's and the buffer's line,
" a place that :cexpr and 'errorformat' jump to.
function s:pack_message(message, name, first) abort
  return substitute(a:message, '^<stdin>:\(\d\+\)',
        \ '\=a:name . ":" . (submatch(1) + a:first - 1)', '')
endfunction

" Writes the bytes of the file FROM into FILE, or appends them, and gives '' or why it could
" not. The file is written in place (Vim renamed it to its backup already if 'backupcopy' said
" so) and gets back the permissions it had before the write; a write that fails puts back
" what the file held, or removes what it created.
function s:put(file, from, target, fsync) abort
  let bytes = readblob(a:from)
  let existed = getftype(a:file) !=# ''
  let regular = getftype(resolve(a:file)) ==# 'file'
  let before = regular ? readblob(a:file) : 0z
  try
    call writefile(bytes, a:file, (a:target.append ? 'a' : '') . (a:fsync ? 's' : 'S'))
    if a:target.perm !=# '' && getftype(resolve(a:file)) ==# 'file'
          \ && getfperm(a:file) !=# a:target.perm
      call setfperm(a:file, a:target.perm)
    endif
    return ''
  catch
    let why = s:reason(v:exception)
  endtry
  try
    if !existed
      call delete(a:file)
    elseif regular && readblob(a:file) != before
      call writefile(before, a:file)
    endif
    return why . '; the file is as it was'
  catch
    return why . '; the file may be damaged: ' . s:reason(v:exception)
  endtry
endfunction

" The names Vim may give the backup copy of FILE, one for each 'backupdir' entry, made as Vim
" makes them, each with its [size, time] before the write ([-1, -1] for none).
function s:backup_names(file) abort
  let full = fnamemodify(a:file, ':p')
  let tail = fnamemodify(full, ':t')
  let ext = &backupext ==# '' ? '.bak' : &backupext
  let names = []
  for dir in split(&backupdir, '\\\@<!,')
    let dir = substitute(dir, '\\,', ',', 'g')
    if dir =~# '//$'
      let name = dir[: -2] . substitute(full, '/', '%', 'g') . ext
    elseif dir ==# '.'
      let name = full . ext
    elseif dir =~# '^\./'
      let name = fnamemodify(full, ':h') . '/' . dir[2 :] . '/' . tail . ext
    else
      let name = dir . '/' . tail . ext
    endif
    " Without 'backup', Vim keeps a file of that name, and names the copy with the character
    " before the extension changed, from "z" down.
    let at = len(name) - len(ext) - 1
    if !&backup && getftype(name) !=# '' && at >= 0
      for c in range(char2nr('z'), char2nr('b'), -1)
        let name = strpart(name, 0, at) . nr2char(c) . strpart(name, at + 1)
        if getftype(name) ==# ''
          break
        endif
      endfor
    endif
    call add(names, [name, getfsize(name), getftime(name)])
  endfor
  return names
endfunction

" After a write that failed, with 'backupcopy' "auto" taken as "yes": the backup copy Vim
" made and left (the first of NAMES that the write made or changed) is deleted when it holds
" no more than the file: a copy cut short (a full disk, an interrupt) or, without 'backup', a
" whole one. Under "auto" Vim would have renamed the file to its backup and back, leaving none.
function s:drop_backup(file, names) abort
  let bytes = getfsize(a:file) >= 0 ? readblob(a:file) : 0z
  for [name, size, time] in a:names
    if getftype(name) !=# 'file' || [getfsize(name), getftime(name)] == [size, time]
      continue
    endif
    let copy = readblob(name)
    if len(copy) < len(bytes) && (empty(copy) || copy == bytes[: len(copy) - 1])
          \ || !&backup && copy == bytes
      call delete(name)
    endif
    return
  endfor
endfunction

" BufWriteCmd, FileWriteCmd and FileAppendCmd: lines FIRST to LAST of the buffer written into
" FILE (or appended to it) by Vim's own :write, as the pictures' text that 'charconvert' packs;
" the text of a buffer of bytes, or of one in binary mode, is written as it is. A file that
" was not read whole is never written over.
function bitmaptext#write(file, first, last, append) abort
  let name = s:name(a:file)
  let own = fnamemodify(a:file, ':p') ==# expand('%:p')
  let kind = get(b:, 'bitmaptext', &binary ? 'raw' : 'text')
  if kind ==# 'unread' && own
    call s:error('bitmaptext: ' . name
          \ . ' was not read whole, so it is not written over; edit it again')
    return
  endif
  " The text of pictures is packed even in 'binary' mode (":set binary" after reading, or a
  " read that left it set): only ++bin writes it as it is.
  let pack = (kind ==# 'text' || kind !=# 'raw' && !&binary) && v:cmdarg !~# '++bin\>'
        \ && v:cmdarg !~# '++enc=\%(bitmaptext\)\@!\S'
  let existed = getftype(a:file) !=# ''
  let bang = v:cmdbang
  if pack && a:append && existed && !bang
    " Vim converts into a new scratch file, which it appends to only with "!", which would
    " also let it append to a read-only file.
    if !filewritable(a:file)
      call s:error('bitmaptext: cannot write ' . name
            \ . ': E505: is read-only (add ! to override); the file is as it was')
      return
    endif
    let bang = 1
  endif
  let command = a:first . ',' . a:last . 'write' . (bang ? '!' : '') . v:cmdarg
        \ . (pack ? ' ++enc=bitmaptext ++ff=unix' : '') . (a:append ? ' >> ' : ' ')
        \ . fnameescape(a:file)
  let s:job = {'pack': pack, 'name': name, 'first': a:first, 'fsync': &fsync, 'failure': '',
        \ 'refusal': '', 'bytes': -1}
  let saved = [&eventignore, &fsync, &l:backupcopy, &l:binary]
  set eventignore+=BufWriteCmd,FileWriteCmd,FileAppendCmd
  if pack
    " Vim converts no text that it writes in 'binary' mode.
    if &l:binary
      setlocal nobinary
    endif
    " The converter writes the file in place: Vim's own fsync would be of the text only, and
    " renaming the file to its backup (the "auto" of 'backupcopy') would leave it to make a
    " new file without the owner, links and permissions that Vim carries over itself.
    set nofsync
    if &backupcopy ==# 'auto'
      setlocal backupcopy=yes
      if getftype(resolve(a:file)) ==# 'file'
        let backups = s:backup_names(a:file)
      endif
    endif
  endif
  try
    " Silent: Vim's message counts the text's bytes; the one below says what the file got.
    execute (pack ? 'silent ' : '') . command
  catch /^Vim(write):/
    let error = s:reason(v:exception)
  finally
    let &eventignore = saved[0]
    let &fsync = saved[1]
    let &l:backupcopy = saved[2]
    if &l:binary != saved[3]
      let &l:binary = saved[3]
    endif
    let job = s:job
    unlet s:job
  endtry
  if exists('backups') && (job.failure !=# '' || exists('error'))
    call s:drop_backup(a:file, backups)
  endif
  if job.failure !=# ''
    let at = stridx(job.refusal, job.name . ':') == 0
          \ ? matchlist(job.refusal[len(job.name):], '^:\(\d\+\)\%(:\(\d\+\)\)\=: ') : []
    if !empty(at)
      " Where the text does not pack, as for an error of :make.
      normal! m'
      call cursor(at[1], at[2] ==# '' ? 1 : at[2])
    endif
    call s:error(job.failure)
  elseif exists('error')
    if pack && job.bytes >= 0
      " Vim failed beside a write that went through (its swap file on a full disk, under :w!).
      let error = 'bitmaptext: ' . name . ' ' . (a:append ? 'appended' : 'written') . ' ('
            \ . job.bytes . ' bytes), but: ' . error
    elseif pack
      let error = 'bitmaptext: cannot write ' . name . ': ' . error
            \ . (existed && getftype(a:file) ==# '' ? '; the file is not there, see its backup'
            \ : '; the file is as it was')
    endif
    call s:error(error)
  elseif pack && job.bytes >= 0
    " In place of Vim's message, which counts the text's bytes.
    let v:statusmsg = printf('"%s" [pictures] %dL, %dB %s', name, a:last - a:first + 1,
          \ job.bytes, a:append ? 'appended' : 'written')
    echo v:statusmsg
  endif
endfunction

" OptionSet of 'fileencoding': a buffer of pictures keeps "bitmaptext", which packs it; Vim's
" advice after a failed conversion (":set fenc=") would have the next save write the text
" over the pictures.
function bitmaptext#encoding_set() abort
  if get(b:, 'bitmaptext', '') ==# 'text' && &l:fileencoding !=# 'bitmaptext'
    setlocal fileencoding=bitmaptext
    call s:warn('bitmaptext: ' . s:name(expand('%')) . ' holds pictures and is written packed;'
          \ . ' ":write ++bin FILE" writes the text as it is')
  endif
endfunction

" :BitmaptextFiles: reading and writing the files that match PATTERNS as pictures.
function bitmaptext#files(...) abort
  let patterns = join(map(copy(a:000), 'escape(v:val, " ")'), ',')
  let s:patterns = get(s:, 'patterns', [])
  for pattern in split(join(a:000, ','), ',')
    if index(s:patterns, pattern) < 0
      call add(s:patterns, pattern)
    endif
  endfor
  if &charconvert !~# '^bitmaptext#charconvert()$'
    let s:next_charconvert = &charconvert
    set charconvert=bitmaptext#charconvert()
  endif
  augroup bitmaptext
    autocmd! BufWritePre,FileWritePre,FilterWritePre *
          \ call bitmaptext#note_write(expand('<afile>'), 0)
    autocmd! FileAppendPre * call bitmaptext#note_write(expand('<afile>'), 1)
    autocmd! OptionSet fileencoding call bitmaptext#encoding_set()
    execute 'autocmd! BufReadPre' patterns 'call bitmaptext#before_read(expand("<amatch>"), 1)'
    execute 'autocmd! FileReadPre' patterns 'call bitmaptext#before_read(expand("<amatch>"), 0)'
    execute 'autocmd! BufReadPost' patterns 'call bitmaptext#after_read(expand("<amatch>"), 1)'
    execute 'autocmd! FileReadPost' patterns 'call bitmaptext#after_read(expand("<amatch>"), 0)'
    execute 'autocmd! BufNewFile' patterns 'call bitmaptext#new_file(expand("<amatch>"))'
    " Nested: the user's own write autocommands run for the :write these start.
    execute 'autocmd! BufWriteCmd' patterns
          \ '++nested call bitmaptext#write(expand("<amatch>"), 1, line("$"), 0)'
    execute 'autocmd! FileWriteCmd' patterns
          \ '++nested call bitmaptext#write(expand("<amatch>"), line("''["), line("'']"), 0)'
    execute 'autocmd! FileAppendCmd' patterns
          \ '++nested call bitmaptext#write(expand("<amatch>"), line("''["), line("'']"), 1)'
  augroup END
endfunction

let &cpo = s:cpo_save
unlet s:cpo_save
