// The operations' rules, each in both builds where both have it: the
// single-target build with a CC2530F256 and a CC1110F32, the gang build
// with six targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "apilib/tests/ops/ops_bench.h"

namespace {

using opstest::Targets;

struct Board {
  const char* name;
  bool gang;
  const char* part;
};

void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

const Board kBoards[] = {
    {"SingleCC2530", false, "CC2530F256"},
    {"SingleCC1110", false, "CC1110F32"},
    {"GangCC2530", true, "CC2530F256"},
};

class Operations : public opstest::OpsBench, public ::testing::WithParamInterface<Board> {
 protected:
  void StartBoard(const std::string& adapterKeys = "") {
    const Board& b = GetParam();
    const std::string adapter =
        std::string(b.gang ? opstest::kGangAdapter : opstest::kSingleAdapter) + " " + adapterKeys;
    Start(b.gang, Targets(b.gang ? 6 : 1, b.part), b.part, adapter);
  }
  int Ports() const { return GetParam().gang ? 6 : 1; }
  uint8_t All() const { return GetParam().gang ? 0x3F : 0x01; }
  // The operation's result as the build's export gives it.
  int32_t Mask(int32_t result) const { return GetParam().gang ? Passed() : result; }
  size_t Count(const std::string& text) {
    const std::string r = Report();
    size_t n = 0;
    for (size_t at = r.find(text); at != std::string::npos; at = r.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_P(Operations, AutoProgramWithoutCodeOpensAndFails) {
  StartBoard();
  g_code.loaded = 0;
  const int32_t r = Run(kOpAutoProgram);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Passed(), 0);
  EXPECT_EQ(Count("=====================================\r\n"), 1u);
  EXPECT_EQ(Count(" --------------- FAILED !!! -----------------\r\n"), 1u);
}

TEST_P(Operations, CodeInTheRetainedRangeEndsBeforeTheOpen) {
  StartBoard();
  // An erase that passed before leaves nothing that counts here.
  ASSERT_EQ(Mask(Run(kOpErase, 1)), All());
  Api_Report_Clear();
  LoadCode(0x100);
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x80;
  g_setup.RetainStopAddr = 0x8F;
  const uint64_t before = Supply().OnTimeUs(NowUs());
  EXPECT_EQ(Run(kOpAutoProgram), 0);
  EXPECT_EQ(Passed(), 0);
  EXPECT_EQ(Count("Code data is located in the Retain Data space.\r\n"), 2u);
  EXPECT_EQ(Count("  ---------- TERMINATED BY USER ------------\r\n"), 1u);
  EXPECT_EQ(Count("====="), 0u);
  EXPECT_EQ(Supply().OnTimeUs(NowUs()), before);
}

// The supply must measure above 2.00 V; one that does not is switched off
// before the operation returns 32.
TEST_P(Operations, SupplyAtTwoVoltsIsTooLow) {
  struct Case {
    int limitMv;
    bool passes;
  };
  for (const Case c : {Case{2010, false}, Case{2011, true}, Case{1900, false}}) {
    SCOPED_TRACE(c.limitMv);
    StartBoard("vmax=" + std::to_string(c.limitMv));
    const int32_t r = Run(kOpErase, 1);
    EXPECT_EQ(r == 32, !c.passes);
    EXPECT_EQ(Count("Error!: Target's DC Voltage is below 2.0 V\r\n"), c.passes ? 0u : 1u);
    EXPECT_FALSE(Supply().on());
    if (!c.passes) {
      EXPECT_EQ(Count("FAILED"), 0u);
    }
    Stop();
  }
}

TEST_P(Operations, ShortedSupplyIsOnOnlyWhileMeasured) {
  StartBoard("short=1");
  const uint64_t start = NowUs();
  EXPECT_EQ(Run(kOpWrite), 32);
  EXPECT_FALSE(Supply().on());
  // On for the settle wait and the measurements, well under a second.
  EXPECT_LT(Supply().OnTimeUs(NowUs()), 500000u);
  EXPECT_GT(NowUs(), start);
}

TEST_P(Operations, LowSupplyEndsAutoProgramWithTheFinish) {
  StartBoard("vmax=1900");
  LoadCode(0x100);
  EXPECT_EQ(Run(kOpAutoProgram), 0);
  EXPECT_EQ(Count(" --------------- FAILED !!! -----------------\r\n"), 1u);
  EXPECT_FALSE(Supply().on());
}

TEST_P(Operations, EraseModeOneErasesWhateverTheSetting) {
  struct Case {
    int32_t mode;
    int32_t setting;
    bool erased;
  };
  for (const Case c : {Case{1, 0, true}, Case{0, 0, false}, Case{0, 1, true}}) {
    SCOPED_TRACE(c.mode * 10 + c.setting);
    StartBoard();
    for (int p = 1; p <= Ports(); ++p) std::fill(Flash(p).begin(), Flash(p).begin() + 0x800, 0x11);
    g_setup.FlashEraseModeIndex = c.setting;
    EXPECT_EQ(Mask(Run(kOpErase, c.mode)), All());
    EXPECT_EQ(Count(std::string("Erasing memory ............................") + "...\t done\r\n"),
              1u);
    for (int p = 1; p <= Ports(); ++p) EXPECT_EQ(Flash(p)[0x10] == 0xFF, c.erased);
    Stop();
  }
}

TEST_P(Operations, ApplicationRunsForItsTimeAfterAutoProgram) {
  StartBoard();
  LoadCode(0x400);
  g_setup.ApplicationStartEnable = 1;
  g_setup.ApplProgramRunTime = 5;
  const uint64_t before = NowUs();
  EXPECT_EQ(Run(kOpAutoProgram), 1) << Report();
  const std::string r = Report();
  const size_t reset = r.find(" --- Resetting Target device --- \r\n");
  const size_t start = r.find(" --- Start application program ---\r\n");
  const size_t stop = r.find(" --- Stop application program ---\r\n");
  ASSERT_NE(stop, std::string::npos) << r;
  EXPECT_LT(reset, start);
  EXPECT_LT(start, stop);
  EXPECT_GE(NowUs() - before, 5000000u);
  EXPECT_FALSE(Supply().on());
}

TEST_P(Operations, WholeRangeBlankCheckIsRefused) {
  StartBoard();
  ASSERT_EQ(Run(kOpOpenTarget), 1);
  EXPECT_EQ(Api_Sectors_Blank_Check(0, 0x3FFFF), 0);
  EXPECT_EQ(Api_Sectors_Blank_Check(0, 0x3FF), All());
}

TEST_P(Operations, LockBitsWriteByBuild) {
  StartBoard();
  g_setup.LockSecurityBitsEnable = 0;
  g_setup.LockBitsFromCodeEnable = 0;
  g_setup.LockBitsPage7_0 = 0xFE;
  g_setup.FlashLockProtectionBits = 1;
  EXPECT_EQ(Mask(Run(kOpWriteLockBits)), All());
  EXPECT_EQ(Count(" -------- D O N E ---"), 1u);
  // The gang build writes whatever LockSecurityBitsEnable says.
  const bool written = GetParam().gang;
  for (int p = 1; p <= Ports(); ++p) {
    const auto& f = Flash(p);
    if (std::string(GetParam().part) == "CC2530F256") {
      EXPECT_EQ(f[f.size() - 16] == 0xFE, written);
    }
  }
  EXPECT_EQ(Count("Writing Lock bits"), written ? 1u : 0u);
}

TEST_P(Operations, ReadBackVerificationOfCodeHighUp) {
  if (std::string(GetParam().part) != "CC2530F256") GTEST_SKIP() << "32 KB of flash";
  StartBoard();
  Code_Clear_Main_Image();
  for (int32_t a = 0x30000; a < 0x30100; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(a * 7));
  }
  g_code.loaded = 1;
  g_setup.VerifyModeIndex = 1;
  ASSERT_EQ(Run(kOpAutoProgram), 1) << Report();
  Flash(1)[0x30080] ^= 0x01;
  EXPECT_EQ(Mask(Run(kOpVerify)), GetParam().gang ? All() & ~1 : 0) << Report();
}

TEST_P(Operations, LostRepliesInAReadWarnAndFail) {
  const Board& b = GetParam();
  StartBoard();
  for (int p = 1; p <= Ports(); ++p) {
    for (int32_t a = 0; a < 0x4000; ++a) Flash(p)[a] = static_cast<uint8_t>(a * 3 + p);
  }
  Stop();
  // Replies are lost from the chip's code reads on.
  std::string extra = std::string("lost=") + (b.gang ? "40" : "6") + " at=122";
  std::string targets = Targets(b.gang ? 6 : 1, b.part, {extra});
  Start(b.gang, targets, b.part);
  for (int p = 1; p <= Ports(); ++p) {
    for (int32_t a = 0; a < 0x4000; ++a) Flash(p)[a] = static_cast<uint8_t>(a * 3 + p);
  }
  g_setup.FlashReadModeIndex = 0;
  EXPECT_EQ(Mask(Run(kOpRead)), 0);
  EXPECT_GE(Count("Read error !!!"), 1u);
  EXPECT_EQ(Count("Reading Flash memory .................") , 1u);
  EXPECT_EQ(Count("...\t failed\r\n"), 1u);
  // The pieces that could be read are kept.
  const int32_t a = 0x3C00;
  const uint8_t got = b.gang ? g_gangReadBack[a * 6] : g_code.readBack[a];
  EXPECT_EQ(got, Flash(1)[a]);
}

TEST_P(Operations, IeeeAddressOfTheChipIsKept) {
  if (std::string(GetParam().part) != "CC2530F256") GTEST_SKIP() << "no IEEE location in flash";
  static const uint8_t kChip[8] = {0x00, 0x12, 0x4B, 0x00, 0x01, 0x02, 0x03, 0x04};
  struct Case {
    int32_t option;
    int32_t eraseMode;
    bool passes;
    bool kept;
  };
  // Option 4 writes back what the chip held; option 3 wants the location
  // left blank, which a page erase of the code's pages does not make it.
  for (const Case c : {Case{4, 1, true, true}, Case{3, 2, false, true}, Case{3, 1, true, false}}) {
    SCOPED_TRACE(c.option * 10 + c.eraseMode);
    StartBoard();
    for (int p = 1; p <= Ports(); ++p) {
      auto& f = Flash(p);
      std::copy(kChip, kChip + 8, f.end() - 24);
    }
    LoadCode(0x800);
    g_setup.IEEEAddressOption = c.option;
    g_setup.IEEEAddrLSBfirst = 0;
    g_setup.FlashEraseModeIndex = c.eraseMode;
    EXPECT_EQ(Run(kOpAutoProgram), c.passes ? 1 : 0) << Report();
    for (int p = 1; p <= Ports(); ++p) {
      const auto& f = Flash(p);
      EXPECT_EQ(std::equal(kChip, kChip + 8, f.end() - 24), c.kept) << p;
      // The lock bytes stay as they were, the debug interface open.
      EXPECT_TRUE(std::all_of(f.end() - 16, f.end(), [](uint8_t b) { return b == 0xFF; }));
    }
    EXPECT_EQ(Run(kOpOpenTarget), 1);
    Stop();
  }
}

// The memory copies reach every open target: what is written reads back,
// the gang build each target its own bytes.
TEST_P(Operations, MemoryCopiesReadBackWhatWasWritten) {
  StartBoard();
  ASSERT_EQ(Run(kOpOpenTarget), 1);
  const bool newer = std::string(GetParam().part) == "CC2530F256";
  const int32_t xdata = newer ? 0x0200 : 0xF100;
  for (int32_t i = 0; i < 64; ++i) {
    g_apiDataBuffer[xdata + i] = static_cast<uint8_t>(0xA0 + i);
    g_apiDataBuffer[0x30 + i] = static_cast<uint8_t>(0x50 + i);
    for (int t = 0; t < 6; ++t) g_apiGangWrite[(xdata + i) * 6 + t] = static_cast<uint8_t>(i * 6 + t);
  }
  ASSERT_EQ(Api_Write_Memory(true, xdata, 64, false, "x"), 1);
  ASSERT_EQ(Api_Write_Memory(false, 0x30, 16, false, "d"), 1);
  ASSERT_EQ(Api_Read_Memory(true, xdata, 64), 1);
  ASSERT_EQ(Api_Read_Memory(false, 0x30, 16), 1);
  for (int t = 0; t < Ports(); ++t) {
    const auto at = [&](int32_t a) {
      return GetParam().gang ? g_apiGangRead[a * 6 + t] : g_apiReadBuffer[a];
    };
    EXPECT_EQ(at(xdata + 5), 0xA5) << t;
    EXPECT_EQ(at(0x30 + 15), 0x5F) << t;
  }
  if (GetParam().gang) {
    ASSERT_EQ(Api_Write_Memory(true, xdata, 64, true, "g"), 1);
    ASSERT_EQ(Api_Read_Memory(true, xdata, 64), 1);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(g_apiGangRead[(xdata + 9) * 6 + t], 9 * 6 + t) << t;
    // The whole direct RAM of six targets in one call.
    EXPECT_EQ(Api_Read_Memory(false, 0, 256), 1);
  }
  ASSERT_EQ(Api_Mcu_Data(1), 1);
  EXPECT_EQ(g_apiMcuData[0] >> 8, newer ? 0xA5 : 0x01);
}

// Code for a larger chip than the one fitted: the connected chip's flash
// decides, and nothing of the image is written.
TEST_P(Operations, CodeBeyondTheDetectedFlashIsNotWritten) {
  const Board& b = GetParam();
  const bool newer = std::string(b.part) == "CC2530F256";
  const char* fitted = newer ? "CC2530F32" : "CC1110F8";
  Start(b.gang, Targets(b.gang ? 6 : 1, fitted), b.part);
  LoadCode(newer ? 0x9000 : 0x2400);
  for (const int32_t op : {kOpWrite, kOpAutoProgram}) {
    SCOPED_TRACE(op);
    Api_Report_Clear();
    EXPECT_EQ(Mask(Run(op)), 0);
    EXPECT_EQ(Passed(), 0);
    EXPECT_EQ(Count(" WARNING!! Code size is exceeding the Target\r\n"), 1u) << Report();
    for (int p = 1; p <= Ports(); ++p) EXPECT_EQ(Flash(p)[0x10], 0xFF) << p;
  }
}

// An erase whose end the chip never reports fails every target.
TEST_P(Operations, EraseThatNeverEndsFails) {
  const Board& b = GetParam();
  Start(b.gang, Targets(b.gang ? 6 : 1, b.part, {"slowerase=1000"}), b.part);
  EXPECT_EQ(Mask(Run(kOpErase, 1)), b.gang ? 0x3E : 0);
  EXPECT_EQ(Count(std::string("Erasing memory ............................") + "...\t failed\r\n"),
            b.gang ? 0u : 1u);
}

// The retained range is read before the erase and put back after it. Bits
// that the erase cannot clear leave other data there: the single-target
// build writes nothing over them and fails the erase; the gang build
// writes its saved bytes back over them, which the bits allow here.
TEST_P(Operations, RetainedRangeHoldingOtherDataAfterTheErase) {
  const Board& b = GetParam();
  struct Case {
    const char* stuck;  // on target 1
    bool restored;
  };
  for (const Case c : {Case{"", true}, Case{"stuck=0x7F00:0x0F:0x00", b.gang}}) {
    SCOPED_TRACE(c.stuck);
    Start(b.gang, Targets(b.gang ? 6 : 1, b.part, {c.stuck}), b.part);
    for (int p = 1; p <= Ports(); ++p) {
      std::fill(Flash(p).begin(), Flash(p).begin() + 0x8000, 0x00);
    }
    g_setup.RetainFlashDataEn = 1;
    g_setup.RetainStartAddr = 0x7F00;
    g_setup.RetainStopAddr = 0x7F0F;
    const int32_t r = Run(kOpErase, 1);
    EXPECT_EQ(Mask(r), c.restored ? All() : (b.gang ? 0x3E : 0)) << Report();
    for (int p = 1; p <= Ports(); ++p) {
      EXPECT_EQ(Flash(p)[0x100], 0xFF) << p;  // erased
      const bool kept = c.restored || p != 1;
      EXPECT_EQ(Flash(p)[0x7F00], kept ? 0x00 : 0xF0) << p;
      EXPECT_EQ(Flash(p)[0x7F0F], kept ? 0x00 : 0xFF) << p;
    }
    Stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Operations, ::testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.name); });

class SingleOpen : public opstest::OpsBench {};

// The single-target build opens twice and reports the supply error twice.
TEST_F(SingleOpen, TwiceOnLowSupply) {
  Start(false, Targets(1, "CC2530F256"), "CC2530F256", std::string(opstest::kSingleAdapter) + " vmax=1900");
  EXPECT_EQ(Api_Run_Operation(kOpOpenTarget), 32);
  EXPECT_EQ(Api_Run_Operation(kOpOpenTarget), 32);
  const std::string r(Api_Report_Text());
  const std::string line = "Error!: Target's DC Voltage is below 2.0 V\r\n";
  const size_t first = r.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.find(line, first + 1), std::string::npos);
  EXPECT_FALSE(Supply().on());
}

}  // namespace

namespace {

class Firmware : public opstest::OpsBench {};

// A gang adapter that runs the single-target firmware is given the gang
// firmware by the open, and the operation goes on.
TEST_F(Firmware, GangAdapterWithSingleFirmwareGetsTheGangFirmware) {
  Start(true, Targets(6, "CC2530F256"), "CC2530F256",
        "adapter serial=20041234 type=8 firmware=current");
  LoadCode(0x400);
  EXPECT_EQ(Run(kOpAutoProgram), 1) << Report();
  EXPECT_EQ(Passed(), 0x3F);
}

// An adapter whose firmware the build cannot use: the open fails with 0
// and says why, in both builds; no supply is switched on.
TEST_F(Firmware, UnusableFirmwareFailsTheOpenWithAReason) {
  struct Case {
    bool gang;
    const char* adapter;
  };
  for (const Case c : {Case{true, "adapter serial=20040017 type=4 hw=2"},
                       Case{false, "adapter serial=20040017 type=2"}}) {
    SCOPED_TRACE(c.adapter);
    Start(c.gang, Targets(1, "CC2530F256"), "CC2530F256", c.adapter);
    checkBreaches_ = false;
    EXPECT_EQ(Run(kOpErase, 1), 0);
    EXPECT_NE(Report().find("firmware"), std::string::npos) << Report();
    EXPECT_EQ(Supply().OnTimeUs(NowUs()), 0u);
    Stop();
  }
}

// The older gang adapter of type 3 runs whatever firmware it was given:
// the gang firmware as it is, the single-target firmware until the open
// loads the gang firmware.
TEST_F(Firmware, OlderGangTypeThreeRunsWhatIsLoaded) {
  for (const char* firmware : {"gang", "current"}) {
    SCOPED_TRACE(firmware);
    Start(true, Targets(6, "CC2530F256"), "CC2530F256",
          std::string("adapter serial=20040017 type=3 firmware=") + firmware);
    LoadCode(0x400);
    EXPECT_EQ(Run(kOpAutoProgram), 1) << Report();
    EXPECT_EQ(Passed(), 0x3F);
    for (int p = 1; p <= 6; ++p) EXPECT_TRUE(Holds_Code(p)) << p;
    Stop();
  }
}

class Blocked : public opstest::OpsBench {};

// A single target whose debug access is blocked: the connect fails and
// the report names the blocked access.
TEST_F(Blocked, SingleTargetSaysItsDebugAccessIsBlocked) {
  Start(false, Targets(1, "CC2530F256", {"faults=locked"}), "CC2530F256");
  g_setup.UnblockDebugEn = 0;
  EXPECT_EQ(Run(kOpOpenTarget), 0);
  EXPECT_NE(Report().find("Debug Communication is blocked"), std::string::npos) << Report();
  g_setup.UnblockDebugEn = 1;
  Api_Report_Clear();
  EXPECT_EQ(Run(kOpOpenTarget), 1) << Report();
}

}  // namespace
