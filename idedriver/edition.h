// What differs between the three builds of the driver (host 7.50, 7.40
// and 7.20): one source, one record per build, chosen when the plug-in is
// built (YQD_IDE_EDITION).
#pragma once

#include "idedriver/kit/kit.h"
#include "platform/hosts/ide/menu_part.h"

namespace idedriver {

struct Edition {
  const char* name;  // the plug-in's base name
  int host;          // 750, 740, 720
  idekit::KitProfile kit;
  // Menu part "IP_MAIN" (menu 28164).
  const char* menuCaption;
  const ide::DcMenuItem* menuItems;
  int menuItemCount;
  bool menuInBatchMode;  // a member made with the driver, in every mode
  // The sample breakpoint categories: key and label.
  const char* probeKey;
  const char* probeLabel;
  const char* rangeKey;
  const char* rangeLabel;
  // Breakpoint Usage lists one fixed entry instead of the hardware ones.
  bool fixedUsageEntry;
  // Wait after the PC store hands the kit a new location.
  int pcStoreWaitMs;
};

const Edition& Edition750();
const Edition& Edition740();
const Edition& Edition720();
// The edition record of a host version's build (750, 740, 720).
const Edition& EditionOf(int host);

// The edition this plug-in was built as.
const Edition& ThisEdition();

}  // namespace idedriver
