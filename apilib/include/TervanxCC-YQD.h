/* The gang adapter API library (TervanxCC-YQD.so): one adapter, up to six
 * targets. Target numbers are 1..6; masks hold target t in bit t-1. */
#ifndef TERVANXCC_YQD_H
#define TERVANXCC_YQD_H

#include "yqd_api_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define YQD_API_TYPE_ID 0x5161

/* Stores a byte for one target (target 1 also in the data buffer): 1; 0
 * for a target outside 1..6 or an address outside 0..0x3FFFF. */
YQD_API int32_t F_Put_Byte_to_Gang_Buffer(int32_t target, int32_t address, int32_t byte);
/* A byte that a read left for one target; 0 for a target outside 1..6 or
 * an address outside 0..0x3FFFF. */
YQD_API uint8_t F_Get_Byte_from_Gang_Buffer(int32_t target, int32_t address);
/* Reads the flash of every target into the read buffer (an operation: the
 * mask of the targets read, 0 none). */
YQD_API int32_t F_Gang_Flash_Read(void);
/* Each target its own gang-buffer bytes to flash: the mask of the open
 * targets; 0 when the target is not open, the range is outside
 * 0..0x3FFFF, size is below 1, or the write failed. */
YQD_API int32_t F_Copy_Gang_Buffer_to_Flash(int32_t start, int32_t size);
/* Flash of every target into the read buffer (other targets' bytes 0): the
 * mask of the open targets; 0 as F_Copy_Buffer_to_Flash. */
YQD_API int32_t F_Copy_Flash_to_Gang_Buffer(int32_t start, int32_t size);
/* Each target its own gang-buffer bytes to XDATA: the mask of the open
 * targets; 0 when the range passes 0xFFFF or the write failed. */
YQD_API int32_t F_Copy_Gang_Buffer_to_XRAM(int32_t start, int32_t size);
/* XDATA of every target into the read buffer: the mask of the open
 * targets; 0 when the range passes 0xFFFF or the read failed. */
YQD_API int32_t F_Copy_XRAM_to_Gang_Buffer(int32_t start, int32_t size);
/* Each target its own bytes to direct RAM: the mask of the open targets;
 * 0 when the range passes 255 or the write failed. */
YQD_API int32_t F_Copy_Gang_Buffer_to_direct_RAM(int32_t start, int32_t size);
/* Direct RAM of every target into the read buffer: the mask of the open
 * targets; 0 when the range passes 255 or the read failed. */
YQD_API int32_t F_Copy_direct_RAM_to_Gang_Buffer(int32_t start, int32_t size);
/* Type 1: each target's chip id (high byte) and revision; type 2: its
 * debug status; into the words F_Get_MCU_Data_from_Buffer reads. Always
 * -1. */
YQD_API int32_t F_Copy_MCU_Data_to_Buffer(int32_t type);
/* A target's MCU-data word; -1 for a target outside 1..6 or not active. */
YQD_API int32_t F_Get_MCU_Data_from_Buffer(int32_t target);
/* The mask of the targets that passed the last operation. */
YQD_API int32_t F_Get_Targets_Result(void);
/* The mask of the targets open and enabled; 0 none. */
YQD_API int32_t F_Get_Active_Targets_Mask(void);
/* The IEEE address to program for a target: 1; 0 for a target outside
 * 1..6. */
YQD_API int32_t F_Put_IEEEAddr64_to_Gang_Buffer(int32_t target, uint32_t low, uint32_t high);
/* A target's IEEE address last read (or put); 0 for a target outside
 * 1..6. */
YQD_API uint64_t F_Get_IEEEAddr64_from_Gang_Buffer(int32_t target);
/* 256 + the lock-bits byte last read from the target; -1 for a target
 * outside 1..6 or not active. */
YQD_API int32_t F_Get_Lock_Bits(int32_t target);

#ifdef __cplusplus
}
#endif

#endif
