// Quelvane-CC run as a production line runs it: no display, a script (or
// none), the simulated bench. Whatever goes wrong, the program ends by
// itself, says why on the standard error and tells the outcome in its exit
// status; a run that passes keeps its standard error free of the
// toolkit's and the bench clock's notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/files/project_file.h"
#include "programmer/tests/program_folder.h"

namespace programmer {
namespace {

const std::string kExamples = std::string(YQD_SOURCE_DIR) + "/examples/";
const std::string kDemoSetup = kExamples + "cc2530-demo.cfg";
const std::string kDemoCode = kExamples + "cc2530-demo.hex";

constexpr char kOneAdapter[] =
    "adapter serial=20041234 type=8 firmware=current\n"
    "target chip=CC2530F256 ieee=0x00124B0001020304 save=flash.hex\n";
constexpr char kSerialKeys[] =
    "SerializationEnable\t\t1\r\nSNDispFormatIndex\t\t3\r\nSNMemFormatIndex\t\t0\r\n"
    "SNStartAddress\t\t0x3E800\r\nSN_increment\t\t0x1\r\nSNExistWarnEn\t\t1\r\n";

struct Case {
  const char* name;
  const char* bench;      // a bench file of the test folder; "-": one that does not exist
  std::string arguments;  // the command line
  int status;
  std::vector<std::string> said;  // on the standard error, in this order
  const char* where = "";         // the working folder, in the test folder
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class Unattended : public testing::ProgramFolder, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    Write("one.txt", kOneAdapter);
    Write("empty.txt", "");
    Write("badline.txt", "adapter serial=20041234 type=8\nwhatever comes here\n");
    Write("stuck.txt",
          "adapter serial=20041234 type=8 firmware=current\n"
          "target chip=CC2530F256 stuck=0x0000:0x01:0\n");
    Write("serial.cfg", testing::Read_Whole_File(kDemoSetup) + kSerialKeys);
    Write("erase-by-code.cfg",
          testing::Read_Whole_File(kDemoSetup) + "FlashEraseModeIndex\t\t2\r\n");
    Write("autoprogram.sf", "AUTOPROGRAM\r\n");
    Write("twice.sf", "AUTOPROGRAM\r\nAUTOPROGRAM\r\n");
    Write("erase.sf", "ERASEFLASH\r\n");
    Write("unknown.sf", "; a comment, then a blank line\r\n\r\nTRACEON\r\nFROBNICATE 3\r\nEND\r\n");
    Write("box.sf", "MESSAGEBOX OKCANCEL\r\n\"Insert the next board\"\r\nAUTOPROGRAM\r\n");
    // A blank chip fails the verification; the script programs it then.
    Write("recovers.sf",
          "VERIFYFLASH\r\nIF FAILED GOTO program\r\nEND\r\n>program\r\nAUTOPROGRAM\r\n");
    std::filesystem::create_directories(Path("garbled"));
    Write("garbled/config.ini", "\x01\x02 garbage\r\n=== MCU_name\r\nVccIndex\r\n");
    std::filesystem::create_directories(Path("emptyini"));
    Write("emptyini/config.ini", "");
    std::filesystem::create_directories(Path("oneline"));
    Write("oneline/config.ini", "\x01\x02 garbage\r\n=== MCU_name\r\nVcc_in_mV zz\r\n");
    Write("empty.hex", "");
    Write("nolist.txt", "00124B0000000001\r\n");
    Write("loadcfg.sf", "LOADCFGFILE nonexist.cfg\r\nAUTOPROGRAM\r\n");
    Write("loadcode.sf", "LOADCODEFILE empty.hex\r\nAUTOPROGRAM\r\n");
    Write("loadsn.sf", "LOADSNFILE nolist.txt\r\nAUTOPROGRAM\r\n");
    std::filesystem::create_directories(Path("folder/config.ini"));
    Edition_Install(&kQuelvaneEdition);
    WriteProject("locked.QVCCprj", kProjectPassword);
    WriteProject("plain.QVCCprj", kProjectAnyPc);
  }

  void WriteProject(const std::string& name, int32_t mode) {
    ProjectSaveRequest request;
    request.programKeyword = "QVChipcon";
    request.programName = "Quelvane-CC";
    request.mode = mode;
    if (mode == kProjectPassword) request.projectKeyText = "secret";
    ASSERT_EQ(Project_File_Write(Path(name), request), 1);
  }
};

TEST_P(Unattended, EndsSaysWhyAndTellsTheOutcome) {
  const Case& c = GetParam();
  const std::string bench = std::string(c.bench) == "-" ? Path("no-such-bench.txt") : Path(c.bench);
  const int status = RunProgramApart("Quelvane-CC", bench, c.arguments, c.where);
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_EQ(status, c.status) << errors_;
  ExpectErrors(c.said);
}

// Without a display and without a script nothing can run: one line, and
// the program ends at once.
TEST_F(Unattended, WithoutAScriptSaysSoInOneLine) {
  const std::string line =
      "Quelvane-CC: no display (DISPLAY or WAYLAND_DISPLAY) and no script (-rf): nothing to run\n";
  for (const std::string& arguments :
       std::vector<std::string>{"", "--help", "--version", "-sf " + kDemoSetup}) {
    EXPECT_EQ(RunProgramApart("Quelvane-CC", Path("one.txt"), arguments), kExitStartupFailure)
        << arguments;
    EXPECT_EQ(errors_, line) << arguments;
  }
}

// A config.ini that could not be loaded at start-up is not written over
// when the program closes.
TEST_F(Unattended, AConfigIniThatFailsToLoadIsLeftAsItIs) {
  for (const std::string where : {"garbled", "emptyini", "folder"}) {
    const std::string path = Path(where + "/config.ini");
    const std::string before =
        std::filesystem::is_directory(path) ? std::string() : testing::Read_Whole_File(path);
    EXPECT_EQ(RunProgramApart("Quelvane-CC", Path("one.txt"), "-rf ../autoprogram.sf", where),
              kExitStartupFailure)
        << where;
    if (std::filesystem::is_directory(path)) continue;
    EXPECT_EQ(testing::Read_Whole_File(path), before) << where;
  }
}

const std::string kDemoRun = "-sf " + kDemoSetup + " -cf " + kDemoCode;
const std::string kNoAdapter = "Programming adapter has not been detected.";
const std::string kNotRun = "Quelvane-CC: start-up failed without a display; the script is not run";

INSTANTIATE_TEST_SUITE_P(
    Runs, Unattended,
    ::testing::Values(
        // Faults at start-up: said, and the script is not run.
        Case{"NoAdapter",
             "empty.txt",
             kDemoRun + " -rf autoprogram.sf",
             kExitStartupFailure,
             {kNoAdapter, kNotRun}},
        Case{"AdapterNotOnTheBus",
             "one.txt",
             "-yqd 99999999 " + kDemoRun + " -rf autoprogram.sf",
             kExitStartupFailure,
             {"Cannot find YQD Adapter SN: 99999999", kNotRun}},
        Case{"MissingCodeFile",
             "one.txt",
             "-sf " + kDemoSetup + " -cf nonexist.hex -rf box.sf",
             kExitStartupFailure,
             {"Open File or Read File Error\n\nnonexist.hex", kNotRun}},
        Case{"MissingSetupFile",
             "one.txt",
             "-sf nonexist.cfg -cf " + kDemoCode + " -rf box.sf",
             kExitStartupFailure,
             {"Open File or Read File Error\n\nnonexist.cfg", kNotRun}},
        Case{"ConfigIniThatCannotBeRead",
             "one.txt",
             "-cf " + kDemoCode + " -rf ../box.sf",
             kExitStartupFailure,
             {"Open File or Read File Error", "config.ini", kNotRun},
             "folder"},
        Case{"BenchWithABadLine",
             "badline.txt",
             kDemoRun + " -rf autoprogram.sf",
             kExitStartupFailure,
             {"line 2", kNoAdapter, kNotRun}},
        Case{"NoBenchFile",
             "-",
             kDemoRun + " -rf autoprogram.sf",
             kExitStartupFailure,
             {"no-such-bench.txt", kNoAdapter, kNotRun}},
        Case{"PasswordProject",
             "one.txt",
             "-prj locked.QVCCprj -rf autoprogram.sf",
             kExitStartupFailure,
             {"Dialog \"Password\" answered Cancel (no display to show it)", kNotRun}},
        Case{"ScriptWithAProject",
             "one.txt",
             "-prj plain.QVCCprj -rf autoprogram.sf",
             kExitStartupFailure,
             {"Quelvane-CC: a project runs no script (-rf)"}},
        // The modals of the procedures: answered Cancel, and the run ends as
        // the procedure does after a Cancel.
        Case{"AutoProgramWithoutCode",
             "one.txt",
             "-sf " + kDemoSetup + " -rf autoprogram.sf",
             kExitFailed,
             {"File dialog \"Open Code File\" answered Cancel (no display to show it)",
              "autoprogram.sf:1: AUTOPROGRAM: nobody could answer (no display): the script ends"}},
        Case{"EraseByCodeWithoutCode",
             "one.txt",
             "-sf erase-by-code.cfg -rf erase.sf",
             kExitFailed,
             {"File dialog \"Open Code File\" answered Cancel", "erase.sf:1: ERASEFLASH: "}},
        // A config.ini with no line it can use is a start-up failure, as
        // one that cannot be read; it is left as it is (below).
        Case{"GarbledConfigIni",
             "one.txt",
             "-rf ../autoprogram.sf",
             kExitStartupFailure,
             {"Open File or Read File Error", "config.ini", "The file holds no setup line.",
              kNotRun},
             "garbled"},
        Case{"EmptyConfigIni",
             "one.txt",
             "-rf ../autoprogram.sf",
             kExitStartupFailure,
             {"Open File or Read File Error", "config.ini", "The file is empty.", kNotRun},
             "emptyini"},
        // One line a key takes (its value read as 0) makes a setup: the run
        // fails then (the target gets no supply).
        Case{"ConfigIniWithOneKeyLine",
             "one.txt",
             "-rf ../autoprogram.sf",
             kExitFailed,
             {"Quelvane-CC: the last procedure failed (exit status 1)\n"},
             "oneline"},
        Case{"ListThatHoldsNoList",
             "one.txt",
             kDemoRun + " -nf nolist.txt -rf autoprogram.sf",
             kExitStartupFailure,
             {"Open File or Read File Error\n\nnolist.txt", kNotRun}},
        // A script's load that fails ends the script on its message.
        Case{"ScriptLoadsAMissingSetup",
             "one.txt",
             kDemoRun + " -rf loadcfg.sf",
             kExitScriptError,
             {"loadcfg.sf:1: LOADCFGFILE nonexist.cfg: Open File or Read File Error nonexist.cfg"}},
        Case{"ScriptLoadsAnEmptyCodeFile",
             "one.txt",
             kDemoRun + " -rf loadcode.sf",
             kExitScriptError,
             {"loadcode.sf:1: LOADCODEFILE empty.hex: The Code File empty.hex holds no code."}},
        Case{"ScriptLoadsAFileThatIsNoList",
             "one.txt",
             kDemoRun + " -rf loadsn.sf",
             kExitScriptError,
             {"loadsn.sf:1: LOADSNFILE nolist.txt: Open File or Read File Error nolist.txt The "
              "file holds no IEEE address or serial number list."}},
        Case{"SerialNumberEditor",
             "one.txt",
             "-sf serial.cfg -cf " + kDemoCode + " -rf twice.sf",
             kExitTerminated,
             {"Dialog \"IEEE Address & Serial Number Editor\" answered Cancel",
              "twice.sf:2: AUTOPROGRAM: "}},
        Case{"ScriptMessageBox",
             "one.txt",
             kDemoRun + " -rf box.sf",
             kExitTerminated,
             {"Message box \"Line [000]\" answered Cancel (no display to show it):\n"
              "Insert the next board",
              "box.sf:1: MESSAGEBOX OKCANCEL: "}},
        // Scripts that ran or could not.
        Case{"MissingScript",
             "one.txt",
             kDemoRun + " -rf nonexist.sf",
             kExitScriptError,
             {"Script File Open or Read Error\n\nnonexist.sf"}},
        Case{"UnknownCommand",
             "one.txt",
             kDemoRun + " -rf unknown.sf",
             kExitScriptError,
             {"unknown.sf:4: FROBNICATE 3: unknow command ",
              "!!! ERROR: unknow command \n          Program terminated."}},
        Case{"FailedAutoProgram",
             "stuck.txt",
             kDemoRun + " -rf autoprogram.sf",
             kExitFailed,
             {"Quelvane-CC: the last procedure failed (exit status 1)\n"}},
        Case{"FailedThenPassed", "one.txt", kDemoRun + " -rf recovers.sf", kExitPassed, {}},
        Case{"Passes", "one.txt", kDemoRun + " -rf autoprogram.sf", kExitPassed, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace programmer
