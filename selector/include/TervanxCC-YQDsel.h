/* The gang selector library (TervanxCC-YQDsel.so): up to 64 gang adapters,
 * each through its own copy of TervanxCC-YQD1.so in the selector's folder.
 *
 * Instances are numbered 1..64; the selection 0 addresses every enabled,
 * loaded instance, 1..64 one of them. -2: no instance can be called (bad
 * number, nothing selected, not loaded, disabled, or the instance lacks the
 * function). A broadcast answers the instances' common result, or -1 when
 * they differ or none took part; F_LastStatus gives each one's. uint8_t
 * arguments are used in their low 8 bits. A YqdString passed by value
 * belongs to the callee. VB_x is F_x under a second name. C11. */
#ifndef TERVANXCC_YQDSEL_H
#define TERVANXCC_YQDSEL_H

#include "yqd_sel_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define YQD_SEL_TYPE_ID 0x9215

/* The calls of this build alone. */

/* Broadcast: 1, 0 for a target outside 1..6 or an address outside
 * 0..0x3FFFF. */
YQD_SEL_API int32_t F_Put_Byte_to_Gang_Buffer(uint8_t target, int32_t address, uint8_t byte);
/* One call: the byte, 0 for a bad target or address; 254 when no instance
 * answers. */
YQD_SEL_API uint8_t F_Get_Byte_from_Gang_Buffer(uint8_t target, int32_t address);
/* One call: 1, 0 for a target outside 1..6 or when no instance answers. */
YQD_SEL_API int32_t F_Put_IEEEAddr64_to_Gang_Buffer(uint8_t target, uint32_t low, uint32_t high);
/* One call: the target's IEEE address, 0 for a bad target or when no
 * instance answers. */
YQD_SEL_API uint64_t F_Get_IEEEAddr64_from_Gang_Buffer(uint8_t target);
/* Broadcast (parallel): the mask of the targets read. */
YQD_SEL_API int32_t F_Gang_Flash_Read(void);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Gang_Buffer_to_Flash(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Flash_to_Gang_Buffer(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Gang_Buffer_to_XRAM(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_XRAM_to_Gang_Buffer(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Gang_Buffer_to_direct_RAM(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_direct_RAM_to_Gang_Buffer(int32_t start, int32_t size);
/* One call: the mask of the targets that passed the last operation. */
YQD_SEL_API int32_t F_Get_Targets_Result(void);
/* One call: the mask of the targets open and enabled. */
YQD_SEL_API int32_t F_Get_Active_Targets_Mask(void);
/* Broadcast: -1, which every instance answers; the words go to
 * F_Get_MCU_Data_from_Buffer. */
YQD_SEL_API int32_t F_Copy_MCU_Data_to_Buffer(int32_t type);
/* Broadcast: the target's MCU-data word, -1 for a target outside 1..6 or
 * not active. */
YQD_SEL_API int32_t F_Get_MCU_Data_from_Buffer(int32_t target);
/* One call: 256 + the target's lock-bits byte, -1 for a bad target; 0 when
 * no instance answers. */
YQD_SEL_API int32_t F_Get_Lock_Bits(uint8_t target);
/* Gathers a target's IEEE address byte by byte (k 0..7, byte 0 the least
 * significant) and puts it at k 7 (F_Put_IEEEAddr64_to_Gang_Buffer): 1; 0
 * for a target outside 1..6. */
YQD_SEL_API int32_t F_Put_IEEEAddr_Byte_to_Gang_Buffer(uint8_t target, uint8_t k, int32_t byte);
/* Byte k (0..7) of F_Get_IEEEAddr64_from_Gang_Buffer; 0 for k above 7. */
YQD_SEL_API uint8_t F_Get_IEEEAddr_Byte_from_Gang_Buffer(uint8_t target, uint8_t k);
/* VB_x is F_x under a second name. */
YQD_SEL_API int32_t VB_Put_Byte_to_Gang_Buffer(uint8_t target, int32_t address, uint8_t byte);
YQD_SEL_API uint8_t VB_Get_Byte_from_Gang_Buffer(uint8_t target, int32_t address);
YQD_SEL_API int32_t VB_Put_IEEEAddr64_to_Gang_Buffer(uint8_t target, uint32_t low, uint32_t high);
YQD_SEL_API uint64_t VB_Get_IEEEAddr64_from_Gang_Buffer(uint8_t target);
YQD_SEL_API int32_t VB_Gang_Flash_Read(void);
YQD_SEL_API int32_t VB_Copy_Gang_Buffer_to_Flash(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_Flash_to_Gang_Buffer(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_Gang_Buffer_to_XRAM(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_XRAM_to_Gang_Buffer(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_Gang_Buffer_to_direct_RAM(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_direct_RAM_to_Gang_Buffer(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Get_Targets_Result(void);
YQD_SEL_API int32_t VB_Get_Active_Targets_Mask(void);
YQD_SEL_API int32_t VB_Copy_MCU_Data_to_Buffer(int32_t type);
YQD_SEL_API int32_t VB_Get_MCU_Data_from_Buffer(int32_t target);
YQD_SEL_API int32_t VB_Get_Lock_Bits(uint8_t target);
YQD_SEL_API int32_t VB_Put_IEEEAddr_Byte_to_Gang_Buffer(uint8_t target, uint8_t k, int32_t byte);
YQD_SEL_API uint8_t VB_Get_IEEEAddr_Byte_from_Gang_Buffer(uint8_t target, uint8_t k);
YQD_SEL_API int32_t VB_Get_Sector_Size(int32_t address);
YQD_SEL_API int32_t VB_Use_Config_INI(uint8_t flag);

#ifdef __cplusplus
}
#endif

#endif
