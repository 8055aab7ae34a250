// Feeds arbitrary bytes to the setup-line parser through the line reader,
// as a setup file is read. Whatever the input, every setting ends inside
// its range, the IEEE increment is never 0, and the key lines written from
// the result read back to the same settings.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"
#include "engine/util/text.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void Parse_Text(const void* data, size_t size) {
  if (size == 0) return;
  std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  std::FILE* f = fmemopen(copy.data(), size, "rb");
  if (f == nullptr) return;
  Line_Reader_Reset();
  while (Line_Read(0, f) != 0) {
    if (Line_Next_Token(-1) <= 0) continue;
    const SetupLineResult r = Setup_Parse_Text_Line(g_lineBuffer);
    if (r.kind == SetupLineKind::kModelCode) {
      Check(Setup_Model_From_Hex(r.text.c_str(), g_modelBytes) <= kSetupModelBytes);
    }
  }
  std::fclose(f);
}

std::vector<int64_t> Snapshot() {
  std::vector<int64_t> values;
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    values.push_back(*row->setting);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    values.push_back(static_cast<uint32_t>(*row->setting));
  }
  values.push_back(static_cast<int64_t>(Starting_IEEE_Address));
  values.push_back(static_cast<int64_t>(Increment_IEEE_Address));
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup_Reset_Defaults();
  Starting_IEEE_Address = 0;
  Increment_IEEE_Address = 1;
  g_ieeeSnFileName.clear();
  g_ieeeSnDataFile.clear();
  std::memset(g_modelBytes, 0, sizeof g_modelBytes);
  Parse_Text(data, size);

  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    // Vcc_in_mV is also set from VccIndex (2200 + 200 x index).
    if (row->setting == &Vcc_in_mV) continue;
    Check(*row->setting >= 0 && *row->setting <= row->maximum);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    const uint32_t v = static_cast<uint32_t>(*row->setting);
    Check(v >= row->minimum && v <= row->maximum);
  }
  Check(Increment_IEEE_Address != 0);
  Check(g_ieeeSnFileName.size() <= kUsedListNameMax);

  // Written and read back, the key settings stay as they are (the device
  // line selects by name, so the index goes first to a record's own).
  const std::vector<int64_t> before = Snapshot();
  std::string text;
  Setup_Write_Key_Table(Setup_Key_Tables(), [&text](const std::string& l) { text += l + "\r\n"; });
  char ieee[96];
  std::snprintf(ieee, sizeof ieee,
                "Starting_IEEE_Address\t%16.16llX\r\nIncrement_IEEE_Address\t%16.16llX\r\n",
                static_cast<unsigned long long>(Starting_IEEE_Address),
                static_cast<unsigned long long>(Increment_IEEE_Address));
  text += ieee;
  Setup_Reset_Defaults();
  Parse_Text(text.data(), text.size());
  Check(Snapshot() == before);
  return 0;
}
