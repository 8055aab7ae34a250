// The link's row of the target-access table on the simulated bench: each
// field puts the same bytes on the wire as the debug-interface function it
// stands for and gives that function's answer as the record of one target.
#include "engine/ccdebug/access_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/target_state.h"
#include "engine/tests/access_cases.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace {

using accesstest::Combo;
using accesstest::Of;
using accesstest::Read;
using accesstest::ReadRecord;
using accesstest::Results;
using accesstest::Send;
const TargetAccess& kRow = kLinkAccess;

// Each test runs once for each of these benches. The last value is where the fixture and the cases
// write XDATA, so it must be RAM on that chip.
const Combo kCombos[] = {
    {"type8_CC2530F32", "adapter serial=20041234 type=8 vtarget=3300", "CC2530F32", 0x0200},
    {"type4_CC2430F32", "adapter serial=20030003 type=4 vtarget=3300", "CC2430F32", 0xF200},
};

// The flash that holds random bytes; the rest (the lock bits of the newer
// chips among it) stays erased.
constexpr int32_t kCodeBytes = 0x4000;

// A byte answer of the old form (-1 for none) as a record of one.
Results OfByte(int32_t byte) {
  // The zeros after byte 0 match the zeroed record that ReadRecord(0, ...) starts from: 0x5C
  // becomes 1, 0x5C and zeros, and -1 becomes a lone 0, the form ReadRecord gives a read that
  // returned 0.
  TargetBytes record{};
  record[0] = static_cast<uint8_t>(byte);
  return byte < 0 ? Results{0} : Of(1, record);
}

// Owns one bench at a time. ExpectFieldsAsFunctions starts and stops it twice for each case,
// through Fresh; a test may also call Start itself and leave the closing to TearDown.
class LinkAccess : public ::testing::TestWithParam<Combo> {
 protected:
  void TearDown() override {
    Stop();
    Setup_Reset_Defaults();
  }

  // A fresh bench of the combination: random code in the flash, the chip
  // connected, and RAM 0x38.. and XDATA RAM holding known bytes.
  void Start() {
    const Combo& c = GetParam();
    std::string error;
    bench_ =
        sim::Bench::Parse(std::string(c.adapter) + "\ntarget port=1 chip=" + c.chip + "\n", &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    // The fixed seed gives both runs of a case the same flash and RAM contents. With other bytes
    // in the second run, the read cases would differ although function and field agree.
    std::mt19937 random(39);
    std::vector<uint8_t>& flash = Chip()->Flash().main;
    for (int32_t a = 0; a < kCodeBytes; ++a) flash[a] = static_cast<uint8_t>(random());
    const int32_t record = Devtable_Find_By_Name(c.chip);
    ASSERT_GT(record, 0);
    OpenAdapterAndSelect(bench_->adapter(0).hwVersion(), record);
    ASSERT_EQ(Tgt_Connect(), 1);
    uint8_t known[0x140];
    for (int32_t i = 0; i < 0x140; ++i) known[i] = static_cast<uint8_t>(random());
    // The first 0x40 known bytes fill RAM 0x38 to 0x77, just the range the readData case reads;
    // all 0x140 go to XDATA, which covers its cases up to x + 0x13F.
    ASSERT_EQ(Tgt_Dbg_Write_Data_Flush(0x38, known, 0x40), 1);
    ASSERT_EQ(Tgt_Dbg_Write_Xdata(c.xdataRam, known, 0x140), 1);
  }
  void Stop() {
    // Makes a second call harmless: after a case has closed its bench, TearDown comes here again
    // and finds nothing to do.
    if (!bench_) return;
    // The link closes while its bench is still installed, and the breaches are read last, so a
    // rule broken by the closing itself is reported too.
    Link_Close();
    scoped_.reset();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    bench_.reset();
  }
  // The lambdas look up bench_ when they are called, so the clock read is that of the bench the
  // latest start made. They hold this and must not outlive the fixture.
  accesstest::Bench Fresh() {
    return {[this] { Start(); }, [this] { return bench_->clock().NowUs(); }, [this] { Stop(); }};
  }

  // Points into the current bench, so it must be fetched again after each Start.
  sim::cc::CcChip* Chip() { return bench_->adapter(0).Part<sim::TargetPort>().chip(); }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
};

// Compares each field with its function in wire bytes, results and time. The two cases marked
// false run past an end (0xF0 + 17 = 0x101, 0xFFF0 + 17 = 0x10001) and must be refused without
// queuing anything.
TEST_P(LinkAccess, EveryFieldSendsAndAnswersAsItsFunction) {
  const int32_t x = GetParam().xdataRam;
  std::vector<uint8_t> data(120);
  // The factor 0x31 is odd, so the 120 bytes all differ (5, 0x36, 0x67, ... with wrap at 256) and
  // a field that starts at a wrong offset shows on the wire.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x31 * i + 5);
  const uint8_t movxRead = 0xE0;
  accesstest::ExpectFieldsAsFunctions(
      Fresh(),
      {
          {"writeData in two pieces",
           [&] { return Results{Tgt_Dbg_Write_Data(0x38, data.data(), 64)}; },
           [&] { return Results{kRow.writeData(0x38, data.data(), 64)}; }},
          {"writeData past the page",
           [&] { return Results{Tgt_Dbg_Write_Data(0xF0, data.data(), 17)}; },
           [&] { return Results{kRow.writeData(0xF0, data.data(), 17)}; }, false},
          {"writeDataEach", [&] { return Results{Tgt_Dbg_Write_Data(0x40, data.data() + 2, 5)}; },
           [&] { return Results{kRow.writeDataEach(0x40, 2, data.data(), 5)}; }},
          {"writeXdata in three pieces",
           [&] { return Results{Tgt_Dbg_Write_Xdata(x, data.data(), 120)}; },
           [&] { return Results{kRow.writeXdata(x, data.data(), 120)}; }},
          {"writeXdata past the end",
           [&] { return Results{Tgt_Dbg_Write_Xdata(0xFFF0, data.data(), 17)}; },
           [&] { return Results{kRow.writeXdata(0xFFF0, data.data(), 17)}; }, false},
          {"writeXdataEach",
           [&] { return Results{Tgt_Dbg_Write_Xdata(x + 0x100, data.data() + 1, 60)}; },
           [&] { return Results{kRow.writeXdataEach(x + 0x100, 1, data.data(), 60)}; }},
          {"writeXdataByte", [&] { return Send([&] { Tgt_Dbg_Write_Xdata_Byte(x + 3, 0xA5); }); },
           [&] { return Send([&] { EXPECT_EQ(kRow.writeXdataByte(x + 3, 0xA5), 1); }); }},
          {"readData",
           [&] { return Read(64, [](uint8_t* o) { return Tgt_Dbg_Read_Data(0x38, o, 64); }); },
           [&] { return Read(64, [](uint8_t* o) { return kRow.readData(0x38, o, 64); }); }},
          {"readXdata",
           [&] { return Read(120, [x](uint8_t* o) { return Tgt_Dbg_Read_Xdata(x, o, 120); }); },
           [&] { return Read(120, [x](uint8_t* o) { return kRow.readXdata(x, o, 120); }); }},
          {"readCode",
           [&] {
             // Reads 0x0F80 to 0x127F, across the 0x1000 boundary and well inside the part of the
             // flash that holds random bytes.
             return Read(0x300, [](uint8_t* o) { return Tgt_Dbg_Read_Block(0x0F80, o, 0x300); });
           },
           [&] { return Read(0x300, [](uint8_t* o) { return kRow.readCode(0x0F80, o, 0x300); }); }},
          {"readCodeByte", [&] { return OfByte(Tgt_Dbg_Read_Code_Byte_Checked(0x123)); },
           [&] {
             return ReadRecord(0, [](TargetBytes& o) { return kRow.readCodeByte(0x123, o); });
           }},
          {"readXdataByte", [&] { return OfByte(Tgt_Dbg_Read_Xdata_Byte(x + 3)); },
           [&] {
             return ReadRecord(0, [x](TargetBytes& o) { return kRow.readXdataByte(x + 3, o); });
           }},
          // The status record's other bytes are 0, not left as they were.
          {"readStatus", [&] { return OfByte(Tgt_Dbg_Read_Status_Checked()); },
           [&] { return ReadRecord(0xEE, [](TargetBytes& o) { return kRow.readStatus(o); }); }},
          // The XDATA byte read is DPTR set and the instruction's answer.
          {"instrAnswer", [&] { return OfByte(Tgt_Dbg_Read_Xdata_Byte(x + 3)); },
           [&] {
             // Loads DPTR (8051 opcode 0x90) with the address, high byte first: for x = 0x0200 the
             // operands are 0x02 and 0x03.
             Tgt_Dbg_Instr3(0, 0x90, static_cast<uint8_t>((x + 3) >> 8),
                            static_cast<uint8_t>(x + 3));
             // Of takes the record by reference and copies it in its body, after instrAnswer has
             // filled it, so the order in which the arguments are evaluated does not matter.
             TargetBytes out{};
             return Of(kRow.instrAnswer(&movxRead, 1, out), out);
           }},
          {"waitLine", [&] { return Send([] { Adapter_Wait_Line(0x85, 5000); }); },
           [&] { return Send([] { kRow.waitLine(0x85, 5000); }); }},
      });
}

// Checks the row against the chip's real contents. The comparison with the functions would not
// notice a mistake that both sides share.
TEST_P(LinkAccess, AnswersAreTheTargetsOwnInByteZero) {
  Start();
  EXPECT_EQ(kRow.targets, 1);
  EXPECT_EQ(Target_Index(kRow, 5, 0), 5);
  const std::vector<uint8_t>& flash = Chip()->Flash().main;
  std::vector<uint8_t> code(0x300);
  ASSERT_EQ(kRow.readCode(0x0F80, code.data(), 0x300), 1);
  // 0x0F80 + 0x300 = 0x1280 is the end of the range, one past the last byte read.
  EXPECT_EQ(code, std::vector<uint8_t>(flash.begin() + 0x0F80, flash.begin() + 0x1280));

  // Distinct values in every byte show that readCodeByte writes byte 0 and leaves the others as
  // they were.
  TargetBytes record = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  ASSERT_EQ(kRow.readCodeByte(0x1234, record), 1);
  EXPECT_EQ(record, (TargetBytes{flash[0x1234], 0x22, 0x33, 0x44, 0x55, 0x66}));

  const uint8_t ram[5] = {9, 8, 7, 6, 5};
  // Success here is any result but 0, not just 1 as for the reads.
  ASSERT_NE(kRow.writeDataEach(0x50, 0, ram, 5), 0);
  uint8_t back[5] = {};
  ASSERT_EQ(kRow.readData(0x50, back, 5), 1);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(ram, ram + 5));

  const int32_t x = GetParam().xdataRam;
  ASSERT_EQ(kRow.writeXdataByte(x + 7, 0x5C), 1);
  // Sends what the byte write may have left in the queue before the same address is read back.
  Link_Flush(kFlushNow);
  record.fill(0);
  ASSERT_EQ(kRow.readXdataByte(x + 7, record), 1);
  EXPECT_EQ(record[0], 0x5C);

  // Unlike the byte reads, readStatus clears the bytes after the first; the 0xEE filling would
  // show any it left.
  record.fill(0xEE);
  ASSERT_EQ(kRow.readStatus(record), 1);
  EXPECT_EQ(record, (TargetBytes{static_cast<uint8_t>(g_targetStatus), 0, 0, 0, 0, 0}));
  EXPECT_NE(record[0] & 0x20, 0) << "the chip is halted in debug";
}

// The combination's name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Combos, LinkAccess, ::testing::ValuesIn(kCombos),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
