// Target supply, measurements, the auxiliary channel, the interface clock
// and the throttled supply-display refresh.
#include "engine/adapter/supply.h"

#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/timing.h"
#include "protocol/adapter_supply.h"
#include "protocol/opcodes.h"

int32_t g_vccMillivolts = 0;
// Voltages named 10mV count in steps of 10 mV, so 330 means 3.30 V.
int32_t g_targetVoltage10mV = 0;
int32_t g_secondVoltage10mV = 0;
double g_targetCurrentMa = 0;
AdapterMeasurementBlock g_measurementBlock{};

namespace {

constexpr uint8_t kSupplyOff = 76;
constexpr uint8_t kSupplyOn = 77;
constexpr uint8_t kMeasureNewer = 78;
constexpr uint8_t kAuxConvert = 44;
constexpr uint8_t kAuxSync = 3;
constexpr uint8_t kAuxSyncMark = 0x5A;
constexpr double kRefreshEveryMs = 400;

VccRefreshHook g_refreshHook = nullptr;
double g_refreshTimerMs = 0;
// Pending marks a refresh that is due but waits for an idle link; running marks one in progress
// and blocks a second.
bool g_refreshPending = false;
bool g_refreshRunning = false;

void AuxByte(uint8_t b) {
  Link_Add_Command({protocol::ADP_AUX_BYTE, b});
}

// Runs the refresh when the link holds no queued commands. The reply of the
// interrupted work is kept, so the refresh is invisible to it.
void RunRefreshAtBoundary() {
  // Queued commands put the refresh off and leave it pending; the link's boundary call tries
  // again.
  if (!g_refreshPending || g_refreshRunning || !g_refreshHook) return;
  if (g_link.packetLength > 1 || g_link.framePackets > 0) return;
  // Both flags change before the hook runs, because its own link traffic can reach a boundary and
  // call this function again.
  g_refreshPending = false;
  g_refreshRunning = true;
  // One static buffer is enough, since the running flag rules out a nested refresh that would
  // overwrite it.
  static uint8_t saved[sizeof g_link.replyBuffer];
  std::memcpy(saved, g_link.replyBuffer, sizeof saved);
  const int replyLength = g_link.replyLength;
  const int receiveOk = g_link.receiveOk;
  g_refreshHook();
  std::memcpy(g_link.replyBuffer, saved, sizeof saved);
  g_link.replyLength = replyLength;
  g_link.receiveOk = receiveOk;
  g_refreshRunning = false;
}

}  // namespace

// ---- Supply ----

void Adapter_Set_Vcc_Level(int32_t millivolts) {
  // The requested level is remembered before anything is sent. Both branches merely queue
  // commands, so the caller has to flush.
  g_vccMillivolts = millivolts;
  if (Link_Is_Newer()) {
    LinkCommand(protocol::ADP_VCC)
        .U16(static_cast<uint16_t>(millivolts))
        .U16(protocol::kNewerSupplyFixedA)
        .U16(protocol::kNewerSupplyFixedB)
        .Add();
    return;
  }
  Adapter_Set_Vcc_Code(Adapter_Vcc_Level_Code(g_adapterType, millivolts));
}

// Bit 7 of the code decides the second command: 0x85 switches the supply on, 0x05 switches it off.
void Adapter_Set_Vcc_Code(int32_t code) {
  const AdapterVccCommand command = Adapter_Vcc_Code_Command(g_link.hwVersion, g_adapterType, code);
  Link_Add_Command({command.opcode, command.operand});
  Link_Add_Command({code & 0x80 ? kSupplyOn : kSupplyOff});
}

void Adapter_Set_Vcc() {
  int32_t millivolts = g_setup.Vcc_in_mV;
  if (!Link_Is_Newer() && g_adapterType == 6 && g_setup.PowerFromPODEnable == 0) {
    // Follow the target's own supply.
    int32_t second = 0;
    int32_t target = 0;
    Adapter_Measure_Target(protocol::ADP_SAMPLE, &second, &target);
    // The reading is in steps of 10 mV: 330 becomes 3300 mV. A failed measurement leaves 0, and
    // level 0 is then set.
    millivolts = 10 * target;
  }
  Adapter_Set_Vcc_Level(millivolts);
  Link_Flush(kFlushNow);
}

// Returns the new supply state. Setting the level can itself switch the supply, so a supply that
// was on is switched on again afterwards when the adapter provides the power.
int32_t Adapter_Vcc_Changed(int32_t supplyOn) {
  Adapter_Set_Vcc();
  if (g_setup.PowerFromPODEnable && supplyOn) {
    Link_Send_Byte(kSupplyOn);
    return 1;
  }
  return supplyOn;
}

// ---- Measurements ----

int32_t Adapter_Read_Measurements() {
  // The reply is one leading byte and 36 payload bytes. A failed exchange gives -1, which
  // Adapter_Measure_Vcc turns into zeroed readings.
  Link_Add_Command({protocol::ADP_MEASURE_BLOCK});
  if (Link_Send_Receive(37, nullptr) <= 0) return -1;
  uint8_t payload[36];
  for (int i = 0; i < 36; ++i) payload[i] = Link_Reply_Byte(1 + i);
  return Adapter_Decode_Measurement_Block(payload, &g_measurementBlock);
}

int32_t Adapter_Measure_Vcc() {
  if (Link_Is_Newer()) {
    const int32_t millivolts = Adapter_Read_Measurements();
    if (millivolts < 0) {
      g_targetVoltage10mV = 0;
      g_secondVoltage10mV = 0;
      g_targetCurrentMa = 0;
      return 0;
    }
    g_targetVoltage10mV = millivolts / 10;
    // A channel value of 2.5 becomes 250, the same scale as the target voltage.
    g_secondVoltage10mV = static_cast<int32_t>(g_measurementBlock.channel[0] * 100);
    g_targetCurrentMa = g_measurementBlock.fixed[0];
    return 1;
  }
  return Adapter_Measure_Target(protocol::ADP_SAMPLE, &g_secondVoltage10mV, &g_targetVoltage10mV);
}

int32_t Adapter_Measure_Target(int32_t code, int32_t* second, int32_t* target) {
  *second = 0;
  *target = 0;
  if (Link_Is_Newer()) {
    // The delay is queued ahead of the command, so it takes effect in the link's order and not in
    // this function.
    Link_Add_Delay(20000);
    Link_Add_Command({kMeasureNewer});
    if (Link_Send_Receive(5, nullptr) <= 0) return 0;
    *target = Link_Reply_U16(1) / 10;
    *second = Link_Reply_U16(3) / 10;
    return 1;
  }
  if (g_adapterIdentity.auxChannel) {
    if (!Adapter_Aux_Measure(second, target)) return 0;
    // Readings above 1000, that is 10 V, are dropped to 0 instead of being reported.
    if (*second > 1000) *second = 0;
    if (*target > 1000) *target = 0;
  } else {
    // Six pairs of commands, `code` and the same code with bit 0 set, give the twelve answers
    // decoded below. `code` must be even for the two to differ.
    for (int i = 0; i < 6; ++i) {
      Link_Add_Command({static_cast<uint8_t>(code)});
      Link_Add_Command({static_cast<uint8_t>(code | 1)});
    }
    if (Link_Send_Receive(13, nullptr) <= 0) return 0;
    uint8_t answers[12];
    for (int i = 0; i < 12; ++i) answers[i] = Link_Reply_Byte(1 + i);
    const AdapterVoltagePair v = Adapter_Decode_Samples(answers);
    *second = v.second;
    *target = v.target;
  }
  if (g_adapterType == 6) *target = Adapter_Type6_Correct(*target);
  return 1;
}

// ---- Auxiliary channel ----

void Adapter_Aux_Reset() {
  Link_Add_Command({protocol::ADP_AUX_RESET_A});
  Link_Send_Receive(1, nullptr);
  Delay_Ms(1);
  Link_Add_Command({protocol::ADP_AUX_RESET_B});
  Link_Send_Receive(1, nullptr);
  Delay_Ms(100);
}

void Adapter_Aux_Send4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  for (uint8_t x : {a, b, c, d}) AuxByte(x);
}

// Looks for four marks in a row among the replies, in up to four rounds of ten tries with a reset
// before each later round. The link profile decides how the marks are counted.
int32_t Adapter_Aux_Sync() {
  const bool acrossTries = g_link.profile.auxSyncRunAcrossTries;
  int run = 0;
  for (int round = 0; round < 4; ++round) {
    if (round > 0) Adapter_Aux_Reset();
    for (int attempt = 0; attempt < 10; ++attempt) {
      for (int i = 0; i < 8; ++i) AuxByte(kAuxSync);
      if (Link_Send_Receive(9, nullptr) <= 0) continue;
      if (acrossTries) {
        for (int at = 1; at <= 8; ++at) {
          // The run is kept between replies: two marks at the end of one and two at the start of
          // the next are enough.
          run = Link_Reply_Byte(at) == kAuxSyncMark ? run + 1 : 0;
          if (run >= 4) return 1;
        }
        continue;
      }
      bool synced = true;
      // Here each reply stands alone and its last four bytes must all be marks, so the earlier
      // ones may be leftovers.
      for (int at = 5; at <= 8; ++at) synced &= Link_Reply_Byte(at) == kAuxSyncMark;
      if (synced) return 1;
    }
  }
  return 0;
}

int32_t Adapter_Aux_Measure(int32_t* second, int32_t* target) {
  *second = 0;
  *target = 0;
  // The channel is synchronised before each measurement; without that the replies could not be
  // split into rounds.
  if (!g_adapterIdentity.auxChannel || !Adapter_Aux_Sync()) return 0;
  // A round sends six bytes and each is answered by one, so four rounds and the leading byte make
  // 25.
  for (int k = 0; k < 4; ++k) {
    AuxByte(kAuxConvert);
    Link_Add_Delay(500);
    Adapter_Aux_Send4(0, 0, 0, 0);
    AuxByte(0);
  }
  if (Link_Send_Receive(25, nullptr) <= 0) return 0;
  int32_t sumSecond = 0;
  int32_t sumTarget = 0;
  for (int k = 0; k < 4; ++k) {
    // Round k starts at reply byte 1 + 6k and its first byte is skipped: round 0 has its values at
    // 2 and 4, round 1 at 8 and 10. The mask keeps ten bits, 0 to 1023.
    const int a = Link_Reply_U16(2 + 6 * k) & 0x3FF;
    const int b = Link_Reply_U16(4 + 6 * k) & 0x3FF;
    const AdapterVoltagePair v = Adapter_Decode_Aux_Round(a, b);
    sumSecond += v.second;
    sumTarget += v.target;
  }
  *second = sumSecond / 4;
  *target = sumTarget / 4;
  return 1;
}

// ---- Clock ----

int32_t Adapter_Set_Clock(int32_t kHz) {
  // The search result is returned for older adapters too, although nothing is sent to them.
  const AdapterClockSetting s = Adapter_Clock_Search(kHz);
  if (Link_Is_Newer()) {
    LinkCommand(protocol::ADP_CLOCK)
        .U8(static_cast<uint8_t>(s.baseMHz))
        .U16(static_cast<uint16_t>(s.kHz))
        .U16(static_cast<uint16_t>(s.divider))
        .Add();
    Link_Flush(kFlushNow);
  }
  return s.kHz;
}

// ---- Display refresh ----

VccRefreshHook Adapter_Set_Vcc_Refresh_Hook(VccRefreshHook hook) {
  // The previous hook is returned so that a caller can restore it. A null hook also removes the
  // link's boundary call.
  VccRefreshHook previous = g_refreshHook;
  g_refreshHook = hook;
  Link_Set_Boundary_Hook(hook ? &Tgt_Refresh_At_Boundary : nullptr);
  return previous;
}

void Tgt_Refresh_Reset() {
  g_refreshTimerMs = Clock_Ms();
}

void Tgt_Refresh_Throttled() {
  if (!Link_Is_Newer() || !g_refreshHook) return;
  const double now = Clock_Ms();
  // At 400 ms or less since the last request nothing happens. After that the timer restarts even
  // if the refresh must wait for the link, so waiting does not pile up requests.
  if (now - g_refreshTimerMs <= kRefreshEveryMs) return;
  g_refreshTimerMs = now;
  g_refreshPending = true;
  RunRefreshAtBoundary();
}

// Called by the link whenever what was queued has gone out.
void Tgt_Refresh_At_Boundary() {
  RunRefreshAtBoundary();
}
