#include "apilib/api_ops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "apilib/api_buffers.h"
#include "apilib/api_device.h"
#include "apilib/api_gang_access.h"
#include "apilib/api_single_access.h"
#include "apilib/api_state.h"
#include "apilib/report.h"
#include "engine/adapter/supply.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "protocol/opcodes.h"

int32_t CommInitialized = 0;
int32_t FirstConnectDone = 0;
int32_t LockStepRan = 0;
int32_t AutoProgramRunning = 0;
int32_t UnblockMode = 0;
uint8_t g_apiDebugState[6] = {};

namespace {

#if defined(YQD_API_GANG)
bool g_gang = true;
#else
bool g_gang = false;
#endif

// The steps a target's result is made of. An operation plans the steps
// it will run for the setup in force; a target passes only when every
// planned step ran for it and passed. A step that stops the operation
// early, or fails without telling which target failed, leaves the planned
// steps after it unpassed for every target.
enum Step : uint16_t {
  kStepOpen = 1 << 0,
  kStepErase = 1 << 1,
  kStepBlank = 1 << 2,
  kStepWrite = 1 << 3,
  kStepVerify = 1 << 4,
  kStepRead = 1 << 5,
  kStepIeeeRead = 1 << 6,
  kStepIeeeWrite = 1 << 7,
  kStepIeeeVerify = 1 << 8,
  kStepLock = 1 << 9,
  kStepLockRead = 1 << 10,
};

uint16_t g_plan = 0;
uint16_t g_passed[kApiTargets] = {};
uint64_t g_ieeeWritten[kApiTargets] = {};
double g_startMs = 0;

constexpr int32_t kWholeAutoProgram = 0x4000;
constexpr int32_t kTerminatedByUser = 15;
constexpr int32_t kTerminated = 31;
constexpr int32_t kSupplyLow = 32;
constexpr int32_t kPiece = 1024;

const ApiAccess& A() { return Api_Access(); }
int32_t Targets() { return A().targets; }

void Say(const char* text) { Api_Report_Append(text); }
void Done(bool ok) { Say(ok ? "...\t done\r\n" : "...\t failed\r\n"); }
void OkLine(bool ok) { Say(ok ? "...\t OK\r\n" : "...\t failed\r\n"); }

void Pass(uint16_t step, uint8_t targets) {
  for (int32_t t = 0; t < Targets(); ++t) {
    if (targets & (1 << t)) g_passed[t] |= step;
  }
}

uint8_t Enabled() {
  return g_gang ? static_cast<uint8_t>(g_setup.TargetsEnableMask & kAllTargets) : 1;
}

// ---- adapter, supply and reset ---------------------------------------------

void Reset_Assert() {
  CommInitialized = 0;
  g_ramRoutine = 0;
  g_targetInitialised = 0;
  Link_Add_Command({protocol::ADP_RESET_ACTIVE});
  Link_Flush(1);
  Delay_Ms(1);
}

void Power(int32_t on) {
  on &= 1;
  CommInitialized = 0;
  g_ramRoutine = 0;
  Reset_Assert();
  // The supply level the setting stands for, an index beyond the levels
  // taking the nearest.
  g_setup.Vcc_in_mV = 2200 + 200 * Api_Vcc_Index();
  Adapter_Set_Vcc();
  if (g_setup.PowerFromPODEnable == 1) {
    Link_Add_Command({static_cast<uint8_t>(protocol::ADP_SUPPLY_OFF + on), protocol::ADP_SUPPLY2_OFF});
  } else {
    Link_Add_Command({protocol::ADP_SUPPLY_OFF, static_cast<uint8_t>(protocol::ADP_SUPPLY2_OFF + on)});
  }
  Link_Flush(1);
  g_targetSupplyOn = on;
  Delay_Ms(10);
}

void Reset_Release() {
  Link_Add_Command({protocol::ADP_RESET_RELEASED});
  Link_Flush(1);
}

void Reset_Pulse() {
  Reset_Assert();
  Tgt_Reset_Delay(0);
  Reset_Release();
}

void Vcc_Toggle() {
  Reset_Assert();
  Power(0);
  Delay_Ms(g_setup.VccAsResetOffTime);
  Power(1);
  Reset_Release();
}

// Supply off and every line released.
void Shut_Down() {
  A().releasePins();
  Power(0);
  Reset_Assert();
}

// The target supply in 10 mV units, -1 when the adapter did not answer.
int32_t Measure_Supply() {
  return Adapter_Measure_Vcc() == 1 ? g_targetVoltage10mV : -1;
}

// ---- open, connect and finish ------------------------------------------------

int32_t Open() {
  Say("=====================================\r\n");
  TargetActiveFlag = 0;
  UnblockMode = 1;
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  for (int32_t t = 0; t < kApiTargets; ++t) {
    g_passed[t] = 0;
    g_apiDebugState[t] = 0;
    g_apiTargetResult[t] = 0;
  }
  if (g_link.openFlag == 0) {
    Api_Report_Box("Error",
                   "Programming adapter is not present.\r\n\r\n"
                   "Check cable or connection setup.\r\n");
    return 0;
  }
  if (A().checkFirmware() != 1) {
    Api_Report_Box("Error",
                   "The programming adapter's firmware is not valid and could not be loaded.\r\n");
    return 0;
  }
  OpenTargetsMask = kAllTargets;
  A().initPort();
  A().setActive(Enabled());
  g_startMs = Clock_Ms();
  Reset_Assert();
  Power(1);
  Delay_Ms(100);
  int32_t supply = -1;
  for (int i = 0; i < 5 && supply <= 200; ++i) supply = Measure_Supply();
  FirstConnectDone = 0;
  if (supply > 200) {
    g_startMs = Clock_Ms();
    TargetActiveFlag = 1;
    return 1;
  }
  Say("Error!: Target's DC Voltage is below 2.0 V\r\n");
  // A supply that does not come up may be a short: it is not left on.
  Shut_Down();
  A().setActive(0);
  return kSupplyLow;
}

void Not_Connected_Report(bool blocked) {
  if (blocked) {
    Api_Report_Box("Error",
                   "Debug Communication is blocked (debug protection bit is clear) !!! \r\n\r\n"
                   "Access to the target device via SoC debug interface is denied.\r\n\r\n");
    return;
  }
  Say("  Target device is not responding.\r\n");
  Api_Report_Box("Error",
                 "Target device is not responding!!! \r\n\r\n"
                 "Please check the connection between the adapter and target device.");
}

int32_t Connect() {
  Measure_Supply();
  if (CommInitialized == 1) return 1;
  Say("SoC communication initialization.");
  uint8_t states[6] = {};
  const int32_t entered = A().enter(states);
  for (int32_t t = 0; t < kApiTargets; ++t) g_apiDebugState[t] = states[t];
  OkLine(entered == 1);
  bool blocked = false;
  bool connected = false;
  for (int32_t t = 0; t < Targets(); ++t) {
    blocked |= states[t] == 2;
    connected |= states[t] == 1;
  }
  if (entered != 1) {
    if (FirstConnectDone == 0) Not_Connected_Report(blocked && !connected);
    FirstConnectDone = 1;
    return 0;
  }
  CommInitialized = 1;
  if (FirstConnectDone == 1) return 1;
  FirstConnectDone = 1;
  if (AutoProgramRunning == 1 && g_chipMatch == 0) {
    std::string text = "The target microcontroller type does not match selection:\r\n\r\n";
    text += "Selected device type: ";
    text += g_selectedDevice.name;
    text += "\r\n\r\nTarget device type:     ";
    text += g_targetName;
    text += "\r\n";
    Api_Report_Box("Warning", text);
  }
  return 1;
}

// Each target's result; the number of passed targets, with 16 when a
// target passed all but the lock bits. lockStep 0 leaves the lock step out.
int32_t Form_Results(int32_t lockStep) {
  const uint8_t active = A().active();
  const uint16_t plan = lockStep == 1 ? g_plan : static_cast<uint16_t>(g_plan & ~kStepLock);
  int32_t passed = 0;
  int32_t lockFailed = 0;
  for (int32_t t = 0; t < kApiTargets; ++t) {
    if (t >= Targets() || !(Enabled() & (1 << t))) {
      g_apiTargetResult[t] = 2;
      continue;
    }
    const bool on = (active & (1 << t)) != 0;
    bool ok = on && (g_passed[t] & plan) == plan;
    if (on && !ok && (plan & kStepLock) &&
        ((g_passed[t] | kStepLock) & plan) == plan) {
      lockFailed = 16;
    }
    g_apiTargetResult[t] = ok ? 1 : 0;
    passed += ok ? 1 : 0;
  }
  return passed == 0 ? 0 : passed | lockFailed;
}

void Run_Application() {
  Say(" --- Start application program ---\r\n");
  const int32_t seconds = Api_Run_Time_Seconds();
  if (seconds == 0) return;
  const double until = Clock_Ms() + seconds * 1000.0;
  while (Clock_Ms() < until) Delay_Ms(200);
  Say(" --- Stop application program ---\r\n");
  A().releasePins();
  Reset_Assert();
  Power(0);
}

int32_t Finish(int32_t code) {
  const bool whole = (code & kWholeAutoProgram) != 0;
  const int32_t step = code & 0x3FFF;
  Delay_Ms(20);
  const int32_t passed = Form_Results(LockStepRan);
  const bool keep = step == 1 && g_setup.ApplicationStartEnable == 3 && whole;
  if (!keep) Shut_Down();
  const double runMs = std::min(Clock_Ms() - g_startMs, 999999.0);
  int32_t result = 0;
  if (step == 1 && (!g_gang || passed != 0)) {
    char line[64];
    std::snprintf(line, sizeof line, " -------- D O N E --- ( run time =%6.1f sec.)\r\n",
                  runMs / 1000.0);
    Say(line);
    result = 1;
    if (whole) {
      switch (g_setup.ApplicationStartEnable) {
        case 0:
          break;
        case 2:
          Power(1);
          Say(" --- Toggling Vcc and Reset --- \r\n");
          Vcc_Toggle();
          Run_Application();
          break;
        case 3:
          Say(" --- Soft Reset ---.........................");
          Say("...\t done\r\n");
          Run_Application();
          break;
        default:
          Power(1);
          Say(" --- Resetting Target device --- \r\n");
          Reset_Pulse();
          Run_Application();
          break;
      }
    }
  } else if (step == kTerminatedByUser) {
    Say("  ---------- TERMINATED BY USER ------------\r\n");
  } else if (step == kTerminated) {
    Say("  ------------ TERMINATED ----------------\r\n");
  } else {
    Say(" --------------- FAILED !!! -----------------\r\n");
  }
  LockStepRan = 0;
  OpenTargetsMask = 0;
  return result;
}

// ---- steps -----------------------------------------------------------------

int32_t Retain_Read() {
  if (g_setup.RetainFlashDataEn != 1) return 1;
  if (Connect() != 1) return 0;
  Say("Reading Retain Data.................");
  const int32_t r = A().retainRead();
  Done(r == 1);
  return r;
}

// The targets that hold their retained bytes again.
uint8_t Retain_Restore() {
  if (g_setup.RetainFlashDataEn != 1) return A().active();
  if (Connect() != 1) return 0;
  Say("Restoring Retain Data.................");
  uint8_t ok = 0;
  A().retainRestore(&ok);
  OkLine(ok != 0);
  return ok;
}

int32_t Erase_Step(int32_t mode) {
  if (Retain_Read() != 1) return 0;
  uint8_t ok = 0;
  int32_t result = 0;
  if (Connect() == 1) {
    Say("Erasing memory ............................");
    if (mode == 1 || g_setup.FlashEraseModeIndex == 1) {
      result = A().massErase(&ok);
    } else if (g_setup.FlashEraseModeIndex == 2 || g_setup.FlashEraseModeIndex == 3) {
      result = 1;
      for (int32_t p = 0; p < g_code.pageCount && result == 1; ++p) {
        if (g_code.pages[p].erase) result = A().erasePage(g_code.pages[p].start);
      }
      ok = result == 1 ? A().active() : 0;
    } else {
      result = 1;
      ok = A().active();
    }
    Done(result == 1);
  }
  const uint8_t kept = Retain_Restore();
  ok &= kept;
  if (result == 1 && kept != A().active()) result = 0;
  Pass(kStepErase, ok);
  CommInitialized = 0;
  return result;
}

// Pages whose verify flag is set, summed on the targets: the targets all
// of whose such pages are blank.
uint8_t Used_Blank(uint8_t targets) {
  for (int32_t p = 0; p < g_code.pageCount && targets != 0; ++p) {
    if (!g_code.pages[p].verify) continue;
    uint8_t blank = 0;
    A().blankRange(g_code.pages[p].start, g_code.pages[p].size, &blank);
    targets &= blank;
  }
  return targets;
}

int32_t Blank_Step(int32_t form) {
  if (Connect() != 1) return 0;
  const uint8_t active = A().active();
  uint8_t allBlank = 0;
  if (form == 1) {
    Say("All memory Blank checking..........");
    allBlank = active;
    for (int32_t p = 0; p < g_code.pageCount && allBlank != 0; ++p) {
      if (g_code.pages[p].start > g_flashEnd) break;
      uint8_t blank = 0;
      A().blankRange(g_code.pages[p].start, g_code.pages[p].size, &blank);
      allBlank &= blank;
    }
    OkLine(allBlank == active);
    if (allBlank == active) {
      Pass(kStepBlank, active);
      return 1;
    }
  }
  Say("Used Memory Blank checking.");
  const uint8_t used = Used_Blank(static_cast<uint8_t>(active & ~allBlank));
  const uint8_t ok = static_cast<uint8_t>(allBlank | used);
  OkLine(ok == active);
  Pass(kStepBlank, ok);
  return ok == active ? 1 : 0;
}

bool Image_Beyond_Flash() {
  for (int32_t a = g_flashEnd + 1; a < kImageSize; ++a) {
    if (g_code.writeImage.defined[a]) return true;
  }
  return false;
}

// Before the open: the selected device's masks and page flags.
void Build_Masks() {
  Api_Build_Masks(AutoProgramRunning == 1 ? 1 : 0);
  Code_Update_Page_Flags();
}

// After the connect: the same masks over the map of the chip found, which
// selecting the device again would replace.
void Build_Masks_For_Target() {
  Code_Build_Masks(AutoProgramRunning == 1 ? 1 : 0, 0);
  Code_Update_Page_Flags();
}

int32_t Write_Step() {
  if (g_code.loaded == 0) return 0;
  if (Connect() != 1) return 0;
  Build_Masks_For_Target();
  if (Image_Beyond_Flash()) {
    // The target is smaller than the code: part of the image would be
    // left out, so nothing is written.
    Say(" WARNING!! Code size is exceeding the Target\r\n");
    Say("  Microcontroller Flash Memory space.\r\n");
    Say("Flash programming .................");
    Done(false);
    return 0;
  }
  Say("Flash programming .................");
  // A target without a usable clock measurement would be written with
  // guessed flash timing: it is left out.
  const uint8_t started = A().active();
  const uint8_t badClock = A().badClock();
  if (badClock != 0) A().setActive(static_cast<uint8_t>(A().active() & ~badClock));
  uint8_t okAll = A().active();
  int32_t result = 1;
  for (int32_t p = 0; p < g_code.pageCount && result == 1; ++p) {
    if (!g_code.pages[p].write) continue;
    uint8_t ok = 0;
    result = A().writeRange(g_code.pages[p].start, g_code.pages[p].size, &ok);
    okAll &= ok;
    if (result != 1) {
      char text[96];
      std::snprintf(text, sizeof text,
                    " Flash Write Error !!! \r\n\r\n Segment Address - 0x%4.4X   ",
                    g_code.pages[p].start);
      Api_Report_Box("Error", text);
    }
  }
  if (result == 1) {
    // The flash sums show each target's write: a bit that did not program
    // leaves its target out.
    uint8_t summed = 0;
    Api_Expected_Sum();
    A().verifySums(&summed);
    okAll &= summed;
  }
  // A target that failed makes the line say so; the others go on. The
  // single target has no others: its failure is the step's.
  Done(result == 1 && okAll == started);
  if (result == 1) Pass(kStepWrite, okAll);
  if (result == 1 && !g_gang && okAll != started) result = 0;
  return result;
}

int32_t Verify_Once() {
  if (g_setup.VerifyModeIndex == 2) {
    Say("Verifying check sum ......................");
    uint8_t ok = 0;
    A().verifySums(&ok);
    const bool good = ok == A().active() && ok != 0;
    OkLine(good);
    Pass(kStepVerify, ok);
    return good ? 1 : 0;
  }
  Say("Verifying Flash Memory ................");
  const uint8_t started = A().active();
  uint8_t ok = started;
  bool readFailed = false;
  for (int32_t p = 0; p < g_code.pageCount && ok != 0 && !readFailed; ++p) {
    const PageRecord& page = g_code.pages[p];
    if (!page.verify) continue;
    for (int32_t a = page.start; a <= page.end && ok != 0; a += kPiece) {
      const int32_t n = std::min(std::min(kPiece, page.size), page.end + 1 - a);
      if (std::none_of(g_code.verifyMask + a, g_code.verifyMask + a + n,
                       [](uint8_t m) { return m != 0; }))
        continue;
      uint8_t matching = 0;
      const int32_t r = A().verifyPiece(a, n, &matching);
      if (r == 4) {
        readFailed = true;
        break;
      }
      // Targets that differ leave the comparison; the others go on.
      if (r != 1 && g_gang) A().setActive(matching);
      ok &= matching;
    }
  }
  if (readFailed) ok = 0;
  // Measured against the targets that began: one that differed fails the
  // step, as the sums verification does.
  const bool good = ok != 0 && ok == started;
  OkLine(good);
  Pass(kStepVerify, ok);
  return good ? 1 : 0;
}

int32_t Verify_Step() {
  if (Connect() != 1) return 0;
  Api_Expected_Sum();
  if (g_setup.VerifyModeIndex == 0) {
    Pass(kStepVerify, A().active());
    return 1;
  }
  if (g_setup.VerifyModeIndex == 1) {
    std::memset(g_code.readBack, 0xFF, kImageSize);
    if (g_gang) Gang_Clear_Read_Back();
  }
  int32_t r = Verify_Once();
  if (r != 1 && !g_gang) r = Verify_Once();
  return r;
}

int32_t Read_Step() {
  if (Connect() != 1) return 0;
  // Over the map of the chip found: selecting the device again would
  // replace it.
  Code_Build_Read_Mask(g_setup.FlashReadModeIndex == 0 ? 1 : 0);
  Say("Reading Flash memory .................");
  std::memset(g_code.readBack, 0xFF, kImageSize);
  if (g_gang) Gang_Clear_Read_Back();
  bool failed = false;
  for (int32_t p = 0; p < g_code.pageCount; ++p) {
    const PageRecord& page = g_code.pages[p];
    for (int32_t a = page.start; a <= page.end; a += kPiece) {
      const int32_t n = std::min(std::min(kPiece, page.size), page.end + 1 - a);
      if (a > g_flashEnd) continue;
      if (std::none_of(g_code.readMask + a, g_code.readMask + a + n,
                       [](uint8_t m) { return m != 0; }))
        continue;
      if (A().readPiece(a, n) != 1) {
        failed = true;
        Api_Report_Box("Warning", "     Read error !!!\r\n\r\nWould you like to continue anyway?");
      }
    }
  }
  Done(!failed);
  if (failed) return 0;
  Pass(kStepRead, A().active());
  return 1;
}

// form: bit 0 report the read, bit 1 verify.
int32_t Ieee_Read_Step(int32_t form) {
  const bool verifying = (form & 2) != 0;
  const int32_t option = g_setup.IEEEAddressOption;
  const uint16_t step = verifying ? kStepIeeeVerify : kStepIeeeRead;
  if (!verifying) std::fill(g_apiIeeeRead, g_apiIeeeRead + kApiTargets, 0);
  if ((form == 0 && option == 0) || (form == 3 && option >= 0 && option <= 2)) {
    Pass(step, A().active());
    return 1;
  }
  if (Connect() != 1) return 0;
  if (!verifying) Say("Reading IEEE Address.................");
  uint64_t values[6] = {};
  const int32_t r = A().ieeeRead(values);
  if (r == 4) Api_Report_Box("Error", "Read error!!");
  if (!verifying) {
    Done(r == 1);
    if (r != 1) return 0;
    std::copy(values, values + 6, g_apiIeeeRead);
    if (form & 1) {
      for (int32_t t = 0; t < Targets(); ++t) {
        if (!(A().active() & (1 << t))) continue;
        char line[64];
        if (g_gang) {
          std::snprintf(line, sizeof line, " Target %1.1i: IEEE Address = 0x%16.16llX\r\n",
                        static_cast<int>(t + 1), static_cast<unsigned long long>(values[t]));
        } else {
          std::snprintf(line, sizeof line, "  IEEE Address = 0x%16.16llX\r\n",
                        static_cast<unsigned long long>(values[t]));
        }
        Say(line);
      }
    }
    Pass(step, A().active());
    return 1;
  }
  uint8_t ok = 0;
  for (int32_t t = 0; t < Targets() && r == 1; ++t) {
    if (!(A().active() & (1 << t))) continue;
    const bool good = option == 3 ? values[t] == ~uint64_t{0} : values[t] == g_ieeeWritten[t];
    if (good) ok |= 1 << t;
  }
  Say("Verifying IEEE Address..............");
  const bool all = r == 1 && ok == A().active();
  OkLine(all);
  Pass(step, ok);
  return all ? 1 : 0;
}

int32_t Ieee_Write_Step(int32_t form) {
  const int32_t option = g_setup.IEEEAddressOption;
  if (form == 0 && (option == 0 || option == 3)) {
    Pass(kStepIeeeWrite, A().active());
    return 1;
  }
  for (int32_t t = 0; t < kApiTargets; ++t) {
    // Option 4 writes back the address the chip held before the erase.
    g_ieeeWritten[t] = option == 4 && form == 0 ? g_apiIeeeRead[t] : g_apiIeeeToWrite[t];
  }
  if (Connect() != 1) return 0;
  Say(option == 2 ? "Writing Code & IEEE address ....." : "Writing IEEE Address ....................");
  // An address that would reach past the flash or into the lock bytes is
  // not written at all.
  int32_t r = Api_Ieee_Location_Check();
  if (r == 1) r = A().ieeeWrite(g_ieeeWritten, option == 2);
  OkLine(r == 1);
  if (r == 1) {
    Pass(kStepIeeeWrite, A().active());
    return 1;
  }
  switch (r) {
    case 16:
      Say(" -- Read IEEE address error. \r\n");
      break;
    case 18:
      Say(" -- Flash is not blank in the IEEE address location.\r\n");
      break;
    case 20:
      Say(" -- Write IEEE address error.\r\n");
      break;
    case 22:
      Say(" -- Verification IEEE address error. \r\n");
      break;
    default:
      break;
  }
  const uint16_t passed[kApiTargets] = {g_passed[0], g_passed[1], g_passed[2],
                                        g_passed[3], g_passed[4], g_passed[5]};
  Ieee_Read_Step(1);
  std::copy(passed, passed + kApiTargets, g_passed);
  return 0;
}

int32_t Lock_Write_Step() {
  LockStepRan = 1;
  Say("Writing Lock bits ................");
  uint8_t ok = 0;
  const int32_t r = A().writeLock(&ok);
  Done(r == 1);
  Pass(kStepLock, ok);
  return r;
}

// ---- operations -----------------------------------------------------------------

bool Ieee_In_Retain() {
  if (g_setup.RetainFlashDataEn != 1 || Api_Retain_Size() <= 0) return false;
  if (g_setup.IEEEAddressOption < 3 || g_setup.IEEEAddressOption > 6) return false;
  const int32_t first = Api_Ieee_Location();
  return first <= g_setup.RetainStopAddr && first + 7 >= g_setup.RetainStartAddr;
}

bool Code_In_Retain() {
  if (g_setup.RetainFlashDataEn != 1 || Api_Retain_Size() <= 0) return false;
  for (int32_t a = g_setup.RetainStartAddr; a <= g_setup.RetainStopAddr; ++a) {
    if (g_code.image.defined[a]) return true;
  }
  return false;
}

uint16_t Auto_Program_Plan() {
  uint16_t plan = kStepOpen | kStepErase | kStepBlank | kStepWrite | kStepVerify;
  const int32_t option = g_setup.IEEEAddressOption;
  if (option != 0) plan |= kStepIeeeRead;
  if (option != 0 && option != 3) plan |= kStepIeeeWrite;
  if (option >= 3) plan |= kStepIeeeVerify;
  if (g_setup.LockSecurityBitsEnable == 1) plan |= kStepLock;
  return plan;
}

int32_t Auto_Program() {
  Say(" == Auto Program ===\r\n");
  AutoProgramRunning = 1;
  g_plan = Auto_Program_Plan();
  Build_Masks();
  int32_t result = 0;
  if (Ieee_In_Retain()) {
    Say("The IEEE address, Serial Number or Model Data location\r\n");
    Say("is specified in the selected Retain Data space.\r\n");
    Say("Please disable serialization first..\r\n");
    Api_Report_Box("Error",
                   "The IEEE address, Serial Number or Model Data location\r\n"
                   "is specified in the selected Retain Data space.\r\n\r\n"
                   "Please disable serialization first..\r\n\r\n");
    Finish(kTerminatedByUser);
    AutoProgramRunning = 0;
    return 0;
  }
  if (Code_In_Retain()) {
    Say("Code data is located in the Retain Data space.\r\n");
    Say("Code data from the Retain Data space will be removed.\r\n");
    Api_Report_Box("Error",
                   "Code data is located in the Retain Data space.\r\n"
                   "Code data from the Retain Data space will be removed.\r\n\r\n");
    Finish(kTerminatedByUser);
    AutoProgramRunning = 0;
    return 0;
  }
  result = Open();
  if (result == 1) {
    Pass(kStepOpen, A().active());
    if (g_code.loaded == 0) {
      result = 0;
    } else {
      result = Ieee_Read_Step(0);
      if (result == 1) result = Erase_Step(0);
      if (result == 1) result = Blank_Step(0);
      if (result == 1) result = Write_Step();
      if (result == 1) result = Ieee_Write_Step(0);
      if (result == 1) result = Verify_Step();
      if (result == 1) result = Ieee_Read_Step(3);
      if (result == 1 && Form_Results(0) != 0 && g_setup.LockSecurityBitsEnable == 1) {
        // The lock bits go to the targets that passed so far.
        uint8_t passed = 0;
        for (int32_t t = 0; t < Targets(); ++t) {
          if (g_apiTargetResult[t] == 1) passed |= 1 << t;
        }
        A().setActive(passed);
        Lock_Write_Step();
      }
    }
  }
  // The finish forgets the lock step; a gang target that failed it stays
  // failed in the results the caller reads.
  const int32_t lockStep = g_gang ? LockStepRan : 0;
  result = Finish(result | kWholeAutoProgram);
  if (result == 1) result = Form_Results(lockStep) != 0 ? 1 : 0;
  AutoProgramRunning = 0;
  return result;
}

// Open, one step, finish: operations 3 to 7.
int32_t Open_Step_Finish(uint16_t step, int32_t (*run)()) {
  g_plan = kStepOpen | step;
  const int32_t opened = Open();
  if (opened != 1) return opened;
  Pass(kStepOpen, A().active());
  return Finish(run());
}

int32_t Verify_Lock_Bits() {
  g_plan = kStepOpen | kStepLockRead;
  if (Open() != 1) return 0;
  Pass(kStepOpen, A().active());
  int32_t result = 0;
  if (Connect() == 1) {
    uint8_t bytes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    A().readLock(bytes);
    for (int32_t t = 0; t < Targets(); ++t) {
      g_apiLockBitsRead[t] = bytes[t];
      if (!(A().active() & (1 << t))) continue;
      char line[48];
      if (g_gang) {
        std::snprintf(line, sizeof line, " Target %1.1i: Lock Bits = 0x%2.2X\r\n",
                      static_cast<int>(t + 1), bytes[t]);
      } else {
        std::snprintf(line, sizeof line, "  Lock Bits = 0x%2.2X\r\n", bytes[t]);
      }
      Say(line);
    }
    Pass(kStepLockRead, A().active());
    result = 1;
  }
  return Finish(result);
}

int32_t Write_Ieee() {
  const int32_t saved = g_setup.IEEEAddressOption;
  g_setup.IEEEAddressOption = g_setup.ManualIEEEAddressOption;
  g_plan = kStepOpen | kStepIeeeWrite;
  int32_t result = 0;
  if (Open() == 1) {
    Pass(kStepOpen, A().active());
    result = Finish(Ieee_Write_Step(1));
  }
  g_setup.IEEEAddressOption = saved;
  return result;
}

int32_t Read_Ieee() {
  g_plan = kStepOpen | kStepIeeeRead;
  if (Open() != 1) return 0;
  Pass(kStepOpen, A().active());
  const int32_t r = Ieee_Read_Step(1);
  Finish(r & 1);
  return r;
}

int32_t Write_Lock_Bits() {
  // The gang build writes them whatever LockSecurityBitsEnable says; the
  // single-target build only when it is 1.
  const bool writes = g_gang || g_setup.LockSecurityBitsEnable == 1;
  g_plan = kStepOpen | (writes ? kStepLock : 0);
  if (Open() != 1) return 0;
  Pass(kStepOpen, A().active());
  if (Connect() != 1) {
    Finish(0);
    return 0;
  }
  const int32_t r = writes ? Lock_Write_Step() : 1;
  return Finish(r);
}

int32_t Open_Target() {
  g_plan = kStepOpen;
  const int32_t opened = Open();
  if (opened != 1) return opened;
  const int32_t r = Connect();
  if (r == 1) Pass(kStepOpen, A().active());
  Form_Results(0);
  return r;
}

}  // namespace

void Api_Ops_Use(bool gang) {
  g_gang = gang;
  if (gang) {
    Api_Gang_Init();
  } else {
    Engine_Set_Edition(kSingleLibraryEdition);
  }
}

bool Api_Ops_Gang() { return g_gang; }

const ApiAccess& Api_Access() { return g_gang ? kApiGangAccess : kApiSingleAccess; }

uint8_t Api_Active_Targets() { return TargetActiveFlag != 0 ? A().active() : 0; }

int32_t Api_Run_Operation(int32_t code) {
  if (code != kOpFinish) {
    // No step of an earlier operation counts for this one.
    Api_Select_Device();
    std::fill(g_passed, g_passed + kApiTargets, 0);
  }
  switch (code) {
    case kOpAutoProgram:
      return Auto_Program();
    case kOpVerifyLockBits:
      return Verify_Lock_Bits();
    case kOpErase:
      Build_Masks();
      return Open_Step_Finish(kStepErase, [] { return Erase_Step(OperationMode); });
    case kOpBlankCheck:
      Build_Masks();
      return Open_Step_Finish(kStepBlank, [] { return Blank_Step(1); });
    case kOpWrite:
      Build_Masks();
      return Open_Step_Finish(kStepWrite, Write_Step);
    case kOpVerify:
      Build_Masks();
      return Open_Step_Finish(kStepVerify, Verify_Step);
    case kOpRead:
      return Open_Step_Finish(kStepRead, Read_Step);
    case kOpWriteIeee:
      return Write_Ieee();
    case kOpReadIeee:
      return Read_Ieee();
    case kOpWriteLockBits:
      return Write_Lock_Bits();
    case kOpOpenTarget:
      return Open_Target();
    case kOpFinish:
      g_plan = kStepOpen;
      return Finish(1);
    default:
      return 0;
  }
}

// ---- direct exports -------------------------------------------------------------

void Api_Supply_On() {
  Power(1);
}

int32_t Api_Power_Target(int32_t on) {
  if (on != 0) {
    Power(1);
    Delay_Ms(100);
  } else {
    Power(0);
  }
  if (g_setup.PowerFromPODEnable == 1) {
    Say(on != 0 ? "Power from YQD - ON\r\n" : "Power from YQD - OFF\r\n");
  } else {
    Say(on != 0 ? "External Power - ON\r\n" : "External Power - OFF\r\n");
  }
  return 1;
}

int32_t Api_Reset_Target() {
  Reset_Pulse();
  Say(" --- Reset Target Device ---\r\n");
  return 1;
}

int32_t Api_Close_Target() {
  Delay_Ms(20);
  TargetActiveFlag = 0;
  Power(0);
  A().releasePins();
  Reset_Assert();
  OpenTargetsMask = 0;
  Say("Target Device is Closed.\r\n");
  return 1;
}

namespace {

bool Not_Active(const char* progress) {
  if (TargetActiveFlag != 0) return false;
  Say(progress);
  Say("...\t failed\r\n");
  Say("Target Device is not Active.\r\n");
  return true;
}

}  // namespace

int32_t Api_Segment_Erase(int32_t address) {
  const char* progress = "Erasing segment memory ..........";
  if (Not_Active(progress)) return 0;
  Say(progress);
  int32_t r = Connect();
  // An address outside the chip's flash names no page of it.
  if (r == 1 && (address < g_flashStart || address > g_flashEnd)) r = 0;
  if (r == 1) r = A().erasePage(address);
  CommInitialized = 0;
  Done(r == 1);
  return r;
}

int32_t Api_Sectors_Blank_Check(int32_t start, int32_t stop) {
  const char* progress = "Blank checking segment .............";
  if (Not_Active(progress)) return 0;
  Say(progress);
  uint8_t blank = 0;
  if (start < stop && stop - start + 1 < 0x3FFFF && Connect() == 1) {
    A().blankRange(start, stop - start + 1, &blank);
    blank &= Enabled();
  }
  Done(blank != 0);
  return blank;
}

int32_t Api_Copy_To_Flash(int32_t start, int32_t size, bool perTarget) {
  const char* progress =
      perTarget ? "Writing Gang data to flash ........" : "Writing data to memory .............";
  if (Not_Active(progress)) return 0;
  Say(progress);
  int32_t r = Connect();
  if (r == 1) {
    if (perTarget) {
      r = Tgt_Dbg_Write_Flash_Each(start, start, g_apiGangWrite, size, kGangAccess) == 1 ? 1 : 0;
    } else {
      r = A().writeFlash(start, g_apiDataBuffer + start, size);
    }
  }
  Done(r == 1);
  return r;
}

int32_t Api_Copy_Flash_To_Buffer(int32_t start, int32_t size) {
  const char* progress = "Reading data from memory .........";
  if (Not_Active(progress)) return 0;
  Say(progress);
  int32_t r = Connect();
  for (int32_t done = 0; r == 1 && done < size;) {
    const int32_t n = std::min(kPiece, size - done);
    r = A().readPiece(start + done, n) == 1 ? 1 : 0;
    done += n;
  }
  if (r == 1) {
    for (int32_t a = start; a < start + size; ++a) {
      if (g_gang) {
        for (int32_t t = 0; t < kApiTargets; ++t) {
          const bool on = (A().active() & (1 << t)) != 0;
          g_apiGangRead[a * kApiTargets + t] = on ? A().readBack(t, a) : 0;
        }
      } else {
        g_apiReadBuffer[a] = A().readBack(0, a);
      }
    }
  }
  Done(r == 1);
  return r;
}

// ---- memory copies -------------------------------------------------------------

int32_t Api_Write_Memory(bool xdata, int32_t start, int32_t size, bool perTarget,
                         const char* progress) {
  Say(progress);
  int32_t r = Connect();
  if (r == 1) {
    if (g_gang && perTarget) {
      r = xdata ? Tgt_Gang_Write_Xdata_Per_Target(start, start, g_apiGangWrite, size)
                : Tgt_Gang_Write_Data_Per_Target_Flush(start, start, g_apiGangWrite, size);
    } else if (g_gang) {
      r = xdata ? Tgt_Dbg_Write_Xdata_Gang(start, g_apiDataBuffer + start, size)
                : Tgt_Dbg_Write_Data_Gang(start, g_apiDataBuffer + start, size);
      if (!xdata && r != 0) Link_Flush(1);
    } else {
      r = xdata ? Tgt_Dbg_Write_Xdata(start, g_apiDataBuffer + start, size)
                : Tgt_Dbg_Write_Data_Flush(start, g_apiDataBuffer + start, size);
    }
    r = r != 0 ? 1 : 0;
  }
  Done(r == 1);
  return r;
}

int32_t Api_Read_Memory(bool xdata, int32_t start, int32_t size) {
  Say(xdata ? "Reading data from XRAM ........." : "Reading data from direct RAM .........");
  int32_t r = Connect();
  if (r == 1 && g_gang) {
    std::string buffer(static_cast<size_t>(size) * kApiTargets, '\0');
    auto* out = reinterpret_cast<uint8_t*>(buffer.data());
    r = xdata ? Tgt_Dbg_Read_Xdata_Gang(start, out, size) : Tgt_Dbg_Read_Data_Gang(start, out, size);
    for (int32_t i = 0; r == 1 && i < size; ++i) {
      for (int32_t t = 0; t < kApiTargets; ++t) {
        const bool on = (A().active() & (1 << t)) != 0;
        g_apiGangRead[(start + i) * kApiTargets + t] = on ? out[i * kApiTargets + t] : 0;
      }
    }
  } else if (r == 1) {
    r = xdata ? Tgt_Dbg_Read_Xdata(start, g_apiReadBuffer + start, size)
              : Tgt_Dbg_Read_Data(start, g_apiReadBuffer + start, size);
  }
  r = r == 1 ? 1 : 0;
  Done(r == 1);
  return r;
}

int32_t Api_Read_Memory_Byte(bool xdata, int32_t address) {
  Say(xdata ? "Read byte from XRAM ........." : "Reading byte from direct RAM .........");
  int32_t value = -1;
  if (Connect() == 1) value = xdata ? Tgt_Dbg_Read_Xdata_Byte(address) : Tgt_Dbg_Read_Data_Byte(address);
  Done(value >= 0);
  return value;
}

int32_t Api_Set_Pc_And_Run(int32_t bankFlag, int32_t address) {
  Say("Setting PC and RUN .........");
  const int32_t r = Connect();
  if (r == 1) {
    Tgt_Dbg_Run_From(bankFlag, address);
    Link_Flush(1);
    // The targets run their own code now: the next step enters again.
    CommInitialized = 0;
  }
  Done(r == 1);
  return r;
}

int32_t Api_Mcu_Data(int32_t type) {
  if (type != 1 && type != 2) return 0;
  if (Connect() != 1) return 0;
  std::fill(g_apiMcuData, g_apiMcuData + kApiTargets, -1);
  if (g_gang) {
    GangByteRecord status{};
    if (type == 2 && Tgt_Dbg_Read_Status_Gang(status) != 1) return 0;
    for (int32_t t = 0; t < kApiTargets; ++t) {
      if (!(A().active() & (1 << t))) continue;
      g_apiMcuData[t] = type == 1 ? static_cast<int32_t>(g_gangDebug.chipId[t] << 8 | g_gangDebug.version[t])
                                  : status[t];
    }
    return 1;
  }
  if (type == 1) {
    g_apiMcuData[0] = g_targetChipId << 8 | g_targetRevision;
  } else {
    const int32_t status = Tgt_Dbg_Read_Status_Checked();
    if (status < 0) return 0;
    g_apiMcuData[0] = status & 0xFF;
  }
  return 1;
}
