// Opening instances for adapters by serial number, from a list file or an
// inline list, against stub copies that see a bus of serial numbers.
#include <cstdlib>
#include <map>

#include "selector/tests/selector_harness.h"

namespace {

constexpr const char* kA = "20000001";
constexpr const char* kB = "20000002";

struct Case {
  const char* what;
  std::string bus;    // serial numbers by position
  const char* count;  // the library's answer for position 0, or null
  std::string list;   // inline ("*#...") or the list file's text
  int32_t opened;
  uint8_t selection;
  std::map<int, int> positions;  // instance -> the position it is bound to
};

class AdapterList : public testing::Test {
 protected:
  void TearDown() override {
    unsetenv("YQD_STUB_BUS");
    unsetenv("YQD_STUB_COUNT");
  }
  void Run(const Case& c) {
    SCOPED_TRACE(c.what);
    setenv("YQD_STUB_BUS", c.bus.c_str(), 1);
    if (c.count != nullptr) setenv("YQD_STUB_COUNT", c.count, 1);
    else unsetenv("YQD_STUB_COUNT");
    SelectorFolder sel(kGangSelector, Stub(kGangSelector));
    sel.Load();
    std::string argument = c.list;
    if (c.list.rfind("*#", 0) != 0) {
      argument = sel.Path("adapters.txt");
      std::ofstream(argument, std::ios::binary) << c.list;
    }
    EXPECT_EQ(sel.Call("F_OpenInstancesAndYQDs", argument.c_str()), c.opened);
    EXPECT_EQ(sel.Call<uint8_t>("F_Get_YQD_index"), c.selection);
    for (int n = 1; n <= 64; ++n) {
      LoadedCopy copy(sel, n);
      const auto want = c.positions.find(n);
      if (want == c.positions.end()) {
        EXPECT_FALSE(copy.mapped()) << "instance " << n;
      } else if (copy.mapped()) {
        EXPECT_EQ(copy.Call("Stub_Position"), want->second) << "instance " << n;
      } else {
        ADD_FAILURE() << "instance " << n << " not opened";
      }
    }
  }
};

TEST_F(AdapterList, InlineLists) {
  const Case cases[] = {
      {"any adapter", kA, nullptr, "*# *", 1, 1, {{1, 1}}},
      {"two serial numbers", std::string(kA) + "," + kB, nullptr,
       std::string("*# ") + kB + "," + kA, 2, 0, {{1, 2}, {2, 1}}},
      {"any ends the list", std::string(kA) + "," + kB, nullptr,
       std::string("*# * ") + kB, 1, 1, {{1, 1}}},
      {"';' ends the list", std::string(kA) + "," + kB, nullptr,
       std::string("*# ") + kA + " ; " + kB, 1, 1, {{1, 1}}},
      {"not connected", kA, nullptr, std::string("*# ") + kB, 0, 1, {}},
      {"empty", kA, nullptr, "*#  ", 0, 1, {}},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(AdapterList, ListFiles) {
  const std::string ab = std::string(kA) + "," + kB;
  const Case cases[] = {
      {"two lines", ab, nullptr,
       std::string("YQD-1 ") + kA + "\r\nYQD-2 = " + kB + "\r\n", 2, 0, {{1, 1}, {2, 2}}},
      {"only instance 5, any adapter", ab, nullptr, "yqd-05\t*\n", 1, 1, {{5, 1}}},
      {"FALSE, comments and bad numbers", ab, nullptr,
       std::string("YQD-3 FALSE\nyqd-3 false\n; YQD-1 ") + kA + "\nYQD-65 *\nYQD-0 *\nYQD-4 #" +
           kA + "\nYQD-2," + kB + " trailing words\n",
       1, 1, {{2, 2}}},
      {"two digits and more characters", ab, nullptr,
       std::string("YQD-12abc ") + kB + "\nYQD-7," + kA + "\n", 2, 0, {{12, 2}, {7, 1}}},
      {"a later line replaces", ab, nullptr,
       std::string("YQD-1 ") + kA + "\nYQD-1 " + kB + "\n", 1, 1, {{1, 2}}},
      {"the same adapter twice", ab, nullptr,
       std::string("YQD-1 ") + kB + "\nYQD-2 " + kB + "\n", 1, 1, {{1, 2}}},
  };
  for (const Case& c : cases) Run(c);
}

// Which adapters are seen: every position when the library does not count
// them, so a silent one hides none; only the serial numbers an adapter can
// hold match, not even "any" takes another.
TEST_F(AdapterList, WhichAdaptersAreSeen) {
  const Case cases[] = {
      {"silent first position", std::string("0,") + kB, nullptr, "*# *", 1, 1, {{1, 2}}},
      {"counted by the library", std::string("0,") + kB, "1", "*# *", 0, 1, {}},
      {"counted, all of them", std::string("0,") + kB, "2", "*# *", 1, 1, {{1, 2}}},
      {"position 40", std::string(39, ',') + kB, nullptr, "*# 20000002", 1, 1, {{1, 40}}},
      {"highest serial", "20999999", nullptr, "*# 20999999", 1, 1, {{1, 1}}},
      {"beyond the range", "21000000", nullptr, "*# *", 0, 1, {}},
      {"below the range", "20000000", nullptr, "*# 20000000", 0, 1, {}},
  };
  for (const Case& c : cases) Run(c);
}

// Instances loaded before are closed before the adapters are counted (they
// would hold theirs); a missing list file changes nothing.
TEST_F(AdapterList, EarlierInstances) {
  setenv("YQD_STUB_BUS", kA, 1);
  SelectorFolder sel(kGangSelector, Stub(kGangSelector));
  sel.Load();
  ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{3}), 3);
  sel.Call("F_SetConfig", 9, 33);
  EXPECT_EQ(sel.Call("F_OpenInstancesAndYQDs", sel.Path("missing.txt").c_str()), 0);
  for (int n : {1, 2, 3}) EXPECT_TRUE(LoadedCopy(sel, n).mapped()) << n;
  EXPECT_EQ(sel.Call("F_GetConfig", 9), 33);

  EXPECT_EQ(sel.Call("F_OpenInstancesAndYQDs", "*# *"), 1);
  EXPECT_EQ(sel.Call("F_GetConfig", 9), 0);
  for (int n : {2, 3}) EXPECT_FALSE(LoadedCopy(sel, n).mapped()) << n;
  EXPECT_EQ(sel.Call("F_CloseInstances"), 1);
  EXPECT_FALSE(LoadedCopy(sel, 1).mapped());
}

}  // namespace
