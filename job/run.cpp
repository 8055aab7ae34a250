#include "job/run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/timing.h"

namespace job {

namespace {

// Flash is read and compared in pieces of this size.
constexpr int32_t kPiece = 1024;

bool AnyMarked(const uint8_t* mask, int32_t from, int32_t count) {
  return std::any_of(mask + from, mask + from + count, [](uint8_t m) { return m != 0; });
}

}  // namespace

void Run::Say(const char* text) const {
  observer_->Line(text);
}

Answer Run::Box(const char* caption, const char* text, Answers answers) const {
  return observer_->Ask({caption, text, answers, Severity::kError});
}

void Run::SayAboutTarget(int target, const char* rest) const {
  std::string line = " ";
  if (texts_->namesTarget) {
    char tag[24];
    std::snprintf(tag, sizeof tag, " Target %1.1i:", target + 1);
    line = tag;
  }
  line += rest;
  observer_->Line(line);
}

// ---- retained data -------------------------------------------------------

int32_t Run::ReadRetain() {
  if (g_setup.RetainFlashDataEn != 1) return 1;
  if (Connect() != 1) return 0;
  Say("Reading Retain Data.................");
  const int32_t r = access_->retainRead();
  Done(r == 1);
  return r;
}

TargetMask Run::RestoreRetain() {
  if (g_setup.RetainFlashDataEn != 1) return access_->active();
  if (Connect() != 1) return 0;
  Say("Restoring Retain Data.................");
  uint8_t ok = 0;
  access_->retainRestore(&ok);
  Ok(ok != 0);
  return ok;
}

// ---- erase and blank check -------------------------------------------------

int32_t Run::Erase(int32_t mode) {
  if (ReadRetain() != 1) return 0;
  uint8_t ok = 0;
  int32_t result = 0;
  if (Connect() == 1) {
    Say("Erasing memory ............................");
    if (mode == 1 || g_setup.FlashEraseModeIndex == 1) {
      result = access_->massErase(&ok);
    } else if (g_setup.FlashEraseModeIndex == 2 || g_setup.FlashEraseModeIndex == 3) {
      result = 1;
      for (int32_t p = 0; p < g_code.pageCount && result == 1; ++p) {
        if (g_code.pages[p].erase) result = access_->erasePage(g_code.pages[p].start);
      }
      ok = result == 1 ? access_->active() : 0;
    } else {
      result = 1;
      ok = access_->active();
    }
    Done(result == 1);
  }
  const TargetMask kept = RestoreRetain();
  ok &= kept;
  if (result == 1 && kept != access_->active()) result = 0;
  tally.Pass(kStepErase, ok);
  ForgetConnection();
  return result;
}

// Pages whose verify flag is set, checked on the targets: the targets all
// of whose such pages are blank.
TargetMask Run::UsedBlank(TargetMask targets) {
  for (int32_t p = 0; p < g_code.pageCount && targets != 0; ++p) {
    if (!g_code.pages[p].verify) continue;
    uint8_t blank = 0;
    access_->blankRange(g_code.pages[p].start, g_code.pages[p].size, &blank);
    targets &= blank;
  }
  return targets;
}

int32_t Run::BlankCheck(int32_t form) {
  if (Connect() != 1) return 0;
  const TargetMask active = access_->active();
  TargetMask allBlank = 0;
  if (form == 1) {
    Say(texts_->allBlank);
    allBlank = active;
    for (int32_t p = 0; p < g_code.pageCount && allBlank != 0; ++p) {
      if (g_code.pages[p].start > g_flashEnd) break;
      uint8_t blank = 0;
      access_->blankRange(g_code.pages[p].start, g_code.pages[p].size, &blank);
      allBlank &= blank;
    }
    Ok(allBlank == active);
    if (allBlank == active) {
      tally.Pass(kStepBlank, active);
      return 1;
    }
  }
  Say("Used Memory Blank checking.");
  const TargetMask used = UsedBlank(static_cast<TargetMask>(active & ~allBlank));
  const TargetMask ok = static_cast<TargetMask>(allBlank | used);
  Ok(ok == active);
  tally.Pass(kStepBlank, ok);
  // One target that is not blank where the code goes fails the step.
  return ok == active ? 1 : 0;
}

// ---- write, verify, read ---------------------------------------------------

bool Run::ImageBeyondFlash() const {
  for (int32_t a = g_flashEnd + 1; a < kImageSize; ++a) {
    if (g_code.writeImage.defined[a]) return true;
  }
  return false;
}

int32_t Run::Write() {
  if (g_code.loaded == 0) return 0;
  if (Connect() != 1) return 0;
  MasksForTarget();
  if (ImageBeyondFlash()) {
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
  const TargetMask started = access_->active();
  const TargetMask badClock = access_->badClock();
  if (badClock != 0) access_->setActive(static_cast<uint8_t>(access_->active() & ~badClock));
  TargetMask okAll = access_->active();
  int32_t result = 1;
  for (int32_t p = 0; p < g_code.pageCount && result == 1; ++p) {
    if (!g_code.pages[p].write) continue;
    uint8_t ok = 0;
    result = access_->writeRange(g_code.pages[p].start, g_code.pages[p].size, &ok);
    okAll &= ok;
    if (result != 1) {
      char text[96];
      std::snprintf(text, sizeof text,
                    " Flash Write Error !!! \r\n\r\n Segment Address - 0x%4.4X   ",
                    g_code.pages[p].start);
      Box("Error", text);
    }
  }
  if (result == 1) {
    // The flash sums show each target's write: a bit that did not program
    // leaves its target out.
    uint8_t summed = 0;
    ExpectedSum();
    access_->verifySums(&summed);
    okAll &= summed;
  }
  // A target that failed makes the line say so; the others go on. The
  // single target has no others: its failure is the step's.
  Done(result == 1 && okAll == started);
  if (result == 1) tally.Pass(kStepWrite, okAll);
  if (result == 1 && access_->targets == 1 && okAll != started) result = 0;
  return result;
}

int32_t Run::VerifyOnce() {
  if (g_setup.VerifyModeIndex == 2) {
    Say("Verifying check sum ......................");
    uint8_t ok = 0;
    access_->verifySums(&ok);
    const bool good = ok == access_->active() && ok != 0;
    Ok(good);
    tally.Pass(kStepVerify, ok);
    return good ? 1 : 0;
  }
  Say("Verifying Flash Memory ................");
  const TargetMask started = access_->active();
  TargetMask ok = started;
  bool readFailed = false;
  for (int32_t p = 0; p < g_code.pageCount && ok != 0 && !readFailed; ++p) {
    const PageRecord& page = g_code.pages[p];
    if (!page.verify) continue;
    for (int32_t a = page.start; a <= page.end && ok != 0; a += kPiece) {
      const int32_t n = std::min(std::min(kPiece, page.size), page.end + 1 - a);
      if (!AnyMarked(g_code.verifyMask, a, n)) continue;
      uint8_t matching = 0;
      const int32_t r = access_->verifyPiece(a, n, &matching);
      if (r == 4) {
        readFailed = true;
        break;
      }
      if (r != 1 && rules_->verifyDropsDiffering) access_->setActive(matching);
      ok &= matching;
    }
  }
  if (readFailed) ok = 0;
  // Measured against the targets that began: one that differed fails the
  // step, as the sums verification does.
  const bool good = ok != 0 && ok == started;
  Ok(good);
  tally.Pass(kStepVerify, ok);
  return good ? 1 : 0;
}

int32_t Run::Verify() {
  if (Connect() != 1) return 0;
  ExpectedSum();
  if (g_setup.VerifyModeIndex == 0) {
    tally.Pass(kStepVerify, access_->active());
    return 1;
  }
  if (g_setup.VerifyModeIndex == 1) access_->clearReadBack();
  int32_t r = VerifyOnce();
  if (r != 1 && rules_->verifyAgain) r = VerifyOnce();
  return r;
}

int32_t Run::Read() {
  if (Connect() != 1) return 0;
  // Over the map of the chip found: selecting the device again would
  // replace it.
  Code_Build_Read_Mask(g_setup.FlashReadModeIndex == 0 ? 1 : 0);
  Say("Reading Flash memory .................");
  access_->clearReadBack();
  bool failed = false;
  for (int32_t p = 0; p < g_code.pageCount; ++p) {
    const PageRecord& page = g_code.pages[p];
    for (int32_t a = page.start; a <= page.end; a += kPiece) {
      const int32_t n = std::min(std::min(kPiece, page.size), page.end + 1 - a);
      if (a > g_flashEnd || !AnyMarked(g_code.readMask, a, n)) continue;
      if (access_->readPiece(a, n) != 1) {
        failed = true;
        Box(texts_->readErrorCaption,
            "     Read error !!!\r\n\r\nWould you like to continue anyway?");
      }
    }
  }
  Done(!failed);
  if (failed) return 0;
  tally.Pass(kStepRead, access_->active());
  return 1;
}

// ---- IEEE address ------------------------------------------------------------

int32_t Run::ReadIeee(int32_t form) {
  const bool verifying = (form & 2) != 0;
  const int32_t option = g_setup.IEEEAddressOption;
  const uint16_t step = verifying ? kStepIeeeVerify : kStepIeeeRead;
  if (!verifying) std::fill(ieeeRead, ieeeRead + kMaxTargets, 0);
  if ((form == 0 && option == 0) || (form == 3 && option >= 0 && option <= 2)) {
    tally.Pass(step, access_->active());
    return 1;
  }
  if (Connect() != 1) return 0;
  if (!verifying) Say("Reading IEEE Address.................");
  uint64_t values[kMaxTargets] = {};
  const int32_t r = access_->ieeeRead(values);
  if (r == 4) Box("Error", "Read error!!");
  if (!verifying) {
    Done(r == 1);
    if (r != 1) return 0;
    std::copy(values, values + kMaxTargets, ieeeRead);
    for (int32_t t = 0; (form & 1) != 0 && t < TargetCount(); ++t) {
      if (!(access_->active() & (1 << t))) continue;
      char rest[48];
      std::snprintf(rest, sizeof rest, " IEEE Address = 0x%16.16llX\r\n",
                    static_cast<unsigned long long>(values[t]));
      SayAboutTarget(t, rest);
    }
    tally.Pass(step, access_->active());
    return 1;
  }
  TargetMask ok = 0;
  for (int32_t t = 0; t < TargetCount() && r == 1; ++t) {
    if (!(access_->active() & (1 << t))) continue;
    // Option 3 keeps the location blank.
    const bool good = option == 3 ? values[t] == ~uint64_t{0} : values[t] == ieeeWritten[t];
    if (good) ok |= 1 << t;
  }
  Say("Verifying IEEE Address..............");
  const bool all = r == 1 && ok == access_->active();
  Ok(all);
  tally.Pass(step, ok);
  return all ? 1 : 0;
}

void Run::SayIeeeError(int32_t code) const {
  switch (code) {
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
}

int32_t Run::WriteIeee(int32_t form) {
  const int32_t option = g_setup.IEEEAddressOption;
  if (form == 0 && (option == 0 || option == 3)) {
    tally.Pass(kStepIeeeWrite, access_->active());
    return 1;
  }
  for (int32_t t = 0; t < kMaxTargets; ++t) {
    // Option 4 writes back the address the chip held before the erase.
    ieeeWritten[static_cast<size_t>(t)] = option == 4 && form == 0 ? ieeeRead[t] : ieeeToWrite[t];
  }
  if (Connect() != 1) return 0;
  Say(option == 2 ? "Writing Code & IEEE address ....."
                  : "Writing IEEE Address ....................");
  // An address that would reach past the flash or into the lock bytes is
  // not written at all.
  int32_t r = IeeeLocationCheck();
  if (r == 1) r = access_->ieeeWrite(ieeeWritten.data(), option == 2);
  Ok(r == 1);
  if (r == 1) {
    tally.Pass(kStepIeeeWrite, access_->active());
    return 1;
  }
  SayIeeeError(r);
  // The addresses now on the targets, which count for no step.
  const auto passed = tally.Save();
  ReadIeee(1);
  tally.Restore(passed);
  return 0;
}

// ---- lock bits -----------------------------------------------------------------

int32_t Run::WriteLock() {
  lockStepRan = true;
  Say("Writing Lock bits ................");
  uint8_t ok = 0;
  const int32_t r = access_->writeLock(&ok);
  Done(r == 1);
  tally.Pass(kStepLock, ok);
  return r;
}

int32_t Run::ReportLockBits(std::array<uint8_t, kMaxTargets>& bytes) {
  bytes.fill(0xFF);
  const int32_t r = access_->readLock(bytes.data());
  for (int32_t t = 0; t < TargetCount(); ++t) {
    if (!(access_->active() & (1 << t))) continue;
    char rest[32];
    std::snprintf(rest, sizeof rest, " Lock Bits = 0x%2.2X\r\n", bytes[static_cast<size_t>(t)]);
    SayAboutTarget(t, rest);
  }
  return r;
}

// ---- AUTO PROGRAM ----------------------------------------------------------------

int32_t Run::Climb(Rung rung) {
  switch (rung) {
    case Rung::kCodeFile:
      return g_code.loaded != 0 ? 1 : 0;
    case Rung::kReadIeee:
      return ReadIeee(0);
    case Rung::kErase:
      return Erase(0);
    case Rung::kBlank:
      return BlankCheck(0);
    case Rung::kWrite:
      return Write();
    case Rung::kWriteIeee:
      return WriteIeee(0);
    case Rung::kVerify:
      return Verify();
    case Rung::kVerifyIeee:
      return ReadIeee(3);
    case Rung::kLock:
      return WriteLock();
    case Rung::kSerial:
    case Rung::kReachesFlash:
    case Rung::kWriteSerial:
      break;
  }
  return 1;
}

int32_t Run::Ladder() {
  static constexpr Rung kRungs[] = {
      Rung::kCodeFile,  Rung::kReadIeee, Rung::kSerial,      Rung::kReachesFlash,
      Rung::kErase,     Rung::kBlank,    Rung::kWriteSerial, Rung::kWrite,
      Rung::kWriteIeee, Rung::kVerify,   Rung::kVerifyIeee,
  };
  for (Rung rung : kRungs) {
    const int32_t r = Climb(rung);
    if (r != 1) return r;
  }
  const TargetMask passed = PassedSoFar();
  LadderEnd();
  const int32_t lockSwitch = g_setup.LockSecurityBitsEnable;
  if (passed != 0 && (rules_->lockSwitchOnlyAtOne ? lockSwitch == 1 : lockSwitch != 0)) {
    if (rules_->lockOnlyPassed) access_->setActive(passed);
    const int32_t lock = Climb(Rung::kLock);
    if (rules_->lockEndsLadder) return lock;
  }
  return 1;
}

void Run::SayEnd(End end, double runMs) {
  switch (end) {
    case End::kDone: {
      char line[64];
      std::snprintf(line, sizeof line, " -------- D O N E --- ( run time =%6.1f sec.)\r\n",
                    runMs / 1000.0);
      Say(line);
      break;
    }
    case End::kTerminatedByUser:
      Say("  ---------- TERMINATED BY USER ------------\r\n");
      break;
    case End::kTerminated:
      Say("  ------------ TERMINATED ----------------\r\n");
      break;
    case End::kFailed:
      Say(" --------------- FAILED !!! -----------------\r\n");
      break;
  }
}

int32_t Run::ApplicationSeconds() const {
  return g_setup.ApplProgramRunTime;
}

void Run::LetApplicationRun(double totalMs) {
  observer_->Progress(0);
  const double start = Clock_Ms();
  for (;;) {
    const double elapsed = Clock_Ms() - start;
    if (elapsed >= totalMs || elapsed < 0 || Stopping()) break;
    observer_->Progress(static_cast<int32_t>(elapsed * 100 / totalMs));
    Delay_Ms(200);
  }
  observer_->Progress(100);
}

void Run::StartApplication() {
  const int32_t mode = g_setup.ApplicationStartEnable;
  if (mode == 0) return;
  if (mode == 2) {
    SupplyOn();
    Say(" --- Toggling Vcc and Reset --- \r\n");
    ToggleSupply();
  } else if (mode == 3) {
    Say(" --- Soft Reset ---.........................");
    Done(SoftReset());
  } else {
    SupplyOn();
    Say(" --- Resetting Target device --- \r\n");
    ResetPulse();
  }
  const int32_t seconds = ApplicationSeconds();
  if (seconds > 0) observer_->Field(FieldRole::kStepText, -1, "Running application program");
  Say(" --- Start application program ---\r\n");
  if (seconds <= 0) return;
  LetApplicationRun(seconds * 1000.0);
  observer_->Field(FieldRole::kStepText, -1, "");
  Say(" --- Stop application program ---\r\n");
  SwitchOff();
}

}  // namespace job
