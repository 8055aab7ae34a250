// A selector in a folder of its own for one test: a copy of the selector
// build and, as instance 1's file, the API library the test chooses (a
// build of the real one or the recording stub). The folder is removed at
// the end.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/library.h"

struct SelectorBuild {
  const char* selector;  // in bin/
  const char* base;      // of the API library files
  const char* api;       // the real API library in bin/
  const char* stub;      // the recording stub in tests/stubs/
  bool gang;
  int32_t typeVersion;
};

inline const SelectorBuild kGangSelector = {"TervanxCC-YQDsel.so", "TervanxCC-YQD",
                                            "TervanxCC-YQD.so", "selector_stub_gang.so", true,
                                            0x9215};
inline const SelectorBuild kSingleSelector = {"QuelvaneCC-YQDsel.so", "QuelvaneCC-YQD",
                                              "QuelvaneCC-YQD1.so", "selector_stub_single.so",
                                              false, 0x8215};

inline std::string Built(const std::string& file) {
  return std::string(YQD_BINARY_DIR) + "/bin/" + file;
}
inline std::string Stub(const SelectorBuild& build) {
  return std::string(YQD_BINARY_DIR) + "/tests/stubs/" + build.stub;
}

inline std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SelectorFolder {
 public:
  // `api`: the file installed as instance 1's; empty installs none.
  SelectorFolder(const SelectorBuild& build, const std::string& api) : build_(build) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(YQD_BINARY_DIR) / "scratch" / "selector" /
              (std::string(test->test_suite_name()) + "." + test->name() + "_" +
               std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    Install(Built(build.selector), build.selector);
    if (!api.empty()) Install(api, InstanceFile(1));
  }
  ~SelectorFolder() {
    Unload();
    std::error_code ignored;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  SelectorFolder(const SelectorFolder&) = delete;
  SelectorFolder& operator=(const SelectorFolder&) = delete;

  void Install(const std::string& from, const std::string& name) {
    std::string error;
    ASSERT_TRUE(platform::os::CopyFileKeepingTime(from, Path(name), &error)) << error;
  }
  void Load() {
    handle_ = dlopen(Path(build_.selector).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }

  std::string folder() const { return folder_.string(); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string InstanceFile(int n) const { return build_.base + std::to_string(n) + ".so"; }
  void* handle() const { return handle_; }

  // The selector's export `name` with the signature F.
  template <typename F>
  F* Fn(const char* name) const {
    auto* f = reinterpret_cast<F*>(dlsym(handle_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  template <typename R = int32_t, typename... A>
  R Call(const char* name, A... args) const {
    return Fn<R(A...)>(name)(args...);
  }

 private:
  SelectorBuild build_;
  std::filesystem::path folder_;
  void* handle_ = nullptr;
};

// Instance n's loaded copy, reached through its file, while it is mapped.
class LoadedCopy {
 public:
  LoadedCopy(const SelectorFolder& folder, int n)
      : handle_(dlopen(folder.Path(folder.InstanceFile(n)).c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
  ~LoadedCopy() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedCopy(const LoadedCopy&) = delete;
  LoadedCopy& operator=(const LoadedCopy&) = delete;
  bool mapped() const { return handle_ != nullptr; }
  template <typename R = int32_t, typename... A>
  R Call(const char* name, A... args) const {
    auto* f = reinterpret_cast<R (*)(A...)>(dlsym(handle_, name));
    return f(args...);
  }
  std::string Log() const { return Call<const char*>("Stub_Log"); }

 private:
  void* handle_;
};
