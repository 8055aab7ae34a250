// The gang edition's target loops: connect, erase, blank check and
// verification by sums.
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

int32_t Tgt_Connect_Gang() {
  const DeviceRecord* record = Devtable_Selected_Record();
  if (record != nullptr) g_targetFamily = record->family;
  Tgt_Select_Family_Ops_Gang();
  g_chipMatch = 1;
  g_ramRoutine = 0;
  g_flashStart = 0;
  g_pageSize = 2048;
  g_targetInitialised = 0;
  g_twoMcuMode = 0;
  return g_gangOps.connect != nullptr ? g_gangOps.connect() : 0;
}

int32_t Tgt_Erase_All_Gang() {
  Show_Progress(0);
  const int32_t result = g_gangOps.eraseChip != nullptr ? g_gangOps.eraseChip(1) : 0;
  Show_Progress(100);
  return result;
}

int32_t Tgt_Erase_Pages_Gang() {
  const EraseKind kind = Engine_Erase_Kind(g_setup.FlashEraseModeIndex);
  if (kind == EraseKind::kNone) return kResultOk;
  if (kind == EraseKind::kAll || g_targetFamily == kFamilyBoot) return Tgt_Erase_All_Gang();
  Show_Progress(0);
  int32_t pages = 0;
  for (int32_t k = 0; k < g_code.pageCount; ++k) pages += g_code.pages[k].erase ? 1 : 0;
  for (int32_t k = 0, done = 0; k < g_code.pageCount; ++k) {
    if (!g_code.pages[k].erase) continue;
    if (Tgt_Dbg_Erase_Page(g_code.pages[k].start, kGangAccess) != kResultOk) return kErrEraseFailed;
    Show_Progress(++done * 100 / (pages + 1));
  }
  Show_Progress(100);
  return kResultOk;
}

int32_t Tgt_Blank_Check_Used_Gang() {
  Show_Progress(1);
  for (int t = 0; t < kGangTargets; ++t) g_gangState.blank[t] |= 1;
  int32_t pages = 0;
  for (int32_t p = 0; p < g_code.pageCount; ++p) pages += g_code.pages[p].verify ? 1 : 0;
  int32_t result = kResultOk;
  for (int32_t p = 0, done = 0; p < g_code.pageCount; ++p) {
    const PageRecord& page = g_code.pages[p];
    if (!page.verify) continue;
    TargetBytes results{};
    Tgt_Range_Blank(page.start, page.size, kGangAccess, &results);
    bool anyUsed = false;
    for (int t = 0; t < kGangTargets; ++t) {
      g_gangPageBlank[p][t] = results[t] == 1 ? 1 : 2;
      anyUsed |= Target_Line_Active(t) && results[t] != 1;
    }
    if (anyUsed) {
      // Where the code goes must be blank; an unreadable page is not.
      const bool read = Tgt_Read_Range_Unmasked(page.start, page.size, kGangAccess) == kResultOk;
      for (int t = 0; t < kGangTargets; ++t) {
        if (!Target_Line_Active(t) || results[t] == 1) continue;
        bool used = !read;
        for (int32_t a = page.start; a < page.start + page.size && !used; ++a)
          used = g_code.writeImage.defined[a] && g_gangReadBack[Gang_Index(a, t)] != 0xFF;
        if (used) {
          g_gangState.blank[t] &= static_cast<uint8_t>(~1);
          result = kErrBlankCheck;
        }
      }
    }
    Show_Progress(++done * 100 / (pages + 1));
  }
  Show_Progress(100);
  return result;
}

int32_t Tgt_Verify_Checksum_Gang_Step() {
  Show_Progress(0);
  int32_t result = g_gangOps.verifyChecksum != nullptr ? g_gangOps.verifyChecksum() : 0;
  if (result != kResultOk && g_gangOps.verifyChecksum != nullptr)
    result = g_gangOps.verifyChecksum();
  Show_Progress(100);
  return result;
}
