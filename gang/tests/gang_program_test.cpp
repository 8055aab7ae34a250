// Tervanx-CC started with -rf and no display on the example gang bench:
// the start-up command runs the script, whose AUTOPROGRAM runs the gang
// procedure over the six targets (target 4's stuck bit fails it alone),
// whose IF DONE sees the gang's pass mark, and the program ends by itself.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "programmer/edition/exit_status.h"
#include "programmer/tests/program_folder.h"

namespace gang {
namespace {

const std::string kExamples = std::string(YQD_SOURCE_DIR) + "/examples/";

using programmer::testing::Read_Whole_File;

class GangProgram : public programmer::testing::ProgramFolder {
 protected:
  // Runs Tervanx-CC in the test folder on the example gang bench.
  int RunProgram(const std::string& arguments) {
    return ProgramFolder::RunProgram("Tervanx-CC", kExamples + "gang_bench.txt", arguments);
  }
};

TEST_F(GangProgram, TheExampleScriptRunsAutoProgramOverTheSixTargets) {
  // One failed target fails the procedure, and the run says so.
  EXPECT_EQ(RunProgram("-sf " + kExamples + "gang.cfg -cf " + kExamples + "cc2530-demo.hex -rf " +
                       kExamples + "gang.sf"),
            programmer::kExitFailed)
      << output_;
  const std::string report = Read_Whole_File(Path("report.txt"));
  for (int t = 1; t <= 6; ++t) {
    EXPECT_NE(report.find("   Target # " + std::to_string(t) + " ..... done"), std::string::npos)
        << t << "\n"
        << report;
  }
  // Target 4's stuck bit fails its verification alone; the others pass.
  EXPECT_NE(report.find("Verifying check sum ...................... failed\r\n -------- D O N E "
                        "--- ( run time ="),
            std::string::npos)
      << report;
  EXPECT_EQ(Read_Whole_File(Path("result.txt")), "PASSED\r\n\r\n\r\n") << report << output_;
  const std::string trace = Read_Whole_File(Path("Trace-Scr.txt"));
  EXPECT_NE(trace.find("AUTOPROGRAM"), std::string::npos) << trace;
}

// Six targets that all pass, with serial numbers counted on from the used
// list and the log on: the script's AUTOPROGRAM passes, every target gets
// its own consecutive serial number, its log entry and its used-list line.
TEST_F(GangProgram, SixPassingTargetsEachGetTheirSerialNumberLogEntryAndLine) {
  std::string bench = "adapter serial=20041234 type=8 firmware=gang vtarget=3300\n";
  for (int p = 1; p <= 6; ++p) bench += "target port=" + std::to_string(p) + " chip=CC2530F256\n";
  Write("six.txt", bench);
  Write("six.cfg", Read_Whole_File(kExamples + "gang.cfg") +
                       "SerializationEnable\t\t1\r\nSNDispFormatIndex\t\t3\r\n"
                       "SNMemFormatIndex\t\t0\r\nSNStartAddress\t\t0x3E800\r\n"
                       "SN_increment\t\t0x1\r\nSNExistWarnEn\t\t0\r\n"
                       "IEEE_SN_FileName\t\tused.txt\r\n");
  Write("used.txt", "0000000000000000 \tF3 \t00099 \t..\r\n");
  Write("prefer.ini", "LogFileEnable\t\t1\r\nLogFileName\t\t\tgang-log\r\n");
  EXPECT_EQ(ProgramFolder::RunProgram(
                "Tervanx-CC", Path("six.txt"),
                "-sf six.cfg -cf " + kExamples + "cc2530-demo.hex -rf " + kExamples + "gang.sf"),
            0)
      << output_;
  const std::string report = Read_Whole_File(Path("report.txt"));
  EXPECT_EQ(Read_Whole_File(Path("result.txt")), "PASSED\r\n\r\n\r\n") << report << output_;
  EXPECT_NE(report.find("Verifying check sum ...................... done\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find(" -------- D O N E "), std::string::npos) << report;
  // Consecutive serial numbers, one per target, each in its own line.
  const std::string used = Read_Whole_File(Path("used.txt"));
  size_t at = 0;
  for (int t = 1; t <= 6; ++t) {
    const std::string sn = "0010" + std::to_string(t - 1);
    EXPECT_NE(report.find("   Writing SN:  p" + std::to_string(t) + "  " + sn), std::string::npos)
        << report;
    at = used.find("\tF3 \t" + sn + " \t", at);
    EXPECT_NE(at, std::string::npos) << sn << "\n" << used;
    if (at == std::string::npos) break;
  }
  size_t lines = 0;
  for (size_t nl = used.find("\r\n"); nl != std::string::npos; nl = used.find("\r\n", nl + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 7u) << used;
  // One log entry per target, every one passed.
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().filename().string().rfind("gang-log", 0) == 0) {
      log += Read_Whole_File(entry.path().string());
    }
  }
  size_t entries = 0;
  for (size_t e = log.find("  MCU:  CC2530F256"); e != std::string::npos;
       e = log.find("  MCU:  CC2530F256", e + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 6u) << log;
  EXPECT_EQ(log.find("FAIL"), std::string::npos) << log;
}

}  // namespace
}  // namespace gang
