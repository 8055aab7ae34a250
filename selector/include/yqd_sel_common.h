/* What both selector libraries declare alike: the export attribute, the
 * setup block, the calls whose form does not differ between the gang and
 * the single-target build, and the look-up by ordinal. Included by each
 * build's own header (TervanxCC-YQDsel.h, QuelvaneCC-YQDsel.h). C11.
 *
 * Results. "One call" goes to the selected instance (1..64) and answers
 * what its API library answers (TervanxCC-YQD.h, QuelvaneCC-YQD1.h); with
 * selection 0, or when that instance is not loaded, is disabled or lacks
 * the function, it answers -2 (254 for an 8-bit result, 0 for a 64-bit
 * one). A "broadcast" goes to the selected instance, or with selection 0
 * to every enabled, loaded one: it answers their common answer, -1 when
 * they differ or none took part, -2 when the selected instance cannot be
 * called; F_LastStatus gives each instance's. An export given a null
 * pointer answers the failure value named at it and calls, traces and
 * opens nothing. */
#ifndef YQD_SEL_COMMON_H
#define YQD_SEL_COMMON_H

#include <stdint.h>

#include "yqd_string.h"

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

/* Starts the call trace (DLLtrace.txt beside the selector). No result. */
YQD_SEL_API void F_Trace_ON(void);
/* Ends the call trace. No result. */
YQD_SEL_API void F_Trace_OFF(void);
/* Closes every instance, then loads instances 1..count: the number loaded;
 * -2 for a count outside 1..64 (nothing is closed). */
YQD_SEL_API int32_t F_OpenInstances(uint8_t count);
/* Frees every instance: 1. */
YQD_SEL_API int32_t F_CloseInstances(void);
/* F_OpenInstancesAndYQDs with the list as a string object (the callee's);
 * 0 for a list longer than 512 characters. */
YQD_SEL_API int32_t F_OpenInstances_AndYQDs(YqdString list);
/* Opens one instance per listed adapter that is present, bound to it by
 * serial number (list: a list file's name or the list itself): the number
 * opened, 0..64; 0 for a null list. */
YQD_SEL_API int32_t F_OpenInstancesAndYQDs(const char* list);
/* Selects instance yqd (1..64) or all of them (0): 1; -2 for any other
 * value, taken whole (300 is not instance 44), keeping the selection. */
YQD_SEL_API int32_t F_Set_YQD_index(int32_t yqd);
/* The selection: 0 all, 1..64 one instance. */
YQD_SEL_API uint8_t F_Get_YQD_index(void);
/* Instance yqd's answer to the last broadcast; -2 for an instance outside
 * 1..64 or not loaded. */
YQD_SEL_API int32_t F_LastStatus(uint8_t yqd);
/* The first loaded instance's F_DLLTypeVer; -2 when none is loaded. */
YQD_SEL_API int32_t F_DLLTypeVer(void);
/* The selector's type id (YQD_SEL_TYPE_ID); calls no instance. */
YQD_SEL_API int32_t F_Multi_DLLTypeVer(void);
/* One call (instance 1 is opened first when none is): the serial number
 * of the adapter at that USB position, 0 none. */
YQD_SEL_API int32_t F_Check_YQD_access(int32_t position);
/* Instance yqd's serial number, 0 when its adapter's identity does not
 * add up; -2 when that instance cannot be called. */
YQD_SEL_API int32_t F_Get_YQD_SN(uint8_t yqd);
/* Passes the folder (a string object, the callee's) to every loaded
 * instance and to those loaded later. No result. */
YQD_SEL_API void F_API_DLL_Directory(YqdString directory);
/* F_API_DLL_Directory with a text; a null text changes nothing. */
YQD_SEL_API void F_APIDLL_Directory(const char* directory);
/* Broadcast (instance 1 is opened on the adapter at USB position 1 first
 * when none is): 1 connected, 4 no adapter. */
YQD_SEL_API int32_t F_Initialization(void);
/* Broadcast: 1. */
YQD_SEL_API int32_t F_ConfigSetup(ApiSetupBlock block);
/* One call: 1, the setup in *block; 0 for a null block. */
YQD_SEL_API int32_t F_GetSetup(ApiSetupBlock* block);
/* One call: 1, the setup listed in that instance's report. */
YQD_SEL_API int32_t F_DispSetup(void);
/* Broadcast: 1. */
YQD_SEL_API int32_t F_Close_All(void);
/* Broadcast: 1. */
YQD_SEL_API int32_t F_Power_Target(int32_t on);
/* Broadcast: 1. */
YQD_SEL_API int32_t F_Reset_Target(void);
/* One call: the instance's report into text (at least 1999 bytes): 1; 0
 * when no instance answers or text is null (text unchanged). */
YQD_SEL_API int32_t F_ReportMessage(char* text);
/* The selected instance's report in the selector's own text, valid until
 * the next call; the last call's text when no instance answers. */
YQD_SEL_API const char* F_Report_Message(void);
/* F_ReadCodeFile with the name as a string object (the callee's); 8 for a
 * name longer than 512 characters. */
YQD_SEL_API int32_t F_Read_CodeFile(int32_t format, YqdString name);
/* Broadcast: 1 read, 8 not opened, 512 not a code file, 0x40 and 0x80
 * ORed in (see the API library's header); 8 for a null name. */
YQD_SEL_API int32_t F_ReadCodeFile(int32_t format, const char* name);
/* F_ConfigFileLoad with the name as a string object (the callee's); 8 for
 * a name longer than 512 characters. */
YQD_SEL_API int32_t F_Config_FileLoad(YqdString name);
/* Broadcast: 1 loaded, 8 not opened; 8 for a null name. */
YQD_SEL_API int32_t F_ConfigFileLoad(const char* name);
/* Broadcast: 1, 0 for an unknown index. */
YQD_SEL_API int32_t F_SetConfig(int32_t index, int32_t value);
/* One call: the setting, 0 for an unknown index. */
YQD_SEL_API int32_t F_GetConfig(int32_t index);
/* One call: a character of the report (index 0 takes the snapshot; 0
 * past its end); 254 when no instance answers. */
YQD_SEL_API uint8_t F_GetReportMessageChar(int32_t index);
/* Broadcast: 1. */
YQD_SEL_API int32_t F_Clr_Code_Buffer(void);
/* Broadcast: 1 stored, 0 for an address outside 0..0x3FFFF. */
YQD_SEL_API int32_t F_Put_Byte_to_Code_Buffer(int32_t address, uint8_t byte);
/* One call: the byte, -1 for an address outside 0..0x3FFFF or a byte not
 * loaded. */
YQD_SEL_API int32_t F_Get_Byte_from_Code_Buffer(int32_t address);
/* The operations: broadcasts, in one thread per instance when all are
 * addressed. Gang instances answer the mask of the targets that passed
 * (0 none); single ones 1 passed, 0 failed, 32 supply at or below 2.0 V. */
YQD_SEL_API int32_t F_AutoProgram(int32_t mode);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Verify_Lock_Bits(void);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Memory_Erase(int32_t mode);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Memory_Blank_Check(void);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Memory_Write(int32_t mode);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Memory_Verify(int32_t mode);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Write_IEEE_Address(void);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Read_IEEE_Address(void);
/* Broadcast: the operation's result, as F_AutoProgram's. */
YQD_SEL_API int32_t F_Write_Lock_Bits(void);
/* Broadcast (parallel): gang, the mask of the targets opened; single, 1
 * open, 0 failed, 32 supply low. */
YQD_SEL_API int32_t F_Open_Target_Device(void);
/* Broadcast: gang, the mask of the targets that were open; single, 1. */
YQD_SEL_API int32_t F_Close_Target_Device(void);
/* The direct calls, broadcasts: gang instances answer the mask of the open
 * targets, single ones 1; 0 failed (see the API library's header).
 * F_Segment_Erase: 0 also for an address outside the chip's flash. */
YQD_SEL_API int32_t F_Segment_Erase(int32_t address);
/* Broadcast: gang, the mask of the blank targets; single, 1 blank; 0 not
 * blank or refused. */
YQD_SEL_API int32_t F_Sectors_Blank_Check(int32_t start, int32_t stop);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Buffer_to_Flash(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Write_Byte_to_XRAM(int32_t address, int32_t byte);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Write_Byte_to_direct_RAM(int32_t address, int32_t byte);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Buffer_to_XRAM(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Copy_Buffer_to_direct_RAM(int32_t start, int32_t size);
/* Broadcast: as F_Segment_Erase. */
YQD_SEL_API int32_t F_Set_PC_and_RUN(int32_t xram, int32_t address);
/* One call: the target supply in mV, -1 when the adapter did not answer. */
YQD_SEL_API int32_t F_Get_Targets_Vcc(void);
/* Clears instance yqd's enable flag (1..64; other values change nothing).
 * No result. */
YQD_SEL_API void F_Disable_YQD_index(uint8_t yqd);
/* Sets instance yqd's enable flag (1..64; other values change nothing).
 * No result. */
YQD_SEL_API void F_Enable_YQD_index(uint8_t yqd);
/* One call: the code buffer's checksum for destination 1, else 0. */
YQD_SEL_API int32_t F_Get_CodeCS(int32_t destination);
/* One call: a field of the selected device, -1 for an unknown index. */
YQD_SEL_API int32_t F_Get_Device_Info(int32_t index);
/* 0 for selection 0; the selection when its instance is loaded; else -2. */
YQD_SEL_API int32_t F_Check_YQD_index(void);
/* The API libraries have no such function: a broadcast that no instance
 * takes (-1 with selection 0, else -2). */
YQD_SEL_API int32_t F_Get_Sector_Size(int32_t address);
/* As F_Get_Sector_Size: the API libraries have no such function. */
YQD_SEL_API int32_t F_Use_Config_INI(uint8_t flag);
/* As F_Get_Sector_Size: the API libraries have no such function; 0 for a
 * null name. */
YQD_SEL_API int32_t F_Set_MCU_Name(const char* name);
/* As F_Get_Sector_Size: the API libraries have no such function. */
YQD_SEL_API int32_t F_Set_yqd_io_state(uint8_t a, uint8_t b, uint8_t c);
/* Calls instance yqd's F_Get_YQD_Label, which the API libraries do not
 * have: -2; -2 also for a null text. */
YQD_SEL_API int32_t F_Get_YQD_Label(uint8_t yqd, char* text);
/* One call to a function the API libraries do not have: the empty text. */
YQD_SEL_API const char* F_Get_Config_Name_List(int32_t which);
/* One call to a function the API libraries do not have: 0. */
YQD_SEL_API int32_t F_Get_Config_Value_By_Name(int32_t a, int32_t b);
/* One call to a function the API libraries do not have: 0. */
YQD_SEL_API int32_t F_Set_Config_Value_By_Name(int32_t a, int32_t b);
/* One call to a function the API libraries do not have: 0. */
YQD_SEL_API int32_t F_Get_Power_Results(int32_t which);
/* Instance yqd's F_GetProgressBar, which the API libraries do not have:
 * -2. */
YQD_SEL_API int32_t F_GetProgressBar(uint8_t yqd);
/* Instance yqd's F_GetLastOpCode, which the API libraries do not have:
 * -2. */
YQD_SEL_API int32_t F_GetLastOpCode(uint8_t yqd);
/* VB_x is F_x under a second name: the same function, the same results. */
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
