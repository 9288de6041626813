/* SPDX-License-Identifier: MIT */
/* Firmware for an ATmega328P that reads every byte of a font that bitmaptext carray wrote
   with --name=font --attribute=PROGMEM --include='<avr/pgmspace.h>' out of flash. */
#include "font.h"

volatile unsigned char sum;

int main(void) {
  unsigned long i;
  for (i = 0; i < font_count; ++i) {
#ifdef font_rows
    sum += pgm_read_byte(font_bytes + i * font_picture_bytes);
#else
    sum += pgm_read_byte(font_bytes + pgm_read_word(&font_pictures[i].offset));
    sum += pgm_read_byte(&font_headers[0][1]);
#endif
  }
  return 0;
}
