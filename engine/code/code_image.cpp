/*
 * Turns the code read from files into what a run writes, verifies, erases and reads, with the
 * shared g_code as its working state. Code_Build_Masks copies the main image into the write image,
 * adds checksum results, takes out reserved ranges, puts in serial and model bytes, then derives
 * the write, verify and erase masks and folds them into per-page flags. The sums and checks work
 * on whichever image or mask was built last, so a change of setup, device or code calls for a
 * rebuild before them. Each image carries the span of addresses stored into it, and clearing,
 * copying and counting rely on that span being wide enough.
 */
#include "engine/code/code_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/checksum/checksum_banks.h"
#include "engine/device/device_table.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"

// Constant-initialised: the libraries' start-up code may clear it before
// this file's own initialisation has run.
constinit CodeBuffers g_code;

namespace {

// Writes both arrays in full without looking at `held`, so it works on an image whose span says
// nothing reliable yet. It must not go through Code_Image_Clear: in debug builds that calls
// CheckHeld, which builds its reference image through this very function.
void ClearWhole(CodeImage& image) {
  std::memset(image.data, 0xFF, sizeof image.data);
  std::memset(image.defined, 0, sizeof image.defined);
  image.held = CodeSpan{};
}

// Images start out empty (erased), before any setup or code file is read.
[[maybe_unused]] const bool g_imagesCleared = [] {
  ClearWhole(g_code.image);
  ClearWhole(g_code.slaveImage);
  ClearWhole(g_code.writeImage);
  std::memset(g_code.readBack, 0xFF, sizeof g_code.readBack);
  return true;
}();

#ifndef NDEBUG
// Debug builds prove that nothing was stored outside an image's span: a
// store that did not widen it would survive the next clear.
void CheckHeld(const CodeImage& image) {
  static const std::unique_ptr<CodeImage> empty = Code_Image_New();
  const CodeSpan& h = image.held;
  // For an empty span both limits are kImageSize: the first two compares then cover the whole
  // image and the last two have length 0. For a span [0x100, 0x1FF] they are 0x100 and 0x200, so
  // just the bytes around the span are compared.
  const int32_t below = h.Empty() ? kImageSize : h.first;
  const int32_t above = h.Empty() ? kImageSize : h.last + 1;
  const bool clean = std::memcmp(image.data, empty->data, below) == 0 &&
                     std::memcmp(image.defined, empty->defined, below) == 0 &&
                     std::memcmp(image.data + above, empty->data + above, kImageSize - above) == 0 &&
                     std::memcmp(image.defined + above, empty->defined + above,
                                 kImageSize - above) == 0;
  if (!clean) {
    std::fprintf(stderr, "code image: a byte was stored outside its span [0x%X, 0x%X]\n", h.first,
                 h.last);
    std::abort();
  }
}
#else
void CheckHeld(const CodeImage&) {}
#endif

// An address range [first, first + size) clipped to the image; empty when
// nothing of it lies inside.
struct Span {
  // Half-open, unlike CodeSpan, whose `last` belongs to the span. The default {0, 0} is the empty
  // range, and loops over it do not run.
  int32_t first = 0;
  int32_t end = 0;  // one past the last address
  bool Contains(int64_t a) const { return a >= first && a < end; }
};

// Works in 64 bits because the addresses come from settings stored as given, and first + size
// could overflow an int. Clip(-4, 8) gives [0, 4); Clip(0x3FFFC, 8) gives [0x3FFFC, 0x40000).
Span Clip(int64_t first, int64_t size) {
  Span s;
  if (size <= 0) return s;
  int64_t lo = std::max<int64_t>(first, 0);
  int64_t hi = std::min<int64_t>(first + size, kImageSize);
  if (lo >= hi) return s;
  s.first = static_cast<int32_t>(lo);
  s.end = static_cast<int32_t>(hi);
  return s;
}

// Leaves `held` as it is. The span may be wider than what is defined, but not narrower, so after a
// removal a span that is not empty does not prove that any byte is defined.
void Remove(CodeImage& image, Span s) {
  for (int32_t a = s.first; a < s.end; ++a) {
    image.data[a] = 0xFF;
    image.defined[a] = 0;
  }
}

// Defines `count` bytes from `addr` on; bytes that would lie beyond the
// image are not placed.
void Define(CodeImage& image, int64_t addr, const uint8_t* bytes, int32_t count) {
  Span s = Clip(addr, count);
  // `a - addr` keeps bytes and addresses in step when the front is clipped: with addr -2 the first
  // byte placed is bytes[2], at address 0.
  for (int32_t a = s.first; a < s.end; ++a) Code_Image_Put(image, a, bytes[a - addr]);
}

// Clamped to the size of serialBytes, because Define reads that many bytes from the buffer.
// ModelSize does the same for modelBytes.
int32_t SerialCount() {
  return std::clamp(g_code.serialCount, 0, kSerialBytesMax);
}
int32_t ModelSize() {
  return std::clamp(g_setup.ModelTextSize, 0, kModelBytesMax);
}

Span SerialSpan() {
  return Clip(g_setup.SNStartAddress, SerialCount());
}
Span ModelSpan() {
  return Clip(g_setup.ModelTextStartAddr, ModelSize());
}
Span IeeeSpan() {
  return Clip(Code_Ieee_Location(0), 8);
}
// An unusable retained range has size 0 and so becomes an empty span, which removes nothing and
// overlaps nothing.
Span RetainSpan() {
  return Clip(g_setup.RetainStartAddr, Code_Retain_Size());
}

// Ranges that merely touch do not overlap: [0, 8) and [8, 16) give false. The empty span {0, 0}
// gives false against any clipped span, since no start lies below 0.
bool Overlaps(Span a, Span b) {
  return a.first < b.end && b.first < a.end;
}

// True when a defined byte of `image` other than 0xFF lies in `s`.
bool HoldsCode(const CodeImage& image, Span s, bool ignoreErased) {
  // With ignoreErased a byte that the code file gives as 0xFF does not count as code; without it,
  // being defined is enough.
  for (int32_t a = s.first; a < s.end; ++a) {
    if (image.defined[a] && !(ignoreErased && image.data[a] == 0xFF)) return true;
  }
  return false;
}

// Both bounds belong to a range, and a range whose start lies above its stop matches nothing.
// Ranges may overlap, as one match suffices.
bool InEnabledRange(int32_t a, const int32_t* enables, const int32_t* starts,
                    const int32_t* stops) {
  for (int k = 0; k < 4; ++k) {
    if (enables[k] && starts[k] <= a && a <= stops[k]) return true;
  }
  return false;
}

int32_t CheckImageInside(const CodeImage& image, int32_t start, int32_t end, int32_t* endOut) {
  // Set before the search, so the caller gets the end address on success as well. An empty image
  // passes with 1, its span giving the loop nothing to visit.
  if (endOut != nullptr) *endOut = end;
  for (int32_t a = image.held.first; a <= image.held.last; ++a) {
    if (image.defined[a] && (a < start || a > end)) return 626;
  }
  return 1;
}

}  // namespace

// Resets the bytes inside the span and trusts that the rest is still erased. A store that bypassed
// the span would therefore stay behind and show up in the next code loaded.
void Code_Image_Clear(CodeImage& image) {
  CheckHeld(image);
  const CodeSpan h = image.held;
  if (h.Empty()) return;
  const size_t n = static_cast<size_t>(h.last - h.first + 1);
  std::memset(image.data + h.first, 0xFF, n);
  std::memset(image.defined + h.first, 0, n);
  image.held = CodeSpan{};
}

// Lives on the heap because an image takes more than 512 KB, too much for many thread stacks.
std::unique_ptr<CodeImage> Code_Image_New() {
  auto image = std::make_unique<CodeImage>();
  ClearWhole(*image);
  return image;
}

void Code_Image_Copy(CodeImage& to, const CodeImage& from) {
  // Without this, clearing `to` would wipe the source before it is copied.
  if (&to == &from) return;
  CheckHeld(from);
  // Needed even though a copy follows: bytes of `to` outside the source's span would otherwise
  // survive outside its new `held`.
  Code_Image_Clear(to);
  const CodeSpan h = from.held;
  if (h.Empty()) return;
  const size_t n = static_cast<size_t>(h.last - h.first + 1);
  std::memcpy(to.data + h.first, from.data + h.first, n);
  std::memcpy(to.defined + h.first, from.defined + h.first, n);
  to.held = h;
}

int32_t Code_Image_Count(const CodeImage& image) {
  CheckHeld(image);
  int32_t n = 0;
  for (int32_t a = image.held.first; a <= image.held.last; ++a) n += image.defined[a] ? 1 : 0;
  return n;
}

void Code_Clear_Write_Image() {
  Code_Image_Clear(g_code.writeImage);
}

// The page table is rebuilt first so that the loop below resets as many pages as the current
// device has. The write image goes too, being derived from the main one; clearing the slave image
// leaves it alone.
void Code_Clear_Main_Image() {
  g_code.loaded = 0;
  Code_Build_Page_Table();
  Code_Image_Clear(g_code.image);
  for (int32_t k = 0; k < g_code.pageCount; ++k) g_code.pages[k].mainPresent = 0;
  Code_Clear_Write_Image();
}

void Code_Clear_Slave_Image() {
  g_code.slaveLoaded = 0;
  Code_Build_Page_Table();
  Code_Image_Clear(g_code.slaveImage);
  for (int32_t k = 0; k < g_code.pageCount; ++k) g_code.pages[k].slavePresent = 0;
}

int32_t Code_Count_Defined(int32_t slave) {
  return Code_Image_Count(slave ? g_code.slaveImage : g_code.image);
}

// Without a target name the whole image is divided into pages. A flash end of 0x7FFF with pages of
// 2048 bytes gives 0x8000 / 2048 = 16. The final clamp keeps every index below the count inside
// g_code.pages.
int32_t Code_Page_Count() {
  int32_t count = 0;
  if (g_targetFamily == kFamilyBoot) {
    if (g_pageSize == 0) {
      count = 31;
    } else {
      count = (g_selectedDevice.end - g_selectedDevice.start + 1) / g_pageSize;
    }
  } else if (g_pageSize > 0) {
    count = g_targetName[0] != 0 ? (g_flashEnd + 1) / g_pageSize : kImageSize / g_pageSize;
  }
  return std::clamp(count, 0, kMaxPages);
}

void Code_Build_Page_Table() {
  g_code.pageCount = Code_Page_Count();
  int32_t base = g_targetFamily == kFamilyBoot ? 0x8000 : 0;
  // Every setup line and device choice asks for the table: its pages are
  // laid out again only when their number, size or base changed (nothing
  // else writes them).
  static int32_t builtCount = -1;
  static int32_t builtSize = 0;
  static int32_t builtBase = 0;
  // pageCount is already up to date here, and an early return keeps the pages' flags. A new layout
  // does not reset them either: the present flags and the mask flags are set elsewhere.
  if (g_code.pageCount == builtCount && g_pageSize == builtSize && base == builtBase) return;
  builtCount = g_code.pageCount;
  builtSize = g_pageSize;
  builtBase = base;
  for (int32_t k = 0; k < g_code.pageCount; ++k) {
    PageRecord& p = g_code.pages[k];
    // With pages of 2048 bytes, page 3 covers 0x1800 to 0x1FFF, or 0x9800 to 0x9FFF for the boot
    // family. A page size of 0 gives pages of size 0, which Code_Update_Page_Flags clips to
    // nothing.
    p.start = k * g_pageSize + base;
    p.end = p.start + g_pageSize - 1;
    p.size = g_pageSize;
  }
}

int32_t Code_Page_Of(int32_t addr) {
  if (g_code.pageCount <= 0 || g_pageSize <= 0) return -1;
  int64_t k = (int64_t{addr} - g_code.pages[0].start) / g_pageSize;
  // The test below the first page is needed because division rounds towards zero: with a base of
  // 0x8000, address 0x7FFF gives -1 / 2048 = 0 and would pass for page 0.
  if (addr < g_code.pages[0].start || k >= g_code.pageCount) return -1;
  return static_cast<int32_t>(k);
}

// One selected byte is enough to flag its page. The flags are a snapshot, so this has to run after
// the last change to the masks and after the page table is built.
void Code_Update_Page_Flags() {
  for (int32_t k = 0; k < g_code.pageCount; ++k) {
    PageRecord& p = g_code.pages[k];
    p.write = p.verify = p.erase = 0;
    Span s = Clip(p.start, p.size);
    for (int32_t a = s.first; a < s.end; ++a) {
      p.write |= g_code.writeMask[a];
      p.verify |= g_code.verifyMask[a];
      p.erase |= g_code.eraseMask[a];
    }
    p.write = p.write ? 1 : 0;
    p.verify = p.verify ? 1 : 0;
    p.erase = p.erase ? 1 : 0;
  }
}

int32_t Code_Ieee_Location(int32_t last) {
  int32_t first;
  if (g_setup.IEEEAddr_Sel == 1) {
    first = g_setup.IEEEAddrLocation;
  } else {
    // With a flash end of 0x1FFFF the location is 0x1FFE8 to 0x1FFEF on the newer generation and
    // 0x1FFF8 to 0x1FFFF otherwise.
    first = g_newGeneration ? g_flashEnd - 23 : g_flashEnd - 7;
  }
  if (!last) return first;
  // IEEEAddrLocation is stored as given: the last byte of a location at the
  // top of the int range stays there.
  return first > INT32_MAX - 7 ? INT32_MAX : first + 7;
}

// The stop address belongs to the range: 0x7000 to 0x77FF is 2048 bytes and accepted, while a stop
// of 0x7800 makes 2049 and gives 0. Callers take 0 to mean that nothing is retained.
int32_t Code_Retain_Size() {
  // The settings are stored as given: take the difference wide.
  const int64_t size = int64_t{g_setup.RetainStopAddr} + 1 - g_setup.RetainStartAddr;
  if (g_setup.RetainStartAddr >= kImageSize || g_setup.RetainStartAddr < 0 ||
      g_setup.RetainStopAddr > kTopAddress || size <= 0 || size > 2048) {
    return 0;
  }
  return static_cast<int32_t>(size);
}

namespace {

// The order decides which content wins: reserved ranges are emptied before serial and model bytes
// go in, and the retained range is emptied last, over all of them. With check 0 it stops after the
// removals and reports 1 whatever the checksums gave. Otherwise the result is 1, 0 when the
// checksum results could not be placed, or the overlap code 624 or 625.
int32_t BuildWriteImage(int32_t check, int32_t mode) {
  Code_Image_Copy(g_code.writeImage, g_code.image);

  ChecksumPlaced placed;
  int32_t result = Checksum_Place_Results(1, 0, kTopAddress, g_code.writeImage.data,
                                          g_code.writeImage.defined, &placed)
                       ? 1
                       : 0;
  // The checksum code stores straight into the arrays, past Code_Image_Put, so the span has to be
  // widened by hand. Otherwise the next clear would miss these bytes and debug builds would abort.
  if (placed.first <= placed.last) {
    g_code.writeImage.held.Add(placed.first);
    g_code.writeImage.held.Add(placed.last);
  }

  // Takes the lock bytes out of the write image, and so out of the masks copied from it. They stay
  // in g_code.image, where Code_Build_Lock_Bytes reads them.
  if (g_newGeneration) Remove(g_code.writeImage, Clip(g_lockLocation, g_lockGroups));
  if (g_setup.RemoveCodefromSNlocationEn == 1) {
    if (g_setup.SerializationEnable && SerialCount() > 0) Remove(g_code.writeImage, SerialSpan());
    if (g_setup.ModelTextEnable && ModelSize() > 0) Remove(g_code.writeImage, ModelSpan());
  }
  if (g_setup.IEEEAddressOption != 0) Remove(g_code.writeImage, IeeeSpan());
  if (check == 0) return 1;

  // This check looks at the main image, so the removals above do not hide a conflict from it. An
  // error returns before any serial or model byte is placed.
  if ((mode & 0xF) == 1) {
    int32_t code = Code_Check_Sn_Model_Overlap();
    if (code != 1) return code;
  }
  if (g_setup.SerializationEnable == 1) {
    Define(g_code.writeImage, g_setup.SNStartAddress, g_code.serialBytes, SerialCount());
    if (g_setup.ModelTextEnable == 1)
      Define(g_code.writeImage, g_setup.ModelTextStartAddr, g_code.modelBytes, ModelSize());
  }
  if (g_setup.RetainFlashDataEn == 1 && Code_Retain_Size() > 0)
    Remove(g_code.writeImage, RetainSpan());
  return result;
}

// With serial numbers written per target the shared write image holds the
// serial range erased (and the masks, when asked, leave it out).
void BlankSerialRange(bool masks) {
  if (!Engine_Edition().serialPerTarget || g_setup.SerializationEnable != 1) return;
  const Span s = SerialSpan();
  for (int32_t a = s.first; a < s.end; ++a) {
    // Stored as a defined 0xFF rather than removed, so the range still counts as present in the
    // write image; leaving it out of writing and verifying is up to the masks.
    Code_Image_Put(g_code.writeImage, a, 0xFF);
    if (masks) g_code.writeMask[a] = g_code.verifyMask[a] = 0;
  }
}

// FlashEraseModeIndex in the numbering of the masks: 0 nothing, 1 all, 2
// the bytes the code defines, 3 the enabled user ranges.
int32_t MaskEraseMode() {
  // Other editions already store the setting in the masks' numbering. In an edition with its own,
  // a refused kind ends up as 0 and erases nothing.
  if (!Engine_Edition().masksByEraseKind) return g_setup.FlashEraseModeIndex;
  switch (Engine_Erase_Kind(g_setup.FlashEraseModeIndex)) {
    case EraseKind::kAll:
      return 1;
    case EraseKind::kUsed:
      return 2;
    case EraseKind::kUser:
      return 3;
    case EraseKind::kNone:
    case EraseKind::kRefused:
      break;
  }
  return 0;
}

// Narrows the three masks over [from, to) to the selection s (0 or 1) and
// to the bytes the write image defines, as the erase mode says.
void ApplySelection(int32_t from, int32_t to, uint8_t s, int32_t eraseMode) {
  // The four arrays are separate members of g_code, which makes __restrict valid and lets the loop
  // be vectorised.
  const uint8_t* __restrict code = g_code.writeImage.defined;
  uint8_t* __restrict write = g_code.writeMask;
  uint8_t* __restrict verify = g_code.verifyMask;
  uint8_t* __restrict erase = g_code.eraseMask;
  for (int32_t a = from; a < to; ++a) {
    // Plain bit operations suffice because `s`, `defined` and the masks hold 0 or 1. For a
    // selected byte that the code does not define, write and verify become 0, while erase stays 1
    // in mode 1 and becomes 0 in mode 2.
    const uint8_t keep = s & code[a];
    write[a] &= keep;
    verify[a] &= keep;
    uint8_t e = erase[a] & s;
    if (eraseMode == 0) e = 0;
    if (eraseMode == 2) e &= code[a];
    erase[a] = e;
  }
}

}  // namespace

int32_t Code_Build_Write_Image(int32_t check, int32_t mode) {
  const int32_t result = BuildWriteImage(check, mode);
  // The masks are left alone, as this function does not build them.
  if (check != 0 && result == 1) BlankSerialRange(false);
  return result;
}

int32_t Code_Build_Masks(int32_t check, int32_t mode) {
  // A boot-family target is erased whole; an edition with its own numbering
  // keeps its setting.
  const bool boot = g_targetFamily == kFamilyBoot;
  if (boot && !Engine_Edition().masksByEraseKind) g_setup.FlashEraseModeIndex = 1;
  Code_Build_Page_Table();
  const int32_t result = BuildWriteImage(check, mode);
  // On an error the masks and page flags keep the values of the previous build, while the write
  // image has already been replaced.
  if (result != 1) return result;

  // Write and verify start from the defined bytes and erase from everything. ApplySelection can
  // clear bits but not set them, so whatever is taken out before it stays out.
  std::memcpy(g_code.writeMask, g_code.writeImage.defined, kImageSize);
  std::memcpy(g_code.verifyMask, g_code.writeImage.defined, kImageSize);
  std::memset(g_code.eraseMask, 1, kImageSize);

  if (g_setup.RetainFlashDataEn == 1 && check == 1 && Code_Retain_Size() > 0) {
    Span s = RetainSpan();
    for (int32_t a = s.first; a < s.end; ++a) g_code.writeMask[a] = g_code.verifyMask[a] = 0;
  }

  const int32_t enables[] = {g_setup.EraseDefMainMemEn1, g_setup.EraseDefMainMemEn2,
                             g_setup.EraseDefMainMemEn3, g_setup.EraseDefMainMemEn4};
  const int32_t starts[] = {g_setup.EraseFlashStart1, g_setup.EraseFlashStart2,
                            g_setup.EraseFlashStart3, g_setup.EraseFlashStart4};
  const int32_t stops[] = {g_setup.EraseFlashStop1, g_setup.EraseFlashStop2,
                           g_setup.EraseFlashStop3, g_setup.EraseFlashStop4};
  const int32_t eraseMode = boot ? 1 : MaskEraseMode();
  // In mode 3 the enabled user ranges take the place of the flash range, for writing and verifying
  // as well as erasing. The selection can change at any address, hence one call per byte.
  if (eraseMode == 3) {
    for (int32_t a = 0; a < kImageSize; ++a)
      ApplySelection(a, a + 1, InEnabledRange(a, enables, starts, stops) ? 1 : 0, eraseMode);
  } else {
    // The flash range is selected, the rest of the image is not.
    const int32_t first = std::clamp(g_flashStart, 0, kImageSize);
    // Using `first` as the lower limit keeps the three pieces in order and covering the image
    // exactly once, even if the flash end lies below its start. Flash 0 to 0x1FFFF selects [0,
    // 0x20000) and deselects the rest.
    const int32_t end = std::clamp(g_flashEnd + 1, first, kImageSize);
    ApplySelection(0, first, 0, eraseMode);
    ApplySelection(first, end, 1, eraseMode);
    ApplySelection(end, kImageSize, 0, eraseMode);
  }
  // Comes after the masks are filled, since the copies from `defined` would select the serial
  // range again, and before the page flags, which have to reflect it.
  if (check != 0) BlankSerialRange(true);
  Code_Update_Page_Flags();
  return 1;
}

void Code_Build_Read_Mask(int32_t all) {
  const int32_t enables[] = {g_setup.ReadDefMainMemEn1, g_setup.ReadDefMainMemEn2,
                             g_setup.ReadDefMainMemEn3, g_setup.ReadDefMainMemEn4};
  const int32_t starts[] = {g_setup.ReadStartAddr1, g_setup.ReadStartAddr2, g_setup.ReadStartAddr3,
                            g_setup.ReadStartAddr4};
  const int32_t stops[] = {g_setup.ReadStopAddr1, g_setup.ReadStopAddr2, g_setup.ReadStopAddr3,
                           g_setup.ReadStopAddr4};
  for (int32_t a = 0; a < kImageSize; ++a) {
    // The flash range is the default; a nonzero `all` keeps it whatever the read mode. Otherwise
    // mode 2 selects nothing and mode 3 replaces it by the enabled ranges.
    bool selected = a >= g_flashStart && a <= g_flashEnd;
    if (!all && g_setup.FlashReadModeIndex == 2) selected = false;
    if (!all && g_setup.FlashReadModeIndex == 3)
      selected = InEnabledRange(a, enables, starts, stops);
    g_code.readMask[a] = selected ? 1 : 0;
  }
}

int32_t Code_Build_Lock_Bytes(int32_t* count, uint8_t bytes[16]) {
  // A cleared bit means locked, so 0xFF leaves everything unlocked. Bytes missing from the code,
  // or beyond the chip's groups, keep that value.
  std::memset(bytes, 0xFF, 16);
  if (!g_newGeneration) {
    if (count != nullptr) *count = 0;
    return 1;
  }
  const int32_t pageKeys[16] = {
      g_setup.LockBitsPage7_0,     g_setup.LockBitsPage15_8,    g_setup.LockBitsPage23_16,
      g_setup.LockBitsPage31_24,   g_setup.LockBitsPage39_32,   g_setup.LockBitsPage47_40,
      g_setup.LockBitsPage55_48,   g_setup.LockBitsPage63_56,   g_setup.LockBitsPage71_64,
      g_setup.LockBitsPage79_72,   g_setup.LockBitsPage87_80,   g_setup.LockBitsPage95_88,
      g_setup.LockBitsPage103_96,  g_setup.LockBitsPage111_104, g_setup.LockBitsPage119_112,
      g_setup.LockBitsPage127_120,
  };
  int32_t groups = std::clamp(g_lockGroups, 0, 16);
  for (int32_t k = 0; k < 16; ++k) {
    if (g_setup.LockBitsFromCodeEnable) {
      int64_t a = int64_t{g_lockLocation} + k;
      if (a >= 0 && a < kImageSize && g_code.image.defined[a]) bytes[k] = g_code.image.data[a];
    } else if (k < groups) {
      bytes[k] = static_cast<uint8_t>(pageKeys[k] & 0xFF);
    }
  }
  int32_t result = 1;
  if (!g_setup.LockBitsFromCodeEnable) {
    // The top bit of the last byte stands for the debug interface and follows the setting,
    // overriding what the page keys put there.
    if (g_setup.FlashLockProtectionBits & 1) {
      bytes[15] |= 0x80;
    } else {
      bytes[15] &= 0x7F;
    }
    result = g_setup.FlashLockProtectionBits & 1;
  }
  int32_t clear = 0;
  for (int32_t k = 0; k < 16; ++k) {
    for (int b = 0; b < 8; ++b) clear += (bytes[k] >> b) & 1 ? 0 : 1;
  }
  // The cleared debug bit is no page group and must not be counted. With bytes[0] 0xFE and
  // bytes[15] 0x7F, two bits are clear and the count is 1.
  if (result == 0) --clear;
  if (count != nullptr) *count = clear;
  return result;
}

uint32_t Code_Word_Sum(const uint8_t* data, const uint8_t* selected, int32_t first, int32_t last) {
  uint32_t sum = 0;
  first = std::max(first, 0);
  last = std::min(last, kTopAddress);
  // A word with a selected byte counts, its unselected byte as 0xFF.
  // Without branches, so that the loop runs a few words at a time.
  auto word = [](uint32_t d0, uint32_t d1, uint8_t m0, uint8_t m1) -> uint32_t {
    // A selected byte gives s0 = 1 and a mask of 0, so its value passes; an unselected one gives a
    // mask of 0xFF and reads as 0xFF. With d0 = 0x12 selected and d1 not, the word is 0xFF12. With
    // neither selected the product is 0.
    const uint32_t s0 = m0 != 0;
    const uint32_t s1 = m1 != 0;
    const uint32_t low = d0 | ((s0 - 1) & 0xFF);
    const uint32_t high = d1 | ((s1 - 1) & 0xFF);
    return (low + (high << 8)) * (s0 | s1);
  };
  int32_t a = first;
  for (; a + 1 <= last; a += 2)
    sum += word(data[a], data[a + 1], selected[a], selected[a + 1]);
  // A range ending on the low byte of a word leaves one byte over; its partner is taken as
  // unselected.
  if (a == last) sum += word(data[a], 0xFF, selected[a], 0);
  return sum;
}

int32_t Code_Word_Sum_Verify_Mask() {
  if (g_targetFamily == kFamilyBoot) return Code_Boot_Image_Crc(0);
  // `| 1` extends an even flash end to its whole word, so the last high byte is included.
  g_code.expectedSum = Code_Word_Sum(g_code.writeImage.data, g_code.verifyMask, 0, g_flashEnd | 1);
  return 1;
}

uint32_t Code_Word_Sum_Range(int32_t addr, int32_t count) {
  if (count <= 0) return 0;
  // Computed wide, because addr + count could overflow. Words are paired from addr on, so an even
  // addr is needed to get the same words as the sum over the whole image.
  int64_t last = int64_t{addr} + count - 1;
  if (last < 0) return 0;
  return Code_Word_Sum(g_code.writeImage.data, g_code.verifyMask, addr,
                       static_cast<int32_t>(std::min<int64_t>(last, kTopAddress)));
}

uint32_t Code_Checksum_Main(int32_t slave) {
  if (g_targetFamily == kFamilyBoot) {
    Code_Boot_Image_Crc(slave);
    return g_code.expectedSum;
  }
  // Nothing outside the image's span counts in the sum.
  const CodeImage& image = slave ? g_code.slaveImage : g_code.image;
  g_code.expectedSum =
      image.held.Empty()
          ? 0
          : Code_Word_Sum(image.data, image.defined, image.held.first & ~1, image.held.last | 1);
  return g_code.expectedSum;
}

// Calculates no CRC: it fetches the big-endian word stored behind `size` bytes of the image. A
// size of 0x1000 puts that word at 0x9000.
int32_t Code_Boot_Image_Crc(int32_t slave) {
  const CodeImage& image = slave ? g_code.slaveImage : g_code.image;
  auto be32 = [&](int32_t a) {
    return uint32_t{image.data[a]} << 24 | uint32_t{image.data[a + 1]} << 16 |
           uint32_t{image.data[a + 2]} << 8 | uint32_t{image.data[a + 3]};
  };
  // The size word comes from the file: read it unsigned, so that a value
  // with the top bit set is too large rather than a step backwards.
  uint32_t size = be32(0x801C);
  // The largest size accepted puts the word at 0xFBFC to 0xFBFF, the end of the 31 KB from 0x8000
  // on. An erased image reads as size 0xFFFFFFFF and is turned down here, leaving a sum of 0.
  if (size > 31740) {
    g_code.expectedSum = 0;
    return 0;
  }
  g_code.expectedSum = be32(0x8000 + static_cast<int32_t>(size));
  return 1;
}

void Code_Compute_Checksums() {
  Checksum_Select_Algorithm();
  // The whole image is fed, so undefined addresses count as 0xFF.
  Checksum_Feed(0, kTopAddress, g_code.image.data);
  Checksum_Finish();
}

int32_t Code_Check_Sn_Model_Overlap() {
  // No conflict is possible with this setting, because BuildWriteImage then empties the ranges
  // before filling them.
  if (g_setup.RemoveCodefromSNlocationEn == 1) return 1;
  if (g_setup.SerializationEnable == 1 && HoldsCode(g_code.image, SerialSpan(), true)) return 624;
  if (g_setup.ModelTextEnable == 1 && HoldsCode(g_code.image, ModelSpan(), true)) return 625;
  return 1;
}

// Compares the configured ranges and not their content. The model text matters only with
// serialization on, as BuildWriteImage places it only then.
int32_t Code_Check_Retain_Overlap() {
  if (g_setup.RetainFlashDataEn != 1 || Code_Retain_Size() <= 0) return 1;
  Span retain = RetainSpan();
  if (g_setup.IEEEAddressOption >= 3 && g_setup.IEEEAddressOption <= 6 &&
      Overlaps(IeeeSpan(), retain))
    return 620;
  if (g_setup.SerializationEnable == 1) {
    if (Overlaps(SerialSpan(), retain)) return 621;
    if (g_setup.ModelTextEnable == 1 && Overlaps(ModelSpan(), retain)) return 622;
  }
  return 1;
}

int32_t Code_Check_Retain_Code() {
  if (g_setup.RetainFlashDataEn != 1 || Code_Retain_Size() <= 0) return 1;
  // Stricter than the serial and model check: a defined 0xFF in the retained range counts as code
  // too.
  return HoldsCode(g_code.image, RetainSpan(), false) ? 623 : 1;
}

int32_t Code_Check_In_Selected_Flash(int32_t* end) {
  return CheckImageInside(g_code.image, g_selectedDevice.start, g_selectedDevice.end, end);
}

// Judges the write image as last built, with serial, model and checksum bytes in it, against the
// current flash bounds; Code_Check_In_Selected_Flash judges the main image against the selected
// device.
int32_t Code_Check_Write_In_Flash(int32_t* end) {
  return CheckImageInside(g_code.writeImage, g_flashStart, g_flashEnd, end);
}

bool Code_Write_Reaches_Flash() {
  // An empty write image has a first address above its last, so the loop does not run and the
  // result is false. Starting from the span also keeps the index inside the array.
  const int32_t first = std::max(g_flashStart, g_code.writeImage.held.first);
  const int32_t last = std::min(g_flashEnd, g_code.writeImage.held.last);
  for (int32_t a = first; a <= last; ++a) {
    if (g_code.writeImage.defined[a] != 0) return true;
  }
  return false;
}
