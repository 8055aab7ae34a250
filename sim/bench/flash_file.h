// A target's flash kept in a file between bench runs: Intel HEX when the
// name ends in ".hex" (any case), else a raw binary image. Bytes a file does
// not give stay erased (0xFF); a HEX file written here leaves out lines
// that are all 0xFF.
//
// `base` is the chip address of flash[0]: a HEX file carries chip
// addresses (a CC85xx's flash starts at 0x8000), a binary image starts at
// flash[0].
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

bool IsHexFileName(const std::string& path);

// The bytes a flash file gives, as runs at flash offsets (index into the
// flash, not chip addresses) in the file's order: a later byte at an offset
// wins over an earlier one. What no run gives stays erased.
struct FlashImage {
  struct Run {
    size_t offset = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<Run> runs;

  // Adds one byte, to the last run when it follows on from it.
  void Put(size_t offset, uint8_t byte);
  // One past the last offset a run gives; 0 for none.
  size_t End() const;
  // Writes the runs into `flash`, which holds End() bytes at least.
  void ApplyTo(std::vector<uint8_t>& flash) const;
};

// Reads `path` for a flash of `flashSize` bytes; false with `*error` set
// when the file cannot be read, is malformed or holds data outside the
// flash.
bool ReadFlashFile(const std::string& path, size_t flashSize, FlashImage* image,
                   std::string* error, uint32_t base = 0);
// Reads `path` into `flash` (whose size is the flash size), as above.
bool LoadFlashFile(const std::string& path, std::vector<uint8_t>& flash, std::string* error,
                   uint32_t base = 0);
bool SaveFlashFile(const std::string& path, const std::vector<uint8_t>& flash, std::string* error,
                   uint32_t base = 0);

// The Intel HEX text of an image, and its readers (exposed for tests).
std::string FlashToHex(const std::vector<uint8_t>& flash, uint32_t base = 0);
bool HexToImage(const std::string& text, size_t flashSize, FlashImage* image, std::string* error,
                uint32_t base = 0);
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
