// Folders of the desktop that the programs write into.
#pragma once

#include <string>

namespace platform::os {

// The public user folder, where texts meant for the user are written:
// $XDG_PUBLICSHARE_DIR when set, else ~/Public when that folder exists, else
// the working folder ("."). No trailing '/'.
std::string PublicFolder();

// The running program's own file (from /proc/self/exe) and its folder, no
// trailing '/'; empty when the system does not tell.
std::string ProgramPath();
std::string ProgramFolder();

// The folder of `path` ("." for a bare name), no trailing '/' (except "/").
std::string FolderOf(const std::string& path);

}  // namespace platform::os
