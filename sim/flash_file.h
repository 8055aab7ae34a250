// A target's flash kept in a file between bench runs: Intel HEX when the
// name ends in ".hex" (any case), else a raw binary image. Bytes a file does
// not give stay erased (0xFF); a HEX file written here leaves out lines
// that are all 0xFF.
//
// `base` is the chip address of flash[0]: a HEX file carries chip
// addresses (a CC85xx's flash starts at 0x8000), a binary image starts at
// flash[0].
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

bool IsHexFileName(const std::string& path);

// Reads `path` into `flash` (whose size is the flash size); false with
// `*error` set when the file cannot be read, is malformed or holds data
// outside the flash.
bool LoadFlashFile(const std::string& path, std::vector<uint8_t>& flash, std::string* error,
                   uint32_t base = 0);
bool SaveFlashFile(const std::string& path, const std::vector<uint8_t>& flash, std::string* error,
                   uint32_t base = 0);

// The Intel HEX text of an image, and its reader (exposed for tests).
std::string FlashToHex(const std::vector<uint8_t>& flash, uint32_t base = 0);
bool HexToFlash(const std::string& text, std::vector<uint8_t>& flash, std::string* error,
                uint32_t base = 0);

// Keeps one chip's flash in a file: the image is written when the saver
// ends, or at the process's normal exit for a saver that lives until then
// (a bench that is never destroyed, as the one YQD_SIM names). `image`
// gives the flash at that moment, or nullptr when there is none to save.
class FlashSaver {
 public:
  using Image = std::function<const std::vector<uint8_t>*()>;
  FlashSaver(std::string path, Image image, uint32_t base = 0);
  ~FlashSaver();
  FlashSaver(const FlashSaver&) = delete;
  FlashSaver& operator=(const FlashSaver&) = delete;

  const std::string& path() const { return path_; }
  bool Save(std::string* error) const;

 private:
  const std::string path_;
  const Image image_;
  const uint32_t base_;
};

}  // namespace sim
