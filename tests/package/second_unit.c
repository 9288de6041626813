/* SPDX-License-Identifier: MIT */
/* A second file of draw_glyph's program that includes carray's header: the declarations
   link with the one definition of each. */
#include "font.h"

unsigned long second_unit_count(void);
unsigned long second_unit_count(void) {
  return font_count + 0 * (unsigned long)font_bytes[0];
}
