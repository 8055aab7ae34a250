// libFuzzer target of the script-file reader: any bytes read as a script,
// then every line classified, tokenised, looked up in the command table
// and, for its tokens, in the label search, as the interpreter does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fuzz/fuzz_input.h"
#include "programmer/script/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputStream file(data, size);
  if (file.get() == nullptr) return 0;
  const std::vector<std::string> lines = programmer::Script_Read(file.get());
  if (lines.empty() || lines.size() > programmer::kScriptLinesMax + 1 ||
      lines.back() != programmer::kScriptEndLine) {
    std::abort();
  }
  for (const std::string& line : lines) {
    if (line.find(';') != std::string::npos) std::abort();
    programmer::Script_Line_Kind(line);
    programmer::ScriptTokens tokens(line);
    programmer::Script_Command_Code(tokens.Token(programmer::kScriptFirstTokenMax + 1));
    for (int i = 0; i < 8 && !tokens.AtEnd(); ++i) {
      const std::string token = tokens.Token(programmer::kScriptLabelMax + 1);
      if (token.size() > programmer::kScriptLabelMax) std::abort();
      const int32_t found = programmer::Script_Find_Label(lines, token);
      if (found >= static_cast<int32_t>(lines.size())) std::abort();
      if (found >= 0 && lines[static_cast<size_t>(found)][0] != '>') std::abort();
      tokens.Next();
    }
  }
  return 0;
}
