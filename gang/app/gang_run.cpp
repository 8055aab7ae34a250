#include "gang/app/gang_run.h"

#include <cstdio>
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/util/timing.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "gang/engine/variants.h"
#include "programmer/frame.h"

namespace gang {

namespace {

bool Active(int t) {
  return g_gangState.enable[t] == 1 && Target_Line_Active(t) == 1;
}

int32_t Measured_mV() {
  Adapter_Measure_Vcc();
  return g_targetVoltage10mV * 10;
}

}  // namespace

int32_t GangRun::Start() {
  report = "=====================================\r\n";
  identified_ = false;
  lamps.failureShown = false;
  // An adapter the gang does not drive gets no firmware.
  if (Engine_Supports_Adapter(g_adapterType) != 1) {
    Line(
        "Connected programming adapter is not supported.\r\nor programming adapter is not "
        "connected.    \r\n\r\nProcedure terminated !\r\n\r\n");
    return 0;
  }
  // A firmware the adapter cannot take ends the start before the supply.
  if (Adapter_Check_Firmware_Gang() != 1) {
    Line("The programming adapter's firmware could not be checked or loaded.\r\n");
    lamps.wanted[0] = ids::kBannerFail;
    return 0;
  }
  uint8_t lines = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] == 1) lines |= g_targetLineBits.lineBit[t];
  }
  Gang_State_Start_Run();
  Adapter_Init_Port_Gang();
  Adapter_Set_Target_Mask(lines);
  lamps.wanted[0] = ids::kBannerActive;
  Tgt_Reset_Assert();
  if (g_link.openFlag == 0) {
    Line(
        "Programming adapter is not present.\r\n\r\nCheck cable connection or parallel port "
        "setup.\r\n");
    lamps.wanted[0] = ids::kBannerFail;
    return 0;
  }
  Tgt_Power_Gang(1);
  bool up = false;
  for (int i = 0; i < 20 && !up; ++i) {
    up = Gang_Supply_Up(Measured_mV());
    if (!up) Delay_Ms(20);
  }
  Delay_Ms(50);
  up = Gang_Supply_Up(Measured_mV());
  if (!up) {
    Line("Device is not powered up !\r\n\r\nPower up the device and try again.");
    lamps.wanted[0] = ids::kBannerFail;
    return 0;
  }
  g_gangRun.firstConnect = 0;
  return 1;
}

int32_t GangRun::Connect() {
  if (identified_) return 1;
  Line("SoC communication initialization.");
  const int32_t r = Tgt_Connect_Gang();
  Done(r == 1);
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] != 1) continue;
    char line[40];
    std::snprintf(line, sizeof line, "   Target # %1.1i .....", t + 1);
    Line(line);
    Done(g_gangState.connect[t] == 1);
  }
  auto laterOff = [&](int t) {
    for (int row : {ids::kRowEraseBlank, ids::kRowProgramVerify, ids::kRowLock})
      lamps.SetGroup(1, row + t, kNoFilter, ids::kPicOff);
  };
  if (r != 1) {
    for (int t = 0; t < kGangTargets; ++t) {
      if (g_gangState.enable[t] != 1) continue;
      lamps.SetGroup(1, ids::kRowConnect + t, kNoFilter,
                     g_gangState.connect[t] == 2 ? ids::kPicLocked : ids::kPicFailed);
      laterOff(t);
      g_gangState.retain[t] = g_gangState.verify[t] = g_gangState.program[t] = 0;
      g_gangState.blank[t] = g_gangState.erase[t] = 0;
    }
    Line("  Target device is not responding.\r\n");
    return 0;
  }
  if (g_gangRun.firstConnect == 0) {
    g_gangRun.firstConnect = 1;
    for (int t = 0; t < kGangTargets; ++t) {
      if (g_gangState.enable[t] != 1) continue;
      if (g_gangState.connect[t] == 1 && Target_Line_Active(t) == 1) {
        lamps.SetGroup(1, ids::kRowConnect + t, kNoFilter, ids::kPicPassed);
      } else {
        // A debug-locked target shows the no-entry lamp and keeps it.
        lamps.wanted[static_cast<size_t>(ids::kRowConnect + t)] =
            g_gangState.connect[t] == 2 ? ids::kPicLocked : ids::kPicFailed;
        if (g_gangState.connect[t] != 2) lamps.failureShown = true;
        laterOff(t);
      }
    }
  }
  identified_ = true;
  return 1;
}

int32_t GangRun::Erase() {
  if (Connect() != 1) {
    lamps.SetGroup(6, ids::kRowEraseBlank, kNoFilter, ids::kPicFailed);
    return 0;
  }
  Line("Erasing memory ............................");
  lamps.SetGroup(6, ids::kRowEraseBlank, kNoFilter, ids::kPicRunning);
  const int32_t r = Engine_Erase_Kind(FlashEraseModeIndex) == EraseKind::kAll
                        ? Tgt_Erase_All_Gang()
                        : Tgt_Erase_Pages_Gang();
  for (int t = 0; t < kGangTargets; ++t) g_gangState.erase[t] = r == 1 ? 1 : 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Active(t)) continue;
    lamps.SetGroup(1, ids::kRowEraseBlank + t, kNoFilter,
                   r == 1 ? ids::kPicWritten : ids::kPicFailed);
  }
  Done(r == 1);
  identified_ = false;
  return r == 1 ? 1 : 0;
}

int32_t GangRun::BlankCheck(bool insideAutoProgram) {
  if (insideAutoProgram && EnableBlankCheck == 0) return 1;
  if (Connect() != 1) return 0;
  Line("Used Memory Blank checking.");
  Tgt_Blank_Check_Used_Gang();
  bool all = true;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Active(t)) continue;
    const uint8_t b = g_gangState.blank[t];
    all = all && (b & 1) != 0;
    lamps.SetGroup(1, ids::kRowEraseBlank + t, kNoFilter,
                   b == 1   ? ids::kPicPassed
                   : b == 3 ? ids::kPicPartly
                            : ids::kPicFailed);
  }
  Done(all);
  return all ? 1 : 0;
}

int32_t GangRun::Write() {
  if (Connect() != 1) return 0;
  Line("Flash programming .................");
  lamps.SetGroup(6, ids::kRowProgramVerify, kNoFilter, ids::kPicRunning);
  const int32_t r = Tgt_Write_Range_Gang(0, g_flashEnd + 1);
  // 16: some targets failed; the others go on.
  bool any = false;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Active(t)) continue;
    any = any || g_gangState.program[t] == 1;
    lamps.SetGroup(1, ids::kRowProgramVerify + t, kNoFilter,
                   g_gangState.program[t] == 1 ? ids::kPicWritten : ids::kPicFailed);
  }
  Done(r == 1);
  return r == 1 || (r == 16 && any) ? 1 : 0;
}

int32_t GangRun::Verify() {
  if (Connect() != 1) return 0;
  std::memset(g_gangTargetSums, 0, sizeof g_gangTargetSums);
  lamps.SetGroup(6, ids::kRowProgramVerify, kNoFilter, ids::kPicRunning);
  if (VerifyModeIndex == 2) {
    Line("Verifying check sum ......................");
    Tgt_Verify_Checksum_Gang_Step();
  } else if (VerifyModeIndex == 1) {
    // The read-back verification marks each target that differs; the
    // step takes those per-target results.
    Line("Verifying Flash Memory ................");
    Gang_Clear_Read_Back();
    Tgt_Verify_Read_Back_Gang(0, g_flashEnd + 1);
  }
  bool every = true, any = false;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Active(t)) continue;
    const bool verified = g_gangState.verify[t] == 1;
    const bool retained = g_gangState.retain[t] == 1;
    every = every && verified && retained;
    any = any || (verified && retained);
    lamps.SetGroup(1, ids::kRowProgramVerify + t, kNoFilter,
                   !verified  ? ids::kPicFailed
                   : retained ? ids::kPicPassed
                              : ids::kPicPartly);
  }
  if (VerifyModeIndex != 0) Done(every);
  return any ? 1 : 0;
}

int32_t GangRun::Finish(int32_t code) {
  g_gangRun.runningProcedure = 0;
  Delay_Ms(20);
  overall = Gang_Overall_Results(g_gangRun.lockStep);
  Adapter_Release_Pins_Gang(ReleaseIOstate);
  Tgt_Power_Gang(0);
  Tgt_Reset_Assert();
  const int32_t result = code & 0x3FFF;
  for (int t = 0; t < kGangTargets; ++t) {
    const bool pass = result == 1 && g_gangState.overall[t] == 1;
    lamps.SetGroup(1, ids::kRowOverAll + t, kNoFilter, pass ? ids::kPicPassed : ids::kPicFailed);
  }
  const int banner = Gang_End_Banner(result, overall);
  lamps.wanted[0] = banner;
  programmer::g_codeValid = banner == ids::kBannerPass ? 1 : 0;
  g_gangRun.lockStep = 0;
  if (banner == ids::kBannerPass || banner == ids::kBannerPassFail) {
    Line(" -------- D O N E ---\r\n");
    return 1;
  }
  if (result == 15) {
    Line("  ---------- TERMINATED BY USER ------------\r\n");
  } else if (result == 31) {
    Line("  ------------ TERMINATED ----------------\r\n");
  } else {
    Line(" --------------- FAILED !!! -----------------\r\n");
  }
  return 0;
}

int32_t GangRun::AutoProgram() {
  lamps.ResetAll();
  lamps.SetGroup(6, ids::kRowConnect, kNoFilter, ids::kPicRunning);
  g_gangRun.runningProcedure = kRunningAutoProgram;
  int32_t r = Code_Build_Masks_Gang(1, 0);
  if (r != 1) {
    Line("The code image cannot be prepared for writing.\r\n");
    return Finish(r);
  }
  for (int row : {ids::kRowEraseBlank, ids::kRowProgramVerify, ids::kRowOverAll})
    lamps.SetGroup(6, row, kNoFilter, ids::kPicPending);
  lamps.SetGroup(6, ids::kRowLock, kNoFilter,
                 LockSecurityBitsEnable != 0 ? ids::kPicPending : ids::kPicOff);
  r = Start();
  if (r != 1) {
    g_gangRun.runningProcedure = 0;
    programmer::g_codeValid = 0;
    return 0;
  }
  r = Erase();
  if (r == 1) r = BlankCheck(true);
  if (r == 1) r = Write();
  if (r == 1) r = Verify();
  if (r == 1) {
    overall = Gang_Overall_Results(0);
    if ((overall & 15) != 0 && LockSecurityBitsEnable != 0) {
      g_gangRun.lockStep = 1;
      Line("Writing Lock bits ................");
      const int32_t locked = Tgt_Dbg_Write_Lock_Gang();
      Done(locked == 1);
      for (int t = 0; t < kGangTargets; ++t) {
        if (g_gangState.enable[t] != 1) continue;
        lamps.SetGroup(1, ids::kRowLock + t, kNoFilter,
                       Target_Line_Active(t) == 1 && g_gangState.lock[t] == 1 ? ids::kPicPassed
                                                                              : ids::kPicFailed);
      }
    }
  }
  return Finish(r | 0x4000);
}

}  // namespace gang
