/*
 * Runs the file helpers on real files, mostly in the folder that belongs to the recording program.
 * The fixture names that program as the text viewer through the global g_textViewer, so a test can
 * compare the arguments it was started with. Tests of public text set XDG_PUBLICSHARE_DIR before
 * the call, because it picks the target folder. TearDown clears the global and puts the variable
 * back, so nothing carries over to the next test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/util/files.h"
#include "platform/os/tests/recording_program.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller goes on to read it.
  std::ofstream(path, std::ios::binary) << text;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(viewer_.ok());
    dir_ = viewer_.folder();
    // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
    // tells a variable that was set but empty from one that was not set.
    if (const char* old = getenv("XDG_PUBLICSHARE_DIR")) oldShare_ = old, hadShare_ = true;
    g_textViewer = viewer_.path();
  }
  void TearDown() override {
    g_textViewer.clear();
    if (hadShare_) {
      setenv("XDG_PUBLICSHARE_DIR", oldShare_.c_str(), 1);
    } else {
      unsetenv("XDG_PUBLICSHARE_DIR");
    }
  }

  yqd_test::RecordingProgram viewer_;
  std::string dir_;
  std::string oldShare_;
  bool hadShare_ = false;
};

TEST_F(FilesTest, FileCanOpen) {
  WriteFile(dir_ + "/there.txt", "x");
  EXPECT_EQ(File_Can_Open(dir_ + "/there.txt", "rb"), 1);
  EXPECT_EQ(File_Can_Open(dir_ + "/missing.txt", "rb"), 0);
  // Mode "wb" creates a missing file but not a missing folder, so this open fails.
  EXPECT_EQ(File_Can_Open(dir_ + "/no/folder/new.txt", "wb"), 0);
  EXPECT_EQ(File_Can_Open(dir_ + "/there.txt", nullptr), 0);
  EXPECT_EQ(ReadFile(dir_ + "/there.txt"), "x");  // "rb" left it alone
}

TEST_F(FilesTest, AFolderIsNoFileToRead) {
  // Linux opens a folder for reading; every read of it then fails.
  fs::create_directories(dir_ + "/code.hex");
  EXPECT_EQ(File_Can_Open(dir_ + "/code.hex", "rb"), 0);
  EXPECT_EQ(File_Can_Open(dir_ + "/code.hex", "r"), 0);
  EXPECT_EQ(File_Open_Read((dir_ + "/code.hex").c_str()), nullptr);
  EXPECT_EQ(File_Open_Read(nullptr), nullptr);
  WriteFile(dir_ + "/there.hex", "x");
  std::FILE* f = File_Open_Read((dir_ + "/there.hex").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
}

TEST_F(FilesTest, CopyFileBesideItself) {
  const std::string path = dir_ + "/setup.ini";
  WriteFile(path, "new contents\r\n");
  // The old backup is longer than the new contents, so a copy that failed to truncate it would
  // leave a tail and fail the comparison.
  WriteFile(path + ".bak", "old contents that are longer\r\n");
  EXPECT_EQ(Copy_File_To_Folder(path, ".bak"), 1);
  EXPECT_EQ(ReadFile(path + ".bak"), "new contents\r\n");
  EXPECT_EQ(Copy_File_To_Folder(dir_ + "/missing", ".bak"), 0);
  EXPECT_EQ(Copy_File_To_Folder("", ".bak"), 0);
  EXPECT_EQ(Copy_File_To_Folder(std::string(513, 'a'), ".bak"), 0);
}

TEST(Files, PathHasExtension) {
  struct Case {
    const char* path;
    const char* ext;
    int want;
  };
  // Only the text after the last dot of the file name counts, compared whole and without regard to
  // case. In "a.dir/code" the dot belongs to the folder, so nothing matches; "code." has an empty
  // extension, while "code" has none.
  const Case cases[] = {
      {"code.hex", "hex", 1},     {"CODE.HEX", "hex", 1}, {"a/b.c/code.Txt", "txt", 1},
      {"code.hex.bak", "hex", 0}, {"code.hex", "he", 0},  {"code.hex", "hexx", 0},
      {"a.dir/code", "dir", 0},   {"code", "", 0},        {"code.", "", 1},
      {"code.s19", "S19", 1},     {".hex", "hex", 1},     {"", "hex", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Path_Has_Extension(c.path, c.ext), c.want) << c.path << " " << c.ext;
  }
}

TEST_F(FilesTest, PublicTextIsWrittenAndShownAsOneArgument) {
  const std::string pub = dir_ + "/Public folder";
  fs::create_directories(pub);
  setenv("XDG_PUBLICSHARE_DIR", pub.c_str(), 1);
  // Blanks, quotes and a semicolon would be split or interpreted by a shell. One recorded argument
  // equal to the path shows that the name reaches the viewer untouched.
  const std::string name = "list \"of\" it's; echo x.txt";
  const std::string text = "line 1\r\nline 2\r\n";
  std::string error, written;
  ASSERT_TRUE(Write_Public_Text_And_Open(text, name, &error, &written)) << error;
  EXPECT_EQ(written, pub + "/" + name);
  EXPECT_EQ(ReadFile(written), text);
  EXPECT_EQ(viewer_.Arguments(), std::vector<std::string>{written});
}

TEST_F(FilesTest, PublicTextFallsBackToTheWorkingFolder) {
  setenv("XDG_PUBLICSHARE_DIR", (dir_ + "/not/there").c_str(), 1);
  // The process id keeps test runs that share a working folder from writing the same file.
  const std::string name = "yqd-files-test-" + std::to_string(getpid()) + ".txt";
  std::string error, written;
  ASSERT_TRUE(Write_Public_Text_And_Open("abc\r\n", name, &error, &written)) << error;
  EXPECT_EQ(written, name);
  EXPECT_EQ(ReadFile(name), "abc\r\n");
  EXPECT_EQ(viewer_.Arguments(), std::vector<std::string>{name});
  // This file lies in the working folder, outside dir_, so the test removes it itself.
  fs::remove(name);
}

TEST_F(FilesTest, ViewerFailureIsReportedAfterWriting) {
  setenv("XDG_PUBLICSHARE_DIR", dir_.c_str(), 1);
  g_textViewer = dir_ + "/no-such-viewer";
  std::string error, written;
  EXPECT_FALSE(Write_Public_Text_And_Open("abc", "t.txt", &error, &written));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(written, dir_ + "/t.txt");
  EXPECT_EQ(ReadFile(written), "abc");

  // Nothing can be written at all.
  setenv("XDG_PUBLICSHARE_DIR", (dir_ + "/not/there").c_str(), 1);
  EXPECT_FALSE(Write_Public_Text_And_Open("abc", "no/such/folder/t.txt", &error, &written));
  // The string still held the path from the first call, so this shows that a failed write empties
  // it.
  EXPECT_TRUE(written.empty());
}

}  // namespace
