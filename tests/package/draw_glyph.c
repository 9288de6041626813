/* SPDX-License-Identifier: MIT */
/* Prints one picture of a C source that bitmaptext carray wrote with --name=font, as
   bitmaptext show shows that picture: its header line, then its rows. It reads the pixels
   through the layout the source records, so it checks every layout's bytes. Compiled as C
   and as C++, with the source included.
   usage: draw_glyph [INDEX]   (default 65) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "font.h"

static int pixel(const struct font_picture* picture, unsigned long x, unsigned long y) {
  const unsigned char* bytes = font_bytes + picture->offset;
  const unsigned long bands = (picture->rows + 7UL) / 8;
  if (strcmp(font_layout, "rows") == 0) {
    return bytes[y * picture->row_bytes + x / 8] >> (7 - x % 8) & 1;
  }
  if (strcmp(font_layout, "rows-lsb") == 0) {
    return bytes[y * picture->row_bytes + x / 8] >> (x % 8) & 1;
  }
  if (strcmp(font_layout, "pages") == 0) {
    return bytes[y / 8 * 8 * picture->row_bytes + x] >> (y % 8) & 1;
  }
  return bytes[x * bands + y / 8] >> (7 - y % 8) & 1;
}

int main(int argc, char** argv) {
  const unsigned long index = argc > 1 ? strtoul(argv[1], NULL, 10) : 65;
  const struct font_picture* picture;
  unsigned long x, y;
  int w;
  if (index >= font_count) {
    fprintf(stderr, "draw_glyph: the font has %lu pictures\n", font_count);
    return 1;
  }
  picture = &font_pictures[index];
  for (w = 0; w < 8; ++w) printf(w == 0 ? "%u" : " %u", (unsigned)picture->header[w]);
  printf("\n");
  for (y = 0; y < picture->rows; ++y) {
    for (x = 0; x < 8UL * picture->row_bytes; ++x) putchar(pixel(picture, x, y) ? '#' : '.');
    putchar('\n');
  }
  return 0;
}
