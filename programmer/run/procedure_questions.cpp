/*
 * Puts yes-or-no and three-way message boxes in front of writing, reading, locking and erasing,
 * and turns the button pressed into a value the calling procedure acts on. Setup values and the
 * loaded script decide whether a box appears at all. The erase question runs in two stages: a
 * private helper gets the choice, then the public function makes sure a code file is loaded where
 * the erase mode depends on one.
 */
#include "programmer/run/procedure_questions.h"

#include <string>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/code_file_read.h"
#include "programmer/run/frame.h"
#include "programmer/show/run_text.h"

namespace programmer {

namespace ui = platform::ui;

bool Ask_Write_Again(int32_t bit) {
  // Each flash has its own bit: with writtenSinceErase at 1, asking for bit 1 brings the box,
  // while bit 2 gives 1 & 2 = 0 and passes unasked.
  if ((g_app.writtenSinceErase & bit) == 0 || g_app.scriptLoaded != 0) return true;
  return Ask("Please erase flash memory first.\r\n\r\n"
             "It is not recommended to write to the same location of the\r\n"
             "flash memory more then once without erasing the flash.\r\n"
             "See the CCxxxx specification for details.\r\n\r\n"
             "Would you like to write to flash anyway?",
             "Warning", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDOK;
}

int32_t Ask_Read_All_Memory() {
  if (g_setup.FlashReadModeIndex == 0) return 1;
  // Only No selects the user's space; another result reads everything.
  return Ask(" Would you like to read all memory, or read only the space memory\r\n"
             "defined in the memory read options setup?\r\n\r\n"
             "Please press:\r\n\r\n"
             "YES        -> to read the all memory.\r\n"
             "NO         -> to read the user defined space memory.",
             "Read memory", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDNO
             ? 0
             : 1;
}

bool Ask_Debug_Lock() {
  return Ask("When the Debug Lock option is enabled then the \r\n"
             "Flash Append, Verify etc. are not accessible\r\n"
             "without erasing the whole flash memory contents.\r\n\r\n"
             "Would you like to enable this option?\r\n\r\n",
             "Warning", ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES;
}

void Say_Erase_Needs_Code_File() {
  Ask("The selected memory erase option required a valid \r\n"
      "code file, specifying the used memory space.\r\n\r\n"
      "Erase procedure is terminated, because the code file\r\n"
      "is not specified, or code file is not valid.\r\n\r\n"
      "Please select the correct code file, or change \r\n"
      "the erase/write option in the memory setup.",
      "Error", ui::MB_OK | ui::MB_ICONERROR);
}

namespace {

EraseChoice Erase_Answer(const EraseQuestion& question) {
  if (g_app.scriptLoaded != 0) return EraseChoice::kUserSpace;
  // The plain Yes/No box is used only in erase mode 1 with serialization and model text both off;
  // it never yields kUserSpace.
  if (g_setup.FlashEraseModeIndex != 1 || g_setup.SerializationEnable != 0 ||
      g_setup.ModelTextEnable != 0) {
    const int32_t answer =
        Ask(question.choose, "Memory erase", ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
    if (answer == ui::IDYES) return EraseChoice::kAllMemory;
    return answer == ui::IDNO ? EraseChoice::kUserSpace : EraseChoice::kAbort;
  }
  std::string text = question.allMemory;
  // The parts are joined without separators, so allMemory has to bring its own line break.
  if (!Boot_Device()) text += "(including flash lock protection).\r\n";
  text += question.goOn;
  if (Ask(text, "Memory erase", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    return EraseChoice::kAbort;
  }
  return EraseChoice::kAllMemory;
}

}  // namespace

EraseChoice Ask_Erase(const EraseQuestion& question) {
  const EraseChoice choice = Erase_Answer(question);
  // This also covers the kUserSpace a loaded script gets without a question. kAllMemory needs no
  // code file.
  if (choice == EraseChoice::kUserSpace && g_setup.FlashEraseModeIndex == question.usedByCodeMode &&
      g_code.loaded == 0) {
    Open_Code_File_For_Run();
    // The flag is read again after the open, and it alone decides whether the erase goes on.
    if (g_code.loaded == 0) {
      Say_Erase_Needs_Code_File();
      return EraseChoice::kAbort;
    }
  }
  return choice;
}

}  // namespace programmer
