// The window on the bench: the scan's lists and choices, the adapter that
// TEST opens, "External", no interface, the placeholder device, a second
// TEST, the flash left behind, and "Paste to Notepad".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/os/tests/file_step_fault.h"
#include "platform/os/tests/recording_program.h"
#include "selftest/tests/selftest_bench.h"
#include "sim/adapter/adapter_hardware.h"

namespace selftest::testing {
namespace {

namespace fs = std::filesystem;
using D = SelfTestDialog;

std::string Two() {
  return "adapter serial=20100001 type=4 firmware=old\ntarget chip=CC2431F128\n"
         "adapter serial=20100002 type=5\ntarget chip=CC2431F128\n";
}

bool Written(sim::cc::CcChip* chip) {
  for (uint8_t b : chip->Flash().main) {
    if (b != 0xFF) return true;
  }
  return false;
}

TEST_F(SelfTestOnBench, TwoAdaptersAreListedAndTheFirstAloneIsTested) {
  Start(Two());
  EXPECT_EQ(dialog().Items(D::kAdapter), (std::vector<std::string>{"20100001", "20100002"}));
  EXPECT_EQ(dialog().Selection(D::kAdapter), 0);
  EXPECT_NE(dialog().Report().find(" YQD-1  SN: 20100001\r\n YQD-2  SN: 20100002\r\n"),
            std::string::npos);
  EXPECT_NE(dialog().Report().find("Please select desired YQD"), std::string::npos);
  ChooseDevice("CC2431F128");
  const std::string report = Test();
  EXPECT_NE(report.find("F_OpenInstancesAndYQDs('*# 20100001') ====... >>>>   OK"), std::string::npos);
  EXPECT_NE(report.find("   YQDs SN - 20100001\r\n"), std::string::npos);
  EXPECT_TRUE(Written(Chip(0)));
  EXPECT_FALSE(Written(Chip(1)));
}

// The README's example bench: the scan lists the three older adapters the
// library finds (the newer ones it passes by), and TEST on the CC2530 of
// 20040018 ends without errors.
TEST_F(SelfTestOnBench, TheExampleBenchListsTheAdaptersItsLibraryFinds) {
  Start(Read_File(std::string(YQD_SOURCE_DIR) + "/examples/bench.txt"));
  EXPECT_EQ(dialog().Items(D::kAdapter),
            (std::vector<std::string>{"20040017", "20040018", "20050001"}));
  ChooseDevice("CC2530F256");
  ASSERT_TRUE(ui_.Select(dialog(), D::kAdapter, 1));
  const std::string report = Test();
  EXPECT_NE(report.find("   YQDs SN - 20040018\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find(" ==== NO ERRORS ======"), std::string::npos) << report;
}

TEST_F(SelfTestOnBench, TheSecondAdapterChosenIsTheOneTested) {
  Start(Two());
  ChooseDevice("CC2431F128");
  ASSERT_TRUE(ui_.Select(dialog(), D::kAdapter, 1));
  const std::string report = Test();
  EXPECT_NE(report.find("   YQDs SN - 20100002\r\n"), std::string::npos);
  EXPECT_NE(report.find(" ==== NO ERRORS ======"), std::string::npos) << report;
  EXPECT_FALSE(Written(Chip(0)));
  EXPECT_TRUE(Written(Chip(1)));
}

TEST_F(SelfTestOnBench, OneAdapterIsAnyAndScanKeepsTheChoices) {
  Start(One("CC2431F128"));
  EXPECT_EQ(dialog().Items(D::kAdapter), (std::vector<std::string>{" Any "}));
  EXPECT_NE(dialog().Report().find("Any detected YQD will be used during the test."), std::string::npos);
  ASSERT_EQ(dialog().Selection(D::kDevice), kPosCC2431F128);
  EXPECT_EQ(dialog().Items(D::kDevice)[kPosCC2431F128], "CC2431F128");
  EXPECT_EQ(dialog().Selection(D::kVcc), 6);
  EXPECT_EQ(dialog().Selection(D::kResetPulse), 0);
  ChooseDevice("CC2530F32");
  ASSERT_TRUE(ui_.Select(dialog(), D::kVcc, 3));
  ASSERT_TRUE(ui_.Select(dialog(), D::kResetPulse, 2));
  ASSERT_TRUE(ui_.Click(dialog(), D::kScan));
  EXPECT_EQ(dialog().Items(D::kDevice)[dialog().Selection(D::kDevice)], "CC2530F32");
  EXPECT_EQ(dialog().Selection(D::kVcc), 3);
  EXPECT_EQ(dialog().supplyChoice, 3);
  EXPECT_EQ(dialog().resetChoice, 2);
  EXPECT_EQ(dialog().Report().rfind("  F_OpenInstances(1);\r\n", 0), 0u) << "the scan's report alone";
}

// "External": no supply switching and no supply lines; the library's Vcc
// setting stays valid, and a target with its own supply passes.
TEST_F(SelfTestOnBench, ExternalSupplyLeavesTheSupplyAlone) {
  Start("adapter serial=20100001 type=4 firmware=old vtarget=3300\ntarget chip=CC2431F128\n");
  ChooseDevice("CC2431F128");
  ASSERT_TRUE(ui_.Select(dialog(), D::kVcc, 0));
  const std::string report = Test();
  EXPECT_EQ(report.find("F_Power_Target"), std::string::npos);
  EXPECT_EQ(report.find("F_Get_Targets_Vcc"), std::string::npos);
  EXPECT_NE(report.find("PowerTargetEn_________\t  0\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("PowerVccIndex_________\t  5\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find(" ==== NO ERRORS ======"), std::string::npos) << report;
  sim::TargetSupply& supply = bench_->adapter(0).Part<sim::AdapterHardware>().supply;
  EXPECT_EQ(supply.OnTimeUs(bench_->clock().NowUs()), 0u);
}

TEST_F(SelfTestOnBench, NoInterfaceGoesStraightToTheEnd) {
  Start(One("CC2431F128"));
  ChooseDevice("CC2431F128");
  ASSERT_TRUE(ui_.Click(dialog(), D::kFast));  // clears it
  const std::string report = Test();
  EXPECT_EQ(report.find("INTERFACE =>"), std::string::npos);
  const size_t info = report.find("  RAM size                ->  8192 bytes\r\n");
  ASSERT_NE(info, std::string::npos) << report;
  EXPECT_NE(report.find("F_Close_Target_Device() ====", info), std::string::npos);
  EXPECT_NE(report.find("\r\n\r\n ==== TEST FINISHED ======\r\n ==== NO ERRORS ======\r\n"),
            std::string::npos);
}

// The placeholder row: pages of 2 bytes, so the read before the first page
// would start at -2. Such steps fail without a call; nothing outside the
// flash is reached (the sanitizers watch the arrays).
TEST_F(SelfTestOnBench, ThePlaceholderDeviceCallsNothingOutsideItsFlash) {
  Start(One("CC2431F128"));
  ChooseDevice(".---.");
  const std::string report = Test();
  EXPECT_EQ(report.find(" ==== NO ERRORS ======"), std::string::npos);
  const std::string skipped =
      "F_Copy_Flash_to_Buffer( 0xFFFFFFFE, 8 )===... >>>> failed <<<<    test# ";
  const size_t at = report.find(skipped);
  ASSERT_NE(at, std::string::npos) << report;
  const size_t next = report.find("=== for(addr..)", at);
  EXPECT_EQ(report.substr(at, next - at).find("Response"), std::string::npos) << "no call, no response";
  int writes = 0;
  for (size_t w = 0; (w = report.find("Writing to FLASH  ===", w)) != std::string::npos; ++w) ++writes;
  EXPECT_EQ(writes, 1) << "no partial block fits a page of 2 bytes: only the rewrite writes there";
}

// The generator runs on: a second TEST draws other data; the flash keeps
// the last pattern with its second page rewritten.
TEST_F(SelfTestOnBench, ASecondTestDrawsOtherDataAndTheFlashKeepsTheLastRun) {
  Start(One("CC2431F128"));
  ChooseDevice("CC2431F128");
  const std::string first = Test();
  const std::string second = Test();
  const std::string expected = "===  Expected data in FLASH  ====\r\n";
  ASSERT_NE(first.find(expected), std::string::npos);
  EXPECT_NE(first.substr(first.find(expected), 200), second.substr(second.find(expected), 200));
  EXPECT_NE(second.find(" ==== NO ERRORS ======"), std::string::npos);
  const auto& flash = Chip()->Flash().main;
  const auto& pattern = dialog().Pattern();
  ASSERT_EQ(flash.size(), 0x20000u);
  for (int32_t a = 0; a < 0x20000; ++a) {
    uint8_t want = pattern[a];
    if (a >= 0x800 && a < 0x1000) {
      const int32_t k = a - 0x800;
      want = k < 64 ? static_cast<uint8_t>((3 * k + 2 + 16) % 256) : 0xFF;
    }
    ASSERT_EQ(flash[a], want) << std::hex << a;
  }
}

TEST_F(SelfTestOnBench, CC2530sComeOutNeitherLockedNorProtected) {
  for (const char* chip : {"CC2530F32", "CC2530F256"}) {
    SCOPED_TRACE(chip);
    dialog_.reset();
    if (bound_) calls_.F_CloseInstances();
    clock_.reset();
    scoped_.reset();
    Start(One(chip, "", "type=5"));
    ChooseDevice(chip);
    const std::string report = Test();
    EXPECT_NE(report.find(" ==== NO ERRORS ======"), std::string::npos) << report;
    const auto& flash = Chip()->Flash().main;
    for (size_t a = flash.size() - 16; a < flash.size(); ++a) EXPECT_EQ(flash[a], 0xFF) << a;
    EXPECT_FALSE(Chip()->Locked());
    EXPECT_NE(report.find("F_Write_Byte_to_XRAM( 0x1800, 0x14 )"), std::string::npos);
  }
}

TEST_F(SelfTestOnBench, TheChosenAdapterReplacedAfterTheScanTerminatesTheTest) {
  Start(Two());
  ChooseDevice("CC2431F128");
  std::string error;
  auto other = sim::Bench::Parse("adapter serial=20100003 type=4\ntarget chip=CC2431F128\n", &error);
  ASSERT_TRUE(other) << error;
  scoped_.reset();
  bench_ = other;
  scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
  const std::string report = Test();
  EXPECT_NE(report.find("\r\n\r\n ==== TEST TERMINATED ======\r\n  2  ERROR(S)  !!!!!!!\r\n"),
            std::string::npos) << report;
  EXPECT_FALSE(Written(Chip()));
}

// A working folder of the test's own for report.txt.
class PasteTest : public SelfTestOnBench {
 protected:
  PasteTest() {
    folder_ = fs::path(YQD_BINARY_DIR) / "scratch" / "selftest" /
              (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
    setenv("YQD_VIEWER", viewer_.path().c_str(), 1);
  }
  ~PasteTest() override {
    unsetenv("YQD_VIEWER");
    fs::current_path(previous_);
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  fs::path folder_, previous_;
  yqd_test::RecordingProgram viewer_;
};

TEST_F(PasteTest, TheFileHoldsTheBoxTextAndTheViewerGetsIt) {
  ASSERT_TRUE(viewer_.ok());
  Start(One("CC2431F128"));
  ChooseDevice("CC2431F128");
  Test();
  ASSERT_TRUE(ui_.Click(dialog(), D::kPaste));
  const std::string path = (folder_ / "report.txt").string();
  EXPECT_EQ(Read_File(path), dialog().Text(D::kReport));
  EXPECT_EQ(Read_File(path), dialog().Report());
  EXPECT_EQ(viewer_.Arguments(), (std::vector<std::string>{path}));
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

// The report replaces report.txt whole: stopped at any step of the write
// (as a kill would stop it) the old report stays and a box says so;
// written, it keeps the old file's permissions.
TEST_F(PasteTest, AStoppedReportWriteLeavesTheOldReport) {
  using platform::os::testing::FileStepFault;
  setenv("YQD_VIEWER", "/bin/true", 1);
  Start(One("CC2431F128"));
  ChooseDevice("CC2431F128");
  Test();
  const std::string path = (folder_ / "report.txt").string();
  const std::string old = "an old report\r\n";
  std::ofstream(path, std::ios::binary) << old;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  int steps = 0;
  {
    FileStepFault none(1 << 30, platform::os::FileStepAnswer::kStop, 256);
    ASSERT_TRUE(ui_.Click(dialog(), D::kPaste));
    steps = none.seen();
  }
  ASSERT_GE(steps, 4);
  for (int k = 1; k <= steps; ++k) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
    ui_.AnswerMessageBox(platform::ui::IDOK, "report.txt");
    FileStepFault fault(k, platform::os::FileStepAnswer::kStop, 256);
    ASSERT_TRUE(ui_.Click(dialog(), D::kPaste));
    EXPECT_TRUE(fault.hit());
    EXPECT_EQ(Read_File(path), old) << "stopped at step " << k;
  }
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().front() == '.') fs::remove(entry.path());
  }
  ASSERT_TRUE(ui_.Click(dialog(), D::kPaste));
  EXPECT_EQ(Read_File(path), dialog().Report());
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A report.txt that cannot be made (here a folder of that name, which no
// user may open as a file) is said in a box, and no viewer is started: the
// viewer named is missing, so an attempt would show a second box.
TEST_F(PasteTest, AReportFileThatCannotBeWrittenGivesABoxAndStartsNothing) {
  Start(One("CC2431F128"));
  fs::create_directory(folder_ / "report.txt");
  setenv("YQD_VIEWER", (folder_ / "no-such-viewer").c_str(), 1);
  ui_.AnswerMessageBox(platform::ui::IDOK, "report.txt");
  ASSERT_TRUE(ui_.Click(dialog(), D::kPaste));
  ASSERT_EQ(ui_.MessageBoxes().size(), 1u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

}  // namespace
}  // namespace selftest::testing
