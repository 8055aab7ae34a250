// The link figures of the API libraries (the adapter library and the debug
// library use the same): set into g_link.profile when a library loads.
#pragma once

#include "engine/link/link.h"

// Frames of at most 16 packets and transfers of at most 1022 bytes on
// every adapter, replies of at most 1024 bytes, 200 ms endpoint time-outs,
// eight reply reads with no give-up after one long read, and word fetches
// whose reply fits 1024 bytes; reads of up to 30 words in pieces; the
// vendor driver's devices only (no end mark); no stop requests.
LinkProfile Link_Library_Profile();
