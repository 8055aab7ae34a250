#include "gang/engine/boot_channel_gang.h"

#include <algorithm>
#include <iterator>

#include "engine/boot/boot_family.h"
#include "engine/link/link.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "protocol/cc85xx.h"
#include "protocol/link.h"

namespace cc = protocol::cc85xx;

namespace {

// Every answer byte comes back as eight clock bytes: group i holds byte i
// of every target.
void Split(const uint8_t* raw, int32_t bytes, uint8_t* records) {
  for (int32_t i = 0; i < bytes; ++i) {
    const GangByteRecord r = Tgt_Gang_Split_Bytes(raw + 8 * i);
    std::copy(r.begin(), r.end(), records + i * kGangTargets);
  }
}

int32_t ReceiveStatus(int32_t bytes, uint8_t* records) {
  uint8_t reply[protocol::kPacketSize];
  if (Link_Send_Receive(protocol::kPacketSize, reply) < 1 + 8 * bytes) return 0;
  Split(reply + 1, bytes, records);
  return 1;
}

int32_t ReceiveAnswer(int32_t bytes, uint8_t* records) {
  uint8_t raw[cc::kInfoBytes * 8] = {};
  if (Link_Read_Bytes(0, 8 * bytes, raw) != 1) return 0;
  Split(raw, bytes, records);
  return 1;
}

// Keeps each target's chip and its connect state, then leaves out of the
// line mask the targets that did not answer and those of another chip than
// the first.
int32_t Take(const TargetBytes& answered) {
  std::fill(std::begin(g_gangDebug.chipId), std::end(g_gangDebug.chipId), 0);
  std::fill(std::begin(g_gangDebug.version), std::end(g_gangDebug.version), 0);
  uint8_t mask = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    g_gangDebug.chipId[t] = g_bootInfo[t][cc::kInfoChipId];
    g_gangDebug.version[t] = g_bootInfo[t][cc::kInfoRevision];
    g_gangDebug.status[t] = 0;
    g_gangState.connect[t] = answered[t];
    if (answered[t]) mask |= g_targetLineBits.lineBit[t];
  }
  if (mask == 0 && g_targetLineBits.activeMask != 0) return 0;
  Adapter_Set_Target_Mask(mask);
  int32_t first = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!(mask & g_targetLineBits.lineBit[t])) continue;
    const int32_t chip = g_gangDebug.chipId[t];
    if (!Boot_Chip_Known(chip) || (first != 0 && chip != first)) {
      mask &= static_cast<uint8_t>(~g_targetLineBits.lineBit[t]);
      continue;
    }
    if (first == 0) first = chip;
  }
  Adapter_Set_Target_Mask(mask);
  for (int t = 0; t < kGangTargets; ++t) {
    if (mask & g_targetLineBits.lineBit[t]) g_gangState.present[t] = 1;
  }
  return mask != 0 ? first : 0;
}

// 1 when every target taking part passed; each one's outcome into `row`.
int32_t Verdict(const TargetBytes& ok, uint8_t* row) {
  bool all = true;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    if (row != nullptr) row[t] = ok[t];
    all &= ok[t] != 0;
  }
  return all ? 1 : 0;
}

}  // namespace

const BootChannel kGangBootChannel = {
    .name = "gang",
    .targets = kGangTargets,
    .pairs = false,
    .clockOnType7 = false,
    .partialProbedAtOnce = false,
    .active = Target_Line_Active,
    .receiveStatus = ReceiveStatus,
    .receiveAnswer = ReceiveAnswer,
    .take = Take,
    .verdict = Verdict,
    .blankRow = g_gangState.blank,
    .verifyRow = g_gangState.verify,
    .idWord = Boot_Id_Word,
};
