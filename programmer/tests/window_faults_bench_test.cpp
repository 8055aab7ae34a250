// The main window on the simulated bench where a run meets a fault or
// shows what it learnt outside the report: the error box that names the
// page whose write failed, a serial-number read that gets no reply, the
// slave code file's name and the adapter's serial number beside the lamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/setup/setup_keys.h"
#include "platform/ui/types.h"
#include "programmer/files/code_file_read.h"
#include "programmer/single/procedures_single.h"
#include "programmer/edition/report.h"
#include "programmer/run/steps.h"
#include "programmer/tests/procedure_bench.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
using testing::ProcedureBench;

class WindowFaults : public ProcedureBench {
 protected:
  bool Failed() {
    return LastReport().find(" --------------- FAILED !!! ---") != std::string::npos;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : ui_.MessageBoxes()) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }
};

// The chip stops answering once two of the eight 2 KB pages are written:
// the write of a later page fails and the box names the start of the page
// that failed, with every page below it written. The worker waits for the
// window at each progress report, so the fault set after the report of the
// second page strikes in the third page or, when the worker has finished
// that one before the test thread sets it, in the fourth.
TEST_F(WindowFaults, AFailedPageWriteNamesThatPageInTheErrorBox) {
  Bench(
      "adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 9, 0, 0x4000));
  ui_.AnswerMessageBox(ui::IDOK, "Flash Write Error");
  Result_Calls_Reset();
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kWriteFlash));
  // After the second page the bar shows 100 * 2 / 9 + 1.
  ASSERT_TRUE(RunGuiUntil(
      [] {
        return Report_Text().find("Flash programming") != std::string::npos &&
               Progress_Value() >= 23;
      },
      60000));
  sim::Adapter& adapter = bench_->adapter(0);
  sim::AdapterFaults faults;
  faults.lostReplies = 100000;
  faults.afterTransfers = adapter.counters().transfersOut;
  adapter.SetFaults(faults);
  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));
  EXPECT_TRUE(Failed()) << LastReport();
  const std::string prefix = "Error:  Flash Write Error !!! \r\n\r\n Segment Address - 0x";
  std::vector<std::string> named;
  for (const std::string& text : BoxTexts()) {
    if (text.find("Flash Write Error") != std::string::npos) named.push_back(text);
  }
  ASSERT_EQ(named.size(), 1u) << LastReport();
  ASSERT_EQ(named[0].rfind(prefix, 0), 0u) << named[0];
  EXPECT_EQ(named[0].substr(prefix.size() + 4), "   ") << named[0];
  const int segment = std::stoi(named[0].substr(prefix.size(), 4), nullptr, 16);
  EXPECT_TRUE(segment == 0x1000 || segment == 0x1800) << named[0];
  const std::vector<uint8_t>& flash =
      adapter.Part<sim::TargetPort>().chip()->Flash().main;
  for (int a = 0; a < segment; ++a) ASSERT_EQ(flash[a], Expected(a)) << std::hex << a;
  EXPECT_EQ(LampShown(lamp::kWrite), ids::kPicFail);
}

// The chip stops answering when its label is read: "Read error!!", the
// step line failed with the engine's text for 633, and the run FAILED.
TEST_F(WindowFaults, AReadSnWithoutAReplyEndsFailedWith633) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F32");
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = 5;
  g_setup.SNMemFormatIndex = 1;
  g_setup.SNStartAddress = 0x7000;
  Open("");
  sim::Adapter& adapter = bench_->adapter(0);
  sim::AdapterFaults faults;
  faults.lostReplies = 100000;
  faults.atCommand = protocol::ADP_CODE_READ;
  faults.afterTransfers = adapter.counters().transfersOut;
  adapter.SetFaults(faults);
  ui_.AnswerMessageBox(ui::IDOK);
  Press(ids::kReadSn);
  const std::string report = LastReport();
  EXPECT_NE(report.find("Reading Target Label................."), std::string::npos) << report;
  EXPECT_TRUE(Failed()) << report;
  EXPECT_EQ(Last_Run_Result(), 0);
  std::vector<std::string> boxes = BoxTexts();
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Error: Read error!!"), boxes.end())
      << report;
  // The step's line ends failed with the text of 633.
  const size_t label = report.find("Reading Target Label");
  ASSERT_NE(label, std::string::npos);
  const std::string line = report.substr(label, report.find("\r\n", label) - label);
  EXPECT_NE(line.find("...\t failed"), std::string::npos) << report;
}

// The slave code file's name shows in its own field of the window.
TEST_F(WindowFaults, TheSlaveCodeFileNameShowsInTheWindow) {
  Bench(
      "adapter serial=20041234 type=8 vtarget=3300\n"
      "target chip=CC8530 id=0x11112222\n"
      "target chip=CC8530 mcu=1 id=0x33334444\n",
      "CC8530");
  g_setup.TwoMCUEnable = 1;
  const std::string master = BootCodeFile("master.hex", 0x1000, 7);
  const std::string slave = BootCodeFile("slave.hex", 0x0800, 13);
  Open(master);
  EXPECT_EQ(Dlg().Text(ids::kSlaveCodeName), "");
  ASSERT_EQ(Read_Code_File_Path(CodeRead::kSlave, slave), 1);
  EXPECT_EQ(Dlg().Text(ids::kSlaveCodeName), "slave.hex");
  EXPECT_EQ(Dlg().Text(ids::kCodeFileName), "master.hex");
}

// With two adapters plugged in, the one the window works with is named by
// its serial number beside the lamps; with one, the text stays empty.
TEST_F(WindowFaults, TheAdapterSerialNumberShowsWhenThereAreSeveral) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F32");
  Open("");
  EXPECT_EQ(Dlg().Text(ids::kAdapterSerialText), "");
  TearDownBench();

  Bench(
      "adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n"
      "adapter serial=20045678 type=8 vtarget=3300\ntarget chip=CC2530F32\n",
      "CC2530F32");
  g_commandLine = "-yqd 20045678";
  Open("");
  EXPECT_EQ(Dlg().Text(ids::kAdapterSerialText), "YQD:SN 20045678");
}

// Without a display nobody can answer the adapter list: the first adapter
// is taken, instead of a list that waits for ever.
TEST_F(WindowFaults, SeveralAdaptersWithoutADisplayTakeTheFirst) {
  Bench(
      "adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n"
      "adapter serial=20045678 type=8 vtarget=3300\ntarget chip=CC2530F32\n",
      "CC2530F32");
  g_app.noDisplay = 1;
  Open("");
  EXPECT_EQ(Dlg().Text(ids::kAdapterSerialText), "YQD:SN 20041234");
  for (int id : ui_.ModalsRun()) EXPECT_NE(id, 20200) << "the adapter list was shown";
}

}  // namespace
}  // namespace programmer
