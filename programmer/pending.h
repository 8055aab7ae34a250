// Parts of the programmer that are not built yet, under the names their
// Parts give them, with minimal bodies (pending.cpp). The main dialog
// calls them; each function here goes away when its Part is built.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/startup.h"

namespace programmer {

// Project files.
int32_t OpenProject(const std::string& path);
// The dialogs and views the menu opens.
void Open_Project_Dialog();
void Save_Project_As_Dialog();
void Compare_Code_And_Flash();
int32_t Unlock_Password_Dialog();  // 1 when the password was accepted
void Fingerprint_Dialog();
void Open_Document(const std::string& path);
void Open_Web_Page(bool home);

}  // namespace programmer
