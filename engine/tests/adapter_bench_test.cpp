// Adapter identity, enumeration, firmware and supply on the simulated bench.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/timing.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "protocol/adapter_firmware.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"

namespace {

// Builds a simulated bench from text and points the engine's global state at it. A test calls
// Start first, then usually OpenBySerial, and reaches into the simulated hardware through At to
// prepare faults or check the outcome.
class AdapterBench : public ::testing::Test {
 protected:
  void Start(const std::string& benchText) {
    bench_ = sim::Bench::Parse(benchText, &error_);
    ASSERT_TRUE(bench_) << error_;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    // The link and adapter state are globals that outlive a test, so both are reset before each
    // bench is used.
    Link_Construct();
    Adapter_Reset_State();
    // Known settings for each test: firmware configuration 1, and the adapter feeding the target
    // at 3300 mV. Tests that need others change them after Start.
    g_setup.SoCSpeedIndex = 1;
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
  }
  void TearDown() override {
    // The hook is global too; left in place it would still be called during a later test.
    Adapter_Set_Vcc_Refresh_Hook(nullptr);
    Link_Close();
    if (bench_) {
      // Rules broken anywhere in the test, the closing of the link included, fail it here even if
      // its own checks passed.
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    scoped_.reset();
  }

  // The serial must be one of the bench text's adapters, since the result is dereferenced
  // unchecked.
  sim::Adapter& At(int serial) { return *bench_->FindAdapter(serial); }
  // Looks only at entries marked present, so a serial left in an unused slot does not match. Gives
  // -1 if there is none.
  static int IndexOf(int serial) {
    for (int i = 0; i < kAdapterListSize; ++i) {
      if (g_adapterList[i].present && g_adapterList[i].serial == serial) return i;
    }
    return -1;
  }
  // As the application does: the list, the user's choice, and the serial
  // text remembered for the later checks.
  int OpenBySerial(int serial) {
    Adapter_Enumerate();
    const int i = IndexOf(serial);
    EXPECT_GE(i, 0) << serial;
    EXPECT_EQ(Adapter_Open_Index(i), 1);
    // Adapter_Verify_Selected and Adapter_Check_Firmware look for the adapter by this text, so
    // opening alone would not prepare them.
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
    return i;
  }
  // Microseconds on the clock in force, which the supply model needs to tell how far a voltage has
  // risen or fallen.
  static uint64_t Now() { return platform::os::CurrentClock().NowUs(); }

  std::string error_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
};

// Newer and older types are mixed on purpose: 20060006 stands fifth here but second in
// kExpectedList, so a list in plain bus order would fail.
constexpr const char* kEveryType =
    "adapter serial=20010001 type=2\n"
    "adapter serial=20041234 type=8 firmware=none\n"
    "adapter serial=20020002 type=3\n"
    "adapter serial=20030003 type=4 aux=1\n"
    "adapter serial=20060006 type=7 firmware=old\n"
    "adapter serial=20040004 type=5 firmware=none\n"
    "adapter serial=20050005 type=6\n"
    "adapter serial=20040100 type=0\n";

struct ListRow {
  int serial;
  int type;
  const char* name;
};
// The newer adapters on their own interface come first, then the older
// ones, each group in bus order.
constexpr ListRow kExpectedList[] = {
    {20041234, 8, "ZQ-Pro-ISO"},  {20060006, 7, "Zephrix-ISO"}, {20010001, 2, "Quelvane-2x"},
    {20020002, 3, "Tervanx-3x "}, {20030003, 4, "Quelvane-4x"}, {20040004, 5, "Tervanx-5x "},
    {20050005, 6, "Vomix-6x   "}, {20040100, 0, "Quelvane-1x"},
};

// The counter runs on from the first loop into the second: the rows take slots 0 to 7, and each
// slot after them must be absent and named with dashes.
void ExpectList() {
  int i = 0;
  for (const ListRow& row : kExpectedList) {
    const AdapterEntry& e = g_adapterList[i];
    EXPECT_EQ(e.present, 1) << i;
    EXPECT_EQ(e.serial, row.serial) << i;
    EXPECT_EQ(e.type, row.type) << i;
    EXPECT_STREQ(e.modelName, row.name) << i;
    ++i;
  }
  for (; i < kAdapterListSize; ++i) {
    EXPECT_EQ(g_adapterList[i].present, 0) << i;
    EXPECT_STREQ(g_adapterList[i].modelName, "-----") << i;
  }
}

// Enumerates twice because the passes take different ways: the first has to probe and writes
// identity blocks, the second reads them. Both must give the same list.
TEST_F(AdapterBench, EnumeratesEveryTypeInAStableOrder) {
  Start(kEveryType);
  // An older adapter whose serial text was lost gets it back from the host
  // when its firmware keeps one.
  const uint8_t garbage[10] = {'?', '?', '?', '?', '?', '?', '?', '?', ' ', ' '};
  // Spoiled before the first pass, so any correct text seen afterwards was written back by the
  // host.
  At(20030003).Part<sim::AdapterHardware>().identity.SetSerialText(garbage);
  At(20010001).Part<sim::AdapterHardware>().identity.SetSerialText(garbage);

  EXPECT_EQ(Adapter_Enumerate(), 8);
  ExpectList();
  // The selection ends on the last adapter listed, index 7 of 8.
  EXPECT_EQ(g_selectedAdapter, 7);
  EXPECT_EQ(At(20030003).SerialString(), "20030003");
  EXPECT_EQ(At(20010001).SerialString(), "????????");  // its firmware predates the serial text

  // The identity blocks written by the first pass are read by the second;
  // the list comes out the same.
  EXPECT_EQ(Adapter_Enumerate(), 8);
  ExpectList();
  EXPECT_EQ(g_adapterList[4].modelByte, 1);  // the adapter with the auxiliary channel
  EXPECT_EQ(g_adapterList[5].modelByte, 0);
}

TEST_F(AdapterBench, EnumerationProbesEverySlotAfresh) {
  // A newer adapter ahead of older ones: its generation must not carry
  // over, or the older adapters would be listed with the link's stand-in
  // serial number instead of their own.
  Start(
      "adapter serial=20041234 type=8\n"
      "adapter serial=20030003 type=4\n"
      "adapter serial=20040004 type=5\n");
  EXPECT_EQ(Adapter_Enumerate(), 3);
  EXPECT_EQ(g_adapterList[1].serial, 20030003);
  EXPECT_EQ(g_adapterList[1].type, 4);
  EXPECT_EQ(g_adapterList[2].serial, 20040004);
  EXPECT_EQ(g_adapterList[2].type, 5);
}

// Follows the remembered serial text, not the current selection: changing the text moves the
// selection to another adapter, and an unknown serial fails.
TEST_F(AdapterBench, VerifiesTheSelectedAdapterBySerialNumber) {
  Start(kEveryType);
  OpenBySerial(20041234);
  EXPECT_EQ(Adapter_Verify_Selected(), 1);

  // The remembered adapter is found again in the list, with its own
  // generation.
  std::strcpy(g_link.rememberedSerialText, "20040004");
  EXPECT_EQ(Adapter_Verify_Selected(), 1);
  EXPECT_EQ(g_selectedAdapter, IndexOf(20040004));
  EXPECT_STREQ(g_link.serialText, "20040004");
  // The version now belongs to the older adapter just found, not to the newer one opened before.
  EXPECT_EQ(g_link.hwVersion, 2);

  // An adapter that is not there is not found, and the firmware check says so.
  std::strcpy(g_link.rememberedSerialText, "20999999");
  EXPECT_EQ(Adapter_Verify_Selected(), 0);
  // 502 stands for an adapter that was not found, apart from the 501 of firmware that could not be
  // loaded.
  EXPECT_EQ(Adapter_Check_Firmware(), 502);
}

TEST_F(AdapterBench, IdentifiesAnOlderAdapter) {
  Start("adapter serial=20030003 type=4 aux=1\n");
  OpenBySerial(20030003);
  EXPECT_EQ(Adapter_Identify(), 1);
  EXPECT_EQ(g_adapterIdentity.serial, 20030003);
  EXPECT_STREQ(g_adapterIdentity.versionText, "YQD-T4-1.2");
  EXPECT_STREQ(g_adapterIdentity.productText, "YQD USB programming adapter T4");
  EXPECT_EQ(g_adapterIdentity.auxChannel, 1);
  // The block read returns the serial number itself, not a success flag.
  EXPECT_EQ(Adapter_Read_Info_Block(), 20030003);
  EXPECT_EQ(g_adapterType, 4);
}

TEST_F(AdapterBench, IdentifiesAFirstGenerationAdapter) {
  Start("adapter serial=20071314 type=0\n");
  OpenBySerial(20071314);
  EXPECT_EQ(g_link.hwVersion, 1);
  EXPECT_EQ(Adapter_Identify(), 1);
  EXPECT_EQ(g_adapterType, 0);
  EXPECT_EQ(g_adapterIdentity.serial, 20071314);
  EXPECT_STREQ(g_adapterIdentity.versionText, "YQD-1X-4.0");
  EXPECT_EQ(g_adapterIdentity.auxChannel, 0);
}

// Loses a set number of replies to find the limit: with three lost the fourth try answers, with
// four the probe fails and clears the version.
TEST_F(AdapterBench, TheHardwareProbeTriesFourTimes) {
  Start("adapter serial=20041234 type=8\n");
  ASSERT_EQ(Link_Open_Adapter(-1), 1);
  ASSERT_EQ(Link_Select_Adapter(0), 1);
  // Changes only the count of lost replies and keeps the adapter's other fault settings.
  auto lose = [&](int n) {
    auto faults = At(20041234).faults();
    faults.lostReplies = n;
    At(20041234).SetFaults(faults);
  };
  lose(3);
  EXPECT_EQ(Adapter_Probe_Hw_Version(), 1);
  EXPECT_EQ(g_link.hwVersion, 21);
  // Replies that never came are no answer: the adapter stays unopened.
  lose(4);
  EXPECT_EQ(Adapter_Probe_Hw_Version(), 0);
  EXPECT_EQ(g_link.hwVersion, 0);
  // The failed probe used up the four losses, so they are set again for the opening, which must
  // then fail and leave the entry not present.
  lose(4);
  EXPECT_EQ(Adapter_Open_Index(0), 0);
  EXPECT_EQ(g_adapterList[0].present, 0);
}

// ---- Firmware ----

// The check takes the ids it accepts from the single-target edition's
// table; the load confirms by Adapter_Expected_Firmware_Id: both name the
// same firmware for every type and configuration.
TEST(AdapterFirmwareRows, TheCheckAndTheLoadExpectTheSameFirmware) {
  // This test has no fixture, so it saves the two globals it changes and puts them back at the
  // end.
  const int32_t type = g_adapterType;
  const int32_t configuration = g_adapterFirmware.configuration;
  // Covers types 0 to 9 in both configurations, 20 pairs; types without firmware are among them.
  for (int32_t t = 0; t <= 9; ++t) {
    for (int32_t config : {1, 2}) {
      g_adapterType = t;
      g_adapterFirmware.configuration = config;
      const FirmwareAcceptRow* row = Engine_Firmware_Row(t, config, kSingleEdition);
      // A missing row counts as id 0, which must be what the load expects for such a type too.
      EXPECT_EQ(row != nullptr ? row->firmwareId : 0, Adapter_Expected_Firmware_Id())
          << t << " " << config;
      EXPECT_EQ(row != nullptr && row->tableCheck, t >= 4 && t <= 6) << t;
    }
  }
  g_adapterType = type;
  g_adapterFirmware.configuration = configuration;
}

// Reads the flash image and both RAM images back from the simulated boot loader at their load
// addresses and compares them whole, so a lost or misplaced block shows.
void ExpectShippedImages(sim::BootLoader& boot, int hwVersion) {
  const auto flash = protocol::FlashImageSet(hwVersion)[protocol::kFlashImageSlot];
  EXPECT_EQ(boot.Bytes(flash.loadAddress, flash.size),
            std::vector<uint8_t>(flash.data, flash.data + flash.size));
  for (int slot : {protocol::kRamImageSlotA, protocol::kRamImageSlotB}) {
    const auto d = protocol::RamImageSet(hwVersion)[slot];
    EXPECT_EQ(boot.Bytes(d.loadAddress, d.size), std::vector<uint8_t>(d.data, d.data + d.size))
        << slot;
  }
}

// One newer adapter of kEveryType, with the hardware version that picks its images and the
// firmware id expected once they run.
struct NewerCase {
  int serial;
  int hwVersion;
  uint64_t id;
};

class NewerFirmware : public AdapterBench, public ::testing::WithParamInterface<NewerCase> {};

// Follows one adapter through a first load, a power cycle and a check with nothing to do. The
// erase count tells the cases apart: it stays at 1, since only the first load writes the flash.
TEST_P(NewerFirmware, LoadsFlashAndRamImagesByteForByte) {
  Start(kEveryType);
  const NewerCase c = GetParam();
  sim::BootLoader& boot = *At(c.serial).Part<sim::AdapterHardware>().boot;
  OpenBySerial(c.serial);
  // Opening put the flash image in place.
  EXPECT_EQ(boot.erases, 1);
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  ExpectShippedImages(boot, c.hwVersion);
  EXPECT_EQ(g_adapterFirmware.confirmed, 1);
  EXPECT_EQ(g_adapterFirmware.savedId, c.id);
  EXPECT_EQ(Adapter_Firmware_Id_Unchanged(), 1);
  EXPECT_EQ(g_link.overrun, 0);
  // Configuration 1: the interface clock at 3 MHz.
  EXPECT_EQ(At(c.serial).Part<sim::AdapterHardware>().clock.kHz, 3000);
  EXPECT_EQ(At(c.serial).Part<sim::AdapterHardware>().clock.divider, 52);

  // The About box's texts and the unique number.
  EXPECT_STREQ(g_adapterIdentity.firmwareTexts[0], "YQD boot loader V1.06");
  // The upper part of the id: 0xC111A521A121 shifted right by 32 is 0xC111.
  EXPECT_EQ(g_adapterIdentity.firmwareInfoShort[1][0], c.id >> 32);
  const auto w = At(c.serial).Part<sim::AdapterHardware>().identity.UniqueId();
  // Folds the four words into two by XOR. The mask drops the top bit of the upper half, so the
  // number stays below 2^63.
  EXPECT_EQ(Adapter_Unique_Number(), uint64_t{(w[2] ^ w[0]) & 0x7FFFFFFF} << 32 | (w[3] ^ w[1]));

  // A power cycle loses the RAM images: the id changes, and the next check
  // loads them again but leaves the flash alone.
  At(c.serial).PowerCycle();
  // Only compares ids and loads nothing; the check after it does the loading.
  EXPECT_EQ(Adapter_Firmware_Id_Unchanged(), 0);
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  EXPECT_EQ(boot.erases, 1);
  ExpectShippedImages(boot, c.hwVersion);
  EXPECT_EQ(Adapter_Firmware_Id_Unchanged(), 1);

  // Firmware that is current is not loaded again.
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  // Still the one erase from the opening.
  EXPECT_EQ(boot.erases, 1);
}

INSTANTIATE_TEST_SUITE_P(Types, NewerFirmware,
                         ::testing::Values(NewerCase{20041234, 21, 0xC111A521A121ull},
                                           NewerCase{20060006, 17, 0xC011A421A021ull}));

TEST_F(AdapterBench, ANewerLoadWithoutTheReadyStatusFails) {
  Start("adapter serial=20041234 type=8 firmware=none\n");
  // Set before OpenBySerial, because opening already tries to put the flash image in place.
  At(20041234).Part<sim::AdapterHardware>().boot->neverReady = true;
  OpenBySerial(20041234);
  EXPECT_EQ(Adapter_Check_Firmware(), 501);
  EXPECT_EQ(g_adapterFirmware.confirmed, 0);
  // No image may count as present in the flash after a load that never got its ready status.
  EXPECT_EQ(At(20041234).Part<sim::AdapterHardware>().boot->flashImage().imageId, 0);
}

TEST_F(AdapterBench, ANewerLoadWhoseImageDoesNotRunFails) {
  Start("adapter serial=20041234 type=8 firmware=none\n");
  sim::BootLoader& boot = *At(20041234).Part<sim::AdapterHardware>().boot;
  // The load itself goes through, but the stored image is wrong, so the failure must be found when
  // the firmware is confirmed.
  boot.stuckBitAddress = boot.flashAppAddress();  // spoils the image's first byte
  OpenBySerial(20041234);
  EXPECT_EQ(Adapter_Check_Firmware(), 501);
  EXPECT_EQ(g_adapterFirmware.confirmed, 0);
}

// The configuration follows SoCSpeedIndex and picks the table: index 2 ends with id 140 and index
// 1 with id 141, so a change of the setting makes the next check load again.
TEST_F(AdapterBench, OlderFirmwareTablesLoadAndAreChecked) {
  Start("adapter serial=20040004 type=5 firmware=none\n");
  sim::OlderMemory& memory = At(20040004).Part<sim::AdapterHardware>().memory;
  g_setup.SoCSpeedIndex = 2;
  OpenBySerial(20040004);
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  EXPECT_EQ(memory.FirmwareId(), 140);
  EXPECT_EQ(g_adapterFirmware.savedId, 140u);
  for (auto id :
       {protocol::OldFirmwareTableId::kBaseV2Probe, protocol::OldFirmwareTableId::kType5Config2}) {
    for (const auto& r : protocol::OldFirmwareTable(id)) {
      // Walks each record of both tables and compares it at its own address. ASSERT stops at the
      // first wrong byte instead of reporting thousands.
      for (int i = 0; i < r.length; ++i) ASSERT_EQ(memory.bytes()[r.address + i], r.data[i]);
    }
  }

  // Current firmware is kept: a byte spoiled outside the header stays so.
  const uint8_t spoiled = 0xA5;
  // Serves as a marker: another load would overwrite it, so its survival proves that the check
  // loaded nothing.
  memory.Write(0x1000, &spoiled, 1);
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  EXPECT_EQ(memory.bytes()[0x1000], 0xA5);

  // Another configuration loads its own table.
  g_setup.SoCSpeedIndex = 1;
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  EXPECT_EQ(memory.FirmwareId(), 141);
  EXPECT_EQ(g_adapterFirmware.configuration, 1);
}

TEST_F(AdapterBench, TheCheckProbesAnAdapterListedFromItsIdentityBlock) {
  Start("adapter serial=20030003 type=4 aux=1 firmware=none\n");
  Adapter_Enumerate();  // writes the identity block
  // Forgets the link state of the first pass. Without this the version found by its probe could
  // hide that the second pass made none.
  Link_Construct();
  Adapter_Enumerate();  // lists the adapter from it, without a probe
  ASSERT_EQ(g_adapterList[0].type, 4);
  EXPECT_EQ(g_link.hwVersion, 0);
  std::strcpy(g_link.rememberedSerialText, "20030003");
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  EXPECT_EQ(g_link.hwVersion, 2);
  EXPECT_EQ(At(20030003).Part<sim::AdapterHardware>().memory.FirmwareId(), 137);
}

TEST_F(AdapterBench, AnOlderLoadThatDoesNotTakeFails) {
  Start("adapter serial=20050005 type=6 firmware=none\n");
  // The header cannot be written properly, so the load runs but its firmware is not confirmed.
  At(20050005).Part<sim::AdapterHardware>().memory.stuckAddress =
      protocol::kOldFirmwareHeaderAddress;
  OpenBySerial(20050005);
  EXPECT_EQ(Adapter_Check_Firmware(), 501);
  EXPECT_EQ(g_adapterFirmware.confirmed, 0);
}

TEST_F(AdapterBench, UnsupportedOlderTypesHaveNoFirmwareToLoad) {
  Start("adapter serial=20020002 type=3\n");
  OpenBySerial(20020002);
  // The same 501 as for a load that failed, so a caller cannot tell the two apart by the code.
  EXPECT_EQ(Adapter_Check_Firmware(), 501);
}

// ---- Supply and measurements ----

struct SupplyCase {
  // The adapter line, the serial to open and three voltages in millivolts. Request and level are
  // apart because an adapter may drive another level than the one asked for.
  const char* bench;
  int serial;
  int requestMv;
  int levelMv;  // what the adapter drives
  int stepMv;   // one measurement step
};

class SupplyLevels : public AdapterBench, public ::testing::WithParamInterface<SupplyCase> {};

// Takes one adapter through setting the level, switching on, measuring and switching off, with the
// limits of its own measurement step.
TEST_P(SupplyLevels, OnLevelMeasurementAndOff) {
  const SupplyCase c = GetParam();
  Start(c.bench);
  OpenBySerial(c.serial);
  Adapter_Identify();
  sim::TargetSupply& supply = At(c.serial).Part<sim::AdapterHardware>().supply;
  g_setup.Vcc_in_mV = c.requestMv;
  Adapter_Set_Vcc();
  // Keeps the request, not the level driven: for type 5 it is 1800 while the supply stands at
  // 2100.
  EXPECT_EQ(g_vccMillivolts, c.requestMv);
  EXPECT_EQ(supply.levelMv(), c.levelMv);
  EXPECT_FALSE(supply.on());  // the older adapters' level code switches the supply off

  // Command 77 switches the adapter's supply on and 76 off. Each is followed by a wait, as the
  // voltage takes time to rise or fall.
  Link_Send_Byte(77);
  Delay_Ms(100);
  EXPECT_TRUE(supply.on());
  ASSERT_EQ(Adapter_Measure_Vcc(), 1);
  // Readings are in units of 10 mV: 330 means 3300 mV, and with a step of 36 anything from 3264 to
  // 3336 passes.
  EXPECT_NEAR(g_targetVoltage10mV * 10, supply.VoltageMv(Now()), c.stepMv);
  EXPECT_NEAR(g_targetVoltage10mV * 10, c.levelMv, c.stepMv);
  EXPECT_NEAR(g_secondVoltage10mV * 10, 5000, 40);

  Link_Send_Byte(76);
  Delay_Ms(300);
  ASSERT_EQ(Adapter_Measure_Vcc(), 1);
  // At most 50 mV may be left 300 ms after switching off.
  EXPECT_LE(g_targetVoltage10mV, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SupplyLevels,
    ::testing::Values(SupplyCase{"adapter serial=20010001 type=2\n", 20010001, 3300, 3300, 36},
                      SupplyCase{"adapter serial=20020002 type=3\n", 20020002, 2500, 2500, 36},
                      SupplyCase{"adapter serial=20030003 type=4\n", 20030003, 3300, 3300, 36},
                      SupplyCase{"adapter serial=20030003 type=4 aux=1\n", 20030003, 2900, 2900,
                                 10},
                      SupplyCase{"adapter serial=20040004 type=5\n", 20040004, 1800, 2100, 36},
                      SupplyCase{"adapter serial=20050005 type=6\n", 20050005, 3300, 3300, 40},
                      SupplyCase{"adapter serial=20050005 type=6\n", 20050005, 1800, 1800, 40},
                      SupplyCase{"adapter serial=20060006 type=7\n", 20060006, 3300, 3300, 10},
                      SupplyCase{"adapter serial=20041234 type=8\n", 20041234, 2000, 2000, 10}));

// Start asked for 3300 mV, so a level near 2800 can only come from measuring the target's own
// supply.
TEST_F(AdapterBench, Type6FollowsTheTargetsOwnSupply) {
  Start("adapter serial=20050005 type=6 vtarget=2800\n");
  OpenBySerial(20050005);
  Adapter_Identify();
  g_setup.PowerFromPODEnable = 0;
  Adapter_Set_Vcc();
  EXPECT_NEAR(g_vccMillivolts, 2800, 40);
  EXPECT_NEAR(At(20050005).Part<sim::AdapterHardware>().supply.levelMv(), 2800, 100);
}

// The argument decides whether the supply may be switched as well: 0 sets only the level and
// returns 0. With 1 the call returns 1, and the supply goes on only if PowerFromPODEnable is set.
TEST_F(AdapterBench, ASupplyChangeSwitchesTheAdaptersSupplyOnWhenItPowersTheTarget) {
  Start("adapter serial=20041234 type=8\n");
  OpenBySerial(20041234);
  sim::TargetSupply& supply = At(20041234).Part<sim::AdapterHardware>().supply;
  g_setup.Vcc_in_mV = 2800;
  EXPECT_EQ(Adapter_Vcc_Changed(0), 0);
  EXPECT_EQ(supply.levelMv(), 2800);
  EXPECT_FALSE(supply.on());
  EXPECT_EQ(Adapter_Vcc_Changed(1), 1);
  EXPECT_TRUE(supply.on());
  g_setup.PowerFromPODEnable = 0;
  // Switched off by hand first, so that a supply found on afterwards would have been switched on
  // by the call.
  Link_Send_Byte(76);
  EXPECT_EQ(Adapter_Vcc_Changed(1), 1);
  EXPECT_FALSE(supply.on());
}

TEST_F(AdapterBench, AuxiliaryChannelInAndOutOfStep) {
  Start("adapter serial=20030003 type=4 aux=1 vtarget=3000\n");
  OpenBySerial(20030003);
  Adapter_Identify();
  ASSERT_EQ(g_adapterIdentity.auxChannel, 1);
  ASSERT_EQ(Adapter_Measure_Vcc(), 1);
  // In units of 10 mV: 300 is the 3000 mV of the bench line.
  EXPECT_NEAR(g_targetVoltage10mV, 300, 1);
  EXPECT_NEAR(g_secondVoltage10mV, 500, 1);

  // Out of step: the channel is reset and measured again.
  At(20030003).Part<sim::AdapterHardware>().supply.aux().Slip(false);
  // Cleared so that the earlier reading cannot pass for a new one.
  g_targetVoltage10mV = 0;
  ASSERT_EQ(Adapter_Measure_Vcc(), 1);
  EXPECT_NEAR(g_targetVoltage10mV, 300, 1);

  // A channel that stays out of step gives no measurement.
  At(20030003).Part<sim::AdapterHardware>().supply.aux().Slip(true);
  EXPECT_EQ(Adapter_Measure_Vcc(), 0);
  // A failed measurement clears both voltages instead of leaving the last ones to be shown.
  EXPECT_EQ(g_targetVoltage10mV, 0);
  EXPECT_EQ(g_secondVoltage10mV, 0);
}

TEST_F(AdapterBench, ANewerAdapterReportsTheTargetCurrent) {
  Start("adapter serial=20041234 type=8 load=330\n");
  OpenBySerial(20041234);
  g_setup.Vcc_in_mV = 3300;
  Adapter_Set_Vcc();
  Link_Send_Byte(77);
  Delay_Ms(50);
  ASSERT_EQ(Adapter_Measure_Vcc(), 1);
  // Ohm's law on the bench's load: 3300 mV over 330 gives 10 mA.
  EXPECT_NEAR(g_targetCurrentMa, 10.0, 0.1);
  int32_t second = 0, target = 0;
  ASSERT_EQ(Adapter_Measure_Target(92, &second, &target), 1);
  // This 330 is a voltage in units of 10 mV, 3300 mV, and only happens to equal the load figure.
  EXPECT_NEAR(target, 330, 1);
  EXPECT_EQ(second, 500);
}

TEST_F(AdapterBench, AMeasurementWithoutReplyIsNoReading) {
  Start("adapter serial=20041234 type=8\n");
  OpenBySerial(20041234);
  Adapter_Set_Vcc();
  Link_Send_Byte(77);
  auto faults = At(20041234).faults();
  faults.lostReplies = 1;
  At(20041234).SetFaults(faults);
  // A stale value, to show that the failed measurement overwrites it with 0.
  g_targetVoltage10mV = 123;
  EXPECT_EQ(Adapter_Measure_Vcc(), 0);
  EXPECT_EQ(g_targetVoltage10mV, 0);
}

// ---- The throttled refresh ----

int g_refreshes = 0;
// Measures as well as counts, so the hook does adapter work in the middle of a flush; a refresh
// that started another one would show as an extra count.
void CountingRefresh() {
  ++g_refreshes;
  Adapter_Measure_Vcc();
}

// Both conditions are tried apart: first the time is too short, then the time is up but a packet
// is being built, and last the packet is out but the time is short again.
TEST_F(AdapterBench, RefreshRunsOnlyAtPacketBoundariesAndAtMostEvery400ms) {
  Start("adapter serial=20041234 type=8\n");
  OpenBySerial(20041234);
  Adapter_Set_Vcc_Refresh_Hook(&CountingRefresh);
  g_refreshes = 0;
  // Starts the 400 ms interval, so the call right after it comes too early.
  Tgt_Refresh_Reset();
  Tgt_Refresh_Throttled();
  EXPECT_EQ(g_refreshes, 0);  // too soon

  Delay_Ms(401);
  // The queued delay leaves a packet unfinished; a measurement now would mix its commands with it.
  Link_Add_Delay(10);  // work in progress
  Tgt_Refresh_Throttled();
  EXPECT_EQ(g_refreshes, 0);  // waits for the boundary
  Link_Flush(kFlushNow);
  // The flush ran the refresh itself once the packet was out; the test made no further call for
  // it.
  EXPECT_EQ(g_refreshes, 1);

  Link_Add_Delay(10);
  Link_Flush(kFlushNow);
  Tgt_Refresh_Throttled();
  // Neither the second flush nor the call adds a refresh, as the interval began anew with the
  // first one.
  EXPECT_EQ(g_refreshes, 1);
}

TEST_F(AdapterBench, RefreshIsForTheNewerAdaptersOnly) {
  Start("adapter serial=20030003 type=4\n");
  OpenBySerial(20030003);
  Adapter_Set_Vcc_Refresh_Hook(&CountingRefresh);
  g_refreshes = 0;
  Tgt_Refresh_Reset();
  // Far beyond the 400 ms with nothing queued, so only the adapter's generation can hold the
  // refresh back.
  Delay_Ms(1000);
  Tgt_Refresh_Throttled();
  EXPECT_EQ(g_refreshes, 0);
}

}  // namespace
