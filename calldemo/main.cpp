// TervanxCC-CallDemo and QuelvaneCC-CallDemo: one source, the edition
// chosen at build time. The program links its selector library (found
// beside it), so without the library it does not start; every function is
// then taken by the build's ordinal through the selector's look-up.
#include <cstdio>

#include "calldemo/commands.h"
#include "selector/include/yqd_sel_calls.h"

#if defined(YQD_CALLDEMO_GANG)
constexpr calldemo::Edition kEdition = calldemo::Edition::kGang;
#else
constexpr calldemo::Edition kEdition = calldemo::Edition::kSingle;
#endif

int main() {
  YqdSelCalls calls;
  const int32_t bound = YqdSel_BindCalls(&calls, kEdition == calldemo::Edition::kGang);
  if (bound != 0) {
    std::fprintf(stderr, bound < 0 ? "the selector library beside this program is the other build\n"
                                   : "the selector library beside this program lacks %d functions\n",
                 static_cast<int>(bound));
    return 1;
  }
  return calldemo::Run_Demo(kEdition, &calls, stdin, stdout);
}
