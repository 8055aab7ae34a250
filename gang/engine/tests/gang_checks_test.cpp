// The checks of the gang engine on the bench where a target answers badly
// or holds something already: lost and garbled replies, targets that are
// not blank, a serial number at an odd address and an IEEE address that a
// target holds already.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/ccdebug/flash.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/progress.h"
#include "gang/engine/gang_pins.h"
#include "gang/engine/tests/gang_bench.h"
#include "sim/adapter/adapter.h"

namespace {

using gangtest::Targets;

class GangChecks : public gangtest::GangBench {
 protected:
  void LoseReplies(int count, int garbled = 0) {
    sim::AdapterFaults f = adapter_->faults();
    f.lostReplies = count;
    f.garbledChecks = garbled;
    f.afterTransfers = 0;
    adapter_->SetFaults(f);
  }
};

TEST_F(GangChecks, AReadThatFailsThreeTimesIs633AndCopiesNothing) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  for (int p = 1; p <= 6; ++p) std::fill(Flash(p).begin(), Flash(p).begin() + 0x400, 0x12);
  std::memset(g_gangReadBack, 0xAA, 0x400 * kGangTargets);
  struct Case {
    int lost;
    int garbled;
  };
  for (const Case& c : {Case{100, 0}, Case{0, 1000}}) {
    LoseReplies(c.lost, c.garbled);
    EXPECT_EQ(Tgt_Read_Kbyte(0, 0x400, kGangAccess), 633) << c.lost;
    EXPECT_TRUE(std::all_of(g_gangReadBack, g_gangReadBack + 0x400 * kGangTargets,
                            [](uint8_t b) { return b == 0xAA; }));
  }
  LoseReplies(0);
  EXPECT_EQ(Tgt_Read_Kbyte(0, 0x400, kGangAccess), 1);
  EXPECT_EQ(g_gangReadBack[Gang_Index(0x3FF, 5)], 0x12);
}

// The sums that may stand for a kilobyte's bytes are taken within one bank:
// a kilobyte that runs on into the next bank is read, never filled from
// sums of the wrong bank.
TEST_F(GangChecks, AKilobyteAcrossABankBoundaryIsRead) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  for (int p = 1; p <= 6; ++p) {
    std::fill(Flash(p).begin(), Flash(p).end(), 0xFF);
    for (int32_t a = 0x10000; a < 0x10200; ++a) Flash(p)[a] = static_cast<uint8_t>(a + p);
  }
  ASSERT_EQ(Tgt_Read_Kbyte(0xFE00, 0x400, kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) {
    for (int32_t a = 0xFE00; a < 0x10200; ++a)
      ASSERT_EQ(g_gangReadBack[Gang_Index(a, t)], Flash(t + 1)[a]) << t << " at " << a;
  }
}

TEST_F(GangChecks, LostStatusRepliesNeverEndAnErase) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  LoseReplies(1000);
  EXPECT_EQ(Tgt_Dbg_Erase_Chip(0, kGangAccess), 631);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.erase[t], 0) << t;
  LoseReplies(0);
}

TEST_F(GangChecks, AFailedReadFailsTheVerificationOfEveryTarget) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.FlashEraseModeIndex = 1;
  LoadRandomCodeImage(1.0, 3, 200);
  for (int32_t a = 0x800; a <= g_flashEnd; ++a) g_code.image.defined[a] = 0;
  ASSERT_EQ(Program(), 1);
  LoseReplies(1000);
  EXPECT_NE(Tgt_Verify_Read_Back(0, 0x800, kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], 0) << t;
  std::fill(std::begin(g_gangState.verify), std::end(g_gangState.verify), 1);
  Tgt_Verify_Sum(kGangAccess);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], 0) << t;
  LoseReplies(0);
}

// Every target's range sum is that of its own flash: from the cache, inside
// and beside the RAM window (where the CPU sees RAM and the flash is read),
// across a bank, with a tail below a block, and at the flash's end.
TEST_F(GangChecks, EveryTargetsRangeSumIsItsOwnFlashs) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  std::mt19937 random(38);
  for (int p = 1; p <= 6; ++p) {
    for (auto& b : Flash(p)) b = static_cast<uint8_t>(random());
  }
  struct Case {
    int32_t addr;
    int32_t len;
  };
  for (const Case& c : {Case{0, 0x800}, Case{0x800, 0x800}, Case{0x104, 0x1043}, Case{0x7F80, 0x100},
                        Case{0x8000, 0x2000}, Case{0x9F00, 0x200}, Case{0xA000, 0x80},
                        Case{0x3F800, 0x800}, Case{0x20, 0x7E}}) {
    uint32_t sums[kMaxTargets] = {};
    ASSERT_EQ(Tgt_Dbg_Range_Sum(0, c.addr, c.len, sums, kGangAccess), 1) << std::hex << c.addr;
    for (int t = 0; t < kGangTargets; ++t) {
      const auto& flash = Flash(t + 1);
      uint32_t want = 0;
      for (int32_t i = 0; i + 1 < (c.len & ~1); i += 2)
        want += flash[c.addr + i] | flash[c.addr + i + 1] << 8;
      EXPECT_EQ(sums[t], want) << std::hex << c.addr << " target " << t;
    }
  }
}

TEST_F(GangChecks, EveryTargetThatIsNotBlankIsMarked) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  Flash(2)[0x100] = 0x00;    // early page
  Flash(4)[0x3F000] = 0x7E;  // a late page
  Code_Build_Page_Table();
  EXPECT_EQ(Tgt_Blank_Check_All(kGangAccess), 630);
  for (int t = 0; t < kGangTargets; ++t)
    EXPECT_EQ(g_gangState.blank[t], t == 1 || t == 3 ? 2 : 1) << t;
  EXPECT_EQ(g_gangPageBlank[0][1], 2);
  EXPECT_EQ(g_gangPageBlank[Code_Page_Of(0x3F000)][3], 2);
  EXPECT_EQ(g_gangPageBlank[Code_Page_Of(0x3F000)][0], 1);

  // Where the code goes: only target 2's byte is in the way.
  for (int32_t a = 0; a < 0x200; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(a));
  }
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  for (int t = 0; t < kGangTargets; ++t) g_gangState.blank[t] = t == 1 || t == 3 ? 2 : 1;
  EXPECT_EQ(Tgt_Blank_Check_Used(0, kGangAccess), 630);
  EXPECT_EQ(g_gangState.blank[1], 2);
  EXPECT_EQ(g_gangState.blank[3], 3) << "not blank over all, blank where the code goes";
  EXPECT_EQ(g_gangState.blank[0], 1);
}

std::vector<int32_t> g_progress;

// A target in the way of the code is marked and the others are checked on,
// page after page, to the end.
TEST_F(GangChecks, TheUsedBlankCheckGoesOnPastATargetInTheWay) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  Code_Clear_Main_Image();
  for (int32_t a = 0x100; a < 0x140; ++a) Code_Image_Put(g_code.image, a, 0x11);
  for (int32_t a = 0x3F000; a < 0x3F040; ++a) Code_Image_Put(g_code.image, a, 0x22);
  g_code.loaded = 1;
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  Flash(2)[0x120] = 0x00;    // the first page, under the code
  Flash(4)[0x3F010] = 0x00;  // the last page, under the code
  Flash(5)[0x180] = 0x00;    // the first page, beside the code
  for (int t = 0; t < kGangTargets; ++t) g_gangState.blank[t] = 2;
  g_progress.clear();
  const ProgressHook previous =
      Engine_Set_Progress_Hook([](int32_t p) { g_progress.push_back(p); });
  EXPECT_EQ(Tgt_Blank_Check_Used(0, kGangAccess), 630);
  Engine_Set_Progress_Hook(previous);
  for (int t = 0; t < kGangTargets; ++t)
    EXPECT_EQ(g_gangState.blank[t], t == 1 || t == 3 ? 2 : 3) << t;
  const int32_t last = Code_Page_Of(0x3F000);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangPageBlank[0][t], t == 1 || t == 4 ? 2 : 1) << t;
    EXPECT_EQ(g_gangPageBlank[last][t], t == 3 ? 2 : 1) << t;
  }
  EXPECT_EQ(g_progress, (std::vector<int32_t>{1, 33, 66, 100}));
}

TEST_F(GangChecks, ASerialNumberAtAnOddAddressVerifiesOnEveryTarget) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.FlashEraseModeIndex = 1;
  LoadRandomCodeImage(1.0, 21, 200);
  for (int32_t a = 0x1000; a <= g_flashEnd; ++a) g_code.image.defined[a] = 0;
  g_setup.SerializationEnable = 1;
  g_setup.SNStartAddress = 0x301;
  g_code.serialCount = 5;
  for (int i = 0; i < 5; ++i) g_code.serialBytes[i] = static_cast<uint8_t>(0x30 + i);
  ASSERT_EQ(Program(), 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g_code.writeImage.data[0x301 + i], 0xFF);
    EXPECT_EQ(g_code.writeMask[0x301 + i], 0);
    EXPECT_EQ(g_code.verifyMask[0x301 + i], 0);
  }
  // Each target's own serial number.
  std::vector<uint8_t> records(5 * kGangTargets);
  for (int i = 0; i < 5; ++i)
    for (int t = 0; t < kGangTargets; ++t)
      records[Gang_Index(i, t)] = static_cast<uint8_t>(0x40 + 8 * t + i);
  ASSERT_EQ(Tgt_Dbg_Write_Flash_Each(0x301, 0, records.data(), 5, kGangAccess), 1);
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(Flash(p)[0x305], 0x40 + 8 * (p - 1) + 4) << p;
  EXPECT_EQ(Tgt_Verify_Checksum(kGangAccess), 1);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1, kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], 1) << t;
}

TEST_F(GangChecks, ATargetHoldingItsIeeeAddressIsNotInTheWay) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.IEEEAddrLSBfirst = 1;
  g_setup.IEEEAddressOption = 1;  // the address in flash, not the factory copy
  const int32_t location = Code_Ieee_Location(0);
  uint64_t values[kGangTargets];
  for (int t = 0; t < kGangTargets; ++t) values[t] = 0x00124B0000000100ull + t;
  // Target 1 holds its value already.
  for (int i = 0; i < 8; ++i) Flash(1)[location + i] = static_cast<uint8_t>(values[0] >> (8 * i));
  EXPECT_EQ(Tgt_Ieee_Write(values, kGangAccess), 1);
  ASSERT_EQ(Tgt_Ieee_Read(kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangDebug.ieeeRead[t], values[t]) << t;
  // Another value on target 3: its location is taken.
  values[2] += 0x10;
  EXPECT_EQ(Tgt_Ieee_Write(values, kGangAccess), 18);
  // The page write erases and rewrites it.
  EXPECT_EQ(Tgt_Write_Ieee_Page(values, kGangAccess), 1);
  ASSERT_EQ(Tgt_Ieee_Read(kGangAccess), 1);
  EXPECT_EQ(g_gangDebug.ieeeRead[2], values[2]);
}

}  // namespace

namespace {

// The wait after the supply came on, in simulated time.
TEST_F(GangChecks, TheSupplySettlesByTheSetting) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  struct Case {
    int32_t fromAdapter;
    int32_t settle;
    uint64_t waitMs;
  };
  const Case cases[] = {{1, 0, 100}, {1, 2000, 2000}, {0, 2000, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    g_setup.PowerFromPODEnable = c.fromAdapter;
    g_setup.VccSettleTime = c.settle;
    const uint64_t start = bench_->clock().NowUs();
    ASSERT_EQ(Tgt_Power(1, kGangPins), 1);
    const uint64_t took = bench_->clock().NowUs() - start;
    Tgt_Power(0, kGangPins);
    // The settle wait, and 10 ms beside it with the commands' own time.
    if (c.waitMs > 0) {
      EXPECT_GE(took, c.waitMs * 1000) << c.settle;
      EXPECT_LT(took, c.waitMs * 1000 + 50000) << c.settle;
    } else {
      EXPECT_LT(took, 50000u) << "no settle wait with an external supply";
    }
  }
}

}  // namespace

namespace {

// The gang numbering of the erase modes: 0 append, 1 all, 3 the pages the
// code uses, 4 the user's ranges; 2 and 5 erase nothing.
TEST_F(GangChecks, EraseModesInTheGangNumbering) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  struct Case {
    int32_t mode;
    bool page0;    // the code's page
    bool page8;    // the user's range
    bool page100;  // neither
  };
  const Case cases[] = {
      {0, false, false, false}, {1, true, true, true},   {2, false, false, false},
      {3, true, false, false},  {4, false, true, false}, {5, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    for (int p = 1; p <= 6; ++p) {
      Flash(p)[0x10] = Flash(p)[8 * 2048 + 4] = Flash(p)[100 * 2048] = 0x00;
    }
    Code_Clear_Main_Image();
    Code_Image_Put(g_code.image, 0x20, 0x55);
    g_code.loaded = 1;
    g_setup.FlashEraseModeIndex = c.mode;
    g_setup.EraseDefMainMemEn1 = 1;
    g_setup.EraseFlashStart1 = 8 * 2048;
    g_setup.EraseFlashStop1 = 9 * 2048 - 1;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(g_setup.FlashEraseModeIndex, c.mode) << "the setting stays the user's";
    ASSERT_EQ(Tgt_Erase_Pages(kGangAccess), 1);
    for (int p = 1; p <= 6; ++p) {
      EXPECT_EQ(Flash(p)[0x10], c.page0 ? 0xFF : 0x00) << p;
      EXPECT_EQ(Flash(p)[8 * 2048 + 4], c.page8 ? 0xFF : 0x00) << p;
      EXPECT_EQ(Flash(p)[100 * 2048], c.page100 ? 0xFF : 0x00) << p;
    }
  }
}

}  // namespace

namespace {

TEST_F(GangChecks, RetainedDataComeBackPerTarget) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x2000;
  g_setup.RetainStopAddr = 0x20FF;
  for (int p = 1; p <= 6; ++p) {
    for (int i = 0; i < 0x100; ++i) Flash(p)[0x2000 + i] = static_cast<uint8_t>(p * 16 + i);
  }
  ASSERT_EQ(Tgt_Read_Retain_Data(kGangAccess), 1);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  ASSERT_EQ(Tgt_Restore_Retain_Data(kGangAccess), 1);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(Flash(p)[0x2000], static_cast<uint8_t>(p * 16)) << p;
    EXPECT_EQ(Flash(p)[0x20FF], static_cast<uint8_t>(p * 16 + 0xFF)) << p;
    EXPECT_EQ(g_gangState.retain[p - 1], 1) << p;
  }
  // Restoring what is already there writes nothing.
  const uint64_t before = Gang().Debug(1).debugBytesOut();
  ASSERT_EQ(Tgt_Restore_Retain_Data(kGangAccess), 1);
  EXPECT_LT(Gang().Debug(1).debugBytesOut() - before, 2000u);
}

// Kept as the gang has it: the restore writes each target's data over
// whatever its flash holds, and only marks the targets whose read-back
// still differs; the step itself passes.
TEST_F(GangChecks, RestoringOverUsedFlashMarksEachTargetItCouldNotSet) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x2011;
  g_setup.RetainStopAddr = 0x2011 + 39;
  for (int p = 1; p <= 6; ++p) {
    for (int i = 0; i < 40; ++i) Flash(p)[0x2011 + i] = static_cast<uint8_t>(0x81 + p + i);
  }
  ASSERT_EQ(Tgt_Read_Retain_Data(kGangAccess), 1);
  // Target 2's range now holds zeros, which no write can set again;
  // target 4's is blank; target 6 holds one stray byte that takes its data
  // (its bits are a superset); the others hold their data.
  std::fill_n(Flash(2).begin() + 0x2011, 40, 0x00);
  std::fill_n(Flash(4).begin() + 0x2011, 40, 0xFF);
  Flash(6)[0x2011 + 7] = 0xFF;
  std::fill(std::begin(g_gangState.retain), std::end(g_gangState.retain), 1);
  EXPECT_EQ(Tgt_Restore_Retain_Data(kGangAccess), 1);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(g_gangState.retain[p - 1], p == 2 ? 0 : 1) << p;
    if (p == 2) continue;
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(Flash(p)[0x2011 + i], static_cast<uint8_t>(0x81 + p + i)) << p << " " << i;
  }
  EXPECT_EQ(Flash(2)[0x2011], 0x00);
}

TEST_F(GangChecks, LockBitsAreWrittenAndReadBackPerTarget) {
  Start(Targets(6, "CC2530F256"), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  g_setup.LockBitsPage7_0 = 0xF0;       // the first four pages protected
  g_setup.FlashLockProtectionBits = 1;  // debug access stays open
  std::fill(std::begin(g_gangState.lock), std::end(g_gangState.lock), 0);
  ASSERT_EQ(Tgt_Dbg_Write_Lock_Bits(kGangAccess), 1);
  uint8_t bytes[16];
  Code_Build_Lock_Bytes(nullptr, bytes);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(g_gangState.lock[p - 1], 1) << p;
    EXPECT_TRUE(std::equal(bytes, bytes + 16, Flash(p).begin() + g_lockLocation)) << p;
  }
  GangByteRecord lock{};
  ASSERT_EQ(Tgt_Dbg_Read_Lock_Bits(lock, kGangAccess), 1);
  EXPECT_EQ(lock, (GangByteRecord{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << "none debug-locked";
}

TEST_F(GangChecks, FactoryIeeeAddressesOfEveryTarget) {
  std::vector<std::string> extra(6);
  for (int p = 1; p <= 6; ++p) extra[p - 1] = "ieee=0x00124B00000A000" + std::to_string(p);
  Start(Targets(6, "CC2530F256", extra), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.IEEEAddressOption = 0;
  ASSERT_EQ(Tgt_Ieee_Read(kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t)
    EXPECT_EQ(g_gangDebug.ieeeRead[t], 0x00124B00000A0001ull + t) << t;
}

}  // namespace
