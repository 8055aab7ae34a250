/* A stand-in debug library with a few exports and known answers, for the
 * binding's tests. Everything it lacks is a missing export. */
#include <stdint.h>

int F_DLLTypeVer(void) { return 0x10100; }
int F_InitYQD(const char* serial) { return serial != 0 && serial[0] == '2' ? 2 : 1; }
int F_get_Vcc(int* millivolts) {
  *millivolts = 3300;
  return 1;
}
/* Answers something other than 1: the binding makes it 0. */
int F_SetPC(int pc) { return pc == 0x100 ? 1 : 7; }
int F_Rd_MCU_Status(char* status) {
  *status = (char)0x20; /* halted */
  return 1;
}
int F_device_info(int index, int field) { return index * 100 + field; }
