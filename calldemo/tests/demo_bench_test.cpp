// The golden runs again inside the test process, the selector loaded by
// hand from a folder of its own and bound through its look-up by ordinal,
// so that the bench can be asked afterwards: the same transcript, the
// chips hold the code, and no rule of the protocol was broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "calldemo/commands.h"
#include "platform/usb/bench.h"
#include "selector/include/yqd_sel_calls.h"
#include "selector/tests/selector_harness.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/target_port.h"

#include "calldemo/tests/golden.h"

namespace {

using calldemo_golden::kCodeFile;
using calldemo_golden::Masked;
const std::string& kGolden = calldemo_golden::kFolder;


// The code file's bytes at their addresses (the example has no gaps
// between its first and last record).
std::vector<uint8_t> Code_Bytes() {
  std::vector<uint8_t> bytes;
  std::istringstream lines(Read_File(kCodeFile));
  std::string line;
  uint32_t base = 0;
  while (std::getline(lines, line)) {
    auto byte = [&](size_t i) { return static_cast<uint32_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    if (line.size() < 11 || line[0] != ':') continue;
    if (byte(3) == 4) base = (byte(4) << 8 | byte(5)) << 16;
    if (byte(3) != 0) continue;
    const uint32_t at = base + (byte(1) << 8 | byte(2));
    if (bytes.size() < at + byte(0)) bytes.resize(at + byte(0), 0xFF);
    for (uint32_t i = 0; i < byte(0); ++i) bytes[at + i] = static_cast<uint8_t>(byte(4 + i));
  }
  return bytes;
}

// Runs a golden input through the demo loop with the selector of `build`
// on `benchText`; gives the masked transcript.
std::string Run_In_Process(const SelectorBuild& build, calldemo::Edition edition, const std::string& benchText,
                           const std::string& inputName, std::shared_ptr<sim::Bench>* benchOut) {
  std::string error;
  auto bench = sim::Bench::Parse(benchText, &error);
  EXPECT_TRUE(bench) << error;
  if (!bench) return "";
  *benchOut = bench;
  platform::usb::ScopedBench scoped(bench);
  SelectorFolder folder(build, Built(build.api));
  folder.Load();
  const auto lookup = reinterpret_cast<YqdSelLookup>(dlsym(folder.handle(), "YQD_Export_By_Ordinal"));
  EXPECT_NE(lookup, nullptr);
  if (lookup == nullptr) return "";
  YqdSelCalls calls;
  EXPECT_EQ(YqdSel_BindCallsThrough(&calls, build.gang, lookup), 0);

  // The code file as code.hex in the selector's folder, by its full name
  // here: the program's run finds it in its working folder.
  folder.Install(kCodeFile, "code.hex");
  std::string input = Read_File(kGolden + inputName);
  input = std::regex_replace(input, std::regex("\"code\\.hex\""), "\"" + folder.Path("code.hex") + "\"");
  char* printed = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&printed, &size);
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  EXPECT_EQ(calldemo::Run_Demo(edition, &calls, in, out), 0);
  std::fclose(in);
  std::fclose(out);
  std::string transcript(printed, size);
  std::free(printed);
  folder.Unload();
  return Masked(transcript);
}

void Expect_Chip_Holds_Code(sim::cc::CcChip* chip) {
  ASSERT_NE(chip, nullptr);
  const std::vector<uint8_t> code = Code_Bytes();
  int wrong = 0;
  for (size_t a = 0; a < chip->Flash().main.size(); ++a) {
    if (chip->Flash().main[a] != (a < code.size() ? code[a] : 0xFF)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

void Expect_No_Breach(const sim::Bench& bench) {
  for (const auto& b : bench.Breaches()) ADD_FAILURE() << b.serial << " " << b.rule << ": " << b.detail;
}

TEST(DemoOnBench, SingleTargetRunMatchesItsGoldenAndBreaksNoRule) {
  std::shared_ptr<sim::Bench> bench;
  const std::string transcript =
      Run_In_Process(kSingleSelector, calldemo::Edition::kSingle,
                     "adapter serial=20040017 type=4\ntarget chip=CC2530F256\n", "single-input.txt", &bench);
  EXPECT_EQ(transcript, Read_File(kGolden + "single-transcript.txt"));
  ASSERT_TRUE(bench);
  Expect_Chip_Holds_Code(bench->adapter(0).Part<sim::TargetPort>().chip());
  Expect_No_Breach(*bench);
}

TEST(DemoOnBench, GangRunMatchesItsGoldenAndBreaksNoRule) {
  std::shared_ptr<sim::Bench> bench;
  const std::string transcript = Run_In_Process(
      kGangSelector, calldemo::Edition::kGang,
      "adapter serial=20050001 type=5 hw=2 firmware=gang vtarget=3300\n"
      "target port=1 chip=CC2530F256\ntarget port=2 chip=CC2530F256\n",
      "gang-input.txt", &bench);
  EXPECT_EQ(transcript, Read_File(kGolden + "gang-transcript.txt"));
  ASSERT_TRUE(bench);
  for (const int port : {1, 2}) Expect_Chip_Holds_Code(bench->adapter(0).Part<sim::GangPort>().Debug(port).chip());
  Expect_No_Breach(*bench);
}

}  // namespace
