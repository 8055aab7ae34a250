// libFuzzer target of the setup file that a caller hands F_ConfigFileLoad:
// each input is loaded by both builds of the library (the gang build's key
// table and the single-target build's), each build loaded once for the
// process. Whatever the input, the file is read (result 1), and every
// setting with an index holds a value a key's limits allow: those of the
// setup block at most 0x3FFFF (the device index at most the last row, the
// gang targets mask six bits), the others at most 0xFF. After each input
// the settings of the block go back to the values they had when the
// library was loaded (one F_ConfigSetup).
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apilib/include/yqd_api_common.h"
#include "engine/fuzz/fuzz_input.h"

namespace {

constexpr int32_t kIndexedFields = 49;  // fields 0..48 carry indexes 1..49
constexpr int32_t kLastIndex = 68;
constexpr int32_t kDeviceIndex = 1;
constexpr int32_t kLastDeviceIndex = 26;
constexpr int32_t kTargetsMaskIndex = 20;
constexpr int32_t kTop = 0x3FFFF;

struct Build {
  const char* file;
  bool gang;
  int32_t (*configFileLoad)(const char*) = nullptr;
  int32_t (*getConfig)(int32_t) = nullptr;
  int32_t (*configSetup)(ApiSetupBlock) = nullptr;
  int32_t (*getSetup)(ApiSetupBlock*) = nullptr;
  ApiSetupBlock start{};
};

template <typename Fn>
void Take(void* handle, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (*out == nullptr) {
    std::fprintf(stderr, "no %s: %s\n", name, dlerror());
    std::abort();
  }
}

Build g_builds[] = {{YQD_FUZZ_GANG_LIBRARY, true}, {YQD_FUZZ_SINGLE_LIBRARY, false}};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (Build& build : g_builds) {
    void* handle = dlopen(build.file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", build.file, dlerror());
      std::abort();
    }
    Take(handle, "F_ConfigFileLoad", &build.configFileLoad);
    Take(handle, "F_GetConfig", &build.getConfig);
    Take(handle, "F_ConfigSetup", &build.configSetup);
    Take(handle, "F_GetSetup", &build.getSetup);
    build.getSetup(&build.start);
  }
  fuzz::QuietStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::InputFile("setup.txt", data, size);
  for (Build& build : g_builds) {
    Check(build.configFileLoad(path.c_str()) == 1);
    ApiSetupBlock block;
    build.getSetup(&block);
    for (int32_t field = 0; field < kIndexedFields; ++field) {
      const int32_t value = block.f[field];
      Check(value >= 0 && value <= kTop);
      if (field + 1 == kDeviceIndex) Check(value <= kLastDeviceIndex);
      if (field + 1 == kTargetsMaskIndex) Check(!build.gang || value <= 0x3F);
    }
    // The settings without a field: bits and bytes.
    for (int32_t index = kIndexedFields + 1; index <= kLastIndex; ++index) {
      const int32_t value = build.getConfig(index);
      Check(value >= 0 && value <= 0xFF);
    }
    build.configSetup(build.start);
  }
  return 0;
}
