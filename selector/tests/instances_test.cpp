// The instance table: real copies of the API library, one per instance,
// that share nothing; the copy rule; loading, closing and the directory
// passed to every loaded instance.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "selector/tests/selector_harness.h"

namespace {

struct Stamp {
  off_t size;
  int64_t sec;
  int64_t nsec;
  bool operator==(const Stamp&) const = default;
};

Stamp Stamp_Of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {-1, 0, 0};
  return {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void Set_Time(const std::string& path, int64_t sec) {
  const struct timespec times[2] = {{sec, 0}, {sec, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Runs `body` in a child process and returns its exit code (-1 when it
// did not exit).
template <typename Body>
int In_Child(const Body& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Instances : public testing::TestWithParam<const SelectorBuild*> {};

// A setting, a code byte and report text put into instance 1 are absent
// from instance 2; closing unmaps every copy; reopened instances start
// afresh.
TEST_P(Instances, CopiesShareNothingAndCloseCompletely) {
  const SelectorBuild& build = *GetParam();
  SelectorFolder sel(build, Built(build.api));
  sel.Load();
  ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{2}), 2);
  ASSERT_EQ(sel.Call("F_Set_YQD_index", uint8_t{1}), 1);
  EXPECT_EQ(sel.Call("F_SetConfig", 9, 33), 1);
  EXPECT_EQ(sel.Call("F_Put_Byte_to_Code_Buffer", 0x100, uint8_t{0x5A}), 1);
  EXPECT_EQ(sel.Call("F_Get_Byte_from_Code_Buffer", 0x100), 0x5A);
  EXPECT_EQ(sel.Call("F_DLLTypeVer"), build.gang ? 0x5161 : 0x2161);  // instance 1's report

  ASSERT_EQ(sel.Call("F_Set_YQD_index", uint8_t{2}), 1);
  EXPECT_NE(sel.Call("F_GetConfig", 9), 33);
  EXPECT_EQ(sel.Call("F_Get_Byte_from_Code_Buffer", 0x100), -1);
  EXPECT_STREQ(sel.Call<const char*>("F_Report_Message"), "");
  ASSERT_EQ(sel.Call("F_Set_YQD_index", uint8_t{1}), 1);
  EXPECT_NE(std::string(sel.Call<const char*>("F_Report_Message")), "");

  EXPECT_EQ(sel.Call("F_CloseInstances"), 1);
  for (int n : {1, 2}) EXPECT_FALSE(LoadedCopy(sel, n).mapped()) << "instance " << n;
  ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{2}), 2);
  EXPECT_NE(sel.Call("F_GetConfig", 9), 33);
  EXPECT_EQ(sel.Call("F_Get_Byte_from_Code_Buffer", 0x100), -1);
}

INSTANTIATE_TEST_SUITE_P(Builds, Instances, testing::Values(&kGangSelector, &kSingleSelector),
                         [](const auto& info) { return std::string(info.param->gang ? "Gang" : "Single"); });

// The copy rule, once per instance while the selector stays loaded: a copy
// is made unless the file there has the first file's size and time.
TEST(CopyRule, MakesMissingAndDifferingCopiesOncePerLoad) {
  struct Case {
    const char* what;
    bool present;   // instance 2's file is there before
    bool sameTime;  // with the first file's time
    bool sameSize;
    bool copied;    // instance 2's file is a fresh copy afterwards
  };
  const Case cases[] = {
      {"missing", false, false, false, true},
      {"other time", true, false, true, true},
      {"same time, other size", true, true, false, true},
      {"same size and time", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectorFolder sel(kGangSelector, Stub(kGangSelector));
    const std::string first = sel.Path(sel.InstanceFile(1));
    const std::string second = sel.Path(sel.InstanceFile(2));
    if (c.present) {
      // The same library with a mark appended, or the same bytes.
      sel.Install(first, sel.InstanceFile(2));
      if (!c.sameSize) std::ofstream(second, std::ios::app) << "stale";
      struct stat st {};
      stat(first.c_str(), &st);
      if (c.sameTime) {
        const struct timespec times[2] = {st.st_mtim, st.st_mtim};
        utimensat(AT_FDCWD, second.c_str(), times, 0);
      } else {
        Set_Time(second, 1000);
      }
    }
    const Stamp before = Stamp_Of(second);
    sel.Load();
    ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{3}), 3);
    EXPECT_EQ(Stamp_Of(second), Stamp_Of(first));
    EXPECT_EQ(Stamp_Of(sel.Path(sel.InstanceFile(3))), Stamp_Of(first));
    EXPECT_EQ(Read_File(second), Read_File(first));
    if (!c.copied) {
      EXPECT_EQ(Stamp_Of(second), before);
    }

    // Not again while the selector stays loaded.
    Set_Time(second, 2000);
    ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{3}), 3);
    EXPECT_EQ(Stamp_Of(second).sec, 2000);
  }
}

// A needed copy that fails leaves the instance unloaded; the stale file
// there is never loaded. The folder is read-only to the child that runs
// the selector.
TEST(CopyRule, AFailedCopyLoadsNothing) {
  SelectorFolder sel(kGangSelector, Stub(kGangSelector));
  sel.Install(Built(kGangSelector.api), sel.InstanceFile(2));  // stale: another library
  Set_Time(sel.Path(sel.InstanceFile(2)), 1000);
  ASSERT_EQ(chmod(sel.folder().c_str(), 0555), 0);
  const int code = In_Child([&] {
    if (getuid() == 0 && setuid(65534) != 0) return 3;
    if (access(sel.folder().c_str(), W_OK) == 0) return 4;  // cannot make it read-only here
    sel.Load();
    if (sel.Call("F_OpenInstances", uint8_t{2}) != 1) return 1;
    if (LoadedCopy(sel, 2).mapped()) return 2;
    return 0;
  });
  chmod(sel.folder().c_str(), 0755);
  if (code == 3 || code == 4) GTEST_SKIP() << "no user without write access to the folder";
  EXPECT_EQ(code, 0);
}

TEST(CopyRule, AMissingFirstFileLoadsNothing) {
  SelectorFolder sel(kGangSelector, "");
  sel.Load();
  EXPECT_EQ(sel.Call("F_OpenInstances", uint8_t{2}), 0);
  EXPECT_FALSE(std::filesystem::exists(sel.Path(sel.InstanceFile(2))));
}

TEST(OpenInstances, CountsOutOfRangeChangeNothing) {
  SelectorFolder sel(kGangSelector, Stub(kGangSelector));
  sel.Load();
  ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{2}), 2);
  for (int count : {0, 65, 256 + 65}) {
    EXPECT_EQ(sel.Call("F_OpenInstances", static_cast<uint8_t>(count)), -2) << count;
  }
  EXPECT_TRUE(LoadedCopy(sel, 2).mapped());
  // 257 is 1 in the low 8 bits.
  EXPECT_EQ((sel.Fn<int32_t(int32_t)>("F_OpenInstances"))(257), 1);
  EXPECT_FALSE(LoadedCopy(sel, 2).mapped());
  EXPECT_EQ(sel.Call("F_CloseInstances"), 1);
  EXPECT_EQ(sel.Call("F_CloseInstances"), 1);
}

// Every instance gets the directory right after its own load, and every
// one loaded before it gets it again; each its own string.
TEST(OpenInstances, PassTheDirectoryAfterEachLoad) {
  SelectorFolder sel(kGangSelector, Stub(kGangSelector));
  sel.Load();
  sel.Call<void>("F_APIDLL_Directory", "/opt/yqd");
  ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{2}), 2);
  LoadedCopy one(sel, 1);
  LoadedCopy two(sel, 2);
  EXPECT_EQ(one.Log(), "F_API_DLL_Directory(/opt/yqd)\nF_API_DLL_Directory(/opt/yqd)\n");
  EXPECT_EQ(two.Log(), "F_API_DLL_Directory(/opt/yqd)\n");
  sel.Call<void>("VB_APIDLL_Directory", "/srv");
  EXPECT_STREQ(one.Call<const char*>("Stub_Directory"), "/srv");
  EXPECT_STREQ(two.Call<const char*>("Stub_Directory"), "/srv");
}

// A program ends cleanly with its instances loaded, and after closing them,
// once each copy's link is in use: a copy gives its adapter back at its
// own unload, never from the end of the process after it has gone.
TEST(OpenInstances, AProgramMayExitWithInstancesLoaded) {
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "instances closed first" : "instances loaded");
    SelectorFolder sel(kSingleSelector, Built(kSingleSelector.api));
    const int code = In_Child([&] {
      sel.Load();
      if (sel.Call("F_OpenInstances", uint8_t{3}) != 3) return 1;
      // No adapter is open: each copy readies its link and answers 0.
      for (uint8_t n : {1, 2, 3}) {
        if (sel.Call("F_Get_YQD_SN", n) != 0) return 2;
      }
      if (closeFirst) {
        if (sel.Call("F_CloseInstances") != 1) return 3;
        sel.Unload();
      }
      std::exit(0);
      return 0;
    });
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
