// The gang serial-number editor driven headless: the choice buttons that
// follow each target's state only for a conflict, the "V" buttons, the
// data-base check, and what OK makes of each enabled target's choice.
#include "gang/app/gang_sn_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gang/app/gang_serial.h"
#include "gang/engine/debug_gang.h"
#include "platform/ui/headless.h"
#include "programmer/serial/serial_number.h"
#include "programmer/tests/serial_test_support.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

namespace ids = sn_editor_ids;
namespace ui = platform::ui;
using programmer::Write_File;

class GangSnEditor : public programmer::SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    savedState_ = g_gangState;
    savedDebug_ = g_gangDebug;
    Gang_Serial_Reset();
    g_setup.SNDispFormatIndex = programmer::kSnCount;
    g_setup.IEEEAddressOption = 5;
    // Targets 2 and 5 disabled.
    for (int t = 0; t < kGangTargets; ++t) g_gangState.enable[t] = t == 1 || t == 4 ? 0 : 1;
    GangSerialState& s = g_gangSerial;
    for (int t = 0; t < kGangTargets; ++t) {
      s.labelText[t] = programmer::Printf("%5.5i", 10 + t);
      s.nextText[t] = programmer::Printf("%5.5i", 20 + t);
      s.snText[t] = programmer::Printf("%5.5i", 30 + t);
      g_gangDebug.ieeeRead[t] = 0x100 + t;
      s.nextIeee[t] = 0x200 + t;
      s.ieeeWrite[t] = 0x300 + t;
      s.snFlags[t] = 9;  // new, the location held data
      s.ieeeFlags[t] = 1;
      s.snState[t] = kFromTarget;
      s.ieeeState[t] = kFromProgram;
    }
  }
  void TearDown() override {
    g_gangState = savedState_;
    g_gangDebug = savedDebug_;
    Gang_Serial_Reset();
    SerialTest::TearDown();
  }
  // Which column's button of target t's row is checked: 0..2, -1 none.
  static int Checked(const ui::Dialog& d, const std::array<int, 6>* const buttons[3], int t) {
    int found = -1;
    for (int k = 0; k < 3; ++k) {
      if (d.IsChecked((*buttons[k])[t])) found = found == -1 ? k : 9;
    }
    return found;
  }
  static constexpr const std::array<int, 6>* kSn[3] = {&ids::kTargetSnButton, &ids::kNewSnButton,
                                                       &ids::kEditedSnButton};
  static constexpr const std::array<int, 6>* kIeee[3] = {
      &ids::kTargetIeeeButton, &ids::kNewIeeeButton, &ids::kEditedIeeeButton};
  GangTargetState savedState_{};
  GangDebugInfo savedDebug_{};
  ui::HeadlessBackend ui_;
  ui::ScopedBackend use_{ui_};
};

TEST_F(GangSnEditor, AllEditedChecksTheEditedIeeeButtonOfEveryEnabledTarget) {
  g_gangSerial.snConflict = 1;
  g_gangSerial.ieeeConflict = 1;
  ui_.OnModal(ids::kDialog, [&](ui::Dialog& d) {
    for (int t = 0; t < kGangTargets; ++t) {
      const bool on = t != 1 && t != 4;
      EXPECT_EQ(Checked(d, kSn, t), on ? 0 : -1) << t + 1;
      EXPECT_EQ(Checked(d, kIeee, t), on ? 1 : -1) << t + 1;
      EXPECT_EQ(d.IsEnabled(ids::kEditedIeeeButton[t]), on);
    }
    ui_.Click(d, ids::kAllEdited);
    for (int t = 0; t < kGangTargets; ++t) {
      const bool on = t != 1 && t != 4;
      EXPECT_EQ(Checked(d, kIeee, t), on ? 2 : -1) << t + 1;
      EXPECT_EQ(Checked(d, kSn, t), on ? 2 : -1) << t + 1;
    }
    ui_.Click(d, ids::kAllTargets);
    EXPECT_EQ(Checked(d, kIeee, 0), 0);
    ui_.Click(d, ids::kAllNew);
    EXPECT_EQ(Checked(d, kSn, 5), 1);
    // One row's own choice.
    ui_.Click(d, ids::kEditedSnButton[2]);
    EXPECT_EQ(Checked(d, kSn, 2), 2);
    EXPECT_EQ(Checked(d, kSn, 3), 1);
    ui_.Click(d, ids::kCancel);
  });
  EXPECT_EQ(Gang_Open_Sn_Editor(), 1);
  EXPECT_EQ(g_gangSerial.snState[2], kFromEdit);
}

// A group that had no conflict shows no choice.
TEST_F(GangSnEditor, OnlyTheConflictingGroupShowsChoices) {
  g_gangSerial.snConflict = 1;
  ui_.OnModal(ids::kDialog, [&](ui::Dialog& d) {
    for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(Checked(d, kIeee, t), -1) << t + 1;
    EXPECT_EQ(Checked(d, kSn, 0), 0);
    EXPECT_EQ(d.Text(ids::kTargetSn[0]), "00010");
    EXPECT_EQ(d.Text(ids::kNewSn[0]), "00020");
    EXPECT_EQ(d.Text(ids::kEditedSn[0]), "00030");
    EXPECT_EQ(d.Text(ids::kTargetIeee[3]), "00 00 00 00 00 00 01 03 ");
    ui_.Click(d, ids::kCancel);
  });
  Gang_Open_Sn_Editor();
}

struct Choice {
  uint8_t state;
  int snColumnBase;  // the serial text chosen: 10, 20 or 30 + t
  uint8_t snFlags;
  uint64_t ieeeBase;
  uint8_t ieeeFlags;
};

// OK takes each enabled target's chosen column; a disabled target's flags
// become 0.
TEST_F(GangSnEditor, OkTakesEachTargetsChoiceWithItsFlags) {
  const Choice kChoices[3] = {
      {kFromTarget, 10, 4, 0x100, 4},   // the target's own kept
      {kFromProgram, 20, 1, 0x200, 1},  // new: the old data no longer counts
      {kFromEdit, 30, 3, 0x300, 3},     // edited
  };
  g_gangSerial.snConflict = 1;
  g_gangSerial.ieeeConflict = 1;
  // Targets 1, 3, 4, 6 choose target's, new, edited, target's.
  const std::array<int, 6> pick = {0, 0, 1, 2, 0, 0};
  ui_.OnModal(ids::kDialog, [&](ui::Dialog& d) {
    for (int t = 0; t < kGangTargets; ++t) {
      ui_.Click(d, (*kSn[pick[t]])[t]);
      ui_.Click(d, (*kIeee[pick[t]])[t]);
    }
    ui_.Type(d, ids::kEditedSn[3], "00777");
    d.SetText(ids::kModelText, "LINE-4");
    ui_.Click(d, ids::kOk);
  });
  EXPECT_EQ(Gang_Open_Sn_Editor(), 0);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    const GangSerialState& s = g_gangSerial;
    if (t == 1 || t == 4) {
      EXPECT_EQ(s.snFlags[t], 0);
      EXPECT_EQ(s.ieeeFlags[t], 0);
      continue;
    }
    const Choice& c = kChoices[pick[t]];
    const std::string sn = t == 3 ? "00777" : programmer::Printf("%5.5i", c.snColumnBase + t);
    EXPECT_EQ(s.snText[t], sn);
    EXPECT_EQ(s.snFlags[t], c.snFlags);
    EXPECT_EQ(s.ieeeWrite[t], c.ieeeBase + static_cast<uint64_t>(t));
    EXPECT_EQ(s.ieeeFlags[t], c.ieeeFlags);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_code.modelBytes), 6), "LINE-4");
}

TEST_F(GangSnEditor, VerifyLooksUpEachEditedValue) {
  Write_File(g_ieeeSnFileName, "0000000000000303 \tF3 \t00032 \t..\r\n");
  g_gangSerial.snConflict = 1;
  ui_.OnModal(ids::kDialog, [&](ui::Dialog& d) {
    // Nothing is looked up before the button asks for it.
    for (int t = 0; t < kGangTargets; ++t) {
      EXPECT_EQ(d.Text(ids::kSnVerdict[t]), "") << t + 1;
      EXPECT_EQ(d.Text(ids::kIeeeVerdict[t]), "") << t + 1;
    }
    ui_.Click(d, ids::kVerify);
    // Target 3 edits a used serial number; target 4 an address in use.
    EXPECT_EQ(d.Text(ids::kSnVerdict[2]), "used");
    EXPECT_EQ(d.Text(ids::kSnVerdict[0]), "OK");
    EXPECT_EQ(d.Text(ids::kIeeeVerdict[3]), "used");
    EXPECT_EQ(d.Text(ids::kIeeeVerdict[1]), "");  // disabled
    ui_.Type(d, ids::kEditedSn[2], "00099");
    ui_.Click(d, ids::kVerify);
    EXPECT_EQ(d.Text(ids::kSnVerdict[2]), "OK");
    ui_.Click(d, ids::kCancel);
  });
  EXPECT_EQ(Gang_Open_Sn_Editor(), 1);
}

TEST_F(GangSnEditor, OkWithoutAConflictChangesNothing) {
  ui_.OnModal(ids::kDialog, [&](ui::Dialog& d) {
    for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(Checked(d, kSn, t), -1);
    ui_.Click(d, ids::kOk);
  });
  // The cancel mark stays: a procedure that needed a choice ends.
  EXPECT_EQ(Gang_Open_Sn_Editor(), 1);
  EXPECT_EQ(g_gangSerial.snText[0], "00030");
  EXPECT_EQ(g_gangSerial.snFlags[0], 9);
}

}  // namespace
}  // namespace gang
