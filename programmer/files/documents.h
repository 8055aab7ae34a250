// Documents the program shows with another program: the user's guide.
#pragma once

#include <string>

namespace programmer {

// Opens `path` with the PDF reader of the preferences, else the desktop's
// viewer (never through a shell). A missing file or a viewer that cannot
// be started is reported in a box.
void Open_Document(const std::string& path);

}  // namespace programmer
