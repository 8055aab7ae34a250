// Shared by the tests that program the bench's chips through the engine:
// the adapter and its chip, the write procedure and the check of the chip's
// flash against the write image (opening the adapter and the random code
// image come from testsupport/engine_session.h).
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
#include "testsupport/bench_session.h"
#include "testsupport/engine_session.h"

// A newer adapter (type 8) on `bench` whose target port carries a CC chip
// of `figures`, powered by the target's own 3.3 V; no chip when `attach`
// is false (an empty socket).
struct CcAdapter {
  sim::Adapter* adapter = nullptr;
  sim::cc::CcChip* chip = nullptr;
};
inline CcAdapter AddCcAdapter(sim::Bench& bench, const sim::cc::ChipFigures& figures,
                              const sim::cc::ChipFaults& faults = {}, bool attach = true) {
  CcAdapter made;
  made.adapter = &testsupport::Add_Cc_Target(
      bench,
      {.chip = attach ? figures.name : nullptr, .model = 8, .firmware = "current",
       .serial = 20041234, .ownSupplyMv = 3300},
      faults);
  made.chip = made.adapter->Part<sim::TargetPort>().chip();
  return made;
}

using testsupport::LoadRandomCodeImage;
using testsupport::OpenAdapterAndSelect;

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
    const uint8_t want = g_code.writeMask[a] ? g_code.writeImage.data[a] : 0xFF;
    ASSERT_EQ(flash[a], want) << "at " << a;
  }
}
