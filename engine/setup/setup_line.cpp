/*
 * Turns one line of a setup file into a stored setting, and writes the settings back as lines.
 * Setup_Parse_Text_Line offers a line to the key tables in use first; only a line that no row
 * takes is tried against the names of the list files, the IEEE addresses, the device and the
 * model. Rows are found through an index where a table was declared fixed and by a plain scan
 * otherwise, with the same first match. The tables in use are shared without a lock, so an edition
 * installs its own before setups are read or written; the lists of kept indexes do have one.
 */
#include "engine/setup/setup_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "engine/util/numbers.h"
#include "engine/util/text.h"

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Cuts the result at 127 characters. The callers here format key names and numbers with it; file
// and device names, which may be longer, are joined as std::string instead.
std::string Printf(const char* format, auto... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The rows of a key table by the first character of their names (without
// regard to case), each character's rows in table order: a line is
// compared only with the rows that can match it, and the first of those
// that matches is the first of the whole table that does.
class KeyIndex {
 public:
  template <typename Row>
  explicit KeyIndex(const Row* rows) {
    // Row numbers are gathered per first character, then laid end to end in rows_, with start_[c]
    // marking where character c begins. They are kept as uint16_t, so a table must stay within
    // 65536 rows.
    std::array<std::vector<uint16_t>, 256> byFirst;
    for (const Row* row = rows; row->setting != nullptr; ++row) {
      if (row->name[0] == 0) continue;  // an empty name matches no line
      byFirst[Slot(row->name[0])].push_back(static_cast<uint16_t>(row - rows));
    }
    for (size_t c = 0; c < byFirst.size(); ++c) {
      start_[c] = static_cast<uint16_t>(rows_.size());
      rows_.insert(rows_.end(), byFirst[c].begin(), byFirst[c].end());
    }
    // The extra 257th entry gives character 255 an end too, since Rows reads start_[c + 1].
    start_[256] = static_cast<uint16_t>(rows_.size());
  }

  // The rows whose names begin as `line` does.
  std::span<const uint16_t> Rows(const char* line) const {
    // An empty line falls in slot 0, which has no rows because empty names were left out.
    const size_t c = Slot(line[0]);
    return std::span<const uint16_t>(rows_).subspan(start_[c], start_[c + 1] - start_[c]);
  }

 private:
  // The cast to uint8_t keeps bytes above 127 from becoming huge indexes where char is signed.
  static size_t Slot(char c) { return static_cast<uint8_t>(Upper(c)); }

  std::array<uint16_t, 257> start_{};
  std::vector<uint16_t> rows_;
};

// The indexes of the tables that never change: the engine's own, and those
// an edition declared fixed (Setup_Keep_Key_Index). Any other table (a
// test's, built on the stack) has none and is scanned row by row.
template <typename Row>
class FixedIndexes {
 public:
  explicit FixedIndexes(const Row* engineRows) : engineRows_(engineRows), engine_(engineRows) {}

  // Tables are told apart by address alone: a second call with the same pointer does nothing, even
  // if the rows have changed since.
  void Keep(const Row* rows) {
    if (rows == nullptr || rows == engineRows_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& kept : kept_) {
      if (kept.first == rows) return;
    }
    kept_.emplace_back(rows, std::make_unique<KeyIndex>(rows));
  }

  // The returned pointer is used after the lock is released. That holds because entries are not
  // removed and each index sits in its own unique_ptr, so it stays put when kept_ grows.
  const KeyIndex* Find(const Row* rows) {
    if (rows == engineRows_) return &engine_;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& kept : kept_) {
      if (kept.first == rows) return kept.second.get();
    }
    return nullptr;
  }

 private:
  const Row* engineRows_;
  KeyIndex engine_;
  std::mutex mutex_;
  std::vector<std::pair<const Row*, std::unique_ptr<KeyIndex>>> kept_;
};

// Built at the first call, so a setup line can be parsed during another source file's static
// initialisation.
FixedIndexes<SetupIntKeyRow>& IntIndexes() {
  static FixedIndexes<SetupIntKeyRow> indexes(SetupIntKey);
  return indexes;
}

FixedIndexes<SetupHexKeyRow>& HexIndexes() {
  static FixedIndexes<SetupHexKeyRow> indexes(SetupHexKey);
  return indexes;
}

const KeyIndex* IndexOf(const SetupIntKeyRow* rows) {
  return IntIndexes().Find(rows);
}

const KeyIndex* IndexOf(const SetupHexKeyRow* rows) {
  return HexIndexes().Find(rows);
}

// Hands `take` the rows of `rows` that may match `line`, in table order,
// until it answers true.
template <typename Row, typename Take>
void ForEachCandidate(const Row* rows, const char* line, Take take) {
  if (const KeyIndex* index = IndexOf(rows)) {
    for (const uint16_t k : index->Rows(line)) {
      if (take(rows + k)) return;
    }
    return;
  }
  for (const Row* row = rows; row->setting != nullptr; ++row) {
    if (take(row)) return;
  }
}

}  // namespace

int64_t Setup_Decimal_Value(const char* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Digits are skipped once value reaches INT64_MAX / 10, so it cannot overflow. What is left is
    // still far above an int32_t maximum, so the caller's clamp gives the row's maximum.
    if (value < INT64_MAX / 10) value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

namespace {
SetupKeyTables g_keyTables{SetupIntKey, SetupHexKey};
// The lowest supply level that VccIndex names and the step between levels.
constexpr int32_t kVccLowest = 2200;
constexpr int32_t kVccStep = 200;
}  // namespace

SetupKeyTables Setup_Key_Tables() {
  return g_keyTables;
}

void Setup_Set_Key_Tables(const SetupKeyTables& tables) {
  // Each table falls back on its own, so an edition can replace just one of the two.
  g_keyTables.intKeys = tables.intKeys != nullptr ? tables.intKeys : SetupIntKey;
  g_keyTables.hexKeys = tables.hexKeys != nullptr ? tables.hexKeys : SetupHexKey;
  Setup_Keep_Key_Index(g_keyTables);
}

void Setup_Keep_Key_Index(const SetupKeyTables& tables) {
  IntIndexes().Keep(tables.intKeys);
  HexIndexes().Keep(tables.hexKeys);
}

bool Setup_Key_Matches(std::string_view line, std::string_view name) {
  // An empty name would otherwise match every line, and the length test keeps line[i] within the
  // line.
  if (name.empty() || line.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Upper(line[i]) != Upper(name[i])) return false;
  }
  return true;
}

std::optional<std::string> Setup_Line_Rest(const char* line) {
  const char* rest = Text_Separators_End(1, line);
  if (rest == nullptr) return std::nullopt;
  return std::string(rest);
}

// Decimal rows go first, and hexadecimal rows are tried only if none of them took the line. A row
// that refuses the value does not end the search; later rows still get their turn.
SetupLineResult Setup_Parse_Key_Line(const char* line, const SetupKeyTables& tables,
                                     Setup& setup) {
  SetupLineResult result;
  const std::string_view text(line);  // measured once for every row
  std::optional<std::string> value;
  bool valueRead = false;
  // The value is cut from the line at the first name match and then reused, so a line that matches
  // no key costs no string.
  auto Value = [&]() -> const std::optional<std::string>& {
    if (!valueRead) {
      value = Setup_Line_Rest(line);
      valueRead = true;
    }
    return value;
  };

  // Call it only once Value() is known to hold a value. The key points at the row's own name, so
  // the result must not outlive the table; read keeps just the first token, "500" from "500 ms".
  auto keep = [&](const char* name, bool clamped) {
    result.key = name;
    result.read = Value()->substr(0, Value()->find_first_of(" \t"));
    result.clamped = clamped;
  };

  if (tables.intKeys != nullptr) {
    ForEachCandidate(tables.intKeys, line, [&](const SetupIntKeyRow* row) {
      if (!Setup_Key_Matches(text, row->name) || !Value()) return false;
      const int64_t read = Setup_Decimal_Value(Value()->c_str());
      // Clamped in 64 bits before narrowing: 4294967297 becomes the row's maximum instead of
      // wrapping to 1.
      const int64_t number = std::clamp<int64_t>(read, 0, row->maximum);
      setup.*row->setting = static_cast<int32_t>(number);
      // VccIndex 5 stores 2200 + 5 x 200 = 3200 mV. The other way, Vcc_in_mV 3300 stores index 5
      // and keeps 3300, although that index alone would mean 3200.
      if (row->setting == &Setup::VccIndex) setup.Vcc_in_mV = Setup_Vcc_Level(setup.VccIndex);
      if (row->setting == &Setup::Vcc_in_mV) setup.VccIndex = Setup_Vcc_Index(setup.Vcc_in_mV);
      result.kind = SetupLineKind::kInt;
      result.row = static_cast<int>(row - tables.intKeys);
      result.value = number;
      keep(row->name, number != read);
      return true;
    });
    if (result.kind != SetupLineKind::kNone) return result;
  }
  if (tables.hexKeys != nullptr) {
    ForEachCandidate(tables.hexKeys, line, [&](const SetupHexKeyRow* row) {
      if (!Setup_Key_Matches(text, row->name) || !Value()) return false;
      const char* token = Value()->c_str();
      // Reading token[1] is within bounds: it is reached only when token[0] is '0', so at worst it
      // is the terminator.
      if (token[0] != '0' || Upper(token[1]) != 'X') return false;
      const uint32_t read = Hex_To_U32(token + 2);
      // Compared unsigned, so a pattern with the top bit set, such as 0xFFFFFFFF, counts as large
      // and not as negative, which would pull it to the minimum.
      const uint32_t number = std::clamp(read, row->minimum, row->maximum);
      setup.*row->setting = static_cast<int32_t>(number);
      result.kind = SetupLineKind::kHex;
      result.row = static_cast<int>(row - tables.hexKeys);
      result.value = number;
      keep(row->name, number != read);
      return true;
    });
  }
  return result;
}

void Setup_Note_Clamped(std::string_view file, const SetupLineResult& result) {
  if (!result.clamped || result.key == nullptr) return;
  const std::string used = result.kind == SetupLineKind::kHex
                               ? Printf("0x%4.4X", static_cast<uint32_t>(result.value))
                               : std::to_string(result.value);
  // The file name is printed by length because a string_view need not end in a zero byte.
  std::fprintf(stderr, "%.*s: %s %s out of range, %s used\n", static_cast<int>(file.size()),
               file.data(), result.key, result.read.c_str(), used.c_str());
}

int32_t Setup_Vcc_Level(int32_t index) {
  // The index is held to 0..7, so the result lies in 2200..3600: -1 gives 2200 and 9 gives 3600.
  return kVccLowest + kVccStep * std::clamp(index, 0, kSetupVccIndexMax);
}

int32_t Setup_Vcc_Index(int32_t millivolts) {
  // Without this, 1800 would give -400 / 200 = -2, a negative index.
  if (millivolts < kVccLowest) return 0;
  return std::min((millivolts - kVccLowest) / kVccStep, kSetupVccIndexMax);
}

// Rows are sought by the setting they store, not by name. With neither row in the table, both
// members stay as they are.
void Setup_Vcc_Agree(const SetupKeyTables& tables, Setup& setup) {
  auto has = [&tables](int32_t Setup::* setting) {
    if (tables.intKeys == nullptr) return false;
    for (const SetupIntKeyRow* row = tables.intKeys; row->setting != nullptr; ++row) {
      if (row->setting == setting) return true;
    }
    return false;
  };
  if (has(&Setup::Vcc_in_mV)) {
    setup.VccIndex = Setup_Vcc_Index(setup.Vcc_in_mV);
  } else if (has(&Setup::VccIndex)) {
    setup.Vcc_in_mV = Setup_Vcc_Level(setup.VccIndex);
  }
}

SetupLineResult Setup_Parse_Text_Line(const char* line) {
  SetupLineResult result = Setup_Parse_Key_Line(line, Setup_Key_Tables());
  if (result.kind != SetupLineKind::kNone) return result;

  // A name without a value leaves the kind at kNone, so the line is reported as not taken and
  // nothing is stored.
  auto take = [&](std::string_view name, SetupLineKind kind) -> std::optional<std::string> {
    if (!Setup_Key_Matches(line, name)) return std::nullopt;
    std::optional<std::string> rest = Setup_Line_Rest(line);
    if (rest) result.kind = kind;
    return rest;
  };

  if (auto rest = take("MCU_name", SetupLineKind::kDevice)) {
    result.text = *rest;
  } else if (auto rest = take("IEEE_SN_FileName", SetupLineKind::kUsedListFile)) {
    g_ieeeSnFileName = rest->substr(0, kUsedListNameMax);
    g_setup.g_ieeeSnFileNameGiven = 1;
  } else if (auto rest = take("IEEE_SN_DataFile", SetupLineKind::kListFile)) {
    g_ieeeSnDataFile = *rest;
  } else if (auto rest = take("Starting_IEEE_Address", SetupLineKind::kIeeeStart)) {
    g_setup.Starting_IEEE_Address = Hex_To_U64(rest->c_str());
    // An address with its top bit set appears negative here; casting back to uint64_t restores it.
    result.value = static_cast<int64_t>(g_setup.Starting_IEEE_Address);
  } else if (auto rest = take("Increment_IEEE_Address", SetupLineKind::kIeeeIncrement)) {
    g_setup.Increment_IEEE_Address = Hex_To_U64(rest->c_str());
    // A step of 0 would leave the address series standing still.
    if (g_setup.Increment_IEEE_Address == 0) g_setup.Increment_IEEE_Address = 1;
    result.value = static_cast<int64_t>(g_setup.Increment_IEEE_Address);
  } else if (auto rest = take("ModelCode", SetupLineKind::kModelCode)) {
    result.text = *rest;
  }
  return result;
}

void Setup_Write_Key_Table(const SetupKeyTables& tables, const SetupLineSink& sink,
                           const Setup& setup) {
  if (tables.intKeys != nullptr) {
    for (const SetupIntKeyRow* row = tables.intKeys; row->setting != nullptr; ++row) {
      // The precision of 1 prints 0 as a digit, and the width pads to three places: 5 becomes "  5
      // ".
      sink(Printf("%s\t\t%3.1i ", row->name, setup.*row->setting));
    }
  }
  if (tables.hexKeys != nullptr) {
    for (const SetupHexKeyRow* row = tables.hexKeys; row->setting != nullptr; ++row) {
      // The 0x prefix is needed for reading back, as the parser refuses a hexadecimal key without
      // it. Four digits are the least, not the most: 0x3FFFF is written in full.
      sink(Printf("%s\t\t0x%4.4X ", row->name, static_cast<uint32_t>(setup.*row->setting)));
    }
  }
}

void Setup_Write_Key_Lines(const SetupLineSink& sink, const std::string& deviceName,
                           const uint8_t* modelBytes) {
  // This may change g_setup, so writing a setup is not read-only.
  Setup_Vcc_Agree(Setup_Key_Tables());
  Setup_Write_Key_Table(Setup_Key_Tables(), sink);
  sink("MCU_name\t\t" + deviceName);
  sink("IEEE_SN_FileName    " + g_ieeeSnFileName);
  sink("IEEE_SN_DataFile    " + g_ieeeSnDataFile);
  // The value is split because %X takes 32 bits. Padding both halves to eight digits keeps the low
  // half's leading zeros, so 0x100000002 is written as 0000000100000002.
  auto ieee = [](const char* name, uint64_t value) {
    return Printf("%s\t%8.8X%8.8X", name, static_cast<uint32_t>(value >> 32),
                  static_cast<uint32_t>(value));
  };
  sink(ieee("Starting_IEEE_Address", g_setup.Starting_IEEE_Address));
  sink(ieee("Increment_IEEE_Address", g_setup.Increment_IEEE_Address));
  sink("ModelCode\t" + Setup_Model_Hex_Text(modelBytes, g_setup.ModelTextSize));
}

std::string Setup_Model_Hex_Text(const uint8_t* bytes, int32_t count) {
  // Bounds the read of bytes when ModelTextSize is out of range; a count of 0 or less gives an
  // empty text.
  count = std::clamp(count, 0, kSetupModelBytes);
  std::string text;
  for (int32_t i = 0; i < count; ++i) text += Printf("%2.2X ", bytes[i]);
  return text;
}

int32_t Setup_Model_From_Hex(const char* text, uint8_t* out) {
  uint8_t bytes[kSetupModelBytes] = {};
  // A working copy, because Text_Skip_Separators changes the text it is given.
  std::string rest(text);
  int32_t count = 0;
  // The first token is read in place; each further one is brought to the
  // front by removing the one before it.
  if (Text_Skip_Separators(-1, rest.data()) > 0) {
    do {
      // Only the low byte is kept, so "1FF" stores FF. The loop tests count before fetching
      // another token, so a 33rd one is never stored.
      bytes[count++] = static_cast<uint8_t>(Hex_To_U32(rest.c_str()));
    } while (count < kSetupModelBytes && Text_Skip_Separators(1, rest.data()) > 0);
  }
  // All 32 bytes are written whatever the count, so out must have room for them: "41 42" gives
  // 0x41, 0x42 and 30 zeros, and returns 2.
  std::memcpy(out, bytes, sizeof bytes);
  return count;
}
