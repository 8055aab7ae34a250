// A target's flash kept in a file between bench runs: Intel HEX when the
// name ends in ".hex" (any case), else a raw binary image. Bytes a file does
// not give stay erased (0xFF); a HEX file written here leaves out lines
// that are all 0xFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

bool IsHexFileName(const std::string& path);

// Reads `path` into `flash` (whose size is the flash size); false with
// `*error` set when the file cannot be read, is malformed or holds data
// beyond the flash.
bool LoadFlashFile(const std::string& path, std::vector<uint8_t>& flash, std::string* error);
bool SaveFlashFile(const std::string& path, const std::vector<uint8_t>& flash, std::string* error);

// The Intel HEX text of an image, and its reader (exposed for tests).
std::string FlashToHex(const std::vector<uint8_t>& flash);
bool HexToFlash(const std::string& text, std::vector<uint8_t>& flash, std::string* error);

}  // namespace sim
