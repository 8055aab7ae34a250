/*
 * Passes each transfer whole to the hook, then, if the environment switch is on, prints it to
 * stderr in packet-size hex lines; the switch is read once, so later changes to the variable have
 * no effect.
 */
#include "engine/link/link_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/link.h"

bool Link_Trace_On() {
  static const bool on = [] {
    const char* v = std::getenv("YQD_TRACE");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

namespace {
LinkTraceHook g_linkTraceHook = nullptr;
}  // namespace

LinkTraceHook Link_Set_Trace_Hook(LinkTraceHook hook) {
  const LinkTraceHook previous = g_linkTraceHook;
  g_linkTraceHook = hook;
  return previous;
}

void Link_Trace(const char* direction, const uint8_t* data, size_t length) {
  if (g_linkTraceHook) g_linkTraceHook(direction, data, length);
  if (!Link_Trace_On()) return;
  for (size_t at = 0; at < length; at += protocol::kPacketSize) {
    size_t end = at + protocol::kPacketSize < length ? at + protocol::kPacketSize : length;
    // Packets before the last lose their trailing zeros, but one byte stays even when all are
    // zero.
    if (end < length) {
      while (end > at + 1 && data[end - 1] == 0) --end;  // slot padding
    }
    char line[3 * protocol::kPacketSize + 16];
    int n = std::snprintf(line, sizeof line, "yqd %s", direction);
    for (size_t i = at; i < end && n < static_cast<int>(sizeof line) - 4; ++i) {
      n += std::snprintf(line + n, sizeof line - n, " %02X", data[i]);
    }
    std::fprintf(stderr, "%s\n", line);
  }
}
