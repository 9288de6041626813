" SPDX-License-Identifier: MIT
" Files of packed pictures edited as their text: ":BitmaptextFiles *.bin,*.font" names the files
" that hold pictures. Reading and writing them is in autoload/bitmaptext.vim.
if exists('g:loaded_bitmaptext')
  finish
endif
let g:loaded_bitmaptext = 1

" Each call adds its patterns; calling it again with the same ones (a vimrc sourced twice)
" replaces their autocommands rather than doubling them.
command -nargs=+ -bar BitmaptextFiles call bitmaptext#files(<f-args>)
