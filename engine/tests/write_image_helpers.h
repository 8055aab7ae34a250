// Shared by the tests that program the bench's chips through the engine:
// opening the adapter, a random code image, the write procedure and the
// check of the chip's flash against the write image.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/loops.h"
#include "protocol/cc85xx.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"

// A newer adapter (type 8) on `bench` whose target port carries a CC chip
// of `figures`, powered by the target's own 3.3 V; no chip when `attach`
// is false (an empty socket).
struct CcAdapter {
  sim::Adapter* adapter = nullptr;
  sim::cc::CcChip* chip = nullptr;
};
inline CcAdapter AddCcAdapter(sim::Bench& bench, const sim::cc::ChipFigures& figures,
                              const sim::cc::ChipFaults& faults = {}, bool attach = true) {
  sim::AdapterConfig config;
  config.type = 8;
  config.serial = 20041234;
  CcAdapter made;
  made.adapter = &bench.AddAdapter(config);
  sim::TargetPort& port = made.adapter->Part<sim::TargetPort>();
  port.ownSupplyMv = 3300;
  if (attach) {
    port.Attach(std::make_unique<sim::cc::CcChip>(figures, faults));
    made.chip = port.chip();
  }
  return made;
}

// Opens the bench's first adapter through the link, as a programming run
// does, and selects device record `record` with an empty code image.
inline void OpenAdapterAndSelect(int hwVersion, int32_t record) {
  Link_Construct();
  ASSERT_EQ(Link_Open_Adapter(-1), 1);
  ASSERT_EQ(Link_Open_Adapter(0), 1);
  g_link.hwVersion = hwVersion;
  Setup_Reset_Defaults();
  g_setup.SelectedProcessorIndex = record;
  ASSERT_GT(Devtable_Select(), 0);
  Code_Clear_Main_Image();
}

// Random bytes over `fraction` of the flash (1.0: all of it), in runs of up
// to `maxRun` bytes that start and end anywhere.
inline void LoadRandomCodeImage(double fraction, uint32_t seed, int32_t maxRun = 700) {
  std::mt19937 random(seed);
  const int32_t size = g_flashEnd + 1;
  for (int32_t a = 0; a < size;) {
    const int32_t run = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(maxRun));
    const bool keep = fraction >= 1.0 || (random() % 1000) < fraction * 1000;
    for (int32_t i = a; keep && i < std::min(a + run, size); ++i) {
      Code_Image_Put(g_codeImage, i, static_cast<uint8_t>(random()));
    }
    a += run;
  }
  g_codeLoaded = 1;
}

// A CC85xx image of `length` bytes with its length word and its CRC behind
// it, as a build writes it, into `image` at the start of the flash.
inline void BuildBootImage(CodeImage& image, uint32_t length, uint8_t seed) {
  namespace cc = protocol::cc85xx;
  std::vector<uint8_t> bytes(length + 4);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * seed + (i >> 7));
  for (int k = 0; k < 4; ++k) bytes[0x1C + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
  const uint32_t crc = cc::Crc32(bytes.data(), length);
  for (int k = 0; k < 4; ++k) bytes[length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    Code_Image_Put(image, cc::kFlashStart + i, bytes[i]);
  }
}

// Builds the write image and masks, erases as the setup says, writes.
inline int32_t ProgramWriteImage() {
  int32_t r = Code_Build_Masks(1, 0);
  if (r != 1) return r;
  r = Tgt_Erase_Pages();
  if (r != 1) return r;
  return Tgt_Write_Range(0, g_flashEnd + 1);
}

// The chip's flash equals the write image where it is selected and is
// blank elsewhere.
inline void ExpectFlashIsWriteImage(const std::vector<uint8_t>& flash) {
  for (int32_t a = 0; a <= g_flashEnd; ++a) {
    const uint8_t want = g_writeMask[a] ? g_writeImage.data[a] : 0xFF;
    ASSERT_EQ(flash[a], want) << "at " << a;
  }
}
