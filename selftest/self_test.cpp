/*
 * Tests a programming adapter and its library end to end by calling the library through sel_ and
 * writing a text report. ScanAdapters collects the adapters' serial numbers and the device list;
 * RunSelfTest later opens the chosen adapter, applies the setup, checks the supply and runs the
 * InterfaceSteps table once per selected interface. The steps share state, so their order matters:
 * pattern_ holds the expected flash content by address, expected_ the current block by offset, and
 * device_ the limits that FitsFlash checks. Results pass through RecordTestResult, which numbers
 * the tests and counts errors for the closing lines.
 */
#include "selftest/self_test.h"

#include <locale.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/os/clock.h"
#include "platform/os/local_time.h"

namespace selftest {

namespace {

uint32_t g_randomState = 1;

constexpr int32_t kPatternMinimum = 0x20000;  // the first run's sequence covers this much
constexpr int32_t kAddressSpace = 0x40000;
constexpr size_t kReportMessageSize = 2000;
constexpr uint64_t kSupplyOffWaitMs = 2000;
constexpr int32_t kSupplyOffLimitMv = 400;
constexpr int kLockBitBytes = 16;
constexpr int32_t kXramOlder = 0xF800;
constexpr int32_t kXramCC2530 = 0x1800;  // 0xF800 is flash there
constexpr int32_t kDirectRam = 0x40;

// Setup indexes of the API library.
enum Cfg : int32_t {
  kCfgDevice = 1,
  kCfgPowerFromAdapter = 2,
  kCfgSpeed = 3,
  kCfgResetTime = 4,
  kCfgApplicationStart = 8,
  kCfgEraseMode = 10,
  kCfgReadMode = 11,
  kCfgLockBits = 12,
  kCfgUnblockDebug = 13,
  kCfgLockBitsEnable = 14,
  kCfgVerifyMode = 15,
  kCfgVcc = 19,
  kCfgFirstCleared = 21,
  kCfgLastCleared = 49,
  kCfgIeeeLsbFirst = 50,
};
constexpr int32_t kVerifyStd = 1;
constexpr int32_t kVerifyFast = 2;

struct ConfigValue {
  int32_t index;
  int32_t value;
};
// The library's setup for a self-test, in the order it is set.
constexpr ConfigValue kDefaultConfig[] = {
    {1, 0},  {2, 0},  {3, 1},  {4, 0},  {5, 10}, {6, 10}, {7, 100}, {8, 0},  {9, 0},  {10, 1},
    {11, 0}, {12, 0}, {13, 1}, {14, 0}, {15, 2}, {16, 0}, {17, 0},  {18, 0}, {19, 5}, {20, 63},
};

// Formats twice: the first vsnprintf measures, the second writes. The measuring pass works on a
// copy because it uses up its va_list. The C locale is set for the calling thread only and put
// back afterwards, so 2.2 prints with a point whatever the user's locale is. A formatting error or
// an empty result gives an empty string.
std::string VFormat(const char* format, va_list args) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = uselocale(cLocale);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  uselocale(previous);
  return text;
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  return text;
}

// A linear congruential step; the unsigned product wraps at 2^32, which is part of the sequence.
// The result is bits 16 to 30 of the new state, 0 to 32767. From state 1: 214013 + 2531011 =
// 2745024, shifted right by 16 gives 41.
int32_t Random_Draw() {
  g_randomState = g_randomState * 214013u + 2531011u;
  return static_cast<int32_t>((g_randomState >> 16) & 0x7FFF);
}

uint8_t Random_Byte() {
  return static_cast<uint8_t>(Random_Draw() & 0xFF);
}

void Random_Restart() {
  g_randomState = 1;
}

// True before the first draw and again after Random_Restart, since both leave the state at 1.
bool SelfTest::RandomUntouched() {
  return g_randomState == 1;
}

const char* const SelfTest::kInterfaceNames[2] = {"3 Mb/s", "1 Mb/s"};

// The four buffers get their full size once, 0x40000 bytes each. pattern_ and readBack_ are
// indexed by flash address, expected_ and block_ by offset from the start of the block under test.
SelfTest::SelfTest(const YqdSelCalls& calls)
    : sel_(calls),
      pattern_(kAddressSpace),
      readBack_(kAddressSpace),
      expected_(kAddressSpace),
      block_(kAddressSpace) {}

// Report text is added here so that ReportChanged runs after each piece and a derived class can
// show progress during a long test.
void SelfTest::Append(const std::string& text) {
  report_ += text;
  ReportChanged();
}

void SelfTest::ClearReport() {
  report_.clear();
  ReportChanged();
}

// ---------------------------------------------------------------- frame --

SelfTest::ScanEnd SelfTest::ScanAdapters() {
  // Leaves early when no instance opens or the initialization fails; the report then ends near the
  // call that failed. The device list is read before F_CloseInstances, while the instance is still
  // open.
  ClearReport();
  Append("  F_OpenInstances(1);\r\n");
  if (sel_.F_OpenInstances(1) != 1) return ScanEnd::kNoInstance;
  Append("  F_Set_YQD_index(1);\r\n");
  sel_.F_Set_YQD_index(1);
  Append("  for(n=0; n<16; n++);\r\n");
  Append("     SN[n] = F_Check_YQD_access(n);\r\n");
  detected_.clear();
  for (int32_t n = 1; n <= kMaxAdapters; ++n) {
    const int32_t serial = sel_.F_Check_YQD_access(n);
    if (serial > kSerialFloor) detected_.push_back(serial);
  }
  Append("  F_Initialization();\r\n");
  Append("  procedure:  get_MCU_List(); //used F_Get_Device_Info(..)\r\n");
  if (sel_.F_Initialization() == 0) return ScanEnd::kNoInitialization;
  GetMcuList();
  Append("  F_CloseInstances();\r\n");
  sel_.F_CloseInstances();
  // 0 stands for any adapter. It stays so with one adapter or none; with several the first is
  // preselected, which matches position 0 of AdapterChoices.
  selectedSerial = 0;
  Append("\r\n === List of suported CCxx  microcontrollers -> see Target Device Selector ====\r\n");
  Append("\r\n === List of detected YQDs -> see below and in the YQD Selector ====\r\n\r\n");
  for (size_t i = 0; i < detected_.size(); ++i) {
    Append(Format(" YQD-%1.1i  SN: %8.8i\r\n", static_cast<int>(i + 1), detected_[i]));
  }
  if (detected_.size() > 1) {
    Append("\r\n Please select desired YQD from the list in the YQD selector.\r\n");
    selectedSerial = detected_[0];
  } else {
    Append("\r\n Any detected YQD will be used during the test.\r\n");
  }
  return ScanEnd::kDone;
}

// With several adapters the positions are those of detected_, which ChooseAdapter relies on.
// Serial numbers are padded to eight digits: 12345 becomes 00012345.
std::vector<std::string> SelfTest::AdapterChoices() const {
  if (detected_.size() <= 1) return {" Any "};
  std::vector<std::string> items;
  for (int32_t serial : detected_) items.push_back(Format("%8.8i", serial));
  return items;
}

void SelfTest::ChooseAdapter(int position) {
  if (position < 0) return;
  selectedSerial = static_cast<size_t>(position) < detected_.size() ? detected_[position] : 0;
}

// Walks the library's devices by making each index the configured device in turn and asking for
// its data. The first empty name ends the list, with kMaxDevices as the limit. The configured
// device is changed on the way, so the earlier one is remembered and set again at the end.
void SelfTest::GetMcuList() {
  devices_.clear();
  if (sel_.F_Check_YQD_index() == -2) return;
  const int32_t remembered = sel_.F_GetConfig(kCfgDevice);
  for (int32_t i = 0; i < kMaxDevices; ++i) {
    sel_.F_SetConfig(kCfgDevice, i);
    SelfTestDeviceRecord record;
    for (int k = 0; k < 20; ++k) {
      record.name[k] = static_cast<char>(sel_.F_Get_Device_Info(k));
      if (record.name[k] == 0) break;
    }
    if (record.name[0] == 0) break;
    // Kept because sorting breaks the link between a record's position and the library's index.
    record.deviceIndex = i;
    record.flashStart = sel_.F_Get_Device_Info(20);
    record.flashEnd = sel_.F_Get_Device_Info(21);
    record.segmentSize = sel_.F_Get_Device_Info(22);
    record.mcuId = sel_.F_Get_Device_Info(23);
    record.breakpoints = sel_.F_Get_Device_Info(24);
    record.ramSize = sel_.F_Get_Device_Info(25);
    devices_.push_back(record);
  }
  sel_.F_SetConfig(kCfgDevice, remembered);
  // Bubble sort by name, bytes compared unsigned.
  const auto notSmaller = [](const SelfTestDeviceRecord& a, const SelfTestDeviceRecord& b) {
    // Equal names also count as out of order and are swapped in each pass, so the swapped flag
    // alone would not end the loop; the limit of size - 1 passes does, and it is enough to sort
    // the list.
    return std::strcmp(a.name, b.name) >= 0;
  };
  for (size_t pass = 1; pass < devices_.size(); ++pass) {
    bool swapped = false;
    for (size_t i = 0; i + 1 < devices_.size(); ++i) {
      if (notSmaller(devices_[i], devices_[i + 1])) {
        std::swap(devices_[i], devices_[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

std::vector<std::string> SelfTest::DeviceNames() const {
  std::vector<std::string> names;
  for (const auto& record : devices_) names.emplace_back(record.name);
  return names;
}

// Position 10 in the sorted list, so at least 11 devices are needed. With fewer the result is -1
// for no selection, and deviceIndex falls back to the library's device 0.
int SelfTest::ChooseDefaultDevice() {
  constexpr int kDefaultPosition = 10;
  if (devices_.size() <= static_cast<size_t>(kDefaultPosition)) {
    deviceIndex = 0;
    return -1;
  }
  deviceIndex = devices_[kDefaultPosition].deviceIndex;
  return kDefaultPosition;
}

void SelfTest::ChooseDevice(int position) {
  if (position >= 0 && static_cast<size_t>(position) < devices_.size()) {
    deviceIndex = devices_[position].deviceIndex;
  }
}

// Sets indexes 1 to 20 from the table, 21 to 49 to zero and 50 to one, so a run starts from the
// same setup whatever was set before. Does nothing when the index check gives -2.
void SelfTest::ApplyDefaultConfig() {
  if (sel_.F_Check_YQD_index() == -2) return;
  for (const ConfigValue& row : kDefaultConfig) sel_.F_SetConfig(row.index, row.value);
  for (int32_t i = kCfgFirstCleared; i <= kCfgLastCleared; ++i) sel_.F_SetConfig(i, 0);
  sel_.F_SetConfig(kCfgIeeeLsbFirst, 1);
}

// Puts the user's choices over the defaults, so ApplyDefaultConfig has to come first: with
// External the Vcc setting is not touched here and keeps the table's 5. Otherwise the list
// position less one is the level, 2.2V (1) giving 0 and 3.6V (8) giving 7.
void SelfTest::ApplyTestSetup() {
  const bool external = supplyChoice == kSupplyExternal;
  sel_.F_SetConfig(kCfgDevice, deviceIndex);
  sel_.F_SetConfig(kCfgPowerFromAdapter, external ? 0 : 1);
  // "External" keeps the library's Vcc setting at its default: the
  // setting indexes the level table even when the adapter does not power.
  if (!external) sel_.F_SetConfig(kCfgVcc, supplyChoice - 1);
  sel_.F_SetConfig(kCfgSpeed, interfaceUnderTest == 1 ? 2 : 1);
  sel_.F_SetConfig(kCfgEraseMode, 1);
  sel_.F_SetConfig(kCfgReadMode, 0);
  sel_.F_SetConfig(kCfgResetTime, resetChoice);
  sel_.F_SetConfig(kCfgFirstCleared, 0);
  sel_.F_SetConfig(kCfgApplicationStart, 0);
  sel_.F_SetConfig(kCfgLockBitsEnable, 0);
  sel_.F_SetConfig(kCfgUnblockDebug, 1);
  sel_.F_SetConfig(kCfgLockBits, 255);
}

// ------------------------------------------------------------- helpers --

void SelfTest::BeginTestStep() {
  Append(
      Format("\r\n\r\n**************   T E S T   #  %1.1i  **************\r\n\r\n", testNumber_));
}

// Only 1 passes; any other value, negative or larger, adds an error. The number advances with each
// result, not with each heading, so a step with two results uses two numbers: a block read headed
// test 20 reports 20 for the copy and 21 for the compare.
void SelfTest::RecordTestResult(int32_t value) {
  if (value == 1) {
    Append(Format("... >>>>   OK   <<<<    test# %1.1i\r\n", testNumber_));
  } else {
    ++errors_;
    Append(
        Format("... >>>> failed <<<<    test# %1.1i    ERROR# %1.1i \r\n", testNumber_, errors_));
  }
  ++testNumber_;
}

void SelfTest::ReportResponse(int32_t value) {
  if (value < 0) {
    Append(Format(" Response => (minus) %1.1i\r\n", value));
  } else {
    Append(Format(" Response => hex 0x%4.4X,  decimal %4.1i\r\n", static_cast<unsigned>(value),
                  value));
  }
  char message[kReportMessageSize] = {};
  sel_.F_ReportMessage(message);
  // Ends the text inside the buffer, so strlen cannot run past it even when the message fills it.
  message[kReportMessageSize - 1] = 0;
  if (std::strlen(message) >= 2) {
    Append(" --- Report message ---\r\n");
    Append(message);
    Append(" ----------------------\r\n");
  }
}

void SelfTest::Result(int32_t value) {
  RecordTestResult(value);
  ReportResponse(value);
}

// For a step whose addresses do not fit the flash: it counts as failed, and no response or library
// message is shown since no call was made.
void SelfTest::SkippedResult() {
  RecordTestResult(0);
}

// Prints at most six lines of eight bytes, at offsets 0 to 40. A block of 16 bytes gives two
// lines; one of 100 gives 48 bytes and then a dotted line. The caller may thus pass a long block
// without filling the report.
void SelfTest::DumpBytes(int32_t address, int32_t count, const uint8_t* bytes) {
  constexpr int32_t kLine = 8;
  constexpr int32_t kLastOffset = 40;  // the sixth line
  for (int32_t p = 0; p < count && p <= kLastOffset; p += kLine) {
    std::string line = Format("  0x%4.4X :  ", static_cast<unsigned>(address + p));
    const int32_t w = std::min(count - p, kLine);
    for (int32_t k = 0; k < w; ++k) line += Format(" 0x%2.2X ", bytes[p + k]);
    Append(line + " \r\n");
  }
  if (count > kLastOffset) {
    Append(Format("  0x%4.4X :  .........................................\r\n",
                  static_cast<unsigned>(address + kLastOffset)));
  }
}

// The indexes first and last are inclusive and apply to both arrays; address is the one shown for
// first. CheckFlashRead passes addresses as indexes, the block tests pass 0 to count - 1. After
// the first difference no more bytes are compared, and the whole range is recorded as one test.
void SelfTest::VerifyBytes(int32_t address, int32_t first, int32_t last, const uint8_t* read,
                           const uint8_t* expected) {
  Append(Format("===  verifying wr and rd data => 0x%4.4X to 0x%4.4X ====",
                static_cast<unsigned>(address), static_cast<unsigned>(address + last - first)));
  bool same = true;
  for (int32_t i = first; i <= last; ++i) same = same && read[i] == expected[i];
  RecordTestResult(same ? 1 : 0);
}

// Writes nothing when the clock gives no valid time. The tm structure counts years from 1900 and
// months and days of the year from 0, hence the subtractions; the C locale keeps day and month
// names English.
void SelfTest::TimeLine(const char* format) {
  const platform::os::LocalTime now = platform::os::LocalNow();
  if (!now.valid) return;
  std::tm tm{};
  tm.tm_year = now.year - 1900;
  tm.tm_mon = now.month - 1;
  tm.tm_mday = now.day;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  tm.tm_wday = now.weekDay;
  tm.tm_yday = now.dayOfYear - 1;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char text[128];
  const size_t n = strftime_l(text, sizeof text, format, &tm, cLocale);
  Append(std::string(text, n));
}

// Guards the indexing of pattern_ and readBack_ by flash address: a range that is reversed,
// negative or beyond the buffers is refused.
bool SelfTest::FlashValid() const {
  return device_.start >= 0 && device_.start <= device_.end && device_.end < kAddressSpace;
}

// Both ends are inclusive. The sums are made in 64 bits so that a large address and count cannot
// overflow, and a count of 0 is refused, which also covers a segment size of 0.
bool SelfTest::FitsFlash(int64_t address, int64_t count) const {
  return FlashValid() && count >= 1 && address >= device_.start &&
         address + count - 1 <= device_.end;
}

// Looks the device up in devices_, because RunSelfTest draws a pattern before ReadSelectedDevice
// has filled device_. The result is inclusive and at least 0x1FFFF; a flash ending at 0x3FFFF
// raises it to that.
int32_t SelfTest::PatternEnd() const {
  int32_t end = kPatternMinimum - 1;
  for (const auto& record : devices_) {
    if (record.deviceIndex == deviceIndex && record.flashEnd < kAddressSpace) {
      end = std::max(end, record.flashEnd);
    }
  }
  return end;
}

bool SelfTest::LockBitsInFlash() const {
  for (const auto& record : devices_) {
    if (record.deviceIndex == deviceIndex) return record.mcuId == kLockBitsInFlashChipId;
  }
  return false;
}

int32_t SelfTest::XramBase() const {
  return LockBitsInFlash() ? kXramCC2530 : kXramOlder;
}

// Fills from address 0, not from the flash start, so an address is its own index. The draws
// continue the running sequence, so the second interface run gets a new pattern and does not
// repeat the first one's.
void SelfTest::DrawTestPattern() {
  const int32_t end = PatternEnd();
  for (int32_t a = 0; a <= end; ++a) pattern_[a] = Random_Byte();
  // The last 16 bytes of a CC2530's flash are its lock bits: all ones
  // leave every page unprotected and the debug interface open.
  for (const auto& record : devices_) {
    // Needs at least 16 bytes up to the flash end, so that the fill cannot begin before the
    // buffer. With an end of 0x3FFFF it covers 0x3FFF0 to 0x3FFFF.
    if (record.deviceIndex == deviceIndex && LockBitsInFlash() && record.flashEnd < kAddressSpace &&
        record.flashEnd + 1 >= kLockBitBytes) {
      std::fill(pattern_.begin() + record.flashEnd + 1 - kLockBitBytes,
                pattern_.begin() + record.flashEnd + 1, 0xFF);
    }
  }
}

// Asks about the device configured in the library, so ApplyTestSetup must have set it first.
// Queries 0 to 19 give the name one character at a time, 20 to 25 the numbers; device_ is cleared
// first so no value of the previous device remains.
void SelfTest::ReadSelectedDevice() {
  device_ = SelectedDevice{};
  for (int k = 0; k < 20; ++k) {
    device_.name[k] = static_cast<char>(sel_.F_Get_Device_Info(k));
    if (device_.name[k] == 0) break;
  }
  device_.start = sel_.F_Get_Device_Info(20);
  device_.end = sel_.F_Get_Device_Info(21);
  device_.segment = sel_.F_Get_Device_Info(22);
  device_.mcuId = sel_.F_Get_Device_Info(23);
  device_.breakpoints = sel_.F_Get_Device_Info(24);
  device_.ramSize = sel_.F_Get_Device_Info(25);
}

// ------------------------------------------------------------ the run --

// Library calls only, never the engine's sequences: the test checks the
// adapter and the library as a caller of the library sees them.
void SelfTest::RunSelfTest() {
  ClearReport();
  DrawTestPattern();
  TimeLine("===  %A, %B %d, %Y,  %H:%M:%S  ===\r\n");
  errors_ = 0;
  testNumber_ = 1;
  ShowInterface("");
  Append("\r\n===  I N I T I A L I Z A T I O N  ===\r\n");
  BeginTestStep();
  bool terminated = false;
  int32_t opened;
  if (selectedSerial >= kSerialFloor) {
    const std::string list = Format("*# %8.8i", selectedSerial);
    Append(Format("\r\n=== F_OpenInstancesAndYQDs('*# %8.8i') ====", selectedSerial));
    opened = sel_.F_OpenInstancesAndYQDs(list.c_str());
  } else {
    Append("\r\n=== F_OpenInstancesAndYQDs('*# *') ====");
    opened = sel_.F_OpenInstancesAndYQDs("*# *");
  }
  Result(opened);
  // Only 0 ends the run here. Another value that is not 1 was already counted as an error by
  // Result, yet the test goes on with the next calls.
  terminated = opened == 0;
  if (!terminated) {
    BeginTestStep();
    Append("\r\n=== F_Set_YQD_index( 1 ) ====");
    Result(sel_.F_Set_YQD_index(1));
    Append("\r\n=== F_DLLTypeVer() ====\r\n");
    ReportResponse(sel_.F_DLLTypeVer());
    Append("\r\n=== F_Multi_DLLTypeVer() ====\r\n");
    ReportResponse(sel_.F_Multi_DLLTypeVer());
    Append("\r\n=== F_Get_YQD_SN( 1 ) ====\r\n");
    const int32_t serial = sel_.F_Get_YQD_SN(1);
    ReportResponse(serial);
    Append(Format("   YQDs SN - %8.8li\r\n", static_cast<long>(serial)));
    BeginTestStep();
    Append("\r\n=== F_Initialization() ====");
    const int32_t init = sel_.F_Initialization();
    Result(init);
    terminated = init != 1;
  }
  if (!terminated) {
    ApplyDefaultConfig();
    ApplyTestSetup();
    Append("\r\n=== F_DispSetup() ====\r\n");
    ReportResponse(sel_.F_DispSetup());
    Append("\r\n=== F_Get_Device_Info(..) ====\r\n");
    ReadSelectedDevice();
    Append(Format("\r\n=== Selected MCU name ->  %s \r\n", device_.name));
    Append(Format("  Main Flash Address      ->  0x%4.4X to 0x%4.4X\r\n",
                  static_cast<unsigned>(device_.start), static_cast<unsigned>(device_.end)));
    Append(Format("  Flash Segment Size      ->  0x%4.4X\r\n",
                  static_cast<unsigned>(device_.segment)));
    Append(
        Format("  MCU ID                  ->  0x%2.2X\r\n", static_cast<unsigned>(device_.mcuId)));
    Append(Format("  No of breaks            ->  0x%1i\r\n", device_.breakpoints));
    Append(Format("  RAM size                ->  %4.1i bytes\r\n", device_.ramSize));
    if (supplyChoice != kSupplyExternal) SupplyCheck();
    if (interfaceFlags[0]) RunInterfaceTest(0);
    if (interfaceFlags[1]) RunInterfaceTest(1);
  }
  // Also reached after a termination, so the target and the instances are closed on each path. It
  // comes before the error count is printed, since this close is itself a test.
  BeginTestStep();
  Append("\r\n===  F_Close_Target_Device() ====");
  Result(sel_.F_Close_Target_Device());
  sel_.F_Close_All();
  Append(terminated ? "\r\n\r\n ==== TEST TERMINATED ======\r\n"
                    : "\r\n\r\n ==== TEST FINISHED ======\r\n");
  if (errors_ == 0) {
    Append(" ==== NO ERRORS ======\r\n");
  } else {
    Append(Format("  %1.1i  ERROR(S)  !!!!!!!\r\n", errors_));
  }
  TimeLine("\r\n===  %A, %B %d, %Y,  %H:%M:%S  ===\r\n");
}

void SelfTest::SupplyCheck() {
  const int c = supplyChoice;
  BeginTestStep();
  Append("\r\n=== F_Power_Target( 0 ) ====\r\n");
  sel_.F_Power_Target(0);
  // The supply gets 2 seconds to fall before it is measured; the reading is in millivolts and may
  // be at most 400.
  platform::os::CurrentClock().DelayMs(kSupplyOffWaitMs);
  int32_t v = sel_.F_Get_Targets_Vcc();
  Append(Format("   F_Get_Targets_Vcc() = %4.4i ( %4.2f V ) ........", v, v / 1000.0));
  RecordTestResult(v <= kSupplyOffLimitMv ? 1 : 0);
  BeginTestStep();
  Append("\r\n=== F_Power_Target( 1 ) ====\r\n");
  sel_.F_Power_Target(1);
  v = sel_.F_Get_Targets_Vcc();
  Append(Format("   F_Get_Targets_Vcc() = %4.4i ( %4.2f V ) ..........", v, v / 1000.0));
  // The chosen level give or take 200 mV. For 2.2V, c = 1, the limits are 10 * 200 = 2000 and 12 *
  // 200 = 2400; for 3.6V, c = 8, they are 3400 and 3800.
  RecordTestResult((c + 9) * 200 <= v && v <= (c + 11) * 200 ? 1 : 0);
  Append("\r\n=== F_Power_Target( 0 ) ====\r\n");
  sel_.F_Power_Target(0);
}

// ------------------------------------------------------ interface test --

// One step of an interface run: whether it opens a numbered test, the
// heading shown before its call, the call, and how its result is judged.
struct SelfTest::InterfaceStep {
  enum class Judge : uint8_t {
    kNone,          // the call says what it did itself, or nothing
    kRecord,        // recorded: 1 passes
    kResult,        // recorded, and the response and report message shown
    kResultOrStop,  // the same; the run ends with the target closed unless 1
  };
  bool newTest;
  const char* heading;  // null: none
  // A plain pointer, so the lambdas in the table capture nothing and get the test as their
  // argument. Null marks a row that is only a heading.
  int32_t (*call)(SelfTest&);
  Judge judge;
};

// The rows run in order and build on one another: the code buffer is filled before it is
// programmed, F_Memory_Read comes before CheckFlashRead, and the page steps hand expected_ on. A
// kNone row is a bare heading, a function that reports for itself, or a setup call whose return is
// not judged.
std::span<const SelfTest::InterfaceStep> SelfTest::InterfaceSteps() {
  using J = InterfaceStep::Judge;
  static const InterfaceStep kSteps[] = {
      // The code buffer.
      {true, "\r\n=== F_Clr_Code_Buffer() ====\r\n",
       [](SelfTest& t) { return t.sel_.F_Clr_Code_Buffer(); }, J::kResult},
      {false, nullptr, [](SelfTest& t) { return t.FillCodeBuffer(); }, J::kNone},
      {true,
       "\r\n=== read and verify data in code buffer ====\r\n"
       "===  for(addr..){ data[addr] = F_Get_Byte_from_Code_Buffer(addr)} ====",
       [](SelfTest& t) { return t.CodeBufferHoldsPattern(); }, J::kRecord},
      // Whole-flash operations.
      {false, "\r\n\r\n===  E N C A P S U L A T E D   F U N C T I O N S   ===\r\n\r\n", nullptr,
       J::kNone},
      {true, "\r\n=== F_SetConfig( CFG_VERIFYMODE, VERIFY_FAST_INDEX )====\r\n",
       [](SelfTest& t) { return t.sel_.F_SetConfig(kCfgVerifyMode, kVerifyFast); }, J::kNone},
      {false, "\r\n===  F_AutoProgram( 0 ) ====",
       [](SelfTest& t) { return t.sel_.F_AutoProgram(0); }, J::kResultOrStop},
      {true, "\r\n=== F_Memory_Erase(0) ====", [](SelfTest& t) { return t.sel_.F_Memory_Erase(0); },
       J::kResultOrStop},
      {true, "\r\n=== F_Memory_Blank_Check() ====",
       [](SelfTest& t) { return t.sel_.F_Memory_Blank_Check(); }, J::kResult},
      {true, "\r\n=== F_SetConfig( CFG_VERIFYMODE, VERIFY_STD_INDEX )====\r\n",
       [](SelfTest& t) { return t.sel_.F_SetConfig(kCfgVerifyMode, kVerifyStd); }, J::kNone},
      {false, "\r\n===  F_AutoProgram( 0 ) ====",
       [](SelfTest& t) { return t.sel_.F_AutoProgram(0); }, J::kResult},
      {true, "\r\n===  F_Memory_Verify( 0 ) ====",
       [](SelfTest& t) { return t.sel_.F_Memory_Verify(0); }, J::kResult},
      {true, "\r\n===  Expected data in FLASH  ====\r\n",
       [](SelfTest& t) { return t.ShowExpectedFlash(); }, J::kNone},
      {false, "\r\n===  F_Memory_Read() ====", [](SelfTest& t) { return t.sel_.F_Memory_Read(); },
       J::kResult},
      {false, "\r\n=== for(addr...){ data[addr] = F_Get_Byte_from_Buffer( addr ) } ====\r\n",
       [](SelfTest& t) { return t.CheckFlashRead(); }, J::kNone},
      // The target held open.
      {false, "\r\n\r\n=== S E Q U E N T I A L   F U N C T I O N S ====\r\n\r\n", nullptr,
       J::kNone},
      {true, "\r\n===  F_Open_Target_Device() ====",
       [](SelfTest& t) { return t.sel_.F_Open_Target_Device(); }, J::kResultOrStop},
      {false, "\r\n\r\n=== F L A S H   W R I T E  /  R E A D  ====\r\n\r\n",
       [](SelfTest& t) { return t.EraseSecondPage(); }, J::kNone},
      {false, nullptr, [](SelfTest& t) { return t.ReadAroundSecondPage(); }, J::kNone},
      {false, nullptr, [](SelfTest& t) { return t.WritePartsOfSecondPage(); }, J::kNone},
      {false, nullptr, [](SelfTest& t) { return t.EraseSecondPage(); }, J::kNone},
      {false, nullptr, [](SelfTest& t) { return t.RewriteSecondPage(); }, J::kNone},
      // XRAM and direct RAM, a byte each, then blocks.
      {false, "\r\n\r\n=== W R I T E  / R E A D   B Y T E  to/from XRAM ====\r\n\r\n",
       [](SelfTest& t) { return t.WriteReadRamByte(true); }, J::kNone},
      {false, "\r\n\r\n=== W R I T E  / R E A D   B Y T E  to/from direct RAM ====\r\n\r\n",
       [](SelfTest& t) { return t.WriteReadRamByte(false); }, J::kNone},
      {false, nullptr, [](SelfTest& t) { return t.ReadRamBlocks(true); }, J::kNone},
      {false, nullptr, [](SelfTest& t) { return t.ReadRamBlocks(false); }, J::kNone},
  };
  return kSteps;
}

void SelfTest::RunInterfaceTest(int interface) {
  using J = InterfaceStep::Judge;
  // Set before ApplyTestSetup, which derives the speed setting from it: 0 gives 1 and 1 gives 2.
  interfaceUnderTest = interface;
  DrawTestPattern();
  ApplyDefaultConfig();
  ApplyTestSetup();
  Append("\r\n\r\n***********************************************************\r\n");
  Append("         INTERFACE =>  ");
  Append(kInterfaceNames[interface]);
  Append("\r\n***********************************************************\r\n");
  ShowInterface(kInterfaceNames[interface]);
  for (const InterfaceStep& step : InterfaceSteps()) {
    if (step.newTest) BeginTestStep();
    if (step.heading != nullptr) Append(step.heading);
    if (step.call == nullptr) continue;
    const int32_t value = step.call(*this);
    if (step.judge == J::kRecord) RecordTestResult(value);
    if (step.judge == J::kResult || step.judge == J::kResultOrStop) Result(value);
    // The failure is recorded first, and the break still leads to EndInterfaceRun, so the target
    // is closed before another interface is tried.
    if (step.judge == J::kResultOrStop && value != 1) break;
  }
  EndInterfaceRun();
}

int32_t SelfTest::FillCodeBuffer() {
  const int32_t start = device_.start;
  const int32_t end = device_.end;
  Append("\r\n=== generate random data code ====\r\n");
  Append(Format("  Start Address - 0x%4.4X\r\n", static_cast<unsigned>(start)));
  Append(Format("  Stop  Address - 0x%4.4X\r\n", static_cast<unsigned>(end)));
  Append("=== F_Put_Byte_to_Code_Buffer(addr,data) ====\r\n");
  if (FlashValid()) {
    for (int32_t a = start; a <= end; ++a) sel_.F_Put_Byte_to_Code_Buffer(a, pattern_[a]);
  }
  return 1;
}

int32_t SelfTest::CodeBufferHoldsPattern() {
  // An unusable flash range fails at once. After the first mismatch the && skips the library call,
  // so a bad buffer is not read to the end.
  bool same = FlashValid();
  if (same) {
    for (int32_t a = device_.start; a <= device_.end; ++a) {
      same = same && (sel_.F_Get_Byte_from_Code_Buffer(a) & 0xFF) == pattern_[a];
    }
  }
  return same ? 1 : 0;
}

int32_t SelfTest::ShowExpectedFlash() {
  // Clears what an earlier interface run read, so old bytes cannot pass the compare in
  // CheckFlashRead.
  std::fill(readBack_.begin(), readBack_.end(), 0);
  const int32_t start = device_.start;
  if (FlashValid()) DumpBytes(start, std::min(100, device_.end - start + 1), &pattern_[start]);
  return 1;
}

int32_t SelfTest::CheckFlashRead() {
  const int32_t start = device_.start;
  const int32_t end = device_.end;
  if (!FlashValid()) {
    Append("===  verifying wr and rd data => 0x0000 to 0x0000 ====");
    SkippedResult();
    return 0;
  }
  for (int32_t a = start; a <= end; ++a) readBack_[a] = sel_.F_Get_Byte_from_Buffer(a);
  DumpBytes(start, std::min(100, end - start + 1), &readBack_[start]);
  VerifyBytes(start, start, end, readBack_.data(), pattern_.data());
  return 1;
}

// The page at the segment size's address (the second page) erased and
// checked blank.
int32_t SelfTest::EraseSecondPage() {
  const int32_t s = device_.segment;
  // The segment size serves as address and length: 0x800 means the page 0x800 to 0xFFF. When the
  // page is not wholly in the flash, both tests are recorded as failed without a library call.
  const bool fits = FitsFlash(s, s);
  BeginTestStep();
  Append(Format("\r\n===  F_Segment_Erase( 0x%4.4X ) ====", static_cast<unsigned>(s)));
  if (fits) {
    Result(sel_.F_Segment_Erase(s));
  } else {
    SkippedResult();
  }
  BeginTestStep();
  Append(Format("\r\n===  F_Sectors_Blank_Check( 0x%4.4X, 0x%4.4X ) ====", static_cast<unsigned>(s),
                static_cast<unsigned>(2 * s - 1)));
  if (fits) {
    Result(sel_.F_Sectors_Blank_Check(s, 2 * s - 1));
  } else {
    SkippedResult();
  }
  return 1;
}

// The bytes around both ends of the erased page, then the page itself.
int32_t SelfTest::ReadAroundSecondPage() {
  const int32_t s = device_.segment;
  const char* const kBoundary[2] = {
      "\r\n===  Read boundary byte in the previous FLASH sector ===\r\n",
      "\r\n===  Read boundary byte in the next FLASH sector ===\r\n"};
  for (int side = 0; side < 2; ++side) {
    // Eight bytes centred on each end of the page. With s = 0x800 the first read is 0x7FC to 0x803
    // and expects four pattern bytes, then four 0xFF; the second is 0xFFC to 0x1003 and expects
    // the reverse.
    const int32_t a = (side == 0 ? s : 2 * s) - 4;
    BeginTestStep();
    Append(kBoundary[side]);
    for (int32_t k = 0; k < 8; ++k) {
      const int64_t at = static_cast<int64_t>(a) + k;
      const bool inPage = at >= s && at <= 2 * static_cast<int64_t>(s) - 1;
      expected_[k] = inPage || at < 0 || at >= kAddressSpace ? 0xFF : pattern_[at];
    }
    ReadFlashBlock(a, 8);
  }
  BeginTestStep();
  Append("\r\n===  Read results from FLASH before modification ===\r\n");
  std::fill(expected_.begin(), expected_.begin() + std::clamp(s, 0, kAddressSpace), 0xFF);
  ReadFlashBlock(s, s);
  return 1;
}

// Partial writes into the erased page: 4, 16 and 64 bytes, back to back.
int32_t SelfTest::WritePartsOfSecondPage() {
  const int32_t s = device_.segment;
  int32_t b = s;
  int32_t n = 4;
  // With s = 0x800 the parts are 4 bytes at 0x800, 16 at 0x804 and 64 at 0x814, ending at 0x853. b
  // has to advance by the old n before n is multiplied. The loop stops before a part that would
  // pass the page's end.
  for (int m = 0; m < 3 && static_cast<int64_t>(b) + n - 1 <= 2 * static_cast<int64_t>(s) - 1;
       ++m, b += n, n *= 4) {
    BeginTestStep();
    Append("\r\n===  Writing to FLASH  ===\r\n");
    // The start shifts with m, so neighbouring parts differ: 16, 19, 22, 25 for the first, then
    // 17, 20, 23 and on for the second. Each part overwrites expected_ from offset 0.
    for (int32_t k = 0; k < n; ++k) expected_[k] = static_cast<uint8_t>((3 * k + m + 16) % 256);
    DumpBytes(b, n, expected_.data());
    const bool fits = FitsFlash(b, n);
    if (fits) {
      for (int32_t k = 0; k < n; ++k) sel_.F_Put_Byte_to_Buffer(b + k, expected_[k]);
    }
    Append("\r\n==== for(addr...) { F_Put_Byte_to_Buffer( addr, data_wr[addr] ); } ======");
    Append(Format("\r\n===  F_Copy_Buffer_to_Flash( 0x%4.4X, %1.1i )===", static_cast<unsigned>(b),
                  n));
    if (fits) {
      Result(sel_.F_Copy_Buffer_to_Flash(b, n));
    } else {
      SkippedResult();
    }
    Append("\r\n===  Read results from FLASH after modification ===\r\n");
    ReadFlashBlock(b, n);
  }
  return 1;
}

// The erased page written again whole from the data buffer (the bytes the
// last partial write expected, 0xFF beyond them) and read back.
int32_t SelfTest::RewriteSecondPage() {
  const int32_t s = device_.segment;
  BeginTestStep();
  Append("\r\n===  Writing to FLASH  ===\r\n");
  const bool pageFits = FitsFlash(s, s);
  const int32_t pageBytes = std::clamp(s, 0, kAddressSpace);
  if (pageBytes > 0) DumpBytes(s, pageBytes, expected_.data());
  if (pageFits) {
    for (int32_t k = 0; k < s; ++k) sel_.F_Put_Byte_to_Buffer(s + k, expected_[k]);
  }
  Append("\r\nfor(...){   F_Put_Byte_to_Buffer( addr, data );}===\r\n");
  Append(Format("\r\n F_Copy_Buffer_to_Flash( 0x%4.4X, 0x%4.4X )===\r\n", static_cast<unsigned>(s),
                static_cast<unsigned>(s)));
  if (pageFits) {
    Result(sel_.F_Copy_Buffer_to_Flash(s, s));
  } else {
    SkippedResult();
  }
  Append("\r\n===  Read results from FLASH after modification ===\r\n");
  Append(Format("\r\n F_Copy_Flash_to_Buffer( 0x%4.4X, 0x%4.4X )===\r\n", static_cast<unsigned>(s),
                static_cast<unsigned>(s)));
  if (pageFits) {
    Result(sel_.F_Copy_Flash_to_Buffer(s, s));
  } else {
    SkippedResult();
  }
  Append("\r\nfor(...){   F_Get_Byte_from_Buffer( addr, data );}===\r\n");
  if (pageFits) {
    for (int32_t k = 0; k < s; ++k) block_[k] = sel_.F_Get_Byte_from_Buffer(s + k);
    DumpBytes(s, s, block_.data());
    VerifyBytes(s, 0, s - 1, block_.data(), expected_.data());
  } else {
    Append(Format("===  verifying wr and rd data => 0x%4.4X to 0x%4.4X ====",
                  static_cast<unsigned>(s), static_cast<unsigned>(2 * s - 1)));
    // A third result on this path too, so later tests keep the same numbers whether the page fits
    // or not.
    SkippedResult();
  }
  return 1;
}

// One byte written to XRAM (0x14) or direct RAM (0x93) and read back.
int32_t SelfTest::WriteReadRamByte(bool xram) {
  const unsigned at = static_cast<unsigned>(xram ? XramBase() : kDirectRam);
  const uint8_t data = xram ? 0x14 : 0x93;
  BeginTestStep();
  int32_t v = 0;
  if (xram) {
    Append(Format("\r\n==== F_Write_Byte_to_XRAM( 0x%4.4X, 0x%2.2X ) ======", at, 0x14u));
    Result(sel_.F_Write_Byte_to_XRAM(static_cast<int32_t>(at), data));
    Append(Format("\r\n==== F_Read_Byte_from_XRAM( 0x%4.4X ) ======", at));
    v = sel_.F_Read_Byte_from_XRAM(static_cast<int32_t>(at));
  } else {
    Append(Format("\r\n==== F_Write_Byte_to_direct_RAM( 0x%2.2X, 0x%2.2X ) ======", at, 0x93u));
    Result(sel_.F_Write_Byte_to_direct_RAM(static_cast<int32_t>(at), data));
    Append(Format("\r\n==== F_Read_Byte_from_direct_RAM( 0x%2.2X ) ======", at));
    v = sel_.F_Read_Byte_from_direct_RAM(static_cast<int32_t>(at));
  }
  // Compares the full int32_t, so a negative return from the read is a failure and is not cut to a
  // byte that might match.
  RecordTestResult(v == data ? 1 : 0);
  Append(Format(xram ? "  0x%4.4X : 0x%2.2X\r\n" : "  0x%2.2X : 0x%2.2X\r\n", at,
                static_cast<unsigned>(v)));
  return 1;
}

// The caller first puts the wanted bytes in expected_ at offsets 0 to count - 1; they are left
// unchanged, which RewriteSecondPage depends on. Both paths record two results, the copy and the
// compare.
void SelfTest::ReadFlashBlock(int32_t address, int32_t count) {
  const bool fits = FitsFlash(address, count);
  Append(Format("\r\n===  F_Copy_Flash_to_Buffer( 0x%4.4X, %1.1i )===",
                static_cast<unsigned>(address), count));
  if (fits) {
    Result(sel_.F_Copy_Flash_to_Buffer(address, count));
  } else {
    SkippedResult();
  }
  Append(Format("\r\n=== for(addr..) { data[addr] = F_Get_Byte_from_Buffer( 0x%4.4X )===\r\n",
                static_cast<unsigned>(address)));
  if (fits) {
    for (int32_t k = 0; k < count; ++k) block_[k] = sel_.F_Get_Byte_from_Buffer(address + k);
    DumpBytes(address, count, block_.data());
    VerifyBytes(address, 0, count - 1, block_.data(), expected_.data());
  } else {
    Append(Format("===  verifying wr and rd data => 0x%4.4X to 0x%4.4X ====",
                  static_cast<unsigned>(address), static_cast<unsigned>(address + count - 1)));
    SkippedResult();
  }
}

int32_t SelfTest::ReadRamBlocks(bool xram) {
  const int32_t base = xram ? XramBase() : kDirectRam;
  const int growth = xram ? 4 : 2;
  Append(xram ? "\r\n\r\n=== X R A M    W R I T E  /  R E A D  ====\r\n\r\n"
              : "\r\n\r\n=== D I R E C T   R A M   W R I T E  /  R E A D  ====\r\n\r\n");
  int32_t b = base;
  int32_t n = 2;
  // Blocks follow each other without gaps. XRAM grows by 4: 2, 8, 32 and 128 bytes at offsets 0,
  // 2, 10 and 42. Direct RAM grows by 2: 2, 4, 8 and 16 bytes, from 0x40 to 0x5D. Here too b moves
  // by the old n before n grows.
  for (int block = 0; block < 4; ++block, b += n, n *= growth) {
    BeginTestStep();
    Append(xram ? "\r\n===  Writing to XRAM  ===\r\n" : "\r\n===  Writing to Direct RAM  ===\r\n");
    for (int32_t k = 0; k < n; ++k) expected_[k] = Random_Byte();
    DumpBytes(b, n, expected_.data());
    for (int32_t k = 0; k < n; ++k) sel_.F_Put_Byte_to_Buffer(b + k, expected_[k]);
    Append(Format("\r\n==== for(k...) { F_Put_Byte_to_Buffer( 0x%4.4X+k, data_wr[k] ); } ======",
                  static_cast<unsigned>(b)));
    if (xram) {
      Append(Format("\r\n===  F_Copy_Buffer_to_XRAM( 0x%4.4X, %1.1i )===", static_cast<unsigned>(b),
                    n));
      Result(sel_.F_Copy_Buffer_to_XRAM(b, n));
      Append(Format("\r\n===  F_Copy_XRAM_to_Buffer( 0x%4.4X, %1.1i )===", static_cast<unsigned>(b),
                    n));
      Result(sel_.F_Copy_XRAM_to_Buffer(b, n));
    } else {
      Append(Format("\r\n===  F_Copy_Buffer_to_direct_RAM( 0x%4.4X, %1.1i )===",
                    static_cast<unsigned>(b), n));
      Result(sel_.F_Copy_Buffer_to_direct_RAM(b, n));
      Append(Format("\r\n===  F_Copy_direct_RAM_to_Buffer( 0x%4.4X, %1.1i )===",
                    static_cast<unsigned>(b), n));
      Result(sel_.F_Copy_direct_RAM_to_Buffer(b, n));
    }
    Append("\r\n=== for(addr..) { data[addr] = F_Get_Byte_from_Buffer( addr )===\r\n");
    for (int32_t k = 0; k < n; ++k) block_[k] = sel_.F_Get_Byte_from_Buffer(b + k);
    DumpBytes(b, n, block_.data());
    VerifyBytes(b, 0, n - 1, block_.data(), expected_.data());
  }
  return 1;
}

void SelfTest::EndInterfaceRun() {
  BeginTestStep();
  Append("\r\n===  F_Close_Target_Device() ====");
  Result(sel_.F_Close_Target_Device());
}

}  // namespace selftest
