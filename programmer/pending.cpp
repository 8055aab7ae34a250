// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/pending.h"

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"

#include <ctime>
#include <mutex>
#include <optional>

namespace programmer {

int32_t OpenProject(const std::string& /*path*/) {
  return 0;
}
int32_t ReadCodeFile(int32_t /*mode*/) {
  return 0;
}
// The first adapter found is opened; a failure leaves the link closed.
void ConnectAdapter() {
  Adapter_Enumerate();
  if (g_adapterList[0].present != 0) Adapter_Open_Index(0);
}

int32_t Check_Adapter() {
  return g_link.openFlag != 0 ? 1 : 0;
}
std::atomic<int32_t> g_codeValid{0};
int32_t StartProcedure() {
  return 0;
}
int32_t InitTarget() {
  return 0;
}
int32_t FinishProcedure(int32_t result) {
  g_codeValid = result == 1 ? 1 : 0;
  return 1;
}
int32_t WriteLockBitsStep() {
  return 0;
}
int32_t Read_Code_File_Path(int32_t /*mode*/, const std::string& /*path*/) {
  return 0;
}
void Code_Questions_Pending() {}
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

