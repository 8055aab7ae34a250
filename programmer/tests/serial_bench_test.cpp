// Serialization on the simulated bench: CC2530 chips programmed one after
// the other through the engine, as the serial-number, write and IEEE steps
// of a programming run do, with the serialization calls of those steps.
// Each chip must carry its own serial number, model text and IEEE address
// at the set places; the used list must know every chip; a chip that
// already carries a serial number goes through the editor; a chip stopped
// after its serial number was written keeps its number to itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/tests/serial_test_support.h"
#include "sim/cc/figures.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

constexpr int32_t kCc2530F256 = 26;
constexpr int32_t kSnAt = 0x1F00;
constexpr int32_t kModelAt = 0x1F10;
constexpr uint64_t kFirstIeee = 0x00124B0000AB0000ull;

class SerialBench : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    bench_ = std::make_shared<sim::Bench>();
    figures_ = sim::cc::FindChip("CC2530F256");
    ASSERT_NE(figures_, nullptr);
    const CcAdapter made = AddCcAdapter(*bench_, *figures_);
    adapter_ = made.adapter;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    OpenAdapterAndSelect(adapter_->hwVersion(), kCc2530F256);
    // OpenAdapterAndSelect starts from the default setup.
    Set_Serialized_Setup(kSnAt, kModelAt, "BENCH-01", kFirstIeee);
    g_setup.FlashEraseModeIndex = 1;
    g_app.codeFileTitle = "app.hex";
    // Code below and above the serial number.
    for (int32_t a : {0x0000, 0x3000}) {
      for (int32_t i = 0; i < 0x800; ++i) {
        Code_Image_Put(g_code.image, a + i, static_cast<uint8_t>(i * 7 + a));
      }
    }
    g_code.loaded = 1;
    Serial_Prepare_Next();
  }
  void TearDown() override {
    Link_Close();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    Current_Serial().snConflict = 0;
    Current_Serial().ieeeConflict = 0;
    g_writeFailAddress = -1;
    SerialTest::TearDown();
  }

  // A fresh chip in the socket; `flash` is what it already holds at kSnAt.
  sim::cc::CcChip& NewChip(const std::vector<uint8_t>& atSn = {}) {
    sim::TargetPort& port = adapter_->Part<sim::TargetPort>();
    port.Attach(std::make_unique<sim::cc::CcChip>(*figures_));
    std::vector<uint8_t>& flash = port.chip()->Flash().main;
    std::copy(atSn.begin(), atSn.end(), flash.begin() + kSnAt);
    return *port.chip();
  }

  // The serial-number step: read the label; a chip that carries a serial
  // number goes through the editor. Then the bytes of the number to write.
  int32_t SerialNumberStep() {
    Current_Serial().snConflict = 0;
    if (Tgt_Connect() != 1) return 0;
    const int32_t label = Target_Read_Sn_Model();
    if (label == 633) return 0;
    std::string text = Sn_Format_Text();
    if (label & 32) {
      Current_Serial().snConflict = 1;
      Current_Serial().editText = text;
      Current_Serial().editIeee = Current_Serial().nextIeee;
      if (Open_Sn_Editor() != 0) return 15;
      text = Current_Serial().editText;
    }
    Sn_Clean_Input(text);
    return Sn_Parse_Text(text);
  }

  // Erase, write and the IEEE address, then the read-back of the address.
  int32_t WriteSteps() {
    if (ProgramWriteImage() != 1) return 0;
    const uint64_t ieee = Current_Serial().nextIeee;
    if (Tgt_Write_Ieee_Address(static_cast<uint32_t>(ieee), static_cast<uint32_t>(ieee >> 32)) != 1) {
      return 0;
    }
    return Tgt_Read_Ieee_Address();
  }

  std::vector<uint8_t> FlashAt(sim::cc::CcChip& chip, int32_t addr, int32_t n) {
    const std::vector<uint8_t>& flash = chip.Flash().main;
    return std::vector<uint8_t>(flash.begin() + addr, flash.begin() + addr + n);
  }

  // The eight bytes at the IEEE location, most significant first.
  uint64_t IeeeInFlash(sim::cc::CcChip& chip) {
    const std::vector<uint8_t> bytes = FlashAt(chip, Code_Ieee_Location(0), 8);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | bytes[Tgt_Ieee_Lsb_First() ? 7 - i : i];
    return value;
  }

  std::vector<std::vector<std::string>> UsedFileLines() {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(Read_File(g_ieeeSnFileName));
    for (std::string line; std::getline(in, line);) lines.push_back(List_Tokens(line));
    return lines;
  }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  const sim::cc::ChipFigures* figures_ = nullptr;
  ui::HeadlessBackend ui_;
  ui::ScopedBackend use_{ui_};
};

const std::vector<uint8_t> kModelBytes = {'B', 'E', 'N', 'C', 'H', '-', '0', '1'};

TEST_F(SerialBench, ChipsInARowGetConsecutiveNumbersAndAddresses) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("chip " + std::to_string(k + 1));
    sim::cc::CcChip& chip = NewChip();
    ASSERT_EQ(SerialNumberStep(), 1);
    EXPECT_EQ(Current_Serial().text, "261217000" + std::to_string(k));
    ASSERT_EQ(WriteSteps(), 1);
    EXPECT_EQ(g_targetIeeeAddress, kFirstIeee + static_cast<uint64_t>(k));
    ASSERT_EQ(Serial_Device_Passed(), 1);

    EXPECT_EQ(FlashAt(chip, kSnAt, 5),
              (std::vector<uint8_t>{0x26, 0x12, 0x17, 0x00, static_cast<uint8_t>(k)}));
    EXPECT_EQ(FlashAt(chip, kSnAt + 5, 1), std::vector<uint8_t>{0xFF});
    EXPECT_EQ(FlashAt(chip, kModelAt, 8), kModelBytes);
    EXPECT_EQ(IeeeInFlash(chip), kFirstIeee + static_cast<uint64_t>(k));
    // What the chip holds reads back as its serial number.
    ASSERT_EQ(Target_Read_Sn_Model(), 33);
    EXPECT_EQ(Current_Serial().readText, "261217000" + std::to_string(k));
    EXPECT_EQ(Model_Bytes_To_Text(false, 8, Current_Serial().modelReadBytes), "BENCH-01");
  }
  const auto lines = UsedFileLines();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k][0], Hex64_To_Text(false, kFirstIeee + k));
    EXPECT_EQ(lines[k][1], "F5");
    EXPECT_EQ(lines[k][2], "261217000" + std::to_string(k));
    EXPECT_EQ(lines[k].back(), "BENCH-01");
  }
  EXPECT_EQ(Sn_Format_Text(), "2612170003");
  EXPECT_EQ(Current_Serial().nextIeee, kFirstIeee + 3);
}

// A chip that carries a serial number opens the editor; the operator takes
// the new number, which overwrites the old one.
TEST_F(SerialBench, AChipWithASerialNumberGoesThroughTheEditor) {
  ui_.OnModal(231, [&](ui::Dialog& d) {
    EXPECT_EQ(d.Text(serial_ids::kTargetSn), "2612160042");
    EXPECT_EQ(d.Text(serial_ids::kNewSn), "2612170000");
    EXPECT_TRUE(d.IsChecked(serial_ids::kSnTargetRadio));
    ui_.Click(d, serial_ids::kSnNewRadio);
    ui_.Click(d, serial_ids::kEditOk);
  });
  sim::cc::CcChip& chip = NewChip({0x26, 0x12, 0x16, 0x00, 0x42});
  ASSERT_EQ(SerialNumberStep(), 1);
  EXPECT_EQ(ui_.ModalsRun(), std::vector<int>{231});
  // A new number over the chip's own: 'o' in the used list.
  EXPECT_EQ(Current_Serial().snStatus, 8);
  ASSERT_EQ(WriteSteps(), 1);
  ASSERT_EQ(Serial_Device_Passed(), 1);
  EXPECT_EQ(FlashAt(chip, kSnAt, 5), (std::vector<uint8_t>{0x26, 0x12, 0x17, 0x00, 0x00}));
  EXPECT_EQ(UsedFileLines().at(0).at(2), "2612170000");

  // Cancelled: the step ends as declined and nothing is recorded.
  ui_.OnModal(231, [&](ui::Dialog& d) { ui_.Click(d, serial_ids::kEditCancel); });
  NewChip({0x26, 0x12, 0x16, 0x00, 0x43});
  EXPECT_EQ(SerialNumberStep(), 15);
  EXPECT_EQ(UsedFileLines().size(), 1u);
}

// The run is stopped after the chip acknowledged the block with the serial
// number: the chip is recorded, and the next chip gets the next number.
TEST_F(SerialBench, AStoppedChipKeepsItsNumberToItself) {
  sim::cc::CcChip& chip = NewChip();
  ASSERT_EQ(SerialNumberStep(), 1);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Tgt_Erase_Pages(), 1);
  ASSERT_EQ(Tgt_Write_Range(0, 0x2000), 1);  // code and serial number
  g_link.stopFlag = 1;                        // the operator stops here
  EXPECT_NE(Tgt_Write_Range(0x2000, g_flashEnd + 1 - 0x2000), 1);
  g_link.stopFlag = 0;
  ASSERT_EQ(FlashAt(chip, kSnAt, 5), (std::vector<uint8_t>{0x26, 0x12, 0x17, 0x00, 0x00}));
  EXPECT_TRUE(Serial_Range_Written(g_setup.SNStartAddress, g_code.serialCount, false));
  EXPECT_EQ(Serial_Device_Stopped(true, false), 1);
  ASSERT_EQ(UsedFileLines().size(), 1u);
  EXPECT_EQ(UsedFileLines()[0][2], "2612170000");

  NewChip();
  ASSERT_EQ(SerialNumberStep(), 1);
  EXPECT_EQ(Current_Serial().text, "2612170001");
}

// A label read that fails leaves nothing of the chip before it.
TEST_F(SerialBench, AFailedLabelReadClearsTheSerialNumber) {
  NewChip({0x26, 0x12, 0x16, 0x00, 0x42});
  ASSERT_EQ(Tgt_Connect(), 1);
  ASSERT_EQ(Target_Read_Sn_Model(), 33);
  ASSERT_EQ(Current_Serial().readText, "2612160042");
  adapter_->Part<sim::TargetPort>().Attach(nullptr);  // the chip is gone
  const int32_t result = Target_Read_Sn_Model();
  EXPECT_EQ(result & 1, 0);
  EXPECT_EQ(Current_Serial().readText, "");
  EXPECT_EQ(Current_Serial().readBytes[0], 0xFF);
}

}  // namespace
}  // namespace programmer
