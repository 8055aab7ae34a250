// Code images, flash masks and the page table: everything the engine
// writes, verifies, erases or reads is decided from these structures over
// the whole 256 KB target address space.
#pragma once

#include <cstdint>
#include <memory>

constexpr int32_t kImageSize = 0x40000;
constexpr int32_t kTopAddress = kImageSize - 1;

// The lowest and highest address stored into an image; first > last when
// nothing was. Whoever reuses an image clears just this span.
struct CodeSpan {
  int32_t first = kImageSize;
  int32_t last = -1;
  void Add(int32_t a) {
    if (a < first) first = a;
    if (a > last) last = a;
  }
  bool Empty() const { return first > last; }
};

struct CodeImage {
  uint8_t data[kImageSize]{};     // 0xFF where nothing is defined
  uint8_t defined[kImageSize]{};  // 1 = byte present
  // Every defined byte, and every byte of `data` other than 0xFF, lies in
  // `held`: clearing, counting, summing and copying an image cost what it
  // holds, not its 256 KB. Whoever stores into an image widens it
  // (Code_Image_Put does both). An image not yet cleared may hold
  // anything anywhere.
  CodeSpan held{0, kTopAddress};
};

inline void Code_Image_Put(CodeImage& image, int32_t addr, uint8_t byte) {
  image.data[addr] = byte;
  image.defined[addr] = 1;
  image.held.Add(addr);
}
// An empty image (erased, nothing defined) of its own.
std::unique_ptr<CodeImage> Code_Image_New();
// Empties `image`.
void Code_Image_Clear(CodeImage& image);
// Makes `to` what `from` is.
void Code_Image_Copy(CodeImage& to, const CodeImage& from);
int32_t Code_Image_Count(const CodeImage& image);

enum PageBlank : uint8_t { kBlankUnknown = 0, kBlankYes = 1, kBlankNo = 2 };

struct PageRecord {
  int32_t start;
  int32_t end;
  int32_t size;
  uint8_t mainPresent;
  uint8_t slavePresent;
  uint8_t blank;
  uint8_t write;
  uint8_t verify;
  uint8_t erase;
};

constexpr int32_t kMaxPages = kImageSize / 128;

// Serialization inputs: the serial-number bytes and the model-text bytes
// (ModelTextSize of them) placed into the write image.
constexpr int32_t kSerialBytesMax = 256;
constexpr int32_t kModelBytesMax = 32;

// Everything a run programs from, one value of it per engine copy: the
// images read from code files, the write image built from them, the masks
// and the page table over it, the sums the verify compares and the
// serialization bytes. It is about 3 MB: clear it through the Code_Clear_*
// functions, never by assigning a temporary.
struct CodeBuffers {
  CodeImage image;       // main code from the code file
  CodeImage slaveImage;  // slave code of master and slave programming
  CodeImage writeImage;  // what is written and verified
  int32_t loaded = 0;
  int32_t slaveLoaded = 0;

  // Masks, 1 = selected.
  uint8_t writeMask[kImageSize]{};
  uint8_t verifyMask[kImageSize]{};  // also the blank check of used memory
  uint8_t eraseMask[kImageSize]{};   // 1: the page holding the byte is erased
  uint8_t readMask[kImageSize]{};
  uint8_t readBack[kImageSize]{};  // what was read from the target

  PageRecord pages[kMaxPages]{};
  int32_t pageCount = 0;

  // The word sum or CRC that the checksum verify compares with, and the
  // sum read from the target beside it.
  uint32_t expectedSum = 0;
  uint32_t targetWordSum = 0;

  uint8_t serialBytes[kSerialBytesMax]{};
  int32_t serialCount = 0;
  uint8_t modelBytes[kModelBytesMax]{};
};

extern CodeBuffers g_code;

void Code_Clear_Main_Image();
void Code_Clear_Slave_Image();
void Code_Clear_Write_Image();
int32_t Code_Count_Defined(int32_t slave);

int32_t Code_Page_Count();
void Code_Build_Page_Table();
void Code_Update_Page_Flags();
// The page of g_code.pages holding addr, or -1.
int32_t Code_Page_Of(int32_t addr);

// First (last 0) or last (last 1) byte of the 8-byte IEEE location.
int32_t Code_Ieee_Location(int32_t last);
// Size of the retained range, 0 when it is unusable.
int32_t Code_Retain_Size();

// The write image, and the masks and page flags over it, as the setup and
// the edition's rules say (serial numbers per target, the numbering of the
// erase modes): 1, or the first check error.
int32_t Code_Build_Write_Image(int32_t check, int32_t mode);
int32_t Code_Build_Masks(int32_t check, int32_t mode);
void Code_Build_Read_Mask(int32_t all);
// Lock bytes of the newer chips (16 bytes); count = the number of protected
// groups. Result 1, or 0 when the debug interface is to be locked.
int32_t Code_Build_Lock_Bytes(int32_t* count, uint8_t bytes[16]);

// Word sum over [first, last] of `data` where `selected` marks bytes:
// for each even address, both bytes -> d0 + d1 * 256, only the low one
// -> d0 + 0xFF00, only the high one -> d1 * 256 + 0xFF.
uint32_t Code_Word_Sum(const uint8_t* data, const uint8_t* selected, int32_t first, int32_t last);
int32_t Code_Word_Sum_Verify_Mask();
uint32_t Code_Word_Sum_Range(int32_t addr, int32_t count);
uint32_t Code_Checksum_Main(int32_t slave);
int32_t Code_Boot_Image_Crc(int32_t slave);
void Code_Compute_Checksums();

int32_t Code_Check_Sn_Model_Overlap();
int32_t Code_Check_Retain_Overlap();
int32_t Code_Check_Retain_Code();
// 626 at the first defined byte outside the flash; *end (when given) gets
// the last flash address for the message.
int32_t Code_Check_In_Selected_Flash(int32_t* end);
int32_t Code_Check_Write_In_Flash(int32_t* end);
// True when the write image defines a byte inside the selected chip's
// flash: without one a run would erase the chip and write nothing.
bool Code_Write_Reaches_Flash();
