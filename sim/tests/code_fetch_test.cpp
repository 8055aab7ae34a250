// A running CPU fetches its instructions a CODE page at a time from the
// chip's memories: every page the chip hands out reads as ReadCode() does
// under every memory map, and a program that remaps the page it runs in
// goes on from the new memory at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/tests/cc_debug_host.h"

namespace sim::cc {
namespace {

using testing::DebugHost;

struct Map {
  const char* name;
  uint8_t memctr, fmap, config;
};

TEST(CodeFetch, EveryPageHandedOutReadsAsReadCode) {
  const std::vector<Map> maps = {
      {"reset map", 0x00, 0x01, 0x00},
      {"newer: RAM over CODE 8000h, bank 3", 0x08, 0x03, 0x00},
      {"newer: bank 7", 0x00, 0x07, 0x00},
      {"older: RAM over CODE, bank 1", 0x50, 0x01, 0x00},
      {"older: bank 3", 0x30, 0x01, 0x00},
      {"older: information page", 0x10, 0x01, 0x01},
  };
  for (const char* part : {"CC2530F256", "CC2533F96", "CC2430F128", "CC2510F8", "CC1110F32"}) {
    CcChip chip(*FindChip(part));
    DebugHost host(chip);
    host.PowerAndEnter();
    auto& flash = chip.Flash().main;
    for (size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    for (size_t i = 0; i < chip.Flash().info.size(); ++i)
      chip.Flash().info[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < chip.Sram().size(); ++i)
      chip.Sram()[i] = static_cast<uint8_t>(i * 5 + (i >> 8) + 3);
    for (const Map& m : maps) {
      SCOPED_TRACE(std::string(part) + ", " + m.name);
      host.Cmd({0x1D, m.config});  // WR_CONFIG
      chip.Cpu().Sfr(reg::kMemctr) = m.memctr;
      chip.Cpu().Sfr(reg::kFmap) = m.fmap;
      int pages = 0;
      for (int page = 0; page < 256; ++page) {
        const uint8_t* bytes = chip.CodePage(static_cast<uint8_t>(page));
        if (!bytes) continue;
        ++pages;
        for (int i = 0; i < 256; ++i) {
          const uint16_t addr = static_cast<uint16_t>(page << 8 | i);
          ASSERT_EQ(bytes[i], chip.ReadCode(addr)) << "CODE " << addr;
        }
      }
      EXPECT_GE(pages, 32);  // at least the first 8 KB of flash or its information page
    }
  }
}

TEST(CodeFetch, ARunThatRemapsItsOwnPageGoesOnFromTheNewMemory) {
  CcChip chip(*FindChip("CC2530F256"));
  DebugHost host(chip);
  host.PowerAndEnter();
  // Flash bank 1 behind CODE 8000h: MOV A,#42h; TRAP after the first
  // instruction's three bytes.
  auto& flash = chip.Flash().main;
  flash[0x8003] = 0x74;
  flash[0x8004] = 0x42;
  flash[0x8005] = 0xA5;
  // RAM over CODE 8000h: MOV MEMCTR,#00h (the RAM leaves CODE); TRAP.
  host.WriteXdata(0x0000, {0x75, 0xC7, 0x00, 0xA5});
  host.WriteSfr(reg::kFmap, 0x01);
  host.WriteSfr(reg::kMemctr, 0x08);
  host.Instr({0xE4});  // CLR A
  host.RunFrom(0x8000);
  ASSERT_TRUE(host.WaitHalted(1000));
  EXPECT_EQ(host.Instr({0xE5, 0xE0}), 0x42);  // MOV A,ACC
}

}  // namespace
}  // namespace sim::cc
