// The operation exports of a loaded library without an adapter: the open
// fails and says why, and no gang export answers a mask of targets that
// were never reached.
#include <gtest/gtest.h>

#include "apilib/tests/api_library.h"

namespace {

TEST(OperationExports, WithoutAnAdapterNothingIsOpenedOrPassed) {
  struct Case {
    const char* name;
    bool mode;  // takes a mode argument
  };
  for (const ApiBuild* build : {&kGangBuild, &kSingleBuild}) {
    ApiLibrary lib(Bin_Path(build->file));
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    for (const Case& c : {Case{"F_Open_Target_Device", false}, Case{"F_AutoProgram", true},
                          Case{"F_Memory_Erase", true}, Case{"F_Verify_Lock_Bits", false},
                          Case{"F_Write_Lock_Bits", false}}) {
      SCOPED_TRACE(std::string(build->file) + " " + c.name);
      lib.Report();
      const int32_t r = c.mode ? lib.Call<int32_t, int32_t>(c.name, 1) : lib.Call<int32_t>(c.name);
      EXPECT_EQ(r, 0);
      EXPECT_NE(lib.Report().find("Programming adapter is not present."), std::string::npos);
    }
    if (build->gang) {
      EXPECT_EQ(lib.Call<int32_t>("F_Get_Targets_Result"), 0);
      EXPECT_EQ(lib.Call<int32_t>("F_Get_Active_Targets_Mask"), 0);
    }
  }
}

}  // namespace
