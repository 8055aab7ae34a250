// The library's adapter: its link profile, the opening of an adapter by
// serial number, the target supply and its measurement, the debug port.
#pragma once

#include <cstdint>

#include "engine/link/link.h"

// The debug library's edition of the library link: the vendor driver only,
// 62 command bytes a packet, 64 adapter slots, frames of 16 packets, the
// auxiliary channel's sync counted across tries, and word reads of 30 words
// or fewer in pieces.
LinkProfile Hil_Link_Profile();
// Puts the profile and the engine edition in place (library load).
void Hil_Link_Setup();

// The requested serial number of a serial text: 0 any adapter, -1 a text
// that names none (8 characters or more that are not all digits).
int32_t Hil_Serial_Of_Text(const char* text);

// F_InitYQD: 1, 2 (adapters, but not that one) or 0.
int Hil_Open(const char* serial);
// The debug port set-up and the release of the target lines.
void Hil_Port_Setup();
void Hil_Release_Lines();
// The target supply: off below 1000 mV, else 1600..3600 mV.
void Hil_Set_Vcc(int millivolts);
// The measured target supply in mV, or -1 without an answer.
int Hil_Measure_Vcc();

// A transfer reached the adapter: an adapter is open and the last send
// went out.
bool Hil_Sent();
// Flushes the packet and tells whether it went out.
bool Hil_Flush_Sent();
