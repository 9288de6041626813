" SPDX-License-Identifier: MIT
" Text pictures: set pixels as solid blocks, clear pixels dimmed, so that a glyph reads as a
" picture; a picture's header line of numbers in a colour of its own; any other line (such as
" the conflict markers of a merge) as an error.
if exists('b:current_syntax')
  finish
endif

syntax match bitmaptextSet /#/
syntax match bitmaptextClear /\./
syntax match bitmaptextHeader /^\s*[-+]\=\d.*$/
syntax match bitmaptextStray /^[^#. \t+\-0-9].*$/

highlight default bitmaptextSet term=reverse cterm=reverse gui=reverse
highlight default link bitmaptextClear Comment
highlight default link bitmaptextHeader Statement
highlight default link bitmaptextStray Error

let b:current_syntax = 'bitmaptext'
