// Setup files and config.ini: every key written and read back, the exact
// bytes of the layout against a golden file, what loading makes of a
// missing file and of values out of range, the recent-setup list and its
// menu, the File menu's commands, and how writing keeps the old file whole.
#include "programmer/files/setup_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/device/device_table.h"
#include "engine/setup/setup_line.h"
#include "programmer/edition/report.h"
#include "programmer/files/preferences.h"
#include "programmer/run/worker.h"
#include "programmer/serial/serial_number.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/startup/startup.h"
#include "programmer/tests/setup_test_window.h"

namespace programmer {
namespace {

using testing::ReadWhole;
using testing::WriteWhole;

int32_t DeviceNamed(const char* name) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (std::string(r->name) == name) return i;
  }
  return -1;
}

class SetupFile : public testing::SetupFixture {
 protected:
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : ui_.MessageBoxes()) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }
};

// A setup with every key away from its default, inside its range.
Setup OtherValues() {
  Setup v;
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    v.*row->setting = row->defaultValue == row->maximum ? 0 : row->maximum;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    const uint32_t value = row->defaultValue == row->maximum ? row->minimum : row->maximum - 1;
    v.*row->setting = static_cast<int32_t>(value);
  }
  return v;
}

// The keys of `v` into the setup in use.
void Apply(const Setup& v) {
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    g_setup.*row->setting = v.*row->setting;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    g_setup.*row->setting = v.*row->setting;
  }
}

TEST_F(SetupFile, EverySettingWrittenReadsBackTheSame) {
  ::Setup wanted = OtherValues();  // ::Setup: testing::Test has a Setup too
  // The device line selects by name, so the index is one that names a
  // device of its own.
  wanted.SelectedProcessorIndex = DeviceNamed("CC2510F32");
  ASSERT_GE(wanted.SelectedProcessorIndex, 0);
  Apply(wanted);
  g_setup.ModelTextSize = 32;  // every model byte is written
  wanted = g_setup;
  const std::string longFolder = "/media/line 3/" + std::string(300, 'f') + "/";
  Code_File_Set_Names(longFolder + "firmware v2.hex");
  g_slaveCodeFileName = "/fw/slave.hex";
  g_app.scriptFileName = "/scripts/run all.sf";
  g_ieeeSnFileName = "/data/used list.txt";
  g_ieeeSnDataFile = "/data/list.txt";
  g_setup.Starting_IEEE_Address = 0x00124B0001020304ull;
  g_setup.Increment_IEEE_Address = 0x10;
  for (int i = 0; i < 32; ++i) g_code.modelBytes[i] = static_cast<uint8_t>(0xA0 + i);
  g_recentSetups = {"/s/one.cfg", "/s/two.cfg", "", "/s/four.cfg"};
  const std::string path = File("config.ini");

  ASSERT_EQ(WriteSetupFile(path, kSetupFlagsBase | kSetupConfigIni), 1);
  testing::ResetSetupState();
  g_app.mainDialog = &window_;
  ASSERT_EQ(LoadSetupFile(path, kSetupFlagsBase | kSetupConfigIni), 1);

  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    EXPECT_EQ(g_setup.*row->setting, wanted.*row->setting) << row->name;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    EXPECT_EQ(g_setup.*row->setting, wanted.*row->setting) << row->name;
  }
  EXPECT_EQ(g_app.codeFileName, longFolder + "firmware v2.hex");  // the whole path
  EXPECT_EQ(g_app.codeFileTitle, "firmware v2.hex");
  EXPECT_EQ(g_slaveCodeFileName, "/fw/slave.hex");
  EXPECT_EQ(g_app.scriptFileName, "/scripts/run all.sf");
  EXPECT_EQ(g_app.scriptLoaded, 1);
  EXPECT_EQ(g_ieeeSnFileName, "/data/used list.txt");
  EXPECT_EQ(g_ieeeSnDataFile, "/data/list.txt");
  EXPECT_EQ(g_setup.Starting_IEEE_Address, 0x00124B0001020304ull);
  EXPECT_EQ(g_setup.Increment_IEEE_Address, 0x10u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(g_code.modelBytes[i], 0xA0 + i) << i;
  // The list as it was (its gap closed); config.ini itself does not join.
  EXPECT_EQ(g_recentSetups,
            (std::array<std::string, 4>{"/s/one.cfg", "/s/two.cfg", "/s/four.cfg", ""}));
}

TEST_F(SetupFile, TheLayoutMatchesTheGoldenFileByteForByte) {
  g_setup.SelectedProcessorIndex = DeviceNamed("CC2510F32");
  g_setup.ResetPulseTime = 5;
  g_setup.VccAsResetOffTime = 1500;
  g_setup.EraseFlashStop1 = 0x7FFF;
  g_setup.CS_Polynominal = static_cast<int32_t>(0x04C11DB7);
  Code_File_Set_Names("/home/line/fw/app.hex");
  g_app.scriptFileName = "/home/line/run.sf";
  g_ieeeSnDataFile = "/home/line/list.txt";
  g_setup.Starting_IEEE_Address = 0x00124B0000000001ull;
  g_setup.ModelTextSize = 4;
  std::memcpy(g_code.modelBytes, "\x51\x56\x01\x02", 4);
  g_recentSetups = {"/home/line/a.cfg", "/home/line/b.cfg", "", ""};

  const std::string golden =
      ReadWhole(std::string(YQD_SOURCE_DIR) + "/programmer/tests/golden/config.ini");
  ASSERT_FALSE(golden.empty());
  const std::string path = File("config.ini");
  ASSERT_EQ(WriteSetupFile(path, kSetupFlagsBase | kSetupConfigIni), 1);
  EXPECT_EQ(ReadWhole(path), golden);
}

TEST_F(SetupFile, ASetupWithoutCodeFileHasAnEmptyCodeLineAndReadsBackWithout) {
  const std::string path = File("plain.cfg");
  ASSERT_EQ(WriteSetupFile(path, kSetupFlagsBase), 1);
  const std::string text = ReadWhole(path);
  EXPECT_NE(text.find("\r\nCodeFileName\t\t\r\n"), std::string::npos);
  EXPECT_EQ(text.find("SetupFileX"), std::string::npos);  // only in config.ini
  Code_File_Set_Names("/old/code.hex");
  LoadSetupFile(path, kSetupFlagsBase);
  EXPECT_EQ(g_app.codeFileName, "");
}

TEST_F(SetupFile, LoadingMendsWhatItCannotTake) {
  const std::string path = File("odd.cfg");
  // LF-only lines, a hexadecimal key without "0x", values out of range, an
  // increment of zero, erase ranges beyond the flash.
  WriteWhole(path,
             "ResetPulseTime 5000\n"
             "EraseFlashStart1 0x40000\n"
             "EraseFlashStop2 0x12345678\n"
             "ReadStartAddr1 1000\n"
             "XTAL_freq_kHz 0x100\n"
             "Increment_IEEE_Address 0000000000000000\n"
             "SelectedProcessorIndex 99\n");
  g_setup.ReadStartAddr1 = 0x20;
  ASSERT_EQ(LoadSetupFile(path, kSetupFlagsBase), 1);
  EXPECT_EQ(g_setup.ResetPulseTime, 1000);
  EXPECT_EQ(g_setup.EraseFlashStart1, 0x3FFFF);
  EXPECT_EQ(g_setup.EraseFlashStop2, 0x3FFFF);
  EXPECT_EQ(g_setup.ReadStartAddr1, 0x20);  // no "0x": the line is skipped
  EXPECT_EQ(g_setup.XTAL_freq_kHz, 0xBB8);
  EXPECT_EQ(g_setup.Increment_IEEE_Address, 1u);
  EXPECT_NE(Devtable_Record(g_setup.SelectedProcessorIndex), nullptr);  // a device of the table
  EXPECT_TRUE(BoxTexts().empty());

  // A NUL byte ends its line's text; a 100 KB line is cut; the lines after
  // them are read.
  std::string hostile = "CodeFileName /fw/a";
  hostile.push_back('\0');
  hostile += "b.hex\r\nScriptFileName " + std::string(100 * 1024, 's') + "\r\nResetIdleTime 42\r\n";
  WriteWhole(path, hostile);
  ASSERT_EQ(LoadSetupFile(path, kSetupFlagsBase), 1);
  EXPECT_EQ(g_app.codeFileName, "/fw/a");
  EXPECT_LT(g_app.scriptFileName.size(), 1024u);
  EXPECT_EQ(g_setup.ResetIdleTime, 42);
}

// The supply pair as config.ini holds it.
std::string SupplyLines(int32_t index, int32_t millivolts) {
  char text[64];
  std::snprintf(text, sizeof text, "\r\nVccIndex\t\t%3.1i \r\nVcc_in_mV\t\t%3.1i \r\n", index,
                millivolts);
  return text;
}

TEST_F(SetupFile, TheSupplyIndexAndVoltageAgreeAfterEveryLoadAndInConfigIni) {
  struct Case {
    const char* text;
    int32_t flags;
    int32_t index;
    int32_t millivolts;
  };
  const int32_t setup = kSetupFlagsBase;
  const int32_t config = kSetupFlagsBase | kSetupConfigIni;
  const Case cases[] = {
      {"VccIndex 3\r\n", setup, 3, 2800},
      {"VccIndex 3\r\nVcc_in_mV 3000\r\n", setup, 4, 3000},   // as the writer orders them
      {"Vcc_in_mV 3000\r\nVccIndex 3\r\n", config, 3, 2800},  // the later line decides
      {"VccIndex 1\r\nVcc_in_mV 2900\r\n", config, 3, 2900},  // 100-mV steps: the level below
      {"VccIndex 2\r\nVcc_in_mV 1800\r\n", setup, 0, 1800},
      {"VccIndex 12\r\n", setup, 7, 3600},
      {"VccIndex 0\r\nVcc_in_mV 4200\r\n", config, 7, 3600},
      {"VccIndex 7\r\nVcc_in_mV -5\r\n", setup, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::ResetSetupState();
    const std::string path = File("supply.cfg");
    WriteWhole(path, c.text);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadSetupFile(path, c.flags), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_setup.VccIndex, c.index);
    EXPECT_EQ(g_setup.Vcc_in_mV, c.millivolts);
    const std::string ini = File("config.ini");
    ASSERT_EQ(WriteSetupFile(ini, kSetupFlagsBase | kSetupConfigIni), 1);
    EXPECT_NE(ReadWhole(ini).find(SupplyLines(c.index, c.millivolts)), std::string::npos);
  }

  // The window sets only the voltage: config.ini and the next load carry
  // the index of that voltage, also from a setup that names neither.
  testing::ResetSetupState();
  g_setup.Vcc_in_mV = 2600;
  const std::string ini = File("config.ini");
  ASSERT_EQ(WriteSetupFile(ini, kSetupFlagsBase | kSetupConfigIni), 1);
  EXPECT_NE(ReadWhole(ini).find(SupplyLines(2, 2600)), std::string::npos);
  g_setup.VccIndex = 5;
  g_setup.Vcc_in_mV = 3400;
  const std::string plain = File("plain.cfg");
  WriteWhole(plain, "ResetPulseTime 20\r\n");
  ASSERT_EQ(LoadSetupFile(plain, kSetupFlagsBase | kSetupAlsoCode), 1);
  EXPECT_EQ(g_setup.VccIndex, 6);
  EXPECT_EQ(g_setup.Vcc_in_mV, 3400);
}

TEST_F(SetupFile, AValueBroughtIntoRangeIsNamedOnTheStandardErrorOnly) {
  const std::string path = File("odd.cfg");
  int32_t last = 0;
  while (Devtable_Record(last + 1) != nullptr) ++last;
  WriteWhole(path,
             "ResetPulseTime 5000\r\n"
             "VccIndex 3\r\n"
             "XTAL_freq_kHz 0x100\r\n"
             "SelectedProcessorIndex 99\r\n"
             "SelectedProcessorIndex 500\r\n"
             "SNMemFormatIndex 4\r\n");
  g_app.noDisplay = 1;
  Report_Clear();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(LoadSetupFile(path, kSetupFlagsBase), 1);
  const std::string used = std::to_string(last) + " used\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            path + ": ResetPulseTime 5000 out of range, 1000 used\n" + path +
                ": XTAL_freq_kHz 0x100 out of range, 0x0BB8 used\n" + path +
                ": SelectedProcessorIndex 99 out of range, " + used + path +
                ": SelectedProcessorIndex 500 out of range, " + used);
  EXPECT_EQ(g_setup.SelectedProcessorIndex, last);
  EXPECT_EQ(Report_Text(), "");
  EXPECT_TRUE(BoxTexts().empty());
}

// The reader sorts a file's lines by what they name and applies nothing.
TEST_F(SetupFile, TheReaderSortsTheLinesByWhatTheyNameAndAppliesNothing) {
  struct Case {
    const char* name;
    int32_t flags;
    const char* text;
    std::vector<std::string> recent;  // "" for none
    const char* code;                 // null for none
    const char* slave;
    const char* script;
    std::vector<std::string> keyLines;
  };
  const std::vector<Case> cases = {
      {"ConfigIni",
       kSetupFlagsBase | kSetupConfigIni,
       "SetupFileX2\t\tb.cfg\r\nSetupFileX4\t\td.cfg\r\nResetPulseTime 5\r\n",
       {"", "b.cfg", "", "d.cfg"},
       nullptr,
       nullptr,
       nullptr,
       {"ResetPulseTime 5"}},
      {"RecentLinesOutsideConfigIniAreKeyLines",
       kSetupFlagsBase,
       "SetupFileX2 b.cfg\r\nScriptFileName  s.txt\r\n",
       {"", "", "", ""},
       nullptr,
       nullptr,
       "s.txt",
       {"SetupFileX2 b.cfg"}},
      {"CodeLinesTheLastCounts",
       kSetupFlagsBase,
       "CodeFileName\t\ta.hex\r\nCodeFileName\t\tb.hex\r\nSlaveCodeFileName\t\tc.hex\r\n",
       {"", "", "", ""},
       "b.hex",
       "c.hex",
       nullptr,
       {}},
      {"CodeLinesWithoutTheirFlagAreKeyLines",
       kSetupConfigIni,
       "CodeFileName a.hex\r\nScriptFileName  s.txt\r\n",
       {"", "", "", ""},
       nullptr,
       nullptr,
       "s.txt",
       {"CodeFileName a.hex"}},
      {"ANameLineWithoutAValueIsDropped",
       kSetupFlagsBase,
       "CodeFileName\r\nScriptFileName\r\nResetPulseTime 5\r\n",
       {"", "", "", ""},
       nullptr,
       nullptr,
       nullptr,
       {"ResetPulseTime 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File(std::string(c.name) + ".cfg");
    WriteWhole(path, c.text);
    std::string why;
    const std::optional<SetupFileLines> read = Setup_File_Read(path, c.flags, why);
    ASSERT_TRUE(read.has_value()) << why;
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(read->recent[k].value_or(""), c.recent[k]) << k;
    }
    auto name = [](const std::optional<std::string>& n) { return n ? *n : std::string("-"); };
    EXPECT_EQ(name(read->codeFile), c.code != nullptr ? c.code : "-");
    EXPECT_EQ(name(read->slaveCodeFile), c.slave != nullptr ? c.slave : "-");
    EXPECT_EQ(name(read->scriptFile), c.script != nullptr ? c.script : "-");
    EXPECT_EQ(read->keyLines, c.keyLines);
  }
  // Nothing was applied.
  EXPECT_EQ(g_setup.ResetPulseTime, ::Setup{}.ResetPulseTime);
  EXPECT_EQ(g_recentSetups[1], "");
  EXPECT_EQ(g_app.codeFileName, "");
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

TEST_F(SetupFile, AMissingFileShowsTheErrorBoxAndKeepsTheSettings) {
  g_setup.ResetPulseTime = 77;
  const std::string path = File("nowhere.cfg");
  ui_.AnswerMessageBox(platform::ui::IDOK);
  EXPECT_EQ(LoadSetupFile(path, kSetupFlagsBase | kSetupAlsoCode), 0);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Error: Open File or Read File Error\r\n\r\n" + path}));
  EXPECT_EQ(g_setup.ResetPulseTime, 77);
  EXPECT_EQ(g_recentSetups[0], "");  // the list is unchanged
  // A config.ini that does not exist yet is a first start: no box.
  EXPECT_EQ(LoadSetupFile(File("config.ini"), kSetupFlagsBase | kSetupConfigIni), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  // Without a display the error goes to the report instead of a box that
  // nobody could answer.
  g_app.noDisplay = 1;
  Report_Clear();
  EXPECT_EQ(LoadSetupFile(path, kSetupFlagsBase), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(Report_Text().find("Open File or Read File Error"), std::string::npos);
  // The program's state reset brings the display back: the next error is
  // a box again.
  App_State_Reset();
  EXPECT_EQ(LoadSetupFile(path, kSetupFlagsBase), 0);
  EXPECT_EQ(BoxTexts().size(), 2u);
}

TEST_F(SetupFile, APathTheReaderCouldNotTakeBackIsRefusedAndTheOldFileKept) {
  const std::string path = File("keep.cfg");
  WriteWhole(path, "ResetPulseTime 33\r\n");
  Code_File_Set_Names("/" + std::string(kSetupPathMax, 'p'));
  ui_.AnswerMessageBox(platform::ui::IDOK);
  EXPECT_EQ(WriteSetupFile(path, kSetupFlagsBase), 0);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("code file path is too long"), std::string::npos);
  EXPECT_EQ(ReadWhole(path), "ResetPulseTime 33\r\n");
  EXPECT_EQ(g_recentSetups[0], "");

  // The longest path that fits reads back whole.
  Code_File_Set_Names("/" + std::string(kSetupPathMax - 1, 'p'));
  ASSERT_EQ(WriteSetupFile(path, kSetupFlagsBase), 1);
  const std::string written = g_app.codeFileName;
  LoadSetupFile(path, kSetupFlagsBase);
  EXPECT_EQ(g_app.codeFileName, written);
}

TEST_F(SetupFile, WritingReplacesTheFileInOneStepAndLeavesNoTemporaryFile) {
  const std::string path = File("job.cfg");
  WriteWhole(path, "old contents\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  ASSERT_EQ(WriteSetupFile(path, kSetupFlagsBase), 1);
  EXPECT_EQ(ReadWhole(path).rfind(";============= CCxxxxx setup", 0), 0u);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);

  // A folder that does not exist: the box, and the recent list unchanged.
  ui_.AnswerMessageBox(platform::ui::IDOK);
  const std::string bad = File("missing/job.cfg");
  EXPECT_EQ(WriteSetupFile(bad, kSetupFlagsBase), 0);
  EXPECT_EQ(BoxTexts().back(), "Error: Create File Error\r\n\r\n" + bad);
  EXPECT_EQ(g_recentSetups[0], path);
}

TEST_F(SetupFile, RecentSetupsMoveToTheTopWithoutDuplicates) {
  for (const char* name : {"d.cfg", "c.cfg", "b.cfg", "a.cfg"}) {
    ASSERT_EQ(WriteSetupFile(File(name), kSetupFlagsBase), 1);
  }
  const std::array<std::string, 4> start = {File("a.cfg"), File("b.cfg"), File("c.cfg"),
                                            File("d.cfg")};
  EXPECT_EQ(g_recentSetups, start);

  // Loading the third entry makes it the first; the first two move down,
  // the fourth stays.
  Setup_Menu_Command(ids::kMenuRecent[2]);
  EXPECT_EQ(g_recentSetups, (std::array<std::string, 4>{File("c.cfg"), File("a.cfg"), File("b.cfg"),
                                                        File("d.cfg")}));
  // Saving to a name already in the list moves it up without a duplicate.
  ASSERT_EQ(WriteSetupFile(File("b.cfg"), kSetupFlagsBase), 1);
  EXPECT_EQ(g_recentSetups, (std::array<std::string, 4>{File("b.cfg"), File("c.cfg"), File("a.cfg"),
                                                        File("d.cfg")}));
  // A fifth name drops the oldest.
  ASSERT_EQ(WriteSetupFile(File("e.cfg"), kSetupFlagsBase), 1);
  EXPECT_EQ(g_recentSetups, (std::array<std::string, 4>{File("e.cfg"), File("b.cfg"), File("c.cfg"),
                                                        File("a.cfg")}));
  // The menu shows them, a long name cut in its middle.
  EXPECT_EQ(window_.MenuText(ids::kMenuRecent[0]), Recent_Setup_Menu_Text(1, File("e.cfg")));
  EXPECT_EQ(Recent_Setup_Menu_Text(2, "/s/short.cfg"), "2. /s/short.cfg");
  EXPECT_EQ(Recent_Setup_Menu_Text(3, "/very/long/folder/name/of/the/line/setup.cfg"),
            "3. /very/long ... f/the/line/setup.cfg");
}

TEST_F(SetupFile, MenuCommandsUseTheSetupDialogsAndTheSetupName) {
  const std::string path = File("saved.cfg");
  g_setup.ResetPulseTime = 44;
  ui_.AnswerFileDialog(path);
  Setup_Menu_Command(ids::kMenuSaveSetup);  // no name yet: Save Setup as..
  ASSERT_EQ(ui_.FileDialogs().size(), 1u);
  const platform::ui::FileDialogRequest saveAs = ui_.FileDialogs()[0].request;
  EXPECT_TRUE(saveAs.save);
  EXPECT_EQ(saveAs.filter, "Config format(*.cfg)|*.cfg||");
  EXPECT_EQ(saveAs.defaultExtension, "cfg");
  EXPECT_EQ(g_setupFileName, path);
  EXPECT_NE(ReadWhole(path).find("ResetPulseTime\t\t 44 \r\n"), std::string::npos);

  g_setup.ResetPulseTime = 45;
  Setup_Menu_Command(ids::kMenuSaveSetup);  // now straight to the file
  EXPECT_EQ(ui_.FileDialogs().size(), 1u);
  EXPECT_NE(ReadWhole(path).find("ResetPulseTime\t\t 45 \r\n"), std::string::npos);

  // Load Setup starts from New Setup: a key the file does not name is at
  // its default after it.
  WriteWhole(File("partial.cfg"), "ResetIdleTime 99\r\n");
  g_setup.ResetPulseTime = 500;
  ui_.AnswerFileDialog(File("partial.cfg"));
  Setup_Menu_Command(ids::kMenuLoadSetup);
  EXPECT_EQ(ui_.FileDialogs().back().request.filter, "Config format(*.cfg)|*.cfg||");
  EXPECT_FALSE(ui_.FileDialogs().back().request.save);
  EXPECT_EQ(g_setup.ResetIdleTime, 99);
  EXPECT_EQ(g_setup.ResetPulseTime, 10);
  EXPECT_EQ(g_setupFileName, "");  // New Setup forgot the name
}

TEST_F(SetupFile, NewSetupUnlocksUnlessTheLockIsKept) {
  struct Case {
    int32_t keepLock;
    int32_t lockOptions;
    int32_t unlockBefore;
    int32_t unlockAfter;
    int32_t lockOptionsAfter;
  };
  const Case cases[] = {
      {0, 0x01, 0, 255, 0},  // a new setup opens the lock and forgets the project's
      {1, 0x01, 0, 0, 0x01},
      {1, 0x00, 255, 255, 0x00},
  };
  for (const Case& c : cases) {
    g_app.projectLockOptions = c.lockOptions;
    g_app.setupUnlock = c.unlockBefore;
    Procedure_Set_Busy(0);
    NewSetup(c.keepLock);
    EXPECT_EQ(g_app.setupUnlock.load(), c.unlockAfter) << c.keepLock << " " << c.lockOptions;
    EXPECT_EQ(g_app.projectLockOptions, c.lockOptionsAfter);
    // A run that keeps the lock keeps the window busy.
    EXPECT_EQ(Procedure_Busy(), c.keepLock != 0) << c.keepLock;
  }
  Procedure_Set_Busy(0);
  // Applying a project's settings (no file) locks by its option unless the
  // lock is kept.
  g_app.projectLockOptions = 0x01;
  g_app.setupUnlock = 255;
  LoadSetupFile("", kSetupNoFile, 0);
  EXPECT_EQ(g_app.setupUnlock.load(), 0);
  g_app.setupUnlock = 255;
  LoadSetupFile("", kSetupNoFile, 1);
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
  EXPECT_TRUE(BoxTexts().empty());  // no file was asked for
}

TEST_F(SetupFile, NewSetupStartsTheFlashAtZeroInPagesOf2048) {
  g_flashStart = 0x8000;
  g_pageSize = 1024;
  NewSetup(0);
  EXPECT_EQ(g_flashStart, 0);
  EXPECT_EQ(g_pageSize, 2048);
  EXPECT_EQ(g_code.pages[0].start, 0);
  EXPECT_EQ(g_code.pages[0].size, 2048);
}

// The format '12345678' cannot be kept in BCD or Ascii: a file that asks
// for it is read with serialization off and a box that says so; the HEX
// forms stay as they are.
TEST_F(SetupFile, ThePlainSerialFormatInBcdOrAsciiIsRefused) {
  struct Case {
    int32_t form;
    int32_t enabledAfter;
  };
  const Case cases[] = {{kMemBcd, 0}, {kMemAscii, 0}, {kMemHexMswFirst, 1}, {kMemHexMsbFirst, 1}};
  const std::string path = File("plain.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    WriteWhole(path, "SerializationEnable 1\r\nSNDispFormatIndex 2\r\nSNMemFormatIndex " +
                         std::to_string(c.form) + "\r\n");
    const size_t boxes = BoxTexts().size();
    NewSetup(0);
    ASSERT_EQ(LoadSetupFile(path, kSetupFlagsBase), 1);
    EXPECT_EQ(g_setup.SNDispFormatIndex, 2);
    EXPECT_EQ(g_setup.SNMemFormatIndex, c.form);
    EXPECT_EQ(g_setup.SerializationEnable, c.enabledAfter);
    if (c.enabledAfter == 0) {
      ASSERT_EQ(BoxTexts().size(), boxes + 1);
      EXPECT_NE(BoxTexts().back().find("Serialization has been disabled."), std::string::npos);
    } else {
      EXPECT_EQ(BoxTexts().size(), boxes);
    }
  }
}

TEST_F(SetupFile, NewSetupKeepsThePreferenceOfReportHistory) {
  WriteWhole("prefer.ini", "ReportHistory\t\t  0 \r\n");
  g_setup.ReportHistory = 1;
  g_setup.ResetPulseTime = 300;
  NewSetup(0);
  EXPECT_EQ(g_setup.ResetPulseTime, 10);
  EXPECT_EQ(g_setup.ReportHistory, 0);
  std::filesystem::remove("prefer.ini");
}

// The IEEE address series is set by its own lines and the serial dialog,
// not by a key row: a new setup brings every key to its default and keeps
// the series.
TEST_F(SetupFile, NewSetupKeepsTheIeeeAddressSeries) {
  g_setup.Starting_IEEE_Address = 0x00124B0000001000ull;
  g_setup.Increment_IEEE_Address = 4;
  g_setup.ResetPulseTime = 300;
  g_setup.XTAL_freq_kHz = 0x1000;
  NewSetup(0);
  EXPECT_EQ(g_setup.ResetPulseTime, 10);
  EXPECT_EQ(g_setup.XTAL_freq_kHz, 0x3994);
  EXPECT_EQ(g_setup.Starting_IEEE_Address, 0x00124B0000001000ull);
  EXPECT_EQ(g_setup.Increment_IEEE_Address, 4u);
}

}  // namespace
}  // namespace programmer
