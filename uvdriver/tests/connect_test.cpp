// Loading, connect and close: the option text chooses supply and adapter,
// a missing debug library fails the connect without a box, the close
// sequence runs again after every entry and the entries answer neutrally.
#include <filesystem>
#include <optional>
#include <ostream>

#include "platform/ui/headless.h"
#include "sim/adapter/adapter_hardware.h"
#include "uvdriver/tests/uv_fixture.h"

namespace {

struct ConnectCase {
  const char* name;
  const char* options;
  int ownSupplyMv;  // the target's own supply
  int initResult;   // AG_Init 0x0100
  int adapterUsed;  // the adapter that drives the connect, -1 none
  int supplyMv;     // the adapter supply level then switched on, 0 off
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.name;
}

class UvConnect : public UvBench, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(UvConnect, OptionTextChoosesSupplyAndAdapter) {
  const ConnectCase& c = GetParam();
  AddChip("CC2530F256", {}, 20041234);
  AddChip("CC2510F32", {}, 20045678);
  for (size_t i = 0; i < 2; ++i) {
    bench_->adapter(i).Part<sim::TargetPort>().ownSupplyMv = c.ownSupplyMv;
    if (c.ownSupplyMv > 0) {
      bench_->adapter(i).Part<sim::AdapterHardware>().supply.SetExternalMv(c.ownSupplyMv, 0);
    }
  }
  EXPECT_EQ(Start(c.options), c.initResult) << Host().AllOutput();
  for (int i = 0; i < 2; ++i) {
    const sim::TargetSupply& supply = bench_->adapter(i).Part<sim::AdapterHardware>().supply;
    if (i == c.adapterUsed && c.supplyMv > 0) {
      EXPECT_TRUE(supply.on()) << i;
      EXPECT_NEAR(supply.levelMv(), c.supplyMv, 150) << i;  // the adapter's steps
    } else {
      EXPECT_FALSE(supply.on()) << i;
    }
  }
  if (c.initResult == 0) {
    // The chip of the adapter used was erased and answers.
    EXPECT_TRUE(Chip(static_cast<size_t>(c.adapterUsed)).InDebug());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UvConnect,
    ::testing::Values(ConnectCase{"Defaults", "", 0, 0, 0, 3000},
                      ConnectCase{"EmptyGivesDefaults", "junk -X5 -V", 0, 0, 0, 3000},
                      ConnectCase{"ExternalWithoutOwnSupply", "-V0", 0, 1, -1, 0},
                      ConnectCase{"ExternalSupply", "-V0 -C1 -A0 -S20045678 -O1792", 3300, 0, 1, 0},
                      ConnectCase{"ThatAdapter", "-V8 -A0 -S20045678", 0, 0, 1, 3600},
                      ConnectCase{"AdapterMissing", "-A0 -S20049999", 0, 1, -1, 0},
                      ConnectCase{"LowSerialMeansAny", "-V1 -A0 -S20000000", 0, 0, 0, 2200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UvBench, MissingLibraryFailsTheConnectWithoutABox) {
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  AddChip();
  // The plug-in alone in a folder: no debug library beside it.
  const std::filesystem::path folder =
      std::filesystem::path(YQD_BINARY_DIR) / "scratch" / "uvdriver_alone";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(Uv_PluginPath(), folder / "CCyqdUv2.so",
                             std::filesystem::copy_options::overwrite_existing);
  uvharness::UvHost& host = Host((folder / "CCyqdUv2.so").string());
  EXPECT_EQ(host.Start(""), 1);
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_TRUE(host.Outputs().empty());
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_FALSE(bench_->adapter(0).Part<sim::AdapterHardware>().supply.on());
  // The host ends the session.
  EXPECT_EQ(host.Close(), 0);
  EXPECT_EQ(host.PostedClosed(), 1);
}

TEST_F(UvBench, FeatureBitsResetAndRepeatedClose) {
  sim::cc::CcChip& chip = AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(host.Start(""), 0);
  for (uint32_t item = 0; item <= 8; ++item) {
    EXPECT_EQ(host.Init(UV_INIT_FEATURE | item, nullptr), 0) << item;
  }
  EXPECT_EQ(host.Init(0x0999, nullptr), 0);
  // Reset: the CPU from the reset vector, the host told to update.
  host.ClearRecords();
  EXPECT_EQ(host.Init(UV_INIT_RESET, nullptr), 0);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"U $\n"});
  EXPECT_EQ(chip.Cpu().Pc(), 0);
  EXPECT_TRUE(chip.Halted());
  // Close, and close again: the sequence runs once more and is harmless.
  EXPECT_EQ(host.Close(), 0);
  EXPECT_EQ(host.Close(), 0);
  EXPECT_EQ(host.PostedClosed(), 2);
  EXPECT_FALSE(bench_->adapter(0).Part<sim::AdapterHardware>().supply.on());
  EXPECT_EQ(host.Init(UV_INIT_RESET, nullptr), 0);
  EXPECT_TRUE(host.Commands().size() == 1);
  UvRange range{Code(0), Code(0xF), 0};
  EXPECT_EQ(host.Fn().memAtt(UV_ATT_WORD, 0, &range), nullptr);
  UvAddressCell cell{Code(0), 0};
  EXPECT_EQ(host.Fn().breakFunc(UV_BREAK_ACCEPT, &cell, nullptr), nullptr);
  EXPECT_EQ(host.History(UV_HIST_FILL, 0, 0), 0u);
}

TEST_F(UvBench, HistoryAnswersTheHost) {
  AddChip();
  ASSERT_EQ(Start(""), 0);
  EXPECT_EQ(Host().History(UV_HIST_FILL, 0, 0), 10u);
  EXPECT_EQ(Host().History(UV_HIST_ENTRY, 1, 0), 0xFF000047u);
  EXPECT_EQ(Host().History(UV_HIST_ENTRY, 10, 0), 0xFF000050u);
  EXPECT_EQ(Host().History(UV_HIST_ENTRY, 11, 0), 0u);
  EXPECT_EQ(Host().History(UV_HIST_MOVE, 3, 1), 4u);
  // A step empties it.
  EXPECT_EQ(Host().Step(), 0);
  EXPECT_EQ(Host().History(UV_HIST_MOVE, 3, 1), 0u);
}

TEST_F(UvBench, RegisterViewShowsAndWrites) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  const UvRegisterView* view = Host().RegisterView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->groupCount, 2);
  EXPECT_STREQ(view->groups[0], "Regs");
  EXPECT_STREQ(view->groups[1], "Sys");
  chip.Cpu().WriteDirect(0x82, 0x34);
  chip.Cpu().WriteDirect(0x83, 0x12);
  chip.Cpu().WriteDirect(0xD0, 0x98);  // CY, bank 3
  chip.Cpu().SetA(0x5C);
  // A refresh first (the host asks before it shows the view).
  EXPECT_EQ(view->read(UV_VIEW_REFRESH - 1, nullptr, nullptr), 1);
  EXPECT_EQ(Host().PcCell(), Code(0));
  struct Shown {
    int32_t number;
    const char* text;
  };
  for (const Shown& s :
       {Shown{16, "0x5c"}, Shown{21, "0x1234"}, Shown{19, "0x0000"}, Shown{256, "0x98"},
        Shown{260, "3       "}, Shown{263, "1       "}, Shown{257, "0       "}}) {
    char text[UV_VIEW_TEXT_SIZE] = {};
    int32_t changed = -1;
    ASSERT_EQ(view->read(s.number, text, &changed), 1) << s.number;
    EXPECT_STREQ(text, s.text) << s.number;
    EXPECT_EQ(changed, 0) << s.number;
  }
  // Writes: a PSW field by read-modify-write, an R register in the bank
  // PSW selects, dptr1 as two bytes.
  ASSERT_EQ(view->write(260, 1), 1);
  EXPECT_EQ(chip.Cpu().Psw(), 0x88);
  ASSERT_EQ(view->write(2, 0x42), 1);
  EXPECT_EQ(chip.Cpu().ReadDirect(0x0A), 0x42);
  ASSERT_EQ(view->write(22, 0xBEEF), 1);
  EXPECT_EQ(chip.Cpu().ReadDirect(0x84), 0xEF);
  EXPECT_EQ(chip.Cpu().ReadDirect(0x85), 0xBE);
  char text[UV_VIEW_TEXT_SIZE] = {};
  int32_t changed = 0;
  ASSERT_EQ(view->read(260, text, &changed), 1);
  EXPECT_STREQ(text, "1       ");
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(view->read(260, text, &changed), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(view->read(99, text, &changed), 0);
}

}  // namespace
