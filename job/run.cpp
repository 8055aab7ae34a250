/*
 * Carries out the steps of a programming run, from saving retained data and erasing through
 * writing and verifying to the lock bits and starting the application. A step typically connects,
 * says its line, calls a row of access_, sets the lamps and records the targets that passed in
 * tally. Ladder runs the steps in order and stops at the first whose result is not 1. The steps
 * share g_setup and the page table and masks in g_code, which have to be built before pages are
 * written or compared. Null rows in access_ and the switches in rules_ and texts_ select where
 * editions differ.
 */
#include "job/run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"

namespace job {

namespace {

// Flash is read and compared in pieces of this size.
constexpr int32_t kPiece = 1024;

// The caller keeps from + count inside the mask; a count of 0 gives false.
bool AnyMarked(const uint8_t* mask, int32_t from, int32_t count) {
  return std::any_of(mask + from, mask + from + count, [](uint8_t m) { return m != 0; });
}

}  // namespace

void Run::Say(const char* text) const {
  observer_->Line(text);
}

// Numbers from 500 up are looked up as engine errors. Smaller ones, such as 0, 4 or 16, are the
// steps' own and get no text here.
void Run::SayEngineError(bool ok, int32_t code) const {
  if (!ok && code >= 500 && texts_->engineErrorTexts) observer_->Line(Engine_Error_Text(code));
}

void Run::Done(bool ok, int32_t code) const {
  Done(ok);
  SayEngineError(ok, code);
}

void Run::Ok(bool ok, int32_t code) const {
  Ok(ok);
  SayEngineError(ok, code);
}

// A code of 1 is turned into 0 because a step can fail although its row returned 1, for example
// when one target was not blank. Handing the 1 on would make the failed step look passed.
int32_t Run::Failure(int32_t code) const {
  return rules_->engineErrorResult && code != 1 ? code : 0;
}

void Run::PartText(const char* text) const {
  if (texts_->showsParts) StepText(text);
}

Answer Run::Box(const char* caption, const char* text, Answers answers) const {
  return observer_->Ask({caption, text, answers, Severity::kError});
}

// Makes one observer call per target and not one for the whole mask: 0x05 gives a call for 0x01
// and one for 0x04. An empty mask sets nothing.
void Run::LampEach(LampRole role, TargetMask targets, LampState state) const {
  for (int t = 0; t < kMaxTargets; ++t) {
    if ((targets & (1 << t)) != 0) observer_->Lamp(role, static_cast<TargetMask>(1 << t), state);
  }
}

void Run::LampRow(LampRole role, LampState state) const {
  observer_->Lamp(role, kEveryTarget, state);
}

void Run::StepText(const char* text) const {
  observer_->Field(FieldRole::kStepText, -1, text);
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
  // With the option off this passes without connecting, so Erase can call it unconditionally.
  if (g_setup.RetainFlashDataEn != 1) return 1;
  if (Connect() != 1) return 0;
  PartText("Reading Retain Data");
  Say("Reading Retain Data.................");
  const int32_t r = access_->retainRead();
  Done(r == 1, r);
  return r;
}

// Gives two answers: the returned mask holds the targets that kept their bytes, and *result tells
// whether the restore as a whole worked. With the option off, every active target counts as having
// kept them.
TargetMask Run::RestoreRetain(int32_t* result) {
  *result = 1;
  if (g_setup.RetainFlashDataEn != 1) return access_->active();
  if (Connect() != 1) {
    *result = 0;
    return 0;
  }
  PartText("Restoring Retain Data");
  Say("Restoring Retain Data.................");
  uint8_t ok = 0;
  *result = access_->retainRestore(&ok);
  if (rules_->restoreShownAsErase) {
    Done(*result == 1, *result);
    return ok;
  }
  const TargetMask active = access_->active();
  LampEach(LampRole::kVerify, active & ok, LampState::kPassed);
  LampEach(LampRole::kVerify, active & ~ok, LampState::kFailed);
  // One target that kept its bytes is enough for this line to end OK. Whether the erase passes is
  // decided separately in Erase, from the returned mask.
  Ok(ok != 0);
  return ok;
}

// Without the row all six bits are set, so masking with this value changes nothing.
TargetMask Run::Retained() const {
  return access_->retained != nullptr ? access_->retained() : kEveryTarget;
}

// ---- erase and blank check -------------------------------------------------

void Run::Unreached(LampRole role, int32_t /*code*/) {
  // Outside AUTO PROGRAM, and for roles other than the erase, a failed connection sets no lamp
  // here.
  if (climbing_ && role == LampRole::kErase) LampEach(role, access_->enabled(), LampState::kFailed);
}

int32_t Run::Erase(int32_t mode) {
  const TargetMask enabled = access_->enabled();
  // The retained bytes have to be read before anything is erased, as they are written back from
  // that reading afterwards. If they cannot be read, the flash is left untouched.
  if (ReadRetain() != 1) {
    LampEach(LampRole::kErase, enabled, LampState::kFailed);
    return 0;
  }
  if (!EraseStarts(mode)) return 0;
  StepText("Erasing Memory");
  if (const int32_t connected = Connect(); connected != 1) {
    Unreached(LampRole::kErase, connected);
    return Failure(connected);
  }
  Say("Erasing memory ............................");
  LampRow(LampRole::kErase, LampState::kRunning);
  uint8_t ok = 0;
  int32_t result = 0;
  // Mode 1 and the boot-command family erase the whole chip whatever the setup says. Otherwise the
  // edition's own page walk is used if it has one, and only without it does the erase mode decide
  // here: 1 is the whole chip, 2 and 3 the pages marked for erase, and any other value erases
  // nothing and passes.
  if (mode == 1 || BootFamily()) {
    result = access_->massErase(&ok);
  } else if (access_->erasePages != nullptr) {
    result = access_->erasePages(&ok);
  } else if (g_setup.FlashEraseModeIndex == 1) {
    result = access_->massErase(&ok);
  } else if (g_setup.FlashEraseModeIndex == 2 || g_setup.FlashEraseModeIndex == 3) {
    result = 1;
    // The walk stops at the first page that did not finish. erasePage does not tell which target
    // failed, so ok then becomes 0 for all of them.
    for (int32_t p = 0; p < g_code.pageCount && result == 1; ++p) {
      if (g_code.pages[p].erase) result = access_->erasePage(g_code.pages[p].start);
    }
    ok = result == 1 ? access_->active() : 0;
  } else {
    result = 1;
    ok = access_->active();
  }
  const TargetMask active = access_->active();
  LampEach(LampRole::kErase, active & ok, LampState::kWritten);
  LampEach(LampRole::kErase, active & ~ok, LampState::kFailed);
  Done(result == 1, result);
  observer_->Progress(100);
  // An erase that passed some targets alone (a pair's master or slave)
  // leaves them passed; a restore that failed fails every target.
  const TargetMask erasedAlone = result != 1 ? ok : 0;
  // The restore is tried even after a failed erase, and a failure already in result is kept. With
  // active 0x07 and kept 0x05, the step still passes under anyTargetPasses; without that rule it
  // fails, with 0 if the restore itself returned 1.
  if (g_setup.RetainFlashDataEn == 1) {
    int32_t restored = 1;
    const TargetMask kept = RestoreRetain(&restored);
    ok &= kept;
    const bool retained = rules_->anyTargetPasses ? kept != 0 : kept == access_->active();
    if (result == 1 && !retained) result = restored == 1 ? 0 : restored;
  }
  // With enabled 0x03, a failed erase and ok 0x01, only target 1 is set to failed and target 0
  // keeps its lamp. When the erase passed and the restore failed, erasedAlone is 0 and all enabled
  // targets are set to failed.
  if (result != 1) LampEach(LampRole::kErase, enabled & ~(erasedAlone & ok), LampState::kFailed);
  tally.Pass(kStepErase, ok);
  ForgetConnection();
  return result == 1 ? 1 : Failure(result);
}

// Pages whose verify flag is set, checked on the targets: the targets all
// of whose such pages are blank. The row's number into *code.
TargetMask Run::UsedBlank(TargetMask targets, int32_t known, int32_t* code) {
  // The row checks by itself and is not given `targets`, so BlankCheck merges its answer with the
  // targets already known to be blank. The loop below leaves *code as the caller set it.
  if (access_->blankUsed != nullptr) {
    uint8_t blank = 0;
    *code = access_->blankUsed(known, &blank);
    return blank;
  }
  for (int32_t p = 0; p < g_code.pageCount && targets != 0; ++p) {
    if (!g_code.pages[p].verify) continue;
    uint8_t blank = 0;
    access_->blankRange(g_code.pages[p].start, g_code.pages[p].size, &blank);
    // A target that fails one page is out for good, and the loop ends as soon as none is left.
    targets &= blank;
  }
  return targets;
}

// The flash's pages checked on the targets until none is left blank: the
// targets all of whose flash is blank. The row's number into *code.
TargetMask Run::AllBlank(int32_t* code) {
  uint8_t allBlank = access_->active();
  if (access_->blankAll != nullptr) {
    *code = access_->blankAll(&allBlank);
    return allBlank;
  }
  for (int32_t p = 0; p < g_code.pageCount && allBlank != 0; ++p) {
    // Leaving the loop here relies on the pages standing in rising address order.
    if (g_code.pages[p].start > g_flashEnd) break;
    uint8_t blank = 0;
    access_->blankRange(g_code.pages[p].start, g_code.pages[p].size, &blank);
    allBlank &= blank;
  }
  return allBlank;
}

int32_t Run::BlankCheck(int32_t form) {
  if (const int32_t connected = Connect(); connected != 1) {
    Unreached(LampRole::kBlank, connected);
    return Failure(connected);
  }
  const TargetMask active = access_->active();
  // Without the whole check every target counts as blank until its used
  // memory says otherwise.
  TargetMask allBlank = 0;
  TargetMask ok = active;
  int32_t code = 1;
  // Form 1 asks for the whole check; form 0, which AUTO PROGRAM uses, gets it only under
  // blankAllFirst.
  const bool whole = form == 1 || rules_->blankAllFirst;
  if (whole) {
    PartText("All Memory Blank checking");
    Say(texts_->allBlank);
    if (rules_->blankProgressOnPass) observer_->Progress(0);
    allBlank = AllBlank(&code);
    ok = allBlank;
    Ok(allBlank == active, code);
  }
  // The boot-command family's used memory is not checked.
  const bool used = !BootFamily() && (!whole || allBlank != active);
  // The used-memory check is needed when no whole check ran or when the whole check left some
  // target not blank. If neither check runs, ok stays at the active targets.
  if (used) {
    PartText("Used Memory Blank checking");
    Say("Used Memory Blank checking.");
    ok = static_cast<TargetMask>(
        allBlank | UsedBlank(static_cast<TargetMask>(active & ~allBlank), form, &code));
    Ok(ok == active, code);
  }
  // Example with active 0x07: the whole check finds 0x01 blank and the used check adds 0x02, so ok
  // is 0x03. Target 2 fails, target 1 shows partly, and the remaining lamps (0x39) show passed,
  // including those of targets not taking part.
  const TargetMask failed = active & ~ok;
  const TargetMask blankOnlyWhereUsed = used && whole ? active & ok & ~allBlank : 0;
  LampEach(LampRole::kBlank, kEveryTarget & ~failed & ~blankOnlyWhereUsed, LampState::kPassed);
  LampEach(LampRole::kBlank, blankOnlyWhereUsed, LampState::kPartly);
  LampEach(LampRole::kBlank, failed, LampState::kFailed);
  if (!rules_->blankProgressOnPass || ok == active) observer_->Progress(100);
  tally.Pass(kStepBlank, ok);
  // One target that is not blank where the code goes fails the step.
  return ok == active ? 1 : Failure(code);
}

// ---- write, verify, read ---------------------------------------------------

bool Run::CodeAtHand() {
  return g_code.loaded != 0;
}

bool Run::ImageBeyondFlash() const {
  // g_flashEnd is the last address inside the flash, so the scan starts one past it. If the flash
  // reaches the end of the image, the loop does not run and the image fits.
  for (int32_t a = g_flashEnd + 1; a < kImageSize; ++a) {
    if (g_code.writeImage.defined[a]) return true;
  }
  return false;
}

int32_t Run::ImageFits() const {
  if (!ImageBeyondFlash()) return 1;
  // The target is smaller than the code: part of the image would be left
  // out, so nothing is written.
  Say(" WARNING!! Code size is exceeding the Target\r\n");
  Say("  Microcontroller Flash Memory space.\r\n");
  Say("Flash programming .................");
  Done(false);
  return 0;
}

// Clears overlapAccepted, so that an acceptance given for this write does not carry over to the
// next one.
int32_t Run::WriteTerminated(const char* line, int32_t result) {
  Say(line);
  Done(false);
  overlapAccepted = false;
  return result;
}

// Returns 1 to go on, 15 when the user declined the size question, and 0 for the other refusals.
// The masks are built first without the overlap test, so the size can be judged on its own, and
// then again with it.
int32_t Run::ImageChecks() {
  Code_Build_Masks(1, 0);
  if (Code_Check_Write_In_Flash(nullptr) != 1) {
    Say(" WARNING!! Code size (including Serial Number\r\n"
        "  and Model Text) is exceeding the Target\r\n"
        "  Microcontroller Flash Memory space.\r\n");
    LampRow(LampRole::kWrite, LampState::kFailed);
    // An unattended run never writes a part of the image.
    bool goOn = !observer_->Unattended();
    bool declined = false;
    // When TakeSizeQuestion gives false in an attended run, no box appears and the write goes on.
    // Unattended, goOn is already false and the question is skipped.
    if (goOn && TakeSizeQuestion()) {
      goOn = Box("Error",
                 "Code size ( including Serial Number and Model Text )\r\n\r\n"
                 "exceeds the Target Microcontroller Flash Memory space.\r\n\r\n"
                 "Would you like to continue writing process anyway?",
                 Answers::kYesNo) == Answer::kYes;
      declined = !goOn;
    }
    if (!goOn)
      return WriteTerminated("  Writing procedure terminated .........", declined ? 15 : 0);
    Say("  Writing procedure continue anyway.\r\n");
  }
  if (Code_Build_Masks(1, 1) != 1) {
    Say("Serial Number or Model Text is defined\r\n"
        " on the active code space.\r\n"
        " Please check the serialization setup.\r\n");
    // AUTO PROGRAM asked before its start; unattended, never accepted.
    if (!overlapAccepted &&
        (observer_->Unattended() || Box("Error",
                                        "Serial Number or Model Text location\r\n"
                                        "overlaps active code space.\r\n\r\n"
                                        "Please check the serialization setup.\r\n\r\n"
                                        "Would you like to continue writing process anyway?",
                                        Answers::kYesNo) != Answer::kYes)) {
      if (!rules_->overlapKeepsWriteLamp) LampRow(LampRole::kWrite, LampState::kFailed);
      return WriteTerminated(texts_->overlapTerminated, 0);
    }
    // The overlap test ended without success, so the masks are rebuilt without it before the
    // accepted image is written.
    Code_Build_Masks(1, 0);
    Say(" Writing procedure continue anyway .......\r\n");
  }
  return 1;
}

// Narrows *okAll to the targets that passed every page written so far. The loop ends at the first
// result other than 1, so later pages are then not tried.
int32_t Run::WritePages(TargetMask* okAll) {
  int32_t toWrite = 0;
  for (int32_t p = 0; p < g_code.pageCount; ++p) toWrite += g_code.pages[p].write ? 1 : 0;
  int32_t written = 0;
  int32_t result = 1;
  for (int32_t p = 0; p < g_code.pageCount && result == 1; ++p) {
    if (!g_code.pages[p].write) continue;
    uint8_t ok = 0;
    result = access_->writeRange(g_code.pages[p].start, g_code.pages[p].size, &ok);
    *okAll &= ok;
    // Beyond the flash the user was told before the write.
    if (result != 1 && result != 2) {
      char text[96];
      std::snprintf(text, sizeof text,
                    " Flash Write Error !!! \r\n\r\n Segment Address - 0x%4.4X   ",
                    g_code.pages[p].start);
      Box("Error", text);
    }
    // With three pages to write the bar shows 26, 51 and 76: the divisor is one more than the page
    // count, which leaves room for the end of the step.
    if (result == 1) observer_->Progress(100 * ++written / (toWrite + 1) + 1);
  }
  return result;
}

int32_t Run::Write() {
  if (!CodeAtHand()) return 0;
  if (Connect() != 1) return 0;
  // The flash's sum is the verification's to show.
  observer_->Field(FieldRole::kFlashChecksum, -1, "");
  // The masks and page flags have to be ready before the image checks below and before WritePages,
  // which goes by the pages' write flags.
  MasksForTarget();
  const int32_t fits = rules_->imageChecksAsk ? ImageChecks() : ImageFits();
  if (fits != 1) return fits;
  overlapAccepted = false;
  if (!ReadyToWrite()) {
    LampRow(LampRole::kWrite, LampState::kFailed);
    return 0;
  }
  StepText("Flash programming");
  Say("Flash programming .................");
  LampRow(LampRole::kWrite, LampState::kRunning);
  // A target without a usable clock measurement would be written with
  // guessed flash timing: it is left out.
  const TargetMask started = access_->active();
  // `started` was taken before any target is left out, so leaving one out still counts against the
  // step. With started 0x07 and badClock 0x02, okAll can be 0x05 at most, and the line fails
  // unless anyTargetPasses is set.
  const TargetMask badClock = access_->badClock != nullptr ? access_->badClock() : 0;
  if (badClock != 0) access_->setActive(static_cast<uint8_t>(access_->active() & ~badClock));
  TargetMask okAll = access_->active();
  int32_t result = WritePages(&okAll);
  FlashWritten();
  // The sums are compared only after all pages were written, and they can only take targets out of
  // okAll, not bring one back.
  if (result == 1 && !rules_->writeLeavesSums) {
    // The flash sums show each target's write: a bit that did not program
    // leaves its target out.
    uint8_t summed = 0;
    ExpectedSum();
    access_->verifySums(&summed);
    okAll &= summed;
  }
  const TargetMask active = access_->active();
  LampEach(LampRole::kWrite, active & okAll, LampState::kWritten);
  LampEach(LampRole::kWrite, active & ~okAll, LampState::kFailed);
  // A target that failed makes the line say so; the others go on. The
  // single target has no others: its failure is the step's.
  Done(result == 1 && (rules_->anyTargetPasses || okAll == started), result);
  WriteEnded(result == 1 ? okAll : 0);
  // A write that broke off returns before the tally, so no target is recorded as having passed it.
  if (result != 1) return Failure(result);
  tally.Pass(kStepWrite, okAll);
  // A single target that failed makes the step return 0 although the pages were written. With
  // several targets 1 is returned, and the tally and lamps tell which of them failed.
  if (access_->targets == 1 && okAll != started) result = 0;
  return result;
}

// The verify mask's pieces of the flash compared on `targets`: the ones
// that matched throughout (none when a piece could not be read).
TargetMask Run::ComparePieces(TargetMask targets) {
  for (int32_t p = 0; p < g_code.pageCount && targets != 0; ++p) {
    const PageRecord& page = g_code.pages[p];
    if (!page.verify) continue;
    // A page of 2048 bytes at 0x0800 is compared as two pieces, at 0x0800 and 0x0C00. A page
    // smaller than 1024 bytes is one piece of its own size, and a piece does not run past the
    // page's end.
    for (int32_t a = page.start; a <= page.end && targets != 0; a += kPiece) {
      const int32_t n = std::min(std::min(kPiece, page.size), page.end + 1 - a);
      if (!AnyMarked(g_code.verifyMask, a, n)) continue;
      uint8_t matching = 0;
      const int32_t r = access_->verifyPiece(a, n, &matching);
      // A piece that could not be read says nothing about any target, so none is reported as
      // matching.
      if (r == 4) return 0;
      // Narrowing the active targets here makes the next verifyPiece work on the matching ones
      // alone. VerifyOnce took its starting mask earlier, so the dropped target still fails the
      // step.
      if (r != 1 && rules_->verifyDropsDiffering) access_->setActive(matching);
      targets &= matching;
    }
  }
  return targets;
}

int32_t Run::VerifyOnce(TargetMask* ok) {
  // The boot-command family is verified by sums whatever the mode. For other chips, mode 2 selects
  // the sums and the remaining modes compare the flash read back.
  if (g_setup.VerifyModeIndex == 2 || BootFamily()) {
    StepText("Verifying check sum");
    Say("Verifying check sum ......................");
    uint8_t summed = 0;
    const int32_t r = access_->verifySums(&summed);
    *ok = summed;
    // A target has to match and still hold its retained bytes: active 0x03, summed 0x03 and
    // retained 0x01 give 0x01, which is not good. The test against 0 keeps a run with no active
    // target from passing as equal.
    const bool good = (summed & Retained()) == access_->active() && summed != 0;
    Ok(good, r);
    tally.Pass(kStepVerify, summed);
    return good ? 1 : Failure(r);
  }
  StepText("Verifying Flash Memory");
  Say("Verifying Flash Memory ................");
  const TargetMask started = access_->active();
  // ComparePieces gives no error number, so r stays 0 on that path and a mismatch there returns 0
  // without an engine text.
  int32_t r = 0;
  if (access_->verifyReadBack != nullptr) {
    uint8_t matching = 0;
    r = access_->verifyReadBack(&matching);
    *ok = matching;
  } else {
    *ok = ComparePieces(started);
  }
  // Measured against the targets that began: one that differed fails the
  // step, as the sums verification does.
  const bool good = *ok != 0 && (*ok & Retained()) == started;
  Ok(good, r);
  tally.Pass(kStepVerify, *ok);
  return good ? 1 : Failure(r);
}

int32_t Run::Verify() {
  if (const int32_t connected = Connect(); connected != 1) {
    if (rules_->verifyLampFailsUnconnected) LampRow(LampRole::kVerify, LampState::kFailed);
    return Failure(connected);
  }
  ExpectedSum();
  LampRow(LampRole::kVerify, LampState::kRunning);
  const int32_t mode = g_setup.VerifyModeIndex;
  // Without a verification every target counts as matching.
  TargetMask ok = access_->active();
  int32_t r = 1;
  if (mode != 0) {
    // Emptied so that bytes left from an earlier read cannot pass for bytes read in this
    // comparison.
    if (mode == 1 && !BootFamily()) access_->clearReadBack();
    r = VerifyOnce(&ok);
    // The repeat replaces both r and ok, so the second outcome is the one that counts. It is left
    // out when the run is being stopped.
    if (r != 1 && rules_->verifyAgain && !Stopping()) r = VerifyOnce(&ok);
  } else if (rules_->verifyNoneSaysOk) {
    Ok(true);
  }
  ShowSums(r == 1);
  // A target whose retained bytes were lost is only partly verified.
  const TargetMask active = access_->active();
  const TargetMask kept = Retained();
  // With active 0x07, ok 0x05 and kept 0x04, target 1 fails, target 2 passes and target 0 shows
  // partly.
  LampEach(LampRole::kVerify, active & ~ok, LampState::kFailed);
  LampEach(LampRole::kVerify, active & ok & kept, LampState::kPassed);
  LampEach(LampRole::kVerify, active & ok & ~kept, LampState::kPartly);
  if (r == 1 || !rules_->failedVerifyKeepsProgress) observer_->Progress(100);
  if (mode == 0) tally.Pass(kStepVerify, active);
  // Under this rule r is set aside: one target that matched and kept its bytes is enough for 1,
  // and otherwise the step gives 0 without an engine number.
  if (rules_->anyTargetPasses) return (active & ok & kept) != 0 ? 1 : 0;
  return r;
}

// A negative `all` leaves the range to the setup, where read mode 0 means everything; 0 or above
// is handed to the mask builder as it is.
int32_t Run::Read(int32_t all) {
  if (Connect() != 1) return 0;
  if (rules_->readLampShown) LampRow(LampRole::kRead, LampState::kRunning);
  ReadStarts();
  // Over the map of the chip found: selecting the device again would
  // replace it.
  Code_Build_Read_Mask(all >= 0 ? all : g_setup.FlashReadModeIndex == 0 ? 1 : 0);
  if (rules_->readProgressOnPass) observer_->Progress(0);
  int32_t r = ReadFirst();
  StepText("Reading Flash memory");
  Say("Reading Flash memory .................");
  if (!rules_->readKeepsReadBack) access_->clearReadBack();
  // When the first part failed the flash is not read, but the line already begun still has to be
  // ended, as failed.
  if (r == 1) r = ReadPieces();
  Done(r == 1, r);
  if (rules_->readLampShown) {
    LampRow(LampRole::kRead, r == 1 ? LampState::kPassed : LampState::kFailed);
  }
  if (r != 1) return Failure(r);
  if (rules_->readProgressOnPass) observer_->Progress(100);
  tally.Pass(kStepRead, access_->active());
  return 1;
}

// Only a data read error of the information area asks the user; its other results are passed over.
// An accepted error returns 1 at once, and the IEEE address is then not read.
int32_t Run::ReadFirst() {
  if (access_->readInfo != nullptr && access_->readInfo() == kErrDataRead) {
    return ReadErrorAccepted() ? 1 : kErrDataRead;
  }
  return rules_->readReadsIeee ? ReadIeee(0) : 1;
}

bool Run::ReadErrorAccepted() const {
  if (rules_->readErrorUnattendedNo && observer_->Unattended()) return false;
  const Question question = {
      texts_->readErrorCaption, "     Read error !!!\r\n\r\nWould you like to continue anyway?",
      Answers::kYesNo, texts_->readErrorWarns ? Severity::kWarning : Severity::kError};
  return observer_->Ask(question) == Answer::kYes;
}

// A piece the row could not read (4) asks: where the rules ask, no ends
// the read; else the read goes on and fails. Any other number the row
// gives ends the read with it.
int32_t Run::ReadPieces() {
  const bool onPass = rules_->readProgressOnPass;
  // With 2048 masked bytes under readProgressOnPass, wanted is 2050: the bar shows 50 after the
  // first 1024 bytes and 100 after the second. Without the rule the same pieces give 50 and 100
  // from a total of 2048.
  int64_t wanted = onPass ? 2 : 0;
  for (int32_t a = onPass ? 0 : g_flashStart; a <= g_flashEnd && a < kImageSize; ++a) {
    wanted += g_code.readMask[a] != 0 ? 1 : 0;
  }
  int64_t done = 0;
  int32_t r = 1;
  bool failed = false;
  for (int32_t p = 0; p < g_code.pageCount && r == 1; ++p) {
    const PageRecord& page = g_code.pages[p];
    for (int32_t a = page.start; a <= page.end && r == 1; a += kPiece) {
      const int32_t n = std::min(std::min(kPiece, page.size), page.end + 1 - a);
      // A piece is skipped when it starts past the flash or when no byte in it is marked for
      // reading.
      if (a > g_flashEnd || !AnyMarked(g_code.readMask, a, n)) continue;
      const int32_t got = access_->readPiece(a, n);
      if (got == 4) {
        // ReadErrorAccepted stands first, so the question goes out even where readErrorAsks is off
        // and its answer cannot stop the read.
        const bool goOn = ReadErrorAccepted() || !rules_->readErrorAsks;
        if (!goOn) r = kErrDataRead;
        // Where the rules do not ask, reading goes on but the step must still fail; the flag
        // remembers this because r stays 1 to keep the loops running.
        failed = failed || !rules_->readErrorAsks;
      } else if (got != 1) {
        r = got;
      }
      // A piece that was not read moves the bar only when it gave 4 and readProgressOnPass is off.
      if (got != 1 && (onPass || got != 4)) continue;
      done += std::count_if(g_code.readMask + a, g_code.readMask + a + n,
                            [](uint8_t m) { return m != 0; });
      if (onPass) {
        observer_->Progress(static_cast<int32_t>(100 * done / wanted + 1));
      } else {
        observer_->Progress(wanted > 0 ? static_cast<int32_t>(done * 100 / wanted) : 100);
      }
    }
  }
  return failed ? 4 : r;
}

// ---- IEEE address ------------------------------------------------------------

std::string Run::IeeeFieldText(int /*target*/, uint64_t value) const {
  // A boot-command value of 0x12345678 gives "MCU ID 1234-5678". Other chips show eight bytes,
  // highest first, each followed by a space, so 0x124B ends in "12 4B ".
  char text[32];
  if (BootFamily()) {
    // The boot-command family shows its chip id.
    const auto id = static_cast<uint32_t>(value);
    std::snprintf(text, sizeof text, "MCU ID %4.4X-%4.4X", id >> 16, id & 0xFFFF);
    return text;
  }
  std::string spaced;
  for (int i = 7; i >= 0; --i) {
    std::snprintf(text, sizeof text, "%2.2X ", static_cast<unsigned>((value >> (i * 8)) & 0xFF));
    spaced += text;
  }
  return spaced;
}

// Bit 1 of form (value 2) marks a check after writing. Such a check is skipped for options 1 and
// 2, and for option 0 unless IeeeOfItsOwn holds; a plain read with form 0 is skipped for option 0
// alone. Form 1 is not skipped for any option.
bool Run::IeeeReadSkipped(int32_t form) const {
  const int32_t option = g_setup.IEEEAddressOption;
  if (BootFamily()) return false;
  if (form == 0 && option == 0 && !IeeeOfItsOwn()) return true;
  return (form & 2) != 0 && (option == 1 || option == 2 || (option == 0 && !IeeeOfItsOwn()));
}

// The addresses read by the check against the ones written: 1 passed.
int32_t Run::CheckIeee(int32_t r, const uint64_t* values) {
  const int32_t option = g_setup.IEEEAddressOption;
  const bool byRead = rules_->ieeeCheckByRead;
  const TargetMask compared = byRead ? access_->enabled() : access_->active();
  TargetMask matching = compared;
  // Outside options 3 to 6 no value is compared and all compared targets count as matching. Inside
  // them matching starts empty, so after a failed read, without ieeeCheckByRead, no target passes.
  if (option >= 3 && option <= 6) {
    matching = 0;
    for (int32_t t = 0; t < TargetCount() && (r == 1 || byRead); ++t) {
      if (!(compared & (1 << t))) continue;
      // Option 3 keeps the location blank.
      const bool good = option == 3 ? values[t] == ~uint64_t{0} : values[t] == ieeeWritten[t];
      if (good) matching |= 1 << t;
    }
  }
  const TargetMask passing = FailIeee(compared & ~matching, compared);
  // An address of the chip's own, read where the setup leaves it alone, is
  // not checked.
  if (option == 0) return r == 1 ? 1 : 0;
  Say("Verifying IEEE Address..............");
  const bool all = (r == 1 || byRead) && passing == compared;
  Ok(all);
  tally.Pass(kStepIeeeVerify, passing);
  // Here a target that differs shows in the line and the tally, while the step's result follows
  // the read alone.
  if (byRead) return r == 1 ? 1 : 0;
  return all ? 1 : 0;
}

int32_t Run::IeeeUnread(int32_t r) {
  LampRow(LampRole::kIeee, LampState::kFailed);
  if (texts_->ieeeUnread != nullptr) observer_->Field(FieldRole::kReadIeee, 0, texts_->ieeeUnread);
  return Failure(r);
}

int32_t Run::ReadIeee(int32_t form) {
  // Turns the check into a plain read: it is counted as the read step, says its own line and
  // replaces the stored addresses.
  if (rules_->ieeeCheckRereads && (form & 2) != 0) form = 0;
  const bool verifying = (form & 2) != 0;
  // A check normally leaves ieeeRead alone, so it goes on holding what the chip had before the
  // erase; only ieeeCheckByRead lets it be replaced.
  const bool keepsRead = !verifying || rules_->ieeeCheckByRead;
  const uint16_t step = verifying ? kStepIeeeVerify : kStepIeeeRead;
  for (int t = 0; t < kMaxTargets; ++t) observer_->Field(FieldRole::kReadIeee, t, "");
  if (keepsRead) std::fill(ieeeRead, ieeeRead + kMaxTargets, 0);
  // A skipped read counts as passed for the active targets, so that they do not lack this step
  // when the results are gathered.
  if (IeeeReadSkipped(form)) {
    tally.Pass(step, access_->active());
    return 1;
  }
  const int32_t connected = Connect();
  if (connected != 1) return IeeeUnread(connected);
  StepText("Reading IEEE Address");
  if (!verifying) Say("Reading IEEE Address.................");
  uint64_t values[kMaxTargets] = {};
  const int32_t r = access_->ieeeRead(values);
  // A row that keeps the engine's numbers fails a read with its data read
  // error.
  if (r == 4 || r == kErrDataRead) Box("Error", "Read error!!");
  if (!verifying) Done(r == 1, r);
  // An edition that marks an address not read shows nothing of the read.
  if (r != 1 && texts_->ieeeUnread != nullptr) return IeeeUnread(r);
  const TargetMask enabled = access_->enabled();
  // The values are taken over for the enabled targets and not just the active ones, even after a
  // failed read when the edition has no ieeeUnread text.
  for (int32_t t = 0; keepsRead && t < kMaxTargets; ++t) {
    if (!(enabled & (1 << t))) continue;
    ieeeRead[t] = values[t];
    observer_->Field(FieldRole::kReadIeee, t, IeeeFieldText(t, values[t]));
  }
  if (verifying) return CheckIeee(r, values);
  if (r != 1) return IeeeUnread(r);
  for (int32_t t = 0; (form & 1) != 0 && !rules_->ieeeReadUnsaid && t < TargetCount(); ++t) {
    if (!(access_->active() & (1 << t))) continue;
    char rest[48];
    std::snprintf(rest, sizeof rest, " IEEE Address = 0x%16.16llX\r\n",
                  static_cast<unsigned long long>(values[t]));
    SayAboutTarget(t, rest);
  }
  LampRow(LampRole::kIeee, LampState::kPassed);
  tally.Pass(step, access_->active());
  return 1;
}

void Run::SayIeeeError(int32_t code) const {
  // Each failure by the step's number and by the engine's, which a row
  // that keeps the engine's numbers returns.
  struct IeeeError {
    int32_t step;
    int32_t engine;
    const char* line;
  };
  static constexpr IeeeError kErrors[] = {
      {16, kErrRetainRead, " -- Read IEEE address error. \r\n"},
      {18, kErrIeeeNotBlank, " -- Flash is not blank in the IEEE address location.\r\n"},
      {20, kErrRetainWrite, " -- Write IEEE address error.\r\n"},
      {22, kErrRetainVerify, " -- Verification IEEE address error. \r\n"},
  };
  // A code that matches neither number of an entry prints nothing.
  for (const IeeeError& e : kErrors) {
    if (code == e.step || code == e.engine) Say(e.line);
  }
}

std::string Run::IeeeWriteLine(bool combined) const {
  return combined ? "Writing Code & IEEE address ....."
                  : "Writing IEEE Address ....................";
}

// Option 4 depends on ReadIeee having filled ieeeRead before the erase, which is why Ladder reads
// the address first. With a form other than 0, ieeeToWrite is used instead.
void Run::ChooseIeee(int32_t form) {
  const int32_t option = g_setup.IEEEAddressOption;
  for (int32_t t = 0; t < kMaxTargets; ++t) {
    // Option 4 writes back the address the chip held before the erase.
    ieeeWritten[static_cast<size_t>(t)] = option == 4 && form == 0 ? ieeeRead[t] : ieeeToWrite[t];
  }
}

TargetMask Run::FailIeee(TargetMask differing, TargetMask compared) {
  // The result is the passing targets: compared 0x07 with differing 0x02 leaves 0x05.
  return compared & ~differing;
}

int32_t Run::WriteIeee(int32_t form) {
  const int32_t option = g_setup.IEEEAddressOption;
  const bool pairing = WritesPairing();
  // In AUTO PROGRAM options 0 and 3 write no address, but the active targets are still recorded as
  // passed. A procedure with another form, or a pairing write, goes on.
  if (!pairing && form == 0 && (option == 0 || option == 3)) {
    tally.Pass(kStepIeeeWrite, access_->active());
    return 1;
  }
  ChooseIeee(form);
  // The boot-command family has no IEEE location to write.
  if (BootFamily() && !pairing) return 1;
  const int32_t connected = Connect();
  if (connected != 1) {
    LampRow(LampRole::kIeee, LampState::kFailed);
    return Failure(connected);
  }
  StepText("Writing IEEE address");
  // Set before the location check and the write, so it stays set when either of them fails.
  ieeeSent = true;
  const bool combined = option == 2 && !pairing;
  Say(IeeeWriteLine(combined).c_str());
  // An address that would reach past the flash or into the lock bytes is
  // not written at all.
  int32_t r = IeeeLocationCheck();
  if (r == 1) r = access_->ieeeWrite(ieeeWritten.data(), combined);
  Ok(r == 1, r);
  if (r == 1) {
    ShowIeeeWritten();
    LampRow(LampRole::kIeee, LampState::kPassed);
    tally.Pass(kStepIeeeWrite, access_->active());
    return 1;
  }
  if (!pairing) {
    SayIeeeError(r);
    // The addresses now on the targets, which count for no step.
    const auto passed = tally.Save();
    ReadIeee(1);
    tally.Restore(passed);
  }
  // This has to come after ReadIeee above, which lights the same lamp as passed when its read
  // succeeds.
  LampRow(LampRole::kIeee, LampState::kFailed);
  return Failure(r);
}

// ---- lock bits -----------------------------------------------------------------

bool Run::LockSwitchOn() const {
  // A switch value of 2 counts as off under lockSwitchOnlyAtOne and as on otherwise.
  const int32_t lockSwitch = g_setup.LockSecurityBitsEnable;
  return rules_->lockSwitchOnlyAtOne ? lockSwitch == 1 : lockSwitch != 0;
}

int32_t Run::WriteLock() {
  // Returns before lockStepRan is set, so a step that wrote nothing is not recorded as having run.
  if (!rules_->lockWriteIgnoresSetup && !LockSwitchOn()) return 1;
  lockStepRan = true;
  Say(texts_->lockBits);
  const bool shown = rules_->lockStepShown;
  if (shown) observer_->Progress(0);
  uint8_t ok = 0;
  const int32_t r = access_->writeLock(&ok);
  Done(r == 1 && ok == access_->active(), r);
  tally.Pass(kStepLock, ok);
  if (shown) {
    // The lamps go by the enabled targets, so one that was left out before the locking shows
    // failed as well: enabled 0x07 with ok 0x05 fails target 1.
    const TargetMask enabled = access_->enabled();
    LampEach(LampRole::kLock, enabled & ok, LampState::kPassed);
    LampEach(LampRole::kLock, enabled & ~ok, LampState::kFailed);
    observer_->Progress(100);
  }
  return r;
}

// The array starts at 0xFF and is filled by the row; the lines cover the active targets whatever
// the read returned, and r tells the caller whether it worked.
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
      if (rules_->blankRungBySetup && g_setup.EnableBlankCheck == 0) {
        tally.Pass(kStepBlank, access_->active());
        return 1;
      }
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
    // These rungs do nothing here and pass, so Ladder moves on to the next one.
    case Rung::kSerial:
    case Rung::kReachesFlash:
    case Rung::kWriteSerial:
      break;
  }
  return 1;
}

// The order matters: the address is read before the erase destroys it, the blank check comes
// before the write, and verification follows both the code and the address. The lock bits are not
// in the list, because they are written only once the other rungs have passed.
int32_t Run::Ladder() {
  static constexpr Rung kRungs[] = {
      Rung::kCodeFile,  Rung::kReadIeee, Rung::kSerial,      Rung::kReachesFlash,
      Rung::kErase,     Rung::kBlank,    Rung::kWriteSerial, Rung::kWrite,
      Rung::kWriteIeee, Rung::kVerify,   Rung::kVerifyIeee,
  };
  // Unreached looks at this flag to light the erase lamps, so it is cleared on both ways out of
  // the loop.
  climbing_ = true;
  for (Rung rung : kRungs) {
    const int32_t r = Climb(rung);
    if (r != 1) {
      climbing_ = false;
      return r;
    }
  }
  climbing_ = false;
  // Taken before LadderEnd and before the lock bits, so neither can change which targets get
  // locked.
  const TargetMask passed = PassedSoFar();
  LadderEnd();
  if (passed != 0 && LockSwitchOn()) {
    if (rules_->lockOnlyPassed) access_->setActive(passed);
    const int32_t lock = Climb(Rung::kLock);
    // Without this rule a failed lock step still leaves the ladder's result at 1.
    if (rules_->lockEndsLadder) return lock;
  }
  return 1;
}

void Run::SayEnd(End end, double runMs) {
  switch (end) {
    case End::kDone: {
      char line[64];
      // A run of 12340 ms is shown as 12.3 sec.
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
    // A negative elapsed time means the clock went back; the wait then ends instead of running on.
    // Testing totalMs first also keeps the division below from seeing a total of 0.
    if (elapsed >= totalMs || elapsed < 0 || Stopping()) break;
    observer_->Progress(static_cast<int32_t>(elapsed * 100 / totalMs));
    // The stop request is looked at about every 200 ms, so the application can run over its time
    // by roughly that much.
    Delay_Ms(200);
  }
  observer_->Progress(100);
}

// Mode 0 starts nothing, 2 toggles the supply, 3 does a soft reset and any other value pulses the
// reset line. The supply is switched on first for all of these except the soft reset.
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
  // With no run time set the application is left running: neither the stop line nor SwitchOff
  // follows.
  if (seconds <= 0) return;
  LetApplicationRun(seconds * 1000.0);
  observer_->Field(FieldRole::kStepText, -1, "");
  Say(" --- Stop application program ---\r\n");
  SwitchOff();
}

}  // namespace job
