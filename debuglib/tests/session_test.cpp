// A debugging session with a real program: compiled by sdcc for the chip,
// downloaded record by record, run to a hardware breakpoint, inspected,
// stepped and run to its end, as a debugger drives the library.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "debuglib/tests/hil_fixture.h"
#include "debuglib/tests/program/program_fixture.h"
#include "sim/adapter/adapter_hardware.h"

namespace {

using programtest::Expected;
using programtest::ReadMap;

struct HexRecord {
  int address;
  std::vector<char> bytes;
};

// The data records of an Intel HEX file.
std::vector<HexRecord> ReadHex(const std::string& path) {
  std::vector<HexRecord> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t at) { return std::stoi(line.substr(at, 2), nullptr, 16); };
    const int count = byte(1);
    const int type = byte(7);
    if (type != 0) continue;
    HexRecord r{byte(3) << 8 | byte(5), {}};
    for (int i = 0; i < count; ++i) r.bytes.push_back(static_cast<char>(byte(9 + 2 * i)));
    records.push_back(r);
  }
  return records;
}

struct SessionCase {
  const char* chip;
  int model;
  const char* firmware;
  const char* name;  // "" names no device
  int slow;          // the drivers' slow interface
  int firmwareId;    // what the adapter runs after the open
};

class ProgramSession : public HilBench, public ::testing::WithParamInterface<SessionCase> {
 protected:
  std::string ProgramFile(const char* file) {
    return std::string(YQD_BINARY_DIR) + "/tests/program/" + GetParam().chip + "/" + file;
  }
  int Byte(int zone, int addr) {
    char b = 0;
    int r = 0;
    if (zone == 0) r = hil_.F_read_idirect_bytes(addr, &b, 1);
    if (zone == 1) r = hil_.F_read_direct_bytes(addr, &b, 1);
    if (zone == 2) r = hil_.F_read_xdata_memory(addr, &b, 1);
    if (zone == 3) r = hil_.F_read_flash_memory(addr, &b, 1);
    EXPECT_EQ(r, 1);
    return static_cast<uint8_t>(b);
  }
  int Pc() {
    int pc = -1;
    EXPECT_EQ(hil_.F_GetPC(&pc), 1);
    return pc;
  }
  // Polls the status until the CPU halts, within a bounded simulated time.
  int WaitHalted() {
    const uint64_t start = NowUs();
    char status = 0;
    while (NowUs() - start < 2000000) {
      EXPECT_EQ(hil_.F_Rd_MCU_Status(&status), 1);
      if (status & 0x20) return static_cast<uint8_t>(status);
    }
    ADD_FAILURE() << "the CPU did not halt";
    return -1;
  }
  void ExpectResults(const Expected& e, const std::map<std::string, int>& sym, int passes) {
    EXPECT_EQ(Byte(2, sym.at("_crc_result")) | Byte(2, sym.at("_crc_result") + 1) << 8, e.crc);
    char array[SESSION_ARRAY_SIZE];
    ASSERT_EQ(hil_.F_read_idirect_bytes(SESSION_ARRAY_ADDRESS, array, SESSION_ARRAY_SIZE), 1);
    EXPECT_EQ(std::memcmp(array, e.array, SESSION_ARRAY_SIZE), 0);
    EXPECT_EQ(Byte(1, SESSION_SFR), e.sfr);
    EXPECT_EQ(Byte(2, sym.at("_passes")), passes);
  }
};

TEST_P(ProgramSession, DownloadsRunsBreaksStepsAndFinishes) {
  const SessionCase& c = GetParam();
  const std::vector<HexRecord> hex = ReadHex(ProgramFile("session.ihx"));
  const std::map<std::string, int> sym = ReadMap(ProgramFile("session.map"));
  if (hex.empty()) GTEST_SKIP() << "no test program (sdcc missing)";
  for (const char* name : {"_checkpoint", "_crc_result", "_passes", "_done"})
    ASSERT_TRUE(sym.count(name)) << name;
  const int checkpoint = sym.at("_checkpoint");
  const Expected expected;

  sim::Adapter& adapter = AddTarget({.chip = c.chip, .model = c.model, .firmware = c.firmware});
  LoadLibrary();
  // 1. Open (the firmware is brought up to date), supply, identification.
  const int cfg[1] = {c.slow};
  ASSERT_EQ(hil_.F_set_yqd_cfg(cfg), 1);
  ASSERT_EQ(hil_.F_InitYQD("*"), 1);
  EXPECT_EQ(adapter.Part<sim::AdapterHardware>().memory.FirmwareId(), c.firmwareId);
  ASSERT_EQ(hil_.F_set_Vcc(3300), 1);
  int mv = 0;
  ASSERT_EQ(hil_.F_get_Vcc(&mv), 1);
  EXPECT_NEAR(mv, 3300, 150);
  TargetDeviceInfo info{};
  std::snprintf(info.name, sizeof info.name, "%s", c.name);
  ASSERT_EQ(hil_.F_get_target_device(&info), 1);
  const sim::cc::ChipFigures& figures = *sim::cc::FindChip(c.chip);
  EXPECT_EQ(info.status, 0x11);
  EXPECT_EQ(info.chipId, figures.chipId);
  EXPECT_EQ(info.flashEnd, figures.flashSize - 1);
  EXPECT_STREQ(info.name, c.chip);

  // 2. Erase, download record by record, read every byte back.
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  char probe[64];
  ASSERT_EQ(hil_.F_read_flash_memory(0, probe, 64), 1);
  for (char b : probe) ASSERT_EQ(static_cast<uint8_t>(b), 0xFF);
  for (const HexRecord& r : hex) {
    ASSERT_EQ(
        hil_.F_write_flash_memory(r.address, r.bytes.data(), static_cast<int>(r.bytes.size())), 1)
        << r.address;
  }
  for (const HexRecord& r : hex) {
    std::vector<char> back(r.bytes.size());
    ASSERT_EQ(hil_.F_read_flash_memory(r.address, back.data(), static_cast<int>(back.size())), 1);
    EXPECT_EQ(back, r.bytes) << "record at " << r.address;
  }

  // 3. Run to the breakpoint at checkpoint().
  ASSERT_EQ(hil_.F_CPU_debug_init(), 1);
  HwBreakpointSlot bps[4] = {};
  bps[0] = {1, 0, {}, static_cast<uint32_t>(checkpoint)};
  ASSERT_EQ(hil_.F_SetHwBreakpoint(bps), 1);
  ASSERT_EQ(hil_.F_ResumeCPU(), 1);
  int status = WaitHalted();
  EXPECT_TRUE(status & 0x08) << status;
  EXPECT_EQ(Pc(), checkpoint + 1);
  ASSERT_EQ(hil_.F_SetPC(checkpoint), 1);
  EXPECT_EQ(Pc(), checkpoint);

  // 4. What the program computed so far.
  ExpectResults(expected, sym, 0);

  // 5. Step to the RET; the step returns to the address on the stack.
  for (int steps = 0; Byte(3, Pc()) != 0x22; ++steps) {
    ASSERT_LT(steps, 20);
    ASSERT_EQ(hil_.F_SingleStep(), 1);
  }
  const int sp = Byte(1, 0x81);
  char ret[2] = {};
  ASSERT_EQ(hil_.F_read_idirect_bytes(sp - 1, ret, 2), 1);
  const int returnAddress = static_cast<uint8_t>(ret[1]) << 8 | static_cast<uint8_t>(ret[0]);
  ASSERT_EQ(hil_.F_SingleStep(), 1);
  EXPECT_EQ(Pc(), returnAddress);
  EXPECT_EQ(Byte(2, sym.at("_passes")), 1);

  // 6. On to the next pass.
  ASSERT_EQ(hil_.F_ResumeCPU(), 1);
  status = WaitHalted();
  EXPECT_TRUE(status & 0x08) << status;
  EXPECT_EQ(Pc(), checkpoint + 1);
  EXPECT_EQ(Byte(2, sym.at("_passes")), 1);
  ASSERT_EQ(hil_.F_SetPC(checkpoint), 1);

  // 7. Without the breakpoint, to the end: every read in between left the
  // program's registers as they were.
  bps[0].enabled = 0;
  ASSERT_EQ(hil_.F_SetHwBreakpoint(bps), 1);
  ASSERT_EQ(hil_.F_ResumeCPU(), 1);
  WaitHalted();
  EXPECT_EQ(Byte(2, sym.at("_done")), SESSION_DONE);
  ExpectResults(expected, sym, SESSION_PASSES);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramSession,
    ::testing::Values(SessionCase{"CC2530F256", 6, "old", "", 0, 139},
                      SessionCase{"CC2430F128", 5, "current", "CC2430F128", 1, 140},
                      SessionCase{"CC2510F32", 4, "current", "CC2510F32", 0, 137}),
    [](const auto& info) { return std::string(info.param.chip); });

}  // namespace
