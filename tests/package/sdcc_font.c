/* SPDX-License-Identifier: MIT */
/* Firmware for the 8051, Z80 or STM8, built with SDCC (whose int has 16 bits), that reads
   every picture of a font that bitmaptext carray wrote with --name=font, through the
   declarations of its header, the definitions being their own unit: each picture's eight
   header words, high byte first, then its bytes, as the file holds them in the layout
   rows; where the pictures share one header, its words only once, before the first. It
   prints "sum" and a Fletcher sum of them modulo 65536 in hexadecimal through
   the simulator interface of uCsim, a byte at SIMIF_AT in SIMIF_SPACE (__xdata on the
   8051, nothing elsewhere), then stops the simulator. */
#include "font.h"

#define simif (*(volatile unsigned char SIMIF_SPACE *)SIMIF_AT)

static unsigned sum1, sum2;

static void add(unsigned char b) {
  sum1 += b;
  sum2 += sum1;
}

static void print_char(char c) {
  simif = 'p';
  simif = c;
}

static void print_hex(unsigned char b) {
  simif = 'x';
  simif = b;
}

int main(void) {
  unsigned i, j;
  for (i = 0; i < font_count; ++i) {
#ifdef font_rows
    const unsigned short *header = font_headers[0];
    const unsigned char *bytes = font_bytes + i * font_picture_bytes;
    const unsigned size = font_picture_bytes;
#else
    const unsigned short *header = font_headers[font_pictures[i].header];
    const unsigned char *bytes = font_bytes + font_pictures[i].offset;
    const unsigned size = header[1] * header[2];
#endif
#ifdef font_rows
    if (i == 0)
#endif
      for (j = 0; j < 8; ++j) {
        add(header[j] >> 8);
        add(header[j] & 0xff);
      }
    for (j = 0; j < size; ++j) add(bytes[j]);
  }
  print_char('s');
  print_char('u');
  print_char('m');
  print_char(' ');
  print_hex(sum2 >> 8);
  print_hex(sum2 & 0xff);
  print_hex(sum1 >> 8);
  print_hex(sum1 & 0xff);
  print_char('\n');
  simif = 's';
  return 0;
}
