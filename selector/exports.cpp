// The selector's exports, made from the build's export table: the
// forwarders of the forms ONE, CAST and PAR are generated here, the OWN
// ones are written out below or in the file of their part; every row gets
// its VB_ twin (an alias, so one address) and its ordinal.
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/os/library.h"
#include "selector/export_table.h"
#include "selector/selector.h"

#if defined(YQD_SEL_GANG)
#define SEL_BUILD_EXPORTS SEL_GANG_EXPORTS
#else
#define SEL_BUILD_EXPORTS SEL_SINGLE_EXPORTS
#endif

#define SEL_TRACE(...) Trace(__VA_ARGS__)
#define SEL_NO_TRACE ((void)0)

// ---- generated forwarders ----------------------------------------------------

namespace {

// The failure value of the file forms for a name they refuse.
constexpr int32_t kFileNameRefused = 8;

// True when one of the arguments is a null pointer.
template <typename A>
bool Is_Null(A arg) {
  if constexpr (std::is_pointer_v<A>) {
    return arg == nullptr;
  } else {
    return false;
  }
}

template <typename... A>
bool Null_Argument(A... args) {
  return (Is_Null(args) || ...);
}

// What a forwarder answers for a null pointer, without calling, tracing or
// opening anything: the file forms' "not opened", else 0.
template <typename R>
R Null_Answer(std::string_view name) {
  if constexpr (std::is_integral_v<R>) {
    return name == "F_ReadCodeFile" || name == "F_ConfigFileLoad" ? kFileNameRefused : 0;
  } else {
    return R{};
  }
}

}  // namespace

#define SEL_DEFINE(name, f, vb, form, ret, params, itypes, args, trace, fail) \
  SEL_DEFINE_##form(name, ret, params, itypes, args, trace, fail)

#define SEL_DEFINE_OWN(name, ret, params, itypes, args, trace, fail)

#define SEL_DEFINE_ONE(name, ret, params, itypes, args, trace, fail)   \
  extern "C" ret F_##name params {                                    \
    if (Null_Argument args) return Null_Answer<ret>("F_" #name);      \
    trace;                                                            \
    const auto fn = Selected_Function<ret(*) itypes>("F_" #name);     \
    if (fn == nullptr) return fail;                                   \
    return fn args;                                                   \
  }

#define SEL_DEFINE_CAST(name, ret, params, itypes, args, trace, fail)   \
  extern "C" ret F_##name params {                                     \
    if (Null_Argument args) return Null_Answer<ret>("F_" #name);       \
    trace;                                                             \
    return Broadcast<ret(*) itypes>("F_" #name, [&](auto fn) { return fn args; }); \
  }

#define SEL_DEFINE_PAR(name, ret, params, itypes, args, trace, fail)    \
  extern "C" ret F_##name params {                                     \
    if (Null_Argument args) return Null_Answer<ret>("F_" #name);       \
    trace;                                                             \
    return Parallel_Broadcast<ret(*) itypes>("F_" #name, [=](auto fn) { return fn args; }); \
  }

SEL_BUILD_EXPORTS(SEL_DEFINE)

// ---- VB_ twins ---------------------------------------------------------------------

#define SEL_CAT(a, b) SEL_CAT_(a, b)
#define SEL_CAT_(a, b) a##b
#define SEL_SECOND(...) SEL_SECOND_(__VA_ARGS__)
#define SEL_SECOND_(a, b, ...) b
#define SEL_PROBE_0 ~, 1
#define SEL_IS_ZERO(n) SEL_SECOND(SEL_CAT(SEL_PROBE_, n), 0, ~)

#define SEL_ALIAS_WHEN_0(name, ret, params) \
  extern "C" __attribute__((alias("F_" #name), visibility("default"))) ret VB_##name params;
#define SEL_ALIAS_WHEN_1(name, ret, params)
#define SEL_VB(name, f, vb, form, ret, params, itypes, args, trace, fail) \
  SEL_CAT(SEL_ALIAS_WHEN_, SEL_IS_ZERO(vb))(name, ret, params)

SEL_BUILD_EXPORTS(SEL_VB)

// ---- the selector's own functions -------------------------------------------------

const SelectorEdition& Selector_Edition() {
#if defined(YQD_SEL_GANG)
  static constexpr SelectorEdition kEdition{"TervanxCC-YQD", 0x9215};
#else
  static constexpr SelectorEdition kEdition{"QuelvaneCC-YQD", 0x8215};
#endif
  return kEdition;
}

namespace {

constexpr size_t kStringArgumentMax = 512;
char g_stringArgument[kStringArgumentMax + 1];
char g_selectorReportText[2000];

#if defined(YQD_SEL_GANG)
constexpr int kGangTargets = 6;
uint64_t g_ieeeByteAccumulator[kGangTargets + 1];
#else
uint64_t g_ieeeByteAccumulator;
#endif

// Copies a string argument for its text form and releases it; false when
// the text is too long to pass whole (a cut name would name another file).
bool Take_String_Argument(YqdString text) {
  const size_t length = static_cast<size_t>(YqdString_Length(text));
  const bool fits = length <= kStringArgumentMax;
  if (fits) std::memcpy(g_stringArgument, YqdString_Text(text), length + 1);
  YqdString_Release(text);
  return fits;
}

// The implicit opening: with no instance loaded, instance 1 is opened and
// selected.
bool Open_First_When_None() {
  if (g_loadedCount != 0) return false;
  Sel_OpenInstances(1);
  g_selection = 1;
  return true;
}

// A named instance's function (the instance number 1..64, enabled and
// loaded; the selection does not matter); makes it the current module when
// `makeCurrent`.
template <typename Fn>
Fn Named_Function(uint8_t yqd, const char* name, bool makeCurrent) {
  const platform::os::Library* previous = g_currentModule;
  if (!Select_Instance(yqd, 0)) return nullptr;
  const Fn fn = Current_Function<Fn>(name);
  if (!makeCurrent) g_currentModule = previous;
  return fn;
}

}  // namespace

extern "C" {

int32_t F_CloseInstances(void) { return Sel_CloseInstances(); }
int32_t F_OpenInstances(uint8_t count) { return Sel_OpenInstances(count); }
void F_API_DLL_Directory(YqdString directory) { Sel_API_DLL_Directory(directory); }
void F_APIDLL_Directory(const char* directory) {
  if (directory != nullptr) Sel_APIDLL_Directory(directory);
}
int32_t F_Set_YQD_index(int32_t yqd) { return Sel_Set_YQD_index(yqd); }
uint8_t F_Get_YQD_index(void) { return Sel_Get_YQD_index(); }
int32_t F_Check_YQD_index(void) { return Sel_Check_YQD_index(); }
void F_Enable_YQD_index(uint8_t yqd) { Sel_Enable_YQD_index(yqd); }
void F_Disable_YQD_index(uint8_t yqd) { Sel_Disable_YQD_index(yqd); }
int32_t F_LastStatus(uint8_t yqd) { return Sel_LastStatus(yqd); }
void F_Trace_ON(void) { Sel_Trace_ON(); }
void F_Trace_OFF(void) { Sel_Trace_OFF(); }
int32_t F_OpenInstancesAndYQDs(const char* list) {
  return list == nullptr ? 0 : Sel_OpenInstancesAndYQDs(list);
}

int32_t F_Multi_DLLTypeVer(void) {
  Trace("F_Multi_DLLTypeVer");
  return Selector_Edition().typeVersion;
}

int32_t F_DLLTypeVer(void) {
  Trace("F_DLLTypeVer");
  for (int n = 1; n <= kInstances; ++n) {
    if (!Instance_Loaded(n)) continue;
    g_currentModule = g_instances[n].library;
    const auto fn = Current_Function<int32_t (*)()>("F_DLLTypeVer");
    return fn == nullptr ? -2 : fn();
  }
  return -2;
}

int32_t F_Check_YQD_access(int32_t position) {
  Trace("F_Check_YQD_access  %1.1i", position);
  Open_First_When_None();
  const auto fn = Selected_Function<int32_t (*)(int32_t)>("F_Check_YQD_access");
  return fn == nullptr ? -2 : fn(position);
}

int32_t F_Initialization(void) {
  Trace("F_Initialization");
  // Instance 1 is bound to the adapter at position 1 before it connects.
  if (Open_First_When_None()) F_Check_YQD_access(1);
  return Parallel_Broadcast<int32_t (*)()>("F_Initialization", [](auto fn) { return fn(); });
}

int32_t F_Get_YQD_SN(uint8_t yqd) {
  Trace("F_Get_YQD_SN  %1.1i", yqd);
  const auto fn = Named_Function<int32_t (*)()>(yqd, "F_Get_YQD_SN", true);
  return fn == nullptr ? -2 : fn();
}

int32_t F_Get_YQD_Label(uint8_t yqd, char* text) {
  if (text == nullptr) return -2;
  Trace("F2_Get_YQD_Label  %1.1i", yqd);
  const auto fn = Named_Function<int32_t (*)(int32_t, char*)>(yqd, "F_Get_YQD_Label", true);
  return fn == nullptr ? -2 : fn(0, text);
}

int32_t F_GetProgressBar(uint8_t yqd) {
  Trace("F_GetProgressBar   %1.1i  ", yqd);
  const auto fn = Named_Function<int32_t (*)(int32_t)>(yqd, "F_GetProgressBar", false);
  return fn == nullptr ? -2 : fn(yqd);
}

int32_t F_GetLastOpCode(uint8_t yqd) {
  Trace("F_GetLastOpCode   %1.1i  ", yqd);
  const auto fn = Named_Function<int32_t (*)(int32_t)>(yqd, "F_GetLastOpCode", false);
  return fn == nullptr ? -2 : fn(yqd);
}

// ---- report ----------------------------------------------------------------------------

const char* F_Report_Message(void) {
  F_ReportMessage(g_selectorReportText);
  return g_selectorReportText;
}

// Reading a report character by character writes one trace line.
uint8_t F_GetReportMessageChar(int32_t index) {
  if (index == 0) Trace("F_GetReportMessageChar  %1.1i", index);
  const auto fn = Selected_Function<uint8_t (*)(int32_t)>("F_GetReportMessageChar");
  return fn == nullptr ? 254 : fn(index);
}

// ---- string-object forms ---------------------------------------------------------------

int32_t F_Read_CodeFile(int32_t format, YqdString name) {
  if (!Take_String_Argument(name)) return kFileNameRefused;
  return F_ReadCodeFile(format, g_stringArgument);
}

int32_t F_Config_FileLoad(YqdString name) {
  if (!Take_String_Argument(name)) return kFileNameRefused;
  return F_ConfigFileLoad(g_stringArgument);
}

int32_t F_OpenInstances_AndYQDs(YqdString list) {
  if (!Take_String_Argument(list)) return 0;
  return Sel_OpenInstancesAndYQDs(g_stringArgument);
}

// ---- IEEE address byte by byte ----------------------------------------------------------

#if defined(YQD_SEL_GANG)

int32_t F_Put_IEEEAddr_Byte_to_Gang_Buffer(uint8_t target, uint8_t k, int32_t byte) {
  if (target < 1 || target > kGangTargets) return 0;
  uint64_t& address = g_ieeeByteAccumulator[target];
  const uint64_t value = static_cast<uint8_t>(byte);
  if (k == 0) address = value;
  if (k >= 1 && k <= 7) address |= value << (8 * k);
  if (k == 7) {
    F_Put_IEEEAddr64_to_Gang_Buffer(target, static_cast<uint32_t>(address),
                                    static_cast<uint32_t>(address >> 32));
  }
  return 1;
}

uint8_t F_Get_IEEEAddr_Byte_from_Gang_Buffer(uint8_t target, uint8_t k) {
  const uint64_t address = F_Get_IEEEAddr64_from_Gang_Buffer(target);
  return k < 8 ? static_cast<uint8_t>(address >> (8 * k)) : 0;
}

#else

int32_t F_Put_IEEEAddr_Byte_to_Buffer(uint8_t k, int32_t byte) {
  uint64_t& address = g_ieeeByteAccumulator;
  const uint64_t value = static_cast<uint8_t>(byte);
  if (k == 0) address = value;
  if (k >= 1 && k <= 7) address |= value << (8 * k);
  if (k == 7) {
    F_Put_IEEEAddr64_to_Buffer(static_cast<uint32_t>(address),
                               static_cast<uint32_t>(address >> 32));
  }
  return 1;
}

uint8_t F_Get_IEEEAddr_Byte_from_Buffer(uint8_t k) {
  const uint64_t address = F_Get_IEEEAddr64_from_Buffer();
  return k < 8 ? static_cast<uint8_t>(address >> (8 * k)) : 0;
}

#endif

// ---- ordinals ----------------------------------------------------------------------------

void* YQD_Export_By_Ordinal(int32_t ordinal) {
  struct Ordinal {
    int32_t number;  // 0: none
    void* address;
  };
#define SEL_ORDINAL_ROWS(name, f, vb, ...) \
  {f, reinterpret_cast<void*>(&F_##name)}, {vb, reinterpret_cast<void*>(&F_##name)},
  static const Ordinal kOrdinals[] = {SEL_BUILD_EXPORTS(SEL_ORDINAL_ROWS)};
#undef SEL_ORDINAL_ROWS
  if (ordinal <= 0) return nullptr;
  for (const Ordinal& row : kOrdinals) {
    if (row.number == ordinal) return row.address;
  }
  return nullptr;
}

}  // extern "C"

// ---- load and unload -------------------------------------------------------------------------

// Loading the selector records its folder and the start values; unloading
// it (or the end of the process) frees every instance.
__attribute__((constructor)) static void Selector_Loaded() {
  g_selectorFolder = platform::os::ModuleFolder(reinterpret_cast<const void*>(&Selector_Edition));
  if (!g_selectorFolder.empty() && g_selectorFolder.back() != '/') g_selectorFolder += '/';
  g_selection = 1;
  g_loadedCount = 0;
  g_enableFlags.fill(1);
  for (InstanceEntry& row : g_instances) {
    row.loaded = 0;
    row.copiedSinceLoad = 0;
  }
  g_instances[1].copiedSinceLoad = 1;
  g_traceFileOpened = 0;
}

__attribute__((destructor)) static void Selector_Unloaded() { Sel_CloseInstances(); }
