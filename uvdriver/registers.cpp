// The register copy, its reads and writes through SFR accesses, and the
// host's register view.
#include <cstdio>
#include <cstring>

#include "uvdriver/driver.h"

namespace uvdrv {

namespace {

// SFR addresses of the registers in the copy.
namespace sfr {
constexpr int kSp = 0x81, kDpl0 = 0x82, kDph0 = 0x83, kDpl1 = 0x84, kDph1 = 0x85, kPcon = 0x87;
constexpr int kTcon = 0x88, kDps = 0x92, kS0con = 0x98, kIen2 = 0x9A, kS1con = 0x9B;
constexpr int kIen0 = 0xA8, kIp0 = 0xA9, kIen1 = 0xB8, kIp1 = 0xB9, kIrcon = 0xC0;
constexpr int kPsw = 0xD0, kAcc = 0xE0, kIrcon2 = 0xE8, kB = 0xF0;
}  // namespace sfr

// The byte registers of the copy after PSW and R0..R7, in the order they
// are read and written.
struct ByteRegister {
  int sfr;
  uint8_t UvRegisters::*field;
};
// PSW is not in this table because its place is fixed: read before R0..R7, written after
// everything else.
constexpr ByteRegister kByteRegisters[] = {
    {sfr::kAcc, &UvRegisters::acc},       {sfr::kB, &UvRegisters::b},
    {sfr::kSp, &UvRegisters::sp},         {sfr::kDps, &UvRegisters::dps},
    {sfr::kPcon, &UvRegisters::pcon},     {sfr::kIrcon, &UvRegisters::ircon},
    {sfr::kIrcon2, &UvRegisters::ircon2}, {sfr::kTcon, &UvRegisters::tcon},
    {sfr::kS0con, &UvRegisters::s0con},   {sfr::kS1con, &UvRegisters::s1con},
    {sfr::kIen0, &UvRegisters::ien0},     {sfr::kIen1, &UvRegisters::ien1},
    {sfr::kIen2, &UvRegisters::ien2},     {sfr::kIp0, &UvRegisters::ip0},
    {sfr::kIp1, &UvRegisters::ip1},       {sfr::kDpl0, &UvRegisters::dpl0},
    {sfr::kDph0, &UvRegisters::dph0},     {sfr::kDpl1, &UvRegisters::dpl1},
    {sfr::kDph1, &UvRegisters::dph1},
};

// The register view: its groups, items and what each item shows.
// What an item shows: a byte of the copy (its SFR), a 16-bit pair (low
// byte's SFR first), a PSW field (its mask), an R register of the bank
// PSW selects, or the PC.
enum Format { kByte, kWord, kField, kBankRegister, kPc };
using Field = uint8_t UvRegisters::*;
// One item of the host's view and how to reach its value. `high` is set for kWord alone; rows with
// `sfr` -1 are written through WriteRegister instead of by their SFR.
struct ViewRow {
  UvViewItem item;
  Format format;
  int sfr;
  Field low;
  Field high;
};
#define UV_R(n) \
  { {"r" #n, n, 0, 0}, kBankRegister, -1, nullptr, nullptr }
#define UV_BYTE(name, number, sfr, field) \
  { {name, number, 1, 0}, kByte, sfr, &UvRegisters::field, nullptr }
#define UV_FIELD(name, number, mask) \
  { {name, number, 1, mask}, kField, sfr::kPsw, &UvRegisters::psw, nullptr }
const char* const kGroups[] = {"Regs", "Sys"};
constexpr ViewRow kView[] = {
    UV_R(0),
    UV_R(1),
    UV_R(2),
    UV_R(3),
    UV_R(4),
    UV_R(5),
    UV_R(6),
    UV_R(7),
    UV_BYTE("a", 16, sfr::kAcc, acc),
    UV_BYTE("b", 17, sfr::kB, b),
    UV_BYTE("sp", 18, sfr::kSp, sp),
    {{"PC", 19, 1, 0}, kPc, -1, nullptr, nullptr},
    UV_BYTE("dps", 20, sfr::kDps, dps),
    {{"dptr0", 21, 1, 0}, kWord, sfr::kDpl0, &UvRegisters::dpl0, &UvRegisters::dph0},
    {{"dptr1", 22, 1, 0}, kWord, sfr::kDpl1, &UvRegisters::dpl1, &UvRegisters::dph1},
    UV_BYTE("pcon", 23, sfr::kPcon, pcon),
    UV_BYTE("ircon", 24, sfr::kIrcon, ircon),
    UV_BYTE("ircon2", 25, sfr::kIrcon2, ircon2),
    UV_BYTE("tcon", 32, sfr::kTcon, tcon),
    UV_BYTE("S0con", 33, sfr::kS0con, s0con),
    UV_BYTE("S1con", 34, sfr::kS1con, s1con),
    UV_BYTE("ien0", 35, sfr::kIen0, ien0),
    UV_BYTE("ien1", 36, sfr::kIen1, ien1),
    UV_BYTE("ien2", 37, sfr::kIen2, ien2),
    UV_BYTE("ip0", 38, sfr::kIp0, ip0),
    UV_BYTE("ip1", 39, sfr::kIp1, ip1),
    UV_BYTE("psw", 256, sfr::kPsw, psw),
    UV_FIELD("p", 257, 0x01),
    UV_FIELD("f1", 258, 0x02),
    UV_FIELD("ov", 259, 0x04),
    UV_FIELD("rs", 260, 0x18),
    UV_FIELD("f0", 261, 0x20),
    UV_FIELD("ac", 262, 0x40),
    UV_FIELD("cy", 263, 0x80),
};
#undef UV_R
#undef UV_BYTE
#undef UV_FIELD
constexpr int kViewItems = sizeof kView / sizeof kView[0];
static_assert(kViewItems == 34);

UvViewItem g_items[kViewItems];

const ViewRow* FindView(int32_t number) {
  for (const ViewRow& row : kView) {
    if (row.item.number == number) return &row;
  }
  return nullptr;
}

// A plain function, since the view holds function pointers. It forwards to the one Driver and,
// once that is closing, answers 0 without asking the target.
int ViewReadEntry(int32_t number, char* text, int32_t* changed) {
  Driver& d = Driver::Get();
  if (d.Closing()) return 0;
  return d.ViewRead(number, text, changed);
}

int ViewWriteEntry(int32_t number, uint32_t value) {
  Driver& d = Driver::Get();
  if (d.Closing()) return 0;
  return d.ViewWrite(number, value);
}

// Counts the zero bits below the field: 0x18 gives 3. A mask of 0 gives 0 instead of looping for
// ever.
int FieldShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

// `value` is set only when the library answers 1, so a failed read leaves the byte in the copy as
// it was.
int Driver::ReadSfr(int address, uint8_t* value) {
  char b = 0;
  const int r = Lib([&](hilclient::HilBinding& hil) { return hil.ReadDirect(address, &b, 1); });
  if (r == 1) *value = static_cast<uint8_t>(b);
  return r;
}

int Driver::WriteSfr(int address, uint8_t value) {
  const char b = static_cast<char>(value);
  return Lib([&](hilclient::HilBinding& hil) { return hil.WriteDirect(address, &b, 1); });
}

// Fills copy_ from the target unless it is current already or the target runs; while it runs,
// callers work with the last copy. Registers that failed to read keep their old values, and the
// next call reads everything again.
void Driver::ReadAllRegisters() {
  if (registersCurrent_ || running_.load()) return;
  // PSW before the bank it selects; the copy is current only when every
  // read answered.
  uint32_t pc = 0;
  bool ok = ReadPc(&pc);
  if (ok) copy_.pc = pc;
  // The read stands before `&& ok`, so it is made even after an earlier failure.
  ok = ReadSfr(sfr::kPsw, &copy_.psw) == 1 && ok;
  char bank[8] = {};
  // Bits 3 and 4 of PSW form the address of the bank: PSW 0x10 puts R0..R7 at 0x10 to 0x17.
  if (Lib([&](hilclient::HilBinding& hil) { return hil.ReadDirect(copy_.psw & 0x18, bank, 8); }) ==
      1) {
    std::memcpy(copy_.r, bank, 8);
  } else {
    ok = false;
  }
  for (const ByteRegister& reg : kByteRegisters) {
    ok = ReadSfr(reg.sfr, &(copy_.*reg.field)) == 1 && ok;
  }
  registersCurrent_ = ok;
}

// Writes the PC first, then R0..R7 in the bank the new PSW selects, then the byte registers, and
// PSW last. A failure does not stop the rest; the result is true only when every write answered 1.
bool Driver::WriteAllRegisters(const UvRegisters& registers) {
  const int cpuPc = static_cast<int>(CpuAddressOf(registers.pc));
  bool ok = Lib([&](hilclient::HilBinding& hil) { return hil.SetPC(cpuPc); }) == 1;
  const int bank = registers.psw & 0x18;
  // The writes below bypass MemAcc, so cached DATA bytes of the bank must be dropped or later
  // memory reads would show the old registers.
  ForgetDataBytes(bank, 8);
  for (int n = 0; n < 8; ++n) ok = WriteSfr(bank + n, registers.r[n]) == 1 && ok;
  for (const ByteRegister& reg : kByteRegisters) {
    ok = WriteSfr(reg.sfr, registers.*reg.field) == 1 && ok;
  }
  ok = WriteSfr(sfr::kPsw, registers.psw) == 1 && ok;
  // After a failed write the target holds some mix: the next read asks it.
  if (ok) copy_ = registers;
  registersCurrent_ = ok;
  return ok;
}

// A read answers 0 even while the target runs and then hands out the copy as it stands. A write is
// refused with 1 while running, and an unknown code answers 3.
int Driver::AllReg(int32_t code, UvRegisters* registers) {
  if (code == UV_REG_READ) {
    ReadAllRegisters();
    if (registers != nullptr) *registers = copy_;
    return 0;
  }
  if (code == UV_REG_WRITE) {
    if (running_.load()) return 1;
    if (registers == nullptr) return UV_MEM_WRITE_FAILED;
    return WriteAllRegisters(*registers) ? 0 : UV_MEM_WRITE_FAILED;
  }
  return 3;
}

// Returns false for a failed write or an unknown number and leaves it to RegAcc and ViewWrite to
// clear registersCurrent_ then.
bool Driver::WriteRegister(uint32_t number, uint32_t value) {
  // Only the register asked for is written; the copy is brought up to date
  // first, so that it keeps telling what the target holds.
  ReadAllRegisters();
  const uint8_t byte = static_cast<uint8_t>(value);
  if (number <= 7) {
    // With PSW 0x08, R3 lies at 0x0B.
    const int address = (copy_.psw & 0x18) + static_cast<int>(number);
    ForgetDataBytes(address, 1);
    if (WriteSfr(address, byte) != 1) return false;
    copy_.r[number] = byte;
    return true;
  }
  if (number == UV_REG_A) {
    if (WriteSfr(sfr::kAcc, byte) != 1) return false;
    copy_.acc = byte;
    return true;
  }
  if (number == UV_REG_DPTR) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    // DPL0 and DPH0 are neighbours, so one call writes both, low byte first: 0x1234 goes out as
    // 0x34, 0x12.
    if (Lib([&](hilclient::HilBinding& hil) { return hil.WriteDirect(sfr::kDpl0, bytes, 2); }) !=
        1) {
      return false;
    }
    copy_.dpl0 = static_cast<uint8_t>(bytes[0]);
    copy_.dph0 = static_cast<uint8_t>(bytes[1]);
    return true;
  }
  if (number == UV_REG_PC) {
    const int cpuPc = static_cast<int>(CpuAddressOf(value));
    if (Lib([&](hilclient::HilBinding& hil) { return hil.SetPC(cpuPc); }) != 1) return false;
    // The copy keeps the PC as a CODE address, while the library was given the translated one.
    copy_.pc = UV_ADDRESS(UV_SPACE_CODE, value);
    lastPc_ = copy_.pc;
    return true;
  }
  return false;
}

// The number and pointer are checked before the code, so a bad one answers 3 even for a write
// while running.
int Driver::RegAcc(int32_t code, uint32_t number, uint32_t* value) {
  const bool known =
      number <= 7 || number == UV_REG_A || number == UV_REG_DPTR || number == UV_REG_PC;
  if (!known || value == nullptr) return 3;
  if (code == UV_REG_READ) {
    ReadAllRegisters();
    if (number <= 7) *value = copy_.r[number];
    if (number == UV_REG_A) *value = copy_.acc;
    if (number == UV_REG_DPTR) *value = static_cast<uint32_t>(copy_.dph0 << 8 | copy_.dpl0);
    if (number == UV_REG_PC) *value = copy_.pc;
    return 0;
  }
  if (code == UV_REG_WRITE) {
    if (running_.load()) return 1;
    if (WriteRegister(number, *value)) return 0;
    registersCurrent_ = false;
    return UV_MEM_WRITE_FAILED;
  }
  return 3;
}

// The lambda runs once, on the first call. The view points at static tables, so it and its
// pointers hold until the process ends.
const UvRegisterView& Driver::RegisterView() {
  static UvRegisterView view = [] {
    for (int i = 0; i < kViewItems; ++i) g_items[i] = kView[i].item;
    UvRegisterView v{};
    v.groupCount = 2;
    v.groups = kGroups;
    v.itemCount = kViewItems;
    v.items = g_items;
    v.read = &ViewReadEntry;
    v.write = &ViewWriteEntry;
    return v;
  }();
  return view;
}

// Works on copy_ alone, so callers run ReadAllRegisters first.
uint32_t Driver::ViewValue(int32_t number) const {
  const ViewRow* row = FindView(number);
  if (row == nullptr) return 0;
  switch (row->format) {
    case kBankRegister:
      return copy_.r[number];
    case kPc:
      // Only the low 16 bits are shown: 0xFF001234 appears as 0x1234.
      return copy_.pc & 0xFFFF;
    case kWord:
      return static_cast<uint32_t>(copy_.*row->high << 8 | copy_.*row->low);
    case kField:
      // With PSW 0x10 the rs field gives (0x10 & 0x18) >> 3 = 2.
      return (copy_.*row->low & row->item.mask) >> FieldShift(row->item.mask);
    case kByte:
      break;
  }
  return copy_.*row->low;
}

// Numbers below UV_VIEW_REFRESH only refresh the copy and the PC cell; no text is written.
// Otherwise the value is printed into `text`, which must hold UV_VIEW_TEXT_SIZE bytes.
int Driver::ViewRead(int32_t number, char* text, int32_t* changed) {
  if (number < UV_VIEW_REFRESH) {
    ReadAllRegisters();
    if (pcCell_ != nullptr) *pcCell_ = copy_.pc;
    return 1;
  }
  const ViewRow* row = FindView(number);
  if (row == nullptr || text == nullptr) return 0;
  ReadAllRegisters();
  const uint32_t value = ViewValue(number);
  const char* format = "0x%02x";
  if (row->format == kWord || row->format == kPc) format = "0x%04x";
  if (row->format == kField) format = "%u       ";
  std::snprintf(text, UV_VIEW_TEXT_SIZE, format, value);
  // Slots go by item number, not by position in kView, so both arrays must reach 263, the highest
  // number; FindView has already refused numbers not in the table.
  const size_t slot = static_cast<size_t>(number);
  // The first showing does not count as a change; later ones compare with the value last shown
  // here.
  if (changed != nullptr) *changed = everShown_[slot] && shown_[slot] != value ? 1 : 0;
  shown_[slot] = value;
  everShown_[slot] = true;
  return 1;
}

// The number is checked here because WriteViewItem uses the row without testing it.
int Driver::ViewWrite(int32_t number, uint32_t value) {
  if (running_.load()) return 0;
  const ViewRow* row = FindView(number);
  if (row == nullptr) return 0;
  // A write that failed leaves the copy unsure: the next read asks the
  // target.
  const int written = WriteViewItem(number, value);
  if (written != 1) registersCurrent_ = false;
  return written;
}

int Driver::WriteViewItem(int32_t number, uint32_t value) {
  const ViewRow* row = FindView(number);
  ReadAllRegisters();
  switch (row->format) {
    case kBankRegister:
      return WriteRegister(static_cast<uint32_t>(number), value) ? 1 : 0;
    case kPc:
      return WriteRegister(UV_REG_PC, value) ? 1 : 0;
    case kWord: {
      const char bytes[2] = {static_cast<char>(value & 0xFF),
                             static_cast<char>((value >> 8) & 0xFF)};
      // For dptr0 and dptr1 the high byte's SFR follows the low one directly, so a single two-byte
      // write sets the pair.
      const int address = row->sfr;
      if (Lib([&](hilclient::HilBinding& hil) { return hil.WriteDirect(address, bytes, 2); }) !=
          1) {
        return 0;
      }
      copy_.*row->low = static_cast<uint8_t>(bytes[0]);
      copy_.*row->high = static_cast<uint8_t>(bytes[1]);
      return 1;
    }
    case kField:
    case kByte:
      break;
  }
  uint8_t byte = static_cast<uint8_t>(value);
  if (row->format == kField) {
    // A PSW field: read, modify, write.
    const uint32_t mask = row->item.mask;
    // Writing 2 to rs with PSW 0x81 gives 0x81 | 0x10 = 0x91. Bits of the value too wide for the
    // field are cut off by the mask.
    byte = static_cast<uint8_t>((copy_.psw & ~mask) | ((value << FieldShift(mask)) & mask));
  }
  if (WriteSfr(row->sfr, byte) != 1) return 0;
  // Must be worked out before the copy takes the new byte; afterwards the difference would be
  // gone.
  const bool bankChanged = row->sfr == sfr::kPsw && ((copy_.psw ^ byte) & 0x18) != 0;
  copy_.*row->low = byte;
  // Another bank: R0..R7 of the copy no longer tell.
  if (bankChanged) registersCurrent_ = false;
  return 1;
}

}  // namespace uvdrv
