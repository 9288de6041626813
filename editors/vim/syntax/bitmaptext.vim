" SPDX-License-Identifier: MIT
" Text pictures: set pixels as solid blocks, clear pixels dimmed, so that a glyph reads as a
" picture; a picture's header line of numbers in a colour of its own.
if exists('b:current_syntax')
  finish
endif

syntax match bitmaptextSet /#/
syntax match bitmaptextClear /\./
syntax match bitmaptextHeader /^\s*[-+]\=\d.*$/

highlight default bitmaptextSet term=reverse cterm=reverse gui=reverse
highlight default link bitmaptextClear Comment
highlight default link bitmaptextHeader Statement

let b:current_syntax = 'bitmaptext'
