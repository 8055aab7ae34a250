/*
 * Keeps the latest load failure's message in one string, which each new failure overwrites.
 */
#include "programmer/edition/load_failure.h"

#include "programmer/edition/app_state.h"

namespace programmer {

namespace {
std::string g_loadFailure;
}  // namespace

void Load_Failed(const std::string& message) {
  g_codeValid = 0;
  // An empty message would read as no failure.
  g_loadFailure = message.empty() ? std::string("Open File or Read File Error") : message;
}

const std::string& Load_Failure() {
  return g_loadFailure;
}

void Load_Failure_Clear() {
  g_loadFailure.clear();
}

}  // namespace programmer
