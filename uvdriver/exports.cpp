// The plug-in's entries. After close every entry answers at once with its
// neutral value; every other call ends with the closing check (close again
// and the closed notification, when the close code has been given).
#include "platform/hosts/uv/uv_exports.h"
#include "uvdriver/driver.h"

using uvdrv::Driver;

namespace {

// Runs `body` unless closed (then `neutral`), then the closing check.
template <class T, class Body>
T Entry(T neutral, Body body) {
  Driver& d = Driver::Get();
  // A call that comes in once closing is set leaves here, so it neither touches the target nor
  // runs the closing check a second time.
  if (d.Closing()) return neutral;
  // The result is taken before the closing check, so a close that runs there cannot change what
  // this call answers.
  T result = body(d);
  d.EndOfEntry();
  return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int AG_Init(uint32_t code, void* data) {
  Driver& d = Driver::Get();
  // The condition groups as (closing and not the close code): after close a connect code answers 0
  // without reaching Init, while a repeated close code still goes in. Unlike Entry, the closing
  // check below runs in both cases.
  const int result = d.Closing() && code != UV_INIT_CLOSE ? 0 : d.Init(code, data);
  d.EndOfEntry();
  return result;
}

__attribute__((visibility("default"))) int AG_MemAcc(int32_t code, uint8_t* buffer,
                                                     UvAddressCell* address, uint32_t count) {
  // When closed, the 1 comes back with the buffer and the address cell untouched, because the body
  // never runs.
  return Entry(1, [&](Driver& d) { return d.MemAcc(code, buffer, address, count); });
}

__attribute__((visibility("default"))) int AG_RegAcc(int32_t code, uint32_t number,
                                                     uint32_t* value) {
  return Entry(1, [&](Driver& d) { return d.RegAcc(code, number, value); });
}

__attribute__((visibility("default"))) int AG_AllReg(int32_t code, UvRegisters* registers) {
  return Entry(1, [&](Driver& d) { return d.AllReg(code, registers); });
}

__attribute__((visibility("default"))) uint16_t* AG_MemAtt(int32_t code, uint32_t attribute,
                                                           UvRange* range) {
  // The cast fixes T as uint16_t*; a bare nullptr would deduce std::nullptr_t, which cannot hold
  // the body's result.
  return Entry(static_cast<uint16_t*>(nullptr),
               [&](Driver& d) { return d.MemAtt(code, attribute, range); });
}

__attribute__((visibility("default"))) uint32_t AG_BpInfo(int32_t code, UvAddressCell* address) {
  // The u suffix makes T uint32_t, so the result does not pass through int.
  return Entry(0u, [&](Driver& d) { return d.BpInfo(code, address); });
}

__attribute__((visibility("default"))) UvBreakpoint* AG_BreakFunc(int32_t code,
                                                                  UvAddressCell* address,
                                                                  UvBreakpoint* record) {
  return Entry(static_cast<UvBreakpoint*>(nullptr),
               [&](Driver& d) { return d.BreakFunc(code, address, record); });
}

__attribute__((visibility("default"))) int AG_GoStep(int32_t code, uint32_t count,
                                                     UvAddressCell* address) {
  return Entry(0, [&](Driver& d) { return d.GoStep(code, count, address); });
}

__attribute__((visibility("default"))) int EnumUv351(UvHostRecord* record, int32_t type) {
  // Any other type answers 0 before the record is stored, so an earlier record and its settings
  // stay in force.
  if (type != UV_ENUM_TYPE) return 0;
  Driver& d = Driver::Get();
  // This entry bypasses Entry and works in every state. A null record replaces the stored one but
  // leaves the settings as they were.
  d.SetHostRecord(record);
  if (record != nullptr) uvdrv::ReadOptionText(record->optionText, &d.Settings());
  return UV_CPU_8051;
}

__attribute__((visibility("default"))) int DllUv3Cap(int32_t type, UvHostRecord* record) {
  switch (type) {
    case UV_CAP_SETUP:
      return uvdrv::SetupCapability(record);
    case UV_CAP_CPU:
      return UV_CPU_8051;
    case UV_CAP_PRESENT:
      return 1;
    case UV_CAP_FLASH_SETUP:
      return uvdrv::FlashSetupCapability(record);
    default:
      return 0;
  }
}

}  // extern "C"
