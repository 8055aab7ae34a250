// Folders of the desktop that the programs write into.
#pragma once

#include <string>

namespace platform::os {

// The public user folder, where texts meant for the user are written:
// $XDG_PUBLICSHARE_DIR when set, else ~/Public when that folder exists, else
// the working folder ("."). No trailing '/'.
std::string PublicFolder();

}  // namespace platform::os
