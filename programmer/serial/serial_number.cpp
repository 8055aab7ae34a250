/*
 * Forms device serial numbers, turns them into the bytes kept in target memory, and reads them
 * back. The next number is built from the clock date, the largest count in the used list and the
 * setup limits, then written as text and encoded as bytes. Typed text takes the reverse path: it
 * is parsed, checked, stored in the fields and encoded by the same routine. Display format and
 * memory form are read from g_setup at each call, so changing them between encoding and decoding
 * changes what the same bytes mean. PrepareNext shows the needed order: clear the edit flags, form
 * the number, then encode it.
 */
#include "programmer/serial/serial_number.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/loops.h"
#include "engine/util/errors.h"
#include "engine/util/numbers.h"
#include "platform/os/local_time.h"
#include "platform/ui/types.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/edition/text_printf.h"
#include "programmer/serial/ieee_sn_list.h"

namespace programmer {

namespace {

int32_t Format() {
  return g_setup.SNDispFormatIndex;
}
int32_t Form() {
  return g_setup.SNMemFormatIndex;
}
int32_t CustomSize() {
  // The setup value is bounded here because it is used as a string length and a byte count; a
  // negative one becomes 0, which ParseCustom refuses.
  return std::clamp(g_setup.Custom_SN_size, 0, 256);
}

// Two decimal digits in one byte, the tens in the high nibble.
uint8_t Bcd2(int32_t value) {
  // Without the clamp 100 would give 0xA0, whose high nibble is no decimal digit. With it 47 gives
  // 0x47 and 137 gives 0x99.
  value = std::clamp(value, 0, 99);
  return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

// Strips blanks at both ends only; tabs and inner blanks stay. A text of blanks alone gives an
// empty string.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool IsLeap(int32_t year) {
  // Century years are leap only when divisible by 400: 2000 is, 2100 is not.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 has 0 days, so no day can pass a check against it, and the table is
  // never indexed out of range.
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
}

}  // namespace

const char* Sn_Memory_Format_Name(int32_t form) {
  switch (form) {
    case kMemHexMswFirst:
      return "HEX (MSW First)";
    case kMemBcd:
      return "BCD";
    case kMemAscii:
      return "Ascii";
    case kMemHexLsbFirst:
      return "HEX (LSW/LSB First)";
    case kMemHexMsbFirst:
      return "HEX (MSB First)";
    default:
      return "";
  }
}

bool Sn_Hex_Form(int32_t form) {
  // The three HEX forms share sizes, count limits and digit counts, and differ just in byte order.
  // Callers therefore test this first and look at the exact form only when placing bytes.
  return form == kMemHexMswFirst || form == kMemHexLsbFirst || form == kMemHexMsbFirst;
}

SerialNumbering::SerialNumbering(Bytes bytes) : bytes_(bytes) {
  // An unread label reads as erased flash.
  std::memset(readBytes, 0xFF, sizeof readBytes);
}

// Only the choice of byte store survives. An object on the write image leaves the bytes and count
// in g_code as they are, because these are not members.
void SerialNumbering::Reset() {
  *this = SerialNumbering(bytes_);
}

// Clears what one run gathered. The date fields, count, text and nextProblem_ stay, so the next
// number is still there afterwards.
void SerialNumbering::ResetRun() {
  runIeee = 0;
  targetModelText.clear();
  targetSnText.clear();
  readIeeeText.clear();
  runText.clear();
  snUsed = 0;
  ieeeUsed = 0;
}

uint8_t* SerialNumbering::MemoryBytes() {
  // This choice and the one in MemoryCount must agree, or bytes would go to one store and their
  // length to the other.
  return bytes_ == Bytes::kWriteImage ? g_code.serialBytes : ownBytes_;
}

// Returns a reference so that the encoders can assign the length through it.
int32_t& SerialNumbering::MemoryCount() {
  return bytes_ == Bytes::kWriteImage ? g_code.serialCount : ownCount_;
}

// The date part of the current date fields for a display format.
int32_t SerialNumbering::CurrentDatePart(int32_t format) const {
  switch (format) {
    case kSnYearMonth:
      // Kept as decimal yymm, so March 2024 is 2403 and the BCD form can use its four digits
      // directly.
      return year2 * 100 + month;
    case kSnPlain:
      // The plain format has no date; its upper 16 bits travel in the date's place. 12345678 gives
      // 188 here and leaves 24910 as the low half, since 188 * 65536 + 24910 is the number.
      return static_cast<int32_t>(count >> 16);
    case kSnCount:
      return 0;
    case kSnYearDay:
      // The day of the year needs nine bits, as 366 is below 512. Year 24, day 200 packs to 24 *
      // 512 + 200 = 12488.
      return year2 * 512 + dayOfYear;
    case kSnDate:
      // Five bits of day, four of month, the year above them: 15 March 2024 is 24 * 512 + 3 * 32 +
      // 15 = 12399.
      return year2 * 512 + month * 32 + day;
    default:
      return year;
  }
}

std::string g_barcodeText;
int32_t g_barcodeStart = 0;

SerialNumbering& Current_Serial() {
  // Built on first use and bound to the write image, so what the wrapper functions encode lands in
  // g_code.
  static SerialNumbering single(SerialNumbering::Bytes::kWriteImage);
  return single;
}

void Serial_State_Reset() {
  Current_Serial().Reset();
  g_ieeeSnFileName.clear();
  g_setup.Starting_IEEE_Address = 0;
  g_setup.Increment_IEEE_Address = 1;
}

// ---------------------------------------------------------------- texts

std::string SerialNumbering::FormatText() const {
  const bool hex = Sn_Hex_Form(Form());
  const uint32_t low = count & 0xFFFF;
  // Caps the shown count at four digits so the text keeps its fixed width. NextNumber and
  // ParseText refuse larger counts earlier, since a capped number would no longer be unique.
  const long c4 = static_cast<long>(std::min<uint32_t>(low, 9999));
  const long c5 = static_cast<long>(low);
  switch (Format()) {
    case kSnYear:
      return hex ? Printf("%4.4i%5.5li", year, c5) : Printf("%4.4i%4.4li", year, c4);
    case kSnYearMonth:
      return hex ? Printf("%2.2i%2.2i%5.5li", year2, month, c5)
                 : Printf("%2.2i%2.2i%4.4li", year2, month, c4);
    case kSnPlain:
      // At least eight digits, padded with zeros, in a field of ten: 1234 becomes two blanks and
      // 00001234.
      return Printf("%10.8llu", static_cast<unsigned long long>(count));
    case kSnCount:
      return hex ? Printf("%5.5li", c5) : Printf("%4.4li", c4);
    case kSnYearDay:
      return hex ? Printf("%2.2i%3.3i%5.5li", year2, dayOfYear, c5)
                 : Printf("%2.2i%3.3i%4.4li", year2, dayOfYear, c4);
    case kSnDate:
      // Four count digits even in the HEX forms, matching the limit of 9999 in Sn_Count_Limit and
      // the four digits read by TakeSnParts.
      return Printf("%2.2i%2.2i%2.2i%4.4li", year2, month, day, c4);
    case kSnCustom:
      // A custom number is not computed. It is whatever LargestUsedCount took from the used list
      // or DecodeMemory read from the device.
      return readText;
    case kSnFromFile:
      return listText;
    default:
      return {};
  }
}

std::string Sn_Format_Text() {
  return Current_Serial().FormatText();
}

// The caption must keep its eight-character "Format: " lead, because NextNumber cuts exactly that
// much off to quote the bare pattern.
std::string Sn_Format_Caption() {
  const bool hex = Sn_Hex_Form(Form());
  switch (Format()) {
    case kSnYear:
      return hex ? "Format: yyyy12345" : "Format: yyyy1234";
    case kSnYearMonth:
      return hex ? "Format: yymm12345" : "Format: yymm1234";
    case kSnPlain:
      return hex ? "Format: 1234567890" : "Format: 12345678";
    case kSnCount:
      return hex ? "Format: 12345" : "Format: 1234";
    case kSnYearDay:
      return hex ? "Format: yyddd12345" : "Format: yyddd1234";
    case kSnDate:
      return "Format: yymmdd1234";
    case kSnCustom:
    case kSnFromFile:
      return hex ? "Format: HEX Custom" : "Format: Ascii Custom";
    default:
      return {};
  }
}

int Sn_Format_Length() {
  switch (Format()) {
    case kSnCount:
      return 5;
    case kSnDate:
      return 11;
    case kSnCustom:
    case kSnFromFile:
      return CustomSize();
    default:
      return 10;
  }
}

// Turns free input into a field of fixed width. With the yymm format, "24-03 0017" becomes
// "24030017" and two trailing blanks, which the parsers accept.
void Sn_Clean_Input(std::string& text) {
  const bool custom = Format() == kSnCustom || Format() == kSnFromFile;
  std::string kept;
  const size_t n = std::min<size_t>(text.size(), 264);
  for (size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    // A blank is below '!', so custom numbers lose inner blanks as well; the numeric formats keep
    // digits alone.
    const bool take = custom ? (c >= '!' && c <= '~') : (c >= '0' && c <= '9');
    if (take) kept.push_back(c);
  }
  // Padding comes first so that the second resize normally just cuts to the format's width; the
  // width is at most 256.
  kept.resize(256, ' ');
  kept.resize(static_cast<size_t>(Sn_Format_Length()));
  text = kept;
}

// ---------------------------------------------------------------- sizes and limits

int32_t Sn_Memory_Size(int32_t format, int32_t form) {
  return Sn_Memory_Size(format, form, g_setup.Custom_SN_size);
}

// Gives the number of bytes a number takes in memory. It must match what EncodeMemory and
// ParseCustom write, because Sn_Decode_Bytes reads this many.
int32_t Sn_Memory_Size(int32_t format, int32_t form, int32_t customSize) {
  const bool hex = Sn_Hex_Form(form);
  if (format == kSnCustom || format == kSnFromFile) {
    const int32_t size = std::clamp(customSize, 0, 256);
    // Two hexadecimal digits make a byte and an odd last digit is dropped: size 9 gives 4 bytes,
    // as in ParseCustom.
    return hex ? size / 2 : size;
  }
  if (hex) return format == kSnCount ? 2 : 4;
  if (form == kMemBcd) {
    if (format == kSnCount) return 2;
    // The full date takes three BCD bytes and the count two. Year and day of year fit in two
    // bytes, because the hundreds digit shares a byte with the year.
    return format == kSnDate ? 5 : 4;
  }
  switch (format) {
    case kSnCount:
      return 4;
    case kSnYearDay:
      // Two digits of year, three of day and four of count.
      return 9;
    case kSnDate:
      return 10;
    default:
      return 8;
  }
}

uint64_t Sn_Count_Limit(int32_t format, int32_t form) {
  const bool hex = Sn_Hex_Form(form);
  switch (format) {
    case kSnPlain:
      // The whole count in four bytes; all ones is what an erased
      // location reads.
      return hex ? 0xFFFFFFFEull : 0;
    case kSnCount:
      // Two bytes of count only: 0xFFFF cannot be told from erased flash.
      return hex ? 0xFFFEull : 9999;
    case kSnDate:
      // The text has four count digits in each memory form, so the two bytes available in HEX do
      // not raise the limit.
      return 9999;
    case kSnCustom:
    case kSnFromFile:
      return 0;
    default:
      // Beside a date part that never reads 0xFFFF, every count is real.
      return hex ? 0xFFFFull : 9999;
  }
}

int32_t Sn_Format_Check(int32_t format, int32_t form, std::string* why) {
  std::string reason;
  if (format < 0 || format > 7) {
    reason = "The serial number display format is not valid.";
  } else if (form < 0 || form > 4) {
    reason = "The serial number memory format is not valid.";
  } else if (format == kSnPlain && !Sn_Hex_Form(form)) {
    reason =
        "The serial number format '12345678' can not be kept in the BCD or Ascii\r\n"
        "memory format.\r\n\r\n"
        "Please select a HEX memory format.";
  }
  // Written on success too, so a reason left from an earlier call is cleared.
  if (why != nullptr) *why = reason;
  return reason.empty() ? 1 : 0;
}

// ---------------------------------------------------------------- encoding

void SerialNumbering::EncodeMemory(int32_t a, int32_t c) {
  const int32_t format = Format();
  const int32_t form = Form();
  uint8_t* m = MemoryBytes();
  auto lo = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
  auto hi = [](int32_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); };
  int32_t n = 0;
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) m[n++] = b;
  };
  if (Sn_Hex_Form(form)) {
    if (format == kSnCount) {
      if (form == kMemHexMsbFirst) {
        put({hi(c), lo(c)});
      } else {
        put({lo(c), hi(c)});
      }
    } else if (format == kSnPlain && form == kMemHexMsbFirst) {
      // High byte first throughout, so the four bytes read as one number: 12345678 is stored as 00
      // BC 61 4E.
      put({hi(a), lo(a), hi(c), lo(c)});
    } else if (form == kMemHexLsbFirst) {
      // The count word goes first, low byte first. For the plain format this is a little-endian
      // 32-bit number: 12345678 is 4E 61 BC 00.
      put({lo(c), hi(c), lo(a), hi(a)});
    } else {
      // Date word first, each word low byte first. Dated formats in the MSB-first form also land
      // here: 15 March 2024 with count 17 gives 6F 30 11 00.
      put({lo(a), hi(a), lo(c), hi(c)});
    }
  } else {
    // Keeps both digit pairs within two decimal digits; 1234 splits into 0x12 and 0x34.
    const int32_t cc = std::clamp(c, 0, 9999);
    const uint8_t c1 = Bcd2(cc / 100);
    const uint8_t c2 = Bcd2(cc % 100);
    if (form == kMemBcd) {
      if (format == kSnCount) {
        put({c1, c2});
      } else if (format == kSnYearDay) {
        // The year has just two bits for its tens digit, hence the limit of 31 that SnPartsProblem
        // enforces on typed numbers.
        const int32_t yy = (a / 512) & 0x1F;
        const int32_t ddd = a & 0x1FF;
        // High nibble: units of the year; bits 2 and 3: its tens; bits 0 and 1: hundreds of the
        // day. Year 24, day 215 gives 0x4A here and 0x15 in the next byte.
        const uint8_t b0 =
            static_cast<uint8_t>(((yy % 10) << 4) | (((yy / 10) & 3) << 2) | ((ddd / 100) & 3));
        const uint8_t b1 = static_cast<uint8_t>((((ddd / 10) % 10) << 4) | (ddd % 10));
        put({b0, b1, c1, c2});
      } else if (format == kSnDate) {
        put({Bcd2((a >> 9) & 0x1F), Bcd2((a >> 5) & 0xF), Bcd2(a & 0x1F), c1, c2});
      } else {
        // The precision of four guarantees the four characters indexed below, even for a small
        // value: 2024 becomes 0x20 0x24, and yymm 0903 keeps its leading zero.
        const std::string digits = Printf("%4.4i", a);
        auto nibble = [&](size_t i) { return static_cast<uint8_t>((digits[i] - '0') & 0xF); };
        put({static_cast<uint8_t>(nibble(0) << 4 | nibble(1)),
             static_cast<uint8_t>(nibble(2) << 4 | nibble(3)), c1, c2});
      }
    } else {
      std::string ascii;
      if (format == kSnCount) {
        ascii = Printf("%4.4i", cc);
      } else if (format == kSnYearDay) {
        ascii = Printf("%2.2i%3.3i%4.4i", a / 512, a & 0x1FF, cc);
      } else if (format == kSnDate) {
        ascii = Printf("%2.2i%2.2i%2.2i%4.4i", (a >> 9) & 0x7F, (a >> 5) & 0xF, a & 0x1F, cc);
      } else {
        ascii = Printf("%4.4i%4.4i", a, cc);
      }
      for (char ch : ascii) {
        // The bound stops a text longer than the buffer from writing past its end.
        if (n < kSerialBytesMax) m[n++] = static_cast<uint8_t>(ch);
      }
    }
  }
  MemoryCount() = n;
}

void Sn_Encode_Memory(int32_t datePart, int32_t count) {
  Current_Serial().EncodeMemory(datePart, count);
}

// Brings the memory bytes and text in line with the current fields. The forming methods change
// fields and text but not bytes, so this must follow them before the number is used for writing.
void SerialNumbering::EncodeCurrent() {
  const int32_t format = Format();
  if (format == kSnCustom || format == kSnFromFile) {
    const std::string custom = FormatText();
    // ParseText stores bytes, length and text itself when it accepts the number. On refusal the
    // length is set to 0, so that no bytes of an earlier number count as current.
    if (ParseText(custom) == 0) {
      MemoryCount() = 0;
      text.clear();
    }
    return;
  }
  // Passes the low half only; for the plain format the upper half is already in the date part.
  EncodeMemory(CurrentDatePart(format), static_cast<int32_t>(count & 0xFFFF));
  text = Trim(FormatText());
}

void Sn_Encode_Current() {
  Current_Serial().EncodeCurrent();
}

// ---------------------------------------------------------------- parsing

namespace {

// Reads `count` decimal digits at `pos`; false when one is missing.
bool TakeDigits(const std::string& text, size_t& pos, size_t count, uint64_t& value) {
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return false;
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    ++pos;
  }
  return true;
}

bool RestBlank(const std::string& text, size_t pos) {
  // A position at the very end finds nothing and counts as blank.
  return text.find_first_not_of(' ', pos) == std::string::npos;
}

}  // namespace

// Accepts a custom number of exactly the configured length after trimming. On refusal the stored
// bytes, length and text stay as they were.
int32_t SerialNumbering::ParseCustom(const std::string& given, std::string* why) {
  const int32_t size = CustomSize();
  const int32_t form = Form();
  const std::string t = Trim(given);
  if (Sn_Hex_Form(form)) {
    const int32_t bytes = size / 2;
    if (static_cast<int32_t>(t.size()) != bytes * 2 || bytes == 0) {
      if (why) *why = Printf("The serial number must be %i hexadecimal digits.", bytes * 2);
      return 0;
    }
    // Digits are converted into a scratch buffer first, so a bad pair halfway through leaves the
    // current number whole.
    uint8_t out[kSerialBytesMax];
    for (int32_t i = 0; i < bytes; ++i) {
      const int32_t v = Hex_Byte_Value(t.substr(static_cast<size_t>(i) * 2, 2).c_str());
      if (v < 0) {
        if (why) *why = "The serial number must hold hexadecimal digits only.";
        return 0;
      }
      // The LSB-first form stores the typed pairs in reverse: "0123" becomes 23 01.
      // Sn_Decode_Bytes reverses them again.
      out[form == kMemHexLsbFirst ? bytes - 1 - i : i] = static_cast<uint8_t>(v);
    }
    std::memcpy(MemoryBytes(), out, static_cast<size_t>(bytes));
    MemoryCount() = bytes;
  } else {
    if (static_cast<int32_t>(t.size()) != size || size == 0) {
      if (why) *why = Printf("The serial number must be %i characters long.", size);
      return 0;
    }
    std::memcpy(MemoryBytes(), t.data(), t.size());
    MemoryCount() = size;
  }
  text = t;
  return 1;
}

namespace {

// The parts of a typed serial number: its date fields, the count, the date
// part the memory form carries and, for the plain format, the whole number.
struct SnParts {
  // The year is kept as typed: 2024 for kSnYear but 24 for the two-digit formats, to which
  // ParseText adds 2000.
  uint64_t year = 0, month = 1, day = 1, yday = 1, count = 0;
  int32_t datePart = 0;
  uint64_t whole = 0;
};

// Reads the digits of a serial number of `format` from `pos` on; false when
// the text does not have the format's shape.
bool TakeSnParts(int32_t format, size_t countDigits, const std::string& given, size_t& pos,
                 SnParts& p) {
  bool ok = true;
  switch (format) {
    case kSnYear:
      ok = TakeDigits(given, pos, 4, p.year) && TakeDigits(given, pos, countDigits, p.count);
      p.datePart = static_cast<int32_t>(p.year);
      break;
    case kSnYearMonth:
      ok = TakeDigits(given, pos, 2, p.year) && TakeDigits(given, pos, 2, p.month) &&
           TakeDigits(given, pos, countDigits, p.count);
      p.datePart = static_cast<int32_t>(p.year * 100 + p.month);
      break;
    case kSnPlain: {
      size_t digits = 0;
      // Counting goes on to an eleventh digit so that an overlong number fails the length test
      // below.
      while (pos + digits < given.size() && digits < 11 &&
             std::isdigit(static_cast<unsigned char>(given[pos + digits]))) {
        ++digits;
      }
      if (digits < 8 || digits > 10) return false;
      TakeDigits(given, pos, digits, p.whole);
      // The whole number serves as the count, so the limit check sees all of it. Ten digits can
      // exceed 32 bits, and that check must come before ParseText narrows the value.
      p.count = p.whole;
      break;
    }
    case kSnCount:
      ok = TakeDigits(given, pos, countDigits, p.count);
      break;
    case kSnYearDay:
      ok = TakeDigits(given, pos, 2, p.year) && TakeDigits(given, pos, 3, p.yday) &&
           TakeDigits(given, pos, countDigits, p.count);
      p.datePart = static_cast<int32_t>(p.year * 512 + p.yday);
      break;
    case kSnDate:
      ok = TakeDigits(given, pos, 2, p.year) && TakeDigits(given, pos, 2, p.month) &&
           TakeDigits(given, pos, 2, p.day) && TakeDigits(given, pos, 4, p.count);
      p.datePart = static_cast<int32_t>(p.year * 512 + p.month * 32 + p.day);
      break;
    default:
      return false;
  }
  // Anything but blanks after the last digit is refused, so a number with one digit too many is
  // not silently cut.
  return ok && RestBlank(given, pos);
}

bool TwoDigitYear(int32_t format) {
  return format == kSnYearMonth || format == kSnYearDay || format == kSnDate;
}

// Why the parts read do not make a serial number of the format and memory
// form; empty when they do.
std::string SnPartsProblem(int32_t format, int32_t form, const SnParts& p) {
  // The full year is needed for leap years only; formats without a two-digit year get 0, which
  // their checks never use.
  const int32_t fullYear = TwoDigitYear(format) ? 2000 + static_cast<int32_t>(p.year) : 0;
  if ((format == kSnYearMonth || format == kSnDate) && (p.month < 1 || p.month > 12)) {
    return Printf("The month %02llu is not valid.", static_cast<unsigned long long>(p.month));
  }
  // The month was checked just above, so the day is compared with a real month: 240229 passes,
  // 230229 does not.
  if (format == kSnDate &&
      (p.day < 1 ||
       static_cast<int32_t>(p.day) > DaysInMonth(fullYear, static_cast<int32_t>(p.month)))) {
    return Printf("The day %02llu is not valid.", static_cast<unsigned long long>(p.day));
  }
  // Day 366 exists in leap years only: 24366 is accepted, 23366 is refused.
  if (format == kSnYearDay && (p.yday < 1 || p.yday > (IsLeap(fullYear) ? 366u : 365u))) {
    return Printf("The day of the year %03llu is not valid.",
                  static_cast<unsigned long long>(p.yday));
  }
  // EncodeMemory keeps five bits of the year in these BCD layouts, so 32 would be stored as 0.
  if ((format == kSnYearDay || format == kSnDate) && form == kMemBcd && p.year > 31) {
    return "The BCD memory format holds the years 2000 to 2031 only.";
  }
  // In the HEX forms a bare count of 65535 is refused, while the same count beside a year is
  // accepted.
  if (p.count > Sn_Count_Limit(format, form)) {
    return Printf("The serial number count is above %llu, the largest of this format.",
                  static_cast<unsigned long long>(Sn_Count_Limit(format, form)));
  }
  return {};
}

}  // namespace

// Takes a typed or listed number as the current one. The shape, date and limit checks come before
// the first field is changed, so a refused text leaves the number and its bytes untouched.
int32_t SerialNumbering::ParseText(const std::string& given, std::string* why) {
  const int32_t format = Format();
  const int32_t form = Form();
  if (format == kSnCustom || format == kSnFromFile) return ParseCustom(given, why);
  if (Sn_Format_Check(format, form, why) == 0) return 0;

  const bool hex = Sn_Hex_Form(form);
  const size_t countDigits = (hex && format != kSnDate) ? 5 : 4;
  size_t pos = 0;
  // Steps over up to ten leading characters that are not digits, such as the blanks the plain
  // format is padded with.
  while (pos < given.size() && pos < 10 && !std::isdigit(static_cast<unsigned char>(given[pos]))) {
    ++pos;
  }
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return 0;
  };
  if (format < kSnYear || format > kSnDate) {
    return refuse("The serial number display format is not valid.");
  }
  const size_t start = pos;
  SnParts p;
  if (!TakeSnParts(format, countDigits, given, pos, p)) {
    return refuse("The serial number does not match the " + Sn_Format_Caption() + ".");
  }
  const std::string problem = SnPartsProblem(format, form, p);
  if (!problem.empty()) return refuse(problem);

  // Keeps just the digits that were read, without skipped leading characters or trailing blanks.
  text = given.substr(start, pos - start);
  uint64_t n = p.count;
  int32_t datePart = p.datePart;
  if (format == kSnPlain) {
    count = static_cast<uint32_t>(p.whole);
    // Splits the number as CurrentDatePart does: 12345678 gives 188 for the date's place and 24910
    // for the count's.
    datePart = static_cast<int32_t>(p.whole >> 16);
    n = p.whole & 0xFFFF;
  } else {
    count = static_cast<uint32_t>(n);
  }
  if (format == kSnYear) {
    year = static_cast<int32_t>(p.year);
    year2 = year - 2000;
  } else if (TwoDigitYear(format)) {
    year2 = static_cast<int32_t>(p.year);
    year = 2000 + static_cast<int32_t>(p.year);
    // Only fields the format shows are replaced; a year and day number leaves month and day as
    // they were.
    if (format != kSnYearDay) month = static_cast<int32_t>(p.month);
    if (format == kSnDate) day = static_cast<int32_t>(p.day);
    if (format == kSnYearDay) dayOfYear = static_cast<int32_t>(p.yday);
  }
  EncodeMemory(datePart, static_cast<int32_t>(n));
  return 1;
}

int32_t Sn_Parse_Text(const std::string& text, std::string* why) {
  return Current_Serial().ParseText(text, why);
}

// ---------------------------------------------------------------- decoding

int32_t SerialNumbering::DecodeMemory() {
  readText.clear();
  const int32_t addr = g_setup.SNStartAddress;
  if (addr < 0 || addr >= kImageSize) return 0;
  return Sn_Decode_Bytes(g_code.readBack + addr, kImageSize - addr, readText);
}

int32_t Sn_Decode_Memory() {
  return Current_Serial().DecodeMemory();
}

// Turns stored bytes back into the display text, undoing EncodeMemory or ParseCustom. Returns 0
// with an empty text when the location is blank, too short or does not hold digits of the form.
int32_t Sn_Decode_Bytes(const uint8_t* m, int32_t available, std::string& out) {
  out.clear();
  const int32_t format = Format();
  const int32_t form = Form();
  const int32_t size = Sn_Memory_Size(format, form);
  // Every byte the format needs lies inside what was read.
  if (size <= 0 || size > available) return 0;
  // All 0xFF is taken as not programmed. This is why the largest counts are held back in
  // Sn_Count_Limit.
  if (std::all_of(m, m + size, [](uint8_t b) { return b == 0xFF; })) return 0;

  std::string text;
  if (format == kSnCustom || format == kSnFromFile) {
    if (Sn_Hex_Form(form)) {
      for (int32_t i = 0; i < size; ++i) {
        text += Printf("%2.2X", m[form == kMemHexLsbFirst ? size - 1 - i : i]);
      }
    } else {
      text.assign(reinterpret_cast<const char*>(m), static_cast<size_t>(size));
    }
  } else if (form == kMemAscii) {
    text.assign(reinterpret_cast<const char*>(m), static_cast<size_t>(size));
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return 0;
    }
  } else if (form == kMemBcd) {
    std::vector<int> nibbles;
    if (format == kSnYearDay) {
      // Unpacks the shared first byte in reading order: 4A 15 gives 2, 4, 2, 1, 5, that is year
      // 24, day 215.
      nibbles = {(m[0] >> 2) & 3, m[0] >> 4,  m[0] & 3,  m[1] >> 4, m[1] & 0xF,
                 m[2] >> 4,       m[2] & 0xF, m[3] >> 4, m[3] & 0xF};
    } else {
      for (int32_t i = 0; i < size; ++i) {
        nibbles.push_back(m[i] >> 4);
        nibbles.push_back(m[i] & 0xF);
      }
    }
    for (int v : nibbles) {
      // A nibble above 9 cannot be BCD, so the bytes are no number of this form.
      if (v > 9) return 0;
      text.push_back(static_cast<char>('0' + v));
    }
  } else {
    // Dated formats are stored low byte first even in the MSB-first form, so just the plain format
    // and the bare count are read high byte first.
    const bool bigEndian = form == kMemHexMsbFirst && (format == kSnPlain || format == kSnCount);
    auto word = [&](int i) { return bigEndian ? (m[i] << 8 | m[i + 1]) : (m[i + 1] << 8 | m[i]); };
    if (format == kSnCount) {
      text = Printf("%5.5i", word(0));
    } else {
      const int32_t w0 = word(0);
      const int32_t w1 = word(2);
      const int32_t date = form == kMemHexLsbFirst ? w1 : w0;
      const int32_t count = form == kMemHexLsbFirst ? w0 : w1;
      switch (format) {
        case kSnPlain:
          // Computed in 64 bits, because an upper half of 32768 or more would overflow a signed
          // 32-bit product. The text can have leading blanks, as in FormatText.
          text = Printf("%10.8llu", static_cast<unsigned long long>(date) * 65536ull +
                                        static_cast<unsigned long long>(count));
          break;
        case kSnYearDay:
          text = Printf("%2.2i%3.3i%5.5i", date / 512, date & 0x1FF, count);
          break;
        case kSnDate:
          // 12399 comes apart as 24, 3 and 15, giving 240315 before the count.
          text = Printf("%2.2i%2.2i%2.2i%4.4i", date >> 9, (date >> 5) & 0xF, date & 0x1F, count);
          break;
        default:
          text = Printf("%4.4i%5.5i", date, count);
      }
    }
  }
  out = text;
  return 1;
}

// Reads model text and serial number from the device. The result is kErrDataRead on a failed read;
// otherwise 32 is set when a programmed byte was found and 1 when the serial number could be
// decoded.
int32_t SerialNumbering::ReadLabel() {
  readText.clear();
  std::memset(modelReadBytes, 0, sizeof modelReadBytes);
  int32_t result = 0;
  if (g_setup.ModelTextEnable == 1) {
    // The clamped size is stored back in the setup, so later users of the setting see the
    // corrected value as well.
    g_setup.ModelTextSize = std::clamp(g_setup.ModelTextSize, 2, 32);
    const int32_t addr = g_setup.ModelTextStartAddr;
    if (addr >= 0 && addr + g_setup.ModelTextSize <= kImageSize) {
      std::memset(g_code.readMask + addr, 1, static_cast<size_t>(g_setup.ModelTextSize));
      std::memset(g_code.readBack + addr, 0xFF, static_cast<size_t>(g_setup.ModelTextSize));
      // A chip that does not answer is a read error, never a blank label.
      const int32_t r = Tgt_Read_Range(addr, g_setup.ModelTextSize);
      if (r != kResultOk) return kErrDataRead;
      std::memcpy(modelReadBytes, g_code.readBack + addr,
                  static_cast<size_t>(g_setup.ModelTextSize));
      for (int32_t i = 0; i < g_setup.ModelTextSize; ++i) {
        if (modelReadBytes[i] != 0xFF) result = 32;
      }
    }
  }
  if (g_setup.SerializationEnable == 1) {
    std::memset(readBytes, 0xFF, sizeof readBytes);
    const int32_t addr = g_setup.SNStartAddress;
    const int32_t size = Sn_Memory_Size(Format(), Form());
    // Stays false when the address lies outside the image, so old read-back data is not decoded as
    // this device's number.
    bool read = false;
    if (addr >= 0 && addr < kImageSize) {
      // Never beyond the image: the location's end bounds the read.
      const int32_t n = std::min(kSnReadSize, kImageSize - addr);
      std::memset(g_code.readMask + addr, 1, static_cast<size_t>(n));
      std::memset(g_code.readBack + addr, 0xFF, static_cast<size_t>(n));
      const int32_t r = Tgt_Read_Range(addr, n);
      if (r != kResultOk) {
        // A failed read leaves nothing of an earlier device to decode.
        std::memset(g_code.readBack + addr, 0xFF, static_cast<size_t>(n));
        return kErrDataRead;
      }
      std::memcpy(readBytes, g_code.readBack + addr, static_cast<size_t>(n));
      read = true;
    }
    if (read) {
      // Looks at the bytes of the number alone, since the read can be longer than that and
      // neighbouring data must not make a blank label look programmed.
      for (int32_t i = 0; i < std::min(size, kSnReadSize); ++i) {
        if (readBytes[i] != 0xFF) {
          result = 32;
          snSource = 1;
          snStatus |= 8;
          break;
        }
      }
      // With model text off, 33 means a readable number, while 32 alone means programmed bytes
      // that do not fit the selected format.
      result |= DecodeMemory();
    }
  }
  return result;
}

int32_t Target_Read_Sn_Model() {
  return Current_Serial().ReadLabel();
}

// ---------------------------------------------------------------- next values

bool SerialNumbering::TakeDate() {
  const platform::os::LocalTime now = platform::os::LocalNow();
  static const int32_t kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  year = now.valid ? now.year : 0;
  // Month and day are clamped so that the table index below stays in range even when the clock
  // gives nothing usable.
  month = std::clamp(now.month, 1, 12);
  day = std::clamp(now.day, 1, 31);
  year2 = year - 2000;
  // The table is for common years, so the leap day is added from March on: 15 March 2024 is 15 +
  // 59 + 1 = 75.
  dayOfYear = day + kBefore[month - 1] + (IsLeap(year) && month > 2 ? 1 : 0);
  return now.valid;
}

// Finds the largest count already used under the current date. TakeDate must have run before, as
// the prefixes come from its fields.
uint64_t SerialNumbering::LargestUsedCount(int32_t format, int32_t form, bool& found) {
  const std::string prefix[] = {Printf("%4.4i", year), Printf("%2.2i%2.2i", year2, month),
                                Printf("%2.2i%3.3i", year2, dayOfYear),
                                Printf("%2.2i%2.2i%2.2i", year2, month, day)};
  auto prefixOf = [&](int32_t f) -> const std::string* {
    switch (f) {
      case kSnYear:
        return &prefix[0];
      case kSnYearMonth:
        return &prefix[1];
      case kSnYearDay:
        return &prefix[2];
      case kSnDate:
        return &prefix[3];
      default:
        return nullptr;
    }
  };
  found = false;
  uint64_t largest = 0;
  // The token names the display format alone, so numbers used with another memory form count as
  // used too.
  const std::string formatToken = Printf("F%i", format);
  for (const std::vector<std::string>& tokens : Used_List_Lines()) {
    if (tokens.size() < 3) continue;
    if (strcasecmp(tokens[1].c_str(), formatToken.c_str()) != 0) continue;
    const std::string& sn = tokens[2];
    if (format == kSnCustom) {
      const int32_t size = CustomSize();
      // Custom numbers have no count to compare: the last matching entry simply ends up in
      // readText, and found stays false.
      readText = sn.substr(0, static_cast<size_t>(size));
      MemoryCount() = Sn_Hex_Form(form) ? size / 2 : size;
      continue;
    }
    size_t skip = 0;
    if (const std::string* p = prefixOf(format)) {
      // Entries of another year, month or day are passed over, so counting starts again with each
      // period. With prefix 2403, the entry 24030017 yields 17.
      if (sn.size() < p->size() || strncasecmp(sn.c_str(), p->c_str(), p->size()) != 0) continue;
      skip = p->size();
    }
    const std::string digits = sn.substr(skip);
    // strtoull would also accept a leading blank or sign, so the first character must be a digit.
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) continue;
    const uint64_t value = std::strtoull(digits.c_str(), nullptr, 10);
    if (!found || value > largest) largest = value;
    found = true;
  }
  return largest;
}

// Returns 1 when a number stands, 0 when serialization is off and -1 when none can be formed;
// nextProblem_ then says why. It sets count and text but does not encode the bytes.
int32_t SerialNumbering::NextNumber() {
  if (g_setup.SerializationEnable != 1) return 0;
  nextProblem_.clear();
  const int32_t format = Format();
  const int32_t form = Form();
  if (format == kSnFromFile) {
    PendingNextSn();
    return 1;
  }
  Used_List_Load(0);
  // A number the user edited is kept; PrepareNext clears the flag when a fresh one is wanted.
  if (snEdited != 0) return 1;
  if (Sn_Format_Check(format, form, &nextProblem_) == 0) {
    text.clear();
    return -1;
  }
  // Without a date a dated number would carry year -2000 (and overrun its
  // place in memory): no such number is formed.
  const bool dated =
      format == kSnYear || format == kSnYearMonth || format == kSnYearDay || format == kSnDate;
  // TakeDate stands first in the condition so that the date fields are refreshed for undated
  // formats too.
  if (!TakeDate() && dated) {
    nextProblem_ =
        "The date cannot be read from the system clock:\r\n"
        "a serial number with the date cannot be formed.";
    text.clear();
    return -1;
  }
  bool found = false;
  const uint64_t largest = LargestUsedCount(format, form, found);
  // The search above already did the work for this format by filling readText; there is no count
  // to advance.
  if (format == kSnCustom) return 1;
  const uint64_t increment = static_cast<uint32_t>(g_setup.SN_increment);
  // After a largest count of 17 and an increment of 1 the next is 18. With no entry the series
  // begins one below the increment, at 0 for an increment of 1.
  uint64_t next = found ? largest + increment : increment - 1;
  // With an increment of 0 the subtraction above would wrap to the largest 64-bit value and be
  // refused as over the limit.
  if (!found && increment == 0) next = 0;
  // The starting number is a floor: a start of 100 turns 18 into 100, but does not lower a count
  // already past it.
  if (next < static_cast<uint32_t>(g_setup.Starting_SN))
    next = static_cast<uint32_t>(g_setup.Starting_SN);
  const uint64_t limit = Sn_Count_Limit(format, form);
  // Tested in 64 bits before narrowing. The highest limit is 0xFFFFFFFE, so an accepted count fits
  // the 32-bit field.
  if (next > limit) {
    nextProblem_ = Printf(
        "The next serial number (count %llu) does not fit the format %s\r\n"
        "with the %s memory format: the largest count is %llu.\r\n\r\n"
        "No serial number is written twice: please select another\r\n"
        "serial number format, or start a new series.",
        static_cast<unsigned long long>(next), Sn_Format_Caption().substr(8).c_str(),
        Sn_Memory_Format_Name(form), static_cast<unsigned long long>(limit));
    text.clear();
    return -1;
  }
  count = static_cast<uint32_t>(next);
  text = Trim(FormatText());
  return 1;
}

int32_t SerialNumbering::NextIeee() {
  if (g_setup.IEEEAddressOption == 6) return PendingNextIeee();
  if (g_setup.IEEEAddressOption != 5 || ieeeEdited != 0) return 0;
  Used_List_Load(0);
  uint64_t largest = 0;
  for (const std::vector<std::string>& tokens : Used_List_Lines()) {
    if (tokens.empty()) continue;
    const uint64_t value = Hex_To_U64(tokens[0].c_str());
    // An all-ones value is left out, because adding the increment to it would wrap to a small
    // address.
    if (value != ~0ull && value > largest) largest = value;
  }
  // A zero increment would offer the largest used address again.
  if (g_setup.Increment_IEEE_Address == 0) g_setup.Increment_IEEE_Address = 1;
  nextIeee = largest + g_setup.Increment_IEEE_Address;
  if (nextIeee < g_setup.Starting_IEEE_Address) nextIeee = g_setup.Starting_IEEE_Address;
  return 1;
}

// Returns 1 when the run may go on and 0 after reporting the problem NextNumber left. With
// terminate set to 1 the reason also goes to stderr.
int32_t SerialNumbering::CheckNext(int32_t terminate) const {
  if (g_setup.SerializationEnable != 1 || nextProblem_.empty()) return 1;
  std::string box = nextProblem_ + "\r\n";
  if (terminate == 1) {
    box += "\r\nProcedure terminated.\r\n";
    // Why the run stops, for an unattended run's caller too.
    std::string why;
    // Folds each run of line breaks into one space, so that the message is a single line on
    // stderr.
    for (const char c : nextProblem_) {
      if (c != '\r' && c != '\n') {
        why += c;
      } else if (!why.empty() && why.back() != ' ') {
        why += ' ';
      }
    }
    std::fprintf(stderr, "serial number: %s\n", why.c_str());
  }
  Message_Box_Auto(box, "Serial Number", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  return 0;
}

void SerialNumbering::PrepareNext() {
  Report_Set_Used_Entries("");
  // Both flags must be cleared before the two calls below, which otherwise keep the edited values.
  snEdited = 0;
  ieeeEdited = 0;
  const int32_t next = NextNumber();
  NextIeee();
  if (next == -1) {
    CheckNext(0);
  } else if (g_setup.SerializationEnable == 1) {
    // Reached only when a number stands; a failed one is reported instead of encoded.
    EncodeCurrent();
  }
}

bool Sn_Take_Date() {
  return Current_Serial().TakeDate();
}

const std::string& Sn_Next_Problem() {
  return Current_Serial().NextProblem();
}

int32_t Sn_Next_Number() {
  return Current_Serial().NextNumber();
}

int32_t Ieee_Next_Address() {
  return Current_Serial().NextIeee();
}

int32_t Sn_Check_Next(int32_t terminate) {
  return Current_Serial().CheckNext(terminate);
}

void Serial_Prepare_Next() {
  Current_Serial().PrepareNext();
}

// ---------------------------------------------------------------- IEEE and model texts

std::string Hex64_To_Text(bool spaced, uint64_t value) {
  std::string text;
  for (int i = 7; i >= 0; --i) {
    text += Printf(spaced ? "%2.2X " : "%2.2X", static_cast<unsigned>((value >> (i * 8)) & 0xFF));
  }
  return text;
}

// Reads an address in either layout of Hex64_To_Text. Spaced input shorter than eight tokens fills
// the low bytes, so "12 34" gives 0x1234.
uint64_t Ieee_Addr_From_Text(bool spaced, const std::string& text) {
  if (spaced) {
    uint64_t value = 0;
    int taken = 0;
    for (const std::string& token : List_Tokens(text)) {
      if (taken == 8) break;
      value = (value << 8) | (Hex_To_U32(token.c_str()) & 0xFF);
      ++taken;
    }
    return value;
  }
  uint8_t bytes[8] = {};
  for (size_t i = 0; i < 8; ++i) {
    // substr throws when its start lies past the end, so short text is tested first and gives an
    // empty pair.
    const std::string pair = 2 * i < text.size() ? text.substr(2 * i, 2) : std::string();
    const int32_t v = pair.size() == 2 ? Hex_Byte_Value(pair.c_str()) : -1;
    if (v < 0) {
      // A bad or missing pair turns its own byte and those before it to 0xFF. Text that ends early
      // therefore yields all ones, the value NextIeee skips.
      for (size_t k = 0; k <= i; ++k) bytes[k] = 0xFF;
    } else {
      bytes[i] = static_cast<uint8_t>(v);
    }
  }
  uint64_t value = 0;
  for (uint8_t b : bytes) value = (value << 8) | b;
  return value;
}

std::string SerialNumbering::NextIeeeText() const {
  return Hex64_To_Text(true, nextIeee);
}

// Takes over what FormatText needs and sets its own count. The date is copied, not read from the
// clock, so a series running past midnight keeps one date. Bytes are not encoded here.
void SerialNumbering::ContinueFrom(const SerialNumbering& first, uint32_t n) {
  year = first.year;
  year2 = first.year2;
  month = first.month;
  day = first.day;
  dayOfYear = first.dayOfYear;
  readText = first.readText;
  listText = first.listText;
  count = n;
  text = Trim(FormatText());
}

std::string Ieee_Next_Text() {
  return Current_Serial().NextIeeeText();
}

std::string Model_Bytes_To_Text(bool hex, int32_t count, const uint8_t* bytes) {
  count = std::clamp(count, 0, 32);
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (hex) {
      text += Printf("%2.2X ", bytes[i]);
    } else {
      // Plain text ends at the first erased or zero byte, while the hexadecimal view shows the
      // full count.
      if (bytes[i] == 0xFF || bytes[i] == 0) break;
      text.push_back(static_cast<char>(bytes[i]));
    }
  }
  return text;
}

// The buffer must hold count bytes, at most 32. Shorter input is filled up with zeros, so "AB"
// with count 4 gives 41 42 00 00; longer input is cut.
void Model_Text_To_Bytes(bool hex, int32_t count, const std::string& text, uint8_t* bytes) {
  count = std::clamp(count, 0, 32);
  std::memset(bytes, 0, static_cast<size_t>(count));
  if (hex) {
    int32_t i = 0;
    for (const std::string& token : List_Tokens(text)) {
      if (i == count) break;
      bytes[i++] = static_cast<uint8_t>(Hex_To_U32(token.c_str()) & 0xFF);
    }
  } else {
    const size_t n = std::min(text.size(), static_cast<size_t>(count));
    std::memcpy(bytes, text.data(), n);
  }
}

std::string Model_Text() {
  return Model_Bytes_To_Text(g_setup.ModelDataType == 1, g_setup.ModelTextSize, g_code.modelBytes);
}

// Puts the manual address option in force for the life of this object. It must be a named local,
// as a temporary would restore the setting at once.
ManualIeeeOption::ManualIeeeOption() : saved_(g_setup.IEEEAddressOption) {
  g_setup.IEEEAddressOption = g_setup.ManualIEEEAddressOption;
}

ManualIeeeOption::~ManualIeeeOption() {
  // Runs on early returns and exceptions too, so the saved option comes back however the scope is
  // left.
  g_setup.IEEEAddressOption = saved_;
}

}  // namespace programmer
