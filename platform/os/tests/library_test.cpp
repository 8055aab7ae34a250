/*
 * Loads two small test plugins through Library and checks where a library is looked for, what its
 * errors name and when two loads share state. The plugin folder comes from the build, and each
 * test that writes files does so in its own TempFolder, removed at the end. CopyFileKeepingTime is
 * checked next to the loader, because separate copies of one plugin are what give separate
 * counters. The last test covers the helpers that split paths into folders.
 */
#include "platform/os/library.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/folders.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;
using BumpFn = int (*)();

const std::string kPlugins = std::string(YQD_BINARY_DIR) + "/tests/plugins";

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the final name over the X's, so it needs a writable array and not a string
    // literal. If it fails, path_ becomes empty.
    char dir[] = "/tmp/yqd-lib-XXXXXX";
    path_ = mkdtemp(dir) ? dir : "";
  }
  ~TempFolder() {
    // The error_code form of remove_all reports failure without a file system exception, which
    // must not escape a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Library, LoadsABareNameFromTheFolderGiven) {
  Library lib;
  std::string error;
  ASSERT_TRUE(lib.Load("ytestplug.so", kPlugins, &error)) << error;
  EXPECT_EQ(lib.Path(), kPlugins + "/ytestplug.so");
  auto answer = lib.Function<BumpFn>("ytest_answer", &error);
  ASSERT_NE(answer, nullptr) << error;
  EXPECT_EQ(answer(), 42);
}

TEST(Library, NeverLooksThroughTheSearchPath) {
  // The C library is on every search path; named bare, it is looked for in
  // the folder given and nowhere else.
  TempFolder empty;
  Library lib;
  std::string error;
  EXPECT_FALSE(lib.Load("libc.so.6", empty.path(), &error));
  // The error holds the joined path, which shows that the bare name was tried inside the given
  // folder. The empty folder just below is refused before any path can be formed.
  EXPECT_NE(error.find(empty.path() + "/libc.so.6"), std::string::npos) << error;
  EXPECT_FALSE(lib.Load("libc.so.6", "", &error));
  EXPECT_NE(error.find("no folder"), std::string::npos) << error;
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(LibraryPath("a.so", "/x"), "/x/a.so");
  // A slash at the end of the folder is not doubled. In the next case the name has a slash of its
  // own, so it counts as a path and the folder is ignored.
  EXPECT_EQ(LibraryPath("a.so", "/x/"), "/x/a.so");
  EXPECT_EQ(LibraryPath("./a.so", "/x"), "./a.so");
  EXPECT_EQ(LibraryPath("a.so", ""), "");
}

TEST(Library, MissingLibrariesAndSymbolsAreClearErrors) {
  Library lib;
  std::string error;
  EXPECT_FALSE(lib.Load("absent.so", kPlugins, &error));
  EXPECT_NE(error.find(kPlugins + "/absent.so"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  // Every symbol is bound at load: a library needing an undefined one
  // does not load.
  EXPECT_FALSE(lib.Load("ytestbroken.so", kPlugins, &error));
  EXPECT_NE(error.find("ytest_nowhere_defined"), std::string::npos) << error;

  ASSERT_TRUE(lib.Load("ytestplug.so", kPlugins, &error)) << error;
  // The library is loaded but lacks this symbol. The error must name both the symbol and the
  // library, since a program may hold several.
  EXPECT_EQ(lib.Symbol("F_NotExported", &error), nullptr);
  EXPECT_NE(error.find("F_NotExported"), std::string::npos) << error;
  EXPECT_NE(error.find("ytestplug.so"), std::string::npos) << error;
  lib.Unload();
  // This symbol does exist in the plugin, so the null result comes from the unload alone.
  EXPECT_EQ(lib.Symbol("ytest_answer", &error), nullptr);
}

TEST(Library, CopiesAreRealFilesWithTheirOwnState) {
  TempFolder dir;
  const std::string source = kPlugins + "/ytestplug.so";
  std::string error;
  ASSERT_TRUE(CopyFileKeepingTime(source, dir / "copy1.so", &error)) << error;
  ASSERT_TRUE(CopyFileKeepingTime(source, dir / "copy2.so", &error)) << error;

  struct stat src {
  }, cp{}, link{};
  ASSERT_EQ(stat(source.c_str(), &src), 0);
  ASSERT_EQ(stat((dir / "copy1.so").c_str(), &cp), 0);
  // lstat describes the entry itself, where stat would follow a symbolic link and report the
  // regular file behind it.
  ASSERT_EQ(lstat((dir / "copy1.so").c_str(), &link), 0);
  EXPECT_TRUE(S_ISREG(link.st_mode)) << "not a symbolic link";
  EXPECT_NE(cp.st_ino, src.st_ino) << "not a hard link";
  EXPECT_EQ(cp.st_nlink, 1u);
  EXPECT_EQ(cp.st_mtim.tv_sec, src.st_mtim.tv_sec);
  EXPECT_EQ(cp.st_mtim.tv_nsec, src.st_mtim.tv_nsec);
  EXPECT_EQ(cp.st_mode & 0777, src.st_mode & 0777);
  EXPECT_EQ(Bytes(dir / "copy1.so"), Bytes(source));

  // Two copies loaded side by side keep separate state; the same file
  // loaded twice is one instance.
  Library a, b, again;
  ASSERT_TRUE(a.Load("copy1.so", dir.path(), &error)) << error;
  ASSERT_TRUE(b.Load("copy2.so", dir.path(), &error)) << error;
  // A name with its own path loads although the folder is empty. It names the file that a already
  // holds.
  ASSERT_TRUE(again.Load(dir / "copy1.so", "", &error)) << error;
  auto bumpA = a.Function<BumpFn>("ytest_bump", &error);
  auto bumpB = b.Function<BumpFn>("ytest_bump", &error);
  auto bumpAgain = again.Function<BumpFn>("ytest_bump", &error);
  // The calls on a give 1 and 2. Copy b has its own counter and starts at 1, while again shares
  // a's counter and so gives 3.
  EXPECT_EQ(bumpA(), 1);
  EXPECT_EQ(bumpA(), 2);
  EXPECT_EQ(bumpB(), 1);
  EXPECT_EQ(bumpAgain(), 3);

  // A library finds the folder it was loaded from.
  EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(bumpB)), dir.path());
  EXPECT_EQ(ModulePath(reinterpret_cast<const void*>(bumpA)), dir / "copy1.so");
}

TEST(Library, ACopyReplacesTheTargetWholeOrNotAtAll) {
  TempFolder dir;
  std::string error;
  { std::ofstream(dir / "old.so") << "old contents"; }
  ASSERT_TRUE(CopyFileKeepingTime(kPlugins + "/ytestplug.so", dir / "old.so", &error)) << error;
  EXPECT_EQ(Bytes(dir / "old.so"), Bytes(kPlugins + "/ytestplug.so"));

  { std::ofstream(dir / "kept.so") << "kept"; }
  EXPECT_FALSE(CopyFileKeepingTime(dir / "absent.so", dir / "kept.so", &error));
  EXPECT_NE(error.find("absent.so"), std::string::npos) << error;
  // Three failures are tried: a missing source, a folder as source and a target in a missing
  // folder. kept.so is the target of the first two and the source of the third, so its text must
  // survive them all.
  EXPECT_FALSE(CopyFileKeepingTime(dir.path(), dir / "kept.so", &error)) << "a folder is no file";
  EXPECT_FALSE(CopyFileKeepingTime(dir / "kept.so", dir / "nofolder/x.so", &error));
  EXPECT_EQ(Bytes(dir / "kept.so"), "kept");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  // Only old.so and kept.so may remain. A temporary file left by a failed copy would make the
  // count 3.
  EXPECT_EQ(files, 2);
}

TEST(Folders, TheProgramsOwnFolder) {
  const std::string path = ProgramPath();
  EXPECT_EQ(fs::path(path).filename(), "platform_os_tests");
  EXPECT_EQ(ProgramFolder(), fs::path(path).parent_path().string());
  EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(&ProgramPath)) != "", true);
  EXPECT_EQ(FolderOf("/a/b/c.so"), "/a/b");
  // A file directly under the root keeps the slash as its folder, and a name without a slash
  // belongs to the current folder.
  EXPECT_EQ(FolderOf("/c.so"), "/");
  EXPECT_EQ(FolderOf("c.so"), ".");
}

}  // namespace
}  // namespace platform::os
