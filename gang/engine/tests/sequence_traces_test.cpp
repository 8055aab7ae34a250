// The gang engine's link traffic, procedure by procedure, against golden
// traces: one target, six, and six of which target 3 is absent, target 2
// locked and target 5 has a stuck flash bit; on a newer gang adapter
// (type 8) and an older one (type 5); a newer chip (CC2530F32), an older
// one (CC2430F32) and the CC8530 boot loader; small images. Each scenario
// starts on a fresh bench and records only the procedure it is named after
// (with the results it returned, the targets' states after it and the
// simulated time it took). A difference means the bytes on the wire
// changed: rewrite the goldens (YQD_WRITE_GOLDEN=1) only when that is
// meant.
#include "engine/tests/sequence_traces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "gang/engine/tests/gang_bench.h"
#include "protocol/cc85xx.h"

namespace {

namespace cc = protocol::cc85xx;

enum class Edition { kOne, kSix, kSixFaults };

struct Combo {
  const char* name;  // the golden file's name
  const char* adapter;
  const char* chip;
  Edition edition;
};

constexpr const char* kNewer = "adapter serial=20041234 type=8 firmware=gang vtarget=3300";
constexpr const char* kOlder = "adapter serial=20040018 type=5 firmware=gang vtarget=3300";

const Combo kCombos[] = {
    {"type8_CC2530F32_one", kNewer, "CC2530F32", Edition::kOne},
    {"type8_CC2530F32_six", kNewer, "CC2530F32", Edition::kSix},
    {"type8_CC2530F32_six_faults", kNewer, "CC2530F32", Edition::kSixFaults},
    {"type8_CC2430F32_one", kNewer, "CC2430F32", Edition::kOne},
    {"type8_CC2430F32_six", kNewer, "CC2430F32", Edition::kSix},
    {"type8_CC2430F32_six_faults", kNewer, "CC2430F32", Edition::kSixFaults},
    {"type8_CC8530_one", kNewer, "CC8530", Edition::kOne},
    {"type8_CC8530_six", kNewer, "CC8530", Edition::kSix},
    {"type8_CC8530_six_faults", kNewer, "CC8530", Edition::kSixFaults},
    {"type5_CC2530F32_one", kOlder, "CC2530F32", Edition::kOne},
    {"type5_CC2530F32_six", kOlder, "CC2530F32", Edition::kSix},
    {"type5_CC2530F32_six_faults", kOlder, "CC2530F32", Edition::kSixFaults},
    {"type5_CC2430F32_one", kOlder, "CC2430F32", Edition::kOne},
    {"type5_CC2430F32_six", kOlder, "CC2430F32", Edition::kSix},
    {"type5_CC2430F32_six_faults", kOlder, "CC2430F32", Edition::kSixFaults},
    {"type5_CC8530_one", kOlder, "CC8530", Edition::kOne},
    {"type5_CC8530_six", kOlder, "CC8530", Edition::kSix},
    {"type5_CC8530_six_faults", kOlder, "CC8530", Edition::kSixFaults},
};

void PrintTo(const Combo& c, std::ostream* os) {
  *os << c.name;
}

bool IsBoot(const Combo& c) {
  return std::string(c.chip) == "CC8530";
}

std::string Digits(const uint8_t (&values)[kGangTargets]) {
  std::string s;
  for (int k = 0; k < kGangTargets; ++k) s += (k ? " " : "") + std::to_string(values[k]);
  return s;
}

class GangSequenceTraces : public gangtest::GangBench, public ::testing::WithParamInterface<Combo> {
 public:  // for the scenario table
  using GangBench::Flash;
  using GangBench::Gang;

  // A fresh bench of the combination, the adapter opened, the part
  // selected and the targets enabled; nothing recorded yet.
  void Begin() {
    const Combo& c = GetParam();
    const bool boot = IsBoot(c);
    std::string targets;
    const int ports = c.edition == Edition::kOne ? 1 : 6;
    for (int p = 1; p <= ports; ++p) {
      targets += "target port=" + std::to_string(p) + " chip=" + c.chip;
      if (!boot) targets += " ieee=0x00124B00010203" + std::to_string(10 + p);
      if (c.edition == Edition::kSixFaults) {
        if (p == 3) targets += " faults=absent";
        if (p == 2 && !boot) targets += " faults=locked";
        if (p == 5) {
          char stuck[32];
          const uint32_t at = (boot ? cc::kFlashStart : 0) + seqtrace::kStuckAt;
          std::snprintf(stuck, sizeof stuck, " stuck=0x%X:1:0", at);
          targets += stuck;
        }
      }
      targets += "\n";
    }
    trace_.reset();  // the last scenario's hook off first
    trace_ = std::make_unique<seqtrace::Scenario>([this] { return bench_->clock().NowUs(); });
    Start(targets, c.chip, c.edition == Edition::kOne ? TargetMask{0x01} : kAllTargets, c.adapter);
  }

  void NoteStates() {
    const GangTargetState& s = g_gangState;
    Trace().NoteLine("connect " + Digits(s.connect) + ", present " + Digits(s.present) +
                     ", erase " + Digits(s.erase) + ", blank " + Digits(s.blank) + ", program " +
                     Digits(s.program) + ", verify " + Digits(s.verify) + ", lock " +
                     Digits(s.lock) + ", retain " + Digits(s.retain) + ", overall " +
                     Digits(s.overall));
  }

  bool Boot() const { return IsBoot(GetParam()); }
  void Connected() { Trace().Note("(before) Tgt_Connect_Gang", Tgt_Connect(kGangAccess)); }
  void LoadImage() {
    if (IsBoot(GetParam())) {
      BuildBootImage(g_code.image, 0x300, 7);
      g_code.loaded = 1;
    } else {
      seqtrace::LoadSmallImage();
    }
  }
  // Connected, the image loaded, masks built, the chips erased and the
  // image written: where the checks start.
  void Written() {
    Connected();
    LoadImage();
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    Trace().Note("(before) Tgt_Erase_All_Gang", Tgt_Erase_All(kGangAccess));
    Trace().Note("(before) Tgt_Write_Range_Gang", Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess));
  }

  seqtrace::Scenario& Trace() { return *trace_; }
  std::unique_ptr<seqtrace::Scenario> trace_;
};

// A slot of the family table, -1 when the family has none.
template <typename Fn, typename... Args>
int64_t Slot(Fn fn, Args&&... args) {
  return fn != nullptr ? fn(std::forward<Args>(args)...) : -1;
}

struct Scenario {
  const char* name;
  bool debug, boot;  // runs on the debug-interface chips, on the boot loaders
  void (*run)(GangSequenceTraces& t);
};

// The notes name the connect, the erase, the blank check of the used pages
// and the verification step as the gang's own procedures were named when
// the golden traces were written.
const Scenario kScenarios[] = {
    {"connect", true, true,
     [](GangSequenceTraces& t) {
       t.Trace().Record();
       t.Trace().Note("Tgt_Connect_Gang", Tgt_Connect(kGangAccess));
     }},
    {"chip erase", true, true,
     [](GangSequenceTraces& t) {
       t.Connected();
       t.Trace().Record();
       t.Trace().Note("Tgt_Erase_All_Gang", Tgt_Erase_All(kGangAccess));
     }},
    {"page erase", true, false,
     [](GangSequenceTraces& t) {
       t.Connected();
       t.LoadImage();
       g_setup.FlashEraseModeIndex = 3;  // the pages that hold code
       ASSERT_EQ(Code_Build_Masks(1, 0), 1);
       t.Trace().Record();
       t.Trace().Note("Tgt_Erase_Pages_Gang", Tgt_Erase_Pages(kGangAccess));
     }},
    {"blank check", true, true,
     [](GangSequenceTraces& t) {
       t.Connected();
       t.LoadImage();
       ASSERT_EQ(Code_Build_Masks(1, 0), 1);
       t.Trace().Record();
       t.Trace().Note("blankCheck", Slot(g_familyOps.blankCheck, kGangAccess));
       // Not on the boot loaders, as the procedures have it.
       if (!t.Boot())
         t.Trace().Note("Tgt_Blank_Check_Used_Gang", Tgt_Blank_Check_Used(0, kGangAccess));
     }},
    {"blank check of a written chip", true, true,
     [](GangSequenceTraces& t) {
       t.Written();
       t.Trace().Record();
       t.Trace().Note("blankCheck", Slot(g_familyOps.blankCheck, kGangAccess));
       // Not on the boot loaders, as the procedures have it.
       if (!t.Boot())
         t.Trace().Note("Tgt_Blank_Check_Used_Gang", Tgt_Blank_Check_Used(0, kGangAccess));
     }},
    {"write", true, true,
     [](GangSequenceTraces& t) {
       t.Connected();
       t.LoadImage();
       ASSERT_EQ(Code_Build_Masks(1, 0), 1);
       t.Trace().Note("(before) Tgt_Erase_All_Gang", Tgt_Erase_All(kGangAccess));
       t.Trace().Record();
       t.Trace().Note("Tgt_Write_Range_Gang", Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess));
     }},
    {"verify by sums", true, true,
     [](GangSequenceTraces& t) {
       t.Written();
       t.Trace().Record();
       t.Trace().Note("Tgt_Verify_Checksum_Gang_Step", Tgt_Verify_Checksum(kGangAccess));
     }},
    {"read-back verify", true, false,
     [](GangSequenceTraces& t) {
       t.Written();
       t.Trace().Record();
       t.Trace().Note("Tgt_Verify_Read_Back_Gang",
                      Tgt_Verify_Read_Back(0, g_flashEnd + 1, kGangAccess));
     }},
    {"lock bits", true, false,
     [](GangSequenceTraces& t) {
       t.Connected();
       g_setup.LockBitsFromCodeEnable = 0;
       g_setup.LockBitsPage7_0 = 0xFE;       // page 0 protected
       g_setup.FlashLockProtectionBits = 1;  // the debug interface stays open
       t.Trace().Record();
       t.Trace().Note("writeLock", Slot(g_familyOps.writeLockBits, kGangAccess));
       GangByteRecord lock{};
       t.Trace().Note("readLock", Slot(g_familyOps.readLockBits, lock, kGangAccess));
       for (int k = 0; k < kGangTargets; ++k)
         t.Trace().Note("lock byte " + std::to_string(k), lock[k]);
     }},
    {"IEEE address", true, false,
     [](GangSequenceTraces& t) {
       t.Connected();
       g_setup.IEEEAddressOption = 0;
       t.Trace().Record();
       t.Trace().Note("readIeee", Slot(g_familyOps.readIeeeAddress, kGangAccess));
       g_setup.IEEEAddressOption = 5;  // written into the flash
       g_setup.IEEEAddrLSBfirst = 1;
       uint64_t values[kGangTargets];
       for (int k = 0; k < kGangTargets; ++k) values[k] = 0x8877665544332200ull + k;
       t.Trace().Note("writeIeee", Slot(g_familyOps.writeIeeeAddress, values, kGangAccess));
       t.Trace().Note("readIeee", Slot(g_familyOps.readIeeeAddress, kGangAccess));
       for (int k = 0; k < kGangTargets; ++k)
         t.Trace().NoteHex("address " + std::to_string(k), g_gangDebug.ieeeRead[k]);
       for (uint64_t& v : values) v ^= 0xFF;
       t.Trace().Note("writeIeee (another)",
                      Slot(g_familyOps.writeIeeeAddress, values, kGangAccess));
       t.Trace().Note("Tgt_Write_Ieee_Page_Gang", Tgt_Write_Ieee_Page(values, kGangAccess));
     }},
    {"boot loader IDs and pairing", false, true,
     [](GangSequenceTraces& t) {
       t.Connected();
       t.Trace().Record();
       t.Trace().Note("readIeee", Slot(g_familyOps.readIeeeAddress, kGangAccess));
       uint64_t values[kGangTargets] = {};
       t.Trace().Note("writeIeee", Slot(g_familyOps.writeIeeeAddress, values, kGangAccess));
     }},
    {"retained data", true, false,
     [](GangSequenceTraces& t) {
       t.Connected();
       for (int p = 1; p <= 6; ++p) {
         if (!t.Gang().Debug(p).chip()) continue;
         std::vector<uint8_t>& flash = t.Flash(p);
         for (int32_t i = 0; i < 40; ++i) flash[0x2011 + i] = static_cast<uint8_t>(i * 3 + p);
       }
       g_setup.RetainFlashDataEn = 1;
       g_setup.RetainStartAddr = 0x2011;
       g_setup.RetainStopAddr = 0x2011 + 39;
       t.Trace().Record();
       t.Trace().Note("Tgt_Read_Retain_Data_Gang", Tgt_Read_Retain_Data(kGangAccess));
       t.Trace().Note("Tgt_Erase_All_Gang", Tgt_Erase_All(kGangAccess));
       t.Trace().Note("Tgt_Restore_Retain_Data_Gang", Tgt_Restore_Retain_Data(kGangAccess));
     }},
    {"read range", true, false,
     [](GangSequenceTraces& t) {
       t.Written();
       // The masked read takes the first half of its range.
       std::memset(g_code.readMask, 0, kImageSize);
       std::memset(g_code.readMask + 0x1000, 1, 0x40);
       t.Trace().Record();
       t.Trace().Note("Tgt_Read_Range_Gang unmasked",
                      Tgt_Read_Range_Unmasked(0x100, 0x180, kGangAccess));
       t.Trace().Note("Tgt_Read_Range_Gang", Tgt_Read_Range(0x1000, 0x80, kGangAccess));
     }},
};

TEST_P(GangSequenceTraces, EveryProcedureSendsWhatItSentBefore) {
  const Combo& combo = GetParam();
  std::vector<seqtrace::Section> sections;
  for (const Scenario& s : kScenarios) {
    if (!(IsBoot(combo) ? s.boot : s.debug)) continue;
    SCOPED_TRACE(s.name);
    Begin();
    s.run(*this);
    NoteStates();
    sections.push_back({s.name, Trace().End()});
    TearDown();
  }
  seqtrace::ExpectGolden(std::string("gang/engine/tests/golden/traces/") + combo.name + ".trace",
                         sections);
}

INSTANTIATE_TEST_SUITE_P(Editions, GangSequenceTraces, ::testing::ValuesIn(kCombos),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
