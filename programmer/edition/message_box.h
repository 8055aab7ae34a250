// Message boxes that answer themselves while a script runs, and the time
// spent in real boxes, which a run leaves out of its run time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/modal_door.h"

namespace programmer {

// The answer a box of `type` takes without being shown: with negative
// answers Yes/No gives No and every other button set Cancel; otherwise
// OK/Cancel gives OK, Yes/No and Yes/No/Cancel give Yes, and every other
// set (a plain OK box too) gives Cancel.
int32_t Message_Box_Auto_Answer(uint32_t type, bool negativeAnswers);

// Shows a real box owned by the main dialog (adding the time it stays open
// to g_pausedMs) unless a script runs (g_scriptAutoRun or g_scriptRunning)
// and g_forceRealBox is clear, in which case it answers by itself.
// Result: 1 OK, 2 Cancel, 6 Yes, 7 No (and the other standard answers).
int32_t Message_Box_Auto(const std::string& text, const std::string& caption, uint32_t type);

// A real box owned by the main dialog, whatever the script flags say; its
// time goes to g_pausedMs too. Without a display nobody can answer it: the
// modal door answers it Cancel (No for Yes/No) and Nobody_Answered says so.
int32_t Message_Box_Real(const std::string& text, const std::string& caption, uint32_t type);

// What is said of a modal that nobody could answer.
std::string Unanswered_Note(const platform::ui::UnansweredModal& modal);

// A modal nobody could answer (no display): its note goes to the standard
// error and the report; in a script run to the trace too, and the script
// ends after the command that asked; before the window is up it is a
// start-up failure.
void Nobody_Answered(const platform::ui::UnansweredModal& modal);

// The script's part in that: true when a script runs and took the note
// (its trace, and its end after the command). The script language sets it
// when the program starts; without it no script runs.
using UnansweredInScript = bool (*)(const std::string& note);
void Set_Unanswered_In_Script(UnansweredInScript hook);

}  // namespace programmer
