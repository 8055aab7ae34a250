// The far-side models of an adapter's identity, firmware and supply, driven
// directly (the wire tests go through the engine).
#include <gtest/gtest.h>

#include "protocol/adapter_firmware.h"
#include "protocol/adapter_identity.h"
#include "sim/adapter/adapter_firmware.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/adapter/adapter_identity.h"
#include "sim/adapter/adapter_supply.h"
#include "sim/bench/bench.h"

namespace sim {
namespace {

// Reads the model port once per drive pattern, packs the masked answers into one value and looks
// for a signature with the same type and value. A change to the port model or to the signature
// table alone breaks the match.
TEST(AdapterIdentityModel, ModelPortReadsTheTypesWiring) {
  struct Case {
    int type, hw;
  } cases[] = {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 17}, {8, 21}};
  for (const auto& c : cases) {
    AdapterIdentity id(c.type, c.hw, 20010001, {});
    // Hardware version 1 has its own patterns; version 2 and the newer boards share a set but
    // differ in the mask.
    const auto& patterns = c.hw == 1 ? protocol::kModelPatternsV1 : protocol::kModelPatternsV2;
    const uint8_t mask = c.hw == 1   ? protocol::kModelMaskV1
                         : c.hw == 2 ? protocol::kModelMaskV2
                                     : protocol::kModelMaskNewer;
    uint32_t value = 0;
    bool pulledUp = false;
    for (uint8_t p : patterns) {
      uint8_t raw = id.ModelPort(p);
      // Collects bits read as 1 outside the mask over all patterns, so one such bit in one answer
      // is enough.
      pulledUp |= (raw & ~mask) != 0;
      // The first pattern's answer ends up in the highest byte, so the order of the patterns
      // matters for the match.
      value = value << 8 | (raw & mask);
    }
    bool found = false;
    for (const auto& s : protocol::kModelSignatures)
      found |= s.adapterType == c.type && s.value == value;
    EXPECT_TRUE(found) << c.type;
    EXPECT_EQ(pulledUp, c.hw < 16) << c.type;  // the older ports read high outside the mask
  }
  AdapterIdentity type0(0, 1, 20040001, {});
  EXPECT_EQ(type0.ModelPort(1) & protocol::kModelMaskV1, 0);
}

// Serial 20128191 splits into 12 and 8191. The 12 is in byte 16; 8191 is 0x1FFF, a full 13 bits,
// with 0xFF in byte 19 and the upper five bits, 0x1F, in the low part of byte 18. The top three
// bits of byte 18 belong to the board revision, hence the mask and the shift.
TEST(AdapterIdentityModel, SerialInInformationBytes) {
  AdapterIdentity id(4, 2, 20128191, {});
  EXPECT_EQ(id.InfoByte(16), 12);
  EXPECT_EQ(id.InfoByte(18) & 0x1F, 8191 >> 8);
  EXPECT_EQ(id.InfoByte(18) >> 5, 5);  // board revision bits
  EXPECT_EQ(id.InfoByte(19), 8191 & 0xFF);
  EXPECT_TRUE(AdapterIdentity::SerialFits(4, 20128191));
  EXPECT_FALSE(AdapterIdentity::SerialFits(4, 20128192));  // 8192 needs a 14th bit
  EXPECT_FALSE(AdapterIdentity::SerialFits(4, 20000000));
  // The sum is 20118191, the last serial accepted here for type 0; 20120000 on the next line is
  // refused.
  EXPECT_TRUE(AdapterIdentity::SerialFits(0, 20040000 + 70000 + 8191));
  EXPECT_FALSE(AdapterIdentity::SerialFits(0, 20040000 + 80000));
  EXPECT_EQ(id.UsbSerialText(), "20128191");
  const uint8_t text[10] = {'2', '0', '1', '2', '8', '1', '9', '2', ' ', ' '};
  // The stored text replaces the serial built from the number, and its trailing blanks are
  // dropped. It isn't bound by SerialFits: 20128192 was refused above but is fine as text.
  id.SetSerialText(text);
  EXPECT_EQ(id.UsbSerialText(), "20128192");
}

// Characters 9 to 12 of the status text must spell 1.05, so text placed before the version has to
// keep its length.
TEST(AdapterIdentityModel, StatusTextCarriesTheVersionDigits) {
  AdapterIdentity id(5, 2, 20010001, {});
  auto s = id.StatusText();
  EXPECT_EQ(s[9], '1');
  EXPECT_EQ(s[10], '.');
  EXPECT_EQ(s[11], '0');
  EXPECT_EQ(s[12], '5');
}

// Loads a shipped image through the loader as the host's commands would.
void LoadThroughLoader(BootLoader& loader, const protocol::FirmwareImageDescriptor& d, bool flash,
                       uint64_t& now) {
  // Fills the loader's buffer 512 bytes at a time and programs each full buffer at its own
  // address. The size has to be a multiple of 4, since n / 4 drops a remainder. A failed ASSERT
  // leaves only this helper, so the calling test runs on.
  std::string breach;
  for (uint32_t chunk = 0; chunk < d.size; chunk += 512) {
    uint32_t n = std::min<uint32_t>(512, d.size - chunk);
    // At most 13 words, or 52 bytes, go in one call. A full chunk of 128 words takes nine calls of
    // 13 and a last one of 11.
    for (uint32_t w = 0; w < n / 4; w += 13) {
      uint32_t count = std::min<uint32_t>(13, n / 4 - w);
      uint8_t wire[52];
      for (uint32_t k = 0; k < count; ++k) {
        // Each word travels with its bytes reversed: wire bytes 0 to 3 come from image bytes 3, 2,
        // 1, 0.
        for (int j = 0; j < 4; ++j) wire[4 * k + j] = d.data[chunk + 4 * (w + k) + 3 - j];
      }
      ASSERT_TRUE(loader.LoadWords(static_cast<int>(count), static_cast<int>(w), wire, &breach))
          << breach;
    }
    ASSERT_TRUE(loader.Program(d.loadAddress + chunk, now, &breach)) << breach;
    // Flash needs time to finish a program before the next chunk, RAM doesn't. The time is passed
    // by reference, so the caller goes on from the moment the load ended.
    now += flash ? 5000 : 0;
  }
}

// Walks the whole order a host must keep: enter the loader, erase, wait until ready, load and
// program, then start. Firmware ID words are checked only after a start, first for flash and then
// for the RAM images.
TEST(BootLoaderModel, FlashAndRamImagesRunAfterStart) {
  BootLoader loader(21);
  loader.Preset(FirmwarePreset::kNone);
  EXPECT_EQ(loader.FirmwareIdWord(0), 0);
  std::string breach;
  uint64_t now = 1000;
  const auto& flash = protocol::FlashImageSet(21)[protocol::kFlashImageSlot];
  EXPECT_EQ(loader.Guard(1, protocol::kBootGuardEnter, now, &breach), protocol::kBootReadyStatus);
  // The end address is inclusive, hence the - 1.
  ASSERT_TRUE(loader.Erase(flash.loadAddress, flash.loadAddress + flash.size - 1, now, &breach));
  EXPECT_EQ(loader.Guard(1, protocol::kBootGuardReadyQuery, now, &breach),
            protocol::kBootBusyStatus);
  EXPECT_FALSE(loader.Program(flash.loadAddress, now, &breach));  // nothing loaded yet
  // Half a second of bench time lets the erase finish; the same query that answered busy above now
  // answers ready.
  now += 500000;
  EXPECT_EQ(loader.Guard(1, protocol::kBootGuardReadyQuery, now, &breach),
            protocol::kBootReadyStatus);
  LoadThroughLoader(loader, flash, true, now);
  EXPECT_EQ(loader.Guard(0, protocol::kBootGuardStart, now, &breach), protocol::kBootReadyStatus);
  EXPECT_EQ(loader.FirmwareIdWord(0), 0xC111);
  // Comparing with the shipped bytes shows that the loader undoes the word reversal of the load
  // helper.
  EXPECT_EQ(loader.Bytes(flash.loadAddress, flash.size),
            std::vector<uint8_t>(flash.data, flash.data + flash.size));

  const auto ram = protocol::RamImageSet(21);
  // RAM takes programs only after the RAM-load guard.
  uint8_t word[4] = {1, 2, 3, 4};
  // This start leaves the loader without the RAM-load guard, so the word load after it must be
  // refused.
  ASSERT_TRUE(loader.Guard(0, protocol::kBootGuardStart, now, &breach));
  EXPECT_FALSE(loader.LoadWords(1, 0, word, &breach));
  loader.Guard(1, protocol::kBootGuardRamLoad, now, &breach);
  LoadThroughLoader(loader, ram[3], false, now);
  LoadThroughLoader(loader, ram[2], false, now);
  loader.Guard(0, protocol::kBootGuardStart, now, &breach);
  EXPECT_EQ(loader.FirmwareIdWord(1), 0xA521);
  EXPECT_EQ(loader.FirmwareIdWord(2), 0xA121);

  // Flash keeps its image over a power cycle, while both RAM images are gone and their ID words
  // read 0.
  loader.PowerCycle();
  EXPECT_EQ(loader.FirmwareIdWord(0), 0xC111);
  EXPECT_EQ(loader.FirmwareIdWord(1), 0);
  EXPECT_EQ(loader.FirmwareIdWord(2), 0);
}

// Refusals come in order: a wrong guard value, an erase outside the loader, then an erase reaching
// into the loader's own code once inside it.
TEST(BootLoaderModel, GuardsAndRangesAreChecked) {
  BootLoader loader(17);
  loader.Preset(FirmwarePreset::kOld);
  // The old preset has the expected image ID but a different version, so telling old firmware
  // apart takes the version, not the ID.
  EXPECT_EQ(loader.flashImage().imageId, 0xC011);
  EXPECT_NE(loader.flashImage().version, 0x157);
  std::string breach;
  EXPECT_FALSE(loader.Guard(1, 0x12345678, 0, &breach));
  EXPECT_FALSE(loader.Erase(0x1A006000, 0x1A006FFF, 0, &breach));  // not in the loader
  loader.Guard(1, protocol::kBootGuardEnter, 0, &breach);
  EXPECT_FALSE(loader.Erase(0x1A000000, 0x1A006FFF, 0, &breach));  // the loader's own code
  // The fault switch holds the status at busy even at 10 s of bench time, which lets a host's
  // timeout be tested.
  loader.neverReady = true;
  EXPECT_EQ(loader.Guard(1, protocol::kBootGuardReadyQuery, 10000000, &breach),
            protocol::kBootBusyStatus);
}

// Each row gives the raw operand a host sends and the level it must produce. The same opcode maps
// differently by type and hardware version: 0x10 on type 4 and 0x03 on type 2 both mean 3300 mV.
// The last two rows differ only in bit 0, the regulator's enable bit.
TEST(SupplyModel, OlderDacCodesAndRegulator) {
  struct Case {
    int type, hw;
    uint8_t opcode, operand;
    int mv;
  } cases[] = {
      {4, 2, 18, 0x10, 3300},  // code 0x03 on hardware version 2
      {4, 2, 18, 0x70, 2100},  // code 0x3F
      {2, 1, 18, 0x03, 3300}, {3, 1, 18, 0x30, 2700},
      {3, 1, 18, 0x00, 3500}, {6, 2, 19, 0x35, 3300},  // code 0x47
      {6, 2, 19, 0x34, 0},                             // enable bit clear
  };
  for (const auto& c : cases) {
    TargetSupply supply(c.type, c.hw, {});
    if (c.opcode == 18) supply.DacCode(c.operand, 0);
    if (c.opcode == 19) supply.RegulatorCode(c.operand, 0);
    EXPECT_EQ(supply.levelMv(), c.mv) << c.type << " " << int(c.operand);
  }
}

TEST(SupplyModel, RisesAndFallsWithTime) {
  TargetSupply supply(8, 21, {});
  // Setting a level doesn't switch the supply on, so the voltage is still 0.
  supply.SetLevelMv(3300, 0);
  EXPECT_EQ(supply.VoltageMv(0), 0);
  supply.Switch(true, 1000);
  // 100 us after switching on, the output must be strictly between 0 and the target; by 20000 us
  // it has to be exactly 3300.
  EXPECT_LT(supply.VoltageMv(1100), 3300);
  EXPECT_GT(supply.VoltageMv(1100), 0);
  EXPECT_EQ(supply.VoltageMv(20000), 3300);
  supply.Switch(false, 20000);
  // 10 ms after switching off, more than 1500 mV is left; 280 ms after it, less than 10.
  EXPECT_GT(supply.VoltageMv(30000), 1500);  // falls slower than it rose
  EXPECT_LT(supply.VoltageMv(300000), 10);
}

TEST(SupplyModel, AuxConverterSyncsAndSlips) {
  AuxConverter aux;
  // Sends the sync byte eight times and judges only the last four answers, so the converter may
  // take up to four exchanges to find the byte boundary.
  auto sync = [&] {
    uint8_t answers[8];
    for (auto& a : answers) a = aux.Exchange(AuxConverter::kSync, 5000, 3300);
    return answers[4] == 0x5A && answers[5] == 0x5A && answers[6] == 0x5A && answers[7] == 0x5A;
  };
  EXPECT_TRUE(sync());
  // This slip is cleared by resetting both channels. The one made with true below outlasts the
  // same resets, so the two cases need different handling by a host.
  aux.Slip(false);
  EXPECT_FALSE(sync());
  aux.ResetA();
  aux.ResetB();
  EXPECT_TRUE(sync());
  aux.Slip(true);
  aux.ResetA();
  aux.ResetB();
  EXPECT_FALSE(sync());
}

TEST(AdapterHardwarePart, BenchFileOptions) {
  std::string error;
  auto bench = Bench::Parse(
      "adapter serial=20030003 type=4 aux=1 vtarget=3000 load=100 firmware=none\n"
      "adapter serial=20050005 type=6\n",
      &error);
  ASSERT_TRUE(bench) << error;
  AdapterHardware& a = bench->adapter(0).Part<AdapterHardware>();
  EXPECT_TRUE(a.identity.auxChannel());
  EXPECT_EQ(a.supply.VoltageMv(0), 3000);
  // The load is in ohms: 3000 mV over 100 ohms is 30 mA.
  EXPECT_DOUBLE_EQ(a.supply.CurrentMa(0), 30.0);
  EXPECT_EQ(a.memory.FirmwareId(), 0);
  AdapterHardware& b = bench->adapter(1).Part<AdapterHardware>();
  EXPECT_FALSE(b.identity.auxChannel());
  // With no firmware option on the line, the adapter starts with firmware already running, unlike
  // the first one with firmware=none.
  EXPECT_EQ(b.memory.FirmwareId(), 139);  // the current firmware, configuration 1

  // A serial number the adapter's information bytes cannot hold.
  EXPECT_FALSE(Bench::Parse("adapter serial=20008192 type=4\n", &error));
  EXPECT_NE(error.find("does not fit"), std::string::npos);
}

// An older adapter loses its firmware with the power, so its ID falls from 141 to 0. A newer one
// keeps the flash image and loses only what was in RAM.
TEST(AdapterHardwarePart, PowerCycleLosesRamButKeepsTheSerialText) {
  std::string error;
  auto bench =
      Bench::Parse("adapter serial=20040004 type=5\nadapter serial=20041234 type=8\n", &error);
  ASSERT_TRUE(bench) << error;
  Adapter& older = bench->adapter(0);
  const uint8_t text[10] = {'2', '0', '0', '4', '0', '0', '0', '5', ' ', ' '};
  older.Part<AdapterHardware>().identity.SetSerialText(text);
  EXPECT_EQ(older.Part<AdapterHardware>().memory.FirmwareId(), 141);
  older.PowerCycle();
  EXPECT_EQ(older.Part<AdapterHardware>().memory.FirmwareId(), 0);
  // The text set before the power cycle wins over the bench file's 20040004, so SerialString
  // follows the stored text.
  EXPECT_EQ(older.SerialString(), "20040005");

  Adapter& newer = bench->adapter(1);
  EXPECT_EQ(newer.Part<AdapterHardware>().boot->FirmwareIdWord(1), 0xA521);
  newer.PowerCycle();
  EXPECT_EQ(newer.Part<AdapterHardware>().boot->FirmwareIdWord(0), 0xC111);
  EXPECT_EQ(newer.Part<AdapterHardware>().boot->FirmwareIdWord(1), 0);
}

}  // namespace
}  // namespace sim
