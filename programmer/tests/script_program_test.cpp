// Quelvane-CC started with -rf and no display, on the simulated bench: the
// script runs unattended and the program ends by itself, whatever the
// script does (an error, a message box nobody can answer, a programming
// run that calls the sample control library).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/pending.h"
#include "programmer/startup/startup.h"
#include "programmer/tests/program_folder.h"

namespace programmer {
namespace {

// Starts the built program as a separate process in a folder of its own and judges it from
// outside: by its exit status, its output and the files it leaves. The fixture writes the bench
// description and a setup file, each test adds its script, and RunProgram waits for the end and
// returns the status. The trace file shows which lines ran, and files saved by the script itself
// show which branch was reached.
const std::string kCodeFile = std::string(YQD_SOURCE_DIR) + "/examples/cc2530-demo.hex";

using testing::kProgramBin;
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Puts the same bench and setup into the folder of each test. The base class supplies the folder,
// the file helpers and the captured output.
class ScriptProgram : public testing::ProgramFolder {
 protected:
  ScriptProgram() {
    // The save entry makes the bench leave the chip's flash in flash-after.hex, which the
    // programming test compares with the code file.
    Write("bench.txt",
          "adapter serial=20041234 type=8 firmware=current\n"
          "target chip=CC2530F256 ieee=0x00124B0001020304 save=flash-after.hex\n");
    Write("cc2530.cfg", "MCU_name\tCC2530F256\r\nPowerFromPODEnable\t1\r\nVcc_in_mV\t3300\r\n");
  }

  // Runs Quelvane-CC in the test folder on its bench.
  int RunProgram(const std::string& arguments) {
    // The base name must be spelled out: this one-argument method hides the base's three-argument
    // one, and an unqualified call would not compile.
    return ProgramFolder::RunProgram("Quelvane-CC", "bench.txt", arguments);
  }
};

TEST_F(ScriptProgram, AnErroneousScriptEndsAndTheProgramCloses) {
  Write("bad.sf", "TRACEON\r\nPAUSE 10\r\nRETURN\r\nAUTOPROGRAM\r\n");
  EXPECT_EQ(RunProgram("-rf bad.sf"), kExitScriptError) << output_;
  EXPECT_NE(output_.find("\"Script file command ERROR\" answered Cancel"), std::string::npos)
      << output_;
  EXPECT_NE(output_.find("     !!! ERROR: return without call "), std::string::npos) << output_;
  const std::string trace = testing::Read_Whole_File(Path("Trace-Scr.txt"));
  EXPECT_NE(trace.find("[002]   RETURN\r\n     !!! ERROR: return without call \r\n"
                       "          Program terminated.\r\n"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("[003]   AUTOPROGRAM\r\n---"), std::string::npos) << trace;
  EXPECT_NE(trace.find("=================== END ======================"), std::string::npos);
}

TEST_F(ScriptProgram, AMessageBoxThatNobodyCanAnswerEndsTheScript) {
  // The box is answered No for want of a display, and the script has a branch for No. The run must
  // end all the same, so went-on.txt must not appear.
  Write("box.sf",
        "TRACEON\r\nMESSAGEBOX YESNO\r\n\"Insert the next board\"\r\nIF BUTTONNO GOTO no\r\n"
        ">no\r\nMESSAGE\r\n\"went on\"\r\nSAVEMSG went-on.txt\r\n");
  EXPECT_EQ(RunProgram("-rf box.sf"), kExitTerminated) << output_;
  EXPECT_NE(output_.find("Message box \"Line [001]\" answered No (no display to show it):"),
            std::string::npos)
      << output_;
  const std::string trace = testing::Read_Whole_File(Path("Trace-Scr.txt"));
  EXPECT_NE(trace.find("Insert the next board"), std::string::npos) << trace;
  EXPECT_NE(trace.find("!!! Script ended: a message box could not be answered"), std::string::npos)
      << trace;
  EXPECT_FALSE(Exists(Path("went-on.txt")));
}

TEST_F(ScriptProgram, AnUnreadableScriptDoesNotRun) {
  EXPECT_EQ(RunProgram("-rf missing.sf"), kExitScriptError) << output_;
  EXPECT_NE(output_.find("Script File Open or Read Error\n\nmissing.sf"), std::string::npos)
      << output_;
  EXPECT_FALSE(Exists(Path("Trace-Scr.txt")));
}

TEST_F(ScriptProgram, AutoProgramThenTheControlLibraryAndTheProgramCloses) {
  // The script names the library without a folder and with the ending .dll, so the .so file is put
  // beside the script under the same base name.
  ASSERT_EQ(system(("cp '" + kProgramBin + "Nexctl.so' '" + Path("Nexctl.so") + "'").c_str()), 0);
  Write("program.sf",
        "TRACEON\r\n"
        "AUTOPROGRAM\r\n"
        "SAVEREPORT report.txt\r\n"
        "OPENDLLFILE Nexctl.dll\r\n"
        "FCONTROL 1 0\r\n"
        "IF CONTROL 1 CALL unit\r\n"
        "IF DONE GOTO passed\r\n"
        "MESSAGE\r\n\"failed\"\r\nSAVEMSG result.txt\r\nEND\r\n"
        ">passed\r\n"
        "MESSAGE\r\n\"passed\"\r\nSAVEMSG result.txt\r\nEND\r\n"
        ">unit\r\n"
        "MESSAGE\r\n\"unit switched on\"\r\nSAVEMSG unit.txt\r\n"
        "RETURN\r\n");
  EXPECT_EQ(RunProgram("-sf cc2530.cfg -cf " + kCodeFile + " -rf program.sf"), 0) << output_;
  // The message line ends with its own CR LF, and saving adds two more, hence three in a row.
  EXPECT_EQ(testing::Read_Whole_File(Path("unit.txt")), "unit switched on\r\n\r\n\r\n");
  const std::string trace = testing::Read_Whole_File(Path("Trace-Scr.txt"));
  EXPECT_NE(trace.find("[004]   FCONTROL 1 0\r\n[005]   IF CONTROL 1 CALL unit\r\n[016] >unit\r\n"),
            std::string::npos)
      << trace;
  EXPECT_TRUE(Exists(Path("report.txt")));

  // Both branches write result.txt, so its text tells which one was taken. The saved report is
  // printed on failure to show where programming stopped.
  EXPECT_EQ(testing::Read_Whole_File(Path("result.txt")), "passed\r\n\r\n\r\n") << testing::Read_Whole_File(Path("report.txt"));
  // srec_cmp compares the data at each address, so the two hex files may differ in record length
  // or order and still count as equal.
  const std::string compare =
      "srec_cmp '" + kCodeFile + "' -intel '" + Path("flash-after.hex") + "' -intel";
  EXPECT_EQ(system(compare.c_str()), 0) << "the chip's flash differs from the code file";
  EXPECT_TRUE(Exists(Path("config.ini"))) << "config.ini was not written on the way out";
}

}  // namespace
}  // namespace programmer
