// Good runs on older adapters: each chip ends with no errors, the report
// equals its golden file (run times masked), the flash holds what the run
// wrote last, and CC2530s come out neither locked nor protected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "selftest/tests/selftest_bench.h"

namespace selftest::testing {
namespace {

std::string Golden(const std::string& name) {
  return std::string(YQD_SOURCE_DIR) + "/selftest/tests/golden/" + name;
}

// With YQD_UPDATE_GOLDEN set, writes the golden file in place of comparing.
void ExpectGolden(const std::string& name, const std::string& report) {
  if (std::getenv("YQD_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(Golden(""));
    std::ofstream(Golden(name), std::ios::binary) << report;
  }
  EXPECT_EQ(report, Read_File(Golden(name))) << name;
}

struct GoodRun {
  const char* chip;
  const char* adapter;
  bool both;  // both interfaces
  const char* golden;
};

void PrintTo(const GoodRun& run, std::ostream* os) { *os << run.chip << " on " << run.adapter; }

class GoodRuns : public SelfTestOnBench, public ::testing::WithParamInterface<GoodRun> {};

TEST_P(GoodRuns, EndWithoutErrorsAndAsTheGoldenReport) {
  // The golden patterns are the first of a process: every test before
  // this one put the generator back.
  ASSERT_TRUE(SelfTest::RandomUntouched());
  const GoodRun& run = GetParam();
  Start(One(run.chip, "", run.adapter));
  ChooseDevice(run.chip);
  if (run.both) ui_.Click(dialog(), SelfTestDialog::kSlow);
  const std::string report = Test();
  EXPECT_NE(report.find("\r\n\r\n ==== TEST FINISHED ======\r\n ==== NO ERRORS ======\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.rfind("===  Thursday, December 17, 2026,  10:30:00  ===\r\n", 0), 0u);
  if (std::string(run.chip) == "CC2431F128") {
    // RunSelfTest draws 0x20000 bytes before the interface run draws its own.
    EXPECT_NE(report.find("===  Expected data in FLASH  ====\r\n"
                          "  0x0000 :   0x3B  0xED  0x60  0x9E  0x93  0x56  0x18  0xE8  \r\n"),
              std::string::npos);
  }
  ExpectGolden(run.golden, Masked(report));
}

INSTANTIATE_TEST_SUITE_P(
    Chips, GoodRuns,
    ::testing::Values(GoodRun{"CC2431F128", "type=4 firmware=old", true, "cc2431f128_type4.txt"},
                      GoodRun{"CC2530F256", "type=5", true, "cc2530f256_type5.txt"},
                      GoodRun{"CC2530F32", "type=4 firmware=old", true, "cc2530f32_type4.txt"}),
    [](const auto& info) { return std::string(info.param.chip) + "_" + (info.param.both ? "both" : "fast"); });

}  // namespace
}  // namespace selftest::testing
