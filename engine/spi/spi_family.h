// The SPI family: the CC1010, programmed through its SPI programming
// interface with 4-byte instructions that the adapter shifts. The chip
// leaves programming mode by itself 2^22 crystal periods after it entered
// it, so every operation first re-enters it when that time is nearly up.
#pragma once

#include <cstdint>

#include "engine/target/family_ops.h"

// Derived from XTAL_freq_kHz by Spi_Set_Clock_Params.
extern int32_t g_spiDivider;     // SPI divider, 1..6
extern int32_t g_spiTimingByte;  // flash timing byte, 4..31
extern int32_t g_spiLifetimeMs;  // programming mode's lifetime
extern double g_spiEntryMs;      // time of the last programming-mode entry

// Clamps XTAL_freq_kHz to 3000..24000 and derives the divider, the flash
// timing byte and the lifetime; result the lifetime in ms.
int32_t Spi_Set_Clock_Params();
// Pulses RESET and sends programming enable until the chip echoes 'S'
// (33 tries), then the flash timing byte. 1 on success, else 0.
int32_t Spi_Enter_Program_Mode();
// Re-enters programming mode when less than `margin` ms of its lifetime is
// left; 1 when the mode is (again) on.
int32_t Spi_Check_Resync(int32_t margin);

// Slots.
int32_t Spi_Read_Code_Byte(int32_t addr);
int32_t Spi_Read_Block(int32_t addr, uint8_t* buffer, int32_t len);
int32_t Spi_Read_Lock_Bits();
int32_t Spi_Erase_Chip(int32_t progress);
int32_t Spi_Write_Flash(int32_t addr, const uint8_t* data, int32_t len);
int32_t Spi_Write_Lock_Bits();
// state: 0 no chip, 1 open, 2 locked (lock bit 0 clear). Result 0 when the
// chip answered and is open, else 1.
int32_t Spi_Probe(int32_t* state);
// The chip's ID word (chip ID << 8 | revision), 0 when none was reached.
int32_t Spi_Connect_Probe();
// Slot 12: 1, 600 (no chip) or 601 (locked).
int32_t Spi_Connect();

extern const TargetFamilyRow g_spiFamilyRow;
