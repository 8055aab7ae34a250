// The questions the procedures of both builds ask before a run starts:
// writing again over flash written since the last erase, all memory or the
// user's read space, the debug lock, the erase mode that needs a code file
// (in the same words), and what ERASE FLASH erases (in each build's words).
#pragma once

#include <cstdint>

namespace programmer {

// True when the flash of `bit` in g_writtenSinceErase was not written
// since the last erase, a script runs, or the user goes on anyway.
bool Ask_Write_Again(int32_t bit);
// 1 to read all memory (also when the read options ask for no choice), 0
// for the user's read space.
int32_t Ask_Read_All_Memory();
// True when the user enables the debug lock.
bool Ask_Debug_Lock();
// Says that the erase mode needs a valid code file (the procedure ends).
void Say_Erase_Needs_Code_File();

// What ERASE FLASH erases, as the user chose it.
enum class EraseChoice : uint8_t { kAbort, kUserSpace, kAllMemory };

// A build's words and erase mode for the question before ERASE FLASH.
struct EraseQuestion {
  // Asked when the memory options, the serial number or the model text
  // keep a part of the memory: Yes all memory, No the user's space.
  const char* choose;
  // Asked otherwise: the line that all memory goes, the lock-protection
  // line (not for a boot device), then `goOn` (Yes goes on).
  const char* allMemory;
  const char* goOn;
  // The FlashEraseModeIndex that erases the space the code file uses.
  int32_t usedByCodeMode;
};

// The question before ERASE FLASH (none while a script is loaded: the
// user's space), then, for the user's space in the erase mode that goes by
// the code, the code file asked for: without one the procedure ends
// (kAbort) after saying so.
EraseChoice Ask_Erase(const EraseQuestion& question);

// A write image without a byte inside the chip's flash (code placed for a
// bigger chip, or beyond it) would leave the chip erased and nothing
// written, so the run fails before the erase: its report line and the
// text of its box (caption "Error").
inline constexpr const char* kNoByteInFlashLine =
    " ERROR!! No byte of the code (including Serial Number\r\n"
    "  and Model Text) lies in the Target\r\n"
    "  Microcontroller Flash Memory space.\r\n";
inline constexpr const char* kNoByteInFlashText =
    "No byte of the code ( including Serial Number and Model Text )\r\n\r\n"
    "lies in the Target Microcontroller Flash Memory space.\r\n\r\n"
    "Nothing has been erased or written.";

}  // namespace programmer
