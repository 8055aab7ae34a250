// Bit-parallel transfers through the gang adapter. Data that is the same
// for every target goes out once, as to a single target; data that
// differs per target goes out bit-serially: each data byte becomes eight
// clock bytes, clock byte j carrying bit 7 - j of every target on that
// target's line bit. Answers come back the same way, eight reply bytes per
// data byte. Reads deliver, and per-target writes take, interleaved
// buffers (gang_state.h).
#pragma once

#include <cstdint>

#include "engine/target/access.h"
#include "gang/engine/gang_state.h"

// The gang adapter's row of the target-access table: the functions below,
// for every target at once.
extern const TargetAccess kGangAccess;

// Stores `lines` as the active line mask and sends command 81 with it.
// The flush result.
int32_t Adapter_Set_Target_Mask(uint8_t lines);

// The eight clock bytes of a record under the active line mask, most
// significant data bit first; inactive targets' lines stay 0.
void Tgt_Gang_Spread_Byte(const GangByteRecord& record, uint8_t clocks[8]);
// The record that eight reply bytes carry (the active mask not applied).
GangByteRecord Tgt_Gang_Split_Bytes(const uint8_t reply[8]);
// The same from the link's reply buffer at `offset`.
void Tgt_Gang_Split_Reply(int32_t offset, GangByteRecord& out);

// Same data to every active target. RAM/SFR: 0 when refused, else the room
// left in the current packet, at least 1 (not flushed). XDATA: 1, flushed.
int32_t Tgt_Dbg_Write_Data_Gang(int32_t addr, const uint8_t* data, int32_t len);
int32_t Tgt_Dbg_Write_Xdata_Gang(int32_t addr, const uint8_t* data, int32_t len);
int32_t Tgt_Dbg_Write_Xdata_Byte_Gang(int32_t addr, uint8_t value);

// Different data per target: `records` interleaved, from record `first`.
int32_t Tgt_Gang_Write_Data_Per_Target(int32_t addr, int32_t first, const uint8_t* records,
                                       int32_t count);
int32_t Tgt_Gang_Write_Data_Per_Target_Flush(int32_t addr, int32_t first, const uint8_t* records,
                                             int32_t count);
int32_t Tgt_Gang_Write_Xdata_Per_Target(int32_t addr, int32_t first, const uint8_t* records,
                                        int32_t count);
int32_t Tgt_Gang_Write_Xdata_Byte_Per_Target(int32_t addr, const GangByteRecord& record);

// Per-target reads into interleaved buffers. 1, or 0 when refused or when
// the adapter's answer did not come whole.
int32_t Tgt_Dbg_Read_Data_Gang(int32_t addr, uint8_t* out, int32_t count);
int32_t Tgt_Dbg_Read_Xdata_Gang(int32_t addr, uint8_t* out, int32_t count);
// CODE space within one 32 KB bank, into out from element `first`.
int32_t Tgt_Dbg_Read_Block_Gang(int32_t addr, int32_t first, uint8_t* out, int32_t count);
// CODE space across banks, from element 0 (the gang table's block read).
int32_t Tgt_Dbg_Read_Code_Gang(int32_t addr, uint8_t* out, int32_t count);
// One byte of every target: 1, or 0 without a reply (out unchanged).
int32_t Tgt_Dbg_Read_Code_Byte_Gang(int32_t addr, GangByteRecord& out);
int32_t Tgt_Dbg_Read_Xdata_Byte_Gang(int32_t addr, GangByteRecord& out);

// The debug status of every target, inactive ones 0: 1, or 0 without a
// reply (all 0).
int32_t Tgt_Dbg_Read_Status_Gang(GangByteRecord& out);

// Command 140: the adapter waits until line (spec & 7) of every active
// target reaches the level of bit 7, or the count runs out.
void Adapter_Wait_Line_Gang(int32_t spec, int32_t us);
