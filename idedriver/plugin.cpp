// The plug-in's entry: at load it finds its own file and loads the debug
// library beside it; the host reaches the driver through the driver-API
// table and the GUI module exports.
#include "debuglib/client/hil_binding.h"
#include "idedriver/binding.h"
#include "idedriver/edition.h"
#include "idedriver/kit/kit.h"
#include "idedriver/td_driver.h"
#include "platform/hosts/ide/driver_api.h"

#define YQD_EXPORT extern "C" __attribute__((visibility("default")))

namespace idedriver {

hilclient::HilBinding& Hil() {
  static hilclient::HilBinding binding;
  return binding;
}

hilclient::HwBreakpointTable& HwBreakpoints() {
  static hilclient::HwBreakpointTable table(
      [](const HwBreakpointSlot* rows) { return Hil().SetHwBreakpoints(rows); });
  return table;
}

const Edition& ThisEdition() {
#if YQD_IDE_EDITION == 750
  return Edition750();
#else
  return EditionOf(YQD_IDE_EDITION);
#endif
}

namespace {

ide::DpDriver* MakeDriver() { return new TdDriver(ThisEdition()); }

__attribute__((constructor)) void OnLoad() {
  idekit::Configure(ThisEdition().kit, &MakeDriver);
  Hil().LoadBeside(hilclient::ModuleFileOf(reinterpret_cast<const void*>(&OnLoad)));
}

__attribute__((destructor)) void OnUnload() { Hil().Unload(); }

}  // namespace
}  // namespace idedriver

#if YQD_IDE_EDITION == 750
YQD_EXPORT const ide::DriverApi3Table* DriverApi_3() {
  return reinterpret_cast<const ide::DriverApi3Table*>(idekit::EntryTable());
}
#else
YQD_EXPORT const ide::DriverApi2Table* DriverApi_2() {
  return reinterpret_cast<const ide::DriverApi2Table*>(idekit::EntryTable());
}
#endif

YQD_EXPORT int32_t IfStartGuiModule() { return idekit::StartGuiModule(); }
YQD_EXPORT int32_t IfShutDownGuiModule() { return idekit::ShutDownGuiModule(); }
