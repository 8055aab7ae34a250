/* A C11 program that calls the selector through its public header, with
 * the API library installed beside the selector as instance 1's file. */
#include <stdio.h>
#include <string.h>

#if defined(YQD_CALLER_GANG)
#include "selector/include/TervanxCC-YQDsel.h"
#define API_TYPE_ID 0x5161
#else
#include "selector/include/QuelvaneCC-YQDsel.h"
#define API_TYPE_ID 0x2161
#endif

static int Check(int ok, const char* what) {
  if (!ok) fprintf(stderr, "failed: %s\n", what);
  return ok ? 0 : 1;
}

int main(void) {
  int failures = 0;
  volatile int32_t wide = 256; /* a caller's 32-bit value */
  const char* report;
  failures += Check(F_Multi_DLLTypeVer() == YQD_SEL_TYPE_ID, "selector type");
  failures += Check(F_OpenInstances(1) == 1, "one instance");
  failures += Check(F_DLLTypeVer() == API_TYPE_ID, "API library type");
  report = F_Report_Message();
  failures += Check(strstr(report, "API DLL") != NULL, "report text");
  /* 8-bit arguments: 257 names instance 1, 256 none. */
  failures += Check(F_Get_YQD_SN((uint8_t)wide) == -2, "instance 256 is 0");
  failures += Check(F_Set_YQD_index((uint8_t)(wide + 1)) == 1 && F_Get_YQD_index() == 1, "selection 257 is 1");
  /* The selection takes the caller's whole value: 300 selects nothing. */
  failures += Check(F_Set_YQD_index(wide + 44) == -2 && F_Get_YQD_index() == 1, "selection 300 refused");
  failures += Check(F_SetConfig(1, 7) == 1 && VB_GetConfig(1) == 7, "a setting through VB_");
  /* A string object is the callee's. */
  failures += Check(F_Config_FileLoad(YqdString_Make("no such setup.cfg")) == 8, "missing setup");
  failures += Check(F_CloseInstances() == 1 && F_GetConfig(1) == -2, "closed");
  return failures == 0 ? 0 : 1;
}
