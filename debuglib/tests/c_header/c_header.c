/* The public header from C: it compiles as C11 and its records have the
 * sizes and offsets the debugger drivers rely on. */
#include <stddef.h>

#include "debuglib/include/ccYQDhil.h"

_Static_assert(sizeof(TargetDeviceInfo) == 44, "TargetDeviceInfo");
_Static_assert(offsetof(TargetDeviceInfo, flashEnd) == 12, "flashEnd");
_Static_assert(offsetof(TargetDeviceInfo, name) == 24, "name");
_Static_assert(offsetof(TargetDeviceInfo, zero) == 40, "zero");
_Static_assert(sizeof(HwBreakpointSlot) == 8, "HwBreakpointSlot");
_Static_assert(offsetof(HwBreakpointSlot, address) == 4, "address");

int main(void) {
  /* The export's type as a driver binds it. */
  int (*identify)(TargetDeviceInfo*) = F_get_target_device;
  return identify == 0 || DEVINFO_RAM_SIZE != 25 || HIL_BREAKPOINTS_USED != 12;
}
