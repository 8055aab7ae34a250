// The plug-in's one binding to the debug library, loaded from the
// plug-in's own folder when the plug-in loads.
#pragma once

#include "debuglib/client/hil_binding.h"
#include "debuglib/client/hw_breakpoints.h"

namespace idedriver {

hilclient::HilBinding& Hil();

// The hardware-breakpoint table: four rows written whole through the
// binding; lives for the process.
hilclient::HwBreakpointTable& HwBreakpoints();

}  // namespace idedriver
