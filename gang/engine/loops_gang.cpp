// The gang edition's target loops: connect, verification by sums as a
// step and the range write.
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

int32_t Tgt_Verify_Checksum_Gang_Step() {
  Show_Progress(0);
  int32_t result = g_gangOps.verifyChecksum != nullptr ? g_gangOps.verifyChecksum() : 0;
  if (result != kResultOk && g_gangOps.verifyChecksum != nullptr)
    result = g_gangOps.verifyChecksum();
  Show_Progress(100);
  return result;
}

int32_t Tgt_Write_Range_Gang(int32_t addr, int32_t len) {
  Tgt_Clear_Sum_Cache();
  addr &= 0x3FFFF;
  int32_t result = kResultOk;
  if (len > 0 && addr + len - 1 > g_flashEnd) {
    result = kResultOutOfRange;
  } else {
    const EngineEdition& e = Engine_Edition();
    const int32_t chunk = g_targetFamily == kFamilyBoot ? e.writeChunkBoot : e.writeChunkDebug;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    for (int32_t done = 0; done < len && result == kResultOk;) {
      const int32_t n = std::min(chunk, len - done);
      const int32_t a = addr + done;
      bool any = false;
      for (int32_t i = 0; i < n; ++i) {
        buffer[i] = g_code.writeMask[a + i] ? g_code.writeImage.data[a + i] : 0xFF;
        any |= buffer[i] != 0xFF;
      }
      done += n;
      if (!any) continue;
      g_gangWriteFollows = done < len ? 1 : 0;
      result = g_gangOps.writeBlock != nullptr ? g_gangOps.writeBlock(a, buffer.data(), n) : 0;
    }
    g_gangWriteFollows = 0;
    if (g_link.framePackets > 0 || g_link.packetLength > 1) Link_Flush(kFlushNow);
  }
  for (int t = 0; t < kGangTargets; ++t)
    g_gangState.program[t] = result == kResultOk && g_gangRun.clockValid[t] ? 1 : 0;
  return result;
}
