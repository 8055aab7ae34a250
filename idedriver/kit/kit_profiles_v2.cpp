// The older hosts' kits (driver-API version 2, bound through
// "KernelApi_2"): 7.40 with 35 interface slots and a table of 32 entries,
// 7.20 with 33 slots and 30 entries. Entries 0..5 are the fixed ones;
// entries 6..29 answer slots 4..27, and the 7.40 table's entries 30 and 31
// slots 28 and 29, which answer as the 7.50 table's entries 32 and 33 do.
#include "idedriver/kit/kit.h"

namespace idekit {

namespace {

KitProfile Version2(int entryCount, int slots, ide::DrvResult revision,
                    ide::DrvResult revision2) {
  KitProfile p;
  p.apiVersion = 2;
  p.entryCount = entryCount;
  p.slots = slots;
  p.revision = revision;
  p.revision2 = revision2;
  p.entries = {kEntryRevision, kEntryRevision2, kEntryStart, kEntrySetArguments,
               kEntryInitialize, kEntryShutdown};
  for (int e = 6; e < entryCount; ++e) p.entries[e] = static_cast<int8_t>(e - 2);
  return p;
}

}  // namespace

KitProfile Profile740() { return Version2(ide::kDriverApi2Entries740, 35, 1, 3); }

KitProfile Profile720() { return Version2(ide::kDriverApi2Entries720, 33, 0, 2); }

}  // namespace idekit
