// Faults of adapter, supply and target, one row each: the test numbers
// that fail, and how the run ends. None ends with NO ERRORS; a locked chip
// and busy replies pass.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "selftest/tests/selftest_bench.h"

namespace selftest::testing {
namespace {

// Runs the self-test once for each table row against a bench described in text, then judges the
// run by its report alone. The row's bench text starts the fixture, its device is chosen, and the
// report that comes back is searched for failed test numbers. Those must equal the row's set
// exactly, so an extra failure breaks the test as surely as a missing one. The two closing lines
// of the report are checked separately.
std::set<int> Failed(const std::string& report) {
  // Must match the report's wording to the space: "failed <<<<    test# 37" yields 37. If the
  // wording drifts, the set comes back empty and the rows that expect failures break.
  static const std::regex kFailed(R"(failed <<<<    test# ([0-9]+))");
  // A set, so a number reported twice counts once and the order of failures is not checked.
  std::set<int> numbers;
  for (std::sregex_iterator it(report.begin(), report.end(), kFailed), end; it != end; ++it) {
    numbers.insert(std::stoi((*it)[1]));
  }
  return numbers;
}

struct Fault {
  const char* name;
  const char* bench;
  const char* device;
  bool both;               // both interfaces
  std::set<int> failed;    // empty with `passes`
  bool terminated;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fault;
// without it, failures would print the struct's raw bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// WithParamInterface rather than TestWithParam, because the fixture already brings the
// ::testing::Test base and a second one would be ambiguous. The leading :: is needed inside
// selftest::testing.
class Faults : public SelfTestOnBench, public ::testing::WithParamInterface<Fault> {};

TEST_P(Faults, FailTheirTestsAndNeverEndWithoutErrors) {
  const Fault& f = GetParam();
  Start(f.bench);
  ChooseDevice(f.device);
  // Must come before Test(), which runs with the interfaces chosen by then.
  if (f.both) ui_.Click(dialog(), SelfTestDialog::kSlow);
  const std::string report = Test();
  const std::set<int> failed = Failed(report);
  EXPECT_EQ(failed, f.failed) << f.name << "\n" << report;
  // Both sides must agree: with {4} the line has to be absent, with an empty set it has to be
  // present.
  EXPECT_EQ(report.find(" ==== NO ERRORS ======") == std::string::npos, !f.failed.empty()) << f.name;
  EXPECT_NE(report.find(f.terminated ? " ==== TEST TERMINATED ======" : " ==== TEST FINISHED ======"),
            std::string::npos)
      << f.name;
}

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores. In each row the chip in the bench text and the chosen
// device agree; keep them in step when adding one.
INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    ::testing::Values(
        Fault{"stuck_one_in_page", "adapter serial=20100001 type=4 firmware=old\n"
              "target chip=CC2431F128 stuck=0x802:0x02:0x02\n", "CC2431F128", true, {37, 98}, false},
        Fault{"stuck_zero_in_page", "adapter serial=20100001 type=4 firmware=old\n"
              "target chip=CC2431F128 stuck=0x810:0x01:0x00\n", "CC2431F128", false, {8}, false},
        Fault{"supply_never_on", "adapter serial=20100001 type=4 firmware=old switch=neveron\n"
              "target chip=CC2431F128\n", "CC2431F128", false, {5, 8}, false},
        Fault{"supply_never_off", "adapter serial=20100001 type=4 firmware=old switch=neveroff\n"
              "target chip=CC2431F128\n", "CC2431F128", false, {4}, false},
        Fault{"supply_500mV_high", "adapter serial=20100001 type=4 firmware=old vdelta=500\n"
              "target chip=CC2431F128\n", "CC2431F128", false, {5}, false},
        Fault{"self_powered_target", "adapter serial=20100001 type=4 firmware=old vtarget=3300\n"
              "target chip=CC2431F128\n", "CC2431F128", false, {4}, false},
        Fault{"absent_target", "adapter serial=20100001 type=4 firmware=old\n"
              "target chip=CC2431F128 faults=absent\n", "CC2431F128", false, {8}, false},
        Fault{"unpowered_target", "adapter serial=20100001 type=4 firmware=old\n"
              "target chip=CC2431F128 faults=unpowered\n", "CC2431F128", false, {8}, false},
        Fault{"unknown_chip_id", "adapter serial=20100001 type=4 firmware=old\n"
              "target chip=CC2431F128 chipid=0x42\n", "CC2431F128", false, {8}, false},
        Fault{"lost_replies", "adapter serial=20100001 type=5\n"
              "target chip=CC2530F32 lost=1000000 after=400\n", "CC2530F32", false, {8}, false},
        Fault{"garbled_replies", "adapter serial=20100001 type=5\n"
              "target chip=CC2530F32 garbled=1000000 after=400\n", "CC2530F32", false, {8}, false},
        Fault{"locked_chip", "adapter serial=20100001 type=4 firmware=old\n"
              "target chip=CC2431F128 faults=locked\n", "CC2431F128", false, {}, false},
        Fault{"busy_replies", "adapter serial=20100001 type=5\n"
              "target chip=CC2530F32 busy=7 after=300\n", "CC2530F32", false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace selftest::testing
