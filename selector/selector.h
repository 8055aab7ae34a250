// The selector's state and its internal calls: the instance table (one
// loaded copy of the API library per adapter), the selection with its
// enable flags and results, the call forms every forwarder uses, and the
// call trace. One set per process (per loaded selector); everything runs on
// the calling thread except the instance calls of a parallel broadcast.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/os/library.h"
#include "platform/os/thread.h"

#if defined(YQD_SEL_GANG)
#include "selector/include/TervanxCC-YQDsel.h"
#else
#include "selector/include/QuelvaneCC-YQDsel.h"
#endif

constexpr int kInstances = 64;

// The build's differences.
struct SelectorEdition {
  const char* baseName;  // of the API library files: base + n + ".so"
  int32_t typeVersion;   // F_Multi_DLLTypeVer
};
const SelectorEdition& Selector_Edition();

// ---- instances ------------------------------------------------------------

// Plain data, so that the table is in place before the library's load hook
// runs.
struct InstanceEntry {
  platform::os::Library* library;  // the loaded copy while `loaded`, else null
  int32_t loaded;
  int32_t copiedSinceLoad;  // the copy rule has made or checked the file
};

extern std::array<InstanceEntry, kInstances + 1> g_instances;
extern std::string g_selectorFolder;  // with a trailing '/'
extern std::string g_apiDllDirectory;
extern uint8_t g_loadedCount;

// The file of instance n in the selector's folder.
std::string Instance_Path(int n);
// 1 when instance n is loaded (also when it already was), 0 otherwise.
int32_t Load_Instance(int n);
// Passes `directory` to F_API_DLL_Directory of every loaded instance.
void Broadcast_Dll_Directory(const std::string& directory);
bool Instance_Loaded(int n);
int Loaded_Rows();

// ---- selection and call forms -------------------------------------------------

extern uint8_t g_selection;
extern std::array<uint8_t, kInstances + 1> g_enableFlags;
extern std::array<int32_t, kInstances + 1> g_results;
extern const platform::os::Library* g_currentModule;

// Takes instance i for selection sel (i = 0: a one-call; i > 0: step i of a
// broadcast) and makes it the current module; false when it takes none.
bool Select_Instance(int sel, int i);
inline bool Select_For_Step(int i) { return Select_Instance(g_selection, i); }
// The result of a broadcast over the selection; `tookPart` tells whether
// the one selected instance was called.
int32_t Combine_Results(int sel, bool tookPart);
bool Use_Parallel_Calls();

// The export `name` of the current module as `Fn`, or null.
template <typename Fn>
Fn Current_Function(const char* name) {
  if (g_currentModule == nullptr) return nullptr;
  return reinterpret_cast<Fn>(g_currentModule->Symbol(name, nullptr));
}

// One call to the selected instance: its function, or null when no
// instance is selected or it lacks the function.
template <typename Fn>
Fn Selected_Function(const char* name) {
  if (!Select_For_Step(0)) return nullptr;
  return Current_Function<Fn>(name);
}

// A broadcast in turn on the calling thread; an instance that lacks the
// function is not called and counts -2.
template <typename Fn, typename Call>
int32_t Broadcast(const char* name, const Call& call) {
  bool tookPart = false;
  for (int i = 1; i <= kInstances; ++i) {
    if (!Select_For_Step(i)) continue;
    const Fn fn = Current_Function<Fn>(name);
    g_results[i] = fn == nullptr ? -2 : static_cast<int32_t>(call(fn));
    tookPart = true;
  }
  return Combine_Results(g_selection, tookPart);
}

// A broadcast with one worker thread per taken instance when all are
// addressed and more than one is loaded: every function is looked up here
// first, all workers start before the first is joined, and the join takes
// the slowest worker's time. The instance calls end by themselves (every
// transfer has its time-out), so the workers are simply joined.
template <typename Fn, typename Call>
int32_t Parallel_Broadcast(const char* name, const Call& call) {
  if (!Use_Parallel_Calls()) return Broadcast<Fn>(name, call);
  struct WorkerBlock {
    Fn fn = nullptr;
    int32_t result = -1;
  };
  std::array<WorkerBlock, kInstances + 1> blocks{};
  std::array<platform::os::WorkerThread, kInstances + 1> workers;
  bool tookPart = false;
  for (int i = 1; i <= kInstances; ++i) {
    if (!Select_For_Step(i)) continue;
    tookPart = true;
    blocks[i].fn = Current_Function<Fn>(name);
    if (blocks[i].fn == nullptr) {
      g_results[i] = -2;
      continue;
    }
    WorkerBlock* block = &blocks[i];
    workers[i] = platform::os::WorkerThread(
        [block, call] { block->result = static_cast<int32_t>(call(block->fn)); });
  }
  for (int i = 1; i <= kInstances; ++i) {
    if (!workers[i].Joinable()) continue;
    workers[i].Join();
    g_results[i] = blocks[i].result;
  }
  return Combine_Results(g_selection, tookPart);
}

// ---- the exports' bodies ----------------------------------------------------
// The selector's own functions, exported (with their VB_ twins) from
// exports.cpp.
int32_t Sel_CloseInstances(void);
int32_t Sel_OpenInstances(uint8_t count);
void Sel_API_DLL_Directory(YqdString directory);
void Sel_APIDLL_Directory(const char* directory);
int32_t Sel_Set_YQD_index(int32_t yqd);
uint8_t Sel_Get_YQD_index(void);
int32_t Sel_Check_YQD_index(void);
void Sel_Enable_YQD_index(uint8_t yqd);
void Sel_Disable_YQD_index(uint8_t yqd);
int32_t Sel_LastStatus(uint8_t yqd);
void Sel_Trace_ON(void);
void Sel_Trace_OFF(void);
int32_t Sel_OpenInstancesAndYQDs(const char* list);

// ---- trace ----------------------------------------------------------------------

extern uint8_t g_selectorTraceOn;
extern uint8_t g_traceFileOpened;

// Formats one trace line and appends it to DLLtrace.txt when the trace is
// on; written on the calling thread only.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A null text traces as empty.
inline const char* Sel_Text(const char* text) { return text == nullptr ? "" : text; }
