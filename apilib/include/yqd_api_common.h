/* The exports that the gang and the single-target adapter API libraries
 * share. Include the header of the library you load (TervanxCC-YQD.h or
 * QuelvaneCC-YQD1.h), not this one. Every 32-bit value is int32_t; the
 * calling convention is the platform's one C convention. */
#ifndef YQD_API_COMMON_H
#define YQD_API_COMMON_H

#include <stdint.h>

#if defined(__GNUC__)
#define YQD_API __attribute__((visibility("default")))
#else
#define YQD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The setup block: 63 signed 32-bit fields, passed by value. Field k
 * carries setting index k + 1 for k = 0..48; fields 49..62 are kept as
 * given. */
typedef struct ApiSetupBlock {
  int32_t f[63];
} ApiSetupBlock;

/* The library type id: 0x5161 (gang), 0x2161 (single target); the type
 * text goes into the report. No failure value. */
YQD_API int32_t F_DLLTypeVer(void);
/* Opens the adapter at USB position 1..64 and keeps it for
 * F_Initialization: its serial number; 0 for another position or when no
 * adapter answers there. */
YQD_API int32_t F_Check_YQD_access(int32_t position);
/* The open adapter's serial number; 0 when no adapter is open or its
 * identity block does not add up. */
YQD_API int32_t F_Get_YQD_SN(void);
/* Loads config.ini from the calling program's folder and connects the
 * adapter: 1 connected, 4 no adapter. */
YQD_API int32_t F_Initialization(void);
/* Applies the setup block: 1. */
YQD_API int32_t F_ConfigSetup(ApiSetupBlock block);
/* Copies the setup into *block: 1; 0 for a null block (nothing copied). */
YQD_API int32_t F_GetSetup(ApiSetupBlock* block);
/* Lists the setup in the report: 1. */
YQD_API int32_t F_DispSetup(void);
/* Closes the target (supply off, lines released); the gang build also
 * closes the adapter (F_Initialization opens it again): 1. */
YQD_API int32_t F_Close_All(void);
/* Target supply on (1) or off (other): 1. */
YQD_API int32_t F_Power_Target(int32_t on);
/* Pulses the target's reset line: 1. */
YQD_API int32_t F_Reset_Target(void);
/* Copies the report (at most 1998 characters and a zero) into text, which
 * holds at least 1999 bytes, and empties the report: 1; 0 for a null text
 * (the report is kept). */
YQD_API int32_t F_ReportMessage(char* text);
/* Reads an Intel HEX, Motorola S-record or TI-TXT file (by its extension;
 * format is not used) into the code buffer: 1 read; 8 not opened (also a
 * null name); 512 not a code file or a format error; 0x40 ORed in for an
 * address outside 0..0x3FFFF or outside the selected device's flash, 0x80
 * for an address given twice. */
YQD_API int32_t F_ReadCodeFile(int32_t format, const char* name);
/* Loads a setup file: 1 loaded; 8 not opened (also a null name; the setup
 * is kept). */
YQD_API int32_t F_ConfigFileLoad(const char* name);
/* Sets one setting by index and applies the setup: 1; 0 for an unknown
 * index (nothing changes). */
YQD_API int32_t F_SetConfig(int32_t index, int32_t value);
/* One setting by index; 0 for an unknown index. */
YQD_API int32_t F_GetConfig(int32_t index);
/* Index 0 takes a snapshot of the report and empties it; 0..1999 read the
 * snapshot's characters (0 past its end); other indexes give 0. */
YQD_API uint8_t F_GetReportMessageChar(int32_t index);
/* Empties the code buffer: 1. */
YQD_API int32_t F_Clr_Code_Buffer(void);
/* Stores one byte in the code buffer: 1; 0 when it was not stored (an
 * address outside 0..0x3FFFF). */
YQD_API int32_t F_Put_Byte_to_Code_Buffer(int32_t address, int32_t byte);
/* A code-buffer byte; -1 for an address outside 0..0x3FFFF or a byte not
 * loaded. */
YQD_API int32_t F_Get_Byte_from_Code_Buffer(int32_t address);
/* The operations run a whole job (open, steps, finish) and leave its
 * report. Gang build: the mask of the targets that passed, 0 none. Single
 * build: 1 passed, 0 failed; erase, blank check, write, verify, read and
 * open answer 32 when the target supply stayed at or below 2.0 V.
 * F_AutoProgram: erase, blank check, write, verify, IEEE address and lock
 * bits as the setup asks. */
YQD_API int32_t F_AutoProgram(int32_t mode);
/* Reads and reports the lock bits (as the operations above; 0 also for a
 * low supply). */
YQD_API int32_t F_Verify_Lock_Bits(void);
/* Erase: mode 1 the whole flash, else by the setup. Result as F_AutoProgram's. */
YQD_API int32_t F_Memory_Erase(int32_t mode);
/* Blank check of the whole flash, then of the pages that hold code.
 * Result as F_AutoProgram's. */
YQD_API int32_t F_Memory_Blank_Check(void);
/* Writes the code buffer. Result as F_AutoProgram's. */
YQD_API int32_t F_Memory_Write(int32_t mode);
/* Verifies the flash against the code buffer. Result as F_AutoProgram's. */
YQD_API int32_t F_Memory_Verify(int32_t mode);
/* Writes the IEEE address(es) to program (0 also for a low supply). */
YQD_API int32_t F_Write_IEEE_Address(void);
/* Reads the IEEE address(es) (0 also for a low supply). */
YQD_API int32_t F_Read_IEEE_Address(void);
/* Writes the lock bits (0 also for a low supply). */
YQD_API int32_t F_Write_Lock_Bits(void);
/* Opens the target for the direct calls below. Gang build: the mask of
 * the targets opened, 0 none. Single build: 1 open, 0 failed, 32 supply
 * at or below 2.0 V. */
YQD_API int32_t F_Open_Target_Device(void);
/* Closes the target (supply off, lines released). Gang build: the mask of
 * the targets whose lines are still active; single build: 1. */
YQD_API int32_t F_Close_Target_Device(void);
/* The direct calls need an open target. Gang build: the mask of the open
 * targets, 0 failed; single build: 1 done, 0 failed. Each appends
 * "...\t done" or "...\t failed" to the report.
 * F_Segment_Erase: erases the flash page that holds the address; 0 when
 * the target is not open, the address is outside the chip's flash or the
 * erase failed. */
YQD_API int32_t F_Segment_Erase(int32_t address);
/* Blank check of start..stop, the whole range however long. Gang build:
 * the mask of the blank targets among the enabled ones; single build: 1
 * blank. 0: not blank, the target not open, start not below stop, or a
 * range of 0x3FFFF bytes or more. */
YQD_API int32_t F_Sectors_Blank_Check(int32_t start, int32_t stop);
/* Writes data-buffer bytes start..start+size-1 to the flash; 0 when the
 * target is not open, start is outside 0..0x3FFFF, size is below 2,
 * start+size passes 0x40000, or the write failed. */
YQD_API int32_t F_Copy_Buffer_to_Flash(int32_t start, int32_t size);
/* Writes one XDATA byte; 0 for an address outside 0..0xFFFF or a failure. */
YQD_API int32_t F_Write_Byte_to_XRAM(int32_t address, int32_t byte);
/* Writes one direct RAM / SFR byte; 0 for an address outside 0..255 or a
 * failure. */
YQD_API int32_t F_Write_Byte_to_direct_RAM(int32_t address, int32_t byte);
/* Data-buffer bytes to XDATA at start; 0 when the range passes 0xFFFF,
 * size is below 1, or the write failed. */
YQD_API int32_t F_Copy_Buffer_to_XRAM(int32_t start, int32_t size);
/* Data-buffer bytes to direct RAM at start; 0 when the range passes 255,
 * size is below 1, or the write failed. */
YQD_API int32_t F_Copy_Buffer_to_direct_RAM(int32_t start, int32_t size);
/* Starts the target at the address (bank selected by the flag); 0 when the
 * target could not be reached. */
YQD_API int32_t F_Set_PC_and_RUN(int32_t bank, int32_t address);
/* Target supply in mV; -1 when the adapter did not answer. */
YQD_API int32_t F_Get_Targets_Vcc(void);
/* Destination 1: the code buffer's checksum (16-bit little-endian words,
 * bytes not loaded counting as 0xFF); any other destination: 0. */
YQD_API int32_t F_Get_CodeCS(int32_t destination);
/* One field of the selected device: 0..19 the name's characters, 20 flash
 * start, 21 flash end, 22 page size, 23 chip id, 24 hardware breakpoints,
 * 25 RAM size; -1 for another index. */
YQD_API int32_t F_Get_Device_Info(int32_t index);

/* The address of the export with this ordinal, or a null pointer. */
YQD_API void* YQD_Export_By_Ordinal(int32_t ordinal);

#ifdef __cplusplus
}
#endif

#endif
