// The boot-command family: CC85xx chips programmed through their boot
// loader. The steps are written once over a boot channel row
// (engine/boot/boot_channel.h): the link's row reaches one chip (MCU 0, the
// master) or two (MCU 1, the slave); the gang adapter's row reaches up to
// six at once. In pair mode (TwoMCUEnable with g_twoMcuMode, on a row that
// pairs) the master takes the main code image and the slave the slave code
// image, and the slave keeps the master's ID as its pairing word.
#pragma once

#include <cstdint>

#include "engine/boot/boot_channel.h"
#include "engine/target/family_ops.h"

// Result flags of the last operation on the link.
constexpr int32_t kBootMasterOk = 0x10;
constexpr int32_t kBootSlaveOk = 0x20;
extern int32_t g_bootResultFlags;

// Per-target answers, one column per target (see boot_channel.h): on the
// link column 0 is the master and column 1 the slave.
extern uint16_t g_bootStatus[kMaxTargets];    // last boot status word
extern uint16_t g_bootInfo[kMaxTargets][13];  // device information
extern uint32_t g_bootTargetCrc[kMaxTargets];  // CRC from the last image check
extern int32_t g_bootMode;  // interface mode last set, -1 before the first

// The link's pair and what its connect found.
extern int32_t g_bootMasterChipId;
extern int32_t g_bootMasterRevision;
extern int32_t g_bootSlaveChipId;    // -1 when none
extern uint32_t g_bootMasterIdWord;  // words 10 and 11 of MCU 0
extern uint32_t g_bootSlaveIdWord;   // words 10 and 11 of MCU 1
extern uint32_t g_bootPairingId;     // pairing word read from the slave
extern int32_t g_bootSameChip;       // master and slave report the same chip

// 1 while a master and slave pair is programmed.
int32_t Boot_Pair_Mode();
// Forgets the identity words of the last connect (the row's clearIdentity
// hook, which every connect calls).
void Boot_Clear_Identity();
// The link's result of the flags: pair mode 1 for both, else the flags (16
// master only, 32 slave only, 0 neither); otherwise 1 when the master
// succeeded. Records the flags.
int32_t Boot_Result(int32_t flags);

// ---- the steps, over a boot channel ----------------------------------------
// force 0 does nothing when `mode` is already set. Mode 0 (boot loader)
// also sends the interface entry on each channel.
void Boot_Set_Mode(const BootChannel& channel, int32_t force, int32_t mode);
// The status words of channel `which` (0 or 1; 2: both) into g_bootStatus:
// the word the targets taking part share, 1 when they differ, 0 when no
// answer came.
int32_t Boot_Status(const BootChannel& channel, int32_t which);
// The device information of channel n's targets into g_bootInfo.
int32_t Boot_Read_Info(const BootChannel& channel, int32_t n);
// CRC over `length` bytes from 0x8000 of channel n's targets into their
// columns of `crcs`; the last status.
int32_t Boot_Crc(const BootChannel& channel, int32_t n, int32_t length, uint32_t* crcs);
// The ID (words 10 and 11) of a column's device information.
uint32_t Boot_Id_Word(int32_t column);
// 1 when the device table carries the chip.
int32_t Boot_Chip_Known(int32_t chip);

// Each result is the row's verdict over the targets; `row`, where given,
// takes every target's outcome (1 passed, 0 not).
int32_t Boot_Connect(const BootChannel& channel);
int32_t Boot_Erase(const BootChannel& channel, int32_t progress);
// Whole pages inside the image area only; anything else is refused (0)
// without a command.
int32_t Boot_Write_Page(const BootChannel& channel, int32_t pair, int32_t addr,
                        const uint8_t* main, const uint8_t* slave, int32_t len);
int32_t Boot_Blank_Check(const BootChannel& channel, uint8_t* row = nullptr);
// Passes a target whose flash holds an image with its own CRC that is also
// the CRC of the image written.
int32_t Boot_Verify(const BootChannel& channel, uint8_t* row = nullptr);

// ---- the link's pair ----------------------------------------------------------
int32_t Boot_Write_Pair_Id(uint32_t value);

extern const TargetFamilyRow g_bootFamilyRow;
