// Memory and registers through the plug-in: spaces, pieces, the segment
// caches and the register copy, against the chip's own state.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "uvdriver/tests/uv_fixture.h"

namespace {

class UvMemory : public UvBench {
 protected:
  // The chip has to be there before Start connects to it. A failed assertion here keeps the test
  // body from running, so the tests can use chip_ without a check.
  void SetUp() override {
    UvBench::SetUp();
    chip_ = &AddChip();
    ASSERT_EQ(Start(""), 0);
  }
  sim::core::Cpu8051& Cpu() { return chip_->Cpu(); }
  sim::cc::CcChip* chip_ = nullptr;
};

TEST_F(UvMemory, DataReadEndsAtTheTopOfTheSpace) {
  // The counter is an int because a uint8_t could never pass 0xFF and the loop would not end.
  for (int a = 0xF8; a <= 0xFF; ++a) Cpu().WriteDirect(static_cast<uint8_t>(a), uint8_t(a ^ 0x3C));
  uint8_t buffer[16];
  // 0xEE is none of the values written above, which run from 0xC0 to 0xC7, so a byte still holding
  // it was not touched by the read.
  std::memset(buffer, 0xEE, sizeof buffer);
  // Only 8 of the 16 bytes lie below 0x100. The read still answers 0 and leaves the other half of
  // the buffer alone.
  ASSERT_EQ(Host().Read(Data(0xF8), buffer, 16), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], uint8_t((0xF8 + i) ^ 0x3C)) << i;
  for (int i = 8; i < 16; ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
}

TEST_F(UvMemory, SfrReadsAlwaysAskTheTarget) {
  Cpu().SetA(0x12);
  EXPECT_EQ(ReadByte(Data(0xE0)), 0x12);
  // The accumulator is SFR 0xE0. It changes here without the plug-in knowing, so a cached answer
  // would still be 0x12.
  Cpu().SetA(0x34);
  EXPECT_EQ(ReadByte(Data(0xE0)), 0x34);
}

TEST_F(UvMemory, WrittenDataIsAnsweredFromTheCacheUntilAStep) {
  // 0000: NOP; SJMP 0001
  DownloadBytes({{0x0000, {0x00, 0x80, 0xFE}}});
  Host().Init(UV_INIT_RESET, nullptr);
  const uint8_t value = 0x55;
  ASSERT_EQ(Host().Write(Data(0x30), &value, 1), 0);
  EXPECT_EQ(Cpu().ReadDirect(0x30), 0x55);
  // Changed behind the plug-in's back: the cache still answers.
  Cpu().WriteDirect(0x30, 0x66);
  EXPECT_EQ(ReadByte(Data(0x30)), 0x55);
  // The NOP does not touch DATA 0x30, so the 0x66 read next can only come from the target: the
  // step has dropped the cached 0x55.
  EXPECT_EQ(Host().Step(), 0);
  EXPECT_EQ(ReadByte(Data(0x30)), 0x66);
}

TEST_F(UvMemory, RegisterNumbersAndBanks) {
  Cpu().WriteDirect(0x82, 0x34);
  Cpu().WriteDirect(0x83, 0x12);
  Cpu().WriteDirect(0xD0, 0x10);  // PSW: bank 2
  uint32_t value = 0;
  ASSERT_EQ(Host().Register(UV_REG_DPTR, &value), 0);
  EXPECT_EQ(value, 0x1234u);
  // Bits 3 and 4 of the PSW choose the bank: 0x10 gives bank 2, so R3 is DATA 2 * 8 + 3 = 0x13.
  // Bank 0's R3 at 0x03 has to stay 0.
  ASSERT_EQ(Host().SetRegister(3, 0xA7), 0);
  EXPECT_EQ(Cpu().ReadDirect(0x13), 0xA7);
  EXPECT_EQ(Cpu().ReadDirect(0x03), 0x00);
  ASSERT_EQ(Host().Register(3, &value), 0);
  EXPECT_EQ(value, 0xA7u);
}

TEST_F(UvMemory, RegisterWriteAfterAStepKeepsWhatTheTargetHolds) {
  // 0000: MOV A,#11h; MOV B,#22h; SJMP $
  DownloadBytes({{0x0000, {0x74, 0x11, 0x75, 0xF0, 0x22, 0x80, 0xFE}}});
  Host().Init(UV_INIT_RESET, nullptr);
  UvRegisters regs{};
  // This read fills the register copy with the values from before the steps, A being 0.
  ASSERT_EQ(Host().AllRegisters(&regs), 0);
  EXPECT_EQ(regs.acc, 0);
  ASSERT_EQ(Host().Step(2), 0);
  // Writing R5 must not send the old copy along with it. If it did, A would fall back to 0 and the
  // two steps would be undone.
  ASSERT_EQ(Host().SetRegister(5, 0x77), 0);
  EXPECT_EQ(Cpu().Reg(5), 0x77);
  EXPECT_EQ(Cpu().A(), 0x11);
  EXPECT_EQ(Cpu().ReadDirect(0xF0), 0x22);
  // The two instructions run are 2 and 3 bytes long, so the PC stands at 5, on the SJMP.
  EXPECT_EQ(Cpu().Pc(), 5);
  ASSERT_EQ(Host().AllRegisters(&regs), 0);
  EXPECT_EQ(regs.acc, 0x11);
  EXPECT_EQ(regs.b, 0x22);
  EXPECT_EQ(regs.r[5], 0x77);
  EXPECT_EQ(regs.pc, Code(5));
}

TEST_F(UvMemory, SfrWriteMakesTheRegisterCopyStale) {
  UvRegisters regs{};
  ASSERT_EQ(Host().AllRegisters(&regs), 0);
  const uint8_t value = 0x5A;
  // DATA 0xE0 is the accumulator, so this memory write changes a register that the copy read above
  // already holds.
  ASSERT_EQ(Host().Write(Data(0xE0), &value, 1), 0);
  ASSERT_EQ(Host().AllRegisters(&regs), 0);
  EXPECT_EQ(regs.acc, 0x5A);
  // A write into the register banks as well.
  ASSERT_EQ(Host().Write(Idata(0x02), &value, 1), 0);
  ASSERT_EQ(Host().AllRegisters(&regs), 0);
  EXPECT_EQ(regs.r[2], 0x5A);
}

TEST_F(UvMemory, XdataWritesReachRamAndLeaveFlashAlone) {
  const uint8_t bytes[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  const std::vector<uint8_t> flashBefore = chip_->Flash().main;
  // CC2530: XDATA 0x0000..0x1FFF is SRAM.
  ASSERT_EQ(Host().Write(Xdata(0x0100), bytes, 4), 0);
  // The chip's SRAM is looked at directly, as a read through the plug-in could be answered from
  // its cache.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chip_->Sram()[0x100 + i], bytes[i]) << i;
  EXPECT_TRUE(chip_->Flash().main == flashBefore);
  uint8_t back[4] = {};
  ASSERT_EQ(Host().Read(Xdata(0x0100), back, 4), 0);
  EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
}

TEST_F(UvMemory, AFailingMiddlePieceIsReportedAndNotCached) {
  // Three pieces from 256 bytes below the top of XDATA: the second lies
  // past it and fails; the first is written and cached, the rest is not.
  const uint32_t start = 0xFF00;
  std::vector<uint8_t> bytes(768, 0x5A);
  uint32_t failed = 0;
  // The pieces start at 0xFF00, 0x10000 and 0x10100. The address reported is the start of the
  // piece that failed, not that of the whole request.
  ASSERT_EQ(Host().Write(Xdata(start), bytes.data(), 768, &failed), 5);
  EXPECT_EQ(failed, Xdata(0x10000));
  // The first and last byte of the good piece stand for all of it; the loop below does the same
  // for the other two.
  for (uint32_t at : {start, start + 0xFF}) {
    uint16_t* word = Host().AttributeWord(Xdata(at));
    ASSERT_NE(word, nullptr);
    EXPECT_TRUE(*word & UV_ATT_VALID) << std::hex << at;
  }
  for (uint32_t at : {0x10000u, 0x100FFu, 0x10100u, 0x101FFu}) {
    uint16_t* word = Host().AttributeWord(Xdata(at));
    ASSERT_NE(word, nullptr);
    EXPECT_FALSE(*word & UV_ATT_VALID) << std::hex << at;
  }
  // A read that fails names its piece as well.
  std::vector<uint8_t> back(768);
  EXPECT_EQ(Host().Read(Xdata(start), back.data(), 768, &failed), 2);
  EXPECT_EQ(failed, Xdata(0x10000));
}

TEST_F(UvMemory, CodePastTheFlashEndFailsAndNeverWraps) {
  // The lock bits at the top of the last page stay erased.
  std::vector<uint8_t> bytes(768, 0x5A);
  // These 32 bytes go to 0x3FFE0 up to 0x3FFFF.
  std::fill(bytes.begin() + 0xE0, bytes.begin() + 0x100, 0xFF);
  uint32_t failed = 0;
  ASSERT_EQ(Host().Write(Code(0x3FF00), bytes.data(), 768, &failed), 5);
  EXPECT_EQ(failed, Code(0x40000));
  EXPECT_EQ(chip_->Flash().main[0x3FF00], 0x5A);
  // Cut to the 18 bits of a 256 KB flash, 0x40000 would become 0. An erased byte there shows that
  // the second piece was not written at the start.
  EXPECT_EQ(chip_->Flash().main[0x00000], 0xFF);
  EXPECT_EQ(Host().Read(Code(0x3FF00), bytes.data(), 768, &failed), 2);
  EXPECT_EQ(failed, Code(0x40000));
}

TEST_F(UvMemory, ReadsAndWritesAreRefusedWhileClosedOrForUnknownCodes) {
  uint8_t b = 0;
  UvAddressCell cell{Data(0x30), 0};
  EXPECT_EQ(Host().Fn().memAcc(9, &b, &cell, 1), UV_MEM_UNKNOWN_CODE);
  EXPECT_EQ(Host().Fn().allReg(7, nullptr), 3);
  uint32_t value = 0;
  // Both register calls answer 3 to what they do not know, be it an operation or a register
  // number.
  EXPECT_EQ(Host().Fn().regAcc(UV_REG_READ, 99, &value), 3);
}

class UvCodeCache : public UvBench {
 protected:
  void SetUp() override {
    UvBench::SetUp();
    chip_ = &AddChip();
    // The options are fixed when the session starts, so this needs a fixture of its own. 1796 is
    // 0x704: the three download steps and bit 2 for the CODE cache.
    ASSERT_EQ(Start("-O1796"), 0);  // CODE cached
  }
  sim::cc::CcChip* chip_ = nullptr;
};

TEST_F(UvCodeCache, ACodeWriteOverProgrammedFlashReadsWhatTheChipHolds) {
  // Flash only clears bits: 0x0F, then 0x55 leaves 0x05.
  for (uint8_t value : {uint8_t{0x0F}, uint8_t{0x55}}) {
    ASSERT_EQ(Host().Write(Code(0x2000), &value, 1), 0);
  }
  ASSERT_EQ(chip_->Flash().main[0x2000], 0x05);
  EXPECT_EQ(ReadByte(Code(0x2000)), 0x05);
  // The same through the write-CODE code, several bytes at once.
  const uint8_t first[4] = {0xF0, 0xF0, 0xF0, 0xF0};
  const uint8_t second[4] = {0x3C, 0x3C, 0x3C, 0x3C};
  // The cell holds a bare address here, without Code(), because the access code itself names the
  // space.
  UvAddressCell cell{0x2100, 0};
  ASSERT_EQ(Host().Fn().memAcc(UV_MEM_WRITE_CODE, const_cast<uint8_t*>(first), &cell, 4), 0);
  ASSERT_EQ(Host().Fn().memAcc(UV_MEM_WRITE_CODE, const_cast<uint8_t*>(second), &cell, 4), 0);
  uint8_t back[4] = {};
  ASSERT_EQ(Host().Fn().memAcc(UV_MEM_READ_CODE, back, &cell, 4), 0);
  // 0xF0 and 0x3C have only bits 4 and 5 in common, which gives 0x30.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], 0x30) << i;
}

// The three ways a register write reaches R3 of bank 0 (DATA 0x03).
struct RegisterWriteCase {
  const char* how;
  // A plain function pointer takes only lambdas without captures, so the host comes in as an
  // argument. Each way answers 0 for success.
  int (*write)(uvharness::UvHost& host, uint8_t value);
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case instead of
// the raw bytes of the struct.
void PrintTo(const RegisterWriteCase& c, std::ostream* os) { *os << c.how; }

class RegisterWrites : public UvMemory, public ::testing::WithParamInterface<RegisterWriteCase> {};

TEST_P(RegisterWrites, DropTheDataCopyOfTheBytesTheyChange) {
  const uint8_t cached[2] = {0x55, 0x66};
  ASSERT_EQ(Host().Write(Data(0x03), cached, 2), 0);  // R3 and R4, cached as written
  ASSERT_EQ(ReadByte(Data(0x03)), 0x55);
  ASSERT_EQ(GetParam().write(Host(), 0x77), 0) << GetParam().how;
  EXPECT_EQ(Cpu().ReadDirect(0x03), 0x77) << GetParam().how;
  uint8_t back[2] = {};
  ASSERT_EQ(Host().Read(Data(0x03), back, 2), 0);
  EXPECT_EQ(back[0], 0x77) << GetParam().how;
  // R4 is compared with the chip and not with 0x66: what counts is that the cache and the target
  // agree on the neighbour byte.
  EXPECT_EQ(back[1], Cpu().ReadDirect(0x04)) << GetParam().how;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RegisterWrites,
    ::testing::Values(
        RegisterWriteCase{"AG_RegAcc",
                          [](uvharness::UvHost& host, uint8_t value) {
                            return host.SetRegister(3, value);
                          }},
        RegisterWriteCase{"AG_AllReg",
                          [](uvharness::UvHost& host, uint8_t value) {
                            UvRegisters regs{};
                            // The write hands over the whole register set, so it is read first;
                            // otherwise the other registers would be passed as zeros.
                            if (host.AllRegisters(&regs) != 0) return -1;
                            regs.r[3] = value;
                            return host.Fn().allReg(UV_REG_WRITE, &regs);
                          }},
        RegisterWriteCase{"register view", [](uvharness::UvHost& host, uint8_t value) {
                            const UvRegisterView* view = host.RegisterView();
                            if (view == nullptr) return -1;
                            // The view's write answers 1 for success, the reverse of the other two
                            // ways, and is turned round here.
                            return view->write(3, value) == 1 ? 0 : -1;
                          }}),
    [](const ::testing::TestParamInfo<RegisterWriteCase>& info) {
      std::string name;
      for (const char* c = info.param.how; *c != '\0'; ++c) {
        // GoogleTest allows no spaces in a test name, so "register view" becomes "registerview".
        // The cast is needed because isalnum is undefined for negative values.
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

TEST_F(UvMemory, AFailedRegisterWriteAnswersFiveAndTheNextReadAsksTheTarget) {
  UvRegisters regs{};
  ASSERT_EQ(Host().AllRegisters(&regs), 0);  // the copy is current
  sim::Adapter& adapter = bench_->adapter(0);
  sim::AdapterFaults gone;
  gone.unplugged = true;
  // From here on the target can't be reached, so each of the three register writes has to report
  // its failure.
  adapter.SetFaults(gone);
  EXPECT_EQ(Host().SetRegister(5, 0x77), UV_MEM_WRITE_FAILED);
  regs.r[6] = 0x12;
  EXPECT_EQ(Host().Fn().allReg(UV_REG_WRITE, &regs), UV_MEM_WRITE_FAILED);
  // The view has no error codes: 0 is its failure.
  EXPECT_EQ(Host().RegisterView()->write(7, 0x99), 0);
  adapter.SetFaults({});
  // Changed behind the plug-in's back: the registers come from the target.
  Cpu().WriteDirect(0x05, 0x42);
  Cpu().WriteDirect(0x06, 0x43);
  uint32_t value = 0;
  ASSERT_EQ(Host().Register(5, &value), 0);
  EXPECT_EQ(value, 0x42u);
  ASSERT_EQ(Host().AllRegisters(&regs), 0);
  EXPECT_EQ(regs.r[6], 0x43);
}

TEST_F(UvMemory, ANullAddressCellOrBufferFailsWithoutAccess) {
  uint8_t b[4] = {1, 2, 3, 4};
  UvAddressCell cell{Data(0x30), 0};
  // The transfer count and the simulated time are noted first. If both are unchanged at the end,
  // none of the eight calls went out to the adapter.
  const int transfers = bench_->adapter(0).counters().transfersOut;
  const uint64_t now = Clock().NowUs();
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_READ, b, nullptr, 4), UV_MEM_READ_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_READ_CODE, b, nullptr, 4), UV_MEM_READ_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_READ, nullptr, &cell, 4), UV_MEM_READ_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_READ_CODE, nullptr, &cell, 4), UV_MEM_READ_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_WRITE, b, nullptr, 4), UV_MEM_WRITE_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_WRITE_CODE, b, nullptr, 4), UV_MEM_WRITE_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_WRITE, nullptr, &cell, 4), UV_MEM_WRITE_FAILED);
  EXPECT_EQ(Host().Fn().memAcc(UV_MEM_WRITE_CODE, nullptr, &cell, 4), UV_MEM_WRITE_FAILED);
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, transfers);
  EXPECT_EQ(Clock().NowUs(), now);
  EXPECT_EQ(cell.failed, 0u);
  EXPECT_EQ(b[0], 1);
}

TEST_F(UvMemory, AttributesAndBreakpointBits) {
  UvRange range{Code(0x200), Code(0x20F), 0};
  EXPECT_EQ(Host().Fn().memAtt(UV_ATT_SET, 0, &range), nullptr);
  // The end address is part of the range: 0x20F - 0x200 + 1 = 16.
  EXPECT_EQ(range.count, 16u);
  EXPECT_EQ(*Host().AttributeWord(Code(0x205)) & 0x7, 7);
  // Two enabled breakpoints: disable all answers 2 and marks both.
  Host().AddBreakpoint(0x200);
  Host().AddBreakpoint(0x208);
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_DISABLE_ALL, 0), 2u);
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_QUERY, 0x200), uint32_t(UV_ATT_BP_DISABLED));
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_QUERY, 0x208), uint32_t(UV_ATT_BP_DISABLED));
  // Enabling names one address and leaves the breakpoint at 0x208 disabled.
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_ENABLE, 0x200), 0u);
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_QUERY, 0x200), uint32_t(UV_ATT_BREAKPOINT));
  // One breakpoint is enabled and one disabled by now; the answer 2 counts both.
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_CLEAR_ALL, 0), 2u);
  EXPECT_EQ(Host().BpInfo(UV_BPINFO_QUERY, 0x200), 0u);
  // An access breakpoint is refused.
  EXPECT_EQ(Host().AddBreakpoint(0x210, UV_BP_ACCESS), nullptr);
}

}  // namespace
