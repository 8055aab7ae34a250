// AUTO PROGRAM from the main window on the simulated bench, end to end:
// the chip's flash afterwards, the lamps, the report's lines and the run
// time, for the CC debug-interface chips, the CC1010 and a CC85xx pair.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/boot/boot_family.h"
#include "programmer/files/code_file_read.h"
#include "programmer/single/procedures_single.h"
#include "programmer/run/steps.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/cc1010.h"
#include "sim/cc/cc85xx.h"
#include "sim/cc/chip.h"
#include "sim/ports/spi_port.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

using testing::ProcedureBench;

// Each test describes a bench with a short text of adapter and target lines, opens a generated
// code file, presses the AUTO PROGRAM button and then checks the outcome from two sides. One side
// is the flash inside the simulated chip, compared byte by byte with the file's content; the other
// is what the program itself claims through lamps, banner, report and result globals. The order
// Bench, code file, Open, Press matters, because the run uses the target and the image that the
// earlier steps set up.
class AutoProgramBench : public ProcedureBench {
 protected:
  // The reference points into the chip on adapter 0, so it belongs to the bench that is up at the
  // time. The loop below fetches it again for each chip instead of keeping it.
  std::vector<uint8_t>& CcFlash() {
    return bench_->adapter(0).Part<sim::TargetPort>().chip()->Flash().main;
  }
};

struct CcCase {
  const char* chip;
  double fraction;
};

TEST_F(AutoProgramBench, ProgramsEachDebugInterfaceChipEndToEnd) {
  const CcCase cases[] = {{"CC2530F256", 1.0}, {"CC2430F128", 0.6}, {"CC1110F32", 0.8}};
  for (const CcCase& c : cases) {
    SCOPED_TRACE(c.chip);
    Bench(std::string("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=") + c.chip + "\n",
          c.chip);
    const std::string code = CodeFile(std::string(c.chip) + ".hex", c.fraction, 7);
    Open(code);
    Press(ids::kAutoProgram);

    const std::vector<uint8_t>& flash = CcFlash();
    // The newer chips keep their last 16 bytes for the lock bits, which
    // this setup leaves alone.
    const int32_t codeEnd = g_newGeneration ? g_selectedDevice.end - 15 : g_selectedDevice.end + 1;
    // The end address is inclusive. With an end of 0x3FFFF, a newer chip gets a code end of
    // 0x3FFF0, so 0x3FFF0 to 0x3FFFF must still read 0xFF; an older chip is compared with the file
    // up to its last byte. The assert stops at the first mismatch, which keeps a bad run from
    // printing thousands of lines.
    for (int32_t a = 0; a <= g_selectedDevice.end; ++a) {
      ASSERT_EQ(flash[a], a < codeEnd ? Expected(a) : 0xFF) << "at " << a;
    }
    for (int id : {1485, 1486, 1487, 1488, 1489, 1490, 1494}) {
      EXPECT_EQ(LampShown(id), ids::kPicPass) << id;
    }
    EXPECT_EQ(Banner(), ids::kBannerPassed);
    // The window shows the target and both checksums, which agree.
    EXPECT_EQ(Dlg().Text(ids::kTargetName), c.chip);
    // Two empty fields would also be equal, so the length is checked first to prove that a
    // checksum was really shown.
    EXPECT_EQ(Dlg().Text(ids::kCodeSum).size(), 10u);
    EXPECT_EQ(Dlg().Text(ids::kFlashSum), Dlg().Text(ids::kCodeSum));
    // The report stays in a named variable because the match object below holds iterators into it
    // until the captured number has been read.
    const std::string report = LastReport();
    ExpectInOrder(report, {"=====================================\r\n",
                           "SoC communication initialization....\t OK\r\n",
                           "Erasing memory ...............................\t done\r\n",
                           "All Memory Blank checking.............\t OK\r\n",
                           "Flash programming ....................\t done\r\n",
                           "Verifying check sum .........................\t OK\r\n",
                           " -------- D O N E --- ( run time ="});
    // The run time of the simulated run.
    std::smatch m;
    // The pattern ends in $, so the run time must be the last thing in the report, closed by its
    // line break. The blanks before the number may vary, and only the number itself is captured.
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(run time = *([0-9.]+) sec\.\)\r\n$)")))
        << report;
    const double seconds = std::stod(m[1]);
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 60.0);
    EXPECT_EQ(g_codeValid.load(), 1);
    EXPECT_EQ(Result_Calls().lastSound, 1);
    EXPECT_EQ(Result_Calls().lastLogResult, 1);
    // The first problem is read only when the check fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
    // The target is left unpowered.
    EXPECT_EQ(g_targetSupplyOn, 0);
    // The bench is taken down inside the loop so that the next chip starts on a bench of its own.
    TearDownBench();
  }
}

TEST_F(AutoProgramBench, ProgramsTheCc1010EndToEnd) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC1010\n", "CC1010");
  const std::string code = CodeFile("cc1010.hex", 0.7, 11);
  Open(code);
  Press(ids::kAutoProgram);

  const std::vector<uint8_t>& flash = bench_->adapter(0).Part<sim::SpiPort>().cc1010()->Flash();
  // This chip is reached through the SPI port instead of the debug-interface port, and no bytes at
  // the end are set apart: the whole range up to the inclusive end must match the file.
  for (int32_t a = 0; a <= g_selectedDevice.end; ++a)
    ASSERT_EQ(flash[a], Expected(a)) << "at " << a;
  EXPECT_EQ(LampShown(lamp::kAuto), ids::kPicPass);
  EXPECT_EQ(LampShown(lamp::kVerify), ids::kPicPass);
  EXPECT_EQ(Banner(), ids::kBannerPassed);
  ExpectInOrder(LastReport(), {"SoC communication initialization....\t OK\r\n",
                               "Erasing memory ...............................\t done\r\n",
                               "Flash programming ....................\t done\r\n",
                               " -------- D O N E --- ( run time ="});
  EXPECT_EQ(Result_Calls().lastLogResult, 1);
}

TEST_F(AutoProgramBench, ProgramsACc85xxMasterAndSlavePairEndToEnd) {
  Bench(
      "adapter serial=20041234 type=8 vtarget=3300\n"
      "target chip=CC8530 id=0x11112222\n"
      "target chip=CC8530 mcu=1 id=0x33334444\n",
      "CC8530");
  g_setup.TwoMCUEnable = 1;
  std::vector<uint8_t> master;
  std::vector<uint8_t> slave;
  // The helper also hands back the image bytes, which serve as the expected flash content below.
  // The two images differ in length, 0x3000 and 0x2400 bytes.
  const std::string masterFile = BootCodeFile("master.hex", 0x3000, 7, &master);
  const std::string slaveFile = BootCodeFile("slave.hex", 0x2400, 13, &slave);
  Open(masterFile);
  // The master image goes in through the window, while the slave image is read directly into the
  // slave's place. A failed read ends the test here, before a run without slave code could confuse
  // the later checks.
  ASSERT_EQ(Read_Code_File_Path(CodeRead::kSlave, slaveFile), 1);
  Press(ids::kAutoProgram);

  sim::SpiPort& port = bench_->adapter(0).Part<sim::SpiPort>();
  // The image is indexed from zero but the flash is read by chip address, so the flash start is
  // added to each index.
  for (uint32_t i = 0; i < master.size(); ++i) {
    ASSERT_EQ(port.mcu(0)->FlashAt(protocol::cc85xx::kFlashStart + i), master[i]) << i;
  }
  for (uint32_t i = 0; i < slave.size(); ++i) {
    ASSERT_EQ(port.mcu(1)->FlashAt(protocol::cc85xx::kFlashStart + i), slave[i]) << i;
  }
  // The slave keeps the master's ID as its pairing word.
  EXPECT_EQ(g_bootPairingId, 0x11112222u);
  for (int id :
       {lamp::kAuto, lamp::kConnect, lamp::kErase, lamp::kWrite, lamp::kVerify, lamp::kSlaveAuto,
        lamp::kSlaveConnect, lamp::kSlaveErase, lamp::kSlaveWrite, lamp::kSlaveVerify}) {
    EXPECT_EQ(LampShown(id), ids::kPicPass) << id;
  }
  EXPECT_EQ(Banner(), ids::kBannerPassed);
  // The pairing line prints 0x11112222 as two groups of four digits. The two CS lines are matched
  // only up to 0x, which leaves their values open.
  ExpectInOrder(LastReport(), {"SoC communication initialization....\t OK\r\n",
                               "  WR Paired-ID to Slave: 1111-2222", "... Master CS -> 0x",
                               "... Slave CS   -> 0x", " -------- D O N E --- ( run time ="});
  EXPECT_EQ(Result_Calls().lastLogResult, 1);
}

}  // namespace
}  // namespace programmer
