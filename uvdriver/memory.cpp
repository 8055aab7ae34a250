// Memory by space, the segment table of attribute words and cached bytes.
#include <algorithm>
#include <cstring>
#include <new>

#include "uvdriver/driver.h"

namespace uvdrv {

namespace {

constexpr uint32_t kPiece = 256;
constexpr size_t kRowBytes = 0x10000;

bool IsByteSpace(uint32_t space) {
  return space == UV_SPACE_DATA || space == UV_SPACE_IDATA;
}

// A space byte that is none of the named ones reads as CODE.
uint32_t SpaceOf(uint32_t address) {
  const uint32_t space = UV_SPACE_OF(address);
  switch (space) {
    case UV_SPACE_XDATA:
    case UV_SPACE_XDATA_FE:
    case UV_SPACE_DATA:
    case UV_SPACE_IDATA:
      return space;
    default:
      return UV_SPACE_CODE;
  }
}

// The library calls that read (Text = char*) or write (const char*) each
// space; XDATA and CODE take the flat 24-bit address, DATA and IDATA the
// low byte.
template <typename Text>
struct SpaceCalls {
  int (hilclient::HilBinding::*xdata)(int, Text, int);
  int (hilclient::HilBinding::*data)(int, Text, int);
  int (hilclient::HilBinding::*idata)(int, Text, int);
  int (hilclient::HilBinding::*code)(int, Text, int);
};

constexpr SpaceCalls<char*> kReads{&hilclient::HilBinding::ReadXdata, &hilclient::HilBinding::ReadDirect,
                                   &hilclient::HilBinding::ReadIdirect, &hilclient::HilBinding::ReadFlash};
constexpr SpaceCalls<const char*> kWrites{&hilclient::HilBinding::WriteXdata, &hilclient::HilBinding::WriteDirect,
                                          &hilclient::HilBinding::WriteIdirect, &hilclient::HilBinding::WriteFlash};

template <typename Text>
int Space_Call(hilclient::HilBinding& hil, const SpaceCalls<Text>& calls, uint32_t address, Text buffer,
               uint32_t count) {
  const int n = static_cast<int>(count);
  const int flat = static_cast<int>(address & 0xFFFFFF);
  const int low = static_cast<int>(address & 0xFF);
  switch (SpaceOf(address)) {
    case UV_SPACE_XDATA:
    case UV_SPACE_XDATA_FE:
      return (hil.*calls.xdata)(flat, buffer, n);
    case UV_SPACE_DATA:
      return (hil.*calls.data)(low, buffer, n);
    case UV_SPACE_IDATA:
      return (hil.*calls.idata)(low, buffer, n);
    default:
      return (hil.*calls.code)(flat, buffer, n);
  }
}

}  // namespace

// CODE banks take rows 0 to 255 and XDATA banks follow from kRowXdata; both XDATA spaces share
// those rows. Direct addresses from 0x80 are SFRs with their own row, while IDATA stays in
// kRowData: IDATA 0x90 and SFR 0x90 do not mix, yet DATA 0x30 and IDATA 0x30 are the same cell.
int Driver::RowIndex(uint32_t address) {
  const uint32_t space = SpaceOf(address);
  const uint32_t bank = (address >> 16) & 0xFF;
  switch (space) {
    case UV_SPACE_XDATA:
    case UV_SPACE_XDATA_FE:
      return kRowXdata + static_cast<int>(bank);
    case UV_SPACE_DATA:
      return (address & 0xFF) >= 0x80 ? kRowSfr : kRowData;
    case UV_SPACE_IDATA:
      return kRowData;
    default:
      return static_cast<int>(bank);
  }
}

// The offset within the row that RowIndex gives for the same address: CODE 0x012345 lies in row 1
// at offset 0x2345.
uint32_t Driver::RowOffset(uint32_t address) {
  return IsByteSpace(SpaceOf(address)) ? (address & 0xFF) : (address & 0xFFFF);
}

// Returns null when the row has no storage and `allocate` is false, or when memory runs out. New
// rows are zeroed, so no byte starts out valid.
Driver::Segment* Driver::Row(uint32_t address, bool allocate) {
  if (rows_.empty()) {
    if (!allocate) return nullptr;
    // The table gets its full size at once, so pointers to rows and attribute words hold until
    // FreeSegments.
    rows_.resize(kSegmentRows);
  }
  Segment& row = rows_[static_cast<size_t>(RowIndex(address))];
  if (!row.data && allocate) {
    row.data.reset(new (std::nothrow) uint8_t[kRowBytes + 4]());
    row.attributes.reset(new (std::nothrow) uint16_t[kRowBytes + 2]());
    // Both arrays or neither: the other methods test just one of them before using the row.
    if (!row.data || !row.attributes) {
      row.data.reset();
      row.attributes.reset();
    }
  }
  return row.data ? &row : nullptr;
}

uint16_t* Driver::AttributeWord(uint32_t address) {
  Segment* row = Row(address, true);
  return row != nullptr ? &row->attributes[RowOffset(address)] : nullptr;
}

// Builds an address that RowIndex maps back to `index`, so that Row can allocate it. Whole words
// are replaced, including any bits already there.
void Driver::SetRowAttributes(int index, uint16_t value) {
  uint32_t address = 0;
  if (index < kRowXdata) {
    address = UV_ADDRESS(UV_SPACE_CODE, static_cast<uint32_t>(index) << 16);
  } else if (index < kRowSfr) {
    address = UV_ADDRESS(UV_SPACE_XDATA, static_cast<uint32_t>(index - kRowXdata) << 16);
  } else if (index == kRowSfr) {
    address = UV_ADDRESS(UV_SPACE_DATA, 0x80);
  } else {
    address = UV_ADDRESS(UV_SPACE_DATA, 0);
  }
  Segment* row = Row(address, true);
  if (row == nullptr) return;
  std::fill_n(row->attributes.get(), kRowBytes, value);
}

void Driver::MarkConnected() {
  SetRowAttributes(0, 3);
  SetRowAttributes(kRowXdata, 6);
  SetRowAttributes(kRowSfr, 6);
  SetRowAttributes(kRowData, 6);
  registersCurrent_ = false;
}

// Clears just the valid bit, so attributes set through MemAtt survive. CODE rows are included,
// unlike in InvalidateCaches.
void Driver::ForgetCachedBytes() {
  for (Segment& row : rows_) {
    if (!row.attributes) continue;
    for (size_t i = 0; i < kRowBytes; ++i)
      row.attributes[i] &= static_cast<uint16_t>(~UV_ATT_VALID);
  }
  registersCurrent_ = false;
}

// For register writes that bypass MemAcc: without it a DATA read could still serve the old byte
// from the row.
void Driver::ForgetDataBytes(int address, int count) {
  MarkRange(UV_ADDRESS(UV_SPACE_DATA, static_cast<uint32_t>(address)), nullptr,
            static_cast<uint32_t>(count), false);
}

void Driver::FreeSegments() {
  rows_.clear();
  rows_.shrink_to_fit();
}

// Covers the rows of the SFRs, internal RAM and XDATA bank 0; CODE rows keep their marks.
void Driver::InvalidateCaches() {
  registersCurrent_ = false;
  if (rows_.empty()) return;
  for (int index : {kRowSfr, kRowData, kRowXdata}) {
    Segment& row = rows_[static_cast<size_t>(index)];
    if (!row.attributes) continue;
    // RowOffset stays within 0xFF for the byte spaces, so 256 words cover their rows.
    const size_t count = index == kRowXdata ? kRowBytes : 0x100;
    for (size_t i = 0; i < count; ++i) row.attributes[i] &= static_cast<uint16_t>(~UV_ATT_VALID);
  }
}

// Decides whether ReadPiece may answer from a row; MarkRange stores bytes without asking it. SFRs
// are excluded because the hardware changes them by itself, so a copy could be stale at once.
bool Driver::CacheAllowed(uint32_t address) const {
  switch (SpaceOf(address)) {
    case UV_SPACE_DATA:
      return (address & 0xFF) < 0x80;
    case UV_SPACE_IDATA:
      return (settings_.flags & kCacheIdata) != 0;
    case UV_SPACE_XDATA:
      return (settings_.flags & kCacheXdata) != 0;
    case UV_SPACE_XDATA_FE:
      return true;
    default:
      return (settings_.flags & kCacheCode) != 0;
  }
}

void Driver::MarkRange(uint32_t address, const uint8_t* data, uint32_t count, bool valid) {
  const uint32_t head = address & 0xFF000000;
  const uint32_t mask = IsByteSpace(SpaceOf(address)) ? 0xFF : 0xFFFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    // Byte spaces stop at 0xFF instead of wrapping: 16 bytes from 0xF8 mark 8.
    if (mask == 0xFF && (address & 0xFF) + i >= 0x100) break;
    const uint32_t a = head | ((address + i) & mask);
    // Invalidating does not allocate, since a row without storage holds no copy to drop. When an
    // allocation fails, the byte just stays uncached.
    Segment* row = Row(a, valid);
    if (row == nullptr) continue;
    const uint32_t offset = RowOffset(a);
    if (valid) {
      row->data[offset] = data[i];
      row->attributes[offset] |= UV_ATT_VALID;
    } else {
      row->attributes[offset] &= static_cast<uint16_t>(~UV_ATT_VALID);
    }
  }
}

bool Driver::PastFlash(uint32_t address, uint32_t count) const {
  // The library folds code addresses into its 18 bits: a piece past the
  // flash end would land at its start.
  if (SpaceOf(address) != UV_SPACE_CODE) return false;
  const uint32_t end =
      device_.flashEnd != 0 ? std::min<uint32_t>(device_.flashEnd, 0x3FFFF) : 0x3FFFF;
  // Compares the last byte, not the one after it: with the end at 0x3FFFF, 16 bytes from 0x3FFF0
  // fit and 17 do not. The sum is 64 bits wide, so a large count does not wrap it.
  return uint64_t(address & 0xFFFFFF) + count - 1 > end;
}

// Answers from the rows only when every byte of the piece is allowed and valid; one missing byte
// sends the whole piece to the target. Bytes fetched that way are not entered in the rows.
int Driver::ReadPiece(uint32_t address, uint8_t* buffer, uint32_t count) {
  if (PastFlash(address, count)) return 0;
  bool cached = true;
  for (uint32_t i = 0; i < count && cached; ++i) {
    const uint32_t a = (address & 0xFF000000) | ((address & 0xFFFFFF) + i);
    Segment* row = CacheAllowed(a) ? Row(a, false) : nullptr;
    cached = row != nullptr && (row->attributes[RowOffset(a)] & UV_ATT_VALID) != 0;
  }
  if (cached) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t a = (address & 0xFF000000) | ((address & 0xFFFFFF) + i);
      buffer[i] = Row(a, false)->data[RowOffset(a)];
    }
    return 1;
  }
  return Lib([&](hilclient::HilBinding& hil) {
    return Space_Call(hil, kReads, address, reinterpret_cast<char*>(buffer), count);
  });
}

int Driver::WritePiece(uint32_t address, const uint8_t* buffer, uint32_t count) {
  if (PastFlash(address, count)) return 0;
  return Lib([&](hilclient::HilBinding& hil) {
    return Space_Call(hil, kWrites, address, reinterpret_cast<const char*>(buffer), count);
  });
}

// Moves `count` bytes piece by piece; the cell gives the address and takes back that of a failing
// piece. An unknown code, a running target or a null pointer is refused before the cell is
// changed. A count of 0 answers UV_MEM_OK.
int Driver::MemAcc(int32_t code, uint8_t* buffer, UvAddressCell* cell, uint32_t count) {
  if (code < UV_MEM_READ || code > UV_MEM_READ_CODE) return UV_MEM_UNKNOWN_CODE;
  if (running_.load()) return UV_MEM_BUSY;
  const bool read = code == UV_MEM_READ || code == UV_MEM_READ_CODE;
  // Nothing to take the address from or the bytes into: the access fails
  // before anything is touched.
  if (cell == nullptr || buffer == nullptr) return read ? UV_MEM_READ_FAILED : UV_MEM_WRITE_FAILED;
  uint32_t address = cell->address;
  if (code == UV_MEM_WRITE_CODE || code == UV_MEM_READ_CODE) {
    address = UV_ADDRESS(UV_SPACE_CODE, address);
  }
  cell->failed = 0;
  const uint32_t space = SpaceOf(address);
  const bool byteSpace = IsByteSpace(space);
  if (!read && byteSpace) {
    // A write into the register banks or the SFRs changes what the
    // register copy holds.
    const uint32_t low = address & 0xFF;
    const uint32_t last = std::min<uint32_t>(low + count, 0x100);
    // Addresses below 0x20 are the four register banks, through IDATA as well. Four DATA bytes
    // from 0x7E give last = 0x82 and so reach the SFRs; IDATA from 0x80 is RAM instead. This comes
    // before the write, so a failed one drops the copy too.
    if (low < 0x20 || (space == UV_SPACE_DATA && last > 0x80)) registersCurrent_ = false;
  }
  for (uint32_t done = 0; done < count;) {
    const uint32_t size = std::min(kPiece, count - done);
    const uint32_t at = (address & 0xFF000000) | (((address & 0xFFFFFF) + done) & 0xFFFFFF);
    uint32_t transfer = size;
    if (byteSpace) {
      // DATA and IDATA end at 0xFF: the rest of the piece is not moved.
      const uint32_t low = at & 0xFF;
      // For 300 bytes from DATA 0xF0 the first piece moves 16 and the second stops here; the
      // answer is still UV_MEM_OK.
      if ((address & 0xFF) + done >= 0x100) break;
      transfer = std::min(size, 0x100 - low);
    }
    if (read) {
      // The first failing piece ends the read and names itself: a later
      // piece's success must not hide it.
      if (ReadPiece(at, buffer + done, transfer) != 1) {
        cell->failed = at;
        return UV_MEM_READ_FAILED;
      }
    } else {
      if (WritePiece(at, buffer + done, transfer) != 1) {
        cell->failed = at;
        // How much of the failed piece arrived is unknown, so no copy is kept for it or for the
        // rest; earlier pieces stay as marked.
        MarkRange(at, nullptr, count - done, false);
        return UV_MEM_WRITE_FAILED;
      }
      // Flash only clears bits: what the chip holds after a CODE write
      // is known only from a read, so no copy is kept.
      MarkRange(at, buffer + done, transfer, space != UV_SPACE_CODE);
    }
    done += size;
  }
  return UV_MEM_OK;
}

uint16_t* Driver::MemAtt(int32_t code, uint32_t attribute, UvRange* range) {
  if (range == nullptr) return nullptr;
  if (code == UV_ATT_SET) {
    if (attribute == 0) attribute = 7;
    uint32_t count = 0;
    const uint32_t head = range->start & 0xFF000000;
    // Both ends are included: 0x10 to 0x1F counts 16. The space comes from the start alone, and a
    // start above the end sets nothing and counts 0.
    for (uint32_t a = range->start & 0xFFFFFF; a <= (range->end & 0xFFFFFF); ++a) {
      uint16_t* word = AttributeWord(head | a);
      if (word != nullptr) {
        *word = static_cast<uint16_t>((*word & (UV_ATT_VALID | UV_ATT_HOST_BITS)) | attribute);
        ++count;
      }
    }
    range->count = count;
    return nullptr;
  }
  // The caller gets a pointer into the row, which holds until FreeSegments, or null when the row
  // could not be allocated.
  if (code == UV_ATT_WORD) return AttributeWord(range->start);
  return nullptr;
}

}  // namespace uvdrv
