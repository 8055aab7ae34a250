// Every file the programmer writes, stopped at each step of the write (the
// file layer's step hook: opening the temporary file, each write, the sync,
// the rename; or the one write of an appended record), as a kill or a
// failing disk would stop it: the file is then the old one, whole; let
// through, it is the new one, whole. Never a mix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "platform/os/clock.h"
#include "platform/os/local_time.h"
#include "platform/os/tests/file_step_fault.h"
#include "platform/os/whole_file.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/files/log_file.h"
#include "programmer/files/preferences.h"
#include "programmer/files/project_file.h"
#include "programmer/edition/report.h"
#include "programmer/script/script.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/serial/serial_number.h"
#include "programmer/files/setup_file.h"
#include "programmer/startup/startup.h"
#include "programmer/tests/setup_test_window.h"

namespace programmer {
namespace {

namespace fs = std::filesystem;
using platform::os::FileStep;
using platform::os::FileStepAnswer;
using platform::os::testing::FileStepFault;
using testing::ReadWhole;
using testing::WriteWhole;

// The script's file commands, by their command numbers.
constexpr int32_t kSaveMsg = 17;
constexpr int32_t kAppendMsg = 18;
constexpr int32_t kSaveReport = 19;
constexpr int32_t kAppendReport = 20;

// One writer: `makeOld` leaves the file as it was before (usually by
// writing it once with other values), `writeNew` writes it again with
// the values of the new file and answers whether it succeeded.
struct Writer {
  std::string name;
  // The test reads, restores and compares this path, so it must be the very file that writeNew
  // ends up writing, including the date in a daily log's name.
  std::string file;
  // Called once for each writer. Its own success is not looked at; the test finds out by requiring
  // a file that is not empty.
  std::function<void()> makeOld;
  // Called once undisturbed and then again for every step and both fault answers. From the same
  // old file it must give the same bytes each time, so it has to set whatever state its output
  // depends on.
  std::function<bool()> writeNew;
  // Largest piece of a replaced file that goes out in one write. It must be smaller than the new
  // file, since the test demands at least two write steps. Larger files get a larger chunk because
  // each extra piece costs one more complete run of the writer for each answer.
  size_t chunk = 16;
};

class InterruptedWrite : public testing::SetupFixture {
 protected:
  // The local time stands still at December 17, 2026, 14:20, so lines that carry a date come out
  // the same on every repeated run and the production log's name can be given in advance.
  InterruptedWrite()
      : useClock_(clock_), time_(platform::os::MakeLocalTime(2026, 12, 17, 14, 20, 0)) {}
  // The writers leave these globals set to paths inside the test's folder and to an image of their
  // own. They are reset here so that a later test in the same process does not start from them.
  ~InterruptedWrite() override {
    g_logEntryNumber = 0;
    g_ieeeSnFileName.clear();
    g_preferences.path.clear();
    Code_Clear_Main_Image();
  }

  void Report(const std::string& text) {
    Report_Begin_Run();
    AppendReport(text);
    Report_End_Run();
  }
  // Puts the bytes at consecutive addresses from `at`. Clearing first means the image holds
  // nothing else, so calling it again with the same arguments gives the same image.
  void CodeBytes(int32_t at, std::initializer_list<uint8_t> bytes) {
    Code_Clear_Main_Image();
    for (const uint8_t b : bytes) Code_Image_Put(g_code.image, at++, b);
  }
  // Only the key text differs between calls; the other fields are fixed here or keep the defaults
  // of ProjectSaveRequest.
  ProjectSaveRequest Request(const std::string& key) {
    ProjectSaveRequest r;
    r.programKeyword = "QVChipcon";
    r.programName = "Quelvane-CC";
    r.mode = kProjectPassword;
    r.projectKeyText = key;
    return r;
  }

  // The lambdas work on the fixture through its captured pointer, so the table must not outlive
  // the test. The entries share g_setup, g_code and g_script and run in table order, each one
  // finding what those before it left there.
  std::vector<Writer> Writers() {
    std::vector<Writer> w;
    w.push_back({"SAVEREPORT", File("report.txt"),
                 [&] {
                   Report("the first run\r\n");
                   Script_Write_Text_File(kSaveReport, File("report.txt"));
                 },
                 [&] {
                   Report("the second run, a report of another length\r\nPassed\r\n");
                   return Script_Write_Text_File(kSaveReport, File("report.txt")) == 1;
                 }});
    w.push_back({"SAVEMSG", File("msg.txt"),
                 [&] {
                   g_script.lastMessage = "unit 1 passed";
                   Script_Write_Text_File(kSaveMsg, File("msg.txt"));
                 },
                 [&] {
                   // A saved message is followed by two line ends, so this one makes 40 + 4 = 44
                   // bytes: three writes of 16, 16 and 12 bytes.
                   g_script.lastMessage = "unit 2 failed: no answer from the target";
                   return Script_Write_Text_File(kSaveMsg, File("msg.txt")) == 1;
                 }});
    w.push_back({"APPENDMSG", File("msgs.txt"),
                 [&] {
                   g_script.lastMessage = "unit 1 passed";
                   Script_Write_Text_File(kAppendMsg, File("msgs.txt"));
                 },
                 [&] {
                   // Longer than the 16-byte chunk on purpose to no effect on an append: a writer
                   // that never renames must still show exactly one write step.
                   g_script.lastMessage = "unit 2 passed as well, with a longer message";
                   return Script_Write_Text_File(kAppendMsg, File("msgs.txt")) == 1;
                 }});
    w.push_back({"APPENDREPORT", File("reports.txt"),
                 [&] {
                   Report("the first run\r\n");
                   Script_Write_Text_File(kAppendReport, File("reports.txt"));
                 },
                 [&] {
                   Report("the second run\r\nPassed\r\n");
                   return Script_Write_Text_File(kAppendReport, File("reports.txt")) == 1;
                 }});
    w.push_back({"code file", File("code.hex"),
                 [&] {
                   CodeBytes(0x100, {1, 2, 3});
                   Code_Write_Main_File(kCodeFileIntelHex, File("code.hex").c_str());
                 },
                 [&] {
                   // Seventeen bytes from 0x1F0 reach 0x200, so the new file has data on both
                   // sides of a 256-byte boundary and none of the old bytes at 0x100.
                   CodeBytes(0x1F0, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
                   return Code_Write_Main_File(kCodeFileIntelHex, File("code.hex").c_str()) == 1;
                 }});
    // The views save what was read back with its mask, and whole memory.
    w.push_back({"read-back file", File("read.txt"),
                 [&] {
                   // Old and new differ by the mask alone: first the single byte at 0x10, then the
                   // 128 bytes from 0 to 0x7F. The contents of readBack are left as they are.
                   std::fill(g_code.readMask, g_code.readMask + kImageSize, 0);
                   g_code.readMask[0x10] = 1;
                   Code_Write_Image_File(kCodeFileTiTxt, File("read.txt").c_str(), g_code.readBack,
                                         g_code.readMask);
                 },
                 [&] {
                   std::fill(g_code.readMask, g_code.readMask + 0x80, 1);
                   return Code_Write_Image_File(kCodeFileTiTxt, File("read.txt").c_str(),
                                                g_code.readBack, g_code.readMask) == 1;
                 }});
    w.push_back({"memory file", File("memory.s19"),
                 [&] {
                   std::fill(g_code.readBack, g_code.readBack + kImageSize, 0xFF);
                   Code_Write_Memory_File(kCodeFileSrec, File("memory.s19").c_str(),
                                          g_code.readBack);
                 },
                 [&] {
                   // No mask is passed here, so the difference has to be in the data: the first
                   // 1024 bytes turn from 0xFF to 0x5A.
                   std::fill(g_code.readBack, g_code.readBack + 0x400, 0x5A);
                   return Code_Write_Memory_File(kCodeFileSrec, File("memory.s19").c_str(),
                                                 g_code.readBack) == 1;
                 }});
    w.push_back({"code text for the viewer", File("export.txt"),
                 [&] {
                   CodeBytes(0x100, {1, 2, 3});
                   Code_Export_Text_File(0, File("export.txt").c_str(), g_code.image.data,
                                         g_code.image.defined, nullptr);
                 },
                 [&] {
                   CodeBytes(0x140, {4, 5, 6, 7, 8, 9});
                   return Code_Export_Text_File(0, File("export.txt").c_str(), g_code.image.data,
                                                g_code.image.defined, nullptr) == 1;
                 }});
    w.push_back({"project file", File("job.QVCCprj"),
                 [&] {
                   CodeBytes(0x200, {1});
                   Project_File_Write(File("job.QVCCprj"), Request("first"));
                 },
                 [&] {
                   CodeBytes(0x300, {2, 3});
                   return Project_File_Write(File("job.QVCCprj"), Request("second key")) == 1;
                 },
                 1024});
    w.push_back({"setup file", File("line.QVCCset"),
                 [&] {
                   g_setup.SN_increment = 1;
                   WriteSetupFile(File("line.QVCCset"), kSetupFlagsBase);
                 },
                 [&] {
                   // One value changes from one digit to two, so old and new are nearly alike and
                   // only the comparison of the whole text tells them apart.
                   g_setup.SN_increment = 25;
                   return WriteSetupFile(File("line.QVCCset"), kSetupFlagsBase) == 1;
                 },
                 256});
    w.push_back({"config.ini", File("config.ini"),
                 [&] {
                   g_setup.SN_increment = 1;
                   WriteSetupFile(File("config.ini"), kSetupConfigIni);
                 },
                 [&] {
                   g_setup.SN_increment = 25;
                   return WriteSetupFile(File("config.ini"), kSetupConfigIni) == 1;
                 },
                 256});
    w.push_back({"preferences", File("prefer.ini"),
                 [&] {
                   g_preferences.path = File("prefer.ini");
                   g_setup.ReportHistory = 0;
                   Preferences_Save();
                 },
                 [&] {
                   g_setup.ReportHistory = 1;
                   // The result of the save is not available here, so for this writer `written` is
                   // always true and the file's content alone decides.
                   Preferences_Save();
                   return true;
                 },
                 64});
    w.push_back({"production log", File("line3-2026-12-17.txt"),
                 [&] {
                   g_preferences.LogFileEnable = 1;
                   g_preferences.NewLogFileEveryDay = 1;
                   // With a new file every day the date is added to this name, which gives the
                   // line3-2026-12-17.txt named above.
                   g_preferences.LogFileName = File("line3");
                   Log_Write_Result("Quelvane-CC", 1, 0x1234, 4096, "CC2510F32", "", 1, "",
                                    "a.hex");
                 },
                 [&] {
                   // The next entry reads its number from the file again.
                   g_logEntryNumber = 0;
                   return Log_Write_Result("Quelvane-CC", 0, 0x5678, 8192, "CC2530F256", "", 2, "",
                                           "b.hex") == 1;
                 }});
    w.push_back({"used list", File("used.sn"),
                 [&] {
                   g_ieeeSnFileName = File("used.sn");
                   g_setup.SerializationEnable = 1;
                   Current_Serial().text = "1";
                   Used_List_Append();
                 },
                 [&] {
                   Current_Serial().text = "2612170002";
                   return Used_List_Append() == 1;
                 }});
    // Each line is 17 bytes long, so whichever one stays is just over the 16-byte chunk and still
    // takes the two writes that a replaced file must show. A shorter line would break that check.
    w.push_back(
        {"used list with a line deleted", File("record.sn"),
         [&] { WriteWhole(File("record.sn"), "0001 \tF0 \t1 \tu.\r\n0002 \tF0 \t2 \tu.\r\n"); },
         [&] { return Used_List_Delete_Line(File("record.sn"), 1, nullptr) == 1; }});
    return w;
  }

  // Hidden temporary files a stopped writer left behind.
  void RemoveTemporaryFiles() {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      // Every entry directly in the folder whose name starts with a dot is taken for a temporary
      // file, so no writer's own file may be named that way. Subfolders are not searched.
      if (entry.path().filename().string().front() == '.') fs::remove(entry.path());
    }
  }

  // Must stay above useClock_, which is built from it: members are constructed in the order of
  // their declaration and destroyed in reverse.
  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
  platform::os::ScopedLocalTime time_;
};

// Learns the old and the new content from undisturbed runs, then repeats the write with the fault
// at step 1, 2, 3 and so on until a run ends before reaching its fault. A writer that opens,
// writes twice, syncs and renames is stopped in runs 1 to 5 and gets through in run 6.
TEST_F(InterruptedWrite, EveryWriterStoppedAtEachStepLeavesTheOldFileOrTheNewOne) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    w.makeOld();
    const std::string old = ReadWhole(w.file);
    ASSERT_FALSE(old.empty());
    ASSERT_TRUE(w.writeNew());
    const std::string fresh = ReadWhole(w.file);
    // If both were equal, the comparisons below could not tell a stopped write from a finished
    // one.
    ASSERT_NE(fresh, old);

    for (const FileStepAnswer answer : {FileStepAnswer::kFail, FileStepAnswer::kStop}) {
      // Gathers the kind of step hit in each run, one entry a run, and starts empty for each
      // answer. Its counts therefore tell at how many places of a kind the writer was stopped.
      std::multiset<FileStep> steps;
      for (int k = 1;; ++k) {
        RemoveTemporaryFiles();
        // Needed before every run: an appending writer builds on what is there, and after the pass
        // for the first answer the file holds the new content. It is done before the fault exists,
        // so it is not counted as a step.
        WriteWhole(w.file, old);
        bool written = false;
        bool hit = false;
        {
          // Lives only for this block, so that reading the result and restoring the old file are
          // not disturbed. Whether and where it struck must be asked before it goes.
          FileStepFault fault(k, answer, w.chunk);
          written = w.writeNew();
          hit = fault.hit();
          if (hit) steps.insert(fault.step());
        }
        const std::string now = ReadWhole(w.file);
        if (!hit) {
          EXPECT_TRUE(written);
          // This run follows all the stopped ones, so it also shows that nothing they left in
          // memory, such as a log entry number or an unsaved line, changes what is written next.
          EXPECT_EQ(now, fresh) << "after all " << k - 1 << " steps";
          break;
        }
        // Only the file's own step can make its writer fail; a backup
        // written first is a file of its own.
        EXPECT_EQ(now, old) << "stopped at step " << k;
        // Keeps a writer whose steps never run out from looping forever.
        ASSERT_LT(k, 100000) << "the writer does not end";
      }
      // A writer that wrote past the file layer would never be stopped.
      ASSERT_FALSE(steps.empty()) << "the file is not written through the file layer";
      // A replaced file is written in several pieces here: the stop came
      // between them as well as at the sync and the rename.
      if (steps.count(FileStep::kRename) > 0) {
        EXPECT_GT(steps.count(FileStep::kWrite), 1u);
        EXPECT_GT(steps.count(FileStep::kSync), 0u);
      } else {
        // An appended record: one open, one write.
        EXPECT_EQ(steps.count(FileStep::kWrite), 1u);
      }
    }
  }
}

TEST_F(InterruptedWrite, ReportsAndCodeFilesKeepTheirPermissionsAndFollowLinks) {
  fs::create_directories(folder_ / "out");
  WriteWhole(File("out/real.hex"), "old");
  ASSERT_EQ(chmod(File("out/real.hex").c_str(), 0640), 0);
  // The target is relative and counts from the folder of the link, not from the working directory.
  // The report's link further down has a full path, so both forms are followed.
  fs::create_symlink("out/real.hex", File("code.hex"));
  CodeBytes(0x100, {1, 2, 3});
  ASSERT_EQ(Code_Write_Main_File(kCodeFileIntelHex, File("code.hex").c_str()), 1);
  // A rename onto the link itself would put a plain file in its place and leave the real file at
  // "old". The new file has to be renamed onto the link's target.
  EXPECT_TRUE(fs::is_symlink(File("code.hex")));
  EXPECT_EQ(ReadWhole(File("out/real.hex")), Code_Main_File_Text(kCodeFileIntelHex));
  // A replacement is a new file with a mode of its own, so 0640 is still there only if the writer
  // carries it over from the old file.
  EXPECT_EQ(fs::status(File("out/real.hex")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  WriteWhole(File("out/report.txt"), "old");
  ASSERT_EQ(chmod(File("out/report.txt").c_str(), 0600), 0);
  fs::create_symlink(File("out/report.txt"), File("report.txt"));
  g_script.lastMessage = "unit 1 passed";
  ASSERT_EQ(Script_Write_Text_File(kSaveMsg, File("report.txt")), 1);
  EXPECT_TRUE(fs::is_symlink(File("report.txt")));
  EXPECT_EQ(ReadWhole(File("out/report.txt")), "unit 1 passed\r\n\r\n");
  EXPECT_EQ(fs::status(File("out/report.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InterruptedWrite, AWriteThatFailsIsReportedAsFailed) {
  // Formerly a SAVEMSG whose write failed after the file was opened still
  // answered success.
  g_script.lastMessage = "unit 1 passed";
  // Step 1 opens the temporary file, so the failure comes at step 2, the first write. No earlier
  // msg.txt exists, and the failed write must not leave an empty or partial one under that name.
  FileStepFault fault(2, FileStepAnswer::kFail);
  EXPECT_EQ(Script_Write_Text_File(kSaveMsg, File("msg.txt")), 0);
  EXPECT_FALSE(fs::exists(File("msg.txt")));
}

}  // namespace
}  // namespace programmer
