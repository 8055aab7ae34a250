// The gang edition's target loops: connect and verification by sums as a
// step.
#include <algorithm>
#include <vector>

#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/loops.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_family.h"
#include "gang/engine/transfer.h"
#include "gang/engine/variants.h"
#include "protocol/gang_opcodes.h"

void Gang_Engine_Init(bool library) {
  Engine_Set_Edition(library ? kGangLibraryEdition : kGangProgramEdition);
}

// The family must be set before the operations are selected, since the row is chosen by
// g_targetFamily. Without a selected record the previous family stays in force.
int32_t Tgt_Connect_Gang() {
  const DeviceRecord* record = Devtable_Selected_Record();
  if (record != nullptr) g_targetFamily = record->family;
  Tgt_Select_Family_Ops_Gang();
  g_chipMatch = 1;
  // Tgt_Gang_Sum_Blocks compares this with its own routine's number to decide whether to load it,
  // so a new connection must not inherit the old value.
  g_ramRoutine = 0;
  g_flashStart = 0;
  g_pageSize = 2048;
  g_targetInitialised = 0;
  g_twoMcuMode = 0;
  return g_gangOps.connect != nullptr ? g_gangOps.connect() : 0;
}

int32_t Tgt_Verify_Checksum_Gang_Step() {
  Show_Progress(0);
  int32_t result = g_gangOps.verifyChecksum != nullptr ? g_gangOps.verifyChecksum() : 0;
  // One retry: the second answer is final, good or bad. An empty slot gives 0 without a retry.
  if (result != kResultOk && g_gangOps.verifyChecksum != nullptr)
    result = g_gangOps.verifyChecksum();
  Show_Progress(100);
  return result;
}
