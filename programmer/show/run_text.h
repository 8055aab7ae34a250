// What a procedure says while it runs: report lines and step suffixes,
// questions, the progress bar. Once the run is being stopped none of them
// reaches the report or the window any more (the stop sequence owns them
// then) and every question answers Cancel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "job/observer.h"

namespace programmer {

// True while the running procedure is being stopped (its button pressed
// again): from then on it reports, asks and shows nothing.
bool Run_Stopping();

void Say(std::string_view text);
// The step suffixes ("...\t done" / "...\t OK" / "...\t failed" with the
// engine's text); result `code`.
int32_t Done(int32_t code);
int32_t Ok(int32_t code);
// A box through the automatic-answer wrapper.
int32_t Ask(const std::string& text, const std::string& caption, uint32_t type);
// A run's question (job/observer.h) as such a box: its answers as the
// box's buttons, its severity as the icon.
job::Answer Ask(const job::Question& question);
void Progress(int32_t percent);
// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace programmer
