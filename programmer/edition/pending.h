// Parts of the programmer that are not built yet, under the names their
// Parts give them, with minimal bodies (pending.cpp). The main dialog
// calls them; each function here goes away when its Part is built.
#pragma once

#include <cstdint>
#include <string>

namespace programmer {

// The dialogs and views the menu opens.
void Open_Web_Page(bool home);

}  // namespace programmer
