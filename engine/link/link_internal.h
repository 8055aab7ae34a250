// The link's inner steps, for the link's own files and its tests. Code
// outside the link queues whole commands (link.h); a single byte appended
// here belongs to whatever command its caller is building.
#pragma once

#include <cstdint>

#include "engine/link/link.h"

void Link_Reset_State();
// Appends one byte to the current packet; a full packet drops the queued
// request (the overrun flag) instead of cutting a command in two.
int Link_Put_Byte(uint8_t b);
int Link_Flush_Core(int flags);
int Link_Send_Frame(int length, const uint8_t* packet);
int Link_Send_Raw(int length, const uint8_t* data);
int Link_Receive(int delayUs, int length, uint8_t* buffer);
int Link_Read_Words_Slow(int count, uint16_t* words);
