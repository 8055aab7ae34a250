// AUTO PROGRAM from the main window on the simulated bench, end to end:
// the chip's flash afterwards, the lamps, the report's lines and the run
// time, for the CC debug-interface chips, the CC1010 and a CC85xx pair.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/boot/boot_family.h"
#include "programmer/procedures_single.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/chip.h"
#include "sim/cc1010.h"
#include "sim/cc85xx.h"
#include "sim/spi_port.h"
#include "sim/target_port.h"

namespace programmer {
namespace {

using testing::ProcedureBench;

class AutoProgramBench : public ProcedureBench {
 protected:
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
    for (int32_t a = 0; a <= g_selectedDevice.end; ++a) {
      ASSERT_EQ(flash[a], a < codeEnd ? Expected(a) : 0xFF) << "at " << a;
    }
    for (int id : {1485, 1486, 1487, 1488, 1489, 1490, 1494}) {
      EXPECT_EQ(LampShown(id), ids::kPicPass) << id;
    }
    EXPECT_EQ(Banner(), ids::kBannerPassed);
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
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(run time = *([0-9.]+) sec\.\)\r\n$)")))
        << report;
    const double seconds = std::stod(m[1]);
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 60.0);
    EXPECT_EQ(g_codeValid.load(), 1);
    EXPECT_EQ(Result_Calls().lastSound, 1);
    EXPECT_EQ(Result_Calls().lastLogResult, 1);
    EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
    // The target is left unpowered.
    EXPECT_EQ(g_targetSupplyOn, 0);
    TearDownBench();
  }
}

}  // namespace
}  // namespace programmer
