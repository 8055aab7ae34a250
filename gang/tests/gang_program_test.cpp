// Tervanx-CC started with -rf and no display on the example gang bench:
// the start-up command runs the script, whose AUTOPROGRAM runs the gang
// procedure over the six targets (target 4's stuck bit fails it alone),
// whose IF DONE sees the gang's pass mark, and the program ends by itself.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
  EXPECT_EQ(RunProgram("-sf " + kExamples + "gang.cfg -cf " + kExamples + "cc2530-demo.hex -rf " +
                       kExamples + "gang.sf"),
            0)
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

}  // namespace
}  // namespace gang
