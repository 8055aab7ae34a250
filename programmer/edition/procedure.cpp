/*
 * Finds a procedure's row by code or by button, makes the button captions from that row, and runs
 * its function. Procedure_Run looks the code up in the current edition and hands the row to
 * Procedure_Run_Row, which owns the run object for just that one call. Captions depend only on the
 * row, phase and context passed in, so making one changes no state.
 */
#include "programmer/edition/procedure.h"

#include <memory>

#include "job/run.h"
#include "programmer/edition/edition.h"

namespace programmer {

namespace {

// The prefix counts towards the limit: "Script: " and "CANCEL: " take 8 of the 24 chars, which
// leaves 16 for the title.
std::string Cut(std::string text) {
  if (text.size() > kScriptCaptionMax) text.resize(kScriptCaptionMax);
  return text;
}

}  // namespace

const ProcedureRow* Procedure_Find(const Edition& edition, int32_t code) {
  // The first match wins, so a repeated code would hide the later row. The pointer refers to the
  // edition's own row, not to a copy.
  for (const ProcedureRow& row : edition.procedures) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

const ProcedureRow* Procedure_For_Button(const Edition& edition, int32_t buttonId) {
  for (const ProcedureRow& row : edition.procedures) {
    if (row.buttonId == buttonId) return &row;
  }
  return nullptr;
}

std::string Script_Button_Caption(const std::string& scriptTitle) {
  return Cut("Script: " + scriptTitle);
}

std::string Procedure_Caption(const ProcedureRow& row, CaptionPhase phase,
                              const CaptionContext& context) {
  switch (row.rule) {
    case CaptionRule::kScript:
      switch (phase) {
        case CaptionPhase::kRunning:
          return context.scriptLoaded ? Cut("CANCEL: " + context.scriptTitle) : "CANCEL - none";
        case CaptionPhase::kEnded:
          return context.scriptLoaded ? Script_Button_Caption(context.scriptTitle)
                                      : "Script File - none";
        case CaptionPhase::kStopped:
          return context.scriptLoaded ? Script_Button_Caption(context.scriptTitle)
                                      : "Script - none";
        case CaptionPhase::kLabel:
          return std::string(row.label);
      }
      break;
    case CaptionRule::kAccessCheck:
      // While the procedure runs this is skipped, and the row's running caption is used from the
      // switch below.
      if (phase != CaptionPhase::kRunning && context.bootFamily) return "Check Access";
      break;
    case CaptionRule::kFixed:
      break;
  }
  switch (phase) {
    case CaptionPhase::kRunning:
      return std::string(row.runningCaption);
    case CaptionPhase::kEnded:
      return std::string(row.endCaption);
    case CaptionPhase::kStopped:
      return std::string(row.stopCaption);
    case CaptionPhase::kLabel:
      return std::string(row.label);
  }
  return {};
}

int32_t Procedure_Run_Row(const ProcedureRow& row) {
  // Tested before newRun, so a row without a function never creates a run.
  if (row.run == nullptr) return 0;
  const std::unique_ptr<job::Run> run = CurrentEdition().newRun();
  return row.run(*run);
}

int32_t Procedure_Run(int32_t code) {
  const ProcedureRow* row = Procedure_Find(CurrentEdition(), code);
  return row != nullptr ? Procedure_Run_Row(*row) : 0;
}

}  // namespace programmer
