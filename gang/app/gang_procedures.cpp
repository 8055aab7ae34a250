#include "gang/app/gang_procedures.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_views.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"
#include "job/roles.h"
#include "platform/ui/dialog.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/procedure_rows.h"
#include "programmer/edition/report.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/log_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/procedure_questions.h"
#include "programmer/run/steps.h"
#include "programmer/run/worker.h"
#include "programmer/script/script.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"
#include "programmer/window/views.h"

namespace gang {

namespace {

namespace ui = platform::ui;
using programmer::Ask;
using programmer::Run_Stopping;

// Every run starts without the pass mark of the run before it.
GangRun& BeginRun(job::Run& given) {
  programmer::g_codeValid = 0;
  return GangRun::Of(given);
}

// A start that failed ends the procedure: its banner stays.
int32_t EndFailedStart(GangRun& run) {
  g_gangRun.runningProcedure = 0;
  g_gangRun.lockStep = 0;
  programmer::g_codeValid = 0;
  run.StopClock();
  if (!Run_Stopping()) programmer::Report_End_Run();
  return 0;
}

// The frame of a single step: the start, the step, the end of the run.
template <typename Step>
int32_t RunStep(GangRun& run, Step step) {
  if (run.Start() != 1) return EndFailedStart(run);
  return run.Finish(step(run));
}

void Prepare(int32_t check) {
  Devtable_Apply_Target();
  Code_Build_Masks(check, 0);
}

// Every lamp off, then the row of `role` waiting.
void Pending(GangRun& run, job::LampRole role) {
  run.lamps.ResetAll();
  run.Row(role, job::LampState::kPending);
}

// The frame of a step over the code's pages: its repeat action, every
// lamp off and the row of `role` waiting, the device and the page masks
// applied (`check` 1: the pages to verify too), then the step in its run.
template <typename Step>
int32_t RunPagedStep(GangRun& run, int32_t repeat, const char* text, job::LampRole role,
                     int32_t check, Step step) {
  programmer::Set_Repeat(repeat, text);
  Pending(run, role);
  Prepare(check);
  return RunStep(run, step);
}

// The log entry of every enabled target after AUTO PROGRAM: a pass only
// where the Over All lamp shows one (the run passed and so did the
// target).
void LogTargets(bool runPassed) {
  const std::string program(programmer::CurrentEdition().programName);
  const uint32_t sum = Code_Checksum_Main(0);
  const int32_t size = Code_Count_Defined(0);
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] != 1) continue;
    const int32_t pass = runPassed && g_gangState.overall[t] == 1 ? 1 : 0;
    programmer::Note_Log_Result(pass);
    // The model text is the one written to all targets.
    const std::string model =
        g_setup.SerializationEnable == 1 && g_setup.ModelTextEnable == 1
            ? programmer::Model_Bytes_To_Text(g_setup.ModelDataType == 1, g_setup.ModelTextSize,
                                              g_code.modelBytes)
            : std::string();
    programmer::Log_Write_Result(program, pass, sum, size, g_selectedDevice.name,
                                 Gang_Label_Text(t), g_gangIeeeRead[static_cast<size_t>(t)], model,
                                 programmer::g_mainImagePath);
  }
}

}  // namespace

int32_t Gang_Count_Passed(int32_t passed) {
  if (Run_Stopping()) return 0;
  GangWindow* window = Gang_Window();
  if (window == nullptr) return 0;
  window->CountDevicesDone(passed);
  return window->Balance();
}

// ------------------------------------------------------------ the rows

namespace {

// Where a gang row differs from the programmers' row it comes from: the
// row's code, the shared row's code, the resource caption (empty: the same) and
// the run function. The buttons are the gang window's
// (Gang_Procedure_Button).
struct GangRow {
  int32_t code;
  int32_t singleCode;
  std::string_view caption;
  programmer::ProcedureFn run;
};

constexpr std::array<GangRow, 14> kGangRows = {{
    {1, 1, {}, RunGangWriteLockBits},
    {2, 2, "AUTO PROG.", RunGangAutoProgram},
    {3, 3, {}, RunGangVerifyLockBits},
    {4, 4, {}, RunGangEraseFlash},
    {5, 5, {}, RunGangBlankCheck},
    {6, 6, {}, RunGangWriteFlash},
    {7, 7, {}, RunGangWriteSn},
    {8, 8, {}, RunGangVerifyFlash},
    {9, 9, {}, RunGangReadCopy},
    {10, 10, {}, programmer::RunScript},
    {11, 11, {}, programmer::RunNext},
    {12, 12, {}, RunGangReadSn},
    // The captions restored after these runs are the shared rows'
    // ("Read IEEE", "Write IEEE").
    {13, 14, "Read IEEE Addr.", RunGangReadIeee},
    {14, 13, "Write IEEE Addr.", RunGangWriteIeee},
}};

constexpr std::array<programmer::ProcedureRow, 14> Derive_Gang_Rows() {
  std::array<programmer::ProcedureRow, 14> rows{};
  for (size_t i = 0; i < kGangRows.size(); ++i) {
    const GangRow& gang = kGangRows[i];
    for (const programmer::ProcedureRow& single : programmer::kProcedureRows) {
      if (single.code == gang.singleCode) rows[i] = single;
    }
    rows[i].code = gang.code;
    rows[i].run = gang.run;
    if (const int button = Gang_Procedure_Button(gang.code); button != 0) rows[i].buttonId = button;
    if (!gang.caption.empty()) rows[i].caption = gang.caption;
  }
  return rows;
}

}  // namespace

constexpr std::array<programmer::ProcedureRow, 14> kTervanxProcedures = Derive_Gang_Rows();

// ------------------------------------------------------------ AUTO PROGRAM

int32_t RunGangAutoProgram(job::Run& given) {
  GangRun& run = BeginRun(given);
  // The list read again, the next values numbered, and the checks that
  // stop the run before any target is touched.
  const int32_t ready = Gang_Serial_Before_Auto_Program();
  programmer::Show_Next_Serial_Values();
  if (ready != 1) return 0;
  programmer::Set_Repeat(1, "AUTO PROGRAM");
  const int32_t passedRun = run.AutoProgram();
  if (Run_Stopping()) {
    // Targets that may already hold their serial number or IEEE address
    // keep them to themselves: they are recorded, so that no later target
    // gets the same values.
    Gang_Serial_Record_Stopped(run.IeeeSent());
    return passedRun;
  }
  // Ended before its start: no target was touched, nothing is recorded.
  if (run.EndedEarly()) return passedRun;
  LogTargets(passedRun == 1);
  const int32_t passed = passedRun == 1 ? run.overall & 15 : 0;
  if (passed > 0) {
    programmer::Play_Run_Sound(programmer::kSoundPassed);
    Gang_Count_Passed(passed);
    Gang_Serial_After_Auto_Program(true);
    programmer::Show_Next_Serial_Values();
  }
  return passedRun;
}

// ------------------------------------------------------------ single steps

// The gang build's words for the erase question; its mode 3 erases the
// space the code file uses.
constexpr programmer::EraseQuestion kEraseQuestion = {
    "Would you like to erase all memory contents?  \r\n\r\n"
    "Please press:\r\n\r\n"
    "YES        -> to erase all memory contents\r\n"
    "              (including flash lock protection).\r\n"
    "NO         -> to erase user defined memory space.\r\n"
    "CANCEL -> to abort this task.",
    " All memory will be erased.\r\n", "Would you like to continue it?", 3};

int32_t RunGangEraseFlash(job::Run& given) {
  GangRun& run = BeginRun(given);
  programmer::Set_Repeat(3, "ERASE FLASH");
  Pending(run, job::LampRole::kErase);
  const programmer::EraseChoice choice = programmer::Ask_Erase(kEraseQuestion);
  if (choice == programmer::EraseChoice::kAbort) return 0;
  const int32_t all = choice == programmer::EraseChoice::kAllMemory ? 1 : 0;
  Prepare(0);
  if (all == 1) g_gangRun.runningProcedure = kRunningEraseAll;
  const int32_t result = RunStep(run, [all](GangRun& started) { return started.Erase(all); });
  g_gangRun.runningProcedure = 0;
  programmer::g_app.writtenSinceErase = 0;
  return result;
}

int32_t RunGangBlankCheck(job::Run& given) {
  return RunPagedStep(BeginRun(given), 4, "BLANK CHECK", job::LampRole::kErase, 0,
                      [](GangRun& started) { return started.BlankCheck(true); });
}

int32_t RunGangWriteFlash(job::Run& given) {
  GangRun& run = BeginRun(given);
  if (!programmer::Ask_Write_Again(1)) return 0;
  return RunPagedStep(run, 5, "WRITE FLASH", job::LampRole::kWrite, 1,
                      [](GangRun& started) { return started.Write(); });
}

int32_t RunGangWriteSn(job::Run& given) {
  GangRun& run = BeginRun(given);
  if (!programmer::Ask_Write_Again(2)) return 0;
  if (programmer::Used_List_Check() == 0) return 0;
  programmer::Set_Repeat(6, "WRITE SN/Model");
  run.lamps.ResetAll();
  run.Show();
  Devtable_Apply_Target();
  // The labels are read from the connected targets.
  return RunStep(run, [](GangRun& started) {
    if (started.Connect() != 1) return 0;
    const int32_t r = PrepareSnGang(1);
    // The serial and IEEE entry fields of the enabled targets refreshed
    // once, from what the preparation and its editor left.
    started.ShowSerialFields();
    return r;
  });
}

int32_t RunGangVerifyFlash(job::Run& given) {
  return RunPagedStep(BeginRun(given), 7, "VERIFY FLASH", job::LampRole::kWrite, 1,
                      [](GangRun& started) { return started.Verify(); });
}

int32_t RunGangReadCopy(job::Run& given) {
  GangRun& run = BeginRun(given);
  if (programmer::Boot_Device()) return 0;
  programmer::Set_Repeat(8, "READ / COPY");
  run.lamps.ResetAll();
  run.Show();
  Devtable_Apply_Target();
  const int32_t all = programmer::Ask_Read_All_Memory();
  const int32_t result = RunStep(run, [all](GangRun& started) { return started.ReadFlash(all); });
  Gang_Views_Mark_Read_Targets();
  if (result != 1 || Run_Stopping()) return result;
  // The flash view shows one target at a time ("#1".."#6"): its "Copy"
  // saves the selected target's memory, which then becomes the code file.
  constexpr programmer::BoxRole kCodeBoxes[] = {programmer::BoxRole::kBankedCode};
  if (programmer::Read_Copy_Open_Saved(kCodeBoxes) == 1 && !Run_Stopping()) {
    if (programmer::RunWindow* w = programmer::Run_Window()) w->ShowSpeedAndMemoryOption();
  }
  return result;
}

int32_t RunGangReadForViews() {
  GangRun run(Gang_Shown());
  BeginRun(run);
  if (programmer::Boot_Device()) return 0;
  run.lamps.ResetAll();
  run.Show();
  Devtable_Apply_Target();
  const int32_t result = RunStep(run, [](GangRun& started) { return started.ReadFlash(1); });
  Gang_Views_Mark_Read_Targets();
  return result;
}

int32_t RunGangReadSn(job::Run& given) {
  GangRun& run = BeginRun(given);
  Devtable_Apply_Target();
  return RunStep(run, [](GangRun& started) { return started.ReadLabels(1) & 1; });
}

int32_t RunGangReadIeee(job::Run& given) {
  GangRun& run = BeginRun(given);
  Devtable_Apply_Target();
  return RunStep(run, [](GangRun& started) { return started.ReadIeee(1); });
}

int32_t RunGangWriteIeee(job::Run& given) {
  GangRun& run = BeginRun(given);
  const programmer::ManualIeeeOption manual;
  Devtable_Apply_Target();
  return RunStep(run, [](GangRun& started) { return started.WriteIeee(1); });
}

int32_t RunGangWriteLockBits(job::Run& given) {
  GangRun& run = BeginRun(given);
  if (programmer::Boot_Device()) return 0;
  if (!programmer::Ask_Debug_Lock()) return 0;
  Pending(run, job::LampRole::kLock);
  Prepare(0);
  return RunStep(run, [](GangRun& started) { return started.WriteLock(); });
}

int32_t RunGangVerifyLockBits(job::Run& given) {
  GangRun& run = BeginRun(given);
  programmer::Set_Repeat(2, "Verify Debug Enable");
  run.lamps.ResetAll();
  run.Show();
  Devtable_Apply_Target();
  return RunStep(run, [](GangRun& started) { return started.ReportLockBits(); });
}

}  // namespace gang
