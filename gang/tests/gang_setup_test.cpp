// The gang edition's setup: its key tables against the single-target ones,
// device record 0, and setup files written and read with the Target Enable
// flags, the gang keys and the lines the gang leaves out.
#include "gang/app/gang_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/edition.h"
#include "gang/app/gang_edition.h"
#include "gang/engine/gang_state.h"
#include "programmer/edition/edition.h"
#include "programmer/tests/setup_test_window.h"

namespace gang {
namespace {

// Checks the gang's setup from three sides: the key tables and device records, setup files written
// and read back, and the values of the installed edition. GangInstalled is the first base of the
// fixture, so the gang edition is in place before SetupFixture is constructed and before a test
// body asks for a table. The file tests set g_setup and g_gangState, write or load a file in
// folder_, then look at the text or at the same globals again. Those globals carry state between
// steps, so a test that reads back first overwrites them.
struct GangInstalled {
  GangInstalled() { Gang_Edition_Install(); }
};

class GangSetup : public GangInstalled, public programmer::testing::SetupFixture {};

// The table has no count of its own: a row whose setting is null ends it, and that row's name is
// not collected.
std::vector<std::string> IntNames(const SetupIntKeyRow* rows) {
  std::vector<std::string> names;
  for (const SetupIntKeyRow* row = rows; row->setting != nullptr; ++row) names.push_back(row->name);
  return names;
}

// Gives null when the gang table has no such key, which is how the tests show that a key was left
// out.
const SetupIntKeyRow* IntRow(std::string_view name) {
  for (const SetupIntKeyRow* row = Gang_Key_Tables().intKeys; row->setting != nullptr; ++row) {
    if (name == row->name) return row;
  }
  return nullptr;
}

TEST_F(GangSetup, KeyTablesAreTheSingleRowsWithTheGangChanges) {
  const std::vector<std::string> gang = IntNames(Gang_Key_Tables().intKeys);
  // The end row is not counted, so kGangIntKeyRows has to be the number of real keys.
  ASSERT_EQ(gang.size(), static_cast<size_t>(kGangIntKeyRows));
  // Each added key sits right after the key it follows.
  auto after = [&](const char* first, const char* second) {
    // Stopping one short of the end keeps gang[i + 1] inside the vector. A key that is missing, or
    // is the last one, therefore gives false.
    for (size_t i = 0; i + 1 < gang.size(); ++i) {
      if (gang[i] == first) return gang[i + 1] == second;
    }
    return false;
  };
  EXPECT_TRUE(after("ResetIdleTime", "VccSettleTime"));
  EXPECT_TRUE(after("VccSettleTime", "VccAsResetOffTime"));
  EXPECT_TRUE(after("CodeFileReload", "SNFileReloadEn"));
  EXPECT_TRUE(after("SNFileReloadEn", "BankedPlacementCode"));
  EXPECT_TRUE(after("Vcc_in_mV", "TargetsEnableMask"));
  EXPECT_TRUE(after("TargetsEnableMask", "ReportHistory"));
  EXPECT_EQ(IntRow("TwoMCUEnable"), nullptr);
  ASSERT_NE(IntRow("BarCodeReaderEnable"), nullptr);
  EXPECT_EQ(IntRow("FlashEraseModeIndex")->maximum, 5);
  EXPECT_EQ(IntRow("VccSettleTime")->maximum, 5000);
  // 63 is six one bits, one for each target, so all targets are enabled by default.
  EXPECT_EQ(IntRow("TargetsEnableMask")->defaultValue, 63);

  int hexRows = 0;
  for (const SetupHexKeyRow* row = Gang_Key_Tables().hexKeys; row->setting != nullptr; ++row) {
    EXPECT_NE(std::string_view(row->name), "XTAL_freq_kHz");
    ++hexRows;
  }
  EXPECT_EQ(hexRows, kGangHexKeyRows);
}

TEST_F(GangSetup, RecordZeroIsThePlaceholderAndOnlyGangTypesAreSupported) {
  const DeviceRecord* r = Devtable_Record(0);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, ".---.");
  EXPECT_STREQ(r->matchName, "");
  EXPECT_EQ(r->family, kFamilyDebug);
  EXPECT_EQ(r->flashSize, 8192);
  EXPECT_EQ(r->pageSize, 512);
  EXPECT_EQ(r->reserved, 2);
  // The loop has no fixed count: it ends at the first index for which Devtable_Record gives null.
  for (int32_t i = 0; const DeviceRecord* d = Devtable_Record(i); ++i) {
    EXPECT_NE(d->family, kFamilySpi) << d->name;
  }
  // Both edges of the supported range 5 to 8 are crossed, so 4 and 9 have to be refused.
  for (int32_t type = 0; type <= 9; ++type) {
    EXPECT_EQ(Engine_Supports_Adapter(type), type >= 5 && type <= 8 ? 1 : 0) << type;
  }
}

TEST_F(GangSetup, EnableBoxesGoIntoTheMaskAndComeBack) {
  g_gangState.enable[1] = 0;  // targets 2 and 6 off
  g_gangState.enable[5] = 0;
  g_setup.VccSettleTime = 250;
  g_setup.SNFileReloadEn = 1;
  const auto path = folder_ / "gang.cfg";
  // Writing first folds the enable flags into TargetsEnableMask, target 1 in bit 0. With indexes 1
  // and 5 off the mask is 63 - 2 - 32 = 29, or 0x1D, and the file shows it in decimal.
  ASSERT_EQ(programmer::WriteSetupFile(path.string(), 0x01), 1);
  const std::string text = programmer::testing::ReadWhole(path);
  EXPECT_EQ(g_setup.TargetsEnableMask, 0x1D);
  // rfind with position 0 can match at the start alone, so the heading has to open the file.
  EXPECT_EQ(text.rfind(";============= CCxxxx setup =============\r\n\r\n", 0), 0u);
  // Values are padded on the left to three characters: 29 gets one space, 1 gets two and 250 none.
  EXPECT_NE(text.find("TargetsEnableMask\t\t 29 \r\n"), std::string::npos);
  EXPECT_NE(text.find("VccSettleTime\t\t250 \r\n"), std::string::npos);
  EXPECT_NE(text.find("SNFileReloadEn\t\t  1 \r\n"), std::string::npos);
  EXPECT_NE(text.find("MCU_name\t\t"), std::string::npos);
  for (const char* absent : {"TwoMCUEnable", "XTAL_freq_kHz", "SlaveCodeFileName"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }

  // Every value is moved away from what was saved. Without this the checks below would pass even
  // if loading did nothing.
  for (uint8_t& e : g_gangState.enable) e = 1;
  g_setup.VccSettleTime = 0;
  ASSERT_EQ(programmer::LoadSetupFile(path.string(), 0x01), 1);
  EXPECT_EQ(g_setup.VccSettleTime, 250);
  EXPECT_EQ(g_setup.SNFileReloadEn, 1);
  // Loading spreads the mask over the flags again: 29 is 011101 in binary, and read from the
  // lowest bit that is 1, 0, 1, 1, 1, 0.
  const uint8_t expected[kGangTargets] = {1, 0, 1, 1, 1, 0};
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.enable[t], expected[t]) << t;
}

TEST_F(GangSetup, ReadingClampsGangKeysAndIgnoresLinesTheGangLacks) {
  const auto path = folder_ / "other.cfg";
  // These three start values differ from what the file says or implies, so a line that was wrongly
  // obeyed would show.
  g_setup.SelectedProcessorIndex = 5;
  g_setup.XTAL_freq_kHz = 0x1234;
  g_setup.TwoMCUEnable = 0;
  programmer::testing::WriteWhole(path,
                                  "FlashEraseModeIndex\t\t5 \n"
                                  "VccSettleTime\t\t9000 \n"
                                  "TargetsEnableMask\t\t200 \n"
                                  "TwoMCUEnable\t\t1 \n"
                                  "XTAL_freq_kHz\t\t0x0F00 \n"
                                  "MCU_name\t\tCC2530F256\n");
  ASSERT_EQ(programmer::LoadSetupFile(path.string(), 0), 1);
  EXPECT_EQ(g_setup.FlashEraseModeIndex, 5);
  EXPECT_EQ(g_setup.VccSettleTime, 5000);
  // An excessive mask is replaced by the maximum, not cut to its low bits: 200 & 63 would give 8.
  EXPECT_EQ(g_setup.TargetsEnableMask, 63);
  EXPECT_EQ(g_setup.TwoMCUEnable, 0);
  EXPECT_EQ(g_setup.XTAL_freq_kHz, 0x1234);
  // The device comes from SelectedProcessorIndex alone.
  EXPECT_EQ(g_setup.SelectedProcessorIndex, 5);
  // Modes 3 and 4 alone among those tried here select an erase; 5 is accepted as a setup value yet
  // gives kNone.
  EXPECT_EQ(Engine_Erase_Kind(4), EraseKind::kUser);
  // The lower limit works like the upper one, turning -20 into 0. This line ends in \r\n where the
  // file above used \n, and both endings are read.
  programmer::testing::WriteWhole(path, "VccSettleTime\t\t-20 \r\n");
  ASSERT_EQ(programmer::LoadSetupFile(path.string(), 0), 1);
  EXPECT_EQ(g_setup.VccSettleTime, 0);
  EXPECT_EQ(Engine_Erase_Kind(3), EraseKind::kUsed);
  EXPECT_EQ(Engine_Erase_Kind(2), EraseKind::kNone);
  EXPECT_EQ(Engine_Erase_Kind(5), EraseKind::kNone);
}

TEST_F(GangSetup, TheSupplyPairAgreesAndWhatIsClampedIsNamed) {
  const std::string path = (folder_ / "supply.cfg").string();
  programmer::testing::WriteWhole(path,
                                  "VccIndex\t\t6 \r\n"
                                  "Vcc_in_mV\t\t2500 \r\n"
                                  "VccSettleTime\t\t9000 \r\n"
                                  "TargetsEnableMask\t\t70 \r\n");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(programmer::LoadSetupFile(path, 0), 1);
  // The comparison is exact, so the messages come in the order of the lines. The change of
  // VccIndex from 6 to 1 is made without a message.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            path + ": VccSettleTime 9000 out of range, 5000 used\n" + path +
                ": TargetsEnableMask 70 out of range, 63 used\n");
  // When index and millivolts disagree the millivolts win: 2500 stays and the index follows it.
  EXPECT_EQ(g_setup.VccIndex, 1);
  EXPECT_EQ(g_setup.Vcc_in_mV, 2500);
  const std::string ini = (folder_ / "config.ini").string();
  ASSERT_EQ(
      programmer::WriteSetupFile(ini, programmer::kSetupFlagsBase | programmer::kSetupConfigIni),
      1);
  // The leading line break ties VccIndex to the start of a line, and the single search string
  // requires the three keys to follow one another directly. The mask is the clamped 63, not the 70
  // that was read.
  EXPECT_NE(programmer::testing::ReadWhole(ini).find(
                "\r\nVccIndex\t\t  1 \r\nVcc_in_mV\t\t2500 \r\nTargetsEnableMask\t\t 63 \r\n"),
            std::string::npos);
}

TEST_F(GangSetup, EditionRecordCarriesTheGangValues) {
  const programmer::Edition& e = programmer::CurrentEdition();
  EXPECT_EQ(e.programName, "Tervanx-CC");
  EXPECT_EQ(e.projectKeyword, "TXChipcon");
  EXPECT_EQ(e.projectExtension, "TXCCprj");
  EXPECT_EQ(e.partNumber, "KT818R55");
  EXPECT_EQ(e.releaseDate, "25-February-2020");
  EXPECT_EQ(e.startupCommand, 19);
  EXPECT_EQ(e.mainDialogId, 107);
  EXPECT_EQ(e.lampCount, 32);
  EXPECT_FALSE(e.spiFamily);
  EXPECT_FALSE(e.masterSlavePairs);
  EXPECT_FALSE(e.barcodeInput);
  EXPECT_FALSE(e.saveReadBackMemory);
  const programmer::ProcedureRow* readIeee = programmer::Procedure_Find(e, 13);
  const programmer::ProcedureRow* writeIeee = programmer::Procedure_Find(e, 14);
  // Both lookups can give null, so they are asserted before their button ids are read.
  ASSERT_NE(readIeee, nullptr);
  ASSERT_NE(writeIeee, nullptr);
  EXPECT_EQ(readIeee->buttonId, 1063);
  EXPECT_EQ(writeIeee->buttonId, 1066);
}

}  // namespace
}  // namespace gang
