// The gang firmware check on the bench: which firmware each gang adapter
// type accepts, and the load of the gang firmware when it runs another.
#include "gang/engine/gang_firmware.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/util/errors.h"
#include "platform/usb/bench.h"
#include "protocol/gang_firmware.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"

namespace {

// Runs Adapter_Check_Firmware against a simulated adapter whose type and firmware come from a line
// of bench text. Start installs the bench before it constructs the link and opens the first
// adapter, so the engine finds the simulated one. The tests then compare firmware ids, or bytes of
// the adapter's memory, before and after the check. Tests that loop over cases call Start again
// and so close the link and release the bench themselves after each case. TearDown reports the
// bench's rule breaches and puts back the edition and the setup, which are global.
class GangFirmware : public ::testing::Test {
 protected:
  void Start(const std::string& benchText) {
    std::string error;
    bench_ = sim::Bench::Parse(benchText, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Engine_Set_Edition(kGangProgramEdition);
    Link_Construct();
    Adapter_Reset_State();
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
    Adapter_Enumerate();
    ASSERT_EQ(Adapter_Open_Index(0), 1);
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  }
  void TearDown() override {
    Link_Close();
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    scoped_.reset();
    Engine_Set_Edition(kSingleEdition);
    Setup_Reset_Defaults();
  }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
};

// For an adapter that runs the gang firmware from the start, before and gang are equal, and the
// check must leave the id as it is.
struct Newer {
  int type;
  const char* firmware;
  uint64_t before;  // what the adapter runs first
  uint64_t gang;
};

class NewerGang : public GangFirmware, public ::testing::WithParamInterface<Newer> {};

TEST_P(NewerGang, RunsTheGangFirmwareAfterTheCheck) {
  const Newer c = GetParam();
  Start("adapter serial=20041234 type=" + std::to_string(c.type) + " firmware=" + c.firmware);
  // Confirms the starting point, so that the id read after the check really shows a change, or
  // none.
  EXPECT_EQ(static_cast<uint64_t>(Adapter_Read_Firmware_Id()), c.before);
  ASSERT_EQ(Adapter_Check_Firmware(kGangAdapterFirmware), 1);
  EXPECT_EQ(static_cast<uint64_t>(Adapter_Read_Firmware_Id()), c.gang);
  EXPECT_EQ(g_adapterFirmware.confirmed, 1);
  EXPECT_EQ(g_adapterFirmware.savedId, c.gang);
  // Now current: a second check loads nothing and changes nothing.
  ASSERT_EQ(Adapter_Check_Firmware(kGangAdapterFirmware), 1);
  EXPECT_EQ(static_cast<uint64_t>(Adapter_Read_Firmware_Id()), c.gang);
}

INSTANTIATE_TEST_SUITE_P(
    Gang, NewerGang,
    ::testing::Values(Newer{8, "current", 0xC111'A521'A121ull, 0xC111'A529'A129ull},
                      Newer{7, "current", 0xC011'A421'A021ull, 0xC011'A429'A029ull},
                      Newer{8, "gang", 0xC111'A529'A129ull, 0xC111'A529'A129ull}),
    [](const auto& info) {
      // The type alone would name two cases Type8, and gtest needs unique names; with the firmware
      // they are Type8current and Type8gang.
      return "Type" + std::to_string(info.param.type) + info.param.firmware;
    });

TEST_F(GangFirmware, OlderTypesLoadTheTableOfTheirConfiguration) {
  struct Case {
    int type;
    int32_t soc;
    uint8_t id;
  };
  // Index 2 leads to firmware 128 on both types; index 1 on type 5 and index 0 on type 6 lead to
  // 129.
  for (const Case& c : {Case{5, 2, 128}, Case{5, 1, 129}, Case{6, 2, 128}, Case{6, 0, 129}}) {
    SCOPED_TRACE(c.type * 10 + c.soc);
    Start("adapter serial=20040004 type=" + std::to_string(c.type) + " firmware=current");
    // Set after Start and before the check, which picks the table by this setting.
    g_setup.SoCSpeedIndex = c.soc;
    ASSERT_EQ(Adapter_Check_Firmware(kGangAdapterFirmware), 1);
    EXPECT_EQ(Adapter_Read_Firmware_Id(), c.id);
    // Beyond the id, the adapter's firmware must match the table that the current setting selects.
    EXPECT_EQ(Adapter_Old_Firmware_Matches(Adapter_Old_Firmware_Table_Gang()), 1);
    Link_Close();
    // Collected here because the next Start replaces bench_, and TearDown sees only the last one.
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    // Released before the next Start, which would otherwise construct the new scope while the old
    // one still exists.
    scoped_.reset();
  }
}

// An adapter that does not tell its firmware: the single-target check
// loads its firmware all the same, the gang check fails at once and sends
// no load (here on a gang edition, as the gang programmer's scripts run
// the single-target check).
TEST_F(GangFirmware, AnUnansweredFirmwareIdLoadsOnlyTheSingleFirmware) {
  struct Case {
    const AdapterFirmwareKind* kind;
    int32_t result;
    bool loaded;
  };
  const Case cases[] = {{&kAdapterFirmware, 1, true},
                        {&kGangAdapterFirmware, kErrAdapterAccess, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->name);
    Start("adapter serial=20040004 type=5 firmware=current");
    sim::Adapter& adapter = bench_->adapter(0);
    sim::OlderMemory& memory = adapter.Part<sim::AdapterHardware>().memory;
    const uint8_t kept = memory.bytes()[0x1000];
    const uint8_t spoiled = static_cast<uint8_t>(kept ^ 0xFF);
    // A flipped byte always differs from the kept one, so finding the kept value again proves that
    // a load wrote it. The id could not show this, as it is 141 with or without the load.
    memory.Write(0x1000, &spoiled, 1);
    auto faults = adapter.faults();
    faults.atCommand = protocol::ADP_FW_ID;
    // Only one reply to the id command is lost; the two checks differ in what they do after that.
    faults.lostReplies = 1;
    adapter.SetFaults(faults);
    EXPECT_EQ(Adapter_Check_Firmware(*c.kind), c.result);
    EXPECT_EQ(memory.bytes()[0x1000], c.loaded ? kept : spoiled);
    EXPECT_EQ(memory.FirmwareId(), 141) << "the single-target firmware of configuration 1";
    Link_Close();
    scoped_.reset();
  }
}

}  // namespace
