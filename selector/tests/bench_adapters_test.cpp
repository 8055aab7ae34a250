// The single-target selector on the simulated bench: many older adapters,
// each driven by its own API library copy, bound by serial number.
#include "selector/tests/selector_bench.h"

namespace {

using benchtest::SelectorOnBench;

// 64 adapters by a list of serial numbers, each instance on its own.
TEST_F(SelectorOnBench, SixtyFourAdaptersFromAList) {
  Start(64);
  ASSERT_EQ(sel().Call("F_OpenInstancesAndYQDs", List_File(64).c_str()), 64);
  EXPECT_EQ(sel().Call<uint8_t>("F_Get_YQD_index"), 0);
  EXPECT_EQ(sel().Call("F_Initialization"), 1);
  std::set<int32_t> serials;
  for (int n = 1; n <= 64; ++n) {
    const int32_t serial = sel().Call("F_Get_YQD_SN", static_cast<uint8_t>(n));
    EXPECT_EQ(std::to_string(serial), Serial(n)) << "instance " << n;
    serials.insert(serial);
  }
  EXPECT_EQ(serials.size(), 64u);
}

// Without binding every instance asks for the first adapter: one gets it,
// the others find it taken, unless an instance went on while the holder's
// adapter started its firmware again and took another one. Never do two
// instances hold one adapter.
TEST_F(SelectorOnBench, UnboundInstancesShareNoAdapter) {
  Start(8);
  ASSERT_EQ(sel().Call("F_OpenInstances", uint8_t{8}), 8);
  sel().Call("F_Set_YQD_index", uint8_t{0});
  sel().Call("F_Initialization");
  std::set<int32_t> serials;
  int connected = 0;
  for (int n = 1; n <= 8; ++n) {
    const int32_t status = sel().Call("F_LastStatus", static_cast<uint8_t>(n));
    if (status == 1) {
      ++connected;
      serials.insert(sel().Call("F_Get_YQD_SN", static_cast<uint8_t>(n)));
    } else {
      EXPECT_EQ(status, 4) << n;
    }
  }
  EXPECT_GE(connected, 1);
  EXPECT_EQ(serials.size(), static_cast<size_t>(connected));
}

// Lists against connected adapters.
TEST_F(SelectorOnBench, ListsOpenTheAdaptersTheyName) {
  struct Case {
    const char* what;
    std::string list;  // "*#..." or a list file's text
    int32_t opened;
    uint8_t selection;
  };
  Start(3);
  const Case cases[] = {
      {"any adapter", "*# *", 1, 1},
      {"two connected adapters", "YQD-1 " + Serial(3) + "\nYQD-2 " + Serial(1) + "\n", 2, 0},
      {"instance 5 on any", "YQD-5 *\n", 1, 1},
      {"any, then one more", "*# * " + Serial(2), 1, 1},
      {"one adapter twice", "YQD-1 " + Serial(2) + "\nYQD-2 " + Serial(2) + "\n", 1, 1},
      {"not connected", "*# 20999999", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string argument = c.list;
    if (c.list.rfind("*#", 0) != 0) {
      argument = sel().Path("list.txt");
      std::ofstream(argument, std::ios::binary) << c.list;
    }
    EXPECT_EQ(sel().Call("F_OpenInstancesAndYQDs", argument.c_str()), c.opened);
    EXPECT_EQ(sel().Call<uint8_t>("F_Get_YQD_index"), c.selection);
    sel().Call("F_CloseInstances");
  }
}

}  // namespace
