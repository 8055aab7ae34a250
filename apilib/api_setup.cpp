/*
 * Keeps the settings of the API library in g_setup and lets callers reach them by index, as one
 * block of integers, or through a setup file. The table kSettings ties an index to a Setup field,
 * a listing format, a start value and a reset value, and the get, set, fill, apply and listing
 * functions walk it. Set and apply both end in Api_Block_Apply, which also acts on the hardware
 * side: supply, target mask and device choice. g_block mirrors the settings and can lag behind
 * g_setup until Api_Block_Fill runs. The edition decides whether the target mask counts and which
 * key table reads a file.
 */
#include "apilib/api_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "apilib/api_device.h"
#include "apilib/api_edition.h"
#include "apilib/include/yqd_api_common.h"
#include "apilib/report.h"
#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/setup/setup_line.h"
#include "gang/engine/gang_state.h"

// The priority has both strings constructed before ordinary globals of the library, so code that
// runs during static initialisation can already use them. The folder keeps its closing '/', which
// lets the loader join folder and name without adding a separator.
std::string g_apiCodeFolder __attribute__((init_priority(101)));
std::string g_apiCodeName __attribute__((init_priority(101)));

namespace {

// Rows with kNone carry a null label and are absent from kListingOrder. A new row that is to be
// listed needs a format, a label and a place in that order.
enum class Listing : uint8_t { kNone, kDecimal, kByte, kAddress };

// One setting: its index, the setting, how F_DispSetup lists it, its
// start value and (when marked R in the setup reset) its reset value.
struct SettingRow {
  // Must equal the row's position plus one, because lookups go straight to kSettings[index - 1].
  // The static_assert below checks the number of rows, not their order, so a swapped pair would
  // compile and silently exchange two settings.
  int32_t index;
  // Null for settings that F_DispSetup does not list.
  const char* label;
  // A pointer to member, so one loop can read or write any row through g_setup.*setting without a
  // switch over the index.
  int32_t Setup::* setting;
  Listing listing;
  // Start and reset values can differ: FlashEraseModeIndex starts at 0 but resets to 1, and
  // VerifyModeIndex starts at 0 but resets to 2.
  int32_t start;
  // When false, Api_Setup_Reset keeps the current value and the reset column is not read;
  // PowerVccIndex, for one, survives a reset.
  bool resets;
  int32_t reset;
};

// 0x3FFFF is 262143, the last address of a 256 KiB range. It is an inclusive end, so a start of 0
// with a stop of kTop covers the whole range.
constexpr int32_t kTop = 0x3FFFF;

// clang-format off
const SettingRow kSettings[] = {
  {1,  "DeviceTypeIndex",      &Setup::SelectedProcessorIndex,  Listing::kDecimal, 0,  true, 0},
  {2,  "PowerTargetEn",        &Setup::PowerFromPODEnable,      Listing::kDecimal, 0,  true, 0},
  {3,  "SpeedIndex",           &Setup::SoCSpeedIndex,           Listing::kDecimal, 0,  false, 0},
  {4,  "ResetTimeIndex",       &Setup::ResetTimeIndex,          Listing::kDecimal, 0,  true, 0},
  {5,  "CustomResetPulseTime", &Setup::ResetPulseTime,          Listing::kDecimal, 10, false, 0},
  {6,  "CustomResetIdleTime",  &Setup::ResetIdleTime,           Listing::kDecimal, 10, false, 0},
  {7,  "CustomResetVccTime",   &Setup::VccAsResetOffTime,       Listing::kDecimal, 50, false, 0},
  {8,  "ApplicationStartIndex", &Setup::ApplicationStartEnable, Listing::kDecimal, 0,  true, 0},
  {9,  "ApplProgramRunTime",   &Setup::ApplProgramRunTime,      Listing::kDecimal, 0,  false, 0},
  {10, "FlashEraseModeIndex",  &Setup::FlashEraseModeIndex,     Listing::kDecimal, 0,  true, 1},
  {11, "FlashReadModeIndex",   &Setup::FlashReadModeIndex,      Listing::kDecimal, 0,  true, 0},
  {12, "Flash_Lock_Bits",      &Setup::FlashLockProtectionBits, Listing::kByte,    0,  false, 0},
  {13, "UnblockDebugEn",       &Setup::UnblockDebugEn,          Listing::kDecimal, 0,  true, 0},
  {14, "Lock_Bits_En",         &Setup::LockSecurityBitsEnable,  Listing::kDecimal, 0,  false, 0},
  {15, "VerifyModeIndex",      &Setup::VerifyModeIndex,         Listing::kDecimal, 0,  true, 2},
  {16, "IEEE_Addr_Mode_Index", &Setup::IEEEAddressOption,       Listing::kDecimal, 0,  false, 0},
  {17, "Man_IEEE_Addr_Index",  &Setup::ManualIEEEAddressOption, Listing::kDecimal, 0,  false, 0},
  {18, "BeepEnable",           &Setup::BeepOkEnable,            Listing::kDecimal, 0,  false, 0},
  {19, "PowerVccIndex",        &Setup::VccIndex,                Listing::kDecimal, 5,  false, 0},
  {20, "TargetsEnableMask",    &Setup::TargetsEnableMask,       Listing::kByte,    63, true, 63},
  {21, "RetainDataBlockEn",    &Setup::RetainFlashDataEn,       Listing::kDecimal, 0,  true, 0},
  {22, "Retain_Start_Addr",    &Setup::RetainStartAddr,         Listing::kAddress, 0,  true, 0},
  {23, "Retain_Stop_Addr",     &Setup::RetainStopAddr,          Listing::kAddress, 0,  true, 0},
  {24, "EraseDefBlock1_En",    &Setup::EraseDefMainMemEn1,      Listing::kDecimal, 0,  false, 0},
  {25, "EraseDef1_Start_Addr", &Setup::EraseFlashStart1,        Listing::kAddress, 0,  true, 0},
  {26, "EraseDef1_Stop_Addr",  &Setup::EraseFlashStop1,         Listing::kAddress, 0,  true, kTop},
  {27, "EraseDefBlock2_En",    &Setup::EraseDefMainMemEn2,      Listing::kDecimal, 0,  false, 0},
  {28, "EraseDef2_Start_Addr", &Setup::EraseFlashStart2,        Listing::kAddress, 0,  true, 0},
  {29, "EraseDef2_Stop_Addr",  &Setup::EraseFlashStop2,         Listing::kAddress, 0,  true, kTop},
  {30, "EraseDefBlock3_En",    &Setup::EraseDefMainMemEn3,      Listing::kDecimal, 0,  false, 0},
  {31, "EraseDef3_Start_Addr", &Setup::EraseFlashStart3,        Listing::kAddress, 0,  true, 0},
  {32, "EraseDef3_Stop_Addr",  &Setup::EraseFlashStop3,         Listing::kAddress, 0,  true, kTop},
  {33, "EraseDefBlock4_En",    &Setup::EraseDefMainMemEn4,      Listing::kDecimal, 0,  false, 0},
  {34, "EraseDef4_Start_Addr", &Setup::EraseFlashStart4,        Listing::kAddress, 0,  true, 0},
  {35, "EraseDef4_Stop_Addr",  &Setup::EraseFlashStop4,         Listing::kAddress, 0,  true, kTop},
  {36, "Read_DefBlock1_En",    &Setup::ReadDefMainMemEn1,       Listing::kDecimal, 0,  false, 0},
  {37, "Read_Def1_Start_Addr", &Setup::ReadStartAddr1,          Listing::kAddress, 0,  true, 0},
  {38, "Read_Def1_Stop_Addr",  &Setup::ReadStopAddr1,           Listing::kAddress, 0,  true, kTop},
  {39, "Read_DefBlock2_En",    &Setup::ReadDefMainMemEn2,       Listing::kDecimal, 0,  false, 0},
  {40, "Read_Def2_Start_Addr", &Setup::ReadStartAddr2,          Listing::kAddress, 0,  true, 0},
  {41, "Read_Def2_Stop_Addr",  &Setup::ReadStopAddr2,           Listing::kAddress, 0,  true, kTop},
  {42, "Read_DefBlock3_En",    &Setup::ReadDefMainMemEn3,       Listing::kDecimal, 0,  false, 0},
  {43, "Read_Def3_Start_Addr", &Setup::ReadStartAddr3,          Listing::kAddress, 0,  true, 0},
  {44, "Read_Def3_Stop_Addr",  &Setup::ReadStopAddr3,           Listing::kAddress, 0,  true, kTop},
  {45, "Read_DefBlock4_En",    &Setup::ReadDefMainMemEn4,       Listing::kDecimal, 0,  false, 0},
  {46, "Read_Def4_Start_Addr", &Setup::ReadStartAddr4,          Listing::kAddress, 0,  true, 0},
  {47, "Read_Def4_Stop_Addr",  &Setup::ReadStopAddr4,           Listing::kAddress, 0,  true, kTop},
  {48, nullptr,                &Setup::IEEEAddrLocation,        Listing::kNone,    0,  false, 0},
  {49, nullptr,                &Setup::IEEEAddr_Sel,            Listing::kNone,    0,  false, 0},
  {50, nullptr,                &Setup::IEEEAddrLSBfirst,        Listing::kNone,    1,  false, 0},
  {51, nullptr,                &Setup::BankedPlacementCode,     Listing::kNone,    0,  false, 0},
  {52, nullptr,                &Setup::LockBitsFromCodeEnable,  Listing::kNone,    1,  false, 0},
  {53, nullptr, &Setup::LockBitsPage7_0,     Listing::kNone, 0, false, 0},
  {54, nullptr, &Setup::LockBitsPage15_8,    Listing::kNone, 0, false, 0},
  {55, nullptr, &Setup::LockBitsPage23_16,   Listing::kNone, 0, false, 0},
  {56, nullptr, &Setup::LockBitsPage31_24,   Listing::kNone, 0, false, 0},
  {57, nullptr, &Setup::LockBitsPage39_32,   Listing::kNone, 0, false, 0},
  {58, nullptr, &Setup::LockBitsPage47_40,   Listing::kNone, 0, false, 0},
  {59, nullptr, &Setup::LockBitsPage55_48,   Listing::kNone, 0, false, 0},
  {60, nullptr, &Setup::LockBitsPage63_56,   Listing::kNone, 0, false, 0},
  {61, nullptr, &Setup::LockBitsPage71_64,   Listing::kNone, 0, false, 0},
  {62, nullptr, &Setup::LockBitsPage79_72,   Listing::kNone, 0, false, 0},
  {63, nullptr, &Setup::LockBitsPage87_80,   Listing::kNone, 0, false, 0},
  {64, nullptr, &Setup::LockBitsPage95_88,   Listing::kNone, 0, false, 0},
  {65, nullptr, &Setup::LockBitsPage103_96,  Listing::kNone, 0, false, 0},
  {66, nullptr, &Setup::LockBitsPage111_104, Listing::kNone, 0, false, 0},
  {67, nullptr, &Setup::LockBitsPage119_112, Listing::kNone, 0, false, 0},
  {68, nullptr, &Setup::LockBitsPage127_120, Listing::kNone, 0, false, 0},
};
// clang-format on
static_assert(std::size(kSettings) == kApiLastIndex);

// F_DispSetup's order: PowerVccIndex after PowerTargetEn, TargetsEnableMask
// after BeepEnable, then the ranges in index order.
constexpr std::array<int32_t, 47> kListingOrder = {
    1,  2,  19, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
    17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
    35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

// The one index whose validity depends on the edition; see Known.
constexpr int32_t kTargetsMaskIndex = 20;

// Field k belongs to setting index k + 1, so PowerVccIndex (19) sits in g_block[18]. Api_Block
// hands out a pointer to this array.
std::array<int32_t, kApiBlockFields> g_block{};

// Every access by index passes this test before kSettings is touched, which keeps index - 1 within
// the table. Without the gang edition, index 20 counts as unknown although its row exists.
bool Known(int32_t index) {
  if (index < 1 || index > kApiLastIndex) return false;
  return index != kTargetsMaskIndex || Api_Edition().gang;
}

// Has to follow each change of TargetsEnableMask, since the gang state takes the mask over at this
// call. In the single edition it does nothing.
void Follow_Target_Mask() {
  if (Api_Edition().gang) {
    Gang_State_Take_Enable_Mask();
  }
}

// `line` without its leading blanks, tabs, ',' and '=' and its trailing
// line ends, into `out`.
void Trim_Left(std::string_view line, std::string& out) {
  // For example " ,=VccIndex=5\r" becomes "VccIndex=5". A line of nothing but these characters
  // comes out empty, and the loader skips it. Blanks before the line end stay.
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '=')) {
    ++i;
  }
  line.remove_prefix(i);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // The copy gives the parsers a null-terminated string, which a view into the middle of the file
  // text cannot offer. The caller reuses one string for all lines, saving allocations.
  out.assign(line);
}

// The whole of the file `name` into `text`; false when it cannot be opened.
// A read that fails ends the text there, as it ends a stream's lines (a
// folder opens and reads as empty).
bool Read_Whole_File(const std::string& name, std::string& text) {
  // The close-on-exec flag keeps the descriptor from leaking into a program the host process may
  // start meanwhile.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any byte arrived; taking that as the end would cut the
    // file short.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Appends without clearing, so the caller passes an empty string. The explicit length keeps
    // zero bytes in the text.
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool Starts_With_No_Case(std::string_view text, std::string_view prefix) {
  // Guards the loop below, which indexes text up to the length of the prefix.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // toupper is defined for unsigned char values and EOF; a plain char above 0x7F could arrive
    // negative.
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// "folder/name.ext" split at the last '/' (or '\'), the folder keeping it.
void Take_Code_File_Line(const std::string& line) {
  // Without a value on the line, the folder and name found so far stay as they are.
  std::optional<std::string> rest = Setup_Line_Rest(line.c_str());
  if (!rest) return;
  std::string path = *rest;
  while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
  // Backslashes are turned first, so that a single search finds the last separator in either
  // style. "C:\fw\app.hex" becomes "C:/fw/app.hex", which splits into "C:/fw/" and "app.hex".
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const size_t slash = path.rfind('/');
  // A path without a separator leaves the folder empty, and Api_Load_Setup_File then reads no code
  // file.
  g_apiCodeFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  g_apiCodeName = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// clang-format off
#define API_INT_KEYS_HEAD                                      \
  {"SelectedProcessorIndex", &Setup::SelectedProcessorIndex, kApiLastDeviceIndex, 0}, \
  {"PowerFromPODEnable", &Setup::PowerFromPODEnable, 1, 0},          \
  {"SoCSpeedIndex", &Setup::SoCSpeedIndex, 2, 0},                    \
  {"ResetTimeIndex", &Setup::ResetTimeIndex, 5, 0},                  \
  {"ResetPulseTime", &Setup::ResetPulseTime, 1000, 10},              \
  {"ResetIdleTime", &Setup::ResetIdleTime, 2000, 10},                \
  {"VccAsResetOffTime", &Setup::VccAsResetOffTime, 5000, 50},        \
  {"ApplProgramRunTime", &Setup::ApplProgramRunTime, 120, 0},        \
  {"FlashEraseModeIndex", &Setup::FlashEraseModeIndex, 3, 0},        \
  {"FlashReadModeIndex", &Setup::FlashReadModeIndex, 3, 0},          \
  {"FlashLockProtectionBits", &Setup::FlashLockProtectionBits, 31, 0}, \
  {"RetainFlashDataEn", &Setup::RetainFlashDataEn, 1, 0},            \
  {"ReadDefMainMemEn1", &Setup::ReadDefMainMemEn1, 1, 0},            \
  {"ReadDefMainMemEn2", &Setup::ReadDefMainMemEn2, 1, 0},            \
  {"ReadDefMainMemEn3", &Setup::ReadDefMainMemEn3, 1, 0},            \
  {"ReadDefMainMemEn4", &Setup::ReadDefMainMemEn4, 1, 0},            \
  {"EraseDefMainMemEn1", &Setup::EraseDefMainMemEn1, 1, 0},          \
  {"EraseDefMainMemEn2", &Setup::EraseDefMainMemEn2, 1, 0},          \
  {"EraseDefMainMemEn3", &Setup::EraseDefMainMemEn3, 1, 0},          \
  {"EraseDefMainMemEn4", &Setup::EraseDefMainMemEn4, 1, 0},          \
  {"UnblockDebugEn", &Setup::UnblockDebugEn, 1, 0},                  \
  {"VerifyModeIndex", &Setup::VerifyModeIndex, 2, 0},                \
  {"IEEEAddressOption", &Setup::IEEEAddressOption, 6, 0},            \
  {"IEEEAddr_Sel", &Setup::IEEEAddr_Sel, 1, 0},                      \
  {"IEEEAddrLSBfirst", &Setup::IEEEAddrLSBfirst, 1, 1},              \
  {"ManualIEEEAddressOption", &Setup::ManualIEEEAddressOption, 3, 0}, \
  {"SerializationEnable", &Setup::SerializationEnable, 1, 0},        \
  {"SNDispFormatIndex", &Setup::SNDispFormatIndex, 7, 0},            \
  {"SNMemFormatIndex", &Setup::SNMemFormatIndex, 4, 1},              \
  {"ModelTextEnable", &Setup::ModelTextEnable, 1, 0},                \
  {"ModelTextSize", &Setup::ModelTextSize, 32, 2},                   \
  {"LockSecurityBitsEnable", &Setup::LockSecurityBitsEnable, 1, 0}

// The shared keys are cut into three pieces because the editions insert their own rows between
// them. No piece ends with a comma; the table that uses it adds one.
#define API_INT_KEYS_TAIL                                     \
  {"SNInfoMode", &Setup::SNInfoMode, 15, 0},                         \
  {"SNExistWarnEn", &Setup::SNExistWarnEn, 1, 0},                    \
  {"RemoveCodefromSNlocationEn", &Setup::RemoveCodefromSNlocationEn, 1, 0}, \
  {"IEEEInfoMode", &Setup::IEEEInfoMode, 15, 0},                     \
  {"CodeFileReload", &Setup::CodeFileReload, 1, 0}

#define API_INT_KEYS_END                                      \
  {"BankedPlacementCode", &Setup::BankedPlacementCode, 1, 0},        \
  {"Custom_SN_size", &Setup::Custom_SN_size, 256, 0},                \
  {"BarCodeReaderEnable", &Setup::BarCodeReaderEnable, 1, 0},        \
  {"BarCodeAutoStartEnable", &Setup::BarCodeAutoStartEnable, 1, 0},  \
  {"PostAmbleIndex", &Setup::PostAmbleIndex, 100, 0},                \
  {"BeepOkEnable", &Setup::BeepOkEnable, 1, 0},                      \
  {"VccIndex", &Setup::VccIndex, 7, 5}

// Has no keys for the lock bit pages or LockBitsFromCodeEnable, though indexes 52 to 68 still
// reach those settings in this edition. The row with a null name closes the table, so new rows go
// above it.
const SetupIntKeyRow kApiGangIntKeys[] = {
  API_INT_KEYS_HEAD,
  {"ApplicationStartEnable", &Setup::ApplicationStartEnable, 3, 0},
  API_INT_KEYS_TAIL,
  {"SNFileReloadEn", &Setup::SNFileReloadEn, 1, 0},
  API_INT_KEYS_END,
  {"TargetsEnableMask", &Setup::TargetsEnableMask, 63, 63},
  {"ReportHistory", &Setup::ReportHistory, 1, 0},
  {nullptr, nullptr, 0, 0},
};

// Carries the lock bit page keys, while TargetsEnableMask and SNFileReloadEn have no row. This
// agrees with Known, which refuses the mask's index outside the gang edition.
const SetupIntKeyRow kApiSingleIntKeys[] = {
  API_INT_KEYS_HEAD,
  {"LockBitsPage7_0", &Setup::LockBitsPage7_0, 255, 0},
  {"LockBitsPage15_8", &Setup::LockBitsPage15_8, 255, 0},
  {"LockBitsPage23_16", &Setup::LockBitsPage23_16, 255, 0},
  {"LockBitsPage31_24", &Setup::LockBitsPage31_24, 255, 0},
  {"LockBitsPage39_32", &Setup::LockBitsPage39_32, 255, 0},
  {"LockBitsPage47_40", &Setup::LockBitsPage47_40, 255, 0},
  {"LockBitsPage55_48", &Setup::LockBitsPage55_48, 255, 0},
  {"LockBitsPage63_56", &Setup::LockBitsPage63_56, 255, 0},
  {"LockBitsPage71_64", &Setup::LockBitsPage71_64, 255, 0},
  {"LockBitsPage79_72", &Setup::LockBitsPage79_72, 255, 0},
  {"LockBitsPage87_80", &Setup::LockBitsPage87_80, 255, 0},
  {"LockBitsPage95_88", &Setup::LockBitsPage95_88, 255, 0},
  {"LockBitsPage103_96", &Setup::LockBitsPage103_96, 255, 0},
  {"LockBitsPage111_104", &Setup::LockBitsPage111_104, 255, 0},
  {"LockBitsPage119_112", &Setup::LockBitsPage119_112, 255, 0},
  {"LockBitsPage127_120", &Setup::LockBitsPage127_120, 255, 0},
  {"LockBitsFromCodeEnable", &Setup::LockBitsFromCodeEnable, 1, 1},
  {"ApplicationStartEnable", &Setup::ApplicationStartEnable, 3, 0},
  API_INT_KEYS_TAIL,
  API_INT_KEYS_END,
  {"ReportHistory", &Setup::ReportHistory, 1, 0},
  {nullptr, nullptr, 0, 0},
};

// The last column matches the reset values in kSettings for the address ranges: the erase and read
// stops have kTop, while RetainStopAddr has 0. A change to one table should be carried over to the
// other.
const SetupHexKeyRow kApiHexKeys[] = {
  {"EraseFlashStart1", &Setup::EraseFlashStart1, 0, kTop, 0},
  {"EraseFlashStart2", &Setup::EraseFlashStart2, 0, kTop, 0},
  {"EraseFlashStart3", &Setup::EraseFlashStart3, 0, kTop, 0},
  {"EraseFlashStart4", &Setup::EraseFlashStart4, 0, kTop, 0},
  {"EraseFlashStop1", &Setup::EraseFlashStop1, 0, kTop, kTop},
  {"EraseFlashStop2", &Setup::EraseFlashStop2, 0, kTop, kTop},
  {"EraseFlashStop3", &Setup::EraseFlashStop3, 0, kTop, kTop},
  {"EraseFlashStop4", &Setup::EraseFlashStop4, 0, kTop, kTop},
  {"ReadStartAddr1", &Setup::ReadStartAddr1, 0, kTop, 0},
  {"ReadStartAddr2", &Setup::ReadStartAddr2, 0, kTop, 0},
  {"ReadStartAddr3", &Setup::ReadStartAddr3, 0, kTop, 0},
  {"ReadStartAddr4", &Setup::ReadStartAddr4, 0, kTop, 0},
  {"ReadStopAddr1", &Setup::ReadStopAddr1, 0, kTop, kTop},
  {"ReadStopAddr2", &Setup::ReadStopAddr2, 0, kTop, kTop},
  {"ReadStopAddr3", &Setup::ReadStopAddr3, 0, kTop, kTop},
  {"ReadStopAddr4", &Setup::ReadStopAddr4, 0, kTop, kTop},
  {"RetainStartAddr", &Setup::RetainStartAddr, 0, kTop, 0},
  {"RetainStopAddr", &Setup::RetainStopAddr, 0, kTop, 0},
  {"SNStartAddress", &Setup::SNStartAddress, 0, kTop, 0},
  {"ModelTextStartAddr", &Setup::ModelTextStartAddr, 0, kTop, 0},
  {"Starting_SN", &Setup::Starting_SN, 0, 99999999, 0},
  {"SN_increment", &Setup::SN_increment, 1, 1000, 1},
  {"IEEEAddrLocation", &Setup::IEEEAddrLocation, 0, kTop, 0},
  {nullptr, nullptr, 0, 0, 0},
};
// clang-format on

int32_t* Api_Setting(int32_t index) {
  // The pointer leads into the live g_setup, and a write through it skips the work of
  // Api_Block_Apply, such as the supply check and the device choice. Callers must test for null,
  // which stands for an unknown index.
  return Known(index) ? &(g_setup.*kSettings[index - 1].setting) : nullptr;
}

// Writes every row, whatever the edition, unlike the reset. g_block is only zeroed here, so it
// does not show the start values until the next Api_Block_Fill.
void Api_Setup_Start_Values() {
  for (const SettingRow& row : kSettings) g_setup.*row.setting = row.start;
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  // Comes after the loop because it needs the fresh VccIndex: the start value 5 gives 2200 + 200 *
  // 5 = 3200 mV.
  g_setup.Vcc_in_mV = 2200 + 200 * g_setup.VccIndex;
  g_block.fill(0);
  Follow_Target_Mask();
}

// Returns part of the setup to its reset values, drops the report text and marks the code as not
// loaded. g_block is left alone, and so is the supply: a target that is powered stays powered, and
// the next Api_Block_Apply judges it by the setting of the previous apply.
void Api_Setup_Reset() {
  Api_Report_Clear();
  g_code.loaded = 0;
  Code_Build_Page_Table();
  for (const SettingRow& row : kSettings) {
    if (row.resets) g_setup.*row.setting = row.reset;
  }
  // These fields have no index in kSettings, so the loop cannot reach them.
  g_setup.SNMemFormatIndex = 1;
  g_setup.ModelTextSize = 2;
  g_setup.SerializationEnable = 0;
  g_setup.SNDispFormatIndex = 0;
  g_setup.ModelTextEnable = 0;
  g_setup.SNStartAddress = 0;
  g_setup.ModelTextStartAddr = 0;
  g_setup.Starting_SN = 0;
  g_setup.SNInfoMode = 0;
  g_setup.IEEEInfoMode = 0;
  Follow_Target_Mask();
}

// Out of line, so that the fuzz build can leave this walk over the whole
// table without coverage hooks (cmake/fuzz_coverage_ignore.txt).
[[gnu::noinline]] void Api_Block_Fill() {
  for (int32_t k = 0; k < kApiIndexedFields; ++k) {
    // An unknown index leaves its field as it was: in the single edition g_block[19] keeps what
    // the last apply stored, or the 0 of the start values.
    if (Known(k + 1)) g_block[k] = g_setup.*kSettings[k].setting;
  }
}

// Takes kApiBlockFields integers and always returns 1. The values enter g_setup as given, so
// callers settle ranges beforehand. Serialization and model text are switched off by each apply,
// even one that comes from a change to a single setting.
int32_t Api_Block_Apply(const int32_t* fields) {
  // Whether a supply that is on came from the adapter: it was switched on
  // under the PowerFromPODEnable of the last apply (a reset in between
  // does not change that).
  static int32_t appliedFromAdapter = -1;
  // Must be worked out before the loop below overwrites PowerFromPODEnable. The value -1 means no
  // apply has happened yet, and the current setting then decides.
  const bool adapterSupply =
      (appliedFromAdapter < 0 ? g_setup.PowerFromPODEnable : appliedFromAdapter) != 0;
  // Keeps all fields, including those that do not reach g_setup because their index is unknown in
  // this edition.
  std::copy(fields, fields + kApiBlockFields, g_block.begin());
  for (int32_t k = 0; k < kApiIndexedFields; ++k) {
    if (Known(k + 1)) g_setup.*kSettings[k].setting = g_block[k];
  }
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  // The adapter no longer feeds the target: its supply goes off.
  if (adapterSupply && g_setup.PowerFromPODEnable == 0 && g_targetSupplyOn != 0 &&
      g_link.openFlag != 0) {
    // Reached, for example, when the last apply had PowerFromPODEnable 1 and this one brings 0
    // while the supply is on and the link is open. With 0 both times the supply is not the
    // adapter's and is left alone.
    Tgt_Power(0);
  }
  // Recorded after the supply check, which needs the previous value.
  appliedFromAdapter = g_setup.PowerFromPODEnable;
  Follow_Target_Mask();
  // The loaded device row takes effect now, for the direct exports too.
  Api_Select_Device();
  return 1;
}

// The pointer stays valid for the life of the library, but its contents change with each fill or
// apply; a caller that needs a snapshot copies it.
const int32_t* Api_Block() { return g_block.data(); }

// Changes one setting, yet runs a complete apply with all its side effects. Returns 0 for an
// unknown index, with nothing changed, and 1 otherwise.
int32_t Api_Set_Config(int32_t index, int32_t value) {
  int32_t* setting = Api_Setting(index);
  if (setting == nullptr) return 0;
  // Bit 0 alone counts for these two, so 3 is stored as 1 and 2 as 0. The lock bit pages from 53
  // on keep their low byte: 0x1FF becomes 0xFF.
  if (index == 51 || index == 52) {
    value &= 1;
  } else if (index >= 53) {
    value &= 0xFF;
  }
  *setting = value;
  // Needed before the apply: g_block may be older than g_setup, for instance after a setup file
  // was loaded, and applying it unfilled would undo the newer settings along with this one.
  Api_Block_Fill();
  return Api_Block_Apply(g_block.data());
}

// A result of 0 is ambiguous, being both a possible value and the answer for an unknown index. The
// block is refreshed in either case.
int32_t Api_Get_Config(int32_t index) {
  Api_Block_Fill();
  const int32_t* setting = Api_Setting(index);
  return setting == nullptr ? 0 : *setting;
}

void Api_Display_Setup() {
  Api_Block_Fill();
  // Lists indexes 1 to 47, whose rows all have labels; a std::string must not be built from the
  // null labels of the rows after them.
  for (int32_t index : kListingOrder) {
    if (!Known(index)) continue;
    const SettingRow& row = kSettings[index - 1];
    std::string label = row.label;
    // Pads with '_' to 22 characters so the values line up. The longest label,
    // ApplicationStartIndex, has 21; one longer than 22 would be cut.
    label.resize(22, '_');
    char value[32];
    switch (row.listing) {
      case Listing::kByte:
        // At least two hex digits: a mask of 63 prints as 0x3F, and 0 as 0x00.
        std::snprintf(value, sizeof value, "0x%2.2X", static_cast<unsigned>(g_setup.*row.setting));
        break;
      case Listing::kAddress:
        // Four digits is the minimum, not a limit: 0 prints as 0x0000 and kTop as 0x3FFFF.
        std::snprintf(value, sizeof value, "0x%4.4X", static_cast<unsigned>(g_setup.*row.setting));
        break;
      default:
        // Right-aligned in two columns, so 5 prints as " 5" and 50 as "50".
        std::snprintf(value, sizeof value, "%2.1d", g_setup.*row.setting);
        break;
    }
    Api_Report_Append(label + "\t " + value + "\r\n");
  }
}

// Returns 1 when the file was read and 8 when it could not be opened. A failed open leaves the
// code images and the remembered code file name in place, but the range checks and the mask update
// at the end still run. g_block is not refreshed here.
int32_t Api_Load_Setup_File(const std::string& name, int32_t flags) {
  int32_t result = 1;
  std::string text;
  if (!Read_Whole_File(name, text)) {
    Api_Report_Append("Setup File Open error\r\n");
    Api_Report_Append(" ");
    Api_Report_Append(name);
    Api_Report_Append("\r\n");
    result = 8;
  } else {
    // Cleared once the setup file is in hand, so code loaded earlier does not outlive the setup it
    // belonged to.
    Code_Clear_Main_Image();
    Code_Clear_Write_Image();
    g_code.loaded = 0;
    g_apiCodeFolder.clear();
    g_apiCodeName.clear();
    // The edition's tables never change: lines are matched through their index.
    static const bool indexed = (Setup_Keep_Key_Index(Api_Edition().keys), true);
    (void)indexed;
    // Line by line, each ended by LF; a last line without one counts when
    // it holds something.
    std::string line;
    // For "A=1\nB=2" the lines start at 0 and 4; the second has no LF, so its end is the text size
    // 7, and start becomes 8, which stops the loop. An empty file runs no pass.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      Trim_Left(std::string_view(text).substr(start, end - start), line);
      start = end + 1;
      // The trim came first, so an indented ';' line is a comment too.
      if (line.empty() || line[0] == ';') continue;
      // Without the flag, such a line goes on to the key parser like any other. If several lines
      // name a code file, the last one with a value wins.
      if ((flags & kApiLoadCodeFile) != 0 && Starts_With_No_Case(line, "CodeFileName")) {
        Take_Code_File_Line(line);
        continue;
      }
      Setup_Note_Clamped(name, Setup_Parse_Key_Line(line.c_str(), Api_Edition().keys));
    }
    // Waits until all lines are in, so the result does not hang on the order of keys in the file.
    Setup_Vcc_Agree(Api_Edition().keys);
  }
  if (g_setup.SelectedProcessorIndex > kApiLastDeviceIndex) g_setup.SelectedProcessorIndex = 0;
  // An erase range beyond the flash falls back to its widest bound: a start of 0x40000 becomes 0,
  // and a stop of 0x40000 becomes 0x3FFFF.
  for (int32_t* start : {&g_setup.EraseFlashStart1, &g_setup.EraseFlashStart2,
                         &g_setup.EraseFlashStart3, &g_setup.EraseFlashStart4}) {
    if (*start > kTop) *start = 0;
  }
  for (int32_t* stop : {&g_setup.EraseFlashStop1, &g_setup.EraseFlashStop2,
                        &g_setup.EraseFlashStop3, &g_setup.EraseFlashStop4}) {
    if (*stop > kTop) *stop = kTop;
  }
  // The code file that a CodeFileName line named is read as
  // F_ReadCodeFile reads it, report lines included.
  if (result == 1 && (flags & kApiLoadCodeFile) != 0 && !g_apiCodeFolder.empty() &&
      !g_apiCodeName.empty()) {
    const std::string path = g_apiCodeFolder + g_apiCodeName;
    // Runs after the settings are final. Its outcome does not alter the value returned here, which
    // speaks for the setup file alone.
    F_ReadCodeFile(0, path.c_str());
  }
  // Keeps six bits, one per target, so 0xFF becomes 0x3F. It has to precede the hand-over to the
  // gang state on the next line.
  g_setup.TargetsEnableMask &= 0x3F;
  Follow_Target_Mask();
  return result;
}
