// Copies of the library file share nothing: two copies loaded at once keep
// their own settings, code buffer and report, and unload completely. The
// test program links the engine itself, so the copies must not bind to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "apilib/tests/api_library.h"
#include "engine/setup/setup_keys.h"

namespace {

// Each copy must have its own writable data, and its symbols must resolve within itself. The
// engine linked into this program defines the same state, so a copy that bound to it would change
// g_setup here.
TEST(Copies, KeepTheirOwnStateAndUnload) {
  const std::string first = Bin_Path("TervanxCC-YQD.so");
  const std::string second = Bin_Path("TervanxCC-YQD1.so");
  {
    // Both copies live in this inner block; its end unloads them, which the check after it relies
    // on.
    ApiLibrary a(first);
    ApiLibrary b(second);
    ASSERT_NE(a.handle(), nullptr) << dlerror();
    ASSERT_NE(b.handle(), nullptr) << dlerror();
    ASSERT_NE(a.handle(), b.handle());

    const int32_t before = g_setup.SelectedProcessorIndex;
    EXPECT_EQ((a.Call<int32_t, int32_t, int32_t>("F_SetConfig", 1, 7)), 1);
    EXPECT_EQ((a.Call<int32_t, int32_t, int32_t>("F_SetConfig", 19, 3)), 1);
    EXPECT_EQ(a.Call<int32_t>("F_GetConfig", 1), 7);
    // The second copy still gives its defaults, 0 and 5, after the first was set to 7 and 3.
    EXPECT_EQ(b.Call<int32_t>("F_GetConfig", 1), 0);
    EXPECT_EQ(b.Call<int32_t>("F_GetConfig", 19), 5);
    EXPECT_EQ(g_setup.SelectedProcessorIndex, before);  // the program's own engine

    EXPECT_EQ((a.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Code_Buffer", 0x100, 0x5A)), 1);
    EXPECT_EQ(a.Call<int32_t>("F_Get_Byte_from_Code_Buffer", 0x100), 0x5A);
    EXPECT_EQ(b.Call<int32_t>("F_Get_Byte_from_Code_Buffer", 0x100), -1);

    // Called for its side effect: it puts text into the report of the first copy only.
    a.Call<int32_t>("F_DLLTypeVer");
    EXPECT_EQ(b.Report(), "");
    EXPECT_NE(a.Report(), "");
  }
  for (const std::string& path : {first, second}) {
    // RTLD_NOLOAD returns a handle only if the file is still mapped and never loads it. Such a
    // handle adds a reference, which is why it is closed again below.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << path << " stayed mapped";
    if (still != nullptr) dlclose(still);
  }
}

// The loader knows a file by its device and inode, not its path. A hard link therefore gives the
// same handle and shared settings; separate state needs a real copy of the file.
TEST(Copies, AHardLinkLoadsTheSameObject) {
  const std::filesystem::path dir =
      std::filesystem::path(YQD_BINARY_DIR) / "scratch" / ("apilib_link_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path link = dir / "TervanxCC-YQD2.so";
  // A link left by an earlier run would make create_hard_link fail.
  std::filesystem::remove(link);
  std::filesystem::create_hard_link(Bin_Path("TervanxCC-YQD.so"), link);
  {
    ApiLibrary a(Bin_Path("TervanxCC-YQD.so"));
    ApiLibrary b(link.string());
    ASSERT_NE(a.handle(), nullptr) << dlerror();
    EXPECT_EQ(a.handle(), b.handle());
    EXPECT_EQ((a.Call<int32_t, int32_t, int32_t>("F_SetConfig", 9, 33)), 1);
    EXPECT_EQ(b.Call<int32_t>("F_GetConfig", 9), 33);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
