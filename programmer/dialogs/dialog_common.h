// Small helpers shared by the settings dialogs and views: the window that
// owns them, the number forms their edits show and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::ui {
class Dialog;
}

namespace programmer {

// The main window, the owner of every dialog the menu opens; null before
// the main dialog has recorded itself (tests that open a dialog alone).
platform::ui::Dialog* Main_Window();

// "0x%4.4X" of the value's 32-bit pattern.
std::string Hex4_Text(int32_t value);
// "0x%2.2X" of the value's low 8 bits.
std::string Hex2_Text(int32_t value);

// The first `maxChars` characters of `text` read by Text_To_Int (decimal,
// or hexadecimal after "0x").
int32_t Edit_Number(const std::string& text, size_t maxChars);

// Clamps `value` into [low, high].
int32_t Clamp_Int(int32_t value, int32_t low, int32_t high);

}  // namespace programmer
