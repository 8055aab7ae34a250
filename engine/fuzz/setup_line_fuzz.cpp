// Feeds arbitrary bytes to the setup-line parser through the line reader,
// as a setup file is read. Whatever the input, every setting a line sets
// ends inside its range, the IEEE increment is never 0, and each key line
// taken reads back, as the writer writes it, to the same setting: the one
// row is written (through a table of that row alone) and parsed again, so
// an input costs what its own lines cost.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"
#include "engine/util/text.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The line as the writer writes it for a key `r` took.
std::string Written(const SetupLineResult& r) {
  const SetupKeyTables all = Setup_Key_Tables();
  std::string text;
  auto sink = [&text](const std::string& l) { text = l; };
  if (r.kind == SetupLineKind::kInt) {
    const SetupIntKeyRow one[2] = {all.intKeys[r.row], {}};
    const SetupHexKeyRow none[1] = {{}};
    Setup_Write_Key_Table({one, none}, sink);
  } else if (r.kind == SetupLineKind::kHex) {
    const SetupIntKeyRow none[1] = {{}};
    const SetupHexKeyRow one[2] = {all.hexKeys[r.row], {}};
    Setup_Write_Key_Table({none, one}, sink);
  } else {
    char line[64];
    std::snprintf(line, sizeof line, "%s\t%16.16llX",
                  r.kind == SetupLineKind::kIeeeStart ? "Starting_IEEE_Address"
                                                      : "Increment_IEEE_Address",
                  static_cast<unsigned long long>(r.value));
    text = line;
  }
  return text;
}

int64_t Setting(const SetupLineResult& r) {
  const SetupKeyTables all = Setup_Key_Tables();
  if (r.kind == SetupLineKind::kInt) return g_setup.*all.intKeys[r.row].setting;
  if (r.kind == SetupLineKind::kHex) return static_cast<uint32_t>(g_setup.*all.hexKeys[r.row].setting);
  if (r.kind == SetupLineKind::kIeeeStart)
    return static_cast<int64_t>(g_setup.Starting_IEEE_Address);
  return static_cast<int64_t>(g_setup.Increment_IEEE_Address);
}

void CheckRange(const SetupLineResult& r) {
  const SetupKeyTables all = Setup_Key_Tables();
  if (r.kind == SetupLineKind::kInt) {
    const SetupIntKeyRow& row = all.intKeys[r.row];
    Check(g_setup.*row.setting >= 0 && g_setup.*row.setting <= row.maximum);
    // VccIndex and Vcc_in_mV each set the other.
    if (row.setting == &Setup::VccIndex)
      Check(g_setup.Vcc_in_mV == Setup_Vcc_Level(g_setup.VccIndex));
    Check(g_setup.VccIndex == Setup_Vcc_Index(g_setup.Vcc_in_mV));
  } else if (r.kind == SetupLineKind::kHex) {
    const SetupHexKeyRow& row = all.hexKeys[r.row];
    const uint32_t v = static_cast<uint32_t>(g_setup.*row.setting);
    Check(v >= row.minimum && v <= row.maximum);
  }
}

void Line(const char* line) {
  const SetupLineResult r = Setup_Parse_Text_Line(line);
  switch (r.kind) {
    case SetupLineKind::kModelCode:
      Check(Setup_Model_From_Hex(r.text.c_str(), g_code.modelBytes) <= kSetupModelBytes);
      return;
    case SetupLineKind::kUsedListFile:
      Check(g_ieeeSnFileName.size() <= kUsedListNameMax);
      return;
    case SetupLineKind::kInt:
    case SetupLineKind::kHex:
    case SetupLineKind::kIeeeStart:
    case SetupLineKind::kIeeeIncrement:
      break;
    default:
      return;
  }
  CheckRange(r);
  Check(g_setup.Increment_IEEE_Address != 0);
  const int64_t value = Setting(r);
  const std::string text = Written(r);
  const SetupLineResult back = Setup_Parse_Text_Line(text.c_str());
  Check(back.kind == r.kind && back.row == r.row && Setting(back) == value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Setup_Reset_Defaults();
    return true;
  }();
  (void)ready;
  const fuzz::InputStream f(data, size);
  if (f.get() == nullptr) return 0;
  Line_Reader_Reset();
  while (Line_Read(0, f.get()) != 0) {
    if (Line_Next_Token(-1) <= 0) continue;
    Line(g_lineBuffer);
  }
  return 0;
}
