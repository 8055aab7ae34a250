#include "programmer/procedures_single.h"

#include <span>
#include <string>

#include "engine/boot/boot_family.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "platform/ui/types.h"
#include "programmer/adapter_selector.h"
#include "programmer/app_state.h"
#include "programmer/code_file_read.h"
#include "programmer/edition.h"
#include "programmer/frame.h"
#include "programmer/ieee_sn_list.h"
#include "programmer/log_file.h"
#include "programmer/main_dialog.h"
#include "programmer/pending.h"
#include "programmer/procedure_questions.h"
#include "programmer/result_sound.h"
#include "programmer/run_text.h"
#include "programmer/serial_dialogs.h"
#include "programmer/serial_number.h"
#include "programmer/steps.h"
#include "programmer/views.h"
#include "programmer/worker.h"

namespace programmer {

namespace {

namespace ui = platform::ui;
using job::LampRole;
using job::LampState;

int32_t g_lastRunResult = 0;

// NEXT's own procedure code.
constexpr int32_t kNextCode = 11;

// Every run starts without the pass mark of the run before it.
void BeginRun() {
  g_codeValid = 0;
  g_lastRunResult = 0;
}

void ResetLamps() {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ResetLamps();
}

void Repeat(int32_t code, const std::string& text) {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->SetRepeat(code, text);
}

void PrepareDevice() {
  Devtable_Apply_Target();
  Code_Build_Masks(g_autoProgramMode, 0);
}

int32_t Finish(int32_t result) {
  g_lastRunResult = result & 0x3FFF;
  FinishProcedure(result);
  return g_lastRunResult;
}

// The common frame of a single step: the run, then its result passed to
// the end of the run; nothing more when the run could not start.
template <typename Step>
int32_t RunStep(Step step) {
  if (StartProcedure() != 1) return 0;
  return Finish(step());
}

std::string LastChars(const std::string& text, size_t count) {
  return text.size() > count ? "..." + text.substr(text.size() - count) : text;
}

// Shows the next serial number and IEEE address that were just computed.
void RefreshPanel() {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ShowNextSerialValues();
}

// Ends AUTO PROGRAM before its steps ran; its lamps show that it did not
// pass. Kept so: the finish runs without a start (no connection, no run
// clock), so the banner, the sound and a script's FAILED still tell the
// outcome as they do for any other end.
int32_t EndAutoEarly(int32_t result) {
  Set_Run_Lamps(LampRole::kOverAll, LampState::kFailed);
  g_autoProgramMode = 0;
  g_unblockPermission = 0;
  g_overlapAnswered = 0;
  return Finish(result);
}

// The run fails before the erase when nothing of the code reaches the
// chip's flash, whatever the size question would be answered.
int32_t WriteReachesFlash() {
  Code_Build_Write_Image(1, 0);
  if (Code_Write_Reaches_Flash()) return 1;
  Say(kNoByteInFlashLine);
  Set_Lamp(LampRole::kErase, LampState::kFailed);
  Ask(kNoByteInFlashText, "Error", ui::MB_OK | ui::MB_ICONERROR);
  return 0;
}

}  // namespace

int32_t Last_Run_Result() {
  return g_lastRunResult;
}

// ------------------------------------------------------------ AUTO PROGRAM

namespace {

// The checks that end AUTO PROGRAM before its start: 1 to go on, else the
// result it ends with.
int32_t AutoProgramMayStart(bool snEdited) {
  if (CheckIeeeSnListNotEmpty(1) == 0) return 15;
  // A serial number that no longer fits its format is never written: the
  // run would give a number that repeats or reads back as erased.
  if (!snEdited && g_barcodeStart == 0 && Sn_Check_Next(1) == 0) return 0;
  if (Used_List_Check() == 0) return 0;

  Devtable_Apply_Target();
  if (Code_Build_Masks(1, 1) != 1) {
    Say("Serial Number or Model Text is defined\r\n"
        " in the active code space.\r\n"
        " Please check the serialization setup.\r\n");
    // Unattended, the overlap is never accepted: the image would lose code.
    const bool accepted =
        !Answers_Automatically() && Ask("Serial Number or Model Text location\r\n"
                                        "overlaps active code space.\r\n\r\n"
                                        "Please check the serialization setup.\r\n\r\n"
                                        "Would you like to continue writing process anyway?",
                                        "Error", ui::MB_YESNO | ui::MB_ICONERROR) == ui::IDYES;
    if (!accepted) return Answers_Automatically() ? 0 : 15;
    Code_Build_Masks(1, 0);
    g_overlapAnswered = 1;
    Say(" Writing procedure continue anyway .......\r\n");
  }
  if (Code_Check_Retain_Overlap() != 1) {
    const std::string lines =
        "The IEEE address, Serial Number or Model Data location\r\n"
        "is specified in the selected Retain Data space.\r\n"
        "Please disable serialization first..\r\n";
    Say(lines);
    Ask("The IEEE address, Serial Number or Model Data location\r\n"
        "is specified in the selected Retain Data space.\r\n\r\n"
        "Please disable serialization first..\r\n\r\n",
        "Error", ui::MB_OK | ui::MB_ICONWARNING);
    return 15;
  }
  if (Code_Check_Retain_Code() != 1) {
    const std::string lines =
        "Code data is located in the Retain Data space.\r\n"
        "Code data from the Retain Data space will be removed.\r\n";
    Say(lines);
    if (Ask(lines + "Would you like to continue writing process anyway?", "Error",
            ui::MB_YESNO | ui::MB_ICONERROR) != ui::IDYES) {
      return 15;
    }
  }
  return 1;
}

// The lamps of the steps AUTO PROGRAM is to run, waiting.
void ShowAutoProgramSteps(bool pair) {
  if (g_setup.EnableBlankCheck != 0) Set_Lamp(LampRole::kBlank, LampState::kPending);
  for (LampRole role : {LampRole::kErase, LampRole::kConnect, LampRole::kWrite, LampRole::kVerify,
                        LampRole::kChecksum}) {
    Set_Lamp(role, LampState::kPending);
  }
  if (g_setup.SerializationEnable != 0 || g_setup.ModelTextEnable != 0)
    Set_Lamp(LampRole::kSerial, LampState::kPending);
  if (pair) {
    Set_Lamp(LampRole::kBlank, LampState::kPending);
    for (LampRole role :
         {LampRole::kErase, LampRole::kBlank, LampRole::kWrite, LampRole::kVerify}) {
      Set_Lamp(role, kSlaveTarget, LampState::kPending);
    }
  }
  Redraw_Lamps();
}

// The start of the run, then the code file: read again when the setup
// asks for it, or asked for when none is loaded.
int32_t StartWithCode(bool pair) {
  int32_t r = StartProcedure();
  if (r != 1) return r;
  if (g_code.loaded == 1 && g_setup.CodeFileReload == 1) {
    int32_t reload = ReadCodeFile(CodeRead::kReload);
    if (reload == -1) {
      // The name is a project's: the code already loaded is programmed.
      g_setup.CodeFileReload = 0;
      if (!Run_Stopping()) Set_Box(BoxRole::kCodeFileReload, false);
      reload = 1;
    }
    if (pair) ReadCodeFile(CodeRead::kSlaveReload);
    if (reload != 1) r = reload == 0 ? 0 : reload;
  } else if (g_code.loaded != 1) {
    if (Open_Code_File_For_Run() == 1) {
      g_runStartMs = Clock_Ms();
      g_runClockStarted = 1;
      g_pausedMs = 0;
    } else {
      r = 0;
    }
  }
  return r;
}

// What reached the chip, for a run that is stopped on the way.
struct ChipWrites {
  bool writeRan = false;
  bool writeEnded = false;
  bool ieeeWritten = false;
};

// The steps of AUTO PROGRAM after a start that gave `r`.
int32_t AutoProgramSteps(int32_t r, ChipWrites& writes) {
  if (r == 1) r = ReadIeeeAddress(0);
  if (r == 1) r = SerialNumberStep(0);
  if (r == 1) r = WriteReachesFlash();
  if (r == 1) r = EraseStep(g_setup.FlashEraseModeIndex == 1 ? 1 : 0);
  if (r == 1) r = BlankCheckStep(0);
  if (r == 1) {
    writes.writeRan = true;
    r = WriteCodeStep();
    writes.writeEnded = r == 1;
  }
  if (r == 1) {
    r = WriteIeeeStep(0);
    writes.ieeeWritten = r == 1;
  }
  if (r == 1) r = VerifyStep();
  if (r == 1) r = ReadIeeeAddress(0);

  Redraw_Lamps();
  if (r == 1) {
    ReadBackTargetLabel();
    // A chip that was to be protected passes only when it is.
    r = WriteLockBitsStep();
  }
  return r;
}

// The log entry of a chip (of a pair) that AUTO PROGRAM ended with `result`.
void LogAutoProgram(int32_t result, bool pair) {
  Note_Log_Result(result);
  if (pair) {
    const uint32_t masterSum = Code_Checksum_Main(0);
    const uint32_t slaveSum = Code_Checksum_Main(1);
    Log_Write_Pair_Result(std::string(CurrentEdition().programName), result, masterSum, slaveSum,
                          Code_Count_Defined(0), Code_Count_Defined(1), g_targetName,
                          g_bootMasterIdWord, g_bootSlaveIdWord, g_bootPairingId, g_mainImagePath,
                          g_slaveImagePath);
    return;
  }
  const SerialNumbering& serial = Current_Serial();
  const std::string model = g_setup.SerializationEnable == 1 && g_setup.ModelTextEnable == 1
                                ? Model_Bytes_To_Text(g_setup.ModelDataType == 1,
                                                      g_setup.ModelTextSize, serial.modelReadBytes)
                                : std::string();
  Log_Write_Result(std::string(CurrentEdition().programName), result, Code_Checksum_Main(0),
                   Code_Count_Defined(0), g_targetName, serial.readText, serial.runIeee, model,
                   g_mainImagePath);
}

// After the log entry: a chip that passed is counted and its serial
// values used up; the next chip's values start as new ones, whatever the
// editor chose for this chip.
void AfterAutoProgram(int32_t result, RunWindow* window) {
  if (result == 1) {
    Play_Run_Sound(1);
    if (window != nullptr) window->CountDeviceDone();
    Serial_Device_Passed();
    if (window != nullptr) window->ClearEditFlags();
    RefreshPanel();
    CheckIeeeSnListNotEmpty(0);
  }
  if (window != nullptr) window->SetEditStates(2);
  Current_Serial().snSource = 2;
  Current_Serial().ieeeSource = 2;
}

}  // namespace

int32_t RunAutoProgram() {
  BeginRun();
  RunWindow* window = Run_Window();
  const bool pair = Pair_Mode();
  const bool snEdited = window != nullptr && window->SnEdited();
  const bool edited = snEdited || (window != nullptr && window->IeeeEdited());
  if (!edited && g_barcodeStart == 0) {
    g_autoProgramMode = 0;
    Sn_Next_Number();
    Ieee_Next_Address();
    RefreshPanel();
    CheckIeeeSnListNotEmpty(0);
  }
  ResetLamps();
  Set_Run_Lamps(LampRole::kOverAll, LampState::kRunning);
  g_unblockPermission = 1;
  g_autoProgramMode = 1;
  Repeat(1, "AUTO PROGRAM");
  if (const int32_t go = AutoProgramMayStart(snEdited); go != 1) return EndAutoEarly(go);
  ShowAutoProgramSteps(pair);

  ChipWrites writes;
  const int32_t r = AutoProgramSteps(StartWithCode(pair), writes);
  const LampState overall = r == 1 ? LampState::kPassed : LampState::kFailed;
  Set_Lamp(LampRole::kOverAll, overall);
  if (pair) Set_Lamp(LampRole::kOverAll, kSlaveTarget, overall);
  Redraw_Lamps();

  Finish(r | kAllowStart);
  g_autoProgramMode = 0;
  g_unblockPermission = 0;
  g_overlapAnswered = 0;
  if (Run_Stopping()) {
    // A stopped chip that already holds its serial number or IEEE address
    // keeps them to itself: they are recorded so no later chip gets them.
    const bool snWritten =
        g_snPrepared == 1 && writes.writeRan &&
        Serial_Range_Written(g_setup.SNStartAddress, g_code.serialCount, writes.writeEnded);
    Serial_Device_Stopped(snWritten, writes.ieeeWritten);
    return r;
  }
  const int32_t result = r & 0x3FFF;
  LogAutoProgram(result, pair);
  AfterAutoProgram(result, window);
  return result;
}

// ------------------------------------------------------------ single steps

// The single build's words for the erase question; its mode 2 erases the
// space the code file uses.
constexpr EraseQuestion kEraseQuestion = {
    "Would you like to erase all memory contents?  \r\n\r\n"
    "Please press:\r\n\r\n"
    "YES        -> to erase all memory contents.\r\n"
    "              (including flash lock protection).\r\n"
    "NO         -> to erase user defined memory space.\r\n"
    "CANCEL -> to abort this task.",
    " All memory will be erased\r\n", "\r\nWould you like to continue it?", 2};

int32_t RunEraseFlash() {
  BeginRun();
  ResetLamps();
  Repeat(3, "ERASE FLASH");
  Set_Run_Lamps(LampRole::kErase, LampState::kPending);
  const EraseChoice choice = Ask_Erase(kEraseQuestion);
  if (choice == EraseChoice::kAbort) return 0;
  const int32_t all = choice == EraseChoice::kAllMemory ? 1 : 0;
  PrepareDevice();
  if (all == 1) g_unblockPermission = 2;
  return RunStep([all] { return EraseStep(all); });
}

int32_t RunBlankCheck() {
  BeginRun();
  ResetLamps();
  Repeat(4, "BLANK CHECK");
  Set_Run_Lamps(LampRole::kBlank, LampState::kPending);
  PrepareDevice();
  return RunStep([] { return BlankCheckStep(1); });
}

int32_t RunWriteFlash() {
  BeginRun();
  if (!Ask_Write_Again(1)) return 0;
  ResetLamps();
  Repeat(5, "WRITE FLASH");
  Set_Run_Lamps(LampRole::kWrite, LampState::kPending);
  PrepareDevice();
  return RunStep([] { return WriteCodeStep(); });
}

int32_t RunVerifyFlash() {
  BeginRun();
  ResetLamps();
  Repeat(7, "VERIFY FLASH");
  Set_Run_Lamps(LampRole::kVerify, LampState::kPending);
  Set_Lamp(LampRole::kChecksum, LampState::kPending);
  PrepareDevice();
  return RunStep([] { return VerifyStep(); });
}

int32_t Read_Copy_Open_Saved(std::span<const BoxRole> codeBoxes) {
  Flash_View(true);
  if (g_copyFilePath.empty()) return 0;
  g_setup.BankedPlacementCode = 0;
  g_setup.TwoMCUEnable = 0;
  for (BoxRole box : codeBoxes) Set_Box(box, false);
  if (ReadCodeFile(CodeRead::kMain, g_copyFilePath) != 1) return 0;
  g_setup.FlashEraseModeIndex = 1;
  const bool serial = g_setup.SerializationEnable != 0;
  const bool model = g_setup.ModelTextEnable != 0;
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  if (RunWindow* w = Run_Window(); w != nullptr && !Run_Stopping()) w->RefreshStatusPanel();
  std::string text = "Contents of the Flash Memory has been saved in the file\r\n   ";
  text += LastChars(g_copyFilePath, 100);
  text +=
      "\r\nand opened as a current Code File.\r\n\r\n"
      "Note:\r\n"
      " * The [All Memory] option in [Write/Erase/Verify Address Range] has been selected.\r\n";
  if (serial) text += " * Serialization feature has been disabled.\r\n";
  if (model) text += " * Model/Group/Revision feature has been disabled.\r\n";
  text +=
      "\r\nPlease replace the original device with the new device.\r\n\r\n"
      "Please press 'OK' if it is done and then use the standard\r\n"
      "buttons like 'AUTOPROGRAM' to program the new device.\r\n";
  Ask(text, "Copy Flash", ui::MB_OK);
  return 1;
}

int32_t RunReadCopy() {
  BeginRun();
  ResetLamps();
  Repeat(8, "READ / COPY");
  Set_Lamp(LampRole::kRead, LampState::kPending);
  Devtable_Apply_Target();
  const int32_t all = Ask_Read_All_Memory();
  const int32_t result = RunStep([all] { return ReadMemoryStep(all); });
  if (result != 1 || Run_Stopping()) return result;
  constexpr BoxRole kCodeBoxes[] = {BoxRole::kBankedCode, BoxRole::kTwoMcu};
  Read_Copy_Open_Saved(kCodeBoxes);
  return result;
}

int32_t RunWriteSn() {
  BeginRun();
  if (!Ask_Write_Again(2)) return 0;
  ResetLamps();
  Devtable_Apply_Target();
  Repeat(6, "WRITE SN/Model");
  Set_Lamp(LampRole::kSerial, LampState::kPending);
  RunWindow* window = Run_Window();
  const bool snEdited = window != nullptr && window->SnEdited();
  if (!snEdited && g_barcodeStart == 0 && Sn_Check_Next(1) == 0) return 0;
  if (Used_List_Check() == 0) return 0;
  return RunStep([] { return SerialNumberStep(1); });
}

int32_t RunReadSn() {
  BeginRun();
  Devtable_Apply_Target();
  return RunStep([] { return ReadTargetLabel() & 1; });
}

int32_t RunReadIeee() {
  BeginRun();
  Devtable_Apply_Target();
  Set_Lamp(LampRole::kIeee, LampState::kRunning);
  return RunStep([] { return ReadIeeeAddress(1); });
}

int32_t RunWriteIeee() {
  BeginRun();
  const int32_t option = g_setup.IEEEAddressOption;
  g_setup.IEEEAddressOption = g_setup.ManualIEEEAddressOption;
  Devtable_Apply_Target();
  Set_Lamp(LampRole::kIeee, LampState::kRunning);
  const int32_t result = RunStep([] { return WriteIeeeStep(1); });
  g_setup.IEEEAddressOption = option;
  return result;
}

int32_t RunWriteLockBits() {
  BeginRun();
  const bool lock = Ask_Debug_Lock();
  Progress(0);
  int32_t result = 0;
  if (lock) {
    Progress(5);
    ResetLamps();
    Devtable_Apply_Target();
    if (StartProcedure() == 1) {
      const int32_t connected = InitTarget();
      // A run that could not connect ends like every other run: target
      // released and unpowered, the FAILED line written.
      result = Finish(connected == 1 ? WriteLockBitsStep() : connected);
    }
  }
  Progress(100);
  return result;
}

int32_t RunVerifyLockBits() {
  BeginRun();
  ResetLamps();
  Repeat(2, "Verify Lock status");
  Devtable_Apply_Target();
  return RunStep([] { return ConnectAndReportLockBits(1); });
}

int32_t RunNext() {
  ProcedureHost* host = dynamic_cast<ProcedureHost*>(g_mainDialog);
  const int32_t code = host != nullptr ? host->RepeatActionCode() : 0;
  // Repeat actions 1 to 8 are the procedure rows that set them (each
  // edition repeats its own procedures); any other code runs nothing.
  if (code < 1 || code > 8) return 0;
  for (const ProcedureRow& row : CurrentEdition().procedures) {
    if (row.repeatCode == code && row.code != kNextCode && row.run != nullptr) return row.run();
  }
  return 0;
}

void OnCompareCodeAndFlash() {
  if (Ask("Would you like to upload data from the target device first?", "Read memory",
          ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES) {
    BeginRun();
    ResetLamps();
    Set_Lamp(LampRole::kRead, LampState::kPending);
    Devtable_Apply_Target();
    RunStep([] { return ReadMemoryStep(1); });
  }
  Compare_Memory_View();
}

}  // namespace programmer
