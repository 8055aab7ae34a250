// AG_HistFunc and AG_Serial: after close both answer 0 at once; otherwise
// each ends with the driver's closing check as every entry does.
#include "platform/hosts/uv/uv_exports.h"
#include "uvdriver/driver.h"
#include "uvdriver/history.h"

extern "C" {

__attribute__((visibility("default"))) uint32_t AG_HistFunc(int32_t code, int32_t index,
                                                            int32_t direction) {
  uvdrv::Driver& driver = uvdrv::Driver::Get();
  if (driver.Closing()) return 0;
  const int32_t result =
      uvdrv::HistFunc(uvdrv::DriverHistory(), code, index, direction, driver.Running());
  driver.EndOfEntry();
  return static_cast<uint32_t>(result);
}

__attribute__((visibility("default"))) int AG_Serial(int32_t code, uint32_t a, uint32_t b,
                                                     uint32_t c) {
  uvdrv::Driver& driver = uvdrv::Driver::Get();
  if (driver.Closing()) return 0;
  uvdrv::SerialForward(code, a, b, c,
                       [&](const uint32_t* values) { driver.Send(UV_NOTE_SERIAL, values); });
  driver.EndOfEntry();
  return 0;
}

}  // extern "C"
