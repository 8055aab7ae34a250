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

/* Library type id (0x5161 gang, 0x2161 single); the type text goes into
 * the report. */
YQD_API int32_t F_DLLTypeVer(void);
/* Opens the adapter at position 1..64; its serial number or 0. */
YQD_API int32_t F_Check_YQD_access(int32_t position);
YQD_API int32_t F_Get_YQD_SN(void);
/* 1 connected, 4 no adapter. */
YQD_API int32_t F_Initialization(void);
YQD_API int32_t F_ConfigSetup(ApiSetupBlock block);
YQD_API int32_t F_GetSetup(ApiSetupBlock* block);
YQD_API int32_t F_DispSetup(void);
YQD_API int32_t F_Close_All(void);
YQD_API int32_t F_Power_Target(int32_t on);
YQD_API int32_t F_Reset_Target(void);
/* Copies the report (at most 1998 characters and a zero) into text, which
 * holds at least 1999 bytes, and empties the report. */
YQD_API int32_t F_ReportMessage(char* text);
YQD_API int32_t F_ReadCodeFile(int32_t format, const char* name);
YQD_API int32_t F_ConfigFileLoad(const char* name);
YQD_API int32_t F_SetConfig(int32_t index, int32_t value);
YQD_API int32_t F_GetConfig(int32_t index);
/* Index 0 takes a snapshot of the report and empties it; 0..1999 read the
 * snapshot's characters; others give 0. */
YQD_API uint8_t F_GetReportMessageChar(int32_t index);
YQD_API int32_t F_Clr_Code_Buffer(void);
YQD_API int32_t F_Put_Byte_to_Code_Buffer(int32_t address, int32_t byte);
YQD_API int32_t F_Get_Byte_from_Code_Buffer(int32_t address);
YQD_API int32_t F_AutoProgram(int32_t mode);
YQD_API int32_t F_Verify_Lock_Bits(void);
YQD_API int32_t F_Memory_Erase(int32_t mode);
YQD_API int32_t F_Memory_Blank_Check(void);
YQD_API int32_t F_Memory_Write(int32_t mode);
YQD_API int32_t F_Memory_Verify(int32_t mode);
YQD_API int32_t F_Write_IEEE_Address(void);
YQD_API int32_t F_Read_IEEE_Address(void);
YQD_API int32_t F_Write_Lock_Bits(void);
YQD_API int32_t F_Open_Target_Device(void);
YQD_API int32_t F_Close_Target_Device(void);
YQD_API int32_t F_Segment_Erase(int32_t address);
YQD_API int32_t F_Sectors_Blank_Check(int32_t start, int32_t stop);
YQD_API int32_t F_Copy_Buffer_to_Flash(int32_t start, int32_t size);
YQD_API int32_t F_Write_Byte_to_XRAM(int32_t address, int32_t byte);
YQD_API int32_t F_Write_Byte_to_direct_RAM(int32_t address, int32_t byte);
YQD_API int32_t F_Copy_Buffer_to_XRAM(int32_t start, int32_t size);
YQD_API int32_t F_Copy_Buffer_to_direct_RAM(int32_t start, int32_t size);
YQD_API int32_t F_Set_PC_and_RUN(int32_t bank, int32_t address);
/* Target supply in mV, -1 when the adapter did not answer. */
YQD_API int32_t F_Get_Targets_Vcc(void);
YQD_API int32_t F_Get_CodeCS(int32_t destination);
YQD_API int32_t F_Get_Device_Info(int32_t index);

/* The address of the export with this ordinal, or a null pointer. */
YQD_API void* YQD_Export_By_Ordinal(int32_t ordinal);

#ifdef __cplusplus
}
#endif

#endif
