// The call demonstrations as programs: each in a folder of its own with
// its selector, the API library and the bus library beside it, fed a file
// on its standard input, on the simulated bench that YQD_SIM names. The
// transcripts are compared byte for byte with the golden files (run times
// masked), and the chips' flash, saved by the bench when the program
// ends, with the code file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "calldemo/tests/golden.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = std::string(YQD_BINARY_DIR) + "/bin/";
using calldemo_golden::kCodeFile;
using calldemo_golden::Masked;
const std::string& kGolden = calldemo_golden::kFolder;

struct DemoBuild {
  const char* program;
  const char* selector;
  const char* api;       // the API library as the selector's instance 1 finds it
  const char* golden;    // the golden files' stem
};
const DemoBuild kSingle = {"QuelvaneCC-CallDemo", "QuelvaneCC-YQDsel.so", "QuelvaneCC-YQD1.so", "single"};
const DemoBuild kGang = {"TervanxCC-CallDemo", "TervanxCC-YQDsel.so", "TervanxCC-YQD1.so", "gang"};

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Intel HEX records to bytes by address.
std::map<uint32_t, uint8_t> Hex_Bytes(const std::string& text) {
  std::map<uint32_t, uint8_t> bytes;
  uint32_t base = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<uint32_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const uint32_t count = byte(0);
    const uint32_t address = byte(1) << 8 | byte(2);
    const uint32_t type = byte(3);
    if (type == 0) {
      for (uint32_t i = 0; i < count; ++i) bytes[base + address + i] = static_cast<uint8_t>(byte(4 + i));
    } else if (type == 2) {
      base = (byte(4) << 8 | byte(5)) << 4;
    } else if (type == 4) {
      base = (byte(4) << 8 | byte(5)) << 16;
    }
  }
  return bytes;
}

// The flash a bench saved holds the code file's bytes and is erased
// elsewhere.
void Expect_Flash_Holds_Code(const std::string& saved) {
  const auto code = Hex_Bytes(Read_File(kCodeFile));
  const auto flash = Hex_Bytes(Read_File(saved));
  ASSERT_FALSE(code.empty());
  ASSERT_FALSE(flash.empty()) << saved;
  int wrong = 0;
  for (const auto& [address, value] : code) {
    const auto at = flash.find(address);
    if ((at == flash.end() ? 0xFF : at->second) != value) ++wrong;
  }
  for (const auto& [address, value] : flash) {
    if (!code.contains(address) && value != 0xFF) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << saved;
}


class DemoProgram : public testing::Test {
 protected:
  DemoProgram() {
    char folder[] = "/tmp/yqd-calldemo-XXXXXX";
    folder_ = mkdtemp(folder);
  }
  ~DemoProgram() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  void Install(const std::string& file, const std::string& as) const {
    fs::copy_file(kBin + file, Path(as), fs::copy_options::overwrite_existing);
  }
  // The program with everything it needs beside it.
  void Install_All(const DemoBuild& build) const {
    Install(build.program, build.program);
    Install(build.selector, build.selector);
    Install(build.api, build.api);
    Install("yqdbus.so", "yqdbus.so");
  }
  // Runs the program in the folder with `input` on its standard input (and
  // the bench of bench.txt when there is one); its exit status, or -1 when
  // it did not end within two minutes of real time.
  int Run(const DemoBuild& build, const std::string& input) {
    Write("input.txt", input);
    const std::string bench = fs::exists(Path("bench.txt")) ? "bench.txt" : "";
    const std::string command = "cd '" + folder_ + "' && YQD_SIM='" + bench + "' timeout 120 ./" +
                                build.program + " <input.txt >output.txt 2>errors.txt";
    const int status = system(command.c_str());
    output_ = Read_File(Path("output.txt"));
    errors_ = Read_File(Path("errors.txt"));
    if (!WIFEXITED(status)) return -2;
    return WEXITSTATUS(status) == 124 ? -1 : WEXITSTATUS(status);
  }
  void Expect_Golden(const DemoBuild& build) {
    const std::string golden = Read_File(kGolden + build.golden + "-transcript.txt");
    EXPECT_EQ(Masked(output_), golden);
    if (Masked(output_) != golden && getenv("YQD_CALLDEMO_REGOLDEN") != nullptr) {
      std::ofstream(kGolden + build.golden + "-transcript.txt", std::ios::binary) << Masked(output_);
    }
  }

  std::string folder_;
  std::string output_;
  std::string errors_;
};

TEST_F(DemoProgram, SingleTargetDemoProgramsACC2530OnATypeFourAdapter) {
  Install_All(kSingle);
  fs::copy_file(kCodeFile, Path("code.hex"));
  Write("bench.txt", "adapter serial=20040017 type=4\r\ntarget chip=CC2530F256 save=flash.hex\r\n");
  EXPECT_EQ(Run(kSingle, Read_File(kGolden + "single-input.txt")), 0) << errors_;
  Expect_Golden(kSingle);
  Expect_Flash_Holds_Code(Path("flash.hex"));
}

TEST_F(DemoProgram, GangDemoProgramsTwoTargetsOnAGangAdapter) {
  Install_All(kGang);
  fs::copy_file(kCodeFile, Path("code.hex"));
  Write("bench.txt",
        "adapter serial=20050001 type=5 hw=2 firmware=gang vtarget=3300\r\n"
        "target port=1 chip=CC2530F256 save=flash1.hex\r\n"
        "target port=2 chip=CC2530F256 save=flash2.hex\r\n");
  EXPECT_EQ(Run(kGang, Read_File(kGolden + "gang-input.txt")), 0) << errors_;
  Expect_Golden(kGang);
  Expect_Flash_Holds_Code(Path("flash1.hex"));
  Expect_Flash_Holds_Code(Path("flash2.hex"));
}

// Without a selector beside it the program does not start: the loader
// refuses it before it prints anything.
TEST_F(DemoProgram, ADemoAloneInAnEmptyFolderDoesNotStart) {
  for (const DemoBuild* build : {&kSingle, &kGang}) {
    Install(build->program, build->program);
    const int status = Run(*build, "help()\n");
    EXPECT_NE(status, 0) << build->program;
    EXPECT_EQ(output_, "") << build->program;
    EXPECT_NE(errors_.find(build->selector), std::string::npos) << errors_;
  }
}

// Without an instance, and the loop's edges, through the real program.
TEST_F(DemoProgram, WithoutAnInstanceTheFailureValuesArePrinted) {
  Install_All(kSingle);
  const std::string input = "F_Get_Byte_from_Buffer( 0 ); F_Set_YQD_index( 65 ); F_Get_Targets_Vcc()\r\n"
                            "F_OpenInstances( 1 ); F_Get_Targets_Vcc(); F_Get_YQD_index()\r\n"
                            "F_Set_YQD_index( 0 ); F_Get_YQD_index(); F_Get_Byte_from_Buffer( 0 )\r\n"
                            "\r\n"
                            "echo(\"x\")" + std::string(16384 - 9, ' ') + "\r\n"
                            "echo( \"a;b\" ); quit(); echo( \"not reached\" )\n";
  EXPECT_EQ(Run(kSingle, input), 0) << errors_;
  EXPECT_EQ(output_,
            "This is a command line function call demo.\n"
            "> 254\n-2\nFailed to comunicate with target\n"
            "> 1\nFailed to comunicate with target\n1\n"
            "> 1\n0\n254\n"
            "> "
            "> ERROR: Parsing function detected a syntax error.\n"
            "> a;b\n");
}

}  // namespace
