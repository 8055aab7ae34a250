// The single-target engine's link traffic, procedure by procedure, against
// golden traces: a newer adapter (type 8) and an older one (type 4), a
// newer chip (CC2530F32), an older one (CC2430F32) and a CC8530 boot
// loader pair, small images. Each scenario starts on a fresh bench and
// records only the procedure it is named after (with the results the
// procedure returned and the simulated time it took). A difference means
// the bytes on the wire changed: rewrite the goldens (YQD_WRITE_GOLDEN=1)
// only when that is meant.
#include "engine/tests/sequence_traces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace {

struct Combo {
  const char* name;     // the golden file's name
  const char* adapter;  // the bench file's adapter line
  const char* chip;
  bool boot;  // a CC85xx master and slave pair on the SPI port
};

constexpr const char* kNewer = "adapter serial=20041234 type=8 vtarget=3300";
constexpr const char* kOlder = "adapter serial=20030003 type=4 vtarget=3300";

void PrintTo(const Combo& c, std::ostream* os) {
  *os << c.name;
}

const Combo kCombos[] = {
    {"type8_CC2530F32", kNewer, "CC2530F32", false},
    {"type8_CC2430F32", kNewer, "CC2430F32", false},
    {"type4_CC2530F32", kOlder, "CC2530F32", false},
    {"type4_CC2430F32", kOlder, "CC2430F32", false},
    {"type8_CC8530_pair", kNewer, "CC8530", true},
    {"type4_CC8530_pair", kOlder, "CC8530", true},
};

void LoadBootImages() {
  BuildBootImage(g_code.image, 0x300, 7);
  g_code.loaded = 1;
  BuildBootImage(g_code.slaveImage, 0x200, 13);
  g_code.slaveLoaded = 1;
}

class SequenceTraces : public ::testing::TestWithParam<Combo> {
 protected:
  void TearDown() override {
    Stop();
    Setup_Reset_Defaults();
    g_unblockPermission = 0;
  }

 public:  // for the scenario table
  // A fresh bench of the combination, the adapter opened and the part
  // selected; nothing recorded yet.
  void Start() {
    const Combo& c = GetParam();
    std::string targets;
    if (c.boot) {
      targets = "target chip=CC8530 id=0x11112222\ntarget chip=CC8530 mcu=1 id=0x33334444\n";
    } else {
      targets = std::string("target port=1 chip=") + c.chip + " ieee=0x00124B0001020304\n";
    }
    std::string error;
    bench_ = sim::Bench::Parse(std::string(c.adapter) + "\n" + targets, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    const int32_t record = Devtable_Find_By_Name(c.chip);
    ASSERT_GT(record, 0) << c.chip;
    trace_.reset();  // the last scenario's hook off first
    trace_ = std::make_unique<seqtrace::Scenario>([this] { return bench_->clock().NowUs(); });
    OpenAdapterAndSelect(bench_->adapter(0).hwVersion(), record);
    Code_Clear_Slave_Image();
    g_setup.TwoMCUEnable = c.boot ? 1 : 0;
  }

  void Stop() {
    if (!bench_) return;
    Link_Close();
    scoped_.reset();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    bench_.reset();
  }

  bool Boot() const { return GetParam().boot; }
  sim::cc::CcChip* Chip() { return bench_->adapter(0).Part<sim::TargetPort>().chip(); }

  // Connected, the small image loaded, masks built, the chip erased and
  // the image written: where the checks start.
  void Written() {
    Connected();
    LoadImage();
    g_setup.FlashEraseModeIndex = 1;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    ASSERT_EQ(Tgt_Erase_All(), 1);
    ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1), 1);
  }
  void Connected() { ASSERT_EQ(Tgt_Connect(), 1); }
  void LoadImage() {
    if (GetParam().boot) {
      LoadBootImages();
    } else {
      seqtrace::LoadSmallImage();
    }
  }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  seqtrace::Scenario& Trace() { return *trace_; }
  std::unique_ptr<seqtrace::Scenario> trace_;
};

struct Scenario {
  const char* name;
  bool debug, boot;  // runs on the debug-interface chips, on the boot loaders
  void (*run)(SequenceTraces& t);
};

const Scenario kScenarios[] = {
    {"connect", true, true,
     [](SequenceTraces& t) {
       t.Trace().Record();
       t.Trace().Note("Tgt_Connect", Tgt_Connect());
     }},
    {"chip erase", true, true,
     [](SequenceTraces& t) {
       t.Connected();
       t.Trace().Record();
       t.Trace().Note("Tgt_Erase_All", Tgt_Erase_All());
     }},
    {"page erase", true, false,
     [](SequenceTraces& t) {
       t.Connected();
       t.LoadImage();
       g_setup.FlashEraseModeIndex = 2;
       ASSERT_EQ(Code_Build_Masks(1, 0), 1);
       t.Trace().Record();
       t.Trace().Note("Tgt_Erase_Pages", Tgt_Erase_Pages());
     }},
    {"blank check", true, true,
     [](SequenceTraces& t) {
       t.Connected();
       t.LoadImage();
       ASSERT_EQ(Code_Build_Masks(1, 0), 1);
       t.Trace().Record();
       t.Trace().Note("Tgt_Blank_Check", Tgt_Blank_Check());
       // Not on the boot loaders, as the procedures have it.
       if (!t.Boot()) t.Trace().Note("Tgt_Blank_Check_Used", Tgt_Blank_Check_Used(0));
     }},
    {"blank check of a written chip", true, true,
     [](SequenceTraces& t) {
       t.Written();
       t.Trace().Record();
       t.Trace().Note("Tgt_Blank_Check", Tgt_Blank_Check());
       // Not on the boot loaders, as the procedures have it.
       if (!t.Boot()) t.Trace().Note("Tgt_Blank_Check_Used", Tgt_Blank_Check_Used(0));
     }},
    {"write", true, true,
     [](SequenceTraces& t) {
       t.Connected();
       t.LoadImage();
       g_setup.FlashEraseModeIndex = 1;
       ASSERT_EQ(Code_Build_Masks(1, 0), 1);
       ASSERT_EQ(Tgt_Erase_All(), 1);
       t.Trace().Record();
       t.Trace().Note("Tgt_Write_Range", Tgt_Write_Range(0, g_flashEnd + 1));
     }},
    {"verify by sums", true, true,
     [](SequenceTraces& t) {
       t.Written();
       ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
       t.Trace().Record();
       t.Trace().Note("Tgt_Verify_Checksum", Tgt_Verify_Checksum());
     }},
    {"read-back verify", true, false,
     [](SequenceTraces& t) {
       t.Written();
       t.Trace().Record();
       t.Trace().Note("Tgt_Verify_Read_Back", Tgt_Verify_Read_Back(0, g_flashEnd + 1));
     }},
    {"lock bits", true, false,
     [](SequenceTraces& t) {
       t.Connected();
       g_setup.LockBitsFromCodeEnable = 0;
       g_setup.LockBitsPage7_0 = 0xFE;       // page 0 protected
       g_setup.FlashLockProtectionBits = 1;  // the debug interface stays open
       t.Trace().Record();
       t.Trace().Note("Tgt_Write_Lock_Bits", Tgt_Write_Lock_Bits());
       t.Trace().Note("g_lockVerified", g_lockVerified);
       t.Trace().Note("Tgt_Read_Lock_Bits", Tgt_Read_Lock_Bits());
     }},
    {"IEEE address", true, true,
     [](SequenceTraces& t) {
       t.Connected();
       g_setup.IEEEAddressOption = 0;
       t.Trace().Record();
       t.Trace().Note("Tgt_Read_Ieee_Address", Tgt_Read_Ieee_Address());
       t.Trace().NoteHex("address", g_targetIeeeAddress);
       g_setup.IEEEAddressOption = 5;  // written into the flash
       g_setup.IEEEAddrLSBfirst = 1;
       t.Trace().Note("Tgt_Write_Ieee_Address", Tgt_Write_Ieee_Address(0x44332211u, 0x88776655u));
       t.Trace().Note("Tgt_Read_Ieee_Address", Tgt_Read_Ieee_Address());
       t.Trace().NoteHex("address", g_targetIeeeAddress);
       t.Trace().Note("Tgt_Write_Ieee_Address (another)", Tgt_Write_Ieee_Address(1u, 2u));
     }},
    {"IEEE page rewrite", true, false,
     [](SequenceTraces& t) {
       t.Written();
       g_setup.IEEEAddressOption = 5;
       g_setup.IEEEAddrLSBfirst = 1;
       t.Trace().Record();
       t.Trace().Note("Tgt_Write_Ieee_Page", Tgt_Write_Ieee_Page(1u, 2u));
     }},
    {"retained data", true, false,
     [](SequenceTraces& t) {
       t.Connected();
       std::vector<uint8_t>& flash = t.Chip()->Flash().main;
       for (int32_t i = 0; i < 40; ++i) flash[0x2011 + i] = static_cast<uint8_t>(i * 3);
       g_setup.RetainFlashDataEn = 1;
       g_setup.RetainStartAddr = 0x2011;
       g_setup.RetainStopAddr = 0x2011 + 39;
       t.Trace().Record();
       t.Trace().Note("Tgt_Read_Retain_Data", Tgt_Read_Retain_Data());
       t.Trace().Note("Tgt_Erase_All", Tgt_Erase_All());
       t.Trace().Note("Tgt_Restore_Retain_Data", Tgt_Restore_Retain_Data());
     }},
    {"read range", true, false,
     [](SequenceTraces& t) {
       t.Written();
       // The masked read takes the first half of its range.
       std::memset(g_code.readMask, 0, kImageSize);
       std::memset(g_code.readMask + 0x1000, 1, 0x40);
       t.Trace().Record();
       t.Trace().Note("Tgt_Read_Range_Unmasked", Tgt_Read_Range_Unmasked(0x100, 0x180));
       t.Trace().Note("Tgt_Read_Range", Tgt_Read_Range(0x1000, 0x80));
     }},
};

TEST_P(SequenceTraces, EveryProcedureSendsWhatItSentBefore) {
  const Combo& combo = GetParam();
  std::vector<seqtrace::Section> sections;
  for (const Scenario& s : kScenarios) {
    if (!(combo.boot ? s.boot : s.debug)) continue;
    SCOPED_TRACE(s.name);
    Start();
    s.run(*this);
    sections.push_back({s.name, Trace().End()});
    Stop();
  }
  seqtrace::ExpectGolden(std::string("engine/tests/golden/traces/") + combo.name + ".trace",
                         sections);
}

INSTANTIATE_TEST_SUITE_P(Editions, SequenceTraces, ::testing::ValuesIn(kCombos),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
