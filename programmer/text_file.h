// Writing a whole text file so that the old one is never lost halfway: the
// text goes to a temporary file in the same folder, is flushed to the disk,
// and the temporary file then takes the old one's place in one step.
#pragma once

#include <string>

namespace programmer {

// Writes `text` as it stands (CR LF included) to `path`, replacing the
// file. A file that existed keeps its permissions. False when anything
// failed; the old file is then unchanged and `error` (when not null) says
// why.
bool Write_Text_File_Replacing(const std::string& path, const std::string& text,
                               std::string* error = nullptr);

}  // namespace programmer
