/*
 * Provides the frame around a programming step: it opens and identifies the adapter, powers the
 * target, connects to it and closes the run with its outcome. ConnectAdapter has to succeed first,
 * because Start only checks the adapter before it switches the supply on and waits for it to
 * settle. Connect then fills the target fields and moves the waiting lamps on, and Finish switches
 * the target off, shows the outcome and writes the end line. Result codes travel through these
 * stages, with 1 for success, 15 for a cancel by the user and 0 for a plain failure. The run
 * object remembers whether the target was already identified, while adapter and target state sit
 * in globals.
 */
#include "programmer/run/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/boot/boot_family.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "job/single_rows.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/dialogs/adapter_selector.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/files/log_file.h"
#include "programmer/run/single_run.h"
#include "programmer/run/steps.h"
#include "programmer/run/worker.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"
#include "protocol/cc85xx.h"

namespace programmer {

namespace ui = platform::ui;
using job::BannerState;
using job::FieldRole;
using job::LampRole;
using job::LampState;

namespace {

// Step lamps that a connection moves on from "pending".
constexpr LampRole kStepLamps[] = {LampRole::kBlank,  LampRole::kErase,    LampRole::kWrite,
                                   LampRole::kVerify, LampRole::kChecksum, LampRole::kSerial,
                                   LampRole::kRead};
// Checksum, serial and read are left out, so a change to the slave's waiting steps never touches
// those lamps.
constexpr LampRole kSlaveStepLamps[] = {LampRole::kErase, LampRole::kBlank, LampRole::kWrite,
                                        LampRole::kVerify};

// Just under 1000 seconds; handed to RunTimeMs as the limit when a run ends.
constexpr uint32_t kRunTimeCapMs = 999999;

// With a main dialog the measurement goes through it, so the operator sees the values too.
// AwaitSupply relies on either way to refresh g_targetVoltage10mV.
void Measure() {
  if (g_app.mainDialog != nullptr) {
    g_app.mainDialog->ShowVccAndCurrent();
  } else {
    Adapter_Measure_Vcc();
  }
}

// Above the absolute floor of 2.00 V, and at most 300 mV below the setting
// (3.0 V counts as settled for a 3.3 V setting).
bool SupplySettled() {
  // The reading is in steps of 10 mV and the setting in mV, hence the factor 10. For a 3300 mV
  // setting a reading of 300 gives 3000 >= 3000 and passes. For a 2200 mV setting the second test
  // would accept 1900 mV, but the first still demands more than 2000 mV.
  return g_targetVoltage10mV > 200 && g_targetVoltage10mV * 10 >= g_setup.Vcc_in_mV - 300;
}

void NoteRunStart(SingleRun& run) {
  run.StartClock(Clock_Ms());
  g_app.pausedMs = 0;
  // Makes the first connection of the new run fill the target fields and report its outcome again.
  run.targetIdentified = false;
}

// The lamps of `roles` on `target` that still wait move on to `state`.
void MovePending(std::span<const LampRole> roles, int target, LampState state) {
  // Lamps in another state are left alone, so a step that was not requested, or one already
  // finished, keeps what it shows.
  for (LampRole role : roles) {
    if (Lamp_Shown(role, target) == LampState::kPending) Set_Lamp(role, target, state);
  }
}

// Waits for the target supply to settle, asking for an external supply
// to be switched on while it does not: 1 settled, 15 cancelled, else 0.
int32_t AwaitSupply() {
  // Each attempt measures up to 20 times with 20 ms between, about 400 ms, before it turns to the
  // operator. Attempts have no limit while a person answers the boxes.
  for (int attempt = 0;; ++attempt) {
    for (int i = 0; i < 20; ++i) {
      Measure();
      if (SupplySettled() || Run_Stopping()) break;
      Delay_Ms(20);
    }
    // The early exit above does not decide the result. The supply must still be high enough 50 ms
    // later, so a short peak does not pass as settled.
    Delay_Ms(50);
    Measure();
    if (SupplySettled()) return 1;
    if (Run_Stopping()) return 0;
    // With the adapter as the source there is no switch for the operator to turn on, so the run
    // ends here instead of asking again.
    if (g_setup.PowerFromPODEnable == 1) {
      Ask("Device is not powered up !\r\n\r\nPower up the device and try again.", "Warning",
          ui::MB_OK | ui::MB_ICONWARNING);
      return 0;
    }
    // Nobody can switch an external supply on in a run that answers
    // its own boxes: after a few prompts the run gives up.
    if (Answers_Automatically() && attempt >= kUnattendedSupplyPrompts) {
      Say("Target's DC Voltage is still below 2.0 V...\t failed\r\n");
      return 0;
    }
    // The first box asks for power; later ones also say that the voltage is still too low.
    std::string text = attempt == 0 ? "Turn DC Power ON now.\r\n\r\n"
                                    : "Target's DC Voltage is still below 2.0 V\r\n\r\n"
                                      "Turn DC Power ON once again.\r\n\r\n";
    text +=
        "Please press:\r\n\r\n"
        "OK         -> when power is turned ON.        \r\n\r\n"
        "CANCEL -> terminate this action.";
    if (Ask(text, "Warning", ui::MB_OKCANCEL | ui::MB_ICONWARNING) != ui::IDOK) return 15;
  }
}

// The box of a failed adapter connection.
void AdapterBox(const std::string& text, const std::string& caption, uint32_t icon) {
  Ask(text, caption, ui::MB_OK | icon);
}

}  // namespace

void Frame_State_Reset() {
  g_codeValid = 0;
  g_codeQuestions = 1;
  g_unblockPermission = 0;
  Result_Calls_Reset();
}

// ---------------------------------------------------------------- adapter

namespace {

// Why the adapter asked for by its serial number cannot be used.
std::string WantedAdapterMissing(int32_t wanted) {
  // Tells three cases apart from the adapter list: nothing present, others present but not this
  // serial number, and this one present yet refused by the selection. The number is padded to
  // eight digits, so 1234 is shown as 00001234.
  bool any = false;
  bool listed = false;
  for (const AdapterEntry& entry : g_adapterList) {
    any = any || entry.present != 0;
    listed = listed || (entry.present != 0 && entry.serial == wanted);
  }
  if (!any) return "YQD Adapter has not been found.";
  if (!listed) return Format("Cannot find YQD Adapter SN: %8.8li", static_cast<long>(wanted));
  return Format("YQD Adapter SN: %8.8li has been detected, but adapter is invalid.",
                static_cast<long>(wanted));
}

// One of `count` adapters chosen in the selection list.
void ChooseAdapter(int32_t count) {
  // ConnectAdapter opens whatever g_selectedAdapter holds once this returns.
  if (!ui::ModalDoor::NobodyAnswers()) {
    Show_Adapter_Selector();
    return;
  }
  // Nobody can answer the selection list: the first adapter is used, and
  // the standard error says how to choose another.
  for (int32_t i = 0; i < kAdapterListSize; ++i) {
    if (g_adapterList[i].present != 0) {
      g_selectedAdapter = i;
      break;
    }
  }
  const std::string note = Format(
      "%li YQD Adapters found, no display to choose one: the first is used "
      "(-yqd <serial number> selects another).",
      static_cast<long>(count));
  std::fprintf(stderr, "%s\n", note.c_str());
}

}  // namespace

// Returns 1 when an adapter is open, loaded and identified, else 0. A serial number from the
// command line takes priority over the selection list, and the list is used only when several
// adapters were found. With none found the attempts below still run and end in the box about a
// missing adapter.
int32_t ConnectAdapter() {
  const int32_t count = Adapter_Enumerate();
  int32_t wanted = 0;
  // atoi gives 0 for text that is not a number, and 0 counts as no particular adapter wanted.
  if (Command_Line_Find_Option("-yqd") == 1) wanted = std::atoi(g_switchArgument.c_str());
  auto showSerial = [&](bool connected) {
    // The serial number is shown only when there are several adapters to tell apart; otherwise the
    // field is emptied.
    Set_Field(FieldRole::kAdapterSerial,
              connected && count > 1
                  ? Format("YQD:SN %8.8li", static_cast<long>(g_adapterIdentity.serial))
                  : std::string());
  };
  if (wanted > 0) {
    if (Adapter_Select_By_Serial(wanted) != 1) {
      AdapterBox(WantedAdapterMissing(wanted), "Warning", ui::MB_ICONERROR);
      showSerial(false);
      return 0;
    }
  } else if (count > 1) {
    ChooseAdapter(count);
  }
  int32_t connected = 0;
  // Two tries for opening and loading together. The first failure is silent, and only the second
  // one brings up a box, which names the stage that failed last.
  for (int attempt = 0; attempt < 2 && connected == 0; ++attempt) {
    const bool open =
        Link_Select_Adapter(g_selectedAdapter) == 1 && Adapter_Probe_Hw_Version() == 1;
    if (!open) {
      if (attempt == 1) {
        // The note that comes with the USB set-up: the udev rule, where it
        // is installed on the user's machine.
        AdapterBox(
            "Programming adapter has not been detected.\r\n\r\n"
            "Please check a cable connection, or \r\n"
            "check if the latest USB drivers (May.2006)\r\n"
            "have been installed.\r\n"
            "See\r\n"
            "/etc/udev/rules.d/60-yqd.rules (see the README)\r\n"
            "for details.\r\n\r\n",
            "Error", ui::MB_ICONERROR);
      }
      continue;
    }
    if (Adapter_Load_Firmware() != 1) {
      if (attempt == 1) {
        AdapterBox(
            "The USB-YQD Programming adapter has been detected,\r\n"
            "however the adapter is not supported by this software\r\n"
            "or it has a USB communication error.\r\n\r\n"
            "Please check the adapter and try again.\r\n",
            "Error", ui::MB_ICONERROR);
      }
      continue;
    }
    // Cleared before the adapter is identified, so nothing read from an earlier adapter remains.
    // Adapter_Ready depends on the serial number stored here.
    g_adapterIdentity = AdapterIdentity{};
    Adapter_Identify();
    Set_Field(FieldRole::kAdapterLabel,
              std::string("YQD Adapter: ") + g_adapterIdentity.versionText);
    Adapter_Init_Port();
    // The adapter the user works with: the runs find it again by this text.
    char serial[sizeof g_link.serialText] = {};
    // The local buffer starts zeroed and is copied in full, so no tail of a longer earlier text
    // stays behind. rememberedSerialText must be at least as large as serialText.
    Link_Serial_Text(serial);
    std::memcpy(g_link.rememberedSerialText, serial, sizeof serial);
    connected = 1;
  }
  showSerial(connected == 1);
  return connected;
}

bool Adapter_Ready() {
  // An open link alone is not enough: the adapter must also have reported a serial number and its
  // firmware must be confirmed.
  return g_link.openFlag != 0 && g_adapterIdentity.serial != 0 && g_adapterFirmware.confirmed != 0;
}

int32_t CheckAdapter() {
  if (Adapter_Ready()) {
    // Adapter type 5 is refused only for boot devices; with other devices it passes this check.
    if (Boot_Device() && g_adapterType == 5) {
      Ask("The Gang Programming adapter USB-YQD 5.0 \r\n"
          "do not support the SPI protocol used in the selected MCU.\r\n\r\n"
          "Procedure terminated !\r\n\r\n",
          "Error", ui::MB_OK | ui::MB_ICONERROR);
      return 0;
    }
    return 1;
  }
  Ask("The programming adapter is not connected, or it has not\r\n"
      "been identified yet.\r\n\r\n"
      "Procedure terminated !\r\n",
      "Error", ui::MB_OK | ui::MB_ICONERROR);
  return 0;
}

// ------------------------------------------------------------------ start

int32_t SingleRun::Start() {
  // Brings the operator's serial number and IEEE address into their standard form before the steps
  // read them. In pair mode the IEEE field is skipped, because InitCommunication uses it for the
  // slave's ID text, which is not an address.
  if (Run_Window() != nullptr) {
    std::string sn = Field_Text(FieldRole::kSerial, 260);
    Sn_Clean_Input(sn);
    Set_Field(FieldRole::kSerial, sn);
    const std::string ieee = Field_Text(FieldRole::kIeee, 40);
    if (!Pair_Mode()) Set_Field(FieldRole::kIeee, Hex64_To_Text(1, Ieee_Addr_From_Text(1, ieee)));
  }
  Report_Begin_Run();
  programmer::Say("=====================================\r\n");
  return InitAdapter();
}

int32_t SingleRun::InitAdapter() {
  Set_Field(FieldRole::kFrequency, "");
  // Checked ahead of the adapter itself, and a result other than 1 goes back to the caller
  // unchanged. This exit and the next come before the clock starts.
  const int32_t firmware = Adapter_Check_Firmware();
  if (firmware != 1) {
    programmer::Ok(firmware);
    Set_Banner(BannerState::kFailed);
    Redraw_Lamps();
    return firmware;
  }
  if (CheckAdapter() != 1) {
    programmer::Say("...\t failed\r\n");
    Set_Banner(BannerState::kFailed);
    Redraw_Lamps();
    return 0;
  }
  if (RunWindow* w = Run_Window()) {
    if (!Run_Stopping()) w->ShowSpeedAndMemoryOption();
  }
  Adapter_Init_Port();
  Set_Banner(BannerState::kBusy);
  Set_Lamp(LampRole::kConnect, LampState::kRunning);
  Redraw_Lamps();
  Step_Text("");
  // Texts read from the previous chip must not be taken for this one's.
  Current_Serial().targetModelText.clear();
  Current_Serial().targetSnText.clear();
  snPrepared = false;
  // Reset is asserted before the supply comes on, so the target does not start its application
  // while the voltage rises.
  Tgt_Reset_Assert();
  int32_t result = 1;
  if (g_link.openFlag == 0) {
    programmer::Ask(
        "Programming adapter is not present.\r\n\r\n"
        "Check cable connection or parallel port setup.\r\n",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
    result = 0;
  }
  if (result == 1) {
    Tgt_Power(1);
    result = AwaitSupply();
    if (result == 1) {
      // Started only after the supply has settled, so the time an operator takes to switch on an
      // external supply is not part of the run time.
      NoteRunStart(*this);
      return 1;
    }
  }
  Set_Banner(BannerState::kFailed);
  Redraw_Lamps();
  NoteRunStart(*this);
  return result;
}

// ----------------------------------------------------------------- target

int32_t SingleRun::Connect() {
  // Only a result of exactly 1 marks the connection as open. A pair where just one chip answered
  // returns another code and counts as not open.
  programmer::Progress(0);
  Measure();
  const int32_t result = InitCommunication();
  programmer::Progress(100);
  job::single::SetOpen(result == 1);
  return result;
}

void SingleRun::ForgetConnection() {
  // Makes the next InitCommunication connect again. targetIdentified stays set, so within the same
  // run such a reconnection does not refill the fields or repeat the boxes.
  g_targetInitialised = 0;
}

int32_t SingleRun::InitCommunication() {
  // Steps can ask for the connection freely; one that already stands is reported as good without
  // touching the target.
  if (g_targetInitialised == 1) return 1;
  programmer::Say("SoC communication initialization.");
  programmer::Progress(0);
  int32_t result = Tgt_Connect();
  programmer::Ok(result);
  // Converts kHz to MHz: 26000 is shown as 26.00.
  Set_Field(FieldRole::kFrequency, Format("%6.2f", g_clockKhz / 1000.0));
  // A later connection in the same run stops here and returns the raw result, without changing
  // lamps or asking about the chip type.
  if (targetIdentified) return result;

  Set_Field(FieldRole::kTargetName, "");
  Set_Field(FieldRole::kTargetId, "");
  const bool boot = Boot_Device();
  std::string masterText;
  std::string slaveText;
  // A boot device's IDs are shown in the two IEEE fields, so both are emptied first. Each 32-bit
  // word is split into halves: 0x12345678 reads 1234-5678.
  if (boot) {
    masterText =
        Format("Master ID %4.4X-%4.4X", g_bootMasterIdWord >> 16, g_bootMasterIdWord & 0xFFFF);
    slaveText = Format("Slave %4.4X-%4.4X P:%4.4X-%4.4X", g_bootSlaveIdWord >> 16,
                       g_bootSlaveIdWord & 0xFFFF, g_bootPairingId >> 16, g_bootPairingId & 0xFFFF);
    Set_Field(FieldRole::kReadIeee, "");
    Set_Field(FieldRole::kIeee, "");
  }
  // Set before the outcome is looked at, so a failed first connection also counts and its box
  // appears once per run.
  targetIdentified = true;
  accessBlocked = false;
  const bool pair = Pair_Mode();
  const unsigned masterVersion = g_bootInfo[0][protocol::cc85xx::kInfoRevision];
  const unsigned slaveVersion = g_bootInfo[1][protocol::cc85xx::kInfoRevision];
  // Blocked access overrides whatever the connection returned: the result becomes 0, and
  // accessBlocked later selects the box that explains how to unblock the chip. The lamp shows not
  // done instead of failed.
  if (g_debugAccess == 2 && !boot) {
    Set_Lamp(LampRole::kConnect, LampState::kNotDone);
    if (pair) Set_Lamp(LampRole::kConnect, kSlaveTarget, LampState::kNotDone);
    accessBlocked = true;
    result = 0;
  } else if (pair) {
    if (result == 1) {
      Pair_Lamps(LampRole::kConnect, 1);
      Set_Field(FieldRole::kReadIeee, masterText);
      Set_Field(FieldRole::kIeee, slaveText);
      Set_Field(FieldRole::kTargetId, Format("%4.4X, %4.4X", masterVersion, slaveVersion));
    } else if (result < 500) {
      // Below 500 the result is read as flags, one for each chip that answered; codes from 500 up
      // are not taken apart and mark both as failed.
      const bool master = (result & kBootMasterOk) != 0;
      const bool slave = (result & kBootSlaveOk) != 0;
      // Folds the two flags into the codes Pair_Lamps takes: 1 for both, 16 for the master alone,
      // 32 for the slave alone and 0 for neither.
      Pair_Lamps(LampRole::kConnect, master && slave ? 1 : master ? 16 : slave ? 32 : 0);
      if (master) {
        Set_Field(FieldRole::kReadIeee, masterText);
        Set_Field(FieldRole::kTargetId, Format("%4.4X, ----", masterVersion));
      }
      if (slave) {
        Set_Field(FieldRole::kIeee, slaveText);
        Set_Field(FieldRole::kTargetId, Format("----, %4.4X", slaveVersion));
      }
    } else {
      Pair_Lamps(LampRole::kConnect, 0);
    }
  } else if (result == 1) {
    Set_Lamp(LampRole::kConnect, LampState::kPassed);
    if (boot) Set_Field(FieldRole::kTargetId, Format("%4.4X", masterVersion));
  } else {
    Set_Lamp(LampRole::kConnect, LampState::kFailed);
  }
  return ShowTargetResult(result);
}

// Hands the result back unchanged, except that it becomes 0 when the user declines to go on with a
// chip of another type.
int32_t SingleRun::ShowTargetResult(int32_t result) const {
  if (RunWindow* w = Run_Window()) {
    if (!Run_Stopping()) w->ShowDeviceInfoLine();
  }
  const bool boot = Boot_Device();
  // Also covers a pair that answered in part, so the name appears even though the connection as a
  // whole did not succeed.
  if (boot && result >= 1 && result <= 499) Set_Field(FieldRole::kTargetName, g_targetName);
  if (result == 1) {
    // Only AUTO PROGRAM asks about a different chip; a single step goes on without the question.
    if (autoProgram && g_chipMatch == 0) {
      const std::string text =
          std::string(
              "The target microcontroller type does not match selection:\r\n\r\n"
              "Selected microcontroller type: ") +
          g_selectedDevice.name + "\r\n\r\nTarget microcontroller type: " + g_targetName +
          "\r\n\r\nWould you like to continue anyway?";
      if (programmer::Ask(text, "Warning", ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return 0;
    }
    programmer::Progress(100);
    Set_Field(FieldRole::kTargetName, g_targetName);
    if (!boot) Set_Field(FieldRole::kTargetId, g_chipIdText);
    // The connection was what the requested steps were waiting for, so their lamps now change to
    // running.
    MovePending(kStepLamps, kMasterTarget, LampState::kRunning);
    if (Pair_Mode()) MovePending(kSlaveStepLamps, kSlaveTarget, LampState::kRunning);
    Redraw_Lamps();
    return result;
  }
  MovePending(kStepLamps, kMasterTarget, LampState::kNotDone);
  // Needs no test for pair mode, since only slave lamps that are waiting would change.
  MovePending(kSlaveStepLamps, kSlaveTarget, LampState::kNotDone);
  Redraw_Lamps();
  if (accessBlocked) {
    programmer::Ask(
        " Access to target devices is blocked !!! \r\n\r\n"
        "Access to target device can be unblocked when\r\n"
        "the whole flash memory would be erased.\r\n"
        "Please use the ERASE FLASH button to perform this action.\r\n",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
  } else {
    programmer::Say("  Target Microcontroller is not responding.\r\n");
    programmer::Ask(
        "Target Microcontroller is not responding!!! \r\n\r\n"
        "Please check the connection between the adapter and the target microcontroller.",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
  }
  return result;
}

// ----------------------------------------------------------------- finish

// After a run that passed: the target reset as the setup asks (the job's
// start of the application), and its application run for the setup's
// time (or left running).
void SingleRun::SupplyOn() {
  Tgt_Power(1);
}

void SingleRun::ToggleSupply() {
  Tgt_Vcc_Toggle_Reset();
}

void SingleRun::ResetPulse() {
  Tgt_Reset_Pulse();
}

bool SingleRun::SoftReset() {
  // Turns the target layer's code into yes or no; a result other than 1 counts as no soft reset.
  return Tgt_Soft_Reset() == 1;
}

bool SingleRun::Stopping() const {
  return Run_Stopping();
}

void SingleRun::SwitchOff() {
  Adapter_Release_Pins(g_setup.ReleaseIOstate);
  Tgt_Reset_Assert();
  Tgt_Power(0);
}

// The low 14 bits hold the result and kAllowStart is a flag beside them, so 1 | kAllowStart is
// still treated as passed. The return value is 1 whatever the outcome was.
int32_t SingleRun::Finish(int32_t result) {
  // A stopped run ends with the stop sequence alone.
  if (Run_Stopping()) {
    Note_Procedure_End(ProcedureEnd::kTerminated);
    return 1;
  }
  Note_Procedure_End(Procedure_End_Of(result & 0x3FFF));
  // The permission to unblock a chip lasts for one run, so the next one cannot inherit it.
  g_unblockPermission = 0;
  Delay_Ms(20);
  Step_Text("");
  const int32_t r = result & 0x3FFF;
  const bool allowStart = (result & kAllowStart) != 0;
  // The target keeps its supply only when three things hold together: the run passed, the setup's
  // start mode is 3 and the caller allowed a start. In the other cases it is switched off here,
  // before the outcome is shown.
  const bool keepRunning = r == 1 && g_setup.ApplicationStartEnable == 3 && allowStart;
  if (!keepRunning) {
    Adapter_Release_Pins(g_setup.ReleaseIOstate);
    Tgt_Power(0);
    Tgt_Reset_Assert();
  }
  // A run that never started its clock has no run time.
  const uint32_t runMs =
      RunTimeMs(Clock_Ms(), static_cast<double>(g_app.pausedMs.load()), kRunTimeCapMs);
  // This is the pass mark, so a cancelled run clears it just as a failed one does.
  g_codeValid = r == 1 ? 1 : 0;
  if (r == 1) {
    Set_Banner(BannerState::kPassed);
    Redraw_Lamps();
    SayEnd(job::End::kDone, runMs);
    // Comes after the run time was taken and the end line written, so the time the application
    // runs is not counted.
    if (g_setup.ApplicationStartEnable != 0 && allowStart) StartApplication();
  } else if (r == 15) {
    // A cancel by the user is not a failure: the banner returns to idle and no error sound is
    // played.
    Set_Banner(BannerState::kIdle);
    SayEnd(job::End::kTerminatedByUser, 0);
  } else if (r == 31) {
    Set_Banner(BannerState::kIdle);
    SayEnd(job::End::kTerminated, 0);
  } else {
    // Takes the remaining codes, including 0 and those from the adapter or connection.
    Set_Banner(BannerState::kFailed);
    SayEnd(job::End::kFailed, 0);
    Play_Run_Sound(2);
  }
  // A step the run never finished does not stay lit as running.
  if (RunWindow* w = Run_Window()) w->EndUnfinishedLamps();
  Redraw_Lamps();
  if (RunWindow* w = Run_Window()) {
    if (!Run_Stopping()) w->RefreshStatusPanel();
  }
  // Tested again because a stop can arrive after the check at the top, for example while the
  // application runs.
  if (!Run_Stopping()) Report_End_Run();
  StopClock();
  return 1;
}

}  // namespace programmer
