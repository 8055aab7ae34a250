// The library's frame: exports, type and version, the device table and its
// look-ups, opening adapters by serial number, identification and closing.
#include <cstring>

#include "debuglib/tests/hil_fixture.h"
#include "sim/adapter/adapter_hardware.h"

namespace {

TEST_F(HilBench, ExportsTheThirtyOneFunctionsAndAnswersItsVersionWithoutTraffic) {
  AddTarget({});
  LoadLibrary();
  EXPECT_EQ(hil_.missing, 0);
  EXPECT_EQ(hil_.F_DLLTypeVer(), 0x10100);
  // Counted after both the load and the version call, so neither may talk to the adapter.
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, 0);
  // Internal names stay inside the library.
  EXPECT_EQ(dlsym(hil_.handle, "Link_Flush"), nullptr);
  // Engine names must not be found from outside, or they could clash with another library in the
  // same process that uses the same names.
  EXPECT_EQ(dlsym(hil_.handle, "g_link"), nullptr);
}

// A negative index asks for the selected record. Fields 0 to 19 are single characters of the name,
// 20 to 25 are numbers.
struct InfoCase {
  int index;
  int field;
  int expected;
};

class DeviceInfo : public HilBench, public ::testing::WithParamInterface<InfoCase> {};

// No adapter is added, since the look-up must work from the table alone.
TEST_P(DeviceInfo, ReadsARecordFieldWithoutTouchingTheSelection) {
  LoadLibrary();
  const InfoCase& c = GetParam();
  EXPECT_EQ(hil_.F_device_info(c.index, c.field), c.expected);
}

// Record 12 has a nine-character name, so field 9 is already the terminating 0. Fields 26 and -2
// lie just outside the known ones and give -1 even for a valid record.
INSTANTIATE_TEST_SUITE_P(Table, DeviceInfo,
                         ::testing::Values(InfoCase{5, 21, 0xFFFF}, InfoCase{26, 21, 0x3FFFF},
                                           InfoCase{0, 23, 0x95}, InfoCase{28, 23, 0x95},
                                           InfoCase{12, 0, 'C'}, InfoCase{12, 8, '2'},
                                           InfoCase{12, 9, 0}, InfoCase{31, 22, 0x800},
                                           InfoCase{30, 25, 0x1800}, InfoCase{1, 24, 4},
                                           InfoCase{5, 26, -1}, InfoCase{5, -2, -1},
                                           // Past the table; the selection before any
                                           // device is named is record 0.
                                           InfoCase{33, 0, -1}, InfoCase{33, 21, -1},
                                           InfoCase{1000, 23, -1}, InfoCase{-1, 23, 0x95},
                                           InfoCase{-1, 0, 'C'}, InfoCase{-1, 21, 0x7FFF},
                                           InfoCase{-1, 26, -1}));

struct IdentifyCase {
  const char* chip;
  const char* name;  // the device the caller names
  int result;
  // 0x11 is identified (1) plus the match bit 0x10; 0x01 is identified as a chip other than the
  // one named.
  int status;
  uint32_t flashEnd;
  int wordSize;
  const char* reported;
};

class Identify : public HilBench, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(Identify, MatchesTheChipAndReportsTheRecordApplied) {
  const IdentifyCase& c = GetParam();
  AddTarget({.chip = c.chip, .model = 5});
  LoadLibrary();
  const TargetDeviceInfo info = OpenAndIdentify(c.name, c.result);
  EXPECT_EQ(info.status, c.status);
  // After a failure only the status, chip ID and revision are checked, and all three must be 0.
  if (c.result != 1) {
    EXPECT_EQ(info.chipId, 0);
    EXPECT_EQ(info.revision, 0);
    return;
  }
  // The expected ID comes from the simulator's chip table, so the case does not have to repeat it.
  EXPECT_EQ(info.chipId, sim::cc::FindChip(c.chip)->chipId);
  EXPECT_EQ(info.flashEnd, c.flashEnd);
  EXPECT_EQ(info.wordSize, c.wordSize);
  EXPECT_EQ(info.breakpoints, 4);
  EXPECT_STREQ(info.name, c.reported);
  EXPECT_EQ(info.nameEnd, 0);
  EXPECT_EQ(info.zero, 0);
}

// The chip ID does not tell the flash size. Naming CC2430F64 on a CC2430F128 therefore matches and
// reports a flash end of 0xFFFF, while a CC1110F16 with an unknown name is reported as CC1110F8.
// An unknown or empty name still sets the match bit; only a known name of another chip clears it,
// and then the chip's own record is reported.
INSTANTIATE_TEST_SUITE_P(
    Table, Identify,
    ::testing::Values(IdentifyCase{"CC2430F128", "CC2430F64", 1, 0x11, 0xFFFF, 4, "CC2430F64"},
                      IdentifyCase{"CC2430F128", "", 1, 0x11, 0x1FFFF, 4, "CC2430F128"},
                      IdentifyCase{"CC2430F128", "CC2530F256", 1, 0x01, 0x1FFFF, 4, "CC2430F128"},
                      IdentifyCase{"CC1110F16", "XXXXXXXX", 1, 0x11, 0x1FFF, 2, "CC1110F8"},
                      IdentifyCase{"CC2533F96", "", 1, 0x11, 0x17FFF, 4, "CC2533F96"},
                      IdentifyCase{"CC2530F256", "", 1, 0x11, 0x3FFFF, 4, "CC2530F256"},
                      IdentifyCase{"CC2510F32", "cc2510f32", 1, 0x11, 0x7FFF, 2, "CC2510F32"},
                      // A chip the table does not know, and an empty socket.
                      IdentifyCase{"CC2541F256", "", 0, 0, 0, 0, ""},
                      IdentifyCase{nullptr, "CC2530F256", 0, 0, 0, 0, ""}));

TEST_F(HilBench, ALockedChipIsNotIdentified) {
  AddTarget({.chip = "CC2530F256"});
  // Locked before the library loads, so the session never sees the chip open. The right name does
  // not help: the answer is the same as for an empty socket.
  Chip()->LockDebug();
  LoadLibrary();
  const TargetDeviceInfo info = OpenAndIdentify("CC2530F256", 0);
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.chipId, 0);
}

TEST_F(HilBench, IdentificationFindsTheChipAfterANamedSearchOfAnotherChip) {
  // The named record is applied only to its own chip; a second
  // identification with no name takes the chip's own record.
  AddTarget({.chip = "CC2530F256"});
  LoadLibrary();
  TargetDeviceInfo info = OpenAndIdentify("CC2510F32");
  EXPECT_EQ(info.status, 0x01);
  // The selection follows the name given, not the chip found: 0x81 belongs to the CC2510F32,
  // although the record in use is the CC2530F256's.
  EXPECT_EQ(hil_.F_device_info(-1, 23), 0x81);
  // The name is both input and output. Left alone, it would hand the chip name found by the first
  // call back in as the device expected.
  std::memset(info.name, 0, sizeof info.name);
  ASSERT_EQ(hil_.F_get_target_device(&info), 1);
  EXPECT_EQ(info.status, 0x11);
  EXPECT_STREQ(info.name, "CC2530F256");
  // No name: the selection is record 0 again, whatever record was applied.
  EXPECT_EQ(hil_.F_device_info(-1, 23), 0x95);
  EXPECT_EQ(hil_.F_device_info(-1, 21), 0x7FFF);
}

// The calls capture nothing, so a plain function pointer can hold them.
struct NullCase {
  const char* name;
  int (*call)(const HilApi&);
  int expected;
};

class NullArgument : public HilBench, public ::testing::WithParamInterface<NullCase> {};

TEST_P(NullArgument, AnswersTheFailureValueAndSendsNothing) {
  AddTarget({.chip = "CC2530F256"});
  LoadLibrary();
  OpenAndIdentify("");
  const int cfg[1] = {1};
  // Done before the counters are read, so only the call under test can change them. It also gives
  // the session a mode other than the default.
  ASSERT_EQ(hil_.F_set_yqd_cfg(cfg), 1);
  const uint64_t before = bench_->adapter(0).counters().transfersOut;
  const uint64_t now = NowUs();
  EXPECT_EQ(GetParam().call(hil_), GetParam().expected) << GetParam().name;
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, before) << GetParam().name;
  // Unchanged time shows that the call did not wait for anything either.
  EXPECT_EQ(NowUs(), now) << GetParam().name;
  // The identified device still answers.
  char id = 0, rev = 0;
  // A working read of the CC2530's ID, 0xA5, shows that the refused call left the session and the
  // target usable.
  EXPECT_EQ(hil_.F_GetChipID(&id, &rev), 1);
  EXPECT_EQ(static_cast<uint8_t>(id), 0xA5);
}

// Builds a case whose name is the text of the call itself, so a failure prints exactly which call
// and arguments went wrong.
#define NULL_CASE(expected, ...) \
  NullCase { #__VA_ARGS__, [](const HilApi& h) { return h.__VA_ARGS__; }, expected }
// The address 8 is not null but cannot be written, so F_GetChipID has to check both pointers
// before it stores through either; a write to the good-looking one would crash the test.
INSTANTIATE_TEST_SUITE_P(
    Table, NullArgument,
    ::testing::Values(NULL_CASE(0, F_CPU_debug_instr(1, nullptr, 0x00, 0, 0)),
                      NULL_CASE(0, F_GetChipID(nullptr, nullptr)),
                      NULL_CASE(0, F_GetChipID(nullptr, reinterpret_cast<char*>(8))),
                      NULL_CASE(0, F_GetChipID(reinterpret_cast<char*>(8), nullptr)),
                      NULL_CASE(0, F_GetPC(nullptr)), NULL_CASE(0, F_InitYQD(nullptr)),
                      NULL_CASE(0, F_Rd_MCU_Config(nullptr)),
                      NULL_CASE(0, F_Rd_MCU_Status(nullptr)),
                      NULL_CASE(0, F_SetHwBreakpoint(nullptr)), NULL_CASE(0, F_get_Vcc(nullptr)),
                      NULL_CASE(0, F_get_target_device(nullptr)),
                      NULL_CASE(0, F_set_yqd_cfg(nullptr)),
                      NULL_CASE(0, F_read_direct_bytes(0x80, nullptr, 4)),
                      NULL_CASE(0, F_read_direct_bytes(0xE0, nullptr, 1)),
                      NULL_CASE(0, F_read_flash_memory(0, nullptr, 16)),
                      NULL_CASE(0, F_read_flash_memory(0, nullptr, 1000)),
                      NULL_CASE(0, F_read_idirect_bytes(0x80, nullptr, 8)),
                      NULL_CASE(0, F_read_xdata_memory(0x100, nullptr, 8)),
                      NULL_CASE(0, F_write_direct_bytes(0x80, nullptr, 4)),
                      NULL_CASE(0, F_write_flash_memory(0, nullptr, 16)),
                      NULL_CASE(0, F_write_idirect_bytes(0x80, nullptr, 8)),
                      NULL_CASE(0, F_write_xdata_memory(0x100, nullptr, 8))));
#undef NULL_CASE

TEST_F(HilBench, ANullConfigurationKeepsTheFirmwareModeChosenBefore) {
  sim::Adapter& adapter = AddTarget({.chip = "CC2530F256", .model = 6});
  LoadLibrary();
  const int slow[1] = {1};
  ASSERT_EQ(hil_.F_set_yqd_cfg(slow), 1);
  // Refused after the slow interface was chosen; were null taken as zero, the mode would fall back
  // to the fast one.
  EXPECT_EQ(hil_.F_set_yqd_cfg(nullptr), 0);
  // The mode takes effect when the adapter is opened, so both configuration calls have to come
  // before this.
  ASSERT_EQ(hil_.F_InitYQD("*"), 1);
  // Model 6 with the slow interface's image, not the fast one's (139).
  EXPECT_EQ(adapter.Part<sim::AdapterHardware>().memory.FirmwareId(), 138);
}

struct SerialCase {
  const char* text;
  int result;
};

class OpenBySerial : public HilBench, public ::testing::WithParamInterface<SerialCase> {};

// Checks only the result code; TheSerialTextOpensTheAdapterItNames checks which adapter is
// actually driven.
TEST_P(OpenBySerial, TakesOnlyTheAdapterTheTextNames) {
  AddTarget({.chip = "CC2530F256", .model = 4, .serial = 20041234});
  AddTarget({.chip = "CC2430F128", .model = 5, .serial = 20045678});
  LoadLibrary();
  EXPECT_EQ(hil_.F_InitYQD(GetParam().text), GetParam().result);
}

// Below 8 characters the text means any adapter, so "1234567" opens the first. From 8 on it must
// be the whole number: "200456789012" starts with the serial number 20045678 but does not match
// it, and one letter is enough to fail. Blanks around the number are accepted.
INSTANTIATE_TEST_SUITE_P(Table, OpenBySerial,
                         ::testing::Values(SerialCase{"*", 1}, SerialCase{"1234567", 1},
                                           SerialCase{"20045678", 1}, SerialCase{" 20041234 ", 1},
                                           SerialCase{"20049999", 2}, SerialCase{"ABCDEFGH", 2},
                                           SerialCase{"2004567X", 2},
                                           SerialCase{"200456789012", 2}));

TEST_F(HilBench, SixtyFourAdaptersAreListedAndASixtyFifthIsNot) {
  // Serial numbers run from 20040001 to 20040065, so the last digits give the position in the
  // order added.
  for (int i = 1; i <= 65; ++i)
    AddTarget({.chip = nullptr, .model = 4, .firmware = "current", .serial = 20040000 + i});
  LoadLibrary();
  EXPECT_EQ(hil_.F_InitYQD("20040064"), 1);
  // 2 rather than 0, because adapters were found, just not this one.
  EXPECT_EQ(hil_.F_InitYQD("20040065"), 2);
}

// Models without an image of this library's firmware, and the newer
// adapters, which the vendor driver does not carry.
class AdapterNotDriven : public HilBench, public ::testing::WithParamInterface<int> {};

TEST_P(AdapterNotDriven, IsNotOpened) {
  sim::Adapter& adapter =
      AddTarget({.chip = "CC2530F256", .model = GetParam(), .firmware = "current"});
  LoadLibrary();
  // An adapter that is present but cannot be opened gives 0, the same as no adapter at all.
  EXPECT_EQ(hil_.F_InitYQD("*"), 0);
  // The newer adapters are never even spoken to.
  if (GetParam() >= 7) {
    // Models 2 and 3 are left out of this check: their traffic is not limited by the test, only
    // the result.
    EXPECT_EQ(adapter.counters().transfersOut, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, AdapterNotDriven, ::testing::Values(2, 3, 7, 8));

TEST_F(HilBench, TheSerialTextOpensTheAdapterItNames) {
  AddTarget({.chip = "CC2530F256", .model = 4, .serial = 20041234});
  AddTarget({.chip = "CC2430F128", .model = 5, .serial = 20045678});
  LoadLibrary();
  ASSERT_EQ(hil_.F_InitYQD("20045678"), 1);
  // The target needs its supply before it can answer; opening the adapter does not switch it on.
  ASSERT_EQ(hil_.F_set_Vcc(3300), 1);
  TargetDeviceInfo info{};
  ASSERT_EQ(hil_.F_get_target_device(&info), 1);
  // 0x85 is the CC2430 on the second adapter; the CC2530 on the first would give 0xA5.
  EXPECT_EQ(info.chipId, 0x85);
}

TEST_F(HilBench, WithoutAnAdapterNothingOpensAndTheSendingExportsFail) {
  LoadLibrary();
  EXPECT_EQ(hil_.F_InitYQD("*"), 0);
  // A full serial text gives 0 here, not 2: with no adapter found there is nothing that fails to
  // match.
  EXPECT_EQ(hil_.F_InitYQD("ABCDEFGH"), 0);
  EXPECT_EQ(hil_.F_HaltCPU(), 0);
  EXPECT_EQ(hil_.F_ResumeCPU(), 0);
  EXPECT_EQ(hil_.F_SetPC(0x100), 0);
  EXPECT_EQ(hil_.F_Wr_MCU_Config(0), 0);
  // Starts nonzero, so a 0 afterwards proves that the failed read cleared its output. The supply
  // reading below does the same with 5.
  char b[4] = {1, 1, 1, 1};
  EXPECT_EQ(hil_.F_read_xdata_memory(0xF000, b, 1), 0);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(hil_.F_write_xdata_memory(0xF000, b, 4), 0);
  int mv = 5;
  EXPECT_EQ(hil_.F_get_Vcc(&mv), 0);
  EXPECT_EQ(mv, 0);
}

TEST_F(HilBench, ClosingKeepsTheAdapterOpenForTheNextSession) {
  sim::Adapter& adapter = AddTarget({.chip = "CC2530F256"});
  const sim::TargetSupply& supply = adapter.Part<sim::AdapterHardware>().supply;
  LoadLibrary();
  OpenAndIdentify("");
  int mv = 0;
  ASSERT_EQ(hil_.F_get_Vcc(&mv), 1);
  EXPECT_NEAR(mv, 3300, 150);
  EXPECT_TRUE(supply.on());
  EXPECT_EQ(hil_.F_close_target(), 1);
  EXPECT_FALSE(supply.on());
  // Switched on again so that F_closeYQD has a supply to switch off; otherwise the check after it
  // would pass without any effect.
  ASSERT_EQ(hil_.F_set_Vcc(3300), 1);
  EXPECT_TRUE(supply.on());
  EXPECT_EQ(hil_.F_closeYQD(), 1);
  EXPECT_FALSE(supply.on());
  // Neither closed the USB device: the next session needs no new open.
  const int transfers = adapter.counters().transfersOut;
  // No F_InitYQD comes before this: success depends on the adapter having stayed open through both
  // closing calls.
  ASSERT_EQ(hil_.F_set_Vcc(3300), 1);
  TargetDeviceInfo info{};
  EXPECT_EQ(hil_.F_get_target_device(&info), 1);
  // The count is that of the same adapter, so the new session really went through it.
  EXPECT_GT(adapter.counters().transfersOut, transfers);
}

// levelMv is looked at only when the supply is expected to be on.
struct SupplyCase {
  int set;
  bool on;
  int levelMv;
};

class Supply : public HilBench, public ::testing::WithParamInterface<SupplyCase> {};

TEST_P(Supply, AModelSixAdapterDrivesTheClampedLevel) {
  sim::Adapter& adapter = AddTarget({.chip = "CC2530F256", .model = 6});
  const sim::TargetSupply& supply = adapter.Part<sim::AdapterHardware>().supply;
  LoadLibrary();
  ASSERT_EQ(hil_.F_InitYQD("*"), 1);
  // Opening must leave the supply off, so the state checked next comes from F_set_Vcc.
  EXPECT_FALSE(supply.on());
  // A request outside the range still succeeds; it is adjusted, not refused.
  ASSERT_EQ(hil_.F_set_Vcc(GetParam().set), 1);
  EXPECT_EQ(supply.on(), GetParam().on);
  if (!GetParam().on) return;
  EXPECT_EQ(supply.levelMv(), GetParam().levelMv);
  int mv = 0;
  ASSERT_EQ(hil_.F_get_Vcc(&mv), 1);
  // The measured value is only close to the level set, hence the margin of 150 mV.
  EXPECT_NEAR(mv, GetParam().levelMv, 150);
}

// 500 is below 1000 and switches off. 1200 is raised to the lowest level, 1600, and 5000 is
// lowered to the highest, 3600; 1600 and 3300 pass unchanged.
INSTANTIATE_TEST_SUITE_P(Table, Supply,
                         ::testing::Values(SupplyCase{500, false, 0}, SupplyCase{1200, true, 1600},
                                           SupplyCase{1600, true, 1600},
                                           SupplyCase{3300, true, 3300},
                                           SupplyCase{5000, true, 3600}));

TEST_F(HilBench, TheAuxiliaryChannelMeasuresTheSupply) {
  // Configured by hand to set the aux option, so the chip has to be attached separately below,
  // before the library identifies or measures anything.
  sim::AdapterConfig config;
  config.type = 4;
  config.serial = 20041234;
  config.options["aux"] = "1";
  sim::Adapter& adapter = bench_->AddAdapter(config);
  adapter.Part<sim::TargetPort>().Attach(
      std::make_unique<sim::cc::CcChip>(*sim::cc::FindChip("CC2510F32")));
  LoadLibrary();
  ASSERT_EQ(hil_.F_InitYQD("*"), 1);
  ASSERT_EQ(hil_.F_set_Vcc(3300), 1);
  int mv = 0;
  ASSERT_EQ(hil_.F_get_Vcc(&mv), 1);
  EXPECT_NEAR(mv, 3300, 150);
}

}  // namespace
