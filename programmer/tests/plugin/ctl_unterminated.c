/* A control library for the tests that fills the caller's whole text
   buffer and writes no terminating zero: the caller must end the text
   itself. */
#include <stdint.h>
#include <string.h>

int32_t F_Control(int32_t code, int32_t value, char* text) {
  (void)value;
  memset(text, 'A', 4096);
  return code;
}
