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
enum Format { kByte, kWord, kField };
struct ViewRow {
  UvViewItem item;
  Format format;
};
const char* const kGroups[] = {"Regs", "Sys"};
constexpr ViewRow kView[] = {
    {{"r0", 0, 0, 0}, kByte},        {{"r1", 1, 0, 0}, kByte},
    {{"r2", 2, 0, 0}, kByte},        {{"r3", 3, 0, 0}, kByte},
    {{"r4", 4, 0, 0}, kByte},        {{"r5", 5, 0, 0}, kByte},
    {{"r6", 6, 0, 0}, kByte},        {{"r7", 7, 0, 0}, kByte},
    {{"a", 16, 1, 0}, kByte},        {{"b", 17, 1, 0}, kByte},
    {{"sp", 18, 1, 0}, kByte},       {{"PC", 19, 1, 0}, kWord},
    {{"dps", 20, 1, 0}, kByte},      {{"dptr0", 21, 1, 0}, kWord},
    {{"dptr1", 22, 1, 0}, kWord},    {{"pcon", 23, 1, 0}, kByte},
    {{"ircon", 24, 1, 0}, kByte},    {{"ircon2", 25, 1, 0}, kByte},
    {{"tcon", 32, 1, 0}, kByte},     {{"S0con", 33, 1, 0}, kByte},
    {{"S1con", 34, 1, 0}, kByte},    {{"ien0", 35, 1, 0}, kByte},
    {{"ien1", 36, 1, 0}, kByte},     {{"ien2", 37, 1, 0}, kByte},
    {{"ip0", 38, 1, 0}, kByte},      {{"ip1", 39, 1, 0}, kByte},
    {{"psw", 256, 1, 0}, kByte},     {{"p", 257, 1, 0x01}, kField},
    {{"f1", 258, 1, 0x02}, kField},  {{"ov", 259, 1, 0x04}, kField},
    {{"rs", 260, 1, 0x18}, kField},  {{"f0", 261, 1, 0x20}, kField},
    {{"ac", 262, 1, 0x40}, kField},  {{"cy", 263, 1, 0x80}, kField},
};
constexpr int kViewItems = sizeof kView / sizeof kView[0];
static_assert(kViewItems == 34);

UvViewItem g_items[kViewItems];

const ViewRow* FindView(int32_t number) {
  for (const ViewRow& row : kView) {
    if (row.item.number == number) return &row;
  }
  return nullptr;
}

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

int FieldShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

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

void Driver::ReadAllRegisters() {
  if (registersCurrent_ || running_.load()) return;
  // PSW before the bank it selects; the copy is current only when every
  // read answered.
  uint32_t pc = 0;
  bool ok = ReadPc(&pc);
  if (ok) copy_.pc = pc;
  ok = ReadSfr(sfr::kPsw, &copy_.psw) == 1 && ok;
  char bank[8] = {};
  if (Lib([&](hilclient::HilBinding& hil) {
        return hil.ReadDirect(copy_.psw & 0x18, bank, 8);
      }) == 1) {
    std::memcpy(copy_.r, bank, 8);
  } else {
    ok = false;
  }
  for (const ByteRegister& reg : kByteRegisters) {
    ok = ReadSfr(reg.sfr, &(copy_.*reg.field)) == 1 && ok;
  }
  registersCurrent_ = ok;
}

void Driver::WriteAllRegisters(const UvRegisters& registers) {
  const int cpuPc = static_cast<int>(CpuAddressOf(registers.pc));
  Lib([&](hilclient::HilBinding& hil) { return hil.SetPC(cpuPc); });
  const int bank = registers.psw & 0x18;
  for (int n = 0; n < 8; ++n) WriteSfr(bank + n, registers.r[n]);
  for (const ByteRegister& reg : kByteRegisters) WriteSfr(reg.sfr, registers.*reg.field);
  WriteSfr(sfr::kPsw, registers.psw);
  copy_ = registers;
  registersCurrent_ = true;
}

int Driver::AllReg(int32_t code, UvRegisters* registers) {
  if (code == UV_REG_READ) {
    ReadAllRegisters();
    if (registers != nullptr) *registers = copy_;
    return 0;
  }
  if (code == UV_REG_WRITE) {
    if (running_.load()) return 1;
    if (registers != nullptr) WriteAllRegisters(*registers);
    return 0;
  }
  return 3;
}

bool Driver::WriteRegister(uint32_t number, uint32_t value) {
  // Only the register asked for is written; the copy is brought up to date
  // first, so that it keeps telling what the target holds.
  ReadAllRegisters();
  const uint8_t byte = static_cast<uint8_t>(value);
  if (number <= 7) {
    if (WriteSfr((copy_.psw & 0x18) + static_cast<int>(number), byte) != 1) return false;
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
    copy_.pc = UV_ADDRESS(UV_SPACE_CODE, value);
    lastPc_ = copy_.pc;
    return true;
  }
  return false;
}

int Driver::RegAcc(int32_t code, uint32_t number, uint32_t* value) {
  const bool known = number <= 7 || number == UV_REG_A || number == UV_REG_DPTR ||
                     number == UV_REG_PC;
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
    WriteRegister(number, *value);
    return 0;
  }
  return 3;
}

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

uint32_t Driver::ViewValue(int32_t number) const {
  if (number >= 0 && number <= 7) return copy_.r[number];
  switch (number) {
    case 16: return copy_.acc;
    case 17: return copy_.b;
    case 18: return copy_.sp;
    case 19: return copy_.pc & 0xFFFF;
    case 20: return copy_.dps;
    case 21: return static_cast<uint32_t>(copy_.dph0 << 8 | copy_.dpl0);
    case 22: return static_cast<uint32_t>(copy_.dph1 << 8 | copy_.dpl1);
    case 23: return copy_.pcon;
    case 24: return copy_.ircon;
    case 25: return copy_.ircon2;
    case 32: return copy_.tcon;
    case 33: return copy_.s0con;
    case 34: return copy_.s1con;
    case 35: return copy_.ien0;
    case 36: return copy_.ien1;
    case 37: return copy_.ien2;
    case 38: return copy_.ip0;
    case 39: return copy_.ip1;
    case 256: return copy_.psw;
    default: break;
  }
  const ViewRow* row = FindView(number);
  if (row != nullptr && row->format == kField) {
    return (copy_.psw & row->item.mask) >> FieldShift(row->item.mask);
  }
  return 0;
}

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
  switch (row->format) {
    case kByte: std::snprintf(text, UV_VIEW_TEXT_SIZE, "0x%02x", value); break;
    case kWord: std::snprintf(text, UV_VIEW_TEXT_SIZE, "0x%04x", value); break;
    case kField: std::snprintf(text, UV_VIEW_TEXT_SIZE, "%d       ", static_cast<int>(value)); break;
  }
  const size_t slot = static_cast<size_t>(number);
  if (changed != nullptr) *changed = everShown_[slot] && shown_[slot] != value ? 1 : 0;
  shown_[slot] = value;
  everShown_[slot] = true;
  return 1;
}

int Driver::ViewWrite(int32_t number, uint32_t value) {
  if (running_.load()) return 0;
  const ViewRow* row = FindView(number);
  if (row == nullptr) return 0;
  ReadAllRegisters();
  const uint8_t byte = static_cast<uint8_t>(value);
  if (number >= 0 && number <= 7) return WriteRegister(static_cast<uint32_t>(number), value) ? 1 : 0;
  if (number == 19) return WriteRegister(UV_REG_PC, value) ? 1 : 0;
  if (number == 21 || number == 22) {
    const int low = number == 21 ? sfr::kDpl0 : sfr::kDpl1;
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    if (Lib([&](hilclient::HilBinding& hil) { return hil.WriteDirect(low, bytes, 2); }) != 1) {
      return 0;
    }
    (number == 21 ? copy_.dpl0 : copy_.dpl1) = static_cast<uint8_t>(bytes[0]);
    (number == 21 ? copy_.dph0 : copy_.dph1) = static_cast<uint8_t>(bytes[1]);
    return 1;
  }
  if (row->format == kField) {
    const uint32_t mask = row->item.mask;
    const uint8_t psw = static_cast<uint8_t>((copy_.psw & ~mask) |
                                             ((value << FieldShift(mask)) & mask));
    if (WriteSfr(sfr::kPsw, psw) != 1) return 0;
    copy_.psw = psw;
    return 1;
  }
  int address = -1;
  uint8_t* field = nullptr;
  switch (number) {
    case 16: address = sfr::kAcc; field = &copy_.acc; break;
    case 17: address = sfr::kB; field = &copy_.b; break;
    case 18: address = sfr::kSp; field = &copy_.sp; break;
    case 20: address = sfr::kDps; field = &copy_.dps; break;
    case 23: address = sfr::kPcon; field = &copy_.pcon; break;
    case 24: address = sfr::kIrcon; field = &copy_.ircon; break;
    case 25: address = sfr::kIrcon2; field = &copy_.ircon2; break;
    case 32: address = sfr::kTcon; field = &copy_.tcon; break;
    case 33: address = sfr::kS0con; field = &copy_.s0con; break;
    case 34: address = sfr::kS1con; field = &copy_.s1con; break;
    case 35: address = sfr::kIen0; field = &copy_.ien0; break;
    case 36: address = sfr::kIen1; field = &copy_.ien1; break;
    case 37: address = sfr::kIen2; field = &copy_.ien2; break;
    case 38: address = sfr::kIp0; field = &copy_.ip0; break;
    case 39: address = sfr::kIp1; field = &copy_.ip1; break;
    case 256: address = sfr::kPsw; field = &copy_.psw; break;
    default: return 0;
  }
  if (WriteSfr(address, byte) != 1) return 0;
  *field = byte;
  if (number == 256) {
    // Another bank: R0..R7 of the copy no longer tell.
    registersCurrent_ = false;
  }
  return 1;
}

}  // namespace uvdrv
