// Feeds arbitrary text, read as the list files are read, to the IEEE/SN
// list reader (YQD_FUZZ_LIST 1) or to the used-list reader (2). The list
// reader keeps only entries of the right size, in lines that read back as
// they were accepted; the used-list reader makes a text whose lines give
// back the fields they were made from.

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fuzz/fuzz_input.h"
#include "engine/setup/setup_keys.h"
#include "programmer/serial/lists/list_parse.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The lines as the list readers read them from a file.
std::vector<std::string> Lines(const uint8_t* data, size_t size) {
  const fuzz::InputStream f(data, size);
  if (f.get() == nullptr) return {};
  return programmer::List_Read_Upper_Lines(f.get());
}

bool HasQuote(const std::string& text) {
  return text.find('"') != std::string::npos;
}

void FuzzList(const uint8_t* data, size_t size) {
  Setup_Reset_Defaults();
  // The first byte picks the setup the list is read under.
  const uint8_t pick = size > 0 ? data[0] : 0;
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = 7;
  g_setup.IEEEAddressOption = (pick & 1) ? 6 : 5;
  g_setup.Custom_SN_size = 4 + pick % 16;
  const std::string used =
      " 00124B0000000001 \tF7 \tABCD \t..\r\n 00124B0000000002 \tF7 \t\"A,B C\" \t..\r\n";
  programmer::PendingList list;
  const int32_t accepted = programmer::Pending_List_Parse(Lines(data, size), used, list);
  Check(accepted == list.accepted && list.pending == accepted);
  Check(list.kind >= 0 && list.kind <= 3);
  Check(g_setup.Custom_SN_size >= 4 && g_setup.Custom_SN_size <= 256);
  Check(list.rejected >= list.snSizeErrors + list.ieeeSizeErrors);
  const std::vector<std::string> lines = programmer::Pending_Text_Lines(list.text);
  Check(static_cast<int32_t>(lines.size()) == accepted);
  for (const std::string& line : lines) {
    const std::vector<std::string> tokens = programmer::List_Tokens(line);
    if (HasQuote(line)) continue;
    const size_t want = list.kind == 3 ? 2 : 1;
    Check(tokens.size() == want);
    if (list.kind != 1) Check(tokens[0].size() == 16 && tokens[0] != "00124B0000000001");
    if (list.kind != 2) {
      Check(static_cast<int32_t>(tokens.back().size()) == g_setup.Custom_SN_size);
      Check(tokens.back() != "ABCD");
    }
  }
}

void FuzzUsedList(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = Lines(data, size);
  for (int32_t view : {0, 1}) {
    const std::string text = programmer::Used_List_Entries(lines, view);
    Check(!text.empty() && text[0] == ' ');
    Check(text.size() == 1 || text.compare(text.size() - 2, 2, "\r\n") == 0);
    if (view == 1) continue;
    const auto entries = programmer::Used_Entries_Lines(text);
    size_t k = 0;
    for (const std::string& line : lines) {
      const std::vector<std::string> tokens = programmer::List_Tokens(line);
      if (tokens.empty()) continue;
      Check(k < entries.size());
      const std::vector<std::string>& entry = entries[k++];
      if (HasQuote(line)) continue;
      Check(entry[0] == tokens[0].substr(0, 16));
      if (tokens.size() > 2) {
        const bool withF = !tokens[1].empty() && tokens[1][0] == 'F';
        Check(entry.back() == tokens[2].substr(0, 768));
        Check(entry.size() == (withF ? 3u : 2u));
      }
    }
    Check(k == entries.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (YQD_FUZZ_LIST == 1) {
    FuzzList(data, size);
  } else {
    FuzzUsedList(data, size);
  }
  return 0;
}
