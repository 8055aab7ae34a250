// Files written whole: a writer stopped or failed at each of its steps
// leaves the old file (never part of the new one), a replaced file keeps
// its permissions, a symbolic link keeps pointing at the file it names,
// and an appended record goes in whole or not at all.
#include "platform/os/whole_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/tests/file_step_fault.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;
using testing::FileStepFault;

// A missing file and an empty one both read as an empty string, so tests that must tell them apart
// also look at the folder.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The stream closes at the end of the statement, so the text is in place before the writer under
  // test starts. This helper does not go through the step hook and is not counted by
  // FileStepFault.
  std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask keeps the permission bits with set-user-id, set-group-id and sticky, and drops the
  // file type.
  return st.st_mode & 07777;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  // The iterator lists hidden files too, so a temporary file left behind shows up in the set.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/yqd-whole-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(WholeFile, AReplacementStoppedOrFailedAtAnyStepLeavesTheOldFile) {
  const std::string path = File("report.txt");
  const std::string oldText = "old report\r\nline two\r\n";
  const std::string newText = "the new report, longer than one piece\r\nand a second line\r\n";
  for (const bool existed : {true, false}) {
    for (const FileStepAnswer answer : {FileStepAnswer::kFail, FileStepAnswer::kStop}) {
      std::set<FileStep> stepsSeen;
      // The loop has no fixed bound: k grows until the writer finishes in fewer than k steps, so
      // the fault is never hit and the full write is checked. Every step is thus broken once,
      // however many there are.
      for (int k = 1;; ++k) {
        // A stopped writer may leave its temporary file, so each round starts from a fresh folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (existed) WriteFile(path, oldText);
        // The new text is 58 bytes, so pieces of at most 8 need at least 8 writes. That lets the
        // fault fall between two pieces, when only part of the text is written.
        FileStepFault fault(k, answer, /*chunk=*/8);
        const bool written = ReplaceFileWhole(path, newText);
        SCOPED_TRACE(::testing::Message() << "existed " << existed << ", step " << k);
        if (!fault.hit()) {
          // Every step went through: the new file, all of it.
          EXPECT_TRUE(written);
          EXPECT_EQ(ReadFile(path), newText);
          EXPECT_EQ(Names(dir_), std::set<std::string>{"report.txt"});
          break;
        }
        stepsSeen.insert(fault.step());
        EXPECT_FALSE(written);
        if (existed) {
          EXPECT_EQ(ReadFile(path), oldText);
        } else {
          EXPECT_FALSE(fs::exists(path));
        }
        // A failed writer tidies up; a stopped one (a kill) leaves at most
        // its hidden temporary file, never a changed target.
        if (answer == FileStepAnswer::kFail) {
          EXPECT_EQ(Names(dir_).size(), existed ? 1u : 0u);
        }
      }
      // The set shows that the rounds broke every kind of step listed here, so the checks above
      // did not pass merely because a kind never came.
      EXPECT_EQ(stepsSeen, (std::set<FileStep>{FileStep::kOpen, FileStep::kWrite, FileStep::kSync,
                                                FileStep::kRename}));
    }
  }
}

TEST_F(WholeFile, AnAppendStoppedOrFailedAtAnyStepLeavesWholeRecords) {
  const std::string path = File("used.sn");
  const std::string first = "0001 \tF0 \t1 \tu.\r\n";
  const std::string record = "0002 \tF0 \t2 \tu.\r\n";
  for (const FileStepAnswer answer : {FileStepAnswer::kFail, FileStepAnswer::kStop}) {
    for (int k = 1;; ++k) {
      WriteFile(path, first);
      // The record is 17 bytes and would take 5 writes in pieces of 4. The fault hits the open at
      // k = 1 and the single write at k = 2, and at k = 3 no step is left to hit.
      FileStepFault fault(k, answer, /*chunk=*/4);
      const bool written = AppendRecord(path, record);
      if (!fault.hit()) {
        EXPECT_TRUE(written);
        EXPECT_EQ(ReadFile(path), first + record);
        // Open and one write: the record is never split into pieces.
        EXPECT_EQ(k, 3);
        break;
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(ReadFile(path), first) << "step " << k;
    }
  }
}

TEST_F(WholeFile, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  const std::string path = File("code.hex");
  // The modes include one without write permission: the new text arrives by a rename, which needs
  // write access to the folder and not to the old file.
  for (const mode_t mode : {0600, 0640, 0444, 0755}) {
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(ReplaceFileWhole(path, "new"));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
  }
  // A new file starts from 0666, and the mask 027 takes away group write and all access for
  // others, which leaves 0640.
  const mode_t old = umask(027);
  const bool written = ReplaceFileWhole(File("fresh.hex"), "x");
  // The mask belongs to the whole process, so it is put back before the assertion, which could
  // leave the test early.
  umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(ModeOf(File("fresh.hex")), 0640u);
}

TEST_F(WholeFile, ANameThatIsALinkReplacesTheFileTheLinkPointsAt) {
  fs::create_directories(File("elsewhere"));
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name -> what it points at
    std::string target;                                     // the file that takes the text
    bool existed;
  };
  const Case cases[] = {
      {"relative link", {{"report.txt", "real.txt"}}, "real.txt", true},
      {"absolute link to another folder",
       {{"report.txt", File("elsewhere/real.txt")}},
       "elsewhere/real.txt",
       true},
      {"link to a link", {{"report.txt", "middle"}, {"middle", "elsewhere/real.txt"}},
       "elsewhere/real.txt", true},
      {"link to a file not made yet", {{"report.txt", "elsewhere/new.txt"}}, "elsewhere/new.txt",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(File("elsewhere"));
    if (c.existed) {
      WriteFile(File(c.target), "old");
      // Mode 0604 is unlikely to come from a usual umask, so finding it afterwards shows that it
      // was carried over from the old file.
      ASSERT_EQ(chmod(File(c.target).c_str(), 0604), 0);
    }
    // A relative target is stored as written and is resolved from the folder of the link, not from
    // the current folder of the test.
    for (const auto& [name, to] : c.links) fs::create_symlink(to, File(name));
    ASSERT_TRUE(ReplaceFileWhole(File("report.txt"), "new\r\n"));
    for (const auto& [name, to] : c.links) {
      // A rename onto the given name would have put a regular file in place of the link. Each link
      // in the chain must still be there and hold the same target text.
      EXPECT_TRUE(fs::is_symlink(File(name))) << name;
      EXPECT_EQ(fs::read_symlink(File(name)), to) << name;
    }
    EXPECT_EQ(ReadFile(File(c.target)), "new\r\n");
    if (c.existed) {
      EXPECT_EQ(ModeOf(File(c.target)), 0604u);
    }
  }
  // A loop of links names no file: nothing is written.
  fs::create_symlink("loop-b", File("loop-a"));
  // Following either name leads back to the other, so the writer must give up with an error and
  // not go round for ever.
  fs::create_symlink("loop-a", File("loop-b"));
  std::string error;
  EXPECT_FALSE(ReplaceFileWhole(File("loop-a"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_symlink(File("loop-a")));
}

TEST_F(WholeFile, AFolderOrAMissingFolderIsNotReplaced) {
  fs::create_directories(File("sub"));
  std::string error;
  EXPECT_FALSE(ReplaceFileWhole(File("sub"), "x", &error));
  EXPECT_TRUE(fs::is_directory(File("sub")));
  EXPECT_FALSE(ReplaceFileWhole(File("no folder/x.txt"), "x", &error));
  EXPECT_FALSE(ReplaceFileWhole("", "x", &error));
  EXPECT_FALSE(AppendRecord(File("sub"), "x", &error));
  EXPECT_FALSE(AppendRecord(File("no folder/x.txt"), "x", &error));
  // Only the folder made at the start remains, so the refused calls left no temporary file and did
  // not create the missing folder.
  EXPECT_EQ(Names(dir_), std::set<std::string>{"sub"});
}

TEST_F(WholeFile, ADeviceTakesTheTextAsItComes) {
  EXPECT_TRUE(ReplaceFileWhole("/dev/null", "a report\r\n"));
  // A rename would have put a regular file in place of the device node, so its type is checked
  // after the write.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(AppendRecord("/dev/null", "a record\r\n"));
}

TEST_F(WholeFile, TextIsWrittenByteForByte) {
  std::string text;
  // The cast keeps the low 8 bits. Since 7 is odd, the values run through all 256 bytes, zero and
  // line ends included, before they repeat, so any translation of the text would show.
  for (int i = 0; i < 200000; ++i) text += static_cast<char>(i * 7);
  text += "\r\n\r\n";
  ASSERT_TRUE(ReplaceFileWhole(File("big"), text));
  EXPECT_EQ(ReadFile(File("big")), text);
  // An empty text is a valid replacement: it leaves a file of no bytes, to which the next lines
  // append.
  ASSERT_TRUE(ReplaceFileWhole(File("big"), ""));
  EXPECT_EQ(ReadFile(File("big")), "");
  // This record is 200004 bytes long, and the second append must land after it and not overwrite
  // it.
  ASSERT_TRUE(AppendRecord(File("big"), text));
  ASSERT_TRUE(AppendRecord(File("big"), "tail\r\n"));
  EXPECT_EQ(ReadFile(File("big")), text + "tail\r\n");
}

}  // namespace
}  // namespace platform::os
