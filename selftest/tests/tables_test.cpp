// The report's building blocks and the scan's choices, over a selector
// whose answers the test sets: byte dumps, responses, supply limits, the
// list of adapters and the device list.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/local_time.h"
#include "selftest/self_test.h"

namespace selftest {
namespace {

// The selector's answers.
struct Answers {
  // ReportMessage hands this out once and clears it, so a case that expects the message again has
  // to set it again.
  std::string message;                  // F_ReportMessage's text, then empty
  // Keyed by the n that is probed; an n with no entry answers 0, which stands for no adapter.
  std::map<int32_t, int32_t> serials;   // F_Check_YQD_access(n)
  // TargetsVcc takes one value from the front per call and does not check for an empty list, so a
  // test must queue a value for each reading: two for one SupplyCheck, off first and then on.
  std::vector<int32_t> vcc;             // F_Get_Targets_Vcc, in turn
  std::vector<std::string> calls;
  std::vector<const char*> devices;     // the library's device table, by index
  // Written by SetConfig(1, value) and read back by GetConfig(1); DeviceInfo answers for the row
  // it points at.
  int32_t device = 0;
} g;

// Copies with no length check, so the caller's buffer must hold the message and its closing zero.
int32_t ReportMessage(char* text) {
  std::strcpy(text, g.message.c_str());
  g.message.clear();
  return 1;
}
int32_t OpenInstances(uint8_t) { g.calls.push_back("OpenInstances"); return 1; }
int32_t CloseInstances() { g.calls.push_back("CloseInstances"); return 1; }
int32_t SetIndex(int32_t) { return 1; }
int32_t CheckAccess(int32_t n) {
  g.calls.push_back("Check_YQD_access " + std::to_string(n));
  // count() comes first because operator[] alone would add an entry for each n probed.
  return g.serials.count(n) ? g.serials[n] : 0;
}
int32_t Initialization() { return 1; }
int32_t CheckIndex() { return 1; }
// Every write is logged for the tests to search, but only index 1 changes an answer.
int32_t SetConfig(int32_t index, int32_t value) {
  if (index == 1) g.device = value;
  g.calls.push_back("SetConfig " + std::to_string(index) + " " + std::to_string(value));
  return 1;
}
int32_t GetConfig(int32_t index) { return index == 1 ? g.device : 0; }
// Indexes below 20 give the name one character at a time, then 0 past its end. Higher indexes
// answer with their own number, so a value read into a field tells which index it came from. A
// device outside the table has an empty name.
int32_t DeviceInfo(int32_t index) {
  const char* name = g.device >= 0 && static_cast<size_t>(g.device) < g.devices.size()
                         ? g.devices[g.device] : "";
  if (index < 20) return index < static_cast<int32_t>(std::strlen(name)) ? name[index] : 0;
  return index;
}
int32_t PowerTarget(int32_t) { return 1; }
int32_t TargetsVcc() {
  const int32_t v = g.vcc.front();
  g.vcc.erase(g.vcc.begin());
  return v;
}

// Entries not set here stay null, so code under test that starts to use another selector call
// needs a stub here first.
YqdSelCalls Calls() {
  YqdSelCalls c{};
  c.F_ReportMessage = ReportMessage;
  c.F_OpenInstances = OpenInstances;
  c.F_CloseInstances = CloseInstances;
  c.F_Set_YQD_index = SetIndex;
  c.F_Check_YQD_access = CheckAccess;
  c.F_Initialization = Initialization;
  c.F_Check_YQD_index = CheckIndex;
  c.F_SetConfig = SetConfig;
  c.F_GetConfig = GetConfig;
  c.F_Get_Device_Info = DeviceInfo;
  c.F_Power_Target = PowerTarget;
  c.F_Get_Targets_Vcc = TargetsVcc;
  return c;
}

class Tables : public ::testing::Test {
 protected:
  // calls_ is declared before test_ because test_ is built from it. Resetting g keeps one test's
  // answers and call log out of the next.
  Tables() : calls_(Calls()), test_(calls_) { g = Answers{}; }
  YqdSelCalls calls_;
  SelfTest test_;
};

TEST_F(Tables, DumpBytesShowsAtMostSixLinesAndDotsBeyondForty) {
  uint8_t bytes[100];
  // The values would wrap past 0xFF only at i = 96, beyond the 48 bytes that a dump shows at most,
  // so each byte shown is distinct.
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  struct Case {
    int32_t count;
    std::string text;
  };
  const std::string l0 = "  0x0800 :   0xA0  0xA1  0xA2  0xA3  0xA4  0xA5  0xA6  0xA7  \r\n";
  const std::string l1 = "  0x0808 :   0xA8  0xA9  0xAA  0xAB  0xAC  0xAD  0xAE  0xAF  \r\n";
  const std::string l2to4 =
      "  0x0810 :   0xB0  0xB1  0xB2  0xB3  0xB4  0xB5  0xB6  0xB7  \r\n"
      "  0x0818 :   0xB8  0xB9  0xBA  0xBB  0xBC  0xBD  0xBE  0xBF  \r\n"
      "  0x0820 :   0xC0  0xC1  0xC2  0xC3  0xC4  0xC5  0xC6  0xC7  \r\n";
  const std::string dots = "  0x0828 :  .........................................\r\n";
  // Eight bytes make a line. 40 bytes fill five lines and get no dots; the 41st opens a sixth line
  // at 0x0800 + 40 = 0x0828 and brings the dots, which repeat that address. 100 bytes stop after
  // 48.
  const Case cases[] = {
      {1, "  0x0800 :   0xA0  \r\n"},
      {8, l0},
      {9, l0 + "  0x0808 :   0xA8  \r\n"},
      {40, l0 + l1 + l2to4},
      {41, l0 + l1 + l2to4 + "  0x0828 :   0xC8  \r\n" + dots},
      {100, l0 + l1 + l2to4 + "  0x0828 :   0xC8  0xC9  0xCA  0xCB  0xCC  0xCD  0xCE  0xCF  \r\n" + dots},
  };
  for (const Case& c : cases) {
    test_.ClearReport();
    test_.DumpBytes(0x800, c.count, bytes);
    EXPECT_EQ(test_.Report(), c.text) << c.count;
  }
}

TEST_F(Tables, ReportResponseShowsTheValueAndTheLibrarysMessage) {
  struct Case {
    int32_t value;
    std::string message;
    std::string text;
  };
  // A negative value is shown without hex. Decimals are padded to four places, and a longer one
  // such as 0x8215 = 33301 is shown in full.
  const Case cases[] = {
      {-2, "", " Response => (minus) -2\r\n"},
      {1, "", " Response => hex 0x0001,  decimal    1\r\n"},
      {0x8215, "x", " Response => hex 0x8215,  decimal 33301\r\n"},  // one character: no block
      {0, "Target Device is Closed.\r\n",
       " Response => hex 0x0000,  decimal    0\r\n --- Report message ---\r\n"
       "Target Device is Closed.\r\n ----------------------\r\n"},
  };
  for (const Case& c : cases) {
    test_.ClearReport();
    g.message = c.message;
    test_.ReportResponse(c.value);
    EXPECT_EQ(test_.Report(), c.text) << c.value;
  }
}

TEST_F(Tables, RecordTestResultNumbersChecksAndCountsFailures) {
  // Only the 1 passes here; 0 and negative answers both fail. The test number rises with each
  // check, the error number with failures alone.
  test_.RecordTestResult(1);
  test_.RecordTestResult(0);
  test_.RecordTestResult(-2);
  EXPECT_EQ(test_.Report(),
            "... >>>>   OK   <<<<    test# 1\r\n"
            "... >>>> failed <<<<    test# 2    ERROR# 1 \r\n"
            "... >>>> failed <<<<    test# 3    ERROR# 2 \r\n");
  EXPECT_EQ(test_.errorCount(), 2);
}

// The supply check through RunSelfTest's closing lines is covered on the
// bench; here its limits alone, with the measured values set.
TEST_F(Tables, SupplyLimits) {
  struct Case {
    int choice;
    int32_t off, on;
    bool offPasses, onPasses;
  };
  // Limits are inclusive. The off reading may be at most 400 mV. The on readings fit 2000 + 200 *
  // choice, give or take 200: choice 6 takes 3000 to 3400, choice 1 starts at 2000 and choice 8
  // ends at 3800.
  const Case cases[] = {
      {6, 400, 3200, true, true},   {6, 401, 3200, false, true},  {6, 0, 2999, true, false},
      {6, 0, 3000, true, true},     {6, 0, 3400, true, true},     {6, 0, 3401, true, false},
      {1, 0, 2000, true, true},     {8, 0, 3800, true, true},     {8, 0, 3801, true, false},
  };
  platform::os::VirtualClock clock;
  platform::os::ScopedClock useClock(clock);
  for (const Case& c : cases) {
    // A new object for each case, so that the report searched below holds this check alone.
    SelfTest t(calls_);
    t.supplyChoice = c.choice;
    g.vcc = {c.off, c.on};
    const uint64_t before = clock.NowMs();
    t.SupplyCheck();
    EXPECT_EQ(clock.NowMs() - before, 2000u) << "the wait after switching off";
    const std::string& r = t.Report();
    // The report is cut where the supply is switched on: a "failed" before the cut belongs to the
    // off reading, one after it to the on reading.
    const size_t second = r.find("F_Power_Target( 1 )");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(r.substr(0, second).find("failed") == std::string::npos, c.offPasses)
        << c.choice << " " << c.off;
    EXPECT_EQ(r.substr(second).find("failed") == std::string::npos, c.onPasses)
        << c.choice << " " << c.on;
  }
}

TEST_F(Tables, SupplyLinesShowMillivoltsAndVolts) {
  platform::os::VirtualClock clock;
  platform::os::ScopedClock useClock(clock);
  // Volts are rounded to two places: 12 mV gives 0.01 and 3198 mV gives 3.20.
  g.vcc = {12, 3198};
  test_.SupplyCheck();
  EXPECT_NE(test_.Report().find("   F_Get_Targets_Vcc() = 0012 ( 0.01 V ) ........... >>>>   OK"),
            std::string::npos) << test_.Report();
  EXPECT_NE(test_.Report().find("   F_Get_Targets_Vcc() = 3198 ( 3.20 V ) ............. >>>>   OK"),
            std::string::npos) << test_.Report();
}

// The scan keeps serial numbers above 20,000,000 only; one adapter or none
// gives " Any " and no choice, more give the list and the first.
TEST_F(Tables, ScanListsAdaptersAboveTheFloor) {
  g.devices = {};
  struct Case {
    std::map<int32_t, int32_t> serials;
    std::vector<std::string> items;
    int32_t selected;
  };
  // In the second row 20000000 is itself dropped, which leaves one adapter and so " Any ". The
  // third row has gaps and uses 64, the last number probed.
  const Case cases[] = {
      {{}, {" Any "}, 0},
      {{{1, 20000000}, {2, 20100007}}, {" Any "}, 0},
      {{{3, 20100007}, {64, 20100009}}, {"20100007", "20100009"}, 20100007},
  };
  for (const Case& c : cases) {
    g.serials = c.serials;
    g.calls.clear();
    SelfTest t(calls_);
    ASSERT_EQ(t.ScanAdapters(), SelfTest::ScanEnd::kDone);
    EXPECT_EQ(t.AdapterChoices(), c.items);
    EXPECT_EQ(t.selectedSerial, c.selected);
    int probes = 0;
    // rfind with position 0 matches only at the start of the text; each match adds 1.
    for (const auto& call : g.calls) probes += call.rfind("Check_YQD_access", 0) == 0;
    EXPECT_EQ(probes, 64);
    EXPECT_EQ(g.calls.back(), "CloseInstances");
  }
}

TEST_F(Tables, DeviceListIsSortedByUnsignedBytesAndPositionTenIsChosen) {
  // As unsigned bytes 0xC3 sorts last; as a signed char it would be negative and come before
  // ".---.". "CC1110F16" precedes "CC1110F8" because '1' is below '8'.
  g.devices = {".---.", "CC1110F8", "CC1110F16", "CC1110F32", "CC2430F32", "CC2430F64",
               "CC2430F128", "CC2431F32", "CC2431F64", "CC2431F128", "CC1111F8", "CC1111F16",
               "CC1111F32", "\xC3XX"};
  g.device = 5;
  test_.GetMcuList();
  EXPECT_EQ(g.device, 5) << "the library's device is restored";
  const std::vector<std::string> want = {
      ".---.",      "CC1110F16", "CC1110F32", "CC1110F8",  "CC1111F16", "CC1111F32", "CC1111F8",
      "CC2430F128", "CC2430F32", "CC2430F64", "CC2431F128", "CC2431F32", "CC2431F64", "\xC3XX"};
  EXPECT_EQ(test_.DeviceNames(), want);
  EXPECT_EQ(test_.ChooseDefaultDevice(), 10);
  // List position and library index differ: position 10 holds CC2431F128, which is row 9 of the
  // table above.
  EXPECT_EQ(test_.deviceIndex, 9);
  // The stub answers 21 for index 21, so this pins the index that flashEnd is read from.
  EXPECT_EQ(test_.Devices()[10].flashEnd, 21);

  // With two rows there is no position 10: the choice is -1 and the stale deviceIndex of 7 goes
  // back to 0.
  g.devices = {".---.", "CC1110F8"};
  SelfTest few(calls_);
  few.deviceIndex = 7;
  few.GetMcuList();
  EXPECT_EQ(few.ChooseDefaultDevice(), -1);
  EXPECT_EQ(few.deviceIndex, 0);
}

// "External" powers nothing from the adapter and keeps the library's Vcc
// setting valid; a level choice sets it.
TEST_F(Tables, TestSetupOfTheSupplyChoice) {
  for (int choice : {0, 1, 6, 8}) {
    g.calls.clear();
    test_.supplyChoice = choice;
    test_.ApplyTestSetup();
    const auto has = [](const std::string& call) {
      for (const auto& c : g.calls) if (c == call) return true;
      return false;
    };
    EXPECT_TRUE(has("SetConfig 2 " + std::to_string(choice == 0 ? 0 : 1))) << choice;
    bool vccSet = false;
    // The space after 19 keeps longer index numbers from matching.
    for (const auto& c : g.calls) vccSet = vccSet || c.rfind("SetConfig 19 ", 0) == 0;
    EXPECT_EQ(vccSet, choice != 0) << choice;
    if (choice != 0) {
      // The library's setting counts from 0 where the choices count levels from 1: choice 6 sets
      // 5.
      EXPECT_TRUE(has("SetConfig 19 " + std::to_string(choice - 1)));
    }
  }
}

class RandomDraw : public ::testing::Test {
 protected:
  // The generator's state is shared by the whole process, so draws made here would shift the
  // patterns of later tests.
  void TearDown() override { Random_Restart(); }  // for the tests after this one
};

// The generator: state 1 at start, and the first bytes of its sequence.
TEST_F(RandomDraw, FollowsTheRuntimesSequence) {
  // A second copy of the state, stepped beside the real one. The first step gives 214013 + 2531011
  // = 2745024, whose upper half is 41, the first draw. The product wraps at 32 bits, and the mask
  // keeps draws within 0 to 32767.
  uint32_t state = 1;
  for (int i = 0; i < 1000; ++i) {
    state = state * 214013u + 2531011u;
    ASSERT_EQ(Random_Draw(), static_cast<int32_t>((state >> 16) & 0x7FFF)) << i;
  }
}

}  // namespace
}  // namespace selftest
