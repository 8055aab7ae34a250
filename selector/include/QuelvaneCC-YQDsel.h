/* The single-target selector library (QuelvaneCC-YQDsel.so): up to 64
 * adapters, each through its own copy of QuelvaneCC-YQD1.so in the
 * selector's folder.
 *
 * Instances are numbered 1..64; the selection 0 addresses every enabled,
 * loaded instance, 1..64 one of them. -2: no instance can be called (bad
 * number, nothing selected, not loaded, disabled, or the instance lacks the
 * function). A broadcast answers the instances' common result, or -1 when
 * they differ or none took part; F_LastStatus gives each one's. uint8_t
 * arguments are used in their low 8 bits. A YqdString passed by value
 * belongs to the callee. VB_x is F_x under a second name. C11. */
#ifndef QUELVANECC_YQDSEL_H
#define QUELVANECC_YQDSEL_H

#include "yqd_sel_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define YQD_SEL_TYPE_ID 0x8215

/* The calls of this build alone. */

/* Broadcast: 1, 0 for an address outside 0..0x3FFFF. */
YQD_SEL_API int32_t F_Put_Byte_to_Buffer(int32_t address, uint8_t byte);
/* One call: the byte, 0 for an address outside 0..0x3FFFF; 254 when no
 * instance answers. */
YQD_SEL_API uint8_t F_Get_Byte_from_Buffer(int32_t address);
/* One call: 1; 0 when no instance answers. */
YQD_SEL_API int32_t F_Put_IEEEAddr64_to_Buffer(uint32_t low, uint32_t high);
/* One call: the IEEE address last read; 0 when no instance answers. */
YQD_SEL_API uint64_t F_Get_IEEEAddr64_from_Buffer(void);
/* Gathers the IEEE address byte by byte (k 0..7, byte 0 the least
 * significant) and puts it at k 7 (F_Put_IEEEAddr64_to_Buffer): 1. */
YQD_SEL_API int32_t F_Put_IEEEAddr_Byte_to_Buffer(uint8_t k, int32_t byte);
/* Byte k (0..7) of F_Get_IEEEAddr64_from_Buffer; 0 for k above 7. */
YQD_SEL_API uint8_t F_Get_IEEEAddr_Byte_from_Buffer(uint8_t k);
/* Broadcast (parallel): 1 read, 0 failed, 32 supply at or below 2.0 V. */
YQD_SEL_API int32_t F_Memory_Read(void);
/* Broadcast: 1, 0 failed or refused (see the API library's header). */
YQD_SEL_API int32_t F_Copy_Flash_to_Buffer(int32_t start, int32_t size);
/* Broadcast: the byte, -1 for an address outside 0..0xFFFF or no reply. */
YQD_SEL_API int32_t F_Read_Byte_from_XRAM(int32_t address);
/* Broadcast: the byte, -1 when the read failed, 0 for an address outside
 * 0..255. */
YQD_SEL_API int32_t F_Read_Byte_from_direct_RAM(int32_t address);
/* Broadcast: 1, 0 failed or refused. */
YQD_SEL_API int32_t F_Copy_XRAM_to_Buffer(int32_t start, int32_t size);
/* Broadcast: 1, 0 failed or refused. */
YQD_SEL_API int32_t F_Copy_direct_RAM_to_Buffer(int32_t start, int32_t size);
/* Broadcast: type 1 chip id * 256 + revision, type 2 the debug status;
 * -1 for another type or no reply. */
YQD_SEL_API int32_t F_Get_MCU_Data(int32_t type);
/* VB_x is F_x under a second name. */
YQD_SEL_API int32_t VB_Put_Byte_to_Buffer(int32_t address, uint8_t byte);
YQD_SEL_API uint8_t VB_Get_Byte_from_Buffer(int32_t address);
YQD_SEL_API int32_t VB_Put_IEEEAddr64_to_Buffer(uint32_t low, uint32_t high);
YQD_SEL_API uint64_t VB_Get_IEEEAddr64_from_Buffer(void);
YQD_SEL_API int32_t VB_Put_IEEEAddr_Byte_to_Buffer(uint8_t k, int32_t byte);
YQD_SEL_API uint8_t VB_Get_IEEEAddr_Byte_from_Buffer(uint8_t k);
YQD_SEL_API int32_t VB_Memory_Read(void);
YQD_SEL_API int32_t VB_Copy_Flash_to_Buffer(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Read_Byte_from_XRAM(int32_t address);
YQD_SEL_API int32_t VB_Read_Byte_from_direct_RAM(int32_t address);
YQD_SEL_API int32_t VB_Copy_XRAM_to_Buffer(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_direct_RAM_to_Buffer(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Get_MCU_Data(int32_t type);

#ifdef __cplusplus
}
#endif

#endif
