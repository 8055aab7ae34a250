// The question before ERASE FLASH in a build's words: which one is asked,
// and what each answer erases.
#include "programmer/run/procedure_questions.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

// Drives Ask_Erase through a table of setups and scripted answers, on a virtual clock and a
// headless UI. The fixture resets the application state and marks code as loaded; each case then
// sets the three setup fields and the script flag that choose the box, and the backend records
// what was asked. The words are short and distinct, so the expected texts show which of them went
// into which box.
constexpr EraseQuestion kWords = {"Choose?", " All goes.\r\n", "Go on?", 3};

class EraseQuestionTest : public ::testing::Test {
 protected:
  EraseQuestionTest() : useClock_(clock_), useUi_(ui_) {
    App_State_Reset();
    g_code.loaded = 1;
  }
  ~EraseQuestionTest() override {
    App_State_Reset();
    g_setup.FlashEraseModeIndex = 0;
    g_setup.SerializationEnable = 0;
    g_setup.ModelTextEnable = 0;
  }

  // Each scoped member must stay declared after its target: members are destroyed in reverse
  // order, so the scope ends while the target still lives.
  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
  ui::HeadlessBackend ui_;
  ui::ScopedBackend useUi_;
};

TEST_F(EraseQuestionTest, TheBoxAskedAndTheChoiceOfEachAnswer) {
  struct Case {
    const char* name;
    int32_t mode, serial, model, script;
    int answer;        // 0: no box
    const char* text;  // the box's text, whole
    uint32_t buttons;
    EraseChoice expected;
  } cases[] = {
      {"ScriptLoaded", 0, 0, 0, 1, 0, "", 0, EraseChoice::kUserSpace},
      {"ModeYes", 0, 0, 0, 0, ui::IDYES, "Choose?", ui::MB_YESNOCANCEL, EraseChoice::kAllMemory},
      {"ModeNo", 4, 0, 0, 0, ui::IDNO, "Choose?", ui::MB_YESNOCANCEL, EraseChoice::kUserSpace},
      {"ModeCancel", 0, 0, 0, 0, ui::IDCANCEL, "Choose?", ui::MB_YESNOCANCEL, EraseChoice::kAbort},
      {"SerialYes", 1, 1, 0, 0, ui::IDYES, "Choose?", ui::MB_YESNOCANCEL, EraseChoice::kAllMemory},
      {"ModelNo", 1, 0, 1, 0, ui::IDNO, "Choose?", ui::MB_YESNOCANCEL, EraseChoice::kUserSpace},
      {"AllYes", 1, 0, 0, 0, ui::IDYES,
       " All goes.\r\n(including flash lock protection).\r\nGo on?", ui::MB_YESNO,
       EraseChoice::kAllMemory},
      {"AllNo", 1, 0, 0, 0, ui::IDNO, " All goes.\r\n(including flash lock protection).\r\nGo on?",
       ui::MB_YESNO, EraseChoice::kAbort},
  };
  // Only mode 1 with serial and model both 0 gets the yes/no box, where No aborts. The other rows
  // with a box get yes/no/cancel, where No still erases user space.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_setup.FlashEraseModeIndex = c.mode;
    g_setup.SerializationEnable = c.serial;
    g_setup.ModelTextEnable = c.model;
    g_app.scriptLoaded = c.script;
    // Boxes of earlier cases stay in the list, so each case is judged by growth: none for
    // ScriptLoaded, one for the rest.
    const size_t before = ui_.MessageBoxes().size();
    if (c.answer != 0) ui_.AnswerMessageBox(c.answer, c.text);
    EXPECT_EQ(Ask_Erase(kWords), c.expected);
    const auto boxes = ui_.MessageBoxes();
    ASSERT_EQ(boxes.size(), before + (c.answer != 0 ? 1u : 0u));
    if (c.answer == 0) continue;
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, "Memory erase");
    // Only the button bits are compared; other style bits in the flags do not matter here.
    EXPECT_EQ(boxes.back().flags & ui::MB_TYPEMASK, c.buttons);
  }
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

}  // namespace
}  // namespace programmer
