/*
 * Carries out a run on up to six targets side by side, from adapter check to per-target results.
 * Start() prepares the adapter and waits for the supply; the steps then go through Connect(),
 * which enters the chips once and afterwards answers from identified_; Finish() judges the
 * results, switches the targets off and reports. AutoProgram() first checks the memory layout,
 * then lets Ladder() order the steps, which come back through Climb(). The outcome per target
 * lives in g_gangState, shared with the engine. Once Run_Stopping() holds, report lines and window
 * updates are dropped while the hardware is still shut down.
 */
#include "gang/app/gang_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "gang/app/gang_access.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_window.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_firmware.h"
#include "gang/engine/gang_pins.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "job/gang_rows.h"
#include "platform/ui/dialog.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/report.h"
#include "programmer/files/code_file_read.h"
#include "programmer/run/frame.h"
#include "programmer/run/procedure_questions.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"
#include "programmer/run/steps.h"
#include "programmer/serial/serial_number.h"

namespace gang {

namespace ui = platform::ui;
using programmer::Format;
using programmer::ProcedureEnd;
using programmer::Run_Stopping;

// Both constructors point the run's ieeeRead here, so the addresses remain when the run object is
// gone. With IEEE option 4, ChooseIeee() takes the addresses to write from here.
std::array<uint64_t, kGangTargets> g_gangIeeeRead{};
// ReadFlash() sets these after its read; when it returns before that, the earlier marks stay.
std::array<uint8_t, kGangTargets> g_gangReadTargets{};

namespace {

// Finish() also reports this value for a negative time: 1200000 ms and -5 ms both come out as
// 999999.
constexpr uint32_t kRunTimeCapMs = 999999;

using Role = job::LampRole;
using State = job::LampState;
// Bits 0 to 5, one per target. The mask is written out, not derived, so it has to change together
// with kGangTargets.
constexpr job::TargetMask kAll = 0x3F;

// Target 0 gives 0x01 and target 5 gives 0x20.
job::TargetMask Bit(int t) {
  return static_cast<job::TargetMask>(1 << t);
}

// The gang window a run shows itself in, while it is not stopping.
GangWindow* Shown() {
  // Null also when a window exists but the run is stopping, so callers have to test the result
  // before they draw.
  return Run_Stopping() ? nullptr : Gang_Run_Window();
}

// Reads from Gang_Run_Window() and not from Shown(), so the text is still available while the run
// stops. Without a window the result is an empty string.
std::string FieldText(job::FieldRole role, int target) {
  const GangWindow* window = Gang_Run_Window();
  return window != nullptr ? window->TargetFieldShown(role, target) : std::string();
}

// The supply as the window's display routine measures it.
int32_t Measured_mV() {
  if (programmer::g_app.mainDialog != nullptr && !Run_Stopping()) {
    programmer::g_app.mainDialog->ShowVccAndCurrent();
  } else {
    Adapter_Measure_Vcc();
  }
  // The measured value counts in steps of 10 mV: 330 becomes 3300 mV.
  return g_targetVoltage10mV * 10;
}

// A selection without a device record counts as a device that keeps no address.
bool DeviceKeepsIeee() {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  return record != nullptr && record->ieeeSize != 0;
}

// For a boot device only the low 32 bits are shown, split into two halves: 0x12345678 gives "MCU
// ID 1234-5678". Other devices show the whole 64-bit value in hex.
std::string IeeeText(uint64_t value) {
  if (programmer::Boot_Device()) {
    const uint32_t id = static_cast<uint32_t>(value);
    return Format("MCU ID %4.4X-%4.4X", id >> 16, id & 0xFFFF);
  }
  return programmer::Hex64_To_Text(true, value);
}

}  // namespace

// When a file was chosen during the run, the clock starts over, so the time spent choosing is not
// counted as run time.
int32_t GangRun::CodeFileForRun() {
  bool chosen = false;
  const int32_t r = programmer::Code_File_For_Run(false, &chosen);
  if (chosen) RestartClock();
  return r;
}

namespace {

// The gang programmer's words: its step lines end " done" (checks too), and
// its lines about one target name it.
constexpr job::Texts kGangTexts = {
    " done\r\n", " done\r\n", " failed\r\n", "All Memory Blank checking..........", true, "Error"};
// Both constructors hand these switches to job::Run, so the steps follow the same rules whether
// the run keeps its own lamps or the edition's. Switches not named here keep their defaults.
constexpr job::Rules kGangRules = {.lockWriteIgnoresSetup = true,
                                   .anyTargetPasses = true,
                                   .blankRungBySetup = true,
                                   .imageChecksAsk = true,
                                   .writeLeavesSums = true,
                                   .ieeeCheckByRead = true,
                                   .ieeeReadUnsaid = true,
                                   .readErrorAsks = true};

}  // namespace

// Built on the first call and kept until the program ends, so the references a GangRun binds to it
// stay valid. Successive runs write into the same object, which is why Start() clears the report
// and AutoProgram() resets the lamps.
GangShown& Gang_Shown() {
  static GangShown shown;
  return shown;
}

GangRun::GangRun()
    : job::Run(kGangProgrammerAccess, *this, kGangTexts, kGangRules),
      own_(std::make_unique<GangShown>()),
      lamps(own_->lamps),
      report(own_->report),
      overall(own_->overall) {
  // These pointers lead to program-wide arrays. Even runs that keep their own lamps and report
  // therefore share one set of addresses.
  ieeeRead = g_gangIeeeRead.data();
  ieeeToWrite = g_gangSerial.ieeeWrite.data();
}

// own_ stays null here. The run holds only references into `kept`, which must outlive it.
GangRun::GangRun(GangShown& kept)
    : job::Run(kGangProgrammerAccess, *this, kGangTexts, kGangRules),
      lamps(kept.lamps),
      report(kept.report),
      overall(kept.overall) {
  ieeeRead = g_gangIeeeRead.data();
  ieeeToWrite = g_gangSerial.ieeeWrite.data();
}

// The cast is to a reference, so a run that is not a GangRun raises std::bad_cast instead of
// giving null.
GangRun& GangRun::Of(job::Run& run) {
  return dynamic_cast<GangRun&>(run);
}

std::unique_ptr<job::Run> New_Gang_Run() {
  return std::make_unique<GangRun>(Gang_Shown());
}

void GangRun::Line(std::string_view text) {
  // While stopping, the text reaches neither `report` nor the programmer's report.
  if (Run_Stopping()) return;
  report += text;
  programmer::Say(std::string(text));
}

job::Answer GangRun::Ask(const job::Question& question) {
  return programmer::Ask(question);
}

int32_t GangRun::Box(const std::string& text, const std::string& caption, uint32_t type) {
  return programmer::Ask(text, caption, type);
}

void GangRun::Status(const std::string& text) {
  // Target -1 stands for a field of the whole run rather than of one target.
  Field(job::FieldRole::kStepText, -1, text);
}

void GangRun::Progress(int32_t percent) {
  programmer::Progress(percent);
}

// Only stores the state; it becomes visible with the next Show(), so a change of banner needs that
// call after it.
void GangRun::Banner(job::BannerState state) {
  lamps.SetBanner(state);
}

// The run writes the window's fields as the program: no hand edit is
// taken from them.
void GangRun::Field(job::FieldRole role, int target, std::string_view text) {
  if (GangWindow* window = Shown()) window->ShowTargetField(role, target, std::string(text));
}

void GangRun::Show() {
  if (GangWindow* window = Shown()) window->DrawRunLamps(lamps);
}

void GangRun::ShowSerialFields() {
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] != 1) continue;
    const size_t i = static_cast<size_t>(t);
    if (g_setup.SerializationEnable == 1) Field(job::FieldRole::kSerial, i, g_gangSerial.snText[i]);
    // With the other options the numbered entry fields are left as they stand.
    if (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6) {
      Field(job::FieldRole::kIeee, i, programmer::Hex64_To_Text(true, g_gangSerial.ieeeWrite[i]));
    }
  }
}

void GangRun::Row(Role role, State state) {
  lamps.Set(role, kAll, state);
  Show();
}

// The gang window's lamps: a row of six per group of steps (erase and
// blank check, write and verify); all six targets at once set the row
// (by the enabled targets), one target its own lamp (by its line).
void GangRun::Lamp(Role role, job::TargetMask targets, State state) {
  lamps.Set(role, targets, state);
  Show();
}

// ------------------------------------------------------------------ start

int32_t GangRun::Start() {
  report.clear();
  if (Shown() != nullptr) {
    for (int t = 0; t < kGangTargets; ++t) {
      // The text is cut to 260 characters before the filter sees it. The cleaned text then goes
      // back to the field, so the window shows what the run works with.
      std::string sn = FieldText(job::FieldRole::kSerial, t).substr(0, 260);
      programmer::Sn_Clean_Input(sn);
      Field(job::FieldRole::kSerial, t, sn);
      // A hand edit is written as the filter left it.
      if (g_gangSerial.snEdited != 0) g_gangSerial.snText[static_cast<size_t>(t)] = sn;
    }
  }
  // Comes before the separator line, so that line already belongs to this run's report.
  if (!Run_Stopping()) programmer::Report_Begin_Run();
  Line("=====================================\r\n");
  return InitAdapter();
}

int32_t GangRun::InitAdapter() {
  // The targets are about to be reset and powered anew, so the next Connect() has to enter them
  // again instead of relying on an earlier connection.
  identified_ = false;
  lamps.failureShown = false;
  if (programmer::RunWindow* w = programmer::Run_Window(); w != nullptr && !Run_Stopping()) {
    w->ShowSpeedAndMemoryOption();
  }
  Field(job::FieldRole::kFrequency, -1, "");
  // An adapter the gang does not drive gets no firmware and no supply.
  if (Engine_Supports_Adapter(g_adapterType) != 1) {
    Box("Connected programming adapter is not supported.\r\n"
        "or programming adapter is not connected.    \r\n\r\n"
        "Procedure terminated !\r\n\r\n",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
    Banner(job::BannerState::kFailed);
    Show();
    return 0;
  }
  // A failed firmware check ends the start before the supply; the gang
  // reports every failure of it as 0.
  const int32_t firmware = Adapter_Check_Firmware(kGangAdapterFirmware) == 1 ? 1 : 0;
  if (firmware != 1) {
    const std::string suffix = programmer::Report_Suffix(firmware, true);
    report += suffix;
    programmer::Ok(firmware);
    Banner(job::BannerState::kFailed);
    Show();
    return 0;
  }
  // The adapter's line for a target comes from lineBit and need not be the target's own number.
  // With targets 0 and 2 enabled the mask is lineBit[0] | lineBit[2].
  uint8_t lines = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] == 1) lines |= g_targetLineBits.lineBit[t];
  }
  Gang_State_Start_Run();
  for (int t = 0; t < kGangTargets; ++t) Field(job::FieldRole::kResult, t, "");
  Status("");
  Targets().initPort();
  Adapter_Set_Target_Mask(lines);
  Banner(job::BannerState::kBusy);
  Show();
  // Reset is asserted before the supply goes on, so the targets do not start their old code as the
  // voltage rises.
  Tgt_Reset_Assert();
  if (g_link.openFlag == 0) {
    Box("Programming adapter is not present.\r\n\r\n"
        "Check cable connection or parallel port setup.\r\n",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
    Banner(job::BannerState::kFailed);
    Show();
    return 0;
  }
  Tgt_Power(1, kGangPins);
  const int32_t result = AwaitSupply();
  // Codes other than 1 go on to the caller unchanged, such as 15 after Cancel, with the failed
  // banner already shown.
  if (result != 1) {
    Banner(job::BannerState::kFailed);
    Show();
  }
  // Started after the supply wait, so the time spent on its prompts is not part of the run time.
  // The paused time is zeroed with it because Finish() subtracts it.
  StartClock();
  programmer::g_app.pausedMs = 0;
  // Makes the next successful connection go through FirstConnect(), which sets the connect lamps
  // and compares the chip with the selection.
  g_gangRun.firstConnect = 0;
  return result;
}

// Returns 1 when the supply is up, 0 when the run gives up or is stopping, and 15 when the user
// cancels. One attempt polls up to 20 times with 20 ms between, so about 400 ms plus the measuring
// time, before a prompt appears.
int32_t GangRun::AwaitSupply() {
  int32_t result = 1;
  for (int attempt = 0;; ++attempt) {
    bool up = false;
    for (int i = 0; i < 20; ++i) {
      up = Gang_Supply_Up(Measured_mV());
      if (up || Run_Stopping()) break;
      Delay_Ms(20);
    }
    // The supply is measured again after 50 ms and this second value decides. A voltage that
    // reached the threshold only for a moment does not pass.
    Delay_Ms(50);
    up = Gang_Supply_Up(Measured_mV());
    if (up) break;
    if (Run_Stopping()) {
      result = 0;
      break;
    }
    if (g_setup.PowerFromPODEnable == 1) {
      Box("Device is not powered up !\r\n\r\nPower up the device and try again.", "Warning",
          ui::MB_OK | ui::MB_ICONWARNING);
      result = 0;
      break;
    }
    // Nobody switches an external supply on in a run that answers its own
    // boxes: after a few prompts the run gives up.
    if (programmer::Answers_Automatically() && attempt >= programmer::kUnattendedSupplyPrompts) {
      // `attempt` equals the number of prompts already answered. A limit of 3, for example, would
      // prompt at attempts 0, 1 and 2 and give up at attempt 3.
      Line("Target's DC Voltage is still below 2.7 V...\t failed\r\n");
      Tgt_Power(0, kGangPins);
      result = 0;
      break;
    }
    std::string text = attempt == 0 ? "Turn DC Power ON now.\r\n\r\n"
                                    : "Target's DC Voltage is still below 2.7 V\r\n\r\n"
                                      "Turn DC Power ON once again.\r\n\r\n";
    text +=
        "Please press:\r\n\r\n"
        "OK         -> when power is turned ON.        \r\n\r\n"
        "CANCEL -> terminate this action.";
    if (Box(text, "Warning", ui::MB_OKCANCEL | ui::MB_ICONWARNING) != ui::IDOK) {
      Tgt_Power(0, kGangPins);
      // Finish() reports code 15 as ended by the user, apart from a failure.
      result = 15;
      break;
    }
  }
  return result;
}

// ---------------------------------------------------------------- connect

int32_t GangRun::Connect() {
  // Steps call Connect() without knowing whether an earlier one did. identified_ is set only at
  // the very end, so a failed connection is tried afresh by the next caller.
  if (identified_) return 1;
  Line("SoC communication initialization.");
  programmer::Progress(0);
  uint8_t states[6] = {};
  // The result per target is read from g_gangState.connect below, not from `states`: 1 means
  // connected, 2 means locked against debug access.
  const int32_t r = Targets().enter(states);
  Done(r == 1);
  bool anyConnected = false;
  bool anyLocked = false;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Active(t)) continue;
    if (g_gangState.connect[t] == 2) anyLocked = true;
    if (g_gangState.connect[t] == 1) anyConnected = true;
  }
  // The clocks as measured: a clock out of range is flashed with 16 MHz
  // timing, but the range shows what the targets run at.
  const bool measured = g_gangDebug.clockMin <= g_gangDebug.clockMax;
  // A minimum above the maximum means there is no measured range, and both ends show 0.00.
  // Otherwise the values are divided by 1000, so 32000 shows as 32.00.
  Field(job::FieldRole::kFrequency, -1,
        Format("%6.2f to %6.2f", measured ? g_gangDebug.clockMin / 1000.0 : 0.0,
               measured ? g_gangDebug.clockMax / 1000.0 : 0.0));
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] != 1) continue;
    Line(Format("   Target # %1.1i .....", t + 1));
    // A target dropped from the lines (its RAM, another chip) is not done.
    Done(g_gangState.connect[t] == 1 && Target_Line_Active(t) == 1);
  }
  // Set only when a target is locked and none connected; one locked and one connected target give
  // 0. ConnectFailed() picks its message by this flag, so it has to be set before that call.
  g_gangRun.debugBlocked = anyLocked && !anyConnected ? 1 : 0;
  if (r != 1) {
    ConnectFailed(anyConnected);
    return 0;
  }
  if (g_gangRun.firstConnect == 0 && FirstConnect() != 1) return 0;
  programmer::Progress(100);
  identified_ = true;
  return 1;
}

void GangRun::LaterLampsOff(int t) {
  for (Role role : {Role::kErase, Role::kWrite, Role::kLock}) Lamp(role, Bit(t), State::kOff);
}

void GangRun::ConnectFailed(bool anyConnected) {
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Active(t)) continue;
    Lamp(Role::kConnect, Bit(t), g_gangState.connect[t] == 2 ? State::kNotDone : State::kFailed);
    LaterLampsOff(t);
    // None of these steps may count as done for a target in a failed connection. `connect` is left
    // alone, since it tells a locked target from a silent one.
    g_gangState.retain[t] = g_gangState.verify[t] = g_gangState.program[t] = 0;
    g_gangState.blank[t] = g_gangState.erase[t] = 0;
  }
  if (!anyConnected) {
    // No target connected: the whole row says no target can be entered.
    Lamp(Role::kConnect, kAll, State::kNotDone);
    for (Role role : {Role::kErase, Role::kWrite}) {
      // Takes lamps from pending to not done. Those that LaterLampsOff() switched off above are no
      // longer pending and stay off.
      lamps.SetWhere(role, State::kPending, State::kNotDone);
    }
    lamps.SetWhere(Role::kLock, State::kPending, State::kOff);
  }
  Show();
  if (g_gangRun.debugBlocked == 1) {
    Box("Debug Communication is blocked (debug protection bit is clear) !!! \r\n\r\n"
        "Access to the target device via SoC debug interface is denied.\r\n\r\n",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
  } else {
    Line("  Target device is not responding.\r\n");
    Box("Target device is not responding!!! \r\n\r\n"
        "Please check the connection between the adapter and target device.",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
  }
}

int32_t GangRun::FirstConnect() {
  g_gangRun.firstConnect = 1;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] != 1) continue;
    if (g_gangState.connect[t] == 1 && Target_Line_Active(t) == 1) {
      Lamp(Role::kConnect, Bit(t), State::kPassed);
    } else {
      // A debug-locked target shows the no-entry lamp and keeps it.
      lamps.Put(Role::kConnect, t, g_gangState.connect[t] == 2 ? State::kNotDone : State::kFailed);
      LaterLampsOff(t);
    }
  }
  Show();
  // The chips against the selection, as AUTO PROGRAM checks them.
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Active(t) || g_gangState.connect[t] != 1) continue;
    // Leaves its findings in g_chipMatch and g_targetName, which the question and the fields below
    // read, so it has to run first.
    Devtable_Match_Chip(g_gangDebug.ids[t], g_gangDebug.ramSize[t], g_gangDebug.flashSize[t]);
    // Only AUTO PROGRAM asks about a mismatch; other procedures show the chip found and go on.
    if (g_gangRun.runningProcedure == kRunningAutoProgram && g_chipMatch == 0) {
      const std::string text = std::string(
                                   "The target device type does not match selection:\r\n\r\n"
                                   "Selected device type: ") +
                               g_selectedDevice.name +
                               "\r\n\r\nTarget device type:     " + g_targetName +
                               "\r\n\r\nWould you like to continue anyway?";
      if (Box(text, "Warning", ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return 0;
    }
    Field(job::FieldRole::kTargetName, -1, g_targetName);
    Field(job::FieldRole::kTargetId, -1, Format("%4.4X", g_gangDebug.ids[t]));
    // One name field and one id field serve the whole gang, so the loop ends with the first
    // connected target.
    break;
  }
  return 1;
}

// ------------------------------------------------------------------ steps

int32_t GangRun::WriteReachesFlash() {
  // Without a byte inside the chips' flash the run would erase them and
  // write nothing: it fails before the erase.
  Code_Build_Write_Image(1, 0);
  if (Code_Write_Reaches_Flash()) return 1;
  Line(programmer::kNoByteInFlashLine);
  Lamp(Role::kErase, kAll, State::kFailed);
  Show();
  Box(programmer::kNoByteInFlashText, "Error", ui::MB_OK | ui::MB_ICONERROR);
  return 0;
}

bool GangRun::CodeAtHand() {
  // Without code there is nothing to write: asked for, and still none
  // fails the step.
  if (g_code.loaded == 0 && programmer::Open_Code_File_For_Run() != 1) return false;
  return g_code.loaded != 0;
}

bool GangRun::BootFamily() const {
  return programmer::Boot_Device();
}

bool GangRun::TakeSizeQuestion() {
  return programmer::Take_Size_Question();
}

// The sums the targets' flash gave are cleared before a verification.
void GangRun::ExpectedSum() {
  std::memset(g_gangTargetSums, 0, sizeof g_gangTargetSums);
}

void GangRun::FlashWritten() {
  // Sets bit 0 and leaves the other bits as they are.
  programmer::g_app.writtenSinceErase |= 1;
}

bool GangRun::Unattended() const {
  return programmer::Answers_Automatically();
}

int32_t GangRun::ReadLabels(int32_t editor) {
  // With neither serial numbers nor model text in use there is no label to read. That counts as
  // success and needs no connection.
  if (g_setup.SerializationEnable != 1 && g_setup.ModelTextEnable != 1) return 1;
  if (Connect() != 1) return 0;
  Status("Reading Target Label");
  Line("Reading Target Label.................");
  const int32_t r = Label_Read_Gang();
  // 633 is an odd number, so it would pass the bit 0 test that marks success further down. It has
  // to be caught first.
  if (r == 633) {
    Done(false);
    Box("Read error!!", "Error", ui::MB_OK | ui::MB_ICONERROR);
    return r;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    Field(job::FieldRole::kResult, t,
          g_gangState.enable[t] == 1 ? Gang_Label_Text(t) : std::string());
  }
  Done((r & 1) != 0);
  if (editor == 1) Gang_Sn_Editor();
  return r;
}

bool GangRun::IeeeOfItsOwn() const {
  return DeviceKeepsIeee();
}

// The addresses to write are the entry fields' (with option 4 the ones
// read), as the window shows them; a disabled target's is 0.
void GangRun::ChooseIeee(int32_t /*form*/) {
  const int32_t option = g_setup.IEEEAddressOption;
  if (programmer::Boot_Device()) {
    // Nothing is written.
  } else if (Gang_Run_Window() != nullptr) {
    for (int t = 0; t < kGangTargets; ++t) {
      const bool enabled = g_gangState.enable[t] == 1;
      // The address read goes into the entry field first, and the code below then takes the value
      // to write from that same field. The order matters: this way option 4 and a typed address
      // follow one path.
      if (option == 4) {
        Field(job::FieldRole::kIeee, t,
              enabled ? IeeeText(g_gangIeeeRead[static_cast<size_t>(t)]) : std::string());
      }
      if (!enabled) {
        g_gangSerial.ieeeWrite[static_cast<size_t>(t)] = 0;
        continue;
      }
      // At most 38 characters are parsed. The number is then written back to the field, so the
      // user sees the value as it was understood.
      const uint64_t value =
          programmer::Ieee_Addr_From_Text(true, FieldText(job::FieldRole::kIeee, t).substr(0, 38));
      Field(job::FieldRole::kIeee, t, programmer::Hex64_To_Text(true, value));
      g_gangSerial.ieeeWrite[static_cast<size_t>(t)] = value;
    }
  } else {
    // Without a window there are no fields to read, so enabled targets keep the addresses already
    // prepared in ieeeWrite.
    for (int t = 0; t < kGangTargets; ++t) {
      if (g_gangState.enable[t] != 1) g_gangSerial.ieeeWrite[static_cast<size_t>(t)] = 0;
    }
  }
  std::copy(g_gangSerial.ieeeWrite.begin(), g_gangSerial.ieeeWrite.end(), ieeeWritten.begin());
}

void GangRun::ShowIeeeWritten() {
  for (int t = 0; t < kGangTargets; ++t) {
    // Copies the text of the entry field, which ChooseIeee() has already rewritten in its parsed
    // form.
    Field(job::FieldRole::kReadIeee, t, FieldText(job::FieldRole::kIeee, t));
  }
}

// A target whose address differs fails its serial result; the check
// passes the enabled targets whose serial result still holds.
job::TargetMask GangRun::FailIeee(job::TargetMask differing, job::TargetMask compared) {
  // With compared 0x07, differing 0x02, and serial results 1, 1, 0 for targets 0 to 2, target 1 is
  // set to 0 and target 2 had already failed, so the result is 0x01.
  job::TargetMask passing = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if ((differing & Bit(t)) != 0) g_gangState.serial[t] = 0;
    if ((compared & Bit(t)) != 0 && g_gangState.serial[t] != 0) passing |= Bit(t);
  }
  return passing;
}

int32_t GangRun::WriteLock() {
  // Ends as a success with nothing written, so a boot device does not fail the run at this step.
  if (programmer::Boot_Device()) return 1;
  if (Connect() != 1) return 0;
  // Makes Finish() judge the lock results and light the lock lamps. It is set after the
  // connection, so a run that never connected is not judged on lock bits.
  g_gangRun.lockStep = 1;
  return job::Run::WriteLock();
}

int32_t GangRun::ReportLockBits() {
  if (Connect() != 1) return 0;
  if (programmer::Boot_Device()) return 1;
  // A buffer for the call alone; the bytes are not kept afterwards.
  std::array<uint8_t, job::kMaxTargets> bytes{};
  return job::Run::ReportLockBits(bytes);
}

int32_t GangRun::ReadFlash(int32_t all) {
  if (programmer::Boot_Device()) return 0;
  if (Connect() != 1) return 0;
  // The results of the label and address reads are ignored; the return value tells only how the
  // flash read went.
  ReadLabels(0);
  ReadIeee(1);
  const int32_t r = Read(all);
  // Taken after the read, so a target whose line was dropped during it is not marked as holding
  // data.
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangReadTargets[static_cast<size_t>(t)] = Target_Line_Active(t) == 1 ? 1 : 0;
  }
  return r;
}

// ------------------------------------------------------------------ finish

int32_t GangRun::Finish(int32_t code) {
  g_gangRun.runningProcedure = 0;
  Delay_Ms(20);
  // The step caption names what runs now: nothing, once the run ends.
  Status("");
  // Needs lockStep as the run left it, which is why that flag is cleared only at the end of this
  // method.
  overall = Gang_Overall_Results(g_gangRun.lockStep);
  // The low 14 bits are the result and bit 14 allows the application start: 0x4001 is a pass with
  // start allowed, 0x400F is code 15.
  const int32_t result = code & 0x3FFF;
  const bool allowStart = (code & 0x4000) != 0;
  if (g_gangRun.lockStep == 1) {
    for (int t = 0; t < kGangTargets; ++t) {
      if (g_gangState.enable[t] != 1) continue;
      Lamp(
          Role::kLock, Bit(t),
          Target_Line_Active(t) == 1 && g_gangState.lock[t] == 1 ? State::kPassed : State::kFailed);
    }
  }
  // A passed run with start option 3 leaves the targets powered and the pins as they are, so the
  // application can go on running. Other ends, failures included, release the pins, switch the
  // supply off and assert reset.
  const bool keepRunning = result == 1 && g_setup.ApplicationStartEnable == 3 && allowStart;
  if (!keepRunning) {
    Targets().releasePins();
    Tgt_Power(0, kGangPins);
    Tgt_Reset_Assert();
  }
  uint32_t runMs = 0;
  if (clockStarted_) {
    // Time spent paused is taken off: a start at 1000, an end at 9000 and 3000 paused give 5000
    // ms. If the clock never started, the run time stays 0.
    const double elapsed =
        Clock_Ms() - startMs_ - static_cast<double>(programmer::g_app.pausedMs.load());
    runMs = elapsed < 0 || elapsed > kRunTimeCapMs ? kRunTimeCapMs : static_cast<uint32_t>(elapsed);
  }
  for (int t = 0; t < kGangTargets; ++t) {
    const bool pass = result == 1 && g_gangState.overall[t] == 1;
    Lamp(Role::kOverAll, Bit(t), pass ? State::kPassed : State::kFailed);
  }
  // The procedure passed only when every enabled target did.
  ProcedureEnd end = programmer::Procedure_End_Of(result);
  // The loop runs only while the end still counts as passed, so an end already set by the result
  // code is not replaced. Two passed targets and one failed give kFailed here, even if the banner
  // shows a pass.
  for (int t = 0; t < kGangTargets && end == ProcedureEnd::kPassed; ++t) {
    if (g_gangState.enable[t] == 1 && g_gangState.overall[t] != 1) end = ProcedureEnd::kFailed;
  }
  programmer::Note_Procedure_End(end);
  // Kept: the banner and the script's DONE mean at least one target passed;
  // the Over All lamps and the log say which.
  const job::BannerState banner = Gang_End_State(result, overall);
  Banner(banner);
  // Stricter than the return value: a run that passed with some targets not locked returns 1 but
  // leaves this at 0.
  programmer::g_codeValid = banner == job::BannerState::kPassed ? 1 : 0;
  Show();
  int32_t passed = 0;
  if (banner == job::BannerState::kPassed || banner == job::BannerState::kPassedSomeNotLocked) {
    passed = 1;
    SayEnd(job::End::kDone, runMs);
    if (allowStart) StartApplication();
  } else if (result == 15) {
    SayEnd(job::End::kTerminatedByUser, 0);
  } else if (result == 31) {
    SayEnd(job::End::kTerminated, 0);
  } else {
    SayEnd(job::End::kFailed, 0);
    if (!Run_Stopping()) programmer::Play_Run_Sound(programmer::kSoundFailed);
  }
  Show();
  if (!Run_Stopping()) {
    if (programmer::RunWindow* w = programmer::Run_Window()) {
      w->RefreshStatusPanel();
      w->SetEditStates(2);
    }
    programmer::Report_End_Run();
  }
  // g_gangRun outlives this object, so a flag left set would make the next run be judged on lock
  // bits it never wrote.
  g_gangRun.lockStep = 0;
  StopClock();
  return passed;
}

void GangRun::SupplyOn() {
  Tgt_Power(1, kGangPins);
}

void GangRun::ToggleSupply() {
  Tgt_Power(0, kGangPins);
  // Gives the target voltage time to fall, so the chips restart from power-off and not from a
  // short dip.
  Delay_Ms(100);
  Tgt_Power(1, kGangPins);
  Tgt_Reset_Pulse();
}

void GangRun::ResetPulse() {
  Tgt_Reset_Pulse();
}

bool GangRun::SoftReset() {
  return Tgt_Soft_Reset() == 1;
}

bool GangRun::Stopping() const {
  return Run_Stopping();
}

void GangRun::SwitchOff() {
  Targets().releasePins();
  Tgt_Reset_Assert();
  Tgt_Power(0, kGangPins);
}

// ------------------------------------------------------------ AUTO PROGRAM

int32_t GangRun::EndEarly() {
  // Called only from the checks ahead of Start(), so there is no supply to switch off and no clock
  // to stop, and Finish() is not needed.
  g_gangRun.runningProcedure = 0;
  overlapAccepted = false;
  programmer::g_codeValid = 0;
  endedEarly_ = true;
  // Nothing runs any more: no lamp stays at running.
  lamps.ResetAll();
  Show();
  // What this run said is the report a script saves.
  if (!Run_Stopping()) programmer::Report_End_Run();
  return 0;
}

int32_t GangRun::AutoProgram() {
  ieeeSent = false;
  endedEarly_ = false;
  lamps.ResetAll();
  Lamp(Role::kConnect, kAll, State::kRunning);
  Show();
  g_gangRun.runningProcedure = kRunningAutoProgram;
  Devtable_Apply_Target();
  // The layout checks come before Start(), so a user who declines leaves the targets unpowered and
  // their flash unchanged.
  int32_t r = Code_Build_Masks(1, 1);
  if (r != 1) {
    const std::string lines =
        "Check Sum, Serial Number or Model Text is defined\r\n"
        " in the active code space.\r\n"
        " Please check the serialization setup.\r\n";
    Line(lines);
    // Unattended, the overlap is never accepted: the image would lose code.
    const bool accepted = !programmer::Answers_Automatically() &&
                          Box("Check Sum, Serial Number or Model Text location\r\n"
                              "overlaps active code space.\r\n\r\n"
                              "Please check the serialization setup.\r\n\r\n"
                              "Would you like to continue writing process anyway?",
                              "Error", ui::MB_YESNO | ui::MB_ICONERROR) == ui::IDYES;
    if (!accepted) {
      return EndEarly();
    }
    // The masks are built once more with the overlap accepted, and the result is no longer tested.
    Code_Build_Masks(1, 0);
    overlapAccepted = true;
    Line(" Writing procedure continue anyway .......\r\n");
  }
  if (Code_Check_Retain_Overlap() != 1) {
    const std::string lines =
        "The IEEE address, Serial Number or Model Data location\r\n"
        "is specified in the selected Retain Data space.\r\n"
        "Please disable serialization first..\r\n";
    Line(lines);
    // This box has no way to continue, unlike the questions before and after it: the run ends
    // whatever is answered.
    Box(lines, "Error", ui::MB_OK | ui::MB_ICONWARNING);
    return EndEarly();
  }
  if (Code_Check_Retain_Code() != 1) {
    const std::string lines =
        "Code data is located in the Retain Data space.\r\n"
        "Code data from the Retain Data space will be removed.\r\n";
    Line(lines);
    if (Box(lines + "Would you like to continue writing process anyway?", "Error",
            ui::MB_YESNO | ui::MB_ICONERROR) != ui::IDYES) {
      return EndEarly();
    }
  }
  for (Role role : {Role::kErase, Role::kWrite, Role::kOverAll}) Lamp(role, kAll, State::kPending);
  Lamp(Role::kLock, kAll, g_setup.LockSecurityBitsEnable != 0 ? State::kPending : State::kOff);
  Show();
  r = Start();
  if (r != 1) {
    // A start that failed ends here: its banner stays, nothing more ran.
    g_gangRun.runningProcedure = 0;
    // An accepted overlap must not carry over, so this exit clears it just as the normal end and
    // EndEarly() do.
    overlapAccepted = false;
    programmer::g_codeValid = 0;
    if (!Run_Stopping()) programmer::Report_End_Run();
    return 0;
  }
  r = Ladder();
  // The overlap accepted above holds for this run's write only.
  overlapAccepted = false;
  return Finish(r | 0x4000);
}

// Ladder() decides the order of the rungs; this method only supplies the ones the gang performs in
// its own way. Other rungs fall through to job::Run.
int32_t GangRun::Climb(job::Rung rung) {
  switch (rung) {
    case job::Rung::kCodeFile:
      return CodeFileForRun();
    case job::Rung::kSerial: {
      const int32_t r = PrepareSnGang(0);
      // Shown after the preparation, which may change the numbers, and also when it failed, so the
      // fields match what g_gangSerial holds.
      ShowSerialFields();
      return r;
    }
    case job::Rung::kReachesFlash:
      return WriteReachesFlash();
    case job::Rung::kWriteSerial:
      return Gang_Write_Sn();
    default:
      return job::Run::Climb(rung);
  }
}

job::TargetMask GangRun::PassedSoFar() {
  // Judges without the lock step, since the ladder is still under way, and refreshes
  // g_gangState.overall. Targets 0 and 2 passing give the mask 0x05. Finish() works the result out
  // again for the end of the run.
  overall = Gang_Overall_Results(0);
  job::TargetMask passed = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.overall[t] == 1) passed |= 1 << t;
  }
  return passed;
}

// Reads the labels back once the ladder is through, so the result fields show what the targets now
// hold. The result is not used, so a failed label read does not by itself change the ladder's
// code.
void GangRun::LadderEnd() {
  ReadLabels(0);
}

}  // namespace gang
