" SPDX-License-Identifier: MIT
" A file of packed pictures edited as its text. Reading runs "bitmaptext show" once for the
" whole file; writing packs the text with "bitmaptext pack" into a scratch file, and only a
" complete pack is written into the file. A file that is not wholly pictures is edited as its
" bytes and written back as they are.
"
" b:bitmaptext says what a buffer holds: 'text' (pictures as text), 'raw' (the file's bytes),
" or 'unread' (the converter could not read the file, and the empty buffer must never be
" written over it).

let s:cpo_save = &cpo
set cpo&vim

function s:program() abort
  return get(g:, 'bitmaptext_program', 'bitmaptext')
endfunction

" The file's name for the converter and for messages, as the user gave it; one that starts
" with "-" gets "./" so that it is never taken for an option.
function s:name(file) abort
  let name = fnamemodify(a:file, ':.')
  return name =~# '^-' ? './' . name : name
endfunction

" Runs the converter with standard input from the file IN (none when empty) and standard
" output into the file OUT; gives its exit status and its diagnostic.
function s:run(args, in, out) abort
  let command = join(map([s:program()] + a:args, 'shellescape(v:val)'))
  if a:in !=# ''
    let command .= ' < ' . shellescape(a:in)
  endif
  let message = system(command . ' > ' . shellescape(a:out))
  return [v:shell_error, join(split(message, "\n"), '; ')]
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

" What a caught Vim error says, without the name of the command that raised it.
function s:reason(exception) abort
  return substitute(a:exception, '^Vim\%((\a\+)\)\=:', '', '')
endfunction

" Reads FILE's lines below line AFTER as they are (no line-end or encoding conversion),
" without the autocommands of a read: it is a scratch file or the file being read.
function s:read(file, after) abort
  execute 'silent keepalt noautocmd' a:after . 'read ++bin' fnameescape(a:file)
endfunction

" Writes lines FIRST to LAST into FILE as they are, the last with a newline unless the buffer
" is in binary mode without 'endofline'. FILE is a scratch file: no autocommands, no fsync,
" and the buffer stays as modified as it was (a write to another file can reset that).
function s:write(first, last, file) abort
  let [modified, fsync] = [&modified, &fsync]
  set nofsync
  try
    execute 'silent keepalt noautocmd' a:first . ',' . a:last . 'write! ++bin' fnameescape(a:file)
  finally
    let &fsync = fsync
    let &modified = modified
  endtry
endfunction

" Puts FILE's lines (or none) in the buffer in place of what it held, as no change that undo
" would take back.
function s:fill(file) abort
  let undolevels = &l:undolevels
  setlocal undolevels=-1
  silent %delete _
  if a:file !=# ''
    call s:read(a:file, 0)
    " Outside Ex mode, the empty line of the emptied buffer stays below what was read.
    if line('$') > line("']")
      silent $delete _
    endif
  endif
  let &l:undolevels = undolevels
  call cursor(1, 1)
endfunction

" BufReadCmd: the buffer gets the file's pictures as text; a file that is not wholly pictures
" (or one asked for with ++bin or "vim -b") gets its bytes, in binary mode.
function bitmaptext#read_buffer(file) abort
  let name = s:name(a:file)
  let b:bitmaptext = 'text'
  let warning = ''
  if v:cmdarg =~# '++bin\>' || (&g:binary && v:cmdarg !~# '++nobin\>')
    let b:bitmaptext = 'raw'
  elseif getftype(a:file) ==# ''
    call s:fill('')
  else
    let text = tempname()
    try
      let [status, why] = s:run(['show', name], '', text)
      if status == 0
        call s:fill(text)
      elseif status == 1
        let b:bitmaptext = 'raw'
        let warning = why . '; opened as it is'
      else
        let b:bitmaptext = 'unread'
        call s:fill('')
        let warning = why . '; not opened'
      endif
    finally
      call delete(text)
    endtry
  endif
  if b:bitmaptext ==# 'raw'
    call s:fill(getftype(a:file) ==# '' ? '' : a:file)
    setlocal binary
    " Written back with a newline at the end only where the file has one.
    let size = getfsize(a:file)
    let &l:eol = size > 0 && readblob(a:file, size - 1, 1) == 0z0a
  else
    setlocal nobinary
  endif
  if getftype(a:file) !=# '' && !filewritable(a:file)
    setlocal readonly
  endif
  " What a read of the file would have started: filetype detection and the user's own
  " autocommands.
  execute (&verbose >= 8 ? '' : 'silent! ') . 'doautocmd <nomodeline> BufReadPost' fnameescape(a:file)
  if b:bitmaptext ==# 'text'
    setlocal filetype=bitmaptext fileformat=unix
  endif
  " As read: also the line ends and the end of line, which the options above may have moved.
  setlocal nomodified
  if b:bitmaptext ==# 'unread'
    call s:error(warning)
  elseif warning !=# ''
    call s:warn(warning)
  elseif getftype(a:file) ==# ''
    echo '"' . name . '" [New]'
  else
    echo printf('"%s" %s %dL, %dB', name, b:bitmaptext ==# 'raw' ? '[bytes]' : '[pictures]',
          \ line('$'), getfsize(a:file))
  endif
endfunction

" FileReadPost (":read"): Vim has read the file's bytes as the lines from '[ to ']; they are
" replaced by the pictures' text, or by the bytes exactly when the file is not wholly pictures
" (and kept as read with ++bin).
function bitmaptext#read_lines(file) abort
  if v:cmdarg =~# '++bin\>'
    return
  endif
  let [first, last] = [line("'["), line("']")]
  let name = s:name(a:file)
  let text = tempname()
  try
    let [status, why] = s:run(['show', name], '', text)
    if status == 1
      call s:warn(why . '; read as it is')
    elseif status != 0
      call s:error(why . '; not read')
    endif
    if last >= first
      silent execute first . ',' . last . 'delete _'
    endif
    if status == 0
      call s:read(text, first - 1)
    elseif status == 1
      call s:read(a:file, first - 1)
    endif
  finally
    call delete(text)
  endtry
endfunction

" A diagnostic of "bitmaptext pack" on standard input, about the text from buffer line FIRST
" on, naming the file and the buffer's lines.
function s:pack_message(message, name, first) abort
  let message = substitute(a:message, '^bitmaptext: standard input: ',
        \ 'bitmaptext: ' . escape(a:name, '\&~') . ': ', '')
  return substitute(message, '\<line \zs\d\+', '\=submatch(0) + a:first - 1', 'g')
endfunction

" Writes the bytes of PACKED into FILE in place, so that its links, owner and permissions
" stay, or appends them. A write that fails puts back what the file held.
function s:replace(file, packed, append) abort
  let bytes = readblob(a:packed)
  let existed = getftype(a:file) !=# ''
  let before = filereadable(a:file) ? readblob(a:file) : 0z
  try
    call writefile(bytes, a:file, (a:append ? 'a' : '') . (&fsync ? 's' : ''))
    return ''
  catch
    let why = s:reason(v:exception)
  endtry
  try
    if !existed
      call delete(a:file)
    elseif !filereadable(a:file) || readblob(a:file) != before
      call writefile(before, a:file)
    endif
    return why . '; the file is as it was'
  catch
    return why . '; the file may be damaged: ' . s:reason(v:exception)
  endtry
endfunction

" BufWriteCmd, FileWriteCmd and FileAppendCmd: lines FIRST to LAST packed into FILE (or
" appended to it). The text of a buffer of bytes, or of one in binary mode, is written as it is.
function bitmaptext#write(file, first, last, append) abort
  let name = s:name(a:file)
  let kind = get(b:, 'bitmaptext', &binary ? 'raw' : 'text')
  if kind ==# 'unread'
    call s:error('bitmaptext: ' . name . ' was not read, so it is not written over; edit it again')
    return
  endif
  let packed = tempname()
  let text = tempname()
  try
    if kind ==# 'raw'
      call s:write(a:first, a:last, packed)
    else
      call s:write(a:first, a:last, text)
      let [status, why] = s:run(['pack'], text, packed)
      if status != 0
        call s:error(s:pack_message(why, name, a:first) . '; not written')
        return
      endif
    endif
    let failure = s:replace(a:file, packed, a:append)
  catch
    let failure = s:reason(v:exception) . '; the file is as it was'
  finally
    call delete(text)
    call delete(packed)
  endtry
  if failure !=# ''
    call s:error('bitmaptext: cannot write ' . name . ': ' . failure)
    return
  endif
  if !a:append && a:first == 1 && a:last == line('$')
        \ && (fnamemodify(a:file, ':p') ==# expand('%:p') || &cpo =~# '+')
    setlocal nomodified
  endif
  echo printf('"%s" %s %dB %s', name, kind ==# 'raw' ? '[bytes]' : '[pictures]',
        \ getfsize(a:file), a:append ? 'appended' : 'written')
endfunction

let &cpo = s:cpo_save
unlet s:cpo_save
