// What the gang operations put on the wire, recorded between the link and
// the bench: the wait and delay counts of a page write, reply sizes, and
// the direct-RAM reads of a whole 256-byte space.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "apilib/tests/ops/ops_bench.h"
#include "platform/usb/usb.h"
#include "protocol/opcodes.h"

namespace {

using opstest::Targets;
using platform::usb::Backend;
using platform::usb::Device;
using platform::usb::DeviceInfo;

struct Wire {
  std::vector<std::vector<uint8_t>> outs;
  std::vector<size_t> ins;  // bytes of each reply
};

class RecordingDevice final : public Device {
 public:
  RecordingDevice(std::unique_ptr<Device> inner, Wire& wire)
      : inner_(std::move(inner)), wire_(wire) {}
  int BulkOut(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent,
              unsigned timeoutMs) override {
    wire_.outs.emplace_back(data, data + length);
    return inner_->BulkOut(endpoint, data, length, sent, timeoutMs);
  }
  int BulkIn(uint8_t endpoint, uint8_t* data, size_t length, size_t* received,
             unsigned timeoutMs) override {
    const int r = inner_->BulkIn(endpoint, data, length, received, timeoutMs);
    wire_.ins.push_back(*received);
    return r;
  }
  int ClearHalt(uint8_t endpoint) override { return inner_->ClearHalt(endpoint); }
  int Reset() override { return inner_->Reset(); }

 private:
  std::unique_ptr<Device> inner_;
  Wire& wire_;
};

class RecordingBackend final : public Backend {
 public:
  RecordingBackend(Backend& inner, Wire& wire) : inner_(inner), wire_(wire) {}
  const char* Name() const override { return "recording"; }
  int List(std::vector<DeviceInfo>* devices) override { return inner_.List(devices); }
  int Open(const DeviceInfo& info, std::unique_ptr<Device>* device) override {
    std::unique_ptr<Device> inner;
    const int r = inner_.Open(info, &inner);
    if (r == 0) *device = std::make_unique<RecordingDevice>(std::move(inner), wire_);
    return r;
  }

 private:
  Backend& inner_;
  Wire& wire_;
};

class GangWire : public opstest::OpsBench {
 public:
  void StartRecorded(bool gang = true) {
    // The bench goes in place first; the recorder sits in front of it.
    ASSERT_TRUE(ParseBench(std::string(gang ? opstest::kGangAdapter : opstest::kSingleAdapter) +
                           "\n" + Targets(gang ? 6 : 1, "CC2530F256")));
    recorder_ = std::make_unique<RecordingBackend>(platform::usb::CurrentBackend(), wire_);
    scopedRecorder_ = std::make_unique<platform::usb::ScopedBackend>(*recorder_);
    Engine_Set_Edition(kSingleEdition);
    Api_Ops_Use(gang);
    ASSERT_NO_FATAL_FAILURE(testsupport::OpenAdapterAsLibrary(Devtable_Find_By_Name("CC2530F256")));
    g_setup.PowerFromPODEnable = 1;
    g_setup.TargetsEnableMask = kAllTargets;
  }
  void TearDown() override {
    Link_Close();
    scopedRecorder_.reset();
    recorder_.reset();
    OpsBench::TearDown();
  }

  // The 16-bit counts that follow the wait command with the halted-status
  // spec, and those of the delay commands, in the OUT transfers from `from`.
  void Counts(size_t from, std::vector<int>* waits, std::vector<int>* delays) {
    for (size_t k = from; k < wire_.outs.size(); ++k) {
      const auto& o = wire_.outs[k];
      for (size_t i = 0; i + 3 < o.size(); ++i) {
        if (o[i] == protocol::ADP_WAIT_LINE && o[i + 1] == 0x85)
          waits->push_back(o[i + 2] << 8 | o[i + 3]);
        if (o[i] == protocol::ADP_DELAY && i + 3 < o.size() && o[i + 3] == protocol::ADP_WAIT_LINE)
          delays->push_back(o[i + 1] << 8 | o[i + 2]);
      }
    }
  }

  Wire wire_;
  std::unique_ptr<RecordingBackend> recorder_;
  std::unique_ptr<platform::usb::ScopedBackend> scopedRecorder_;
};

// A 32 KB copy of the data buffer to flash: every 64-byte piece waits for
// its own 16 words, never for the whole copy.
TEST_F(GangWire, PageWriteWaitsPerPiece) {
  StartRecorded();
  ASSERT_EQ(Api_Run_Operation(kOpOpenTarget), 1);
  for (int32_t a = 0; a < 0x8000; ++a) g_apiDataBuffer[a] = static_cast<uint8_t>(0x10 + (a & 0x3F));
  const size_t from = wire_.outs.size();
  ASSERT_EQ(Api_Copy_To_Flash(0, 0x8000, false), 1);
  std::vector<int> waits, delays;
  Counts(from, &waits, &delays);
  ASSERT_EQ(waits.size(), 0x8000u / 64);
  // 16 words: (16 * 60 + 100) us in steps of 22 us, and 16 * 18 + 100 us.
  EXPECT_TRUE(std::all_of(waits.begin(), waits.end(), [](int c) { return c == 1060 / 22 + 1; }));
  EXPECT_FALSE(delays.empty());
  EXPECT_TRUE(std::all_of(delays.begin(), delays.end(), [](int c) { return c <= 0xFFFF && c < 400; }));
  for (int p = 1; p <= 6; ++p) {
    EXPECT_TRUE(std::equal(g_apiDataBuffer, g_apiDataBuffer + 0x8000, Flash(p).begin())) << p;
  }
}

// The whole direct RAM of six targets, and a full read operation: no reply
// is longer than 16 packets.
TEST_F(GangWire, RepliesStayWithinSixteenPackets) {
  StartRecorded();
  ASSERT_EQ(Api_Run_Operation(kOpOpenTarget), 1);
  const size_t from = wire_.ins.size();
  ASSERT_EQ(Api_Read_Memory(false, 0, 256), 1);
  LoadCode(0x4000);
  ASSERT_EQ(Api_Run_Operation(kOpAutoProgram), 1);
  ASSERT_EQ(Api_Run_Operation(kOpRead), 1);
  ASSERT_GT(wire_.ins.size(), from);
  EXPECT_LE(*std::max_element(wire_.ins.begin() + static_cast<long>(from), wire_.ins.end()),
            16u * 64u);
}

// The single-target build reads 896 bytes a command: a reply of 15
// packets, never more than 16.
TEST_F(GangWire, SingleReadsTakeLongerPieces) {
  StartRecorded(false);
  for (int32_t a = 0; a < 0x4000; ++a) Flash(1)[a] = static_cast<uint8_t>(a * 5);
  const size_t from = wire_.ins.size();
  ASSERT_EQ(Api_Run_Operation(kOpRead), 1);
  const size_t longest =
      *std::max_element(wire_.ins.begin() + static_cast<long>(from), wire_.ins.end());
  EXPECT_GT(longest, 896u);
  EXPECT_LE(longest, 16u * 64u);
  EXPECT_TRUE(std::equal(Flash(1).begin(), Flash(1).begin() + 0x4000, g_code.readBack));
}

// The gang entry's pin set-up goes out in one transfer, supply 2 off among
// it and line E low after the port attach; the supply comes on after it,
// before the targets are entered.
TEST_F(GangWire, GangEntrySetsUpItsPinsThenSwitchesTheSupplyOn) {
  StartRecorded();
  const std::vector<uint8_t> pins = {
      protocol::ADP_RESET_RELEASED, protocol::ADP_IO_C_LOW,       protocol::ADP_DEBUG_CLOCK_LOW,
      protocol::ADP_IO_D_LOW,       protocol::ADP_IO_B_HIGH,      protocol::ADP_SUPPLY2_OFF,
      protocol::ADP_DEBUG_ATTACH_1, protocol::ADP_DEBUG_ATTACH_2, protocol::ADP_IO_E_LOW};
  const size_t from = wire_.outs.size();
  ASSERT_EQ(Api_Run_Operation(kOpOpenTarget), 1);
  EXPECT_EQ(Passed(), 0x3F);
  size_t setUp = wire_.outs.size();
  for (size_t k = from; k < wire_.outs.size() && setUp == wire_.outs.size(); ++k) {
    const auto& o = wire_.outs[k];
    if (std::search(o.begin(), o.end(), pins.begin(), pins.end()) != o.end()) setUp = k;
  }
  ASSERT_LT(setUp, wire_.outs.size());
  // Supply 1 on, supply 2 off: the supply from the adapter.
  const std::vector<uint8_t> supplyOn = {protocol::ADP_SUPPLY_OFF + 1, protocol::ADP_SUPPLY2_OFF};
  bool onAfter = false;
  for (size_t k = setUp + 1; k < wire_.outs.size() && k <= setUp + 4 && !onAfter; ++k) {
    const auto& o = wire_.outs[k];
    onAfter = std::search(o.begin(), o.end(), supplyOn.begin(), supplyOn.end()) != o.end();
  }
  EXPECT_TRUE(onAfter);
  EXPECT_TRUE(Supply().on());
}

// The single-target build writes a newer chip's flash 256 bytes a run of
// the write routine: one halted-status wait for each.
TEST_F(GangWire, SingleNewerChipWritesPiecesOf256) {
  StartRecorded(false);
  ASSERT_EQ(Api_Run_Operation(kOpOpenTarget), 1);
  for (int32_t a = 0; a < 0x800; ++a) g_apiDataBuffer[a] = static_cast<uint8_t>(a * 3 + 1);
  const size_t from = wire_.outs.size();
  ASSERT_EQ(Api_Copy_To_Flash(0, 0x800, false), 1);
  size_t waits = 0;
  for (size_t k = from; k < wire_.outs.size(); ++k) {
    const auto& o = wire_.outs[k];
    for (size_t i = 0; i + 4 < o.size(); ++i) {
      const bool mask = o[i + 1] != 0 && (o[i + 1] & (o[i + 1] - 1)) == 0;
      if (o[i] == protocol::ADP_WAIT_LINE && mask && (o[i + 2] == 0 || o[i + 2] == 0xFF)) ++waits;
    }
  }
  EXPECT_EQ(waits, 0x800u / 256);
  EXPECT_TRUE(std::equal(g_apiDataBuffer, g_apiDataBuffer + 0x800, Flash(1).begin()));
}

}  // namespace
