// The bench's timing model: USB frames and their 19 packets shared by the
// adapters of one bus, a request and its reply each waiting for a frame,
// debug bytes at exactly 8 clocks, the chips' flash times by family, and
// the optimistic model beside the realistic one.
#include "sim/timing/timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/adapter_firmware.h"
#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"

namespace {

using sim::timing::Model;
using Bytes = std::vector<uint8_t>;

TEST(UsbBus, TransfersMoveInFramesAtMost19PacketsEach) {
  struct Case {
    const char* what;
    uint64_t queuedUs, readyUs;
    size_t bytes;
    uint64_t doneUs;
  };
  const Case cases[] = {
      {"queued at a frame start", 0, 0, 64, 52},
      {"queued within a frame: waits for the next", 1, 0, 64, 1052},
      {"the adapter busy: taken once it is ready", 0, 500, 64, 552},
      {"ready too late for the frame's last packet time", 0, 950, 64, 1052},
      {"a zero-length packet takes a slot", 0, 0, 0, 52},
      {"19 packets fill a frame", 0, 0, 19 * 64, 988},
      {"the 20th goes into the next frame", 0, 0, 20 * 64, 1052},
      {"the longest transfer, 1343 bytes: 21 packets", 3000, 0, 1343, 4104},
  };
  for (const Case& c : cases) {
    sim::timing::UsbBus bus;  // a bus of its own: frames start empty
    EXPECT_EQ(bus.Transfer(c.queuedUs, c.readyUs, c.bytes), c.doneUs) << c.what;
  }
}

TEST(UsbBus, TheOptimisticModelChargesAFlatCostWithoutFrames) {
  sim::timing::UsbBus bus;
  bus.SetModel(Model::kOptimistic);
  EXPECT_EQ(bus.Transfer(1, 0, 64), 1u + 250 + 50);
  EXPECT_EQ(bus.Transfer(0, 400, 20 * 64), 400u + 250 + 20 * 50);
  EXPECT_EQ(bus.PacketsInFrame(0), 0);
}

struct Fixture {
  sim::Bench bench;
  std::vector<sim::Adapter*> adapters;
  int sequence = 0;

  explicit Fixture(int count, Model model = Model::kRealistic) {
    bench.SetTimingModel(model);
    for (int i = 0; i < count; ++i) {
      sim::AdapterConfig c;
      c.type = 8;
      c.serial = 20041000 + i;
      adapters.push_back(&bench.AddAdapter(c));
    }
  }
  // A transfer of `packets` packets (each a reply filler command, the
  // first asking for a reply when `reply`), queued at `atUs` on adapter i;
  // returns when it is done.
  uint64_t Out(size_t i, int packets, uint64_t atUs, bool reply = false) {
    Bytes data;
    for (int p = 0; p < packets; ++p) {
      uint8_t header = static_cast<uint8_t>(protocol::kHeaderBase | (sequence++ & 15));
      if (p + 1 < packets) header |= protocol::kHeaderMore;
      if (p == 0 && reply) header |= protocol::kHeaderReply;
      data.resize(64 * p);
      data.push_back(header);
      data.push_back(protocol::ADP_REPLY);
    }
    data.resize(64 * packets, 0);  // the end byte lands in the last slot's padding
    uint64_t done = 0;
    EXPECT_EQ(adapters[i]->Out(data.data(), data.size(), atUs, &done), sim::WireResult::kOk);
    return done;
  }
  uint64_t In(size_t i, uint64_t atUs) {
    uint8_t reply[64];
    size_t got = 0;
    uint64_t done = 0;
    EXPECT_EQ(adapters[i]->In(reply, sizeof reply, &got, atUs, 500000, &done),
              sim::WireResult::kOk);
    return done;
  }
};

TEST(UsbBus, AdaptersOnOneBusShareTheFramesPackets) {
  // Two adapters that each send a full frame's worth at once: the second
  // finds the frame full and waits for the next one.
  Fixture full(2);
  EXPECT_EQ(full.Out(0, 19, 0), 988u);
  EXPECT_EQ(full.Out(1, 19, 0), 1988u);
  EXPECT_EQ(full.bench.bus().PacketsInFrame(0), 19);
  EXPECT_EQ(full.bench.bus().PacketsInFrame(1), 19);

  // While frames have room, each adapter takes the time it would take alone,
  // whichever reaches the bus first.
  Fixture room(3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(room.Out(i, 5, 0), 260u) << "adapter " << i;
  EXPECT_EQ(room.bench.bus().PacketsInFrame(0), 15);

  // Many adapters at once: 64 packets fill three frames and leave 7 for
  // the fourth; the last transfer ends 4 packets into it.
  Fixture many(16);
  uint64_t last = 0;
  for (size_t i = 0; i < 16; ++i) last = std::max(last, many.Out(i, 4, 0));
  for (uint64_t f = 0; f < 3; ++f) EXPECT_EQ(many.bench.bus().PacketsInFrame(f), 19);
  EXPECT_EQ(many.bench.bus().PacketsInFrame(3), 7);
  EXPECT_EQ(last, 3 * 1000u + 4 * 52u);
}

TEST(UsbBus, ARequestAndItsReplyEachWaitForAFrame) {
  struct Case {
    Model model;
    uint64_t replyDoneUs, nextRequestDoneUs;
  };
  // Realistic: the OUT moves in frame 0 (52 us, then the adapter's packet
  // handling and command), the IN queued after it waits for frame 1, and
  // the next OUT, queued when the reply is in, for frame 2.
  // Optimistic: 300 us for each, one after the other (plus the adapter's
  // 2 us for the command).
  const Case cases[] = {{Model::kRealistic, 1052, 2052},
                        {Model::kOptimistic, 300 + 2 + 300, 300 + 2 + 300 + 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::timing::ModelName(c.model));
    Fixture f(1, c.model);
    const uint64_t sent = f.Out(0, 1, 0, true);
    const uint64_t replied = f.In(0, sent);
    EXPECT_EQ(replied, c.replyDoneUs);
    EXPECT_EQ(f.Out(0, 1, replied), c.nextRequestDoneUs);
  }
}

TEST(DebugInterface, BytesTakeEightClocksWithoutRoundingEachByte) {
  // One transfer of 20 packets, each a raw debug command of 58 bytes, at
  // each interface clock: the adapter's work from the end of the transfer
  // until it is ready for the next.
  struct Case {
    Model model;
    uint32_t khz;
    uint64_t workUs;
  };
  // Realistic: 20 packets of 10 us and 20 commands of 2 us (240 us), and
  // 1160 bytes of 1 us turnaround and 8 clocks: at 8 MHz 2 us a byte, at
  // 3 MHz 3.667 us (4253.7 us in all, where whole microseconds a byte would
  // give 4640), at 1 MHz 9 us.
  // Optimistic: 20 commands of 2 us, bytes of 8 clocks rounded up to whole
  // microseconds plus 1 us: 2, 4 and 9 us.
  const Case cases[] = {
      {Model::kRealistic, 8000, 240 + 2320},  {Model::kRealistic, 3000, 240 + 4253},
      {Model::kRealistic, 1000, 240 + 10440}, {Model::kOptimistic, 8000, 40 + 2320},
      {Model::kOptimistic, 3000, 40 + 4640},  {Model::kOptimistic, 1000, 40 + 10440},
  };
  constexpr int kPackets = 20, kBytesPerPacket = 58;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(sim::timing::ModelName(c.model)) + " " + std::to_string(c.khz));
    Fixture f(1, c.model);
    sim::Adapter& a = *f.adapters[0];
    a.Part<sim::AdapterHardware>().clock.kHz = static_cast<int>(c.khz);
    // The debug port attached (69, 64) in a transfer of its own.
    const uint8_t attach[] = {protocol::kHeaderBase | 0x0F, 69, protocol::ADP_DEBUG_PORT, 0};
    uint64_t done = 0;
    ASSERT_EQ(a.Out(attach, sizeof attach, 0, &done), sim::WireResult::kOk);
    Bytes data;
    for (int p = 0; p < kPackets; ++p) {
      data.resize(64 * p);
      uint8_t header = static_cast<uint8_t>(protocol::kHeaderBase | (p & 15));
      if (p + 1 < kPackets) header |= protocol::kHeaderMore;
      data.insert(data.end(), {header, protocol::ADP_DBG_RAW, kBytesPerPacket});
      data.resize(data.size() + kBytesPerPacket, 0x5A);
    }
    data.resize(64 * kPackets, 0);
    ASSERT_EQ(a.Out(data.data(), data.size(), 1000, &done), sim::WireResult::kOk);
    EXPECT_EQ(a.ReadyAtUs() - done, c.workUs);
    EXPECT_TRUE(a.Breaches().empty());
  }
}

TEST(DebugInterface, AnOlderAdapterClocksAtItsFirmwareConfigurationsRate) {
  using protocol::OldFirmwareTableId;
  struct Case {
    const char* line;
    int loadTable;  // an OldFirmwareTableId loaded after the start, or -1
    uint32_t khz;
  };
  const Case cases[] = {
      {"adapter serial=20040004 type=5 firmware=current", -1, 3000},
      {"adapter serial=20040004 type=5 firmware=none", -1, 1000},
      {"adapter serial=20040004 type=5 firmware=none",
       static_cast<int>(OldFirmwareTableId::kType5Config2), 1000},
      {"adapter serial=20040004 type=5 firmware=none",
       static_cast<int>(OldFirmwareTableId::kType5Config1), 3000},
      {"adapter serial=20030003 type=4 firmware=none",
       static_cast<int>(OldFirmwareTableId::kType4Config2), 1000},
      {"adapter serial=20060006 type=6 firmware=none",
       static_cast<int>(OldFirmwareTableId::kType6Config1), 3000},
  };
  for (const Case& c : cases) {
    std::string error;
    auto bench = sim::Bench::Parse(c.line, &error);
    ASSERT_TRUE(bench) << c.line << ": " << error;
    sim::Adapter& a = bench->adapter(0);
    if (c.loadTable >= 0) {
      a.Part<sim::AdapterHardware>().memory.Load(
          protocol::OldFirmwareTable(static_cast<OldFirmwareTableId>(c.loadTable)));
    }
    EXPECT_EQ(a.Part<sim::TargetPort>().clockKhz(), c.khz) << c.line << " table " << c.loadTable;
  }
}

TEST(ChipFlash, EachFamilyTakesItsDataSheetsTimes) {
  struct Case {
    const char* chip;
    uint64_t wordWriteUs, pageEraseUs, chipEraseUs;
  };
  const Case cases[] = {
      {"CC1110F32", 20, 20000, 20000},  {"CC2511F32", 20, 20000, 20000},
      {"CC2430F128", 20, 20000, 200000}, {"CC2431F64", 20, 20000, 200000},
      {"CC2530F256", 20, 20000, 20000}, {"CC2533F96", 20, 20000, 20000},
      {"CC2541F256", 20, 20000, 20000}, {"CC2545", 20, 20000, 20000},
  };
  for (const Case& c : cases) {
    const sim::cc::ChipFigures* chip = sim::cc::FindChip(c.chip);
    ASSERT_NE(chip, nullptr) << c.chip;
    const sim::timing::FlashTimes& t = sim::cc::FlashTimesOf(*chip);
    EXPECT_EQ(t.wordWriteUs, c.wordWriteUs) << c.chip;
    EXPECT_EQ(t.pageEraseUs, c.pageEraseUs) << c.chip;
    EXPECT_EQ(t.chipEraseUs, c.chipEraseUs) << c.chip;
  }
}

TEST(BenchTiming, TheBenchFileChoosesTheModel) {
  struct Case {
    const char* text;
    bool valid;
    Model model;
  };
  const Case cases[] = {
      {"adapter serial=20041234\n", true, Model::kRealistic},
      {"timing model=optimistic\nadapter serial=20041234\n", true, Model::kOptimistic},
      {"timing model=realistic\n", true, Model::kRealistic},
      {"timing model=fast\n", false, Model::kRealistic},
      {"timing\n", false, Model::kRealistic},
      {"timing speed=1\n", false, Model::kRealistic},
  };
  for (const Case& c : cases) {
    std::string error;
    auto bench = sim::Bench::Parse(c.text, &error);
    EXPECT_EQ(bench != nullptr, c.valid) << c.text << error;
    if (bench) {
      EXPECT_EQ(bench->timingModel(), c.model) << c.text;
    }
  }
}

}  // namespace
