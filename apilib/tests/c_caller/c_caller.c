/* A C11 program that calls the library through its public header: the
 * type id and the type text come back. */
#include <stdio.h>
#include <string.h>

#if defined(YQD_CALLER_GANG)
#include "apilib/include/TervanxCC-YQD.h"
static const char kText[] = "Tervanx-CC API DLL\r\n  Software version 1.6-1\r\n";
#else
#include "apilib/include/QuelvaneCC-YQD1.h"
static const char kText[] = "USB-Quelvane-CC API DLL\r\n  Software version 1.61\r\n";
#endif

int main(void) {
  char report[2000];
  ApiSetupBlock block;
  const int32_t id = F_DLLTypeVer();
  F_ReportMessage(report);
  if (id != YQD_API_TYPE_ID || strcmp(report, kText) != 0) {
    fprintf(stderr, "type id 0x%X, text \"%s\"\n", (unsigned)id, report);
    return 1;
  }
  /* The block travels by value and comes back with its kept fields. */
  memset(&block, 0, sizeof block);
  block.f[50] = 1234;
  F_ConfigSetup(block);
  memset(&block, 0, sizeof block);
  F_GetSetup(&block);
  if (block.f[50] != 1234 || sizeof block != 252) {
    fprintf(stderr, "block field 50: %d\n", (int)block.f[50]);
    return 1;
  }
  return 0;
}
