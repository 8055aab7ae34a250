/*
 * Tests the simulated CC85xx boot loader: entry, information, page programming, erase, CRC and the
 * pairing word. A bench restarts the chip in a chosen mode and carries the simulated time that
 * commands, RAM loads and status polls share. Programming a page takes three steps in order: load
 * it into RAM, send the program command, and poll the status until the page is done. Refused or
 * badly timed commands are checked by the status, the untouched flash and the number of breaches.
 */
#include "sim/cc/cc85xx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace cc = protocol::cc85xx;
using sim::Cc85xx;

// Splits the words high byte first, the order the loader's commands use: 0x8400 becomes 0x84,
// 0x00.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w));
  }
  return out;
}

// One boot loader, restarted in boot mode and entered.
struct BootBench {
  Cc85xx chip;
  uint64_t t = 0;

  void Cmd(uint8_t id, const std::vector<uint8_t>& p, uint64_t stepUs = 50) {
    t += stepUs;
    chip.Command(id, p.data(), p.size(), t);
  }
  // Selects the mode and gives the chip 3 ms to start, since a command sent earlier is lost. The
  // entry command follows in boot mode only; pairing mode takes its commands without it.
  void Start(int mode = cc::kModeBoot) {
    chip.SetModeLine(mode, t);
    t += 3000;
    if (mode == cc::kModeBoot) {
      Cmd(cc::kCmdEntry, {cc::kEntryValue, cc::kEntryValue + 4});
    }
  }
  // Polls the status like the host: one read a millisecond.
  uint16_t Wait(uint16_t done, int polls = 100) {
    uint16_t s = 0;
    for (int i = 0; i < polls && (s = chip.Status(t)) != done; ++i) t += 1000;
    return s;
  }
  // Sends the page to program RAM in chunks of up to 54 bytes, the last one cut to what remains.
  // Nothing here waits for an earlier page, so the caller must do that first.
  void LoadPage(const uint8_t* bytes) {
    for (uint32_t off = 0; off < cc::kPageSize; off += 54) {
      const uint32_t n = std::min<uint32_t>(54, cc::kPageSize - off);
      t += 60;
      chip.WriteRam(cc::kProgramRamAddr + off, bytes + off, n, t);
    }
  }
  // The default guard words are the accepted pair; tests pass others to provoke a refusal.
  void Program(uint16_t addr, uint16_t g1 = cc::kGuardFirst, uint16_t g2 = cc::kGuardSecond) {
    Cmd(cc::kCmdProgram, Words({cc::kProgramRamAddr, addr, cc::kProgramWords, g1, g2}));
  }
  uint32_t Answer32() {
    const auto a = chip.ReadAnswer(4, t);
    return uint32_t{a[0]} << 24 | uint32_t{a[1]} << 16 | uint32_t{a[2]} << 8 | a[3];
  }
};

// An image of `length` bytes with its CRC behind it, as a build writes it.
std::vector<uint8_t> Image(uint32_t length) {
  std::vector<uint8_t> img(length + 4);
  for (uint32_t i = 0; i < length; ++i) img[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  // The length goes in big-endian at 0x1C before the CRC is taken, so the CRC covers it. For 3000
  // the bytes are 00 00 0B B8. The image must be at least 0x20 bytes long for the field to fit.
  img[0x1C] = static_cast<uint8_t>(length >> 24);
  img[0x1D] = static_cast<uint8_t>(length >> 16);
  img[0x1E] = static_cast<uint8_t>(length >> 8);
  img[0x1F] = static_cast<uint8_t>(length);
  const uint32_t crc = cc::Crc32(img.data(), length);
  for (int k = 0; k < 4; ++k) img[length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  return img;
}

TEST(Cc85xxCrc, IsTheStandardCrc32) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(cc::Crc32(digits, sizeof digits), 0xCBF43926u);
  EXPECT_EQ(cc::kErasedCrc, cc::Crc32(std::vector<uint8_t>(0x7C00, 0xFF).data(), 0x7C00));
}

TEST(Cc85xx, EntryAndInformation) {
  BootBench b;
  // Start() is not used here because its 3 ms wait would hide the early command.
  b.chip.SetModeLine(cc::kModeBoot, b.t);
  // A command before the chip has started is a breach and is lost.
  b.Cmd(cc::kCmdEntry, {cc::kEntryValue, cc::kEntryValue + 4}, 100);
  EXPECT_EQ(b.chip.Breaches().size(), 1u);
  b.t += 3000;
  b.Cmd(cc::kCmdInfo, {0x00, cc::kInfoSelector});  // before the entry: refused
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusUnknown);
  // A wrong entry value is refused but does not shut the loader: the right one is still taken
  // afterwards.
  b.Cmd(cc::kCmdEntry, {0x85, 0x50, 0x0A, 0x56});
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusRefused);
  b.Cmd(cc::kCmdEntry, {cc::kEntryValue, cc::kEntryValue + 4});
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusReady);
  b.Cmd(cc::kCmdInfo, {0x00, cc::kInfoSelector});
  const auto info = b.chip.ReadAnswer(cc::kInfoBytes, b.t);
  auto word = [&](size_t i) { return info[2 * i] << 8 | info[2 * i + 1]; };
  EXPECT_EQ(word(cc::kInfoLoaderId), cc::kGuardFirst);
  EXPECT_EQ(word(cc::kInfoRevision), 0x0002);
  EXPECT_EQ(word(cc::kInfoIdHigh), 0x00C0);
  EXPECT_EQ(word(cc::kInfoIdLow), 0xFFEE);
  EXPECT_EQ(word(cc::kInfoChipId), 0x8530);
}

TEST(Cc85xx, WrongGuardWordsAreRefused) {
  BootBench b;
  b.Start();
  std::vector<uint8_t> page(cc::kPageSize, 0x5A);
  b.LoadPage(page.data());
  // One flipped bit in the second guard is enough for a refusal, and so is the right pair in
  // swapped order below.
  b.Program(0x8000, cc::kGuardFirst, cc::kGuardSecond ^ 1);
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusRefused);
  EXPECT_EQ(b.chip.FlashAt(0x8000), 0xFF);
  b.Program(0x8000, cc::kGuardSecond, cc::kGuardFirst);
  EXPECT_EQ(b.chip.FlashAt(0x8000), 0xFF);
  // The page is not loaded again: the refused commands left the RAM contents in place, so 0x5A
  // reaches the flash.
  b.Program(0x8000);
  ASSERT_EQ(b.Wait(cc::kStatusPageDone), cc::kStatusPageDone);
  b.Cmd(cc::kCmdErase, Words({cc::kGuardFirst, 0x0000}));
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusRefused);
  EXPECT_EQ(b.chip.FlashAt(0x8000), 0x5A);
  EXPECT_EQ(b.chip.Breaches().size(), 3u);
}

TEST(Cc85xx, ProgramEraseAndCrcWithTheImageCheck) {
  BootBench b;
  b.Start();
  const auto img = Image(3000);
  // 3000 image bytes and 4 CRC bytes fill three pages, with 0xFF behind them in the last one.
  std::vector<uint8_t> padded(4 * cc::kPageSize, 0xFF);
  std::copy(img.begin(), img.end(), padded.begin());
  for (uint32_t p = 0; p < 3; ++p) {
    b.LoadPage(&padded[p * cc::kPageSize]);
    b.Program(static_cast<uint16_t>(cc::kFlashStart + p * cc::kPageSize));
    ASSERT_EQ(b.Wait(cc::kStatusPageDone), cc::kStatusPageDone);
  }
  for (uint32_t i = 0; i < 3004; ++i) ASSERT_EQ(b.chip.FlashAt(0x8000 + i), img[i]) << i;
  // Address and length are 32-bit values sent as two words each, high word first. This range
  // matches the length stored in the image and ends right before its CRC, which gives the image
  // status.
  b.Cmd(cc::kCmdCrc, Words({0, 0x8000, 0, 3000}));
  EXPECT_EQ(b.Wait(cc::kStatusCrcImageOk), cc::kStatusCrcImageOk);
  EXPECT_EQ(b.Answer32(), cc::Crc32(img.data(), 3000));
  // One byte less fits neither the stored length nor the place of the CRC, so the plain CRC status
  // comes back.
  b.Cmd(cc::kCmdCrc, Words({0, 0x8000, 0, 2999}));
  EXPECT_EQ(b.Wait(cc::kStatusCrc), cc::kStatusCrc);

  b.Cmd(cc::kCmdErase, Words({cc::kGuardFirst, cc::kGuardSecond}));
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusBusy);
  EXPECT_EQ(b.Wait(cc::kStatusEraseDone), cc::kStatusEraseDone);
  b.Cmd(cc::kCmdCrc, Words({0, 0x8000, 0, static_cast<uint16_t>(cc::kImageArea)}));
  EXPECT_EQ(b.Wait(cc::kStatusCrc), cc::kStatusCrc);
  EXPECT_EQ(b.Answer32(), cc::kErasedCrc);
  EXPECT_TRUE(b.chip.Breaches().empty());
}

TEST(Cc85xx, PagesOutsideTheImageAreaOrOffBoundaryAreRefused) {
  // 0xFC00 lies just past the 0x7C00 bytes that start at 0x8000, 0x8200 is inside a page, and
  // 0x7C00 is below the flash.
  for (uint16_t addr : {uint16_t{0xFC00}, uint16_t{0x8200}, uint16_t{0x7C00}}) {
    BootBench b;
    b.Start();
    std::vector<uint8_t> page(cc::kPageSize, 0x00);
    b.LoadPage(page.data());
    b.Program(addr);
    EXPECT_EQ(b.chip.Status(b.t), cc::kStatusRefused) << std::hex << addr;
    // The page was all 0x00, so a single programmed byte anywhere would lower this count.
    EXPECT_EQ(std::count(b.chip.Flash().begin(), b.chip.Flash().end(), 0xFF),
              static_cast<long>(b.chip.Flash().size()));
  }
}

TEST(Cc85xx, RamLoadedWhileAPageProgramsIsLost) {
  BootBench b;
  b.Start();
  std::vector<uint8_t> first(cc::kPageSize, 0x11), second(cc::kPageSize, 0x22);
  b.LoadPage(first.data());
  b.Program(0x8000);
  b.LoadPage(second.data());  // no wait for the page to be programmed
  b.Program(0x8400);
  // A lower bound, because the lost load consists of many chunks and the program command after it
  // comes too early as well.
  EXPECT_GE(b.chip.Breaches().size(), 2u);
  // Long enough for anything the chip did accept to finish before the flash is compared.
  b.t += 20000;
  EXPECT_EQ(b.chip.FlashAt(0x8000), 0x11);
  EXPECT_EQ(b.chip.FlashAt(0x8400), 0xFF);
}

TEST(Cc85xx, PairingWordOnlyInPairingModeAndKeptByErase) {
  BootBench b;
  b.Start();
  b.Cmd(cc::kCmdWritePairing, {0, 0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusUnknown);
  EXPECT_EQ(b.chip.PairingWord(), 0xFFFFFFFFu);

  b.Start(cc::kModePairing);
  b.Cmd(cc::kCmdInfo, {0x00, cc::kInfoSelector});
  EXPECT_EQ(b.chip.Status(b.t), cc::kStatusUnknown);
  // The pairing word follows a leading 0 byte, high byte first. Writing it takes time, so the read
  // 50 us later still gives the erased value.
  b.Cmd(cc::kCmdWritePairing, {0, 0x12, 0x34, 0x56, 0x78});
  b.Cmd(cc::kCmdReadPairing, {0});
  EXPECT_EQ(b.Answer32(), 0xFFFFFFFFu);  // still being written
  b.t += 6000;
  b.Cmd(cc::kCmdReadPairing, {0});
  EXPECT_EQ(b.Answer32(), 0x12345678u);

  b.Start();
  b.Cmd(cc::kCmdErase, Words({cc::kGuardFirst, cc::kGuardSecond}));
  b.Wait(cc::kStatusEraseDone);
  EXPECT_EQ(b.chip.PairingWord(), 0x12345678u);
  // The breach list lasts through both mode changes, so it still holds one entry from boot mode
  // and one from pairing mode.
  EXPECT_EQ(b.chip.Breaches().size(), 2u);  // the two refused commands
}

}  // namespace
