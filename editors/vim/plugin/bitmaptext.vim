" SPDX-License-Identifier: MIT
" Files of packed pictures edited as their text: ":BitmaptextFiles *.bin,*.font" names the files
" that hold pictures. Reading and writing them is in autoload/bitmaptext.vim.
if exists('g:loaded_bitmaptext')
  finish
endif
let g:loaded_bitmaptext = 1

" Each call adds its patterns; calling it again with the same ones (a vimrc sourced twice)
" replaces their autocommands rather than doubling them.
function s:files(...) abort
  let patterns = join(map(copy(a:000), 'escape(v:val, " ")'), ',')
  augroup bitmaptext
    execute 'autocmd! BufReadCmd' patterns 'call bitmaptext#read_buffer(expand("<amatch>"))'
    execute 'autocmd! FileReadPost' patterns 'call bitmaptext#read_lines(expand("<amatch>"))'
    execute 'autocmd! BufWriteCmd' patterns
          \ 'call bitmaptext#write(expand("<amatch>"), 1, line("$"), 0)'
    execute 'autocmd! FileWriteCmd' patterns
          \ 'call bitmaptext#write(expand("<amatch>"), line("''["), line("'']"), 0)'
    execute 'autocmd! FileAppendCmd' patterns
          \ 'call bitmaptext#write(expand("<amatch>"), line("''["), line("'']"), 1)'
  augroup END
endfunction

command -nargs=+ -bar BitmaptextFiles call s:files(<f-args>)
