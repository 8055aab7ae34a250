// The checksum dialog: kinds and the polynomial edit, the banks' enable
// bits and edits, OK and Cancel, and the report of the banks it set up.
#include "programmer/dialogs/checksum_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/checksum/checksum_banks.h"
#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"

namespace programmer {
namespace {

using platform::ui::Dialog;

// Each test fills the global setup, plays a scripted session in the modal dialog and then reads
// the setup back. The dialog works on its own values: choices and typed text reach the setup on
// OK, while Cancel or Enter leaves it alone. Typed text is not taken at once but at the next
// refresh, which a click on a box brings about, or on OK. The last test carries the stored
// settings on into the checksum calculation and its report.
class ChecksumDialogTest : public ::testing::Test {
 protected:
  // The setup is global, so it is put back to defaults before each test and again in the
  // destructor; otherwise one test's banks would leak into the next.
  ChecksumDialogTest() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
  }
  ~ChecksumDialogTest() override { Setup_Reset_Defaults(); }
  void Run(const std::function<void(Dialog&)>& steps) {
    // The steps are registered before the dialog opens, because the call below is modal and
    // returns only after they have closed it. Every script therefore has to end with OK or Cancel.
    ui_.OnModal(CRC_Dlg::kDialogId, steps);
    Checksum_Options_Dialog();
    EXPECT_TRUE(ui_.ScriptProblems().empty());
  }
  // The backend is declared before the object that installs it, so it is built first and destroyed
  // last.
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(ChecksumDialogTest, ThePolynomialEditFollowsTheKind) {
  g_setup.CS_type_index = 0;
  g_setup.CS_Polynominal = 0x8005;
  Run([](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Check Sum Processing Setup");
    // The row count is asserted first because the cases below select rows by number, up to row 8.
    ASSERT_EQ(d.ItemCount(CRC_Dlg::kKind), 9);
    EXPECT_EQ(d.Text(CRC_Dlg::kKind), " n o n e ");
    EXPECT_FALSE(d.IsEnabled(CRC_Dlg::kPoly));
    struct Case {
      int kind;
      bool poly;
      const char* word;
      const char* result;
    } cases[] = {{6, true, " 8 bits", " 16 bits"},   {1, false, " 8 bits", " 16 bits"},
                 {4, false, " 16 bits", " 32 bits"}, {8, true, " 8 bits", " 32 bits"},
                 {7, false, " 8 bits", " 32 bits"},  {0, false, " 0 bits", " 0 bits"}};
    for (const Case& c : cases) {
      // The cases run in one session, so each starts from the state the previous one left. Going
      // from kind 6 to 1 and from 4 to 8 shows the polynomial edit being switched both off and on.
      ASSERT_TRUE(d.UserSelect(CRC_Dlg::kKind, c.kind));
      EXPECT_EQ(d.IsEnabled(CRC_Dlg::kPoly), c.poly) << c.kind;
      EXPECT_EQ(d.Text(CRC_Dlg::kWordSize), c.word) << c.kind;
      EXPECT_EQ(d.Text(CRC_Dlg::kResultSize), c.result) << c.kind;
      EXPECT_EQ(d.Text(CRC_Dlg::kPoly), "0x8005") << c.kind;  // kept when disabled
    }
    // The last case left the polynomial edit disabled, so a kind that uses it is chosen again
    // before typing.
    ASSERT_TRUE(d.UserSelect(CRC_Dlg::kKind, 6));
    EXPECT_EQ(d.Text(CRC_Dlg::kKind), "CRC16 defined polynomial  ( 8b / 16b )");
    // Decimal input is accepted and shown again in hex: 4129 is 4096 + 33, which is 0x1021.
    d.UserEdit(CRC_Dlg::kPoly, "4129");
    ASSERT_TRUE(d.UserClick(CRC_Dlg::kOverwrite));  // the next refresh reads the edit
    EXPECT_EQ(d.Text(CRC_Dlg::kPoly), "0x1021");
    // No click follows this edit, so OK itself must read it. The value needs 17 bits and is stored
    // whole, although the chosen kind has a 16-bit result.
    d.UserEdit(CRC_Dlg::kPoly, "0x11021");
    d.UserClick(CRC_Dlg::kOk);
  });
  EXPECT_EQ(g_setup.CS_type_index, 6);
  EXPECT_EQ(g_setup.CS_Polynominal, 0x11021);
  EXPECT_EQ(g_setup.CS_code_overwrite_en, 1);
}

TEST_F(ChecksumDialogTest, BankBoxesEnableTheirEditsAndKeepTheirBits) {
  // Bit 0 of a bank's value is its Enable box and bit 1 its save box. Start, stop and save follow
  // bit 0, while the result address needs both bits: bank 1 with value 1 has it disabled, bank 2
  // with value 3 has it enabled.
  g_setup.CS1_Enable = 1;
  g_setup.CS1_StartAddress = 0x100;
  g_setup.CS1_EndAddress = 0x1FF;
  g_setup.CS1_ResultAddress = 0x7FFC;
  g_setup.CS2_Enable = 3;
  Run([](Dialog& d) {
    EXPECT_TRUE(d.IsChecked(CRC_Dlg::kEnable[0]));
    EXPECT_FALSE(d.IsChecked(CRC_Dlg::kSave[0]));
    EXPECT_TRUE(d.IsEnabled(CRC_Dlg::kStart[0]));
    EXPECT_TRUE(d.IsEnabled(CRC_Dlg::kStop[0]));
    EXPECT_TRUE(d.IsEnabled(CRC_Dlg::kSave[0]));
    EXPECT_FALSE(d.IsEnabled(CRC_Dlg::kResult[0]));
    EXPECT_EQ(d.Text(CRC_Dlg::kStart[0]), "0x0100");
    EXPECT_EQ(d.Text(CRC_Dlg::kStop[0]), "0x01FF");
    EXPECT_EQ(d.Text(CRC_Dlg::kResult[0]), "0x7FFC");
    EXPECT_TRUE(d.IsEnabled(CRC_Dlg::kResult[1]));
    EXPECT_FALSE(d.IsEnabled(CRC_Dlg::kStart[2]));
    EXPECT_FALSE(d.IsEnabled(CRC_Dlg::kSave[2]));

    // Clearing "Enable" of bank 2 disables its three edits and its save box
    // but keeps bit 1.
    ASSERT_TRUE(d.UserClick(CRC_Dlg::kEnable[1]));
    for (int id : {CRC_Dlg::kStart[1], CRC_Dlg::kStop[1], CRC_Dlg::kResult[1], CRC_Dlg::kSave[1]}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    EXPECT_TRUE(d.IsChecked(CRC_Dlg::kSave[1]));
    // Bank 1: typed addresses are taken at the next refresh, even from an
    // edit that is disabled.
    d.UserEdit(CRC_Dlg::kStart[0], "0x200");
    d.UserEdit(CRC_Dlg::kStop[0], "1023");
    ASSERT_TRUE(d.UserClick(CRC_Dlg::kSave[0]));
    EXPECT_TRUE(d.IsEnabled(CRC_Dlg::kResult[0]));
    EXPECT_EQ(d.Text(CRC_Dlg::kStop[0]), "0x03FF");
    d.UserClick(CRC_Dlg::kOk);
  });
  // Bank 1 went from 1 to 3 when its save box was set, and bank 2 from 3 to 2 when its Enable box
  // was cleared.
  EXPECT_EQ(g_setup.CS1_Enable, 3);
  EXPECT_EQ(g_setup.CS1_StartAddress, 0x200);
  EXPECT_EQ(g_setup.CS1_EndAddress, 0x3FF);
  EXPECT_EQ(g_setup.CS2_Enable, 2);
}

TEST_F(ChecksumDialogTest, OutOfRangeChoicesOpenAsTheFirstRow) {
  // The kind list has nine rows, so 12 is past its end. The result index of 1 is valid and must
  // come through unchanged, which shows that each list is corrected on its own.
  g_setup.CS_type_index = 12;
  g_setup.CS_Init_index = 5;
  g_setup.CS_Result_index = 1;
  Run([](Dialog& d) {
    EXPECT_EQ(d.Text(CRC_Dlg::kKind), " n o n e ");
    EXPECT_EQ(d.Text(CRC_Dlg::kInit), "  0x00000000");
    EXPECT_EQ(d.Text(CRC_Dlg::kResultForm), "  Inverted");
    // A result of 0 from rfind with start position 0 means the note begins with this text.
    EXPECT_EQ(d.Text(CRC_Dlg::kNote).rfind("Note:\n\r* The checksum calculation", 0), 0u);
    d.UserKey({platform::ui::VK_RETURN, '\r'});  // Enter stores nothing
    EXPECT_EQ(g_setup.CS_type_index, 12);
    d.UserClick(CRC_Dlg::kOk);
  });
  // OK stores the rows that were shown, so 12 and 5 both become 0.
  EXPECT_EQ(g_setup.CS_type_index, 0);
  EXPECT_EQ(g_setup.CS_Init_index, 0);
  EXPECT_EQ(g_setup.CS_Result_index, 1);
}

TEST_F(ChecksumDialogTest, CancelKeepsEverything) {
  g_setup.CS3_Enable = 1;
  g_setup.CS_type_index = 2;
  Run([](Dialog& d) {
    // Without the Cancel, these steps would turn bank 3 off, bank 1 on and the kind from 2 to 7.
    d.UserClick(CRC_Dlg::kEnable[2]);
    d.UserClick(CRC_Dlg::kEnable[0]);
    d.UserSelect(CRC_Dlg::kKind, 7);
    d.UserEdit(CRC_Dlg::kStart[0], "0x1234");
    d.UserClick(platform::ui::IDCANCEL);
  });
  EXPECT_EQ(g_setup.CS3_Enable, 1);
  EXPECT_EQ(g_setup.CS1_Enable, 0);
  EXPECT_EQ(g_setup.CS_type_index, 2);
}

TEST_F(ChecksumDialogTest, TheBanksSetUpHereGiveTheReport) {
  // CRC-32 over "123456789" in bank 1 and a 16-bit sum over the same
  // bytes in bank 2, chosen in the dialog.
  Code_Clear_Main_Image();
  std::memcpy(g_code.image.data + 0x1000, "123456789", 9);
  // The bytes were copied straight into the image, so the held span is set by hand. Both ends are
  // inclusive: 0x1000 to 0x1008 is nine bytes.
  g_code.image.held = CodeSpan{0x1000, 0x1008};
  Run([](Dialog& d) {
    d.UserSelect(CRC_Dlg::kKind, 7);
    d.UserSelect(CRC_Dlg::kInit, 1);
    d.UserSelect(CRC_Dlg::kResultForm, 1);
    d.UserClick(CRC_Dlg::kEnable[0]);
    d.UserEdit(CRC_Dlg::kStart[0], "0x1000");
    d.UserEdit(CRC_Dlg::kStop[0], "0x1008");
    d.UserClick(CRC_Dlg::kEnable[1]);
    d.UserEdit(CRC_Dlg::kStart[1], "0x1000");
    // The stop address lies one below the start address, so bank 2 has no valid range and must
    // report an error instead of a sum.
    d.UserEdit(CRC_Dlg::kStop[1], "0x0FFF");
    d.UserClick(CRC_Dlg::kOk);
  });
  Code_Compute_Checksums();
  std::string report;
  ASSERT_TRUE(Checksum_Report_Text(report));
  // 0xCBF43926 is the well-known CRC-32 check value for the text 123456789. Bank 3 is not enabled
  // and adds no line.
  EXPECT_EQ(report, "-- CS1 = 0xCBF43926\r\n-- CS2  overload error\r\n");
}

}  // namespace
}  // namespace programmer
