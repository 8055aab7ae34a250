// The gang adapter's row of the target-access table on the simulated bench:
// each field puts the same bytes on the wire as the gang transfer it stands
// for and answers with it, one record per element, a byte per target.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/tests/access_cases.h"
#include "gang/engine/tests/gang_bench.h"

namespace {

using accesstest::Combo;
using accesstest::Of;
using accesstest::Read;
using accesstest::ReadRecord;
using accesstest::Results;
using accesstest::Send;
using gangtest::Targets;
// Checks the gang row's fields on six simulated targets of one chip, in three parameterized tests.
// The first gives a shared comparison pairs of calls, the named gang function first and the row's
// field second, with callbacks to start, time and stop a bench. The other two call Begin
// themselves, then check answers against the simulated flash, against records they wrote and
// against a narrowed target mask. Begin comes before any transfer, since it connects the targets
// and fills the memory that the reads return.
const TargetAccess& kRow = kGangAccess;

// The last value is the base of the XDATA addresses used below, apart from the write at 0xFFF0.
// Begin fills 0x140 bytes from it, 0x0200 to 0x033F for the first row, which covers the single
// reads at base + 0x105.
const Combo kCombos[] = {
    {"type8_CC2530F32", "adapter serial=20041234 type=8 firmware=gang vtarget=3300", "CC2530F32",
     0x0200},
    {"type5_CC2430F32", "adapter serial=20040018 type=5 firmware=gang vtarget=3300", "CC2430F32",
     0xF200},
};

// The flash that holds random bytes, other ones on each target; the rest
// (the lock bits of the newer chips among it) stays erased.
constexpr int32_t kCodeBytes = 0x4000;

// Begin is a plain method and not SetUp because the comparison starts benches through Fresh; a
// test that works without the comparison has to call Begin first.
class GangAccess : public gangtest::GangBench, public ::testing::WithParamInterface<Combo> {
 protected:
  // A fresh bench of the combination: six targets with random code of
  // their own, connected, RAM 0x38.. and XDATA RAM holding known bytes of
  // their own.
  void Begin() {
    const Combo& c = GetParam();
    Start(Targets(6, c.chip), c.chip, kAllTargets, c.adapter);
    // The fixed seed makes each Begin draw the same bytes, so both calls of a compared pair meet
    // targets with equal contents.
    std::mt19937 random(39);
    for (int p = 1; p <= kGangTargets; ++p) {
      // Flash counts targets from 1, while Gang_Index and the records count them from 0.
      for (int32_t a = 0; a < kCodeBytes; ++a) Flash(p)[a] = static_cast<uint8_t>(random());
    }
    ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
    ASSERT_EQ(g_targetLineBits.activeMask, 0x3F);
    std::vector<uint8_t> known(0x140 * kGangTargets);
    for (uint8_t& b : known) b = static_cast<uint8_t>(random());
    // One buffer serves both writes. RAM takes its first 0x40 records, 0x38 to 0x77, which is the
    // range the readData case reads back; XDATA takes all 0x140.
    ASSERT_EQ(Tgt_Gang_Write_Data_Per_Target_Flush(0x38, 0, known.data(), 0x40), 1);
    ASSERT_EQ(Tgt_Gang_Write_Xdata_Per_Target(c.xdataRam, 0, known.data(), 0x140), 1);
  }

  accesstest::Bench Fresh() {
    // The lambdas hold this fixture's pointer and look up bench_ when called, so they serve only
    // while the fixture lives.
    return {[this] { Begin(); }, [this] { return bench_->clock().NowUs(); }, [this] { Stop(); }};
  }

  // Interleaved records of `count` elements, target t's bytes from seed t.
  static std::vector<uint8_t> Records(int32_t count) {
    std::vector<uint8_t> records(static_cast<size_t>(count) * kGangTargets);
    // The cast keeps the low byte: element 2 of target 3 is 82 + 192 + 3 = 277, stored as 0x15.
    for (int32_t i = 0; i < count; ++i) {
      for (int t = 0; t < kGangTargets; ++t)
        records[Gang_Index(i, t)] = static_cast<uint8_t>(0x29 * i + 0x40 * t + 3);
    }
    return records;
  }
};

TEST_P(GangAccess, EveryFieldSendsAndAnswersAsItsTransfer) {
  const int32_t x = GetParam().xdataRam;
  std::vector<uint8_t> data(120);
  // The odd factor 0x31 gives 120 different bytes, so a byte that is dropped, repeated or swapped
  // changes what is sent.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x31 * i + 5);
  const std::vector<uint8_t> records = Records(60);
  const uint8_t movxRead = 0xE0;
  // The two cases that pass false run one byte over: 0xF0 + 17 is 0x101, past the 256-byte page,
  // and 0xFFF0 + 17 is 0x10001, past the 64 KB space.
  accesstest::ExpectFieldsAsFunctions(
      Fresh(),
      {
          {"writeData in two pieces",
           [&] { return Results{Tgt_Dbg_Write_Data_Gang(0x38, data.data(), 64)}; },
           [&] { return Results{kRow.writeData(0x38, data.data(), 64)}; }},
          {"writeData past the page",
           [&] { return Results{Tgt_Dbg_Write_Data_Gang(0xF0, data.data(), 17)}; },
           [&] { return Results{kRow.writeData(0xF0, data.data(), 17)}; }, false},
          {"writeDataEach",
           [&] { return Results{Tgt_Gang_Write_Data_Per_Target(0x40, 2, records.data(), 9)}; },
           [&] { return Results{kRow.writeDataEach(0x40, 2, records.data(), 9)}; }},
          {"writeXdata in pieces",
           [&] { return Results{Tgt_Dbg_Write_Xdata_Gang(x, data.data(), 120)}; },
           [&] { return Results{kRow.writeXdata(x, data.data(), 120)}; }},
          {"writeXdata past the end",
           [&] { return Results{Tgt_Dbg_Write_Xdata_Gang(0xFFF0, data.data(), 17)}; },
           [&] { return Results{kRow.writeXdata(0xFFF0, data.data(), 17)}; }, false},
          {"writeXdataEach",
           [&] {
             return Results{Tgt_Gang_Write_Xdata_Per_Target(x + 0x100, 1, records.data(), 59)};
           },
           [&] { return Results{kRow.writeXdataEach(x + 0x100, 1, records.data(), 59)}; }},
          {"writeXdataByte", [&] { return Results{Tgt_Dbg_Write_Xdata_Byte_Gang(x + 3, 0xA5)}; },
           [&] { return Results{kRow.writeXdataByte(x + 3, 0xA5)}; }},
          {"readData",
           [&] {
             return Read(64 * kGangTargets,
                         [](uint8_t* o) { return Tgt_Dbg_Read_Data_Gang(0x38, o, 64); });
           },
           [&] {
             return Read(64 * kGangTargets, [](uint8_t* o) { return kRow.readData(0x38, o, 64); });
           }},
          {"readXdata",
           [&] {
             return Read(120 * kGangTargets,
                         [x](uint8_t* o) { return Tgt_Dbg_Read_Xdata_Gang(x, o, 120); });
           },
           [&] {
             return Read(120 * kGangTargets, [x](uint8_t* o) { return kRow.readXdata(x, o, 120); });
           }},
          {"readCode",
           [&] {
             // 0x300 bytes from 0x0F80 end at 0x127F, so the read crosses 0x1000 and stays inside
             // the random code.
             return Read(0x300 * kGangTargets,
                         [](uint8_t* o) { return Tgt_Dbg_Read_Code_Gang(0x0F80, o, 0x300); });
           },
           [&] {
             return Read(0x300 * kGangTargets,
                         [](uint8_t* o) { return kRow.readCode(0x0F80, o, 0x300); });
           }},
          {"readCodeByte",
           [&] {
             return ReadRecord(
                 0, [](TargetBytes& o) { return Tgt_Dbg_Read_Code_Byte_Gang(0x123, o); });
           },
           [&] {
             return ReadRecord(0, [](TargetBytes& o) { return kRow.readCodeByte(0x123, o); });
           }},
          {"readXdataByte",
           [&] {
             return ReadRecord(
                 0, [x](TargetBytes& o) { return Tgt_Dbg_Read_Xdata_Byte_Gang(x + 0x105, o); });
           },
           [&] {
             return ReadRecord(0, [x](TargetBytes& o) { return kRow.readXdataByte(x + 0x105, o); });
           }},
          {"readStatus",
           [&] {
             return ReadRecord(0, [](TargetBytes& o) { return Tgt_Dbg_Read_Status_Gang(o); });
           },
           [&] { return ReadRecord(0, [](TargetBytes& o) { return kRow.readStatus(o); }); }},
          // The XDATA byte read is DPTR set and the instruction's answer.
          {"instrAnswer",
           [&] {
             return ReadRecord(
                 0, [x](TargetBytes& o) { return Tgt_Dbg_Read_Xdata_Byte_Gang(x + 0x105, o); });
           },
           [&] {
             const int32_t a = x + 0x105;
             // MOV DPTR takes the high address byte first, 0x03 then 0x05 for 0x0305. It must run
             // before instrAnswer, whose MOVX A,@DPTR reads from that address.
             Tgt_Dbg_Instr3(0, 0x90, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a));
             return ReadRecord(0,
                               [&](TargetBytes& o) { return kRow.instrAnswer(&movxRead, 1, o); });
           }},
          {"waitLine", [&] { return Send([] { Adapter_Wait_Line_Gang(0x85, 5000); }); },
           [&] { return Send([] { kRow.waitLine(0x85, 5000); }); }},
      });
}

TEST_P(GangAccess, AnswersAreEachTargetsOwn) {
  Begin();
  EXPECT_EQ(kRow.targets, kGangTargets);
  for (int32_t i : {0, 1, 7}) {
    for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(Target_Index(kRow, i, t), Gang_Index(i, t));
  }
  std::vector<uint8_t> code(static_cast<size_t>(0x300) * kGangTargets);
  ASSERT_EQ(kRow.readCode(0x0F80, code.data(), 0x300), 1);
  TargetBytes record{};
  ASSERT_EQ(kRow.readCodeByte(0x1234, record), 1);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t);
    for (int32_t i = 0; i < 0x300; ++i)
      ASSERT_EQ(code[Gang_Index(i, t)], Flash(t + 1)[0x0F80 + i]) << i;
    EXPECT_EQ(record[t], Flash(t + 1)[0x1234]);
  }

  // Data of its own per target comes back as written, RAM and XDATA.
  const std::vector<uint8_t> records = Records(5);
  // This write counts as done on any non-zero result, unlike the XDATA write below, which must
  // return 1.
  ASSERT_NE(kRow.writeDataEach(0x50, 0, records.data(), 5), 0);
  std::vector<uint8_t> back(records.size());
  ASSERT_EQ(kRow.readData(0x50, back.data(), 5), 1);
  EXPECT_EQ(back, records);
  const int32_t x = GetParam().xdataRam;
  ASSERT_EQ(kRow.writeXdataEach(x + 0x20, 0, records.data(), 5), 1);
  // After the RAM check the buffer already equals the records; without clearing it, an XDATA read
  // that stored nothing would pass.
  std::fill(back.begin(), back.end(), 0);
  ASSERT_EQ(kRow.readXdata(x + 0x20, back.data(), 5), 1);
  EXPECT_EQ(back, records);
  record.fill(0);
  ASSERT_EQ(kRow.readXdataByte(x + 0x22, record), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(record[t], records[Gang_Index(2, t)]) << t;
}

TEST_P(GangAccess, TargetsTakingNoPartAnswerZero) {
  Begin();
  // Target 4 (line 0x04) left out.
  ASSERT_EQ(Adapter_Set_Target_Mask(0x3B), 1);
  TargetBytes status;
  // A non-zero fill shows that the 0 expected for the left-out target was stored by the read.
  status.fill(0xEE);
  ASSERT_EQ(kRow.readStatus(status), 1);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t);
    // Line bits do not follow target order: mask 0x3B clears bit 2, yet that line belongs to
    // target 4, index 3 in the record.
    if (t == 3) {
      EXPECT_EQ(status[t], 0);
    } else {
      EXPECT_NE(status[t] & 0x20, 0) << "halted in debug";
    }
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Combos, GangAccess, ::testing::ValuesIn(kCombos),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
