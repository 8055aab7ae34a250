// A load that fails changes nothing. A setup file, config.ini, a project,
// an IEEE/SN list or a code file that cannot be read, or that holds nothing
// its reader can use, leaves the setup, the code image and its names, the
// list and config.ini as they were; only the pass mark is cleared (what
// passed before says nothing about a job that could not be loaded). The
// failure's message is kept here, so that a script that asked for the load
// ends on it as on a script error.
#pragma once

#include <string>

namespace programmer {

// The load failed with `message` (the text its box shows): the pass mark
// is cleared and the message kept.
void Load_Failed(const std::string& message);

// The message of the last failed load since Load_Failure_Clear; empty when
// none failed.
const std::string& Load_Failure();
void Load_Failure_Clear();

}  // namespace programmer
