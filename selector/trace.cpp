// The call trace, DLLtrace.txt in the selector's folder: the first traced
// call after the selector was loaded starts the file anew; every line is
// appended with CR LF in one write and the file is closed between lines, so
// it can be read while the program runs. Errors of the file are ignored.
#include <cstdarg>
#include <cstdio>

#include "platform/os/whole_file.h"
#include "selector/selector.h"

uint8_t g_selectorTraceOn = 0;
uint8_t g_traceFileOpened = 0;

namespace {

constexpr int kTraceLineMax = 597;
char g_traceLine[600];

std::string Trace_Path() { return g_selectorFolder + "DLLtrace.txt"; }

void Trace_Open() {
  if (platform::os::ReplaceFileWhole(Trace_Path(), " ========= INIT DLLMain ===========\r\n"))
    g_traceFileOpened = 1;
}

// One line, one write: the file holds whole lines only.
void Trace_Write() {
  if (g_traceFileOpened == 0) Trace_Open();
  platform::os::AppendRecord(Trace_Path(), std::string(g_traceLine) + "\r\n");
}

}  // namespace

void Trace(const char* format, ...) {
  if (g_selectorTraceOn != 1) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_traceLine, kTraceLineMax + 1, format, args);
  va_end(args);
  Trace_Write();
}

void Sel_Trace_ON(void) {
  g_selectorTraceOn = 1;
  Trace("=============== TRACE-ON =================");
}

void Sel_Trace_OFF(void) {
  Trace("=============== TRACE-OFF =================");
  g_selectorTraceOn = 0;
}

