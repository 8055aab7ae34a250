#include "programmer/run/single_run.h"

#include <algorithm>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/boot/boot_family.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "job/single_rows.h"
#include "programmer/edition/app_state.h"
#include "programmer/run/frame.h"
#include "programmer/files/code_file_read.h"
#include "programmer/run/steps.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/run_text.h"

namespace programmer {

namespace {

// While a master and slave pair is programmed the run reaches two targets: the master
// (target 0) and the slave (target 1). An engine result speaks for both: 1 both passed,
// 16 the master alone, 32 the slave alone.
uint8_t Targets() {
  return Pair_Mode() ? 3 : 1;
}

uint8_t Passed(int32_t r) {
  if (!Pair_Mode()) return r == kResultOk ? job::single::Active() : 0;
  if (job::single::Active() == 0) return 0;
  return static_cast<uint8_t>((r == 1 || r == 16 ? 1 : 0) | (r == 1 || r == 32 ? 2 : 0));
}

uint8_t Active() {
  return job::single::Active() != 0 ? Targets() : 0;
}

uint8_t Enabled() {
  return Targets();
}

// The single programmer's target as the job reaches it: the engine's
// one-target rows, with the programmer's firmware check, pins, entry and
// IEEE read.
int32_t CheckFirmware() {
  return Adapter_Check_Firmware() == kResultOk ? 1 : 0;
}

void InitPort() {
  Adapter_Init_Port();
}

void ReleasePins() {
  Adapter_Release_Pins(g_setup.ReleaseIOstate);
}

// The engine's number of the read: the target's address, or the boot
// family's ids (which the run shows from the engine's state).
int32_t IeeeRead(uint64_t values[6]) {
  std::fill(values, values + 6, 0);
  const int32_t r = Tgt_Read_Ieee_Address();
  if (r == kResultOk) values[0] = g_targetIeeeAddress;
  return r;
}

// The family's own write: the debug interface's address (or, combined, the
// page holding it rewritten), a pair's pairing word to its slave; the
// engine's numbers kept.
int32_t IeeeWrite(const uint64_t values[6], bool combined) {
  const auto low = static_cast<uint32_t>(values[0]);
  const auto high = static_cast<uint32_t>(values[0] >> 32);
  return combined ? Tgt_Write_Ieee_Page(low, high) : Tgt_Write_Ieee_Address(low, high);
}

// Written means read back as written (or, for a debug lock, the chip
// reporting itself locked); a failed link keeps the engine's number.
int32_t WriteLock(uint8_t* ok) {
  const int32_t r = Tgt_Write_Lock_Bits();
  const bool written = r == kResultOk && g_lockVerified == 1;
  *ok = written ? Passed(kResultOk) : 0;
  return written || r >= 500 ? r : 0;
}

// The engine's own sequences, each result kept as the engine's number with
// the targets it passed.
int32_t Outcome(int32_t r, uint8_t* ok) {
  *ok = Passed(r);
  return r;
}

// A page written, its number as the programmer reports it: a range beyond
// the flash fails as any write; a page written marks the flash written
// since the last erase.
int32_t WriteRange(int32_t addr, int32_t len, uint8_t* ok) {
  int32_t r = Tgt_Write_Range(addr, len);
  if (r > 1 && r < 500) r = 0;
  if (r == kResultOk) g_app.writtenSinceErase |= 1;
  return Outcome(r, ok);
}

int32_t VerifySums(uint8_t* ok) {
  return Outcome(Tgt_Verify_Checksum(), ok);
}

// The pages to verify read back one by one, on a read-back image emptied
// first, up to the first that fails; the progress bar moves per page.
int32_t VerifyReadBack(uint8_t* ok) {
  programmer::Progress(0);
  Tgt_Clear_Read_Back();
  int32_t pages = 0;
  for (int32_t i = 0; i < g_code.pageCount; ++i) pages += g_code.pages[i].verify ? 1 : 0;
  int32_t r = kResultOk;
  for (int32_t i = 0, k = 0; i < g_code.pageCount && r == kResultOk; ++i) {
    const PageRecord& page = g_code.pages[i];
    if (!page.verify) continue;
    r = Tgt_Verify_Read_Back(page.start, page.size);
    if (r == kResultOk) programmer::Progress(100 * ++k / (pages + 1) + 1);
  }
  return Outcome(r, ok);
}

int32_t EraseAll(uint8_t* ok) {
  return Outcome(Tgt_Erase_All(), ok);
}

int32_t ErasePages(uint8_t* ok) {
  return Outcome(Tgt_Erase_Pages(), ok);
}

int32_t BlankAll(uint8_t* blank) {
  return Outcome(Tgt_Blank_Check(), blank);
}

int32_t BlankUsed(int32_t known, uint8_t* blank) {
  return Outcome(Tgt_Blank_Check_Used(known), blank);
}

int32_t RetainRead() {
  return Tgt_Read_Retain_Data();
}

// A piece read by the engine's range read, its number kept: a piece that
// could not be read (633) asks as the job's unread piece (4) does; a read
// that failed (0) ends the read.
int32_t ReadPiece(int32_t addr, int32_t len) {
  const int32_t r = Tgt_Read_Range(addr, len);
  return r == kErrDataRead ? 4 : r;
}

int32_t RetainRestore(uint8_t* ok) {
  return Outcome(Tgt_Restore_Retain_Data(), ok);
}

constexpr job::Access ProgrammerAccess() {
  job::Access a = job::single::Table({.checkFirmware = CheckFirmware,
                                      .initPort = InitPort,
                                      .releasePins = ReleasePins,
                                      .enter = job::single::Enter,
                                      .ieeeRead = IeeeRead,
                                      .writeLock = WriteLock,
                                      .ieeeWrite = IeeeWrite,
                                      .massErase = EraseAll,
                                      .retainRead = RetainRead,
                                      .retainRestore = RetainRestore,
                                      .active = Active,
                                      .enabled = Enabled});
  a.erasePages = ErasePages;
  a.blankAll = BlankAll;
  a.blankUsed = BlankUsed;
  a.writeRange = WriteRange;
  a.verifySums = VerifySums;
  a.verifyReadBack = VerifyReadBack;
  a.readPiece = ReadPiece;
  a.readInfo = Tgt_Read_Info_Memory;
  return a;
}

constinit const job::Access kSingleProgrammerAccess = ProgrammerAccess();

// The single programmer's words: a step's line ends "...\t done" or
// "...\t OK", its lines about the target begin with a blank.
constexpr job::Texts kSingleTexts = {.done = "...\t done\r\n",
                                     .ok = "...\t OK\r\n",
                                     .failed = "...\t failed\r\n",
                                     .allBlank = "All Memory Blank checking..........",
                                     .namesTarget = false,
                                     .readErrorCaption = "Warning",
                                     .overlapTerminated = " Writing procedure terminated .........",
                                     .lockBits = "Writing Lock bits .......................",
                                     .engineErrorTexts = true,
                                     .ieeeUnread = "????",
                                     .showsParts = true,
                                     .readErrorWarns = true};
// Its lock bits are written at lock switch 1 only, shown as they are
// written, and AUTO PROGRAM ends with their result; AUTO PROGRAM checks
// blank as the setup says, every blank check all memory first, the
// progress bar full only when it passed; its image is checked with
// questions before a write, and a write declined for the serial values
// over the code leaves its lamp; the retained data's restore shows on the
// erase lamp; the write leaves the sums to the verification, which tries
// twice, says OK even when there is nothing to verify, fails its lamp
// without a connection and leaves the progress bar where a failure
// stopped it. The IEEE address read is shown in its field, and AUTO
// PROGRAM's check reads it again. Its read lights its lamp, reads the IEEE
// address first, moves the progress bar by the pieces read, keeps the
// read-back image where it reads nothing, and asks after a part it could
// not read (unattended: no). A step that failed ends with the engine's
// number.
constexpr job::Rules kSingleRules = {.verifyAgain = true,
                                     .lockSwitchOnlyAtOne = true,
                                     .lockStepShown = true,
                                     .blankRungBySetup = true,
                                     .imageChecksAsk = true,
                                     .overlapKeepsWriteLamp = true,
                                     .writeLeavesSums = true,
                                     .ieeeReadUnsaid = true,
                                     .readErrorAsks = true,
                                     .lockEndsLadder = true,
                                     .verifyNoneSaysOk = true,
                                     .verifyLampFailsUnconnected = true,
                                     .failedVerifyKeepsProgress = true,
                                     .ieeeCheckRereads = true,
                                     .blankAllFirst = true,
                                     .blankProgressOnPass = true,
                                     .restoreShownAsErase = true,
                                     .readLampShown = true,
                                     .readReadsIeee = true,
                                     .readProgressOnPass = true,
                                     .readKeepsReadBack = true,
                                     .readErrorUnattendedNo = true,
                                     .engineErrorResult = true};

}  // namespace

SingleRun::SingleRun() : job::Run(kSingleProgrammerAccess, *this, kSingleTexts, kSingleRules) {
  ieeeRead = ieeeReadValues_.data();
}

SingleRun& SingleRun::Of(job::Run& run) {
  return dynamic_cast<SingleRun&>(run);
}

std::unique_ptr<job::Run> New_Single_Run() {
  return std::make_unique<SingleRun>();
}

uint32_t SingleRun::RunTimeMs(double nowMs, double pausedMs, uint32_t capMs) const {
  if (!clockStarted_) return 0;
  const int64_t whole = static_cast<int64_t>(nowMs - startMs_ - pausedMs);
  const uint32_t ms = static_cast<uint32_t>(whole);
  return whole < 0 || ms > capMs ? capMs : ms;
}

// ---- what the run says, asks and shows -------------------------------------

void SingleRun::Line(std::string_view text) {
  programmer::Say(text);
}

job::Answer SingleRun::Ask(const job::Question& question) {
  return programmer::Ask(question);
}

// Target 0 is the target (or a pair's master), target 1 a pair's slave,
// whose lamps are left alone while no pair is programmed. A whole row's
// lamp is the master's alone, but for a row set running: a pair's slave
// gets its lamp by its target.
void SingleRun::Lamp(job::LampRole role, job::TargetMask targets, job::LampState state) {
  // The single window has no picture for "written": a written step passed.
  if (state == job::LampState::kWritten) state = job::LampState::kPassed;
  if ((targets & 1) != 0) Set_Lamp(role, kMasterTarget, state);
  if (targets == job::kEveryTarget && state != job::LampState::kRunning) return;
  if ((targets & 2) != 0 && Pair_Mode()) Set_Lamp(role, kSlaveTarget, state);
}

// A step that could not reach the target: the blank check fails its lamp;
// the erase shows a pair's lamps by the connection's number and the one
// target's failed unless the connection showed it not done, and ends as
// an erase ends (the progress bar full, the next step connecting again).
void SingleRun::Unreached(job::LampRole role, int32_t code) {
  if (role == job::LampRole::kBlank) {
    Set_Lamp(role, job::LampState::kFailed);
    return;
  }
  if (Pair_Mode()) {
    Pair_Lamps(role, code);
  } else if (Lamp_Shown(role) != job::LampState::kNotDone) {
    Set_Lamp(role, job::LampState::kFailed);
  }
  programmer::Progress(100);
  ForgetConnection();
}

bool SingleRun::Unattended() const {
  return Answers_Automatically();
}

bool SingleRun::TakeSizeQuestion() {
  return Take_Size_Question();
}

void SingleRun::Banner(job::BannerState state) {
  Set_Banner(state);
}

// The read IEEE field of the target (a pair's master) keeps its text for
// the serial numbers, whose option 4 writes it back. The window has no
// read field for a pair's slave: its ids go to the IEEE field, which a
// read's clearing leaves as the user typed it.
void SingleRun::Field(job::FieldRole role, int target, std::string_view text) {
  if (role != job::FieldRole::kReadIeee) {
    Set_Field(role, std::string(text));
  } else if (target == 0) {
    Current_Serial().readIeeeText = text;
    Set_Field(role, std::string(text));
  } else if (target == 1 && Pair_Mode() && !text.empty()) {
    Set_Field(job::FieldRole::kIeee, std::string(text));
  }
}

void SingleRun::Progress(int32_t percent) {
  programmer::Progress(percent);
}

// ---- the write's and the verification's parts -------------------------------

bool SingleRun::CodeAtHand() {
  if (g_code.loaded == 0 && Open_Code_File_For_Run() != 1) return false;
  return g_code.loaded != 0;
}

bool SingleRun::BootFamily() const {
  return Boot_Device();
}

// The debug-interface family's chip gets its flash routine, timed by the
// clock measured, which the window shows.
bool SingleRun::ReadyToWrite() {
  programmer::Progress(0);
  if (g_targetFamily != kFamilyDebug && g_targetFamily != kFamilyNone) return true;
  Tgt_Dbg_Load_Flash_Routine();
  Set_Field(job::FieldRole::kFrequency, Format("%6.2f", g_clockKhz / 1000.0));
  const bool measured = g_clockMeasured != 0;
  Set_Lamp(job::LampRole::kClock, measured ? job::LampState::kPassed : job::LampState::kFailed);
  return measured;
}

void SingleRun::FlashWritten() {
  Delay_Ms(20);
}

// The serial number prepared for this chip went with the code.
void SingleRun::WriteEnded(job::TargetMask written) {
  if (written != 0) programmer::Progress(100);
  if (!snPrepared) return;
  if (written == 0) {
    Set_Lamp(job::LampRole::kSerial, job::LampState::kFailed);
    return;
  }
  programmer::Say("Writing SN - " + Current_Serial().runText + " .................");
  programmer::Say("...\t done\r\n");
  Set_Lamp(job::LampRole::kSerial, job::LampState::kPassed);
}

// The checksum caption as the erase mode says, the code's sum over the
// verify mask; the flash's sum is the verification's to show.
void SingleRun::ExpectedSum() {
  if (RunWindow* w = Run_Window(); w != nullptr && !Run_Stopping()) {
    w->ShowChecksumCaption(g_setup.FlashEraseModeIndex == 1 ? g_setup.IEEEAddressOption : 16);
  }
  Code_Word_Sum_Verify_Mask();
  Set_Field(job::FieldRole::kChecksum, Format("0x%8.8X", g_code.expectedSum));
  Set_Field(job::FieldRole::kFlashChecksum, "");
}

// The flash's sum against the code's: a boot-command chip's image CRC,
// the sums verification's, or after a read-back that passed the code's
// own (one that failed: the sum of what was read).
void SingleRun::ShowSums(bool verified) {
  if (g_setup.VerifyModeIndex != 0) {
    const uint32_t expected = g_code.expectedSum;
    uint32_t flash = expected;
    if (Boot_Device()) {
      flash = g_bootTargetCrc[0];
    } else if (g_setup.VerifyModeIndex == 2) {
      flash = g_code.targetWordSum;
    } else if (!verified) {
      flash = Code_Word_Sum(g_code.readBack, g_code.verifyMask, 0, g_flashEnd | 1);
    }
    Set_Field(job::FieldRole::kFlashChecksum, Format("0x%8.8X", flash));
    Set_Lamp(job::LampRole::kChecksum,
             flash == expected && verified ? job::LampState::kPassed : job::LampState::kFailed);
  }
  if (Pair_Mode()) {
    programmer::Say(Format("... Master CS -> 0x%8.8X\r\n", g_bootTargetCrc[0]));
    programmer::Say(Format("... Slave CS   -> 0x%8.8X\r\n", g_bootTargetCrc[1]));
  }
}

}  // namespace programmer
