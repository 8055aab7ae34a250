// One line of a setup file: the rule that matches a line to a key, the
// parser that stores the value a line gives, and the writer of the key
// lines. Every edition (the single-target and the gang programmer, the API
// library) reads its setup lines with this one rule over its own tables.
//
// The matching rule: a key takes a line when the line begins with the
// key's name, compared without regard to case over the name's length, and
// a value token follows. So "VccIndexOld 3" is a VccIndex line, and a line
// is taken by the first row whose name begins it. A decimal key takes the
// value's leading digits (with a sign) clamped into 0..maximum; a
// hexadecimal key takes only a value that begins with "0x" (either case),
// clamped into minimum..maximum. Unknown lines are left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/setup/setup_keys.h"

// The key tables in use: the single-target tables SetupIntKey and
// SetupHexKey unless an edition installed its own (before anything reads
// or writes a setup). Tables with null rows restore the single-target ones.
SetupKeyTables Setup_Key_Tables();
void Setup_Set_Key_Tables(const SetupKeyTables& tables);

// Declares `tables` fixed for the life of the program (an edition's static
// tables; the installed ones are declared by Setup_Set_Key_Tables): lines
// are then compared only with the rows whose names begin as the line does,
// through an index built here once; their rows must not change after.
// Tables not declared are scanned row by row. The first row that matches
// is the same either way.
void Setup_Keep_Key_Index(const SetupKeyTables& tables);

// What a line set.
enum class SetupLineKind {
  kNone,           // no key took the line (unknown, no value, or a
                   // hexadecimal key given a decimal value)
  kInt,            // a decimal key; row and value
  kHex,            // a hexadecimal key; row and value (32-bit pattern)
  kDevice,         // MCU_name; text the name (the caller selects the device)
  kUsedListFile,   // IEEE_SN_FileName
  kListFile,       // IEEE_SN_DataFile
  kIeeeStart,      // Starting_IEEE_Address
  kIeeeIncrement,  // Increment_IEEE_Address
  kModelCode,      // ModelCode; text the spaced hexadecimal bytes
};

struct SetupLineResult {
  SetupLineKind kind = SetupLineKind::kNone;
  int row = -1;
  int64_t value = 0;
  std::string text;
  // A decimal or hexadecimal key: its name and the value as the line wrote
  // it; `clamped` when that value lay outside the row's range (`value` is
  // the one stored).
  const char* key = nullptr;
  std::string read;
  bool clamped = false;
};

// True when `line` begins with `name`, compared without regard to case
// over the name's length.
bool Setup_Key_Matches(std::string_view line, std::string_view name);

// The line from its second token on (blanks inside kept), or nothing when
// it has no second token (a ';' comment or a '#' token ends the line).
std::optional<std::string> Setup_Line_Rest(const char* line);

// The decimal value of a token: an optional sign and the leading digits
// (held at the 64-bit limits); no digits give 0.
int64_t Setup_Decimal_Value(const char* text);

// The decimal and hexadecimal rows of `tables` (the line from its first
// token on), stored into `setup`. VccIndex and Vcc_in_mV each set the
// other as well, so the one read last decides the supply
// (Setup_Vcc_Level, Setup_Vcc_Index).
SetupLineResult Setup_Parse_Key_Line(const char* line, const SetupKeyTables& tables,
                                     Setup& setup = g_setup);

// One line on the standard error for a key line whose value was brought
// into its row's range: "<file>: <key> <value read> out of range, <value
// used> used". Nothing for any other line. The report is not touched.
void Setup_Note_Clamped(std::string_view file, const SetupLineResult& result);

// The supply levels that VccIndex names: 2200 mV + 200 mV x index, index
// 0..7. Vcc_in_mV may lie between them (adapters of model 6 step by 100 mV
// from 1.8 V): its index is that of the highest level not above it, 0
// below 2.4 V.
inline constexpr int32_t kSetupVccIndexMax = 7;
int32_t Setup_Vcc_Level(int32_t index);
int32_t Setup_Vcc_Index(int32_t millivolts);

// VccIndex and Vcc_in_mV made to agree: where `tables` have a Vcc_in_mV
// row the voltage decides and VccIndex follows it (the window sets only
// the voltage); otherwise Vcc_in_mV follows VccIndex. Every setup load
// ends with it and the key writer begins with it, so memory, setup files
// and config.ini always hold a pair that agrees.
void Setup_Vcc_Agree(const SetupKeyTables& tables, Setup& setup = g_setup);

// The whole single-target rule: the key tables, then IEEE_SN_FileName (at
// most 256 characters; marks the name as given), IEEE_SN_DataFile,
// Starting_IEEE_Address and Increment_IEEE_Address (16 hexadecimal digits;
// an increment of 0 becomes 1), which it stores, and MCU_name and
// ModelCode, whose text it hands to the caller (the device table and the
// model bytes lie above the setup).
SetupLineResult Setup_Parse_Text_Line(const char* line);

// Key lines go to a sink one by one, without their line end.
using SetupLineSink = std::function<void(const std::string&)>;

// Every row of `tables` with its value in `setup`: "%s\t\t%3.1i " and
// "%s\t\t0x%4.4X ".
void Setup_Write_Key_Table(const SetupKeyTables& tables, const SetupLineSink& sink,
                           const Setup& setup = g_setup);

// The single-target key body (VccIndex and Vcc_in_mV made to agree first):
// every row of both tables, then MCU_name
// (`deviceName`), IEEE_SN_FileName, IEEE_SN_DataFile, the two IEEE lines
// and ModelCode (the first ModelTextSize of the 32 `modelBytes`).
void Setup_Write_Key_Lines(const SetupLineSink& sink, const std::string& deviceName,
                           const uint8_t* modelBytes);

inline constexpr int32_t kSetupModelBytes = 32;
// `count` model bytes (at most 32) as "%2.2X " per byte.
std::string Setup_Model_Hex_Text(const uint8_t* bytes, int32_t count);
// Up to 32 hexadecimal tokens of `text` into `bytes` (the low byte of
// each); the rest of the 32 bytes become 0. Result the number of tokens.
int32_t Setup_Model_From_Hex(const char* text, uint8_t* bytes);
