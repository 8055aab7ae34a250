// The procedures of the programmer's buttons, as one interface: the worker
// thread, NEXT and F5, and the script interpreter start a procedure by its
// code through Procedure_Run, and the button captions come from the same
// rows. An edition lists its procedures as rows; a procedure is a plain
// function over the run the worker hands it (the edition's own run, made
// fresh for each procedure by the edition's run factory).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace job {
class Run;
}  // namespace job

namespace programmer {

struct Edition;

// A procedure on its run: 1 success, 15 declined by the user, 16 or 32
// only master or only slave passed, an engine error number otherwise.
using ProcedureFn = int32_t (*)(job::Run& run);

// How a row's captions are made.
enum class CaptionRule {
  kFixed,        // the row's texts
  kScript,       // from the loaded script's name (the Script File button)
  kAccessCheck,  // "Check Access" for a boot-command device (family 3)
};

struct ProcedureRow {
  int32_t code = 0;                   // ProcedureOpCode
  int32_t buttonId = 0;               // the button that starts and stops it
  std::string_view caption{};         // the resource caption
  std::string_view runningCaption{};  // while the worker runs
  std::string_view endCaption{};      // after the worker ends by itself
  std::string_view stopCaption{};     // after a stop
  std::string_view label{};           // given to the stop sequence
  int32_t repeatCode = 0;             // repeat action set after the run; 0 none
  std::string_view repeatText{};
  CaptionRule rule = CaptionRule::kFixed;
  ProcedureFn run = nullptr;  // null: not built; runs nothing
};

// When a caption is shown.
enum class CaptionPhase { kRunning, kEnded, kStopped, kLabel };

// What a caption depends on besides the row.
struct CaptionContext {
  bool scriptLoaded = false;
  std::string scriptTitle;  // the script's file name with extension
  bool bootFamily = false;  // the selected device is of family 3
};

// Captions are cut to this length (prefix included) where a script name
// goes in.
inline constexpr size_t kScriptCaptionMax = 24;

const ProcedureRow* Procedure_Find(const Edition& edition, int32_t code);
const ProcedureRow* Procedure_For_Button(const Edition& edition, int32_t buttonId);
std::string Procedure_Caption(const ProcedureRow& row, CaptionPhase phase,
                              const CaptionContext& context);
// The Script File button's caption while a script is loaded and idle:
// "Script: <name>" cut to 24 characters.
std::string Script_Button_Caption(const std::string& scriptTitle);

// Runs the procedure of `code` in the current edition on a fresh run of
// the edition; 0 when the edition has no such procedure or it is not
// built.
int32_t Procedure_Run(int32_t code);
// Runs `row`'s procedure on a fresh run of the current edition; 0 when it
// has none.
int32_t Procedure_Run_Row(const ProcedureRow& row);

}  // namespace programmer
