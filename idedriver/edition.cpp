/*
 * Supplies the record for host 750, built on the first call and shared by later callers.
 */
#include "idedriver/edition.h"

namespace idedriver {

namespace {

// menuItemCount in Edition750 is written by hand and counts each row, the blank one included;
// change both together.
const ide::DcMenuItem kMenu750[] = {
    {1, "Trace"},
    {2, "Function Trace"},
    {0, ""},
    {ide::kBreakpointUsageCommand, "&Breakpoint Usage..."},
};

}  // namespace

const Edition& Edition750() {
  static const Edition edition{
      .name = "cc8051_yqd_7v50",
      .host = 750,
      .kit = idekit::Profile750(),
      .menuCaption = "Sample Driver",
      .menuItems = kMenu750,
      .menuItemCount = 4,
      .menuInBatchMode = false,
      .probeKey = "SAMPLE_PROBE",
      .probeLabel = "Probe",
      .rangeKey = "SAMPLE_RANGE",
      .rangeLabel = "Range",
      .fixedUsageEntry = false,
      .pcStoreWaitMs = 0,
  };
  return edition;
}

}  // namespace idedriver
