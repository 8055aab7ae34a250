// Loading a build of the API library in a test: its path, its table and
// typed look-ups.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apilib/export_table.h"

struct ApiBuild {
  const char* file;
  bool gang;
  int32_t typeId;
  std::vector<std::pair<std::string, int32_t>> table;
};

#define API_TEST_ROW(name, ordinal) {#name, ordinal},
inline const ApiBuild kGangBuild = {"TervanxCC-YQD.so", true, 0x5161,
                                    {YQD_GANG_EXPORTS(API_TEST_ROW)}};
inline const ApiBuild kSingleBuild = {"QuelvaneCC-YQD1.so", false, 0x2161,
                                      {YQD_SINGLE_EXPORTS(API_TEST_ROW)}};
#undef API_TEST_ROW

inline std::string Bin_Path(const std::string& file) {
  return std::string(YQD_BINARY_DIR) + "/bin/" + file;
}

// One loaded copy; unloaded at the end of its life.
class ApiLibrary {
 public:
  explicit ApiLibrary(const std::string& path, int flags = RTLD_NOW | RTLD_LOCAL)
      : handle_(dlopen(path.c_str(), flags)) {}
  ~ApiLibrary() { Close(); }
  ApiLibrary(const ApiLibrary&) = delete;
  ApiLibrary& operator=(const ApiLibrary&) = delete;

  void* handle() const { return handle_; }
  void Close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }

  template <typename F>
  F* Get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }
  // Calls an export; the signature is given by the call.
  template <typename R, typename... A>
  R Call(const char* name, A... args) const {
    auto* f = Get<R(A...)>(name);
    return f(args...);
  }

  std::string Report() const {
    std::string text(2000, '\0');
    Call<int32_t, char*>("F_ReportMessage", text.data());
    text.resize(text.find('\0'));
    return text;
  }

 private:
  void* handle_;
};
