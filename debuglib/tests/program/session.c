/* The debug library's test program: computes a CRC of a CODE table into
 * XDATA, fills an IDATA array above 0x80, writes a result to an SFR and
 * counts passes through checkpoint(); then halts the CPU (0xA5). */
#include <stdint.h>

#include "session_inputs.h"

__code const uint8_t table[SESSION_TABLE_SIZE] = SESSION_TABLE;
__xdata volatile uint16_t crc_result;
__xdata volatile uint8_t passes;
__xdata volatile uint8_t done;
__idata __at(SESSION_ARRAY_ADDRESS) volatile uint8_t array[SESSION_ARRAY_SIZE];
__sfr __at(SESSION_SFR) result_sfr;

/* CRC-16/CCITT, initial value 0xFFFF. */
static uint16_t crc16(void) {
  uint16_t crc = 0xFFFF;
  uint8_t i, bit;
  for (i = 0; i < SESSION_TABLE_SIZE; i++) {
    crc ^= (uint16_t)table[i] << 8;
    for (bit = 0; bit < 8; bit++) {
      crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x1021) : (uint16_t)(crc << 1);
    }
  }
  return crc;
}

void checkpoint(void) {
  passes++;
}

void main(void) {
  uint8_t i;
  uint16_t crc;
  passes = 0;
  done = 0;
  crc = crc16();
  crc_result = crc;
  for (i = 0; i < SESSION_ARRAY_SIZE; i++) {
    array[i] = (uint8_t)(i * 7 + 3) ^ (uint8_t)crc;
  }
  result_sfr = (uint8_t)(crc >> 8) ^ 0x5A;
  for (i = 0; i < SESSION_PASSES; i++) {
    checkpoint();
  }
  done = SESSION_DONE;
  __asm
    .db 0xA5
  __endasm;
  while (1) {
  }
}
