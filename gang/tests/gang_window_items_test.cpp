// What the gang window shows on the gang bench at start and after a run:
// its option lists filled, the idle banner with its word, the option line
// under the manual IEEE list only where it adds to the list, and no step
// caption left standing once a run has ended.
#include <gtest/gtest.h>

#include <string>

#include "engine/setup/setup_keys.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/tests/gang_window_bench.h"
#include "platform/ui/picture.h"

namespace gang {
namespace {

class GangWindowItems : public testing::GangWindowBench {
 protected:
  void Two() {
    GangBench("target port=1 chip=CC2530F256\ntarget port=2 chip=CC2530F256\n");
    Enable(0x03);
    code_ = CodeFile("code.hex", 0.3, 5, 0, 0x20000);
  }
  std::string code_;
};

TEST_F(GangWindowItems, AtStartTheListsAreFilledAndTheBannerSaysIdle) {
  Two();
  OpenGang(code_);
  for (int id : {ids::kDeviceList, ids::kVccList, ids::kIeeeOptionList}) {
    EXPECT_GT(Dlg().ItemCount(id), 0) << id;
    EXPECT_GE(Dlg().Selection(id), 0) << id;
  }
  EXPECT_EQ(Dlg().Text(ids::kDeviceList), "CC2530F256");
  // The banner at start is the idle one, and it carries its word.
  ASSERT_EQ(Shown(0), ids::kBannerIdle);
  EXPECT_EQ(Gang_Banner_Word(ids::kBannerIdle), "IDLE");
  const auto banner = platform::ui::FindPicture(ids::kBannerIdle);
  ASSERT_TRUE(banner.has_value());
  int ink = 0;
  for (uint32_t px : banner->pixels) ink += px == 0xFF404040u;
  EXPECT_GT(ink, 100);
}

TEST_F(GangWindowItems, TheOptionLineUnderTheListNeverRepeatsIt) {
  Two();
  OpenGang(code_);
  struct Case {
    int32_t automatic;
    int32_t manual;
    const char* line;
  } cases[] = {{0, 0, ""},
               {1, 1, ""},
               {5, 0, "Autoprogram -> Assign and write IEEE address"},
               {4, 2, "Autoprogram -> Retain IEEE address"}};
  for (const Case& c : cases) {
    g_setup.IEEEAddressOption = c.automatic;
    g_setup.ManualIEEEAddressOption = c.manual;
    Dlg().UpdateOptionControls();
    Dlg().UpdateStatusPanel(true);
    EXPECT_EQ(Dlg().Text(ids::kIeeeOptionText), c.line) << c.automatic << "/" << c.manual;
  }
  g_setup.IEEEAddressOption = 0;
  g_setup.ManualIEEEAddressOption = 0;
}

TEST_F(GangWindowItems, NoStepCaptionStandsAfterTheRun) {
  Two();
  OpenGang(code_);
  Press(ids::kAutoProgram);
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_NE(LastReport().find("Verifying check sum"), std::string::npos) << LastReport();
  EXPECT_EQ(Dlg().Text(ids::kStepText), "");
}

}  // namespace
}  // namespace gang
