// The link trace: with YQD_TRACE set (and not "0") every transfer out and
// every reply in is written to stderr as hex, one packet a line.
#pragma once

#include <cstddef>
#include <cstdint>

bool Link_Trace_On();
// Writes the trace line(s) of one transfer out (">") or reply in ("<") and
// passes it whole to the trace hook.
void Link_Trace(const char* direction, const uint8_t* data, size_t length);

// Called with every transfer out (direction ">", as it goes to the
// transport) and every reply in ("<", the bytes received), trace on or off.
// Tests record the link's traffic from here. Returns the previous hook.
using LinkTraceHook = void (*)(const char* direction, const uint8_t* data, size_t length);
LinkTraceHook Link_Set_Trace_Hook(LinkTraceHook hook);
