// Dialog 107's table: the procedure buttons of the gang rows, the six
// target columns, the 32 lamps in their grid, the gang menu, and the
// dialog the programmer builds for the gang edition.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/ui/picture.h"
#include "programmer/edition/edition.h"

namespace gang {
namespace {

// Checks the gang dialog's spec as plain data, then opens a dialog built from it on the headless
// backend. Controls are found by id, with null for an id the spec lacks, so a missing control is
// caught before its kind, caption or place is read. Menu entries are matched by id and text
// together through the nested menus. Geometry is tested by comparing controls with one another and
// with the spec's size, so the layout can move as long as columns and rows stay aligned.
const platform::ui::ControlSpec* Control(const platform::ui::DialogSpec& spec, int id) {
  for (const auto& c : spec.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Searches depth first through the submenus. Id and text must match on the same entry, so a known
// id under another caption counts as missing. An entry without submenus ends the recursion,
// because its empty list gives false.
bool HasMenu(const std::vector<platform::ui::MenuSpec>& items, int id, const std::string& text) {
  for (const auto& m : items) {
    if (m.id == id && m.text == text) return true;
    if (HasMenu(m.items, id, text)) return true;
  }
  return false;
}

TEST(GangDialog, EveryProcedureRowHasItsButton) {
  Gang_Edition_Install();
  const platform::ui::DialogSpec spec = Gang_Dialog_Spec();
  EXPECT_EQ(spec.id, 107);
  EXPECT_EQ(spec.caption, kGangCaption);
  for (const programmer::ProcedureRow& row : kTervanxEdition.procedures) {
    const auto* c = Control(spec, row.buttonId);
    ASSERT_NE(c, nullptr) << row.code;
    EXPECT_EQ(c->kind, platform::ui::ControlKind::kButton) << row.code;
    EXPECT_EQ(c->caption, row.caption) << row.code;
  }
  for (int id : {kTervanxEdition.reportBoxId, kTervanxEdition.progressBarId}) {
    EXPECT_NE(Control(spec, id), nullptr) << id;
  }
}

TEST(GangDialog, TargetColumnsAndLampGrid) {
  const platform::ui::DialogSpec spec = Gang_Dialog_Spec();
  std::set<int> seen;
  for (const auto& c : spec.controls) {
    // Control returns the first match, so a repeated id would hide the second control from the
    // other checks; the set's insert reports it here.
    EXPECT_TRUE(seen.insert(c.id).second) << "id twice: " << c.id;
    EXPECT_LE(c.place.x + c.place.width, spec.width) << c.id;
    EXPECT_LE(c.place.y + c.place.height, spec.height) << c.id;
  }
  for (int t = 0; t < 6; ++t) {
    const auto* box = Control(spec, ids::kEnableBox[t]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind, platform::ui::ControlKind::kCheckBox);
    for (int id :
         {ids::kSerialField[t], ids::kResultField[t], ids::kIeeeField[t], ids::kIeeeReadField[t]}) {
      const auto* field = Control(spec, id);
      ASSERT_NE(field, nullptr) << id;
      // A target's fields stand in its column, under its box.
      EXPECT_EQ(field->place.x, box->place.x) << id;
      EXPECT_GT(field->place.y, box->place.y) << id;
    }
  }
  // 32 lamps: the banner, the supply lamp, and five rows of six where a
  // lamp's column is its target.
  for (int lamp = 0; lamp < ids::kLampCount; ++lamp) {
    const auto* c = Control(spec, ids::Lamp_Control(lamp));
    ASSERT_NE(c, nullptr) << lamp;
    EXPECT_EQ(c->kind, platform::ui::ControlKind::kPictureButton);
  }
  EXPECT_EQ(ids::Lamp_Control(31), 2010);
  for (int lamp = 2; lamp < ids::kLampCount; ++lamp) {
    // Lamps 0 and 1 stand outside the grid, so columns count from lamp 2. For lamp 9, (9 - 2) % 6
    // is 1: lamp 3 heads its column and lamp 8 starts its row. The loop above has already asserted
    // that these lookups are not null.
    const auto* first = Control(spec, ids::Lamp_Control(2 + (lamp - 2) % 6));
    const auto* rowStart = Control(spec, ids::Lamp_Control(lamp - (lamp - 2) % 6));
    const auto* c = Control(spec, ids::Lamp_Control(lamp));
    EXPECT_EQ(c->place.x, first->place.x) << lamp;
    EXPECT_EQ(c->place.y, rowStart->place.y) << lamp;
  }
}

TEST(GangDialog, MenuHasTheGangCommandsOnly) {
  const platform::ui::DialogSpec spec = Gang_Dialog_Spec();
  EXPECT_TRUE(HasMenu(spec.menu, 21, "Open Project"));
  EXPECT_TRUE(HasMenu(spec.menu, 258, "View pending IEEE/SN list"));
  EXPECT_TRUE(HasMenu(spec.menu, 260, "View pending IEEE/SN list"));
  EXPECT_TRUE(HasMenu(spec.menu, 217, "Save Code File as.."));
  EXPECT_TRUE(HasMenu(spec.menu, 181, "SoC Communication Interface"));
  EXPECT_TRUE(HasMenu(spec.menu, 203, "1."));
  for (const char* absent : {"Save Memory as..", "Code File Data for Slave MCU"}) {
    // HasMenu needs an id as well as a text, so an absent caption is tried with each id from 0 to
    // 299.
    for (int id = 0; id < 300; ++id) EXPECT_FALSE(HasMenu(spec.menu, id, absent)) << absent;
  }
}

TEST(GangDialog, PicturesOfEveryLampAndBanner) {
  Gang_Register_Pictures();
  for (int id : {111, 112, 113, 114, 115, 116, 157, 158, 160, 162, 165, 243, 247}) {
    EXPECT_TRUE(platform::ui::FindPicture(id).has_value()) << id;
  }
  // Pass / Fail: green on the left, red on the right (beside the words).
  const std::optional<platform::ui::Picture> both = platform::ui::FindPicture(ids::kBannerPassFail);
  ASSERT_TRUE(both.has_value());
  // Both samples lie on row 26, eight pixels in from the left and from the right; the second is
  // taken from the width, so it follows a wider picture.
  EXPECT_EQ(both->At(8, 26), 0xFF20C020u);
  EXPECT_EQ(both->At(both->width - 8, 26), 0xFFE02020u);
}

TEST(GangDialog, EnableBoxesDriveAHeadlessWindow) {
  Gang_Edition_Install();
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend use(ui);
  Gang_Register_Pictures();
  platform::ui::Dialog d(Gang_Dialog_Spec());
  ui.Open(d);
  // The box starts checked so that the click has to clear it; a click without effect would leave
  // it checked and fail below.
  d.SetCheck(ids::kEnableBox[2], true);
  ASSERT_TRUE(ui.Click(d, ids::kEnableBox[2]));
  EXPECT_FALSE(d.IsChecked(ids::kEnableBox[2]));
  EXPECT_TRUE(d.SetPicture(ids::Lamp_Control(0), ids::kBannerPass));
  EXPECT_TRUE(d.SetPicture(ids::Lamp_Control(31), ids::kPicFailed));
  d.DestroyWindow();
}

}  // namespace
}  // namespace gang
