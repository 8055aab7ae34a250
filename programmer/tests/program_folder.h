// A programmer program started as a process in a fresh folder under /tmp,
// with no display and a simulated bench: the folder (kept when the test
// failed), files written into it, and the program's exit status and
// output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace programmer::testing {

inline const std::string kProgramBin = std::string(YQD_BINARY_DIR) + "/bin/";

inline std::string Read_Whole_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramFolder : public ::testing::Test {
 protected:
  ProgramFolder() {
    char folder[] = "/tmp/yqd-program-XXXXXX";
    folder_ = mkdtemp(folder);
  }
  ~ProgramFolder() override {
    if (!HasFailure()) {
      const std::string command = "rm -rf '" + folder_ + "'";
      if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder_;
    }
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // Runs `program` (a name in the build's bin folder) in the test folder
  // with no display on the bench file `bench`; gives its exit status (-1
  // when it did not end within a minute of real time, which only a hung
  // program takes) and keeps what it printed in output_.
  int RunProgram(const std::string& program, const std::string& bench,
                 const std::string& arguments) {
    return Run(program, bench, arguments, " 2>&1");
  }

  // The same with the standard error kept apart, in errors_ (output_ gets
  // the standard output alone).
  // `where` is the folder it runs in, inside the test folder (empty: the
  // test folder itself).
  int RunProgramApart(const std::string& program, const std::string& bench,
                      const std::string& arguments, const std::string& where = "") {
    const std::string errors = Path(".stderr");
    const int status = Run(program, bench, arguments, " 2>'" + errors + "'", where);
    errors_ = Read_Whole_File(errors);
    return status;
  }

  // The standard error of the last RunProgramApart holds each of `said`,
  // in this order, and none of the notes that the toolkit and the bench
  // clock make about themselves.
  void ExpectErrors(const std::vector<std::string>& said) {
    size_t at = 0;
    for (const std::string& text : said) {
      const size_t found = errors_.find(text, at);
      EXPECT_NE(found, std::string::npos) << "not said (in this order): " << text << "\n"
                                          << errors_;
      if (found != std::string::npos) at = found + text.size();
    }
    for (const char* noise :
         {"QStandardPaths", "XDG_RUNTIME_DIR", "propagateSizeHints", "qt.qpa", "sim clock"}) {
      EXPECT_EQ(errors_.find(noise), std::string::npos) << noise << "\n" << errors_;
    }
  }

  std::string folder_;
  std::string output_;
  std::string errors_;

 private:
  int Run(const std::string& program, const std::string& bench, const std::string& arguments,
          const std::string& redirect, const std::string& where = "") {
    const std::string command = "cd '" + (where.empty() ? folder_ : Path(where)) +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                "-u XDG_RUNTIME_DIR YQD_SIM='" +
                                bench + "' timeout 60 '" + kProgramBin + program + "' " +
                                arguments + redirect;
    output_.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -2;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe) != nullptr) output_ += chunk.data();
    const int status = pclose(pipe);
    if (!WIFEXITED(status)) return -3;
    return WEXITSTATUS(status) == 124 ? -1 : WEXITSTATUS(status);
  }
};

}  // namespace programmer::testing
