// The boot-command family: CC85xx chips programmed through their boot
// loader, one (MCU 0, the master) or two (MCU 1, the slave) on one adapter.
// In pair mode (TwoMCUEnable with g_twoMcuMode) the master takes the main
// code image and the slave the slave code image, and the slave keeps the
// master's ID as its pairing word.
#pragma once

#include <cstdint>

#include "engine/target/family_ops.h"

// Result flags of the last operation.
constexpr int32_t kBootMasterOk = 0x10;
constexpr int32_t kBootSlaveOk = 0x20;
extern int32_t g_bootResultFlags;

extern uint16_t g_bootStatus[2];    // last boot status word of MCU 0 and 1
extern uint16_t g_bootInfo[2][13];  // device information of MCU 0 and 1
extern int32_t g_bootMasterChipId;
extern int32_t g_bootMasterRevision;
extern int32_t g_bootSlaveChipId;    // -1 when none
extern uint32_t g_bootMasterIdWord;  // words 10 and 11 of MCU 0
extern uint32_t g_bootSlaveIdWord;   // words 10 and 11 of MCU 1
extern uint32_t g_bootPairingId;     // pairing word read from the slave
extern int32_t g_bootSameChip;       // master and slave report the same chip
extern int32_t g_bootMode;           // interface mode last set, -1 before the first
extern uint32_t g_bootTargetCrc[2];  // CRC of master and slave from the last verify

// 1 while a master and slave pair is programmed.
int32_t Boot_Pair_Mode();
// Forgets the identity words of the last connect (the row's clearIdentity
// hook, which every connect calls).
void Boot_Clear_Identity();

// force 0 does nothing when `mode` is already set. Mode 0 (boot loader)
// also sends the interface entry to each MCU.
void Boot_Set_Mode(int32_t force, int32_t mode);
// which 0 or 1: that MCU's status word; 2: both, the master's word when
// they are equal, else 1. 0 when no reply came.
int32_t Boot_Status(int32_t which);
int32_t Boot_Read_Info(int32_t n);
// The pairing word of MCU n; *ok 0 when no reply came.
uint32_t Boot_Read_Word(int32_t n, int32_t* ok = nullptr);
void Boot_Write_Word(int32_t n, uint32_t value);
// CRC over `length` bytes from 0x8000 into *crc; result the last status.
int32_t Boot_Crc(int32_t n, int32_t length, uint32_t* crc);
// Records the flags; pair mode: 1 for both, else the flags (16 master
// only, 32 slave only, 0 neither); otherwise 1 when the master succeeded.
int32_t Boot_Result(int32_t flags);

int32_t Boot_Probe(int32_t* state);
int32_t Boot_Connect_Probe();
// Slots.
int32_t Boot_Connect();
int32_t Boot_Erase(int32_t progress);
int32_t Boot_Write_Page(int32_t pair, int32_t addr, const uint8_t* main, const uint8_t* slave,
                        int32_t len);
int32_t Boot_Blank_Check();
int32_t Boot_Verify();
int32_t Boot_Write_Pair_Id(uint32_t value);
int32_t Boot_Read_Id();

extern const TargetFamilyRow g_bootFamilyRow;
