// The builds for the older hosts. 7.40 names its menu part
// "YQD-for-Chipcon" and keeps it in every mode, batch mode included; 7.20
// lists one fixed Breakpoint Usage entry and waits 20 ms after handing
// the kit a stored PC. Both name their sample categories "Probe" and
// "Range", key and label alike.
#include "idedriver/edition.h"

namespace idedriver {

namespace {

const ide::DcMenuItem kUsageOnly[] = {
    {ide::kBreakpointUsageCommand, "&Breakpoint Usage..."},
};

}  // namespace

const Edition& Edition740() {
  static const Edition edition{
      .name = "cc8051_yqd_7v40",
      .host = 740,
      .kit = idekit::Profile740(),
      .menuCaption = "YQD-for-Chipcon",
      .menuItems = kUsageOnly,
      .menuItemCount = 1,
      .menuInBatchMode = true,
      .probeKey = "Probe",
      .probeLabel = "Probe",
      .rangeKey = "Range",
      .rangeLabel = "Range",
      .fixedUsageEntry = false,
      .pcStoreWaitMs = 0,
  };
  return edition;
}

const Edition& Edition720() {
  static const Edition edition{
      .name = "cc8051_yqd_7v20",
      .host = 720,
      .kit = idekit::Profile720(),
      .menuCaption = "Sample Driver",
      .menuItems = kUsageOnly,
      .menuItemCount = 1,
      .menuInBatchMode = false,
      .probeKey = "Probe",
      .probeLabel = "Probe",
      .rangeKey = "Range",
      .rangeLabel = "Range",
      .fixedUsageEntry = true,
      .pcStoreWaitMs = 20,
  };
  return edition;
}

const Edition& EditionOf(int host) {
  switch (host) {
    case 740:
      return Edition740();
    case 720:
      return Edition720();
    default:
      return Edition750();
  }
}

}  // namespace idedriver
