// The link trace: with YQD_TRACE set (and not "0") every transfer out and
// every reply in is written to stderr as hex, one packet a line.
#pragma once

#include <cstddef>
#include <cstdint>

bool Link_Trace_On();
void Link_Trace(const char* direction, const uint8_t* data, size_t length);
