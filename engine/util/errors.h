// The numbered engine errors and their texts. Engine operations return 1 for
// success, 16 for a range beyond the target flash, otherwise one of these
// numbers (or 0); the applications show the text in their reports.
#pragma once

#include <cstdint>
#include <string>

struct EngineErrorRecord {
  int32_t code;
  char text[200];
};

// Ended by a record with code 0.
extern const EngineErrorRecord g_engineErrors[];

// The text of `code` followed by "\r\n", or an empty text when no record has
// that code. Codes below -499 are looked up without their sign.
std::string Engine_Error_Text(int32_t code);
