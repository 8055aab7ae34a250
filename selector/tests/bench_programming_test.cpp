// The single-target selector programming on the simulated bench: many
// older adapters in parallel, with faults on some. Images are one page.
#include "selector/tests/selector_bench.h"

namespace {

using benchtest::SelectorOnBench;

std::string Absent_At_17(int n) { return n == 17 ? "faults=absent" : ""; }

// 64 adapters by a list of serial numbers, programmed in parallel; the
// adapter whose target is missing fails alone.
TEST_F(SelectorOnBench, SixtyFourProgramInParallel) {
  Start(64, Absent_At_17);
  ASSERT_EQ(sel().Call("F_OpenInstancesAndYQDs", List_File(64).c_str()), 64);
  EXPECT_EQ(sel().Call<uint8_t>("F_Get_YQD_index"), 0);
  EXPECT_EQ(sel().Call("F_Initialization"), 1);
  Prepare();
  EXPECT_EQ(sel().Call("F_AutoProgram", 0), -1);
  for (int n = 1; n <= 64; ++n) {
    EXPECT_EQ(sel().Call("F_LastStatus", static_cast<uint8_t>(n)), n == 17 ? 0 : 1) << n;
    EXPECT_EQ(Holds_Image(n), n != 17) << n;
  }
}

std::string Silent_At_2(int n) { return n == 2 ? "lost=1000000 after=250" : ""; }

// An adapter that stops answering in the middle of a parallel run: its
// worker gives up within the transfers' time-outs, the run ends, and the
// others pass.
TEST_F(SelectorOnBench, AnAdapterThatFallsSilentEndsItsWorker) {
  Start(3, Silent_At_2);
  ASSERT_EQ(sel().Call("F_OpenInstancesAndYQDs", List_File(3).c_str()), 3);
  EXPECT_EQ(sel().Call("F_Initialization"), 1);
  Prepare();
  EXPECT_EQ(sel().Call("F_AutoProgram", 0), -1);
  EXPECT_EQ(sel().Call("F_LastStatus", uint8_t{1}), 1);
  EXPECT_NE(sel().Call("F_LastStatus", uint8_t{2}), 1);
  EXPECT_EQ(sel().Call("F_LastStatus", uint8_t{3}), 1);
  EXPECT_TRUE(Holds_Image(1));
  EXPECT_TRUE(Holds_Image(3));
}

}  // namespace
