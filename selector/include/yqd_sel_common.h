/* What both selector libraries declare alike: the export attribute, the
 * setup block, the calls whose form does not differ between the gang and
 * the single-target build, and the look-up by ordinal. Included by each
 * build's own header (TervanxCC-YQDsel.h, QuelvaneCC-YQDsel.h). C11. */
#ifndef YQD_SEL_COMMON_H
#define YQD_SEL_COMMON_H

#include <stdint.h>

#include "apilib/include/yqd_string.h"

#if defined(__GNUC__)
#define YQD_SEL_API __attribute__((visibility("default")))
#else
#define YQD_SEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef YQD_API_COMMON_H
/* The setup block: 63 signed 32-bit fields, passed by value. */
typedef struct ApiSetupBlock {
  int32_t f[63];
} ApiSetupBlock;
#endif

YQD_SEL_API void F_Trace_ON(void);
YQD_SEL_API void F_Trace_OFF(void);
YQD_SEL_API int32_t F_OpenInstances(uint8_t count);
YQD_SEL_API int32_t F_CloseInstances(void);
YQD_SEL_API int32_t F_OpenInstances_AndYQDs(YqdString list);
YQD_SEL_API int32_t F_OpenInstancesAndYQDs(const char* list);
YQD_SEL_API int32_t F_Set_YQD_index(int32_t yqd);
YQD_SEL_API uint8_t F_Get_YQD_index(void);
YQD_SEL_API int32_t F_LastStatus(uint8_t yqd);
YQD_SEL_API int32_t F_DLLTypeVer(void);
YQD_SEL_API int32_t F_Multi_DLLTypeVer(void);
YQD_SEL_API int32_t F_Check_YQD_access(int32_t position);
YQD_SEL_API int32_t F_Get_YQD_SN(uint8_t yqd);
YQD_SEL_API void F_API_DLL_Directory(YqdString directory);
YQD_SEL_API void F_APIDLL_Directory(const char* directory);
YQD_SEL_API int32_t F_Initialization(void);
YQD_SEL_API int32_t F_ConfigSetup(ApiSetupBlock block);
YQD_SEL_API int32_t F_GetSetup(ApiSetupBlock* block);
YQD_SEL_API int32_t F_DispSetup(void);
YQD_SEL_API int32_t F_Close_All(void);
YQD_SEL_API int32_t F_Power_Target(int32_t on);
YQD_SEL_API int32_t F_Reset_Target(void);
YQD_SEL_API int32_t F_ReportMessage(char* text);
YQD_SEL_API const char* F_Report_Message(void);
YQD_SEL_API int32_t F_Read_CodeFile(int32_t format, YqdString name);
YQD_SEL_API int32_t F_ReadCodeFile(int32_t format, const char* name);
YQD_SEL_API int32_t F_Config_FileLoad(YqdString name);
YQD_SEL_API int32_t F_ConfigFileLoad(const char* name);
YQD_SEL_API int32_t F_SetConfig(int32_t index, int32_t value);
YQD_SEL_API int32_t F_GetConfig(int32_t index);
YQD_SEL_API uint8_t F_GetReportMessageChar(int32_t index);
YQD_SEL_API int32_t F_Clr_Code_Buffer(void);
YQD_SEL_API int32_t F_Put_Byte_to_Code_Buffer(int32_t address, uint8_t byte);
YQD_SEL_API int32_t F_Get_Byte_from_Code_Buffer(int32_t address);
YQD_SEL_API int32_t F_AutoProgram(int32_t mode);
YQD_SEL_API int32_t F_Verify_Lock_Bits(void);
YQD_SEL_API int32_t F_Memory_Erase(int32_t mode);
YQD_SEL_API int32_t F_Memory_Blank_Check(void);
YQD_SEL_API int32_t F_Memory_Write(int32_t mode);
YQD_SEL_API int32_t F_Memory_Verify(int32_t mode);
YQD_SEL_API int32_t F_Write_IEEE_Address(void);
YQD_SEL_API int32_t F_Read_IEEE_Address(void);
YQD_SEL_API int32_t F_Write_Lock_Bits(void);
YQD_SEL_API int32_t F_Open_Target_Device(void);
YQD_SEL_API int32_t F_Close_Target_Device(void);
YQD_SEL_API int32_t F_Segment_Erase(int32_t address);
YQD_SEL_API int32_t F_Sectors_Blank_Check(int32_t start, int32_t stop);
YQD_SEL_API int32_t F_Copy_Buffer_to_Flash(int32_t start, int32_t size);
YQD_SEL_API int32_t F_Write_Byte_to_XRAM(int32_t address, int32_t byte);
YQD_SEL_API int32_t F_Write_Byte_to_direct_RAM(int32_t address, int32_t byte);
YQD_SEL_API int32_t F_Copy_Buffer_to_XRAM(int32_t start, int32_t size);
YQD_SEL_API int32_t F_Copy_Buffer_to_direct_RAM(int32_t start, int32_t size);
YQD_SEL_API int32_t F_Set_PC_and_RUN(int32_t xram, int32_t address);
YQD_SEL_API int32_t F_Get_Targets_Vcc(void);
YQD_SEL_API void F_Disable_YQD_index(uint8_t yqd);
YQD_SEL_API void F_Enable_YQD_index(uint8_t yqd);
YQD_SEL_API int32_t F_Get_CodeCS(int32_t destination);
YQD_SEL_API int32_t F_Get_Device_Info(int32_t index);
YQD_SEL_API int32_t F_Check_YQD_index(void);
YQD_SEL_API int32_t F_Get_Sector_Size(int32_t address);
YQD_SEL_API int32_t F_Use_Config_INI(uint8_t flag);
YQD_SEL_API int32_t F_Set_MCU_Name(const char* name);
YQD_SEL_API int32_t F_Set_yqd_io_state(uint8_t a, uint8_t b, uint8_t c);
YQD_SEL_API int32_t F_Get_YQD_Label(uint8_t yqd, char* text);
YQD_SEL_API const char* F_Get_Config_Name_List(int32_t which);
YQD_SEL_API int32_t F_Get_Config_Value_By_Name(int32_t a, int32_t b);
YQD_SEL_API int32_t F_Set_Config_Value_By_Name(int32_t a, int32_t b);
YQD_SEL_API int32_t F_Get_Power_Results(int32_t which);
YQD_SEL_API int32_t F_GetProgressBar(uint8_t yqd);
YQD_SEL_API int32_t F_GetLastOpCode(uint8_t yqd);
YQD_SEL_API void VB_Trace_ON(void);
YQD_SEL_API void VB_Trace_OFF(void);
YQD_SEL_API int32_t VB_OpenInstances(uint8_t count);
YQD_SEL_API int32_t VB_CloseInstances(void);
YQD_SEL_API int32_t VB_OpenInstances_AndYQDs(YqdString list);
YQD_SEL_API int32_t VB_OpenInstancesAndYQDs(const char* list);
YQD_SEL_API int32_t VB_Set_YQD_index(int32_t yqd);
YQD_SEL_API uint8_t VB_Get_YQD_index(void);
YQD_SEL_API int32_t VB_LastStatus(uint8_t yqd);
YQD_SEL_API int32_t VB_DLLTypeVer(void);
YQD_SEL_API int32_t VB_Multi_DLLTypeVer(void);
YQD_SEL_API int32_t VB_Check_YQD_access(int32_t position);
YQD_SEL_API int32_t VB_Get_YQD_SN(uint8_t yqd);
YQD_SEL_API void VB_API_DLL_Directory(YqdString directory);
YQD_SEL_API void VB_APIDLL_Directory(const char* directory);
YQD_SEL_API int32_t VB_Initialization(void);
YQD_SEL_API int32_t VB_DispSetup(void);
YQD_SEL_API int32_t VB_Close_All(void);
YQD_SEL_API int32_t VB_Power_Target(int32_t on);
YQD_SEL_API int32_t VB_Reset_Target(void);
YQD_SEL_API int32_t VB_Read_CodeFile(int32_t format, YqdString name);
YQD_SEL_API int32_t VB_ReadCodeFile(int32_t format, const char* name);
YQD_SEL_API int32_t VB_Config_FileLoad(YqdString name);
YQD_SEL_API int32_t VB_ConfigFileLoad(const char* name);
YQD_SEL_API int32_t VB_SetConfig(int32_t index, int32_t value);
YQD_SEL_API int32_t VB_GetConfig(int32_t index);
YQD_SEL_API uint8_t VB_GetReportMessageChar(int32_t index);
YQD_SEL_API int32_t VB_Clr_Code_Buffer(void);
YQD_SEL_API int32_t VB_Put_Byte_to_Code_Buffer(int32_t address, uint8_t byte);
YQD_SEL_API int32_t VB_Get_Byte_from_Code_Buffer(int32_t address);
YQD_SEL_API int32_t VB_AutoProgram(int32_t mode);
YQD_SEL_API int32_t VB_Verify_Lock_Bits(void);
YQD_SEL_API int32_t VB_Memory_Erase(int32_t mode);
YQD_SEL_API int32_t VB_Memory_Blank_Check(void);
YQD_SEL_API int32_t VB_Memory_Write(int32_t mode);
YQD_SEL_API int32_t VB_Memory_Verify(int32_t mode);
YQD_SEL_API int32_t VB_Write_IEEE_Address(void);
YQD_SEL_API int32_t VB_Read_IEEE_Address(void);
YQD_SEL_API int32_t VB_Write_Lock_Bits(void);
YQD_SEL_API int32_t VB_Open_Target_Device(void);
YQD_SEL_API int32_t VB_Close_Target_Device(void);
YQD_SEL_API int32_t VB_Segment_Erase(int32_t address);
YQD_SEL_API int32_t VB_Sectors_Blank_Check(int32_t start, int32_t stop);
YQD_SEL_API int32_t VB_Copy_Buffer_to_Flash(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Write_Byte_to_XRAM(int32_t address, int32_t byte);
YQD_SEL_API int32_t VB_Write_Byte_to_direct_RAM(int32_t address, int32_t byte);
YQD_SEL_API int32_t VB_Copy_Buffer_to_XRAM(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Copy_Buffer_to_direct_RAM(int32_t start, int32_t size);
YQD_SEL_API int32_t VB_Set_PC_and_RUN(int32_t xram, int32_t address);
YQD_SEL_API int32_t VB_Get_Targets_Vcc(void);
YQD_SEL_API void VB_Disable_YQD_index(uint8_t yqd);
YQD_SEL_API void VB_Enable_YQD_index(uint8_t yqd);
YQD_SEL_API int32_t VB_Get_CodeCS(int32_t destination);
YQD_SEL_API int32_t VB_Get_Device_Info(int32_t index);
YQD_SEL_API int32_t VB_Check_YQD_index(void);
YQD_SEL_API int32_t VB_Set_MCU_Name(const char* name);
YQD_SEL_API int32_t VB_Set_yqd_io_state(uint8_t a, uint8_t b, uint8_t c);
YQD_SEL_API int32_t VB_Get_YQD_Label(uint8_t yqd, char* text);
YQD_SEL_API int32_t VB_Get_Power_Results(int32_t which);
YQD_SEL_API int32_t VB_GetProgressBar(uint8_t yqd);
YQD_SEL_API int32_t VB_GetLastOpCode(uint8_t yqd);

/* The address of the export with this ordinal, or a null pointer. */
YQD_SEL_API void* YQD_Export_By_Ordinal(int32_t ordinal);

#ifdef __cplusplus
}
#endif

#endif
