/* The single-target adapter API library (QuelvaneCC-YQD1.so): one adapter,
 * one target. */
#ifndef QUELVANECC_YQD1_H
#define QUELVANECC_YQD1_H

#include "apilib/include/yqd_api_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define YQD_API_TYPE_ID 0x2161

YQD_API int32_t F_Put_Byte_to_Buffer(int32_t address, int32_t byte);
YQD_API uint8_t F_Get_Byte_from_Buffer(int32_t address);
YQD_API int32_t F_Put_IEEEAddr64_to_Buffer(uint32_t low, uint32_t high);
YQD_API uint64_t F_Get_IEEEAddr64_from_Buffer(void);
YQD_API int32_t F_Memory_Read(void);
YQD_API int32_t F_Copy_Flash_to_Buffer(int32_t start, int32_t size);
YQD_API int32_t F_Read_Byte_from_XRAM(int32_t address);
YQD_API int32_t F_Read_Byte_from_direct_RAM(int32_t address);
YQD_API int32_t F_Copy_XRAM_to_Buffer(int32_t start, int32_t size);
YQD_API int32_t F_Copy_direct_RAM_to_Buffer(int32_t start, int32_t size);
YQD_API int32_t F_Get_MCU_Data(int32_t type);
/* Always 1. */
YQD_API int32_t F_Get_Lock_Bits(void);

#ifdef __cplusplus
}
#endif

#endif
