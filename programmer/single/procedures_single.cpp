#include "programmer/single/procedures_single.h"

#include <span>
#include <string>

#include "engine/boot/boot_family.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "platform/ui/types.h"
#include "programmer/dialogs/adapter_selector.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/pending.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/log_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/procedure_questions.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"
#include "programmer/run/single_run.h"
#include "programmer/run/steps.h"
#include "programmer/run/worker.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/single/main_dialog.h"
#include "programmer/window/views.h"

namespace programmer {

namespace {

namespace ui = platform::ui;
using job::LampRole;
using job::LampState;

// The result the last procedure ended with: read after its run ended.
int32_t g_lastRunResult = 0;

// Every run starts with a state of its own (the worker's fresh run) and
// without the pass mark of the run before it.
SingleRun& BeginRun(job::Run& given) {
  g_codeValid = 0;
  g_lastRunResult = 0;
  return SingleRun::Of(given);
}

void ResetLamps() {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ResetLamps();
}

void PrepareDevice(const SingleRun& run) {
  Devtable_Apply_Target();
  Code_Build_Masks(run.autoProgram ? 1 : 0, 0);
}

int32_t Finish(SingleRun& run, int32_t result) {
  g_lastRunResult = result & 0x3FFF;
  run.Finish(result);
  return g_lastRunResult;
}

// The common frame of a single step: the run, then its result passed to
// the end of the run; nothing more when the run could not start.
template <typename Step>
int32_t RunStep(SingleRun& run, Step step) {
  if (run.Start() != 1) return 0;
  return Finish(run, step(run));
}

// Ends AUTO PROGRAM before its steps ran; its lamps show that it did not
// pass. Kept so: the finish runs without a start (no connection, no run
// clock), so the banner, the sound and a script's FAILED still tell the
// outcome as they do for any other end.
int32_t EndAutoEarly(SingleRun& run, int32_t result) {
  Set_Run_Lamps(LampRole::kOverAll, LampState::kFailed);
  run.autoProgram = false;
  g_unblockPermission = 0;
  run.overlapAccepted = false;
  return Finish(run, result);
}

}  // namespace

// ------------------------------------------------------------ AUTO PROGRAM

namespace {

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

// The checks that end AUTO PROGRAM before its start: 1 to go on, else the
// result it ends with.
int32_t AutoProgramMayStart(SingleRun& run, bool snEdited) {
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
    run.overlapAccepted = true;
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
    Show_Next_Serial_Values();
    CheckIeeeSnListNotEmpty(0);
  }
  if (window != nullptr) window->SetEditStates(2);
  Current_Serial().snSource = 2;
  Current_Serial().ieeeSource = 2;
}

}  // namespace

int32_t SingleRun::CodeFileForRun() {
  bool chosen = false;
  const int32_t r = Code_File_For_Run(pair, &chosen);
  if (chosen) StartClock(Clock_Ms());
  return r;
}

// The single programmer's rungs: its code file, the serial number, the
// code reaching the flash; the erase of all memory when the setup's erase
// mode says so; a record of what reached the chip. The serial number goes
// to the chip in the code's write, on no rung of its own.
int32_t SingleRun::Climb(job::Rung rung) {
  switch (rung) {
    case job::Rung::kCodeFile:
      return CodeFileForRun();
    case job::Rung::kSerial:
      return SerialNumber(0);
    case job::Rung::kReachesFlash:
      return WriteReachesFlash();
    case job::Rung::kErase:
      return Erase(g_setup.FlashEraseModeIndex == 1 ? 1 : 0);
    case job::Rung::kWrite: {
      writeRan = true;
      const int32_t r = Write();
      writeEnded = r == 1;
      return r;
    }
    case job::Rung::kWriteIeee: {
      const int32_t r = WriteIeee(0);
      ieeeWritten = r == 1;
      return r;
    }
    default:
      return job::Run::Climb(rung);
  }
}

void SingleRun::LadderEnd() {
  rungsPassed = true;
  Redraw_Lamps();
  ReadBackLabel();
}

int32_t Last_Run_Result() {
  return g_lastRunResult;
}

int32_t RunAutoProgram(job::Run& given) {
  SingleRun& run = BeginRun(given);
  RunWindow* window = Run_Window();
  const bool pair = Pair_Mode();
  run.pair = pair;
  const bool snEdited = window != nullptr && window->SnEdited();
  const bool edited = snEdited || (window != nullptr && window->IeeeEdited());
  if (!edited && g_barcodeStart == 0) {
    run.autoProgram = false;
    Sn_Next_Number();
    Ieee_Next_Address();
    Show_Next_Serial_Values();
    CheckIeeeSnListNotEmpty(0);
  }
  ResetLamps();
  Set_Run_Lamps(LampRole::kOverAll, LampState::kRunning);
  g_unblockPermission = 1;
  run.autoProgram = true;
  Set_Repeat(1, "AUTO PROGRAM");
  if (const int32_t go = AutoProgramMayStart(run, snEdited); go != 1) return EndAutoEarly(run, go);
  ShowAutoProgramSteps(pair);

  int32_t r = run.Start();
  if (r == 1) r = run.Ladder();
  if (!run.rungsPassed) Redraw_Lamps();
  const LampState overall = r == 1 ? LampState::kPassed : LampState::kFailed;
  Set_Lamp(LampRole::kOverAll, overall);
  if (pair) Set_Lamp(LampRole::kOverAll, kSlaveTarget, overall);
  Redraw_Lamps();

  Finish(run, r | kAllowStart);
  run.autoProgram = false;
  g_unblockPermission = 0;
  run.overlapAccepted = false;
  if (Run_Stopping()) {
    // A stopped chip that already holds its serial number or IEEE address
    // keeps them to itself: they are recorded so no later chip gets them.
    const bool snWritten =
        run.snPrepared && run.writeRan &&
        Serial_Range_Written(g_setup.SNStartAddress, g_code.serialCount, run.writeEnded);
    Serial_Device_Stopped(snWritten, run.ieeeWritten);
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

int32_t RunEraseFlash(job::Run& given) {
  SingleRun& run = BeginRun(given);
  ResetLamps();
  Set_Repeat(3, "ERASE FLASH");
  Set_Run_Lamps(LampRole::kErase, LampState::kPending);
  const EraseChoice choice = Ask_Erase(kEraseQuestion);
  if (choice == EraseChoice::kAbort) return 0;
  const int32_t all = choice == EraseChoice::kAllMemory ? 1 : 0;
  PrepareDevice(run);
  if (all == 1) g_unblockPermission = 2;
  return RunStep(run, [all](SingleRun& started) { return started.Erase(all); });
}

int32_t RunBlankCheck(job::Run& given) {
  SingleRun& run = BeginRun(given);
  ResetLamps();
  Set_Repeat(4, "BLANK CHECK");
  Set_Run_Lamps(LampRole::kBlank, LampState::kPending);
  PrepareDevice(run);
  return RunStep(run, [](SingleRun& started) { return started.BlankCheck(1); });
}

int32_t RunWriteFlash(job::Run& given) {
  SingleRun& run = BeginRun(given);
  if (!Ask_Write_Again(1)) return 0;
  ResetLamps();
  Set_Repeat(5, "WRITE FLASH");
  Set_Run_Lamps(LampRole::kWrite, LampState::kPending);
  PrepareDevice(run);
  return RunStep(run, [](SingleRun& started) { return started.Write(); });
}

int32_t RunVerifyFlash(job::Run& given) {
  SingleRun& run = BeginRun(given);
  ResetLamps();
  Set_Repeat(7, "VERIFY FLASH");
  Set_Run_Lamps(LampRole::kVerify, LampState::kPending);
  Set_Lamp(LampRole::kChecksum, LampState::kPending);
  PrepareDevice(run);
  return RunStep(run, [](SingleRun& started) { return started.Verify(); });
}

int32_t RunReadCopy(job::Run& given) {
  SingleRun& run = BeginRun(given);
  ResetLamps();
  Set_Repeat(8, "READ / COPY");
  Set_Lamp(LampRole::kRead, LampState::kPending);
  Devtable_Apply_Target();
  const int32_t all = Ask_Read_All_Memory();
  const int32_t result = RunStep(run, [all](SingleRun& started) { return started.Read(all); });
  if (result != 1 || Run_Stopping()) return result;
  constexpr BoxRole kCodeBoxes[] = {BoxRole::kBankedCode, BoxRole::kTwoMcu};
  Read_Copy_Open_Saved(kCodeBoxes);
  return result;
}

int32_t RunWriteSn(job::Run& given) {
  SingleRun& run = BeginRun(given);
  if (!Ask_Write_Again(2)) return 0;
  ResetLamps();
  Devtable_Apply_Target();
  Set_Repeat(6, "WRITE SN/Model");
  Set_Lamp(LampRole::kSerial, LampState::kPending);
  RunWindow* window = Run_Window();
  const bool snEdited = window != nullptr && window->SnEdited();
  if (!snEdited && g_barcodeStart == 0 && Sn_Check_Next(1) == 0) return 0;
  if (Used_List_Check() == 0) return 0;
  return RunStep(run, [](SingleRun& started) { return started.SerialNumber(1); });
}

int32_t RunReadSn(job::Run& given) {
  SingleRun& run = BeginRun(given);
  Devtable_Apply_Target();
  return RunStep(run, [](SingleRun& started) { return started.ReadLabel() & 1; });
}

int32_t RunReadIeee(job::Run& given) {
  SingleRun& run = BeginRun(given);
  Devtable_Apply_Target();
  Set_Lamp(LampRole::kIeee, LampState::kRunning);
  return RunStep(run, [](SingleRun& started) { return started.ReadIeee(1); });
}

int32_t RunWriteIeee(job::Run& given) {
  SingleRun& run = BeginRun(given);
  const ManualIeeeOption manual;
  Devtable_Apply_Target();
  Set_Lamp(LampRole::kIeee, LampState::kRunning);
  return RunStep(run, [](SingleRun& started) { return started.WriteIeee(1); });
}

int32_t RunWriteLockBits(job::Run& given) {
  SingleRun& run = BeginRun(given);
  const bool lock = Ask_Debug_Lock();
  Progress(0);
  int32_t result = 0;
  if (lock) {
    Progress(5);
    ResetLamps();
    Devtable_Apply_Target();
    if (run.Start() == 1) {
      const int32_t connected = run.Connect();
      // A run that could not connect ends like every other run: target
      // released and unpowered, the FAILED line written.
      result = Finish(run, connected == 1 ? run.WriteLock() : connected);
    }
  }
  Progress(100);
  return result;
}

int32_t RunVerifyLockBits(job::Run& given) {
  SingleRun& run = BeginRun(given);
  ResetLamps();
  Set_Repeat(2, "Verify Lock status");
  Devtable_Apply_Target();
  return RunStep(run, [](SingleRun& started) { return started.ConnectAndReportLockBits(1); });
}

void OnCompareCodeAndFlash() {
  if (Ask("Would you like to upload data from the target device first?", "Read memory",
          ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES) {
    SingleRun own;
    SingleRun& run = BeginRun(own);
    ResetLamps();
    Set_Lamp(LampRole::kRead, LampState::kPending);
    Devtable_Apply_Target();
    RunStep(run, [](SingleRun& started) { return started.Read(1); });
  }
  Compare_Memory_View();
}

}  // namespace programmer
