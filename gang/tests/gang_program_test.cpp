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

namespace gang {
namespace {

const std::string kBin = std::string(YQD_BINARY_DIR) + "/bin/";
const std::string kExamples = std::string(YQD_SOURCE_DIR) + "/examples/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GangProgram : public ::testing::Test {
 protected:
  GangProgram() {
    char folder[] = "/tmp/yqd-gang-program-XXXXXX";
    folder_ = mkdtemp(folder);
  }
  ~GangProgram() override {
    if (!HasFailure()) {
      const std::string command = "rm -rf '" + folder_ + "'";
      if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder_;
    }
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // Runs Tervanx-CC in the test folder with no display on the example gang
  // bench; its exit status (-1 when it did not end within a minute of
  // real time, which only a hung program takes).
  int RunProgram(const std::string& arguments) {
    const std::string command = "cd '" + folder_ +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                "YQD_SIM='" +
                                kExamples + "gang_bench.txt' timeout 60 '" + kBin + "Tervanx-CC' " +
                                arguments + " 2>&1";
    output_.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -2;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe) != nullptr) output_ += chunk.data();
    const int status = pclose(pipe);
    if (!WIFEXITED(status)) return -3;
    return WEXITSTATUS(status) == 124 ? -1 : WEXITSTATUS(status);
  }

  std::string folder_;
  std::string output_;
};

TEST_F(GangProgram, TheExampleScriptRunsAutoProgramOverTheSixTargets) {
  EXPECT_EQ(RunProgram("-sf " + kExamples + "gang.cfg -cf " + kExamples + "cc2530-demo.hex -rf " +
                       kExamples + "gang.sf"),
            0)
      << output_;
  const std::string report = ReadFile(Path("report.txt"));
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
  EXPECT_EQ(ReadFile(Path("result.txt")), "PASSED\r\n\r\n\r\n") << report << output_;
  const std::string trace = ReadFile(Path("Trace-Scr.txt"));
  EXPECT_NE(trace.find("AUTOPROGRAM"), std::string::npos) << trace;
}

}  // namespace
}  // namespace gang
