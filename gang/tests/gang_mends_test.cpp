// The single programmer's mends, checked with the gang edition installed:
// config.ini never takes a locked project's setup, projects are told by
// their extension (and a single-build project is refused with its
// program's name), code files that cannot be read fail, setup files are
// written whole or not at all, boxes answer themselves only where nobody
// could answer them, and the used list keeps every value it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/code_file_read.h"
#include "programmer/edition/command_line.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/message_box.h"
#include "programmer/dialogs/project_dialogs.h"
#include "programmer/files/project_file.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"
#include "programmer/files/setup_file.h"
#include "programmer/startup/startup.h"
#include "programmer/tests/recording_actions.h"
#include "programmer/tests/setup_test_window.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

namespace ui = platform::ui;
using programmer::testing::ReadWhole;
using programmer::testing::RecordingActions;
using programmer::testing::WriteWhole;

// Listed as the first base of GangMends, and C++ constructs bases in the order they are declared,
// so the gang edition is installed before the setup fixture is built. Moving it behind
// SetupFixture would build the fixture without the gang edition installed here.
struct GangInstalled {
  GangInstalled() { Gang_Edition_Install(); }
};

class GangMends : public GangInstalled, public programmer::testing::SetupFixture {
 protected:
  // These are globals that outlive the fixture object, and googletest makes a new fixture for each
  // test. Without the resets a loaded project, a command line or a running script would carry over
  // into the next test.
  ~GangMends() override {
    programmer::Project_Forget_Loaded();
    programmer::g_commandLine.clear();
    programmer::g_app.scriptAutoRun = 0;
    programmer::g_app.scriptRunning = 0;
  }
  // A gang project of the current setup with a little code.
  void WriteProject(const std::string& path, int32_t mode, int32_t lock,
                    const std::string& keyword = "TXChipcon",
                    const std::string& program = "Tervanx-CC") {
    // Puts 0xC0 to 0xCF at addresses 0x40 to 0x4F, so the project has some code to save.
    for (int i = 0; i < 16; ++i) {
      Code_Image_Put(g_code.image, 0x40 + i, static_cast<uint8_t>(0xC0 + i));
    }
    programmer::ProjectSaveRequest request;
    request.programKeyword = keyword;
    request.programName = program;
    request.mode = mode;
    request.lockOptions = lock;
    // The key must match what the password dialog handler types in
    // ShutDownWritesConfigIniOnlyForAnOpenSetup; the other modes leave it at its default.
    if (mode == programmer::kProjectPassword) request.projectKeyText = "gang";
    // A failing ASSERT returns from this helper alone and the calling test goes on, so a failed
    // write is also likely to show up in the caller's own open check.
    ASSERT_EQ(programmer::Project_File_Write(path, request), 1);
    // Drops what the write left loaded, so that the caller's later open starts with no project in
    // memory.
    programmer::Project_Forget_Loaded();
  }
};

// ---------------------------------------------------------------- config.ini

struct LockCase {
  const char* name;
  int32_t mode;
  int32_t lock;
  // Whether ShutDown is expected to call WriteSetupFile once a project of this mode and lock is
  // open.
  bool configWritten;
};

class GangLockedProject : public GangMends, public ::testing::WithParamInterface<LockCase> {};

TEST_P(GangLockedProject, ShutDownWritesConfigIniOnlyForAnOpenSetup) {
  const LockCase& c = GetParam();
  const std::string path = File("job.TXCCprj");
  WriteProject(path, c.mode, c.lock);
  // Registered before the open because the dialog would come up inside Project_File_Open. It is
  // set for each case, and the test does not check whether the dialog appeared.
  ui_.OnModal(programmer::project_ids::kPasswordDialog, [&](ui::Dialog& d) {
    ui_.Type(d, programmer::project_ids::kPassword, "gang");
    ui_.Click(d, ui::IDOK);
  });
  ASSERT_EQ(programmer::Project_File_Open(path, "TXChipcon", "TXCCprj"), 1);
  RecordingActions actions;
  programmer::ShutDown(actions);
  bool written = false;
  // The recorded calls are text with the function name in front. rfind with position 0 tries a
  // match at the very start alone, so a call that merely mentions WriteSetupFile in an argument
  // does not count.
  for (const std::string& call : actions.calls) written |= call.rfind("WriteSetupFile", 0) == 0;
  EXPECT_EQ(written, c.configWritten);
}

// The three cases separate the two ways a setup is closed to config.ini: the lock option without a
// password, and the password mode with no lock option. Either one is enough to stop the write.
INSTANTIATE_TEST_SUITE_P(Gang, GangLockedProject,
                         ::testing::Values(LockCase{"Open", programmer::kProjectAnyPc, 0, true},
                                           LockCase{"Locked", programmer::kProjectAnyPc,
                                                    programmer::kLockProject, false},
                                           LockCase{"Password", programmer::kProjectPassword, 0,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- projects

struct LineCase {
  const char* name;
  const char* commandLine;
  const char* opened;  // the project opened, or null for the setup route
};

class GangCommandLine : public GangMends, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GangCommandLine, AProjectIsToldByTheGangExtension) {
  const LineCase& c = GetParam();
  programmer::g_commandLine = c.commandLine;
  RecordingActions actions;
  const programmer::StartupResult result =
      programmer::ApplyCommandLine(actions, programmer::CurrentEdition());
  // For a case with a null project this is the whole check: no project was reported as opened.
  // What the setup route does instead is not looked at.
  EXPECT_EQ(result.projectOpened, c.opened != nullptr);
  if (c.opened != nullptr) {
    EXPECT_NE(std::find(actions.calls.begin(), actions.calls.end(),
                        std::string("OpenProject ") + c.opened),
              actions.calls.end());
  }
}

// The cases fix how the line is split. A line without a switch is one name, blanks included, as in
// "/jobs/board 7.TXCCprj"; after -prj the name ends before the next switch, so -yqd is not part of
// it. The extension matches in any case, but the path is passed on as typed. A project name that
// follows -sf and its file opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Gang, GangCommandLine,
    ::testing::Values(LineCase{"Whole", "/jobs/board 7.TXCCprj", "/jobs/board 7.TXCCprj"},
                      LineCase{"AnyCase", "board.txccPRJ", "board.txccPRJ"},
                      LineCase{"Switch", "-prj board.TXCCprj -yqd 20041234", "board.TXCCprj"},
                      LineCase{"SingleBuildsExtension", "board.QVCCprj", nullptr},
                      LineCase{"SwitchFirst", "-sf a.cfg board.TXCCprj", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A new IEEE/SN list clears the pass mark a script tests with IF DONE.
TEST_F(GangMends, ANewListClearsThePassMark) {
  const std::string list = File("list.txt");
  WriteWhole(list, "#IEEE_LIST\r\n0000000001\r\n");
  // Set to 1 first, so that the 0 expected below can come from nothing but opening the list.
  programmer::g_codeValid = 1;
  Open_Ieee_Sn_List_File_Gang(list);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
}

TEST_F(GangMends, ASingleBuildProjectIsRefusedWithItsProgramsName) {
  const std::string path = File("job.QVCCprj");
  // Both the keyword and the program name inside the file belong to the other program, while the
  // open below asks for TXChipcon. The name stored here is the one the box has to show.
  WriteProject(path, programmer::kProjectAnyPc, 0, "QVChipcon", "Quelvane-CC");
  ui_.AnswerMessageBox(ui::IDOK, "created for the");
  EXPECT_EQ(programmer::Project_File_Open(path, "TXChipcon", "TXCCprj"), 0);
  const auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Project File format is OK, but created for the\r\nQuelvane-CC"),
            std::string::npos)
      << boxes[0].text;
}

// A project named where a code file is expected is no code file, whatever
// the case of its extension.
TEST_F(GangMends, AProjectIsNeverReadAsACodeFile) {
  for (const char* name : {"job.TXCCprj", "job.txccprj", "job.QVCCprj", "job.prj"}) {
    // The content looks like a project too.
    WriteWhole(File(name), "DestinationTarget TXChipcon Tervanx-CC\r\n");
    // The refusal has its own result, -1, and comes without a message box, as the check after the
    // loop requires.
    EXPECT_EQ(programmer::ReadCodeFile(programmer::CodeRead::kMain, File(name)), -1) << name;
  }
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

// ---------------------------------------------------------------- code files

struct CodeCase {
  const char* name;
  const char* file;     // created in the folder unless empty
  const char* content;  // null: not created
  programmer::CodeRead mode;
  const char* boxText;
};

class GangCodeFile : public GangMends, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(GangCodeFile, AFileThatCannotBeReadFailsTheRead) {
  const CodeCase& c = GetParam();
  const std::string path = File(c.file);
  if (c.content != nullptr) WriteWhole(path, c.content);
  // Both marks start at 1 so that each outcome is visible: the loaded mark has to survive the
  // failed read, while the pass mark has to drop to 0.
  g_code.loaded = 1;
  programmer::g_codeValid = 1;
  ui_.AnswerMessageBox(ui::IDOK, c.boxText);
  // Any result other than 1 counts as a failure here; the cases do not pin down which code each
  // kind of error returns.
  EXPECT_NE(programmer::ReadCodeFile(c.mode, path), 1);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
  // The code loaded before stays: a failed read changes nothing.
  EXPECT_EQ(g_code.loaded, 1);
  ASSERT_EQ(ui_.MessageBoxes().size(), 1u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

// The cases fail at different stages: no file at all, for a first read and for a reload, then an
// extension that is not known, then bad content. The Broken record announces 0x10 data bytes at
// address 0, but "ZZ" is not hex and the line ends there.
INSTANTIATE_TEST_SUITE_P(
    Gang, GangCodeFile,
    ::testing::Values(CodeCase{"Missing", "gone.hex", nullptr, programmer::CodeRead::kMain,
                               "Open File or Read File"},
                      CodeCase{"ReloadOfAVanishedFile", "gone.hex", nullptr,
                               programmer::CodeRead::kReload, "Open File or Read File"},
                      CodeCase{"UnknownType", "code.bin7", "x", programmer::CodeRead::kMain,
                               "not a valid Code File"},
                      CodeCase{"Broken", "bad.hex", ":10000000ZZ\r\n", programmer::CodeRead::kMain,
                               "is invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- setup files

TEST_F(GangMends, SetupFilesAreReplacedWholeWithTheirPermissions) {
  const std::string path = File("gang.cfg");
  WriteWhole(path, "old setup\r\n");
  // 0640 differs from the 0644 a new file commonly gets, so a replacement that did not take over
  // the old file's mode would be noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  g_gangState.enable[2] = 0;
  ASSERT_EQ(programmer::WriteSetupFile(path, programmer::kSetupFlagsBase), 1);
  const std::string text = ReadWhole(path);
  EXPECT_EQ(text.rfind(";============= CCxxxx setup =============", 0), 0u);
  // With six targets the full mask is 0x3F, or 63. Clearing enable[2] takes away bit 2, worth 4,
  // which leaves 59, written in decimal.
  EXPECT_NE(text.find("TargetsEnableMask\t\t 59 \r\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing but the file itself is left in the folder.
  int files = 0;
  // A temporary file left behind by the replacement would make the count 2.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  // Put back by hand, since ~GangMends does not reset the gang state.
  g_gangState.enable[2] = 1;
}

TEST_F(GangMends, ASetupThatCannotBeWrittenLeavesTheOldFile) {
  if (::geteuid() == 0) {
    // Root writes into a read-only folder: a folder that is a file instead.
    const std::string blocker = File("not-a-folder");
    WriteWhole(blocker, "x");
    ui_.AnswerMessageBox(ui::IDOK);
    // A path that runs through a regular file cannot be opened by any user, root included.
    EXPECT_NE(programmer::WriteSetupFile(blocker + "/gang.cfg", programmer::kSetupFlagsBase), 1);
    EXPECT_EQ(ReadWhole(blocker), "x");
    return;
  }
  const std::string path = File("gang.cfg");
  WriteWhole(path, "old setup\r\n");
  // Without write permission on the folder no file can be created in it or renamed into it.
  // gang.cfg itself stays writable, so a writer that overwrote it in place would succeed and be
  // caught by the checks below.
  ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  ui_.AnswerMessageBox(ui::IDOK);
  EXPECT_NE(programmer::WriteSetupFile(path, programmer::kSetupFlagsBase), 1);
  ::chmod(folder_.c_str(), 0700);
  EXPECT_EQ(ReadWhole(path), "old setup\r\n");
}

// ---------------------------------------------------------------- boxes

// While a script runs, a question answers itself; a box that must reach a
// person still does when there is a display.
TEST_F(GangMends, ScriptRunsAnswerQuestionsAndRealBoxesStillShow) {
  programmer::g_app.scriptRunning = 1;
  // No answer is scripted for this question, and the empty box list that follows shows it never
  // reached the user interface.
  EXPECT_EQ(programmer::Message_Box_Auto("Continue?", "Warning", ui::MB_YESNO), ui::IDYES);
  EXPECT_TRUE(ui_.MessageBoxes().empty());
  ui_.AnswerMessageBox(ui::IDOK, "Turn DC Power ON");
  EXPECT_EQ(programmer::Message_Box_Real("Turn DC Power ON now.", "Warning", ui::MB_OKCANCEL),
            ui::IDOK);
  EXPECT_EQ(ui_.MessageBoxes().size(), 1u);
}

// ---------------------------------------------------------------- used list

class GangUsedList : public GangMends {
 protected:
  // The resets come first, then the setup: serial numbers start at 1 and all six targets are
  // enabled and active (0x3F is one bit per target). Target n is therefore due serial number n,
  // which the test below relies on.
  GangUsedList() {
    programmer::Serial_State_Reset();
    programmer::Ieee_Sn_State_Reset();
    Gang_Serial_Reset();
    g_setup.SerializationEnable = 1;
    g_setup.SNDispFormatIndex = programmer::kSnCount;
    g_setup.IEEEAddressOption = 5;
    g_setup.Starting_SN = 1;
    g_setup.Starting_IEEE_Address = 0x500;
    for (uint8_t& e : g_gangState.enable) e = 1;
    g_targetLineBits.activeMask = 0x3F;
  }
  ~GangUsedList() override {
    programmer::Serial_State_Reset();
    programmer::Ieee_Sn_State_Reset();
    Gang_Serial_Reset();
    g_gangState = GangTargetState{};
  }
};

// A stopped run records every target whose serial number read back good
// (or, once the IEEE addresses were written, every active one): no later
// device gets those values again.
TEST_F(GangUsedList, AStoppedRunRecordsEachTargetThatGotItsValues) {
  struct Case {
    const char* name;
    std::array<uint8_t, 6> snWritten;
    bool ieeeWritten;
    // The number of targets Gang_Serial_Record_Stopped reports as recorded.
    int32_t recorded;
    uint32_t nextCount;
  };
  // The next count follows the highest recorded number, not how many were recorded. In the second
  // case targets 1, 2 and 4 hold 1, 2 and 4, so three are recorded and counting goes on at 5; the
  // unused 3 is skipped. With the IEEE addresses written all six are recorded, and the next is 7.
  const Case cases[] = {
      {"nothing reached a chip", {0, 0, 0, 0, 0, 0}, false, 0, 1},
      {"three serial numbers", {1, 1, 0, 1, 0, 0}, false, 3, 5},
      {"the IEEE addresses", {0, 0, 0, 0, 0, 0}, true, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines left by the case before would satisfy the search below. Removing a file that does not
    // exist is no error, so the first case passes here too.
    std::filesystem::remove(File("used.sn"));
    g_ieeeSnFileName = File("used.sn");
    programmer::Report_Set_Used_Entries("");
    Gang_Serial_Reset();
    Gang_Serial_Prepare_Next();
    Gang_Sn_Encode_Targets();
    // No device is programmed in this test; the read-back marks a run would leave are filled in by
    // hand, after the values have been prepared and encoded.
    g_gangSerial.snWritten = c.snWritten;
    EXPECT_EQ(Gang_Serial_Record_Stopped(c.ieeeWritten), c.recorded);
    EXPECT_EQ(g_gangSerial.nextCount[0], c.nextCount);
    for (int t = 0; t < kGangTargets; ++t) {
      const bool recorded = c.ieeeWritten || c.snWritten[t] == 1;
      // Padded to five digits, so target 4 is looked up as "00004".
      const std::string sn = programmer::Printf("%5.5i", t + 1);
      // Compares in both directions: a recorded target must have its line, and one that was not
      // recorded, such as target 3 in the second case, must have none.
      EXPECT_EQ(ReadWhole(File("used.sn")).find("\tF3 \t" + sn) != std::string::npos, recorded)
          << t + 1;
    }
  }
}

}  // namespace
}  // namespace gang
