// Tervanx-CC run with no display on the gang bench: start-up faults, the
// gang's modals and the outcome of its procedures end the run by
// themselves, are said on the standard error and come back as the exit
// status; one failed target fails the procedure.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gang/app/gang_dialogs.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_serial.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/files/project_file.h"
#include "programmer/edition/report.h"
#include "programmer/tests/program_folder.h"

namespace gang {
namespace {

// Runs the program as a separate process against a described bench and compares its exit status
// and standard error with what each case expects. SetUp fills the test folder with benches,
// setups, scripts and a locked project, and the table of cases names those files in its arguments.
// RunProgramApart returns the status and leaves the error text in errors_, which ExpectErrors and
// the failure messages use. The last test stays in the test process and opens the gang's dialogs
// directly, with the no-display mark set in the shared application state.
const std::string kExamples = std::string(YQD_SOURCE_DIR) + "/examples/";
// Loads the example setup and code file; a case adds its own options and script after it. It is
// built from kExamples, which has to be defined above it.
const std::string kGangRun = "-sf " + kExamples + "gang.cfg -cf " + kExamples + "cc2530-demo.hex";
// Expected after the cause whenever a fault at start-up keeps a given script from being run.
const std::string kNotRun = "Tervanx-CC: start-up failed without a display; the script is not run";

// One run of the program and its expected outcome. The bench name is resolved with Path, so it has
// to be a file that SetUp writes.
struct Case {
  const char* name;
  const char* bench;  // a bench file of the test folder
  std::string arguments;
  int status;
  std::vector<std::string> said;  // on the standard error, in this order
};

// GoogleTest finds this overload through the namespace of Case and prints the short name in place
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Serves TEST_P and TEST_F alike. GetParam works in the TEST_P body alone, so SetUp and the plain
// test must not call it.
class GangUnattended : public programmer::testing::ProgramFolder,
                       public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    std::string six = "adapter serial=20041234 type=8 firmware=gang vtarget=3300\n";
    // One line for each port from 1 to 6, so each target of the gang has a chip to answer.
    for (int p = 1; p <= 6; ++p) six += "target port=" + std::to_string(p) + " chip=CC2530F256\n";
    Write("six.txt", six);
    Write("empty.txt", "");
    // The keys are added straight after the copied text with no line break first, so gang.cfg has
    // to end with one or its last line would merge with SerializationEnable.
    Write("serial.cfg", programmer::testing::Read_Whole_File(kExamples + "gang.cfg") +
                            "SerializationEnable\t\t1\r\nSNDispFormatIndex\t\t3\r\n"
                            "SNMemFormatIndex\t\t0\r\nSNStartAddress\t\t0x3E800\r\n"
                            "SN_increment\t\t0x1\r\nSNExistWarnEn\t\t1\r\n");
    Write("autoprogram.sf", "AUTOPROGRAM\r\n");
    Write("twice.sf", "AUTOPROGRAM\r\nAUTOPROGRAM\r\n");
    Write("unknown.sf", "TRACEON\r\n\r\nGOTO nowhere\r\n");
    // Looks partly like a setup, with a known key behind other characters and another key without
    // a value, but no line may count as a setup line.
    Write("garbled.cfg", "\x01\x02 garbage\r\n=== MCU_name\r\nVccIndex\r\n");
    // A bare address without the other columns must be refused as a list, both by the -nf option
    // and by LOADSNFILE.
    Write("nolist.txt", "00124B0000000001\r\n");
    Write("loadcfg.sf", "LOADCFGFILE garbled.cfg\r\nAUTOPROGRAM\r\n");
    Write("loadsn.sf", "LOADSNFILE nolist.txt\r\nAUTOPROGRAM\r\n");
    programmer::Edition_Install(&kTervanxEdition);
    programmer::ProjectSaveRequest request;
    request.programKeyword = "TXChipcon";
    request.programName = "Tervanx-CC";
    request.mode = programmer::kProjectPassword;
    request.projectKeyText = "gang";
    // A fatal failure here keeps the test body from running, so no case starts without its
    // project.
    ASSERT_EQ(programmer::Project_File_Write(Path("locked.TXCCprj"), request), 1);
  }
};

TEST_P(GangUnattended, EndsSaysWhyAndTellsTheOutcome) {
  const Case& c = GetParam();
  const int status = RunProgramApart("Tervanx-CC", Path(c.bench), c.arguments);
  // -1 stands for a program that did not end, so it is ruled out before the status is compared
  // with the expected one.
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_EQ(status, c.status) << errors_;
  ExpectErrors(c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GangUnattended,
    ::testing::Values(
        Case{"Version",
             "six.txt",
             "--version",
             programmer::kExitStartupFailure,
             {"Tervanx-CC: no display (DISPLAY or WAYLAND_DISPLAY) and no script (-rf): nothing "
              "to run\n"}},
        Case{"EmptyBench",
             "empty.txt",
             kGangRun + " -rf autoprogram.sf",
             programmer::kExitStartupFailure,
             {"Programming adapter has not been detected.", kNotRun}},
        Case{"AdapterNotOnTheBus",
             "six.txt",
             "-yqd 99999999 " + kGangRun + " -rf autoprogram.sf",
             programmer::kExitStartupFailure,
             {"Cannot find YQD Adapter SN: 99999999", kNotRun}},
        Case{"PasswordProject",
             "six.txt",
             "-prj locked.TXCCprj -rf autoprogram.sf",
             programmer::kExitStartupFailure,
             {"Dialog \"Password\" answered Cancel (no display to show it)", kNotRun}},
        Case{"AutoProgramWithoutCode",
             "six.txt",
             "-sf " + kExamples + "gang.cfg -rf autoprogram.sf",
             programmer::kExitFailed,
             {"File dialog \"Open Code File\" answered Cancel (no display to show it)",
              "autoprogram.sf:1: AUTOPROGRAM: nobody could answer"}},
        Case{"SerialNumberEditor",
             "six.txt",
             "-sf serial.cfg -cf " + kExamples + "cc2530-demo.hex -rf twice.sf",
             programmer::kExitTerminated,
             {"Dialog \"IEEE Address & Serial Number Editor\" answered Cancel",
              "twice.sf:2: AUTOPROGRAM: "}},
        Case{"UnknownLabel",
             "six.txt",
             kGangRun + " -rf unknown.sf",
             programmer::kExitScriptError,
             {"unknown.sf:3: GOTO nowhere: unknow label "}},
        // A load that fails: at start-up it is a start-up failure, in a
        // script it ends the script on the load's message.
        Case{"SetupThatHoldsNoSetup",
             "six.txt",
             "-sf garbled.cfg -rf autoprogram.sf",
             programmer::kExitStartupFailure,
             {"Open File or Read File Error\n\ngarbled.cfg\n\nThe file holds no setup line.",
              kNotRun}},
        Case{"ListThatHoldsNoList",
             "six.txt",
             kGangRun + " -nf nolist.txt -rf autoprogram.sf",
             programmer::kExitStartupFailure,
             {"Open File or Read File Error\n\nnolist.txt", kNotRun}},
        Case{"ScriptLoadsAGarbledSetup",
             "six.txt",
             kGangRun + " -rf loadcfg.sf",
             programmer::kExitScriptError,
             {"loadcfg.sf:1: LOADCFGFILE garbled.cfg: Open File or Read File Error garbled.cfg "
              "The file holds no setup line."}},
        Case{"ScriptLoadsAFileThatIsNoList",
             "six.txt",
             kGangRun + " -rf loadsn.sf",
             programmer::kExitScriptError,
             {"loadsn.sf:1: LOADSNFILE nolist.txt: Open File or Read File Error nolist.txt"}},
        Case{"Passes", "six.txt", kGangRun + " -rf autoprogram.sf", programmer::kExitPassed, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// On the example bench target 4 has a stuck bit: the other five pass, and
// the procedure, with one target failed, fails.
TEST_F(GangUnattended, OneFailedTargetFailsTheRun) {
  // The bench comes from the examples folder by its full path, unlike the cases above, whose
  // benches lie in the test folder.
  EXPECT_EQ(RunProgramApart("Tervanx-CC", kExamples + "gang_bench.txt",
                            kGangRun + " -rf " + kExamples + "gang.sf"),
            programmer::kExitFailed)
      << errors_;
  EXPECT_NE(errors_.find("Tervanx-CC: the last procedure failed (exit status 1)\n"),
            std::string::npos)
      << errors_;
}

// The gang's own modals, without a display: none is shown, each is
// answered Cancel and said in the report.
TEST(GangUnattendedModals, NoneIsShownAndEachIsAnsweredCancel) {
  // This test has no fixture, so it resets the shared state itself, here and again at the end.
  // Otherwise noDisplay would stay set for later tests in the same process.
  programmer::App_State_Reset();
  programmer::Edition_Install(&kTervanxEdition);
  // Declared ahead of ScopedBackend, so it is destroyed after it and outlives the time it is in
  // use.
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  programmer::g_app.noDisplay = 1;
  // Lambdas that capture nothing convert to plain function pointers, and their bodies drop the
  // result of Gang_Open_Sn_Editor so that it fits the void type.
  const struct {
    const char* name;
    void (*open)();
  } kinds[] = {
      {"speed", [] { Gang_Speed_Dialog(); }},
      {"reset options", [] { Gang_Device_Reset_Dialog(); }},
      {"memory options", [] { Gang_Memory_Options_Dialog(); }},
      {"serial-number editor", [] { Gang_Open_Sn_Editor(); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Without clearing, the text left by the first dialog would satisfy the check for the ones
    // after it.
    programmer::Report_Clear_All();
    kind.open();
    EXPECT_NE(programmer::Report_Text().find("answered Cancel (no display to show it)"),
              std::string::npos)
        << programmer::Report_Text();
  }
  // The backend could have run the dialogs, so an empty list shows that Cancel was given before a
  // modal was opened.
  EXPECT_TRUE(ui.ModalsRun().empty());
  // The editor's Cancel also has to leave its mark in the serial state, not just a line in the
  // report.
  EXPECT_EQ(g_gangSerial.editCancelled, 1);
  programmer::App_State_Reset();
}

}  // namespace
}  // namespace gang
