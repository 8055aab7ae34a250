// The command sets of the two call demonstrations (gang: TervanxCC-CallDemo,
// single target: QuelvaneCC-CallDemo): one command per selector function
// shown, named as the function, that calls it through the typed binding
// and prints its result; the fixed help text; and the program's loop.
#pragma once

#include <cstdio>
#include <string_view>

#include "calldemo/call_processor.h"
#include "selector/include/yqd_sel_calls.h"

namespace calldemo {

enum class Edition { kGang, kSingle };

// Registers the edition's commands in their order, "help" last. The
// commands call the selector through `calls`, which must outlive them.
void Register_Commands(CallProcessor* processor, Edition edition, const YqdSelCalls* calls);

// The help text of an edition (fixed text, one line per command shown).
std::string_view Help_Text(Edition edition);

// The program: the banner, then for ever the prompt "> ", one line read
// from `in` (its LF or CR LF removed) and run. Returns the exit code: 0
// after "quit" or at the end of the input.
int Run_Demo(Edition edition, const YqdSelCalls* calls, std::FILE* in, std::FILE* out);

}  // namespace calldemo
