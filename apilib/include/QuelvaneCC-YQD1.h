/* The single-target adapter API library (QuelvaneCC-YQD1.so): one adapter,
 * one target. */
#ifndef QUELVANECC_YQD1_H
#define QUELVANECC_YQD1_H

#include "yqd_api_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define YQD_API_TYPE_ID 0x2161

/* Stores a byte in the data buffer: 1; 0 for an address outside
 * 0..0x3FFFF. */
YQD_API int32_t F_Put_Byte_to_Buffer(int32_t address, int32_t byte);
/* A byte of the read buffer; 0 for an address outside 0..0x3FFFF. */
YQD_API uint8_t F_Get_Byte_from_Buffer(int32_t address);
/* The IEEE address to program: 1. */
YQD_API int32_t F_Put_IEEEAddr64_to_Buffer(uint32_t low, uint32_t high);
/* The IEEE address last read from the target. */
YQD_API uint64_t F_Get_IEEEAddr64_from_Buffer(void);
/* Reads the flash into the read buffer (an operation: 1, 0 failed, 32
 * supply low). */
YQD_API int32_t F_Memory_Read(void);
/* Flash start..start+size-1 into the read buffer: 1; 0 when the target
 * is not open, the range is outside 0..0x3FFFF, size is below 2, or the
 * read failed. */
YQD_API int32_t F_Copy_Flash_to_Buffer(int32_t start, int32_t size);
/* One XDATA byte; -1 for an address outside 0..0xFFFF or no reply. */
YQD_API int32_t F_Read_Byte_from_XRAM(int32_t address);
/* One direct RAM / SFR byte; -1 when the read failed, 0 for an address
 * outside 0..255. */
YQD_API int32_t F_Read_Byte_from_direct_RAM(int32_t address);
/* XDATA into the read buffer: 1; 0 when the range passes 0xFFFF or the
 * read failed. */
YQD_API int32_t F_Copy_XRAM_to_Buffer(int32_t start, int32_t size);
/* Direct RAM into the read buffer: 1; 0 when the range passes 255 or the
 * read failed. */
YQD_API int32_t F_Copy_direct_RAM_to_Buffer(int32_t start, int32_t size);
/* Type 1: chip id * 256 + revision; type 2: the debug status byte; -1
 * for another type or when the target gives no reply. */
YQD_API int32_t F_Get_MCU_Data(int32_t type);
/* Always 1. */
YQD_API int32_t F_Get_Lock_Bits(void);

#ifdef __cplusplus
}
#endif

#endif
