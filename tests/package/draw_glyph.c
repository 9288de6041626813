/* SPDX-License-Identifier: MIT */
/* Prints one picture of a C source that bitmaptext carray wrote with --name=font, as
   bitmaptext show shows that picture: its header line, then its rows. It reads the pixels
   through the layout the source records, from the header's constants where the pictures
   share one header and from the table where not, so it checks every layout's bytes and
   both forms. Compiled as C and as C++, with the header included twice and the
   definitions, which carray writes without --header, compiled as their own unit; the
   header is included by a second file of the program too (second_unit.c).
   usage: draw_glyph [INDEX]   (default 65) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "font.h"
#include "font.h"

/* The count is a constant expression. */
static unsigned char drawn[font_count + 1];
unsigned long second_unit_count(void);

struct picture {
  const unsigned short* header;
  const unsigned char* bytes;
  unsigned long rows, row_bytes, width;
};

static struct picture picture_at(unsigned long index) {
  struct picture p;
#ifdef font_rows
  p.header = font_headers[0];
  p.bytes = font_bytes + index * font_picture_bytes;
  p.rows = font_rows;
  p.row_bytes = font_row_bytes;
  p.width = font_width;
#else
  p.header = font_headers[font_pictures[index].header];
  p.bytes = font_bytes + font_pictures[index].offset;
  p.rows = p.header[1];
  p.row_bytes = p.header[2];
#ifdef font_width
  p.width = font_width;
#else
  p.width = 8 * p.row_bytes;
#endif
#endif
  return p;
}

static int pixel(const struct picture* p, unsigned long x, unsigned long y) {
  const unsigned long bands = (p->rows + 7) / 8;
  if (x >= p->width) return 0;
  if (strcmp(font_layout, "rows") == 0) return p->bytes[y * p->row_bytes + x / 8] >> (7 - x % 8) & 1;
  if (strcmp(font_layout, "rows-lsb") == 0) return p->bytes[y * p->row_bytes + x / 8] >> (x % 8) & 1;
  if (strcmp(font_layout, "pages") == 0) return p->bytes[y / 8 * p->width + x] >> (y % 8) & 1;
  if (strcmp(font_layout, "columns") == 0) return p->bytes[x * bands + y / 8] >> (7 - y % 8) & 1;
  return p->bytes[x * bands + y / 8] >> (y % 8) & 1; /* columns-lsb */
}

int main(int argc, char** argv) {
  const unsigned long index = argc > 1 ? strtoul(argv[1], NULL, 10) : 65;
  struct picture p;
  unsigned long x, y;
  int w;
  if (index >= font_count || second_unit_count() != font_count) {
    fprintf(stderr, "draw_glyph: the font has %lu pictures\n", (unsigned long)font_count);
    return 1;
  }
  p = picture_at(index);
  drawn[index] = 1;
  for (w = 0; w < 8; ++w) printf(w == 0 ? "%u" : " %u", (unsigned)p.header[w]);
  printf("\n");
  for (y = 0; y < p.rows; ++y) {
    for (x = 0; x < 8 * p.row_bytes; ++x) putchar(pixel(&p, x, y) ? '#' : '.');
    putchar('\n');
  }
  return drawn[index] == 1 ? 0 : 1;
}
