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
#include "protocol/cc1010.h"
#include "protocol/cc85xx.h"
#include "sim/bench/bench.h"
#include "sim/bench/bench_file.h"
#include "sim/bench/flash_file.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/spi_port.h"
#include "sim/ports/target_port.h"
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
      {"adapter serial=20041001\ntarget chip=CC2530F64\ntarget chip=CC2530F64",
       "one CC debug-interface chip"},
      {"adapter serial=20041001\ntarget chip=CC1010\ntarget chip=cc1010", "one CC1010"},
      {"adapter serial=20041001\ntarget chip=CC8530\ntarget chip=CC8531 mcu=0", "twice"},
      // Each kind takes its own keys and faults.
      {"adapter serial=20041001\ntarget chip=CC2530F64 xtal=12000", "does not apply"},
      {"adapter serial=20041001\ntarget chip=CC1010 ieee=0x1", "does not apply"},
      {"adapter serial=20041001\ntarget chip=CC8530 faults=locked", "unknown fault"},
      {"adapter serial=20041001\ntarget chip=CC1010 chipid=0x100", "out of range"},
      // Stuck bits lie in the chip's flash (a CC85xx's from 0x8000).
      {"adapter serial=20041001\ntarget chip=CC2530F32 stuck=0x8000:1:0", "outside the flash"},
      {"adapter serial=20041001\ntarget chip=CC8530 stuck=0x7FFF:1:0", "outside the flash"},
      // Where reply faults begin.
      {"adapter serial=20041001\ntarget chip=CC2530F64 after=10", "give lost="},
      {"adapter serial=20041001\ntarget chip=CC2530F64 lost=1 at=0", "out of range"},
      {"adapter serial=20041001\ntarget chip=CC2530F64 lost=1 after=-1", "out of range"},
      // Reply-fault counts stay countable: each line's, and an adapter's sum.
      {"adapter serial=20041001\ntarget chip=CC2530F64 lost=2147483648", "out of range"},
      {"adapter serial=20041001\ntarget chip=CC8530 busy=600000000\n"
       "target chip=CC8530 mcu=1 busy=600000000",
       "add up to more than 1000000000"},
      {"adapter serial=20041001\ntarget chip=CC8530 lost=1 after=5\n"
       "target chip=CC8530 mcu=1 busy=1 after=6",
       "begin at one place"},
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

// HEX records are kept in the file's order: a later record over the same
// bytes wins, as it does when written straight into the flash.
TEST(BenchTargets, HexImagesKeepTheOrderOfTheirRecords) {
  std::vector<uint8_t> first(0x100, 0xFF), second(0x100, 0xFF);
  for (size_t i = 0x10; i < 0x30; ++i) first[i] = static_cast<uint8_t>(i);
  second[0x18] = 0xA5;
  std::string hex = FlashToHex(first);
  hex.erase(hex.rfind(":00000001FF"));  // the end record would stop the reader
  hex += FlashToHex(second);
  FlashImage image;
  std::string error;
  ASSERT_TRUE(HexToImage(hex, 0x100, &image, &error)) << error;
  EXPECT_EQ(image.End(), 0x30u);
  std::vector<uint8_t> flash(0x100, 0xFF);
  image.ApplyTo(flash);
  EXPECT_EQ(flash[0x17], 0xFF);  // the second record's erased bytes too
  EXPECT_EQ(flash[0x18], 0xA5);
  EXPECT_EQ(flash[0x20], 0x20);
  EXPECT_EQ(flash[0x2F], 0x2F);
  EXPECT_EQ(flash[0x30], 0xFF);
  EXPECT_FALSE(HexToImage(hex, 0x20, &image, &error));
  EXPECT_NE(error.find("outside the flash"), std::string::npos) << error;
}

// The reader takes the flash files as it reads the bench file: a
// description builds benches of the same flash after the files are gone,
// each with chips of its own.
TEST(BenchTargets, ADescriptionHoldsItsFlashFilesAndBuildsBenchesOfTheirOwn) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_bench_description";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "flash.bin", std::ios::binary);
    f << "\x12\x34";
  }
  BenchDescription description;
  std::string error;
  ASSERT_TRUE(ReadBenchText("timing model=optimistic\n"
                            "adapter serial=20041001 type=8\n"
                            "target chip=CC2530F64 flash=flash.bin port=2 lost=1\n",
                            dir.string(), &description, &error))
      << error;
  fs::remove(dir / "flash.bin");
  ASSERT_EQ(description.adapters.size(), 1u);
  ASSERT_EQ(description.adapters[0].targets.size(), 1u);
  const TargetDescription& target = description.adapters[0].targets[0];
  EXPECT_EQ(target.port, 2);
  EXPECT_EQ(FlashSize(target), 0x10000u);
  EXPECT_EQ(target.flash.End(), 2u);
  auto one = Bench::Build(description);
  auto two = Bench::Build(description);
  for (auto* bench : {one.get(), two.get()}) {
    EXPECT_EQ(bench->timingModel(), timing::Model::kOptimistic);
    EXPECT_EQ(bench->adapter(0).faults().lostReplies, 1);
    cc::CcChip* chip = bench->adapter(0).Part<GangPort>().Debug(2).chip();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->Flash().main[0], 0x12);
    EXPECT_EQ(chip->Flash().main[1], 0x34);
    EXPECT_EQ(chip->Flash().main[2], 0xFF);
  }
  one->adapter(0).Part<GangPort>().Debug(2).chip()->Flash().main[2] = 0x56;
  EXPECT_EQ(two->adapter(0).Part<GangPort>().Debug(2).chip()->Flash().main[2], 0xFF);
}

// A bench file that is refused makes no bench: the lines above the one
// refused save no flash.
TEST(BenchTargets, ARefusedBenchFileSavesNoFlash) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_bench_refused";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string error;
  EXPECT_EQ(Bench::Parse("adapter serial=20041001\n"
                         "target chip=CC2510F8 save=flash.bin\n"
                         "adapter serial=20041002\n"
                         "target chip=CC1010 save=cc1010.hex\n"
                         "target chip=CC9999\n",
                         &error, dir.string()),
            nullptr);
  EXPECT_NE(error.find("line 5: unknown chip"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(dir));
}

// A flash file that names a folder cannot be read: the line is refused.
TEST(BenchTargets, AFlashFileThatIsAFolderIsRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_bench_folder_flash";
  fs::remove_all(dir);
  fs::create_directories(dir / "image.hex");
  for (const char* name : {".", "image.hex"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(Bench::Parse(std::string("adapter serial=20041001\ntarget chip=CC2510F8 flash=") +
                               name,
                           &error, dir.string()),
              nullptr);
    EXPECT_NE(error.find("line 2: cannot read"), std::string::npos) << error;
  }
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

// Runs the CC1010's programming instructions over the adapter's SPI
// commands (the first packet sets the port up).
struct SpiWire : Wire {
  void Cc1010Enter() {
    namespace c1 = protocol::cc1010;
    Send({c1::kAdpSetup, 2, 2, 0, 2});
    const Bytes r = Send({c1::kAdpEnable, c1::kInstrControl, c1::kControlEnable, 0x00}, true);
    EXPECT_EQ(r.at(1), c1::kEnableAnswer);
    Send({c1::kAdpInstr, c1::kInstrControl, c1::kControlFlashTiming, 0, 19});
  }
  // `data` at the start of CC1010 page `page` through the page buffer.
  void Cc1010WritePage(uint8_t page, const Bytes& data) {
    namespace c1 = protocol::cc1010;
    Bytes cmd;
    for (uint32_t j = 0; j < data.size(); ++j) {
      cmd.insert(cmd.end(), {c1::kAdpInstr, j & 1 ? c1::kInstrLoadHigh : c1::kInstrLoadLow, 0,
                             c1::WordField(j), data[j]});
    }
    cmd.insert(cmd.end(), {c1::kAdpInstr, c1::kInstrWritePage, page, 0, 0});
    Send(cmd);
    Send({protocol::ADP_DELAY, 0x27, 0x10});  // 10 ms for the page write
  }
  Bytes Cc1010Read(uint16_t addr, uint8_t count) {
    const Bytes r = Send({protocol::cc1010::kAdpBlockRead, static_cast<uint8_t>(addr >> 8),
                          static_cast<uint8_t>(addr), count},
                         true);
    return Bytes(r.begin() + 1, r.begin() + 1 + count);
  }
  // Boot mode and the interface entry for both CC85xx MCUs.
  void BootEnter() {
    namespace c8 = protocol::cc85xx;
    Send({protocol::cc1010::kAdpSetup, 2, 0xF0, 0x4E, 0x20, c8::kAdpMode0, 0x09, 0xC4,
          c8::kAdpMode0 + 1, 0x09, 0xC4, protocol::ADP_DELAY, 0x0B, 0xB8});
    for (uint8_t n = 0; n < 2; ++n) {
      Bytes entry = {static_cast<uint8_t>(c8::kAdpCommand + n), c8::kCmdEntry, 4};
      entry.insert(entry.end(), c8::kEntryValue, c8::kEntryValue + 4);
      Send(entry);
    }
  }
  // `data` at the start of the 1 KB page at `addr` of MCU n, through RAM.
  void BootProgram(uint8_t n, uint16_t addr, const Bytes& data) {
    namespace c8 = protocol::cc85xx;
    Bytes load = {static_cast<uint8_t>(c8::kAdpRamAddr + n), 0x60, 0x00,
                  static_cast<uint8_t>(c8::kAdpRamWrite + n), static_cast<uint8_t>(data.size())};
    load.insert(load.end(), data.begin(), data.end());
    Send(load);
    Send({static_cast<uint8_t>(c8::kAdpCommand + n), c8::kCmdProgram, 10, 0x60, 0x00,
          static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), 0x01, 0x00,
          c8::kGuardFirst >> 8, c8::kGuardFirst & 0xFF, c8::kGuardSecond >> 8,
          c8::kGuardSecond & 0xFF, protocol::ADP_DELAY, 0x27, 0x10});
    const Bytes r = Send({static_cast<uint8_t>(c8::kAdpStatus + n)}, true);
    EXPECT_EQ(r.at(1) << 8 | r.at(2), c8::kStatusPageDone);
  }
};

// Every kind of chip that is not a CC debug-interface chip (those are
// above) takes its flash from a file and leaves it in one: the CC1010, and
// the CC85xx master and slave each with a file of its own. A HEX file
// carries the CC85xx's own addresses, from 0x8000.
TEST(BenchTargets, SpiPortChipsLoadAndSaveTheirFlash) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_bench_spi_flash";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "bench.txt");
    f << "adapter serial=20041001 type=8 vtarget=3300\n"
         "target chip=CC1010 flash=cc1010.bin save=cc1010.bin\n"
         "adapter serial=20041002 type=8 vtarget=3300\n"
         "target chip=CC8530 mcu=0 flash=master.hex save=master.hex\n"
         "target chip=CC8530 mcu=1 flash=slave.bin save=slave.bin\n";
    // The master starts with two bytes at 0x8000 from a HEX file.
    std::ofstream m(dir / "master.hex");
    m << ":02800000123438\r\n:00000001FF\r\n";
  }
  const Bytes cc1010 = {0x02, 0x01, 0x00, 0xA5};
  const Bytes master = {0x11, 0x22, 0x33, 0x44};
  const Bytes slave = {0x55, 0x66, 0x77, 0x88};
  std::string error;
  {
    auto bench = Bench::Load((dir / "bench.txt").string(), &error);
    ASSERT_NE(bench, nullptr) << error;
    SpiWire a{{bench->adapter(0), bench->clock()}};
    SpiWire b{{bench->adapter(1), bench->clock()}};
    EXPECT_EQ(b.adapter.Part<SpiPort>().mcu(0)->FlashAt(0x8001), 0x34);
    a.Cc1010Enter();
    a.Cc1010WritePage(2, cc1010);
    EXPECT_EQ(a.Cc1010Read(0x100, 4), cc1010);
    b.BootEnter();
    b.BootProgram(0, 0x8400, master);
    b.BootProgram(1, 0x8800, slave);
    EXPECT_TRUE(bench->Breaches().empty());
  }
  {
    std::ifstream f(dir / "master.hex");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(":108000"), std::string::npos) << text;
    EXPECT_NE(text.find(":1084000011223344"), std::string::npos) << text;
  }
  EXPECT_EQ(fs::file_size(dir / "slave.bin"), 0x8000u);
  EXPECT_EQ(fs::file_size(dir / "cc1010.bin"), protocol::cc1010::kFlashSize);
  // The second run starts from what the first saved.
  auto bench = Bench::Load((dir / "bench.txt").string(), &error);
  ASSERT_NE(bench, nullptr) << error;
  SpiWire a{{bench->adapter(0), bench->clock()}};
  a.Cc1010Enter();
  EXPECT_EQ(a.Cc1010Read(0x100, 4), cc1010);
  SpiPort& port = bench->adapter(1).Part<SpiPort>();
  EXPECT_EQ(port.mcu(0)->FlashAt(0x8001), 0x34);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(port.mcu(0)->FlashAt(0x8400 + i), master[i]);
    EXPECT_EQ(port.mcu(1)->FlashAt(0x8800 + i), slave[i]);
    EXPECT_EQ(port.mcu(1)->FlashAt(0x8400 + i), 0xFF);  // the master's page is not the slave's
  }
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
