/*
 * Checks the simulated SPI port and its chips in two ways: bench text is parsed and the built
 * chips are looked at, and command packets go through an adapter whose replies are compared byte
 * by byte. The tests share a helper that owns the bench, numbers the packets and moves the bench
 * clock to the end of each transfer. Chip state can also be read or set directly, past the wire.
 * Order matters in the wire tests, because enabling, resets and flash work depend on simulated
 * time.
 */
#include "sim/ports/spi_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/cc1010.h"
#include "protocol/cc85xx.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"
#include "sim/commands/commands.h"

namespace {

namespace c1 = protocol::cc1010;
namespace c8 = protocol::cc85xx;
using Bytes = std::vector<uint8_t>;

// One adapter with the targets of `lines`, driven packet by packet.
struct Wire {
  std::shared_ptr<sim::Bench> bench;
  // Points into the bench, which must outlive it; stays null when the bench text is refused.
  sim::Adapter* adapter = nullptr;
  uint8_t sequence = 0;

  // A refused bench only records a failure here, as a constructor cannot hold a fatal gtest
  // assertion. With `powered` false the adapter line gets no vtarget key.
  explicit Wire(const std::string& lines, bool powered = true) {
    std::string error;
    bench = sim::Bench::Parse(std::string("adapter serial=20041234 type=8") +
                                  (powered ? " vtarget=3300\n" : "\n") + lines,
                              &error);
    EXPECT_TRUE(bench) << error;
    if (bench) adapter = &bench->adapter(0);
  }
  sim::SpiPort& port() { return adapter->Part<sim::SpiPort>(); }
  // Sends one packet of commands; with `reply` returns the answer bytes.
  Bytes Run(const Bytes& commands, bool reply = true) {
    // Wraps from 15 to 0, so the number stays within the header's low four bits.
    sequence = (sequence + 1) & 15;
    // The first packet is 0x31 when it asks for a reply and 0x11 when it does not.
    Bytes packet = {static_cast<uint8_t>(0x10 | sequence | (reply ? 0x20 : 0))};
    packet.insert(packet.end(), commands.begin(), commands.end());
    if (commands.empty()) packet.insert(packet.end(), {0x20, 0x20});
    packet.push_back(0);
    uint64_t done = 0;
    adapter->Out(packet.data(), packet.size(), bench->clock().NowUs(), &done);
    // The read must be queued after the request has been transferred, so the clock moves first.
    bench->clock().AdvanceTo(done);
    if (!reply) return {};
    Bytes in(1344);
    size_t got = 0;
    adapter->In(in.data(), in.size(), &got, bench->clock().NowUs(), 500000, &done);
    bench->clock().AdvanceTo(done);
    // Cut to the bytes received; tests index from 1 because byte 0 is the status, ahead of the
    // commands' results.
    in.resize(got);
    return in;
  }
  void Wait(uint64_t us) { bench->clock().Advance(us); }
  std::vector<std::string> Breaches() {
    std::vector<std::string> out;
    for (const auto& b : adapter->Breaches()) out.push_back(b.rule + ": " + b.detail);
    return out;
  }
};

TEST(SpiPortCommands, EverySpiAndBootRowHasAHandler) {
  for (const auto& row : protocol::kOpcodeTable) {
    if (row.users & (protocol::kUserSpi | protocol::kUserBoot)) {
      // The cast makes a failure print the code as a number, not as a character.
      EXPECT_NE(sim::FindHandler(row.code), nullptr) << int(row.code);
    }
  }
}

TEST(SpiPortBenchFile, TargetLinesBuildTheChips) {
  Wire w(
      "target chip=CC1010 xtal=12000 revision=3 lock=0x1E chipid=0x96 slowerase=3\n"
      "target chip=CC8531\n"
      "target chip=CC8530 mcu=1 id=0x12345678 stuck=0x8010:0x01:0x00 chipid=0x8520 "
      "slowerase=2\n");
  // Fatal, because port() dereferences the adapter.
  ASSERT_TRUE(w.adapter);
  ASSERT_NE(w.port().cc1010(), nullptr);
  EXPECT_EQ(w.port().cc1010()->Config().xtalKhz, 12000u);
  EXPECT_EQ(w.port().cc1010()->LockBits(), 0x1E);
  EXPECT_EQ(w.port().cc1010()->Config().signature[4], 0x96);
  // slowerase is a factor: 3 times 400000 us gives 1.2 s.
  EXPECT_EQ(w.port().cc1010()->Config().timing.chipEraseUs, 3 * sim::timing::kCc1010ChipEraseUs);
  EXPECT_EQ(w.port().mcu(0)->Config().chipId, 0x8531);
  // The chipid key wins over the id that the chip name CC8530 would give.
  EXPECT_EQ(w.port().mcu(1)->Config().chipId, 0x8520);
  EXPECT_EQ(w.port().mcu(1)->Config().timing.eraseUs, 2 * sim::timing::kCc85xxEraseUs);
  EXPECT_EQ(w.port().mcu(1)->Config().deviceId, 0x12345678u);
  // Bit 0 is stuck at 0, so an erased 0xFF reads as 0xFE.
  EXPECT_EQ(w.port().mcu(1)->FlashAt(0x8010), 0xFE);

  for (const char* bad :
       {"cc85xx mcu=2\n", "cc1010 speed=3\n", "cc85xx stuck=0x100 stuckmask=1\n"}) {
    // Fresh for each line, so a message left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(sim::Bench::Parse(std::string("adapter serial=20041234\n") + bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  // A target line needs an adapter line before it.
  std::string error;
  EXPECT_FALSE(sim::Bench::Parse("target chip=CC1010\n", &error));
}

TEST(SpiPortCommands, Cc1010InstructionsAndBlockReadOverTheWire) {
  Wire w("target chip=CC1010\n");
  // Set behind the wire; 0x100 stays erased, so the block read of three bytes from there must give
  // FF A5 5A.
  w.port().cc1010()->Flash()[0x101] = 0xA5;
  w.port().cc1010()->Flash()[0x102] = 0x5A;
  w.Run({c1::kAdpSetup, 2, 2, 0, 2}, false);
  Bytes r = w.Run(
      {protocol::ADP_RESULT_CLEAR, c1::kAdpEnable, c1::kInstrControl, c1::kControlEnable, 0x00});
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[1], c1::kEnableAnswer);
  r = w.Run({c1::kAdpRead, c1::kInstrReadSignature, 0, 4, c1::kAdpRead, c1::kInstrReadSignature, 0,
             5, c1::kAdpBlockRead, 0x01, 0x00, 3});
  // Signature bytes 4 and 5 come first, then the three flash bytes, in the order of the commands.
  EXPECT_EQ(Bytes(r.begin() + 1, r.begin() + 6), (Bytes{0x95, 0x02, 0xFF, 0xA5, 0x5A}));
  EXPECT_TRUE(w.Breaches().empty());

  // Past the programming mode's lifetime only a RESET pulse on the
  // connector lets programming enable in again.
  w.Wait(300000);
  const Bytes enable = {c1::kAdpEnable, c1::kInstrControl, c1::kControlEnable, 0x00};
  EXPECT_NE(w.Run(enable)[1], c1::kEnableAnswer);
  // Pulse and enable share one packet. The line and delay commands add no result bytes, so the
  // enable answer is still at index 1.
  Bytes pulse = {protocol::ADP_RESET_LINE, protocol::ADP_DELAY, 0, 50,
                 protocol::ADP_RESET_LINE + 1};
  pulse.insert(pulse.end(), enable.begin(), enable.end());
  EXPECT_EQ(w.Run(pulse)[1], c1::kEnableAnswer);
}

TEST(SpiPortCommands, ChipsWithoutSupplyDoNotAnswer) {
  // No supply on the connector, or a broken supply line to the target.
  for (const auto& [line, powered] : {std::pair{"target chip=CC1010\n", false},
                                      std::pair{"target chip=CC1010 faults=unpowered\n", true}}) {
    SCOPED_TRACE(line);
    Wire w(line, powered);
    const Bytes r = w.Run({c1::kAdpEnable, c1::kInstrControl, c1::kControlEnable, 0x00});
    EXPECT_EQ(r[1], 0xFF);
  }
  // The same chip with supply does answer, which ties the 0xFF above to the missing supply.
  Wire w("target chip=CC1010\n", true);
  EXPECT_EQ(w.Run({c1::kAdpEnable, c1::kInstrControl, c1::kControlEnable, 0x00})[1],
            c1::kEnableAnswer);
}

TEST(SpiPortCommands, BootLoaderPairOverTheWire) {
  Wire w("target chip=CC8531\n");  // no slave
  w.Run({c1::kAdpSetup, 2, 0xF0, 0x4E, 0x20, c8::kAdpMode0, 0x09, 0xC4, c8::kAdpMode0 + 1, 0x09,
         0xC4, protocol::ADP_DELAY, 0x0B, 0xB8},
        false);
  // The byte after the command code counts the bytes that follow it, here the four of the entry
  // value.
  Bytes entry = {c8::kAdpCommand, c8::kCmdEntry, 4};
  entry.insert(entry.end(), c8::kEntryValue, c8::kEntryValue + 4);
  w.Run(entry, false);
  Bytes r = w.Run({c8::kAdpCommand, c8::kCmdInfo, 2, 0x00, c8::kInfoSelector, c8::kAdpRead, 26,
                   c8::kAdpStatus, c8::kAdpStatus + 1});
  // One status byte, 26 bytes of info and two status words of 2 bytes make 31.
  ASSERT_GE(r.size(), 31u);
  EXPECT_EQ(r[1] << 8 | r[2], c8::kGuardFirst);
  EXPECT_EQ(r[25] << 8 | r[26], 0x8531);
  EXPECT_EQ(r[27] << 8 | r[28], c8::kStatusReady);
  EXPECT_EQ(r[29] << 8 | r[30], 0xFFFF);  // nothing answers for MCU 1
  // A page through RAM: address, data in pieces, program, and the status.
  Bytes load = {c8::kAdpRamAddr, 0x60, 0x00, c8::kAdpRamWrite, 4, 1, 2, 3, 4};
  w.Run(load, false);
  // Takes the data from RAM at 0x6000 and programs it to flash at 0x8400.
  w.Run({c8::kAdpCommand, c8::kCmdProgram, 10, 0x60, 0x00, 0x84, 0x00, 0x01, 0x00,
         c8::kGuardFirst >> 8, c8::kGuardFirst & 0xFF, 0xC0, 0xDE},
        false);
  // Longer than the 4000 us a page takes to program, so the status read finds it finished.
  w.Wait(10000);
  r = w.Run({c8::kAdpStatus});
  EXPECT_EQ(r[1] << 8 | r[2], c8::kStatusPageDone);
  // Offset 2 in the page holds the third byte loaded, 3.
  EXPECT_EQ(w.port().mcu(0)->FlashAt(0x8402), 3);
  EXPECT_TRUE(w.Breaches().empty());
}

}  // namespace
