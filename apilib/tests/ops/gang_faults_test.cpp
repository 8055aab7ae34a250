// Six gang targets, four of them faulty: absent, debug-locked, a clock
// that cannot be measured, a flash bit that will not program. Whatever
// the operation, a target is in the returned mask exactly when the bench
// shows that the operation did its work on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "apilib/tests/ops/ops_bench.h"
#include "gang/engine/gang_state.h"

namespace {

using opstest::Targets;

constexpr int kAbsent = 2;
constexpr int kLocked = 3;
constexpr int kBadClock = 4;
constexpr int kStuck = 5;
constexpr int32_t kCodeBytes = 0x1000;
constexpr int32_t kFilled = 0x2000;

class GangFaults : public opstest::OpsBench {
 public:
  void StartSix(int32_t unblock) {
    std::vector<std::string> extra(6);
    extra[kAbsent - 1] = "faults=absent";
    extra[kLocked - 1] = "faults=locked";
    extra[kBadClock - 1] = "clock=5000";
    // A bit that stays 1: the byte at 0x100 cannot be programmed to 0.
    extra[kStuck - 1] = "stuck=0x100:0x01:0x01";
    Start(true, Targets(6, "CC2530F256", extra), "CC2530F256");
    g_setup.UnblockDebugEn = unblock;
    g_setup.FlashEraseModeIndex = 1;
    for (int p = 1; p <= 6; ++p) {
      if (p == kAbsent || Chip(p) == nullptr) continue;
      std::fill(Flash(p).begin(), Flash(p).begin() + kFilled, 0x3C);
    }
    LoadCode(kCodeBytes);
    g_code.image.data[0x100] = 0x00;
    g_code.image.held.Add(0x100);
  }

  // The ports the library can reach at all: a target whose clock cannot
  // be measured is left out after the debug entry.
  bool Reachable(int port) const {
    if (port == kAbsent || port == kBadClock) return false;
    return port != kLocked || g_setup.UnblockDebugEn == 1;
  }

  bool Blank(int port) {
    const auto& f = Flash(port);
    return std::all_of(f.begin(), f.begin() + kFilled, [](uint8_t b) { return b == 0xFF; });
  }

  uint64_t IeeeOf(int port) {
    const auto& f = Flash(port);
    const int32_t at = static_cast<int32_t>(f.size()) - 24;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{f[at + i]} << (8 * i);
    return v;
  }
};

struct OpRow {
  const char* name;
  int32_t verifyMode;
  // Runs the operation (after what it needs first) and returns its mask.
  std::function<int32_t(GangFaults&)> run;
  // Whether the bench shows the operation's work done on a port.
  std::function<bool(GangFaults&, int)> done;
};

uint8_t Mask(GangFaults& f) { return f.Passed(); }

void PrintTo(const OpRow& row, std::ostream* os) { *os << row.name; }

const OpRow kRows[] = {
    {"AutoProgram", 2, [](GangFaults& f) { f.Run(kOpAutoProgram); return int32_t{Mask(f)}; },
     [](GangFaults& f, int p) { return f.Holds_Code(p); }},
    {"Erase", 2, [](GangFaults& f) { f.Run(kOpErase, 1); return int32_t{Mask(f)}; },
     [](GangFaults& f, int p) { return f.Reachable(p) && f.Blank(p); }},
    {"BlankCheck", 2,
     [](GangFaults& f) {
       f.Run(kOpErase, 1);
       f.Run(kOpBlankCheck);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) { return f.Reachable(p) && f.Blank(p); }},
    {"Write", 2,
     [](GangFaults& f) {
       f.Run(kOpErase, 1);
       f.Run(kOpWrite);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) { return f.Holds_Code(p); }},
    {"VerifySums", 2,
     [](GangFaults& f) {
       f.Run(kOpAutoProgram);
       f.Run(kOpVerify);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) { return f.Holds_Code(p); }},
    {"VerifyReadBack", 1,
     [](GangFaults& f) {
       f.Run(kOpAutoProgram);
       f.Run(kOpVerify);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) { return f.Holds_Code(p); }},
    {"Read", 2,
     [](GangFaults& f) {
       f.Run(kOpRead);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) {
       if (!f.Reachable(p)) return false;
       for (int32_t a = 0; a < kFilled; ++a) {
         if (g_gangReadBack[a * 6 + p - 1] != f.Flash(p)[a]) return false;
       }
       return true;
     }},
    {"WriteIeee", 2,
     [](GangFaults& f) {
       f.Run(kOpErase, 1);
       g_setup.ManualIEEEAddressOption = 5;
       for (int t = 0; t < 6; ++t) g_apiIeeeToWrite[t] = 0x00124B0000000100ull + t;
       f.Run(kOpWriteIeee);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) {
       return f.Reachable(p) && f.IeeeOf(p) == 0x00124B0000000100ull + (p - 1);
     }},
    {"WriteLockBits", 2,
     [](GangFaults& f) {
       f.Run(kOpErase, 1);
       g_setup.LockBitsFromCodeEnable = 0;
       g_setup.LockBitsPage7_0 = 0xFE;
       g_setup.FlashLockProtectionBits = 1;
       f.Run(kOpWriteLockBits);
       return int32_t{Mask(f)};
     },
     [](GangFaults& f, int p) {
       const auto& flash = f.Flash(p);
       return f.Reachable(p) && flash[flash.size() - 16] == 0xFE &&
              (flash[flash.size() - 1] & 0x80) != 0;
     }},
};

class GangFaultRows : public GangFaults,
                      public ::testing::WithParamInterface<std::tuple<OpRow, int32_t>> {};

TEST_P(GangFaultRows, MaskIsWhatTheBenchShows) {
  const OpRow& row = std::get<0>(GetParam());
  const int32_t unblock = std::get<1>(GetParam());
  StartSix(unblock);
  g_setup.VerifyModeIndex = row.verifyMode;
  const int32_t mask = row.run(*this);
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE("port " + std::to_string(p));
    const bool in = (mask & (1 << (p - 1))) != 0;
    const bool shown = p != kAbsent && Chip(p) != nullptr && row.done(*this, p);
    EXPECT_EQ(in, shown) << Report();
  }
  // The healthy targets always pass.
  EXPECT_EQ(mask & 0x21, 0x21) << Report();
}

INSTANTIATE_TEST_SUITE_P(Operations, GangFaultRows,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Values(0, 1)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_unblock" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST_F(GangFaults, AutoProgramWithoutCodeFailsEveryTarget) {
  StartSix(1);
  Code_Clear_Main_Image();
  g_code.loaded = 0;
  EXPECT_EQ(Run(kOpAutoProgram), 0);
  EXPECT_EQ(Passed(), 0);
  EXPECT_NE(Report().find(" --------------- FAILED !!! -----------------\r\n"), std::string::npos);
}

// A failure in a step after which more planned steps would have run
// leaves no target passed, though earlier steps set their flags.
TEST_F(GangFaults, ChainStoppedEarlyPassesNoTarget) {
  StartSix(0);
  g_setup.IEEEAddressOption = 5;
  // Target 1's IEEE location holds other data: the IEEE write fails for
  // every target, and the verification after it never runs.
  Flash(1)[Flash(1).size() - 24] = 0x00;
  for (int t = 0; t < 6; ++t) g_apiIeeeToWrite[t] = 0x1122334455667700ull + t;
  g_setup.FlashEraseModeIndex = 2;  // the pages that hold code
  EXPECT_EQ(Run(kOpAutoProgram), 0);
  EXPECT_EQ(Passed(), 0) << Report();
}

// A target whose flash did not take the code fails the write and the
// verification in the report, by read-back as by sums; it leaves the mask
// and the healthy targets stay in it.
TEST_F(GangFaults, StepWithAFailedTargetSaysFailed) {
  for (const int32_t mode : {1, 2}) {
    SCOPED_TRACE("verify mode " + std::to_string(mode));
    StartSix(0);
    g_setup.VerifyModeIndex = mode;
    const char* verifyLine =
        mode == 1 ? "Verifying Flash Memory ................" : "Verifying check sum ......................";
    const std::string failed = "...\t failed\r\n";
    EXPECT_EQ(Run(kOpAutoProgram), 0);
    EXPECT_NE(Report().find(std::string("Flash programming .................") + failed),
              std::string::npos)
        << Report();
    EXPECT_NE(Report().find(verifyLine + failed), std::string::npos) << Report();
    EXPECT_NE(Report().find(" --------------- FAILED !!! -----------------\r\n"), std::string::npos);
    EXPECT_EQ(Report().find("D O N E"), std::string::npos);
    EXPECT_EQ(Passed() & (1 << (kStuck - 1)), 0);
    EXPECT_EQ(Passed() & 0x21, 0x21);
    // The verification alone says the same.
    EXPECT_EQ(Run(kOpVerify), 0);
    EXPECT_NE(Report().find(verifyLine + failed), std::string::npos) << Report();
    EXPECT_EQ(Report().find("D O N E"), std::string::npos);
    EXPECT_EQ(Passed() & (1 << (kStuck - 1)), 0);
    EXPECT_EQ(Passed() & 0x21, 0x21);
    Stop();
  }
}

}  // namespace
