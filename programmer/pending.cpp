// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/pending.h"

namespace programmer {

int32_t OpenProject(const std::string& /*path*/) {
  return 0;
}
void Open_Project_Dialog() {}
void Save_Project_As_Dialog() {}
void Compare_Code_And_Flash() {}
int32_t Unlock_Password_Dialog() {
  return 0;
}
void Fingerprint_Dialog() {}
void Open_Document(const std::string& /*path*/) {}
void Open_Web_Page(bool /*home*/) {}

}  // namespace programmer
