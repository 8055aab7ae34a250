/* The typed binding of the selector's F_ exports by ordinal, for programs
 * that link a selector library (the call demonstrations, the self-test).
 *
 * Each row: X(name without "F_", gang ordinal, single-target ordinal (0: not
 * in that build), result type, (parameters)). The types are the exports'
 * own: 8-bit arguments and results are uint8_t, the 64-bit IEEE results
 * uint64_t, the trace switches void, texts const char*. The selector's
 * build checks every row against its export table, so a program takes the
 * ordinals from here and never writes one itself.
 *
 * Use: YqdSelCalls sel; if (YqdSel_BindCalls(&sel, gang) != 0) ...; then
 * sel.F_AutoProgram(0). A program links the selector library, so a missing
 * library stops it before it starts; a test that loads a selector by hand
 * binds through that library's look-up (YqdSel_BindCallsThrough). C11 and
 * C++. */
#ifndef YQD_SEL_CALLS_H
#define YQD_SEL_CALLS_H

#include <stdint.h>
#include <string.h>

#include "yqd_sel_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The F_ exports of both builds. */
#define YQD_SEL_CALLS_BOTH(X) \
  X(Trace_ON, 1, 10, void, (void)) \
  X(Trace_OFF, 2, 11, void, (void)) \
  X(OpenInstances, 3, 12, int32_t, (uint8_t count)) \
  X(CloseInstances, 4, 13, int32_t, (void)) \
  X(OpenInstances_AndYQDs, 5, 14, int32_t, (YqdString list)) \
  X(OpenInstancesAndYQDs, 6, 15, int32_t, (const char* list)) \
  X(Set_YQD_index, 7, 16, int32_t, (int32_t yqd)) \
  X(Get_YQD_index, 8, 17, uint8_t, (void)) \
  X(LastStatus, 9, 18, int32_t, (uint8_t yqd)) \
  X(DLLTypeVer, 10, 19, int32_t, (void)) \
  X(Multi_DLLTypeVer, 11, 20, int32_t, (void)) \
  X(Check_YQD_access, 12, 21, int32_t, (int32_t position)) \
  X(Get_YQD_SN, 13, 22, int32_t, (uint8_t yqd)) \
  X(API_DLL_Directory, 14, 23, void, (YqdString directory)) \
  X(APIDLL_Directory, 15, 24, void, (const char* directory)) \
  X(Initialization, 16, 25, int32_t, (void)) \
  X(DispSetup, 17, 28, int32_t, (void)) \
  X(Close_All, 18, 29, int32_t, (void)) \
  X(Power_Target, 19, 30, int32_t, (int32_t on)) \
  X(Reset_Target, 20, 31, int32_t, (void)) \
  X(ReportMessage, 21, 32, int32_t, (char* text)) \
  X(Report_Message, 22, 33, const char*, (void)) \
  X(Read_CodeFile, 23, 34, int32_t, (int32_t format, YqdString name)) \
  X(ReadCodeFile, 24, 35, int32_t, (int32_t format, const char* name)) \
  X(Config_FileLoad, 25, 36, int32_t, (YqdString name)) \
  X(ConfigFileLoad, 26, 37, int32_t, (const char* name)) \
  X(SetConfig, 27, 38, int32_t, (int32_t index, int32_t value)) \
  X(GetConfig, 28, 39, int32_t, (int32_t index)) \
  X(GetReportMessageChar, 31, 42, uint8_t, (int32_t index)) \
  X(Clr_Code_Buffer, 32, 43, int32_t, (void)) \
  X(Put_Byte_to_Code_Buffer, 33, 44, int32_t, (int32_t address, uint8_t byte)) \
  X(Get_Byte_from_Code_Buffer, 34, 45, int32_t, (int32_t address)) \
  X(AutoProgram, 37, 50, int32_t, (int32_t mode)) \
  X(Verify_Lock_Bits, 38, 51, int32_t, (void)) \
  X(Memory_Erase, 39, 52, int32_t, (int32_t mode)) \
  X(Memory_Blank_Check, 40, 53, int32_t, (void)) \
  X(Memory_Write, 41, 54, int32_t, (int32_t mode)) \
  X(Memory_Verify, 42, 55, int32_t, (int32_t mode)) \
  X(Open_Target_Device, 44, 60, int32_t, (void)) \
  X(Close_Target_Device, 45, 61, int32_t, (void)) \
  X(Segment_Erase, 46, 62, int32_t, (int32_t address)) \
  X(Sectors_Blank_Check, 47, 63, int32_t, (int32_t start, int32_t stop)) \
  X(Copy_Buffer_to_Flash, 48, 64, int32_t, (int32_t start, int32_t size)) \
  X(Write_Lock_Bits, 51, 59, int32_t, (void)) \
  X(Write_Byte_to_XRAM, 52, 66, int32_t, (int32_t address, int32_t byte)) \
  X(Write_Byte_to_direct_RAM, 53, 68, int32_t, (int32_t address, int32_t byte)) \
  X(Copy_Buffer_to_XRAM, 54, 70, int32_t, (int32_t start, int32_t size)) \
  X(Copy_Buffer_to_direct_RAM, 57, 72, int32_t, (int32_t start, int32_t size)) \
  X(Write_IEEE_Address, 60, 57, int32_t, (void)) \
  X(Read_IEEE_Address, 61, 58, int32_t, (void)) \
  X(Set_PC_and_RUN, 62, 74, int32_t, (int32_t xram, int32_t address)) \
  X(Get_Targets_Vcc, 63, 76, int32_t, (void)) \
  X(Get_CodeCS, 66, 79, int32_t, (int32_t destination)) \
  X(ConfigSetup, 67, 26, int32_t, (ApiSetupBlock block)) \
  X(GetSetup, 68, 27, int32_t, (ApiSetupBlock* block)) \
  X(Disable_YQD_index, 71, 77, void, (uint8_t yqd)) \
  X(Enable_YQD_index, 72, 78, void, (uint8_t yqd)) \
  X(Get_Device_Info, 76, 80, int32_t, (int32_t index)) \
  X(Check_YQD_index, 77, 81, int32_t, (void)) \
  X(Set_MCU_Name, 180, 182, int32_t, (const char* name)) \
  X(Set_yqd_io_state, 182, 184, int32_t, (uint8_t a, uint8_t b, uint8_t c)) \
  X(Get_YQD_Label, 184, 186, int32_t, (uint8_t yqd, char* text)) \
  X(Get_Sector_Size, 186, 82, int32_t, (int32_t address)) \
  X(Use_Config_INI, 188, 83, int32_t, (uint8_t flag)) \
  X(Get_Config_Name_List, 190, 188, const char*, (int32_t which)) \
  X(Get_Config_Value_By_Name, 191, 189, int32_t, (int32_t a, int32_t b)) \
  X(Set_Config_Value_By_Name, 192, 190, int32_t, (int32_t a, int32_t b)) \
  X(Get_Power_Results, 194, 192, int32_t, (int32_t which)) \
  X(GetProgressBar, 196, 194, int32_t, (uint8_t yqd)) \
  X(GetLastOpCode, 198, 196, int32_t, (uint8_t yqd))

/* The gang build alone. */
#define YQD_SEL_CALLS_GANG(X) \
  X(Put_Byte_to_Gang_Buffer, 29, 0, int32_t, (uint8_t target, int32_t address, uint8_t byte)) \
  X(Get_Byte_from_Gang_Buffer, 30, 0, uint8_t, (uint8_t target, int32_t address)) \
  X(Put_IEEEAddr64_to_Gang_Buffer, 35, 0, int32_t, (uint8_t target, uint32_t low, uint32_t high)) \
  X(Get_IEEEAddr64_from_Gang_Buffer, 36, 0, uint64_t, (uint8_t target)) \
  X(Gang_Flash_Read, 43, 0, int32_t, (void)) \
  X(Copy_Gang_Buffer_to_Flash, 49, 0, int32_t, (int32_t start, int32_t size)) \
  X(Copy_Flash_to_Gang_Buffer, 50, 0, int32_t, (int32_t start, int32_t size)) \
  X(Copy_Gang_Buffer_to_XRAM, 55, 0, int32_t, (int32_t start, int32_t size)) \
  X(Copy_XRAM_to_Gang_Buffer, 56, 0, int32_t, (int32_t start, int32_t size)) \
  X(Copy_Gang_Buffer_to_direct_RAM, 58, 0, int32_t, (int32_t start, int32_t size)) \
  X(Copy_direct_RAM_to_Gang_Buffer, 59, 0, int32_t, (int32_t start, int32_t size)) \
  X(Get_Targets_Result, 64, 0, int32_t, (void)) \
  X(Get_Active_Targets_Mask, 65, 0, int32_t, (void)) \
  X(Copy_MCU_Data_to_Buffer, 69, 0, int32_t, (int32_t type)) \
  X(Get_MCU_Data_from_Buffer, 70, 0, int32_t, (int32_t target)) \
  X(Get_Lock_Bits, 73, 0, int32_t, (uint8_t target)) \
  X(Put_IEEEAddr_Byte_to_Gang_Buffer, 74, 0, int32_t, (uint8_t target, uint8_t k, int32_t byte)) \
  X(Get_IEEEAddr_Byte_from_Gang_Buffer, 75, 0, uint8_t, (uint8_t target, uint8_t k))

/* The single-target build alone. */
#define YQD_SEL_CALLS_SINGLE(X) \
  X(Put_Byte_to_Buffer, 0, 40, int32_t, (int32_t address, uint8_t byte)) \
  X(Get_Byte_from_Buffer, 0, 41, uint8_t, (int32_t address)) \
  X(Put_IEEEAddr64_to_Buffer, 0, 46, int32_t, (uint32_t low, uint32_t high)) \
  X(Get_IEEEAddr64_from_Buffer, 0, 47, uint64_t, (void)) \
  X(Put_IEEEAddr_Byte_to_Buffer, 0, 48, int32_t, (uint8_t k, int32_t byte)) \
  X(Get_IEEEAddr_Byte_from_Buffer, 0, 49, uint8_t, (uint8_t k)) \
  X(Memory_Read, 0, 56, int32_t, (void)) \
  X(Copy_Flash_to_Buffer, 0, 65, int32_t, (int32_t start, int32_t size)) \
  X(Read_Byte_from_XRAM, 0, 67, int32_t, (int32_t address)) \
  X(Read_Byte_from_direct_RAM, 0, 69, int32_t, (int32_t address)) \
  X(Copy_XRAM_to_Buffer, 0, 71, int32_t, (int32_t start, int32_t size)) \
  X(Copy_direct_RAM_to_Buffer, 0, 73, int32_t, (int32_t start, int32_t size)) \
  X(Get_MCU_Data, 0, 75, int32_t, (int32_t type))

#define YQD_SEL_CALLS(X) YQD_SEL_CALLS_BOTH(X) YQD_SEL_CALLS_GANG(X) YQD_SEL_CALLS_SINGLE(X)

/* YqdSelFn_<name>: the pointer type of F_<name>. */
#define YQD_SEL_CALL_TYPEDEF(name, gang, single, result, params) typedef result(*YqdSelFn_##name) params;
YQD_SEL_CALLS(YQD_SEL_CALL_TYPEDEF)
#undef YQD_SEL_CALL_TYPEDEF

/* One member per export; those of the other build stay null. */
typedef struct YqdSelCalls {
#define YQD_SEL_CALL_MEMBER(name, gang, single, result, params) YqdSelFn_##name F_##name;
  YQD_SEL_CALLS(YQD_SEL_CALL_MEMBER)
#undef YQD_SEL_CALL_MEMBER
} YqdSelCalls;

/* The type and version number F_Multi_DLLTypeVer answers in each build. */
#define YQD_SEL_GANG_TYPE_ID 0x9215
#define YQD_SEL_SINGLE_TYPE_ID 0x8215

/* A look-up of exports by ordinal: the linked selector's
 * YQD_Export_By_Ordinal, or the same export of a selector loaded by hand. */
typedef void* (*YqdSelLookup)(int32_t ordinal);

/* Fills every member of the build (gang != 0: the gang build) through
 * `lookup`. Returns 0 when every export of the build was found and the
 * library is that build; otherwise the number of exports missing, or -1
 * when the library is the other build. */
static inline int32_t YqdSel_BindCallsThrough(YqdSelCalls* calls, int gang, YqdSelLookup lookup) {
  int32_t missing = 0;
  memset(calls, 0, sizeof *calls);
#define YQD_SEL_CALL_BIND(name, gangOrdinal, singleOrdinal, result, params)   \
  {                                                                           \
    const int32_t ordinal = gang ? (gangOrdinal) : (singleOrdinal);           \
    if (ordinal != 0) {                                                       \
      void* address = lookup(ordinal);                                        \
      if (address == NULL) ++missing;                                         \
      memcpy(&calls->F_##name, &address, sizeof address);                     \
    }                                                                         \
  }
  YQD_SEL_CALLS(YQD_SEL_CALL_BIND)
#undef YQD_SEL_CALL_BIND
  if (missing != 0) return missing;
  if (calls->F_Multi_DLLTypeVer() != (gang ? YQD_SEL_GANG_TYPE_ID : YQD_SEL_SINGLE_TYPE_ID)) return -1;
  return 0;
}

/* The same through the selector library the program links. */
static inline int32_t YqdSel_BindCalls(YqdSelCalls* calls, int gang) {
  return YqdSel_BindCallsThrough(calls, gang, YQD_Export_By_Ordinal);
}

#ifdef __cplusplus
}
#endif

#endif
