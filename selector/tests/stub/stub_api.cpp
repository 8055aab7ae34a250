// An API library for the selector's tests: it records every call it gets
// ("name(arguments)" lines) and answers what the test set for its copy.
// Each loaded copy has its own record; a test reaches a copy's controls
// through the copy's file (dlopen with RTLD_NOLOAD). The adapters it sees
// are the serial numbers in the environment variable YQD_STUB_BUS
// (comma-separated, position 1 first; 0 for a position that does not
// answer); YQD_STUB_COUNT, when set, is its answer for position 0.
#include <pthread.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "apilib/include/yqd_string.h"
#include "platform/os/clock.h"

// Works from file-level state, so each loaded copy has its own log, settings, selected position
// and report. An API call first appends its line to the log, then answers from the result map, the
// environment or a stored value. The Stub_ exports write and read that same state from the test's
// side, and clearing the log leaves the rest as it was. Exports use C linkage and default
// visibility so that dlsym finds them under their plain names.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_log;
std::map<std::string, int32_t> g_results;  // by function name; 1 when unset
std::map<int32_t, int32_t> g_config;
std::string g_report;
std::string g_directory = "(none)";
int32_t g_position = 0;
// Slots 1 to 6 belong to the gang build's targets; the single build uses only slot 0.
uint64_t g_ieee[7];
uint64_t g_delayUs = 0;
uint64_t g_callThread = 0;
uint64_t g_callStartUs = 0;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A record longer than 1199 characters is cut, but it still ends its line because the newline is
// appended separately.
void Log(const char* format, ...) {
  char line[1200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_log += line;
  g_log += '\n';
}

int32_t Result(const char* name) {
  const auto it = g_results.find(name);
  return it == g_results.end() ? 1 : it->second;
}

// Walks the list from position 1, and a position past its end gives 0. With "101,0,103", position
// 2 gives 0, position 3 gives 103 and position 4 gives 0.
int32_t Serial_At(int32_t position) {
  const char* bus = std::getenv("YQD_STUB_BUS");
  if (bus == nullptr || position < 1) return 0;
  for (int32_t p = 1; *bus != 0; ++p) {
    char* end = nullptr;
    const long serial = std::strtol(bus, &end, 10);
    if (p == position) return static_cast<int32_t>(serial);
    bus = *end == ',' ? end + 1 : end;
  }
  return 0;
}

// A long operation: takes the time the test set, on the caller's line.
int32_t Long_Operation(const char* name) {
  // Thread and start time are stored before the delay, so they describe when the call arrived, not
  // when it finished.
  g_callThread = static_cast<uint64_t>(pthread_self());
  g_callStartUs = platform::os::CurrentClock().NowUs();
  if (g_delayUs != 0) platform::os::CurrentClock().DelayUs(g_delayUs);
  return Result(name);
}

}  // namespace

// ---- controls --------------------------------------------------------------------

STUB_EXPORT void Stub_Set_Result(const char* name, int32_t value) { g_results[name] = value; }
STUB_EXPORT void Stub_Set_Delay_Us(uint64_t us) { g_delayUs = us; }
// The pointer goes into the live log, so a caller must copy the text before the next recorded call
// or a clear.
STUB_EXPORT const char* Stub_Log() { return g_log.c_str(); }
STUB_EXPORT void Stub_Clear_Log() { g_log.clear(); }
STUB_EXPORT const char* Stub_Directory() { return g_directory.c_str(); }
STUB_EXPORT int32_t Stub_Position() { return g_position; }
STUB_EXPORT uint64_t Stub_Call_Thread() { return g_callThread; }
STUB_EXPORT uint64_t Stub_Call_Start_Us() { return g_callStartUs; }

// ---- the API -------------------------------------------------------------------------

STUB_EXPORT int32_t F_DLLTypeVer(void) {
  Log("F_DLLTypeVer()");
  // Differs from both typeVersion values in the harness, so this answer can be told from those.
  return 0x7777;
}

STUB_EXPORT int32_t F_Check_YQD_access(int32_t position) {
  Log("F_Check_YQD_access(%d)", position);
  // Position 0 asks for the count and leaves the selected position alone.
  if (position == 0) {
    const char* count = std::getenv("YQD_STUB_COUNT");
    return count == nullptr ? 0 : std::atoi(count);
  }
  const int32_t serial = Serial_At(position);
  // A position that does not answer keeps the earlier selection, which F_Get_YQD_SN goes on
  // reporting.
  if (serial != 0) g_position = position;
  return serial;
}

STUB_EXPORT int32_t F_Get_YQD_SN(void) {
  Log("F_Get_YQD_SN()");
  return Serial_At(g_position);
}

STUB_EXPORT int32_t F_Initialization(void) {
  Log("F_Initialization()");
  return Long_Operation("F_Initialization");
}

STUB_EXPORT int32_t F_AutoProgram(int32_t mode) {
  Log("F_AutoProgram(%d)", mode);
  return Long_Operation("F_AutoProgram");
}

STUB_EXPORT int32_t F_Memory_Erase(int32_t mode) {
  Log("F_Memory_Erase(%d)", mode);
  return Long_Operation("F_Memory_Erase");
}

STUB_EXPORT int32_t F_Close_All(void) {
  Log("F_Close_All()");
  return Result("F_Close_All");
}

STUB_EXPORT int32_t F_SetConfig(int32_t index, int32_t value) {
  Log("F_SetConfig(%d,%d)", index, value);
  // Stored even when the test has set a failure result, so F_GetConfig still returns the value.
  g_config[index] = value;
  return Result("F_SetConfig");
}

STUB_EXPORT int32_t F_GetConfig(int32_t index) {
  Log("F_GetConfig(%d)", index);
  const auto it = g_config.find(index);
  return it == g_config.end() ? 0 : it->second;
}

struct StubSetupBlock {
  int32_t f[63];
};

STUB_EXPORT int32_t F_ConfigSetup(StubSetupBlock block) {
  // Logging the first and last of the 63 fields shows whether the block, passed by value, arrived
  // whole.
  Log("F_ConfigSetup(%d,%d)", block.f[0], block.f[62]);
  return Result("F_ConfigSetup");
}

STUB_EXPORT int32_t F_ReadCodeFile(int32_t format, const char* name) {
  Log("F_ReadCodeFile(%d,%s)", format, name);
  return Result("F_ReadCodeFile");
}

STUB_EXPORT int32_t F_ConfigFileLoad(const char* name) {
  Log("F_ConfigFileLoad(%s)", name);
  return Result("F_ConfigFileLoad");
}

STUB_EXPORT int32_t F_ReportMessage(char* text) {
  Log("F_ReportMessage()");
  std::snprintf(text, 1999, "%s", g_report.c_str());
  // Reading consumes the report: a second call gives an empty text. F_GetReportMessageChar leaves
  // it in place.
  g_report.clear();
  return 1;
}

STUB_EXPORT uint8_t F_GetReportMessageChar(int32_t index) {
  Log("F_GetReportMessageChar(%d)", index);
  return static_cast<uint8_t>(index < static_cast<int32_t>(g_report.size()) ? g_report[index] : 0);
}

STUB_EXPORT void Stub_Set_Report(const char* text) { g_report = text; }

STUB_EXPORT void F_API_DLL_Directory(YqdString directory) {
  // The text is copied before the string is released below; the log line then uses the copy.
  g_directory = YqdString_Text(directory);
  Log("F_API_DLL_Directory(%s)", g_directory.c_str());
  YqdString_Release(directory);
}

STUB_EXPORT int32_t F_Get_YQD_Label(int32_t which, char* text) {
  Log("F_Get_YQD_Label(%d)", which);
  std::snprintf(text, 16, "label");
  return 1;
}

STUB_EXPORT int32_t F_GetProgressBar(int32_t yqd) {
  Log("F_GetProgressBar(%d)", yqd);
  // The answer carries the argument: 3 gives 43, so a test can see which number was passed on.
  return 40 + yqd;
}

#if defined(YQD_STUB_GANG)

STUB_EXPORT int32_t F_Put_IEEEAddr64_to_Gang_Buffer(int32_t target, uint32_t low, uint32_t high) {
  Log("F_Put_IEEEAddr64_to_Gang_Buffer(%d,%08X,%08X)", target, low, high);
  if (target < 1 || target > 6) return 0;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 0x12 and low
  // 0x34 make 0x1200000034.
  g_ieee[target] = (static_cast<uint64_t>(high) << 32) | low;
  return 1;
}

STUB_EXPORT uint64_t F_Get_IEEEAddr64_from_Gang_Buffer(int32_t target) {
  Log("F_Get_IEEEAddr64_from_Gang_Buffer(%d)", target);
  return target >= 1 && target <= 6 ? g_ieee[target] : 0;
}

// Only recorded: the byte is not stored, and no target is refused.
STUB_EXPORT int32_t F_Put_Byte_to_Gang_Buffer(int32_t target, int32_t address, int32_t byte) {
  Log("F_Put_Byte_to_Gang_Buffer(%d,%d,%d)", target, address, byte);
  return 1;
}

#else

STUB_EXPORT int32_t F_Put_IEEEAddr64_to_Buffer(uint32_t low, uint32_t high) {
  Log("F_Put_IEEEAddr64_to_Buffer(%08X,%08X)", low, high);
  g_ieee[0] = (static_cast<uint64_t>(high) << 32) | low;
  return 1;
}

STUB_EXPORT uint64_t F_Get_IEEEAddr64_from_Buffer(void) {
  Log("F_Get_IEEEAddr64_from_Buffer()");
  return g_ieee[0];
}

#endif
