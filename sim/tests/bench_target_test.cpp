// Targets in the bench file: chips on adapters, their flash loaded from
// and saved to files, IEEE addresses and faults.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/ccdebug/ram_routines.h"
#include "sim/bench.h"
#include "sim/flash_file.h"
#include "sim/target_port.h"
#include "sim/tests/cc_wire.h"

namespace sim {
namespace {

using testing::Bytes;
using testing::Wire;

TEST(BenchTargets, LinesThatAreRefused) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"target chip=CC2530F256", "needs an adapter"},
      {"adapter serial=20041001\ntarget chip=CC9999", "unknown chip"},
      {"adapter serial=20041001\ntarget flash=x.hex", "needs a chip"},
      {"adapter serial=20041001\ntarget chip=CC2530F64 faults=melted", "unknown fault"},
      {"adapter serial=20041001\ntarget chip=CC2530F64 stuck=0x10:0x1", "addr:mask:value"},
      {"adapter serial=20041001\ntarget chip=CC2530F64 colour=red", "unknown key"},
      {"adapter serial=20041001\ntarget chip=CC2530F64\ntarget chip=CC2530F64", "one target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(Bench::Parse(c.text, &error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(BenchTargets, FaultsReachChipAndAdapter) {
  std::string error;
  auto bench = Bench::Parse(
      "adapter serial=20041001 vtarget=3300\n"
      "target chip=cc2530f32 faults=locked,unpowered stuck=0x10:0x81:0x01 "
      "slowerase=3 chipid=0x12 lost=2 garbled=1\n"
      "adapter serial=20041002\n"
      "target chip=CC2510F32 faults=absent\n",
      &error);
  ASSERT_NE(bench, nullptr) << error;
  TargetPort& port = bench->adapter(0).Part<TargetPort>();
  ASSERT_NE(port.chip(), nullptr);
  EXPECT_TRUE(port.chip()->Locked());
  EXPECT_TRUE(port.unpowered);
  EXPECT_EQ(port.chip()->Flash().main[0x10], 0x7F);
  EXPECT_EQ(port.chip()->FlashCtl().eraseSlowdown, 3.0);
  EXPECT_EQ(bench->adapter(0).faults().lostReplies, 2);
  EXPECT_EQ(bench->adapter(0).faults().garbledChecks, 1);
  EXPECT_EQ(bench->adapter(1).Part<TargetPort>().chip(), nullptr);
  // Without a chip the data line stays high.
  Wire w{bench->adapter(1), bench->clock()};
  EXPECT_EQ(w.Probe(false)[2], 0xFF);
}

TEST(BenchTargets, HexImagesRoundTrip) {
  std::vector<uint8_t> flash(0x20000, 0xFF);
  flash[0x00010] = 0x12;
  flash[0x1FFFF] = 0x34;
  flash[0x10005] = 0x56;
  std::string hex = FlashToHex(flash);
  EXPECT_EQ(hex.rfind(":00000001FF\r\n"), hex.size() - 13);
  std::vector<uint8_t> back(0x20000, 0xFF);
  std::string error;
  ASSERT_TRUE(HexToFlash(hex, back, &error)) << error;
  EXPECT_EQ(back, flash);
  std::vector<uint8_t> small(0x10000, 0xFF);
  EXPECT_FALSE(HexToFlash(hex, small, &error));
  EXPECT_FALSE(HexToFlash(":0100000012EC\n", back, &error));  // bad checksum
}

// Writes `data` at `addr` of a newer chip through the flash controller's
// XDATA registers, one word at a time.
void WriteNewer(Wire& w, uint32_t addr, const Bytes& data) {
  const uint32_t word = addr / 4;
  w.WriteXdata(0x6271, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
  w.WriteXdata(0x6270, {0x02});  // FCTL: write
  Bytes cmd = Wire::MovDptr(0x6273);
  for (uint8_t b : data) {
    if (cmd.size() > 50) {
      w.Send(cmd);
      cmd.clear();
    }
    cmd.insert(cmd.end(), {104, 0x56, 0x74, b, 100, 0x55, 0xF0});  // MOV A,#b; MOVX @DPTR,A
  }
  w.Send(cmd);
  w.Send({136, 0x00, 0x40});
  w.WriteXdata(0x6270, {0x00});
}

// Writes `data` at `addr` of an older W = 4 chip with the RAM routine, the
// way the programmer does.
void WriteOlder(Wire& w, uint32_t addr, const Bytes& data) {
  w.WriteXdata(0xF000, Bytes(std::begin(kWriteRoutineW4), std::end(kWriteRoutineW4)));
  const uint32_t word = addr / 4;
  Bytes cmd{148,
            0x20,
            static_cast<uint8_t>(3 + data.size()),
            static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word),
            static_cast<uint8_t>(data.size() / 4)};
  cmd.insert(cmd.end(), data.begin(), data.end());
  w.Send(cmd);
  // MEMCTR: RAM in CODE, bank 0; LJMP F000h; RESUME; wait for the halt.
  w.Send({108, 0x57, 0x75, 0xC7, 0x41, 108, 0x57, 0x02, 0xF0, 0x00, 96, 0x4C, 140, 0x20, 0xFF, 0x00,
          0xC8});
}

TEST(BenchTargets, TwoAdaptersRunAndSaveFlashThatTheNextRunReadsBack) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_bench_targets";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "bench.txt");
    f << "# two adapters, each with a chip; flash kept between runs\n"
         "adapter serial=20041001 type=8 vtarget=3300\n"
         "target chip=CC2530F256 flash=a.hex save=a.hex ieee=0x00124B0001020304\n"
         "adapter serial=20041002 type=4 hw=2 vtarget=3300\n"
         "target chip=CC2430F128 flash=b.bin save=b.bin\n";
  }
  const Bytes dataA = {0x02, 0x00, 0x10, 0x80, 0xFE, 0x11, 0x22, 0x33};
  const Bytes dataB = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04,
                       0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
  std::string error;
  {
    auto bench = Bench::Load((dir / "bench.txt").string(), &error);
    ASSERT_NE(bench, nullptr) << error;
    ASSERT_EQ(bench->AdapterCount(), 2u);
    Wire a{bench->adapter(0), bench->clock()};
    Wire b{bench->adapter(1), bench->clock()};
    EXPECT_EQ(a.Probe(true)[2], 0xA5);
    EXPECT_EQ(b.Probe(false)[2], 0x85);
    WriteNewer(a, 0x3F000, dataA);
    WriteOlder(b, 0x11000, dataB);
    EXPECT_EQ(a.ReadCode(true, 7, 0xF000, 8), dataA);
    EXPECT_EQ(b.ReadCode(false, 2, 0x9000, 16), dataB);
    EXPECT_TRUE(bench->Breaches().empty());
    EXPECT_GT(bench->clock().NowUs(), 0u);
  }
  ASSERT_TRUE(fs::exists(dir / "a.hex"));
  EXPECT_EQ(fs::file_size(dir / "b.bin"), 0x20000u);
  {
    std::ifstream f(dir / "a.hex");
    std::string first;
    std::getline(f, first);
    EXPECT_EQ(first.substr(0, 3), ":02");  // the extended address of the data above 64 KB
  }
  // The second run starts from the saved flash.
  auto bench = Bench::Load((dir / "bench.txt").string(), &error);
  ASSERT_NE(bench, nullptr) << error;
  Wire a{bench->adapter(0), bench->clock()};
  Wire b{bench->adapter(1), bench->clock()};
  a.Probe(true);
  b.Probe(false);
  EXPECT_EQ(a.ReadCode(true, 7, 0xF000, 8), dataA);
  EXPECT_EQ(b.ReadCode(false, 2, 0x9000, 16), dataB);
  Bytes ieee = a.Fetch({108, 0x57, 0x90, 0x78, 0x0C, 124, 120, 0x00, 0x08}, 8);
  EXPECT_EQ(ieee, (Bytes{0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12, 0x00}));
}

// A bench that lives until the process ends (as the one YQD_SIM names)
// still saves its flash at a normal exit.
TEST(BenchTargets, FlashIsSavedAtExitWhenTheBenchIsNeverDestroyed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_bench_exit";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string text =
      "adapter serial=20041001\ntarget chip=CC2510F8 save=" + (dir / "flash.bin").string() + "\n";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    static auto* kept = new std::shared_ptr<Bench>(Bench::Parse(text, &error));
    if (!*kept) _exit(2);
    (*kept)->adapter(0).Part<TargetPort>().chip()->Flash().main[5] = 0x42;
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<uint8_t> flash(0x2000, 0xFF);
  std::string error;
  ASSERT_TRUE(LoadFlashFile((dir / "flash.bin").string(), flash, &error)) << error;
  EXPECT_EQ(flash[5], 0x42);
  EXPECT_EQ(flash[6], 0xFF);
}

}  // namespace
}  // namespace sim
