/* The gang adapter API library (TervanxCC-YQD.so): one adapter, up to six
 * targets. Target numbers are 1..6; masks hold target t in bit t-1. */
#ifndef TERVANXCC_YQD_H
#define TERVANXCC_YQD_H

#include "apilib/include/yqd_api_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define YQD_API_TYPE_ID 0x5161

YQD_API int32_t F_Put_Byte_to_Gang_Buffer(int32_t target, int32_t address, int32_t byte);
YQD_API uint8_t F_Get_Byte_from_Gang_Buffer(int32_t target, int32_t address);
YQD_API int32_t F_Gang_Flash_Read(void);
YQD_API int32_t F_Copy_Gang_Buffer_to_Flash(int32_t start, int32_t size);
YQD_API int32_t F_Copy_Flash_to_Gang_Buffer(int32_t start, int32_t size);
YQD_API int32_t F_Copy_Gang_Buffer_to_XRAM(int32_t start, int32_t size);
YQD_API int32_t F_Copy_XRAM_to_Gang_Buffer(int32_t start, int32_t size);
YQD_API int32_t F_Copy_Gang_Buffer_to_direct_RAM(int32_t start, int32_t size);
YQD_API int32_t F_Copy_direct_RAM_to_Gang_Buffer(int32_t start, int32_t size);
YQD_API int32_t F_Copy_MCU_Data_to_Buffer(int32_t type);
YQD_API int32_t F_Get_MCU_Data_from_Buffer(int32_t target);
YQD_API int32_t F_Get_Targets_Result(void);
YQD_API int32_t F_Get_Active_Targets_Mask(void);
YQD_API int32_t F_Put_IEEEAddr64_to_Gang_Buffer(int32_t target, uint32_t low, uint32_t high);
YQD_API uint64_t F_Get_IEEEAddr64_from_Gang_Buffer(int32_t target);
/* 256 + the lock-bits byte last read from the target, or -1. */
YQD_API int32_t F_Get_Lock_Bits(int32_t target);

#ifdef __cplusplus
}
#endif

#endif
