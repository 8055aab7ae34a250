// Mass erase, flash programming through a RAM routine, the target clock
// measurement and the flash timing.
#pragma once

#include <cstdint>

// 1 when the erase was seen to end, else 0.
int Hil_Erase_Mass();
// 1; 16 past the flash end; 0 when the last chunk's status query found
// the CPU not halted or no reply came.
int Hil_Write_Flash(int addr, const uint8_t* data, int n);
// The target clock in kHz (16000 when the count is out of range).
int Hil_Measure_Clock();
