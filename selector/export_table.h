// The export tables of the two selector builds, one row per F_ export:
//
//   X(name without "F_", F_ ordinal, VB_ ordinal (0: no VB_ twin), form,
//     result, (parameters), (the instance function's parameter types),
//     (arguments passed on), trace line, value when no instance is called)
//
// Forms: OWN the selector's own function or a hand-written forwarder;
// ONE one call to the selected instance; CAST a broadcast in turn on the
// calling thread; PAR a broadcast that runs in one worker per instance
// when all instances are addressed and more than one is loaded.
// Arguments marked uint8_t are used in their low 8 bits only; instances
// take them as int32_t. A build's table makes its exports, the VB_ names
// (the same functions under a second name) and YQD_Export_By_Ordinal
// (selector/exports.cpp); the library lets out nothing else. Ordinal 100
// is the entry point's, which has no address here.
#pragma once

// Each row must match one in the published binding: binding_check.cpp compares name, ordinal, type
// and row count, so a row added here alone stops the build. F_ and VB_ ordinals share one number
// space. Up to Get_CodeCS a twin is the F_ ordinal plus 100; the two setup rows have none, so from
// 69 on it is plus 98 (69 and 167), and from 180 on both kinds are interleaved. Parameter lists
// stay in parentheses so that their commas do not split the macro arguments. A // comment between
// rows would swallow the rows after it, as the backslashes join the lines first.
#define SEL_GANG_EXPORTS(X) \
  X(Trace_ON, 1, 101, OWN, void, (void), (), (), SEL_NO_TRACE, 0) \
  X(Trace_OFF, 2, 102, OWN, void, (void), (), (), SEL_NO_TRACE, 0) \
  X(OpenInstances, 3, 103, OWN, int32_t, (uint8_t count), (int32_t), (count), SEL_NO_TRACE, 0) \
  X(CloseInstances, 4, 104, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(OpenInstances_AndYQDs, 5, 105, OWN, int32_t, (YqdString list), (YqdString), (list), SEL_NO_TRACE, 0) \
  X(OpenInstancesAndYQDs, 6, 106, OWN, int32_t, (const char* list), (const char*), (list), SEL_NO_TRACE, 0) \
  X(Set_YQD_index, 7, 107, OWN, int32_t, (int32_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(Get_YQD_index, 8, 108, OWN, uint8_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(LastStatus, 9, 109, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(DLLTypeVer, 10, 110, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(Multi_DLLTypeVer, 11, 111, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(Check_YQD_access, 12, 112, OWN, int32_t, (int32_t position), (int32_t), (position), SEL_NO_TRACE, 0) \
  X(Get_YQD_SN, 13, 113, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(API_DLL_Directory, 14, 114, OWN, void, (YqdString directory), (YqdString), (directory), SEL_NO_TRACE, 0) \
  X(APIDLL_Directory, 15, 115, OWN, void, (const char* directory), (const char*), (directory), SEL_NO_TRACE, 0) \
  X(Initialization, 16, 116, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(DispSetup, 17, 117, ONE, int32_t, (void), (), (), SEL_TRACE("F_DispSetup"), -2) \
  X(Close_All, 18, 118, CAST, int32_t, (void), (), (), SEL_TRACE("F_Close_All"), 0) \
  X(Power_Target, 19, 119, CAST, int32_t, (int32_t on), (int32_t), (on), SEL_TRACE("F_Power_Target  %1.1i", on), 0) \
  X(Reset_Target, 20, 120, CAST, int32_t, (void), (), (), SEL_TRACE("F_Reset_Target"), 0) \
  X(ReportMessage, 21, 0, ONE, int32_t, (char* text), (char*), (text), SEL_TRACE("F_ReportMessage"), 0) \
  X(Report_Message, 22, 0, OWN, const char*, (void), (), (), SEL_NO_TRACE, 0) \
  X(Read_CodeFile, 23, 123, OWN, int32_t, (int32_t format, YqdString name), (int32_t, YqdString), (format, name), SEL_NO_TRACE, 0) \
  X(ReadCodeFile, 24, 124, CAST, int32_t, (int32_t format, const char* name), (int32_t, const char*), (format, name), SEL_TRACE("F_Read_CodeFile  %1.1i,  %s", format, Sel_Text(name)), 0) \
  X(Config_FileLoad, 25, 125, OWN, int32_t, (YqdString name), (YqdString), (name), SEL_NO_TRACE, 0) \
  X(ConfigFileLoad, 26, 126, CAST, int32_t, (const char* name), (const char*), (name), SEL_TRACE("F_ConfigFileLoad  %s", Sel_Text(name)), 0) \
  X(SetConfig, 27, 127, CAST, int32_t, (int32_t index, int32_t value), (int32_t, int32_t), (index, value), SEL_TRACE("F_SetConfig  %1.1i   %5.1i", index, value), 0) \
  X(GetConfig, 28, 128, ONE, int32_t, (int32_t index), (int32_t), (index), SEL_TRACE("F_GetConfig  %1.1i", index), -2) \
  X(Put_Byte_to_Gang_Buffer, 29, 129, CAST, int32_t, (uint8_t target, int32_t address, uint8_t byte), (int32_t, int32_t, int32_t), (target, address, byte), SEL_TRACE("F_Put_Byte_to_Gang_Buffer  %1.1i - 0x%5.5x, 0x%2.2x", target, address, byte), 0) \
  X(Get_Byte_from_Gang_Buffer, 30, 130, ONE, uint8_t, (uint8_t target, int32_t address), (int32_t, int32_t), (target, address), SEL_TRACE("F_Get_Byte_from_Gang_Buffer  %1.1i -  0x%5.5x", target, address), 254) \
  X(GetReportMessageChar, 31, 131, OWN, uint8_t, (int32_t index), (int32_t), (index), SEL_NO_TRACE, 0) \
  X(Clr_Code_Buffer, 32, 132, CAST, int32_t, (void), (), (), SEL_TRACE("F_Clr_Code_Buffer"), 0) \
  X(Put_Byte_to_Code_Buffer, 33, 133, CAST, int32_t, (int32_t address, uint8_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Put_Byte_to_Code_Buffer   0x%5.5x, 0x%2.2x", address, byte), 0) \
  X(Get_Byte_from_Code_Buffer, 34, 134, ONE, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Get_Byte_from_Code_Buffer   0x%5.5x", address), -2) \
  X(Put_IEEEAddr64_to_Gang_Buffer, 35, 135, ONE, int32_t, (uint8_t target, uint32_t low, uint32_t high), (int32_t, uint32_t, uint32_t), (target, low, high), SEL_TRACE("F_Put_IEEEAddr64_to_Gang_Buffer   %1.1i  0x%8.8X", target, low), 0) \
  X(Get_IEEEAddr64_from_Gang_Buffer, 36, 136, ONE, uint64_t, (uint8_t target), (int32_t), (target), SEL_TRACE("F_Get_IEEEAddr64_from_Gang_Buffer   %1.1i", target), 0) \
  X(AutoProgram, 37, 137, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_AutoProgram   %1.1i", mode), 0) \
  X(Verify_Lock_Bits, 38, 138, PAR, int32_t, (void), (), (), SEL_TRACE("F_Verify_Lock_Bits"), 0) \
  X(Memory_Erase, 39, 139, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_Memory_Erase  %1.1i", mode), 0) \
  X(Memory_Blank_Check, 40, 140, PAR, int32_t, (void), (), (), SEL_TRACE("F_Memory_Blank_Check"), 0) \
  X(Memory_Write, 41, 141, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_Memory_Write  %1.1i", mode), 0) \
  X(Memory_Verify, 42, 142, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_Memory_Verify  %1.1i", mode), 0) \
  X(Gang_Flash_Read, 43, 143, PAR, int32_t, (void), (), (), SEL_TRACE("F_Gang_Flash_Read"), 0) \
  X(Open_Target_Device, 44, 144, PAR, int32_t, (void), (), (), SEL_TRACE("F_Open_Target_Device"), 0) \
  X(Close_Target_Device, 45, 145, CAST, int32_t, (void), (), (), SEL_TRACE("F_Close_Target_Device"), 0) \
  X(Segment_Erase, 46, 146, CAST, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Segment_Erase   0x%5.5x", address), 0) \
  X(Sectors_Blank_Check, 47, 147, CAST, int32_t, (int32_t start, int32_t stop), (int32_t, int32_t), (start, stop), SEL_TRACE("F_Sectors_Blank_Check   0x%5.5x  0x%5.5x", start, stop), 0) \
  X(Copy_Buffer_to_Flash, 48, 148, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Buffer_to_Flash   0x%5.5x  0x%5.5x", start, size), 0) \
  X(Copy_Gang_Buffer_to_Flash, 49, 149, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Gang_Buffer_to_Flash   0x%5.5x  0x%5.5x", start, size), 0) \
  X(Copy_Flash_to_Gang_Buffer, 50, 150, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Flash_to_Gang_Buffer   0x%5.5x  0x%5.5x", start, size), 0) \
  X(Write_Lock_Bits, 51, 151, CAST, int32_t, (void), (), (), SEL_TRACE("F_Write_Lock_Bits"), 0) \
  X(Write_Byte_to_XRAM, 52, 152, CAST, int32_t, (int32_t address, int32_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Write_Byte_to_XRAM   0x%4.4x  0x%2.2x", address, byte), 0) \
  X(Write_Byte_to_direct_RAM, 53, 153, CAST, int32_t, (int32_t address, int32_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Write_Byte_to_direct_RAM   0x%2.2x  0x%2.2x", address, byte), 0) \
  X(Copy_Buffer_to_XRAM, 54, 154, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Buffer_to_XRAM   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_Gang_Buffer_to_XRAM, 55, 155, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Gang_Buffer_to_XRAM   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_XRAM_to_Gang_Buffer, 56, 156, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_XRAM_to_Gang_Buffer   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_Buffer_to_direct_RAM, 57, 157, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Buffer_to_direct_RAM   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_Gang_Buffer_to_direct_RAM, 58, 158, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Gang_Buffer_to_direct_RAM   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_direct_RAM_to_Gang_Buffer, 59, 159, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_direct_RAM_to_Gang_Buffer   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Write_IEEE_Address, 60, 160, CAST, int32_t, (void), (), (), SEL_TRACE("F_Write_IEEE_Address ...."), 0) \
  X(Read_IEEE_Address, 61, 161, CAST, int32_t, (void), (), (), SEL_TRACE("F_Read_IEEE_Address ...."), 0) \
  X(Set_PC_and_RUN, 62, 162, CAST, int32_t, (int32_t xram, int32_t address), (int32_t, int32_t), (xram, address), SEL_TRACE("F_Set_PC_and_RUN   %1.1i, 0x%4.4x", xram, address), 0) \
  X(Get_Targets_Vcc, 63, 163, ONE, int32_t, (void), (), (), SEL_TRACE("F_Get_Targets_Vcc"), -2) \
  X(Get_Targets_Result, 64, 164, ONE, int32_t, (void), (), (), SEL_TRACE("F_Get_Targets_Result"), -2) \
  X(Get_Active_Targets_Mask, 65, 165, ONE, int32_t, (void), (), (), SEL_TRACE("F_Get_Active_Targets_Mask"), -2) \
  X(Get_CodeCS, 66, 166, ONE, int32_t, (int32_t destination), (int32_t), (destination), SEL_TRACE("F_Get_CodeCS   0x%4.4x", destination), -2) \
  X(ConfigSetup, 67, 0, CAST, int32_t, (ApiSetupBlock block), (ApiSetupBlock), (block), SEL_TRACE("F_ConfigSetup..."), 0) \
  X(GetSetup, 68, 0, ONE, int32_t, (ApiSetupBlock* block), (ApiSetupBlock*), (block), SEL_TRACE("F_GetSetup..."), -2) \
  X(Copy_MCU_Data_to_Buffer, 69, 167, CAST, int32_t, (int32_t type), (int32_t), (type), SEL_TRACE("F_Copy_MCU_Data_to_Buffer   %1.1i", type), 0) \
  X(Get_MCU_Data_from_Buffer, 70, 168, CAST, int32_t, (int32_t target), (int32_t), (target), SEL_TRACE("F_Get_MCU_Data_from_Buffer   %1.1i", target), 0) \
  X(Disable_YQD_index, 71, 169, OWN, void, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(Enable_YQD_index, 72, 170, OWN, void, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(Get_Lock_Bits, 73, 171, ONE, int32_t, (uint8_t target), (int32_t), (target), SEL_TRACE("F_Get_Lock_Bits   %1.1i", target), 0) \
  X(Put_IEEEAddr_Byte_to_Gang_Buffer, 74, 172, OWN, int32_t, (uint8_t target, uint8_t k, int32_t byte), (int32_t, int32_t, int32_t), (target, k, byte), SEL_NO_TRACE, 0) \
  X(Get_IEEEAddr_Byte_from_Gang_Buffer, 75, 173, OWN, uint8_t, (uint8_t target, uint8_t k), (int32_t, int32_t), (target, k), SEL_NO_TRACE, 0) \
  X(Get_Device_Info, 76, 174, ONE, int32_t, (int32_t index), (int32_t), (index), SEL_NO_TRACE, -2) \
  X(Check_YQD_index, 77, 175, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(Set_MCU_Name, 180, 181, CAST, int32_t, (const char* name), (const char*), (name), SEL_TRACE("F_Set_MCU_Name  %s", Sel_Text(name)), 0) \
  X(Set_yqd_io_state, 182, 183, CAST, int32_t, (uint8_t a, uint8_t b, uint8_t c), (uint8_t, uint8_t, uint8_t), (a, b, c), SEL_TRACE("F_Set_yqd_io_state   %1.1i  %1.1i  %1.1i", a, b, c), 0) \
  X(Get_YQD_Label, 184, 185, OWN, int32_t, (uint8_t yqd, char* text), (int32_t, char*), (yqd, text), SEL_NO_TRACE, 0) \
  X(Get_Sector_Size, 186, 187, CAST, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Get_Sector_Size   0x%5.5x", address), 0) \
  X(Use_Config_INI, 188, 189, CAST, int32_t, (uint8_t flag), (int32_t), (flag), SEL_TRACE("F_Use_Config_INI   %d", flag), 0) \
  X(Get_Config_Name_List, 190, 0, ONE, const char*, (int32_t which), (int32_t), (which), SEL_TRACE("F_Get_Config_Name_List"), "") \
  X(Get_Config_Value_By_Name, 191, 0, ONE, int32_t, (int32_t a, int32_t b), (int32_t, int32_t), (a, b), SEL_TRACE("F_Get_Config_Value_By_Name"), 0) \
  X(Set_Config_Value_By_Name, 192, 0, ONE, int32_t, (int32_t a, int32_t b), (int32_t, int32_t), (a, b), SEL_TRACE("F_Set_Config_Value_By_Name"), 0) \
  X(Get_Power_Results, 194, 193, ONE, int32_t, (int32_t which), (int32_t), (which), SEL_TRACE("F_Get_Power_Results"), 0) \
  X(GetProgressBar, 196, 195, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(GetLastOpCode, 198, 197, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0)

// The ordinals are this build's own: 10 is Trace_ON here but DLLTypeVer in the gang table, so a
// number must not be carried from one build to the other. VB_ twins are plus 100 up to
// Reset_Target and, after the two report rows without one, plus 99 (34 and 133) up to
// Check_YQD_index. The last column must fit the result type and lets a caller notice that no
// instance was called: -2 for many queries, 254 for a buffer byte, "" for a name list.
// Set_yqd_io_state is the row whose instance function takes uint8_t unwidened.
#define SEL_SINGLE_EXPORTS(X) \
  X(Trace_ON, 10, 110, OWN, void, (void), (), (), SEL_NO_TRACE, 0) \
  X(Trace_OFF, 11, 111, OWN, void, (void), (), (), SEL_NO_TRACE, 0) \
  X(OpenInstances, 12, 112, OWN, int32_t, (uint8_t count), (int32_t), (count), SEL_NO_TRACE, 0) \
  X(CloseInstances, 13, 113, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(OpenInstances_AndYQDs, 14, 114, OWN, int32_t, (YqdString list), (YqdString), (list), SEL_NO_TRACE, 0) \
  X(OpenInstancesAndYQDs, 15, 115, OWN, int32_t, (const char* list), (const char*), (list), SEL_NO_TRACE, 0) \
  X(Set_YQD_index, 16, 116, OWN, int32_t, (int32_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(Get_YQD_index, 17, 117, OWN, uint8_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(LastStatus, 18, 118, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(DLLTypeVer, 19, 119, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(Multi_DLLTypeVer, 20, 120, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(Check_YQD_access, 21, 121, OWN, int32_t, (int32_t position), (int32_t), (position), SEL_NO_TRACE, 0) \
  X(Get_YQD_SN, 22, 122, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(API_DLL_Directory, 23, 123, OWN, void, (YqdString directory), (YqdString), (directory), SEL_NO_TRACE, 0) \
  X(APIDLL_Directory, 24, 124, OWN, void, (const char* directory), (const char*), (directory), SEL_NO_TRACE, 0) \
  X(Initialization, 25, 125, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(ConfigSetup, 26, 0, CAST, int32_t, (ApiSetupBlock block), (ApiSetupBlock), (block), SEL_TRACE("F_ConfigSetup..."), 0) \
  X(GetSetup, 27, 0, ONE, int32_t, (ApiSetupBlock* block), (ApiSetupBlock*), (block), SEL_TRACE("F_GetSetup..."), -2) \
  X(DispSetup, 28, 128, ONE, int32_t, (void), (), (), SEL_TRACE("F_DispSetup"), -2) \
  X(Close_All, 29, 129, CAST, int32_t, (void), (), (), SEL_TRACE("F_Close_All"), 0) \
  X(Power_Target, 30, 130, CAST, int32_t, (int32_t on), (int32_t), (on), SEL_TRACE("F_Power_Target  %1.1i", on), 0) \
  X(Reset_Target, 31, 131, CAST, int32_t, (void), (), (), SEL_TRACE("F_Reset_Target"), 0) \
  X(ReportMessage, 32, 0, ONE, int32_t, (char* text), (char*), (text), SEL_TRACE("F_ReportMessage"), 0) \
  X(Report_Message, 33, 0, OWN, const char*, (void), (), (), SEL_NO_TRACE, 0) \
  X(Read_CodeFile, 34, 133, OWN, int32_t, (int32_t format, YqdString name), (int32_t, YqdString), (format, name), SEL_NO_TRACE, 0) \
  X(ReadCodeFile, 35, 134, CAST, int32_t, (int32_t format, const char* name), (int32_t, const char*), (format, name), SEL_TRACE("F_Read_CodeFile  %1.1i,  %s", format, Sel_Text(name)), 0) \
  X(Config_FileLoad, 36, 135, OWN, int32_t, (YqdString name), (YqdString), (name), SEL_NO_TRACE, 0) \
  X(ConfigFileLoad, 37, 136, CAST, int32_t, (const char* name), (const char*), (name), SEL_TRACE("F_ConfigFileLoad  %s", Sel_Text(name)), 0) \
  X(SetConfig, 38, 137, CAST, int32_t, (int32_t index, int32_t value), (int32_t, int32_t), (index, value), SEL_TRACE("F_SetConfig  %1.1i   %5.1i", index, value), 0) \
  X(GetConfig, 39, 138, ONE, int32_t, (int32_t index), (int32_t), (index), SEL_TRACE("F_GetConfig  %1.1i", index), -2) \
  X(Put_Byte_to_Buffer, 40, 139, CAST, int32_t, (int32_t address, uint8_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Put_Byte_to_Buffer  - 0x%5.5x, 0x%2.2x", address, byte), 0) \
  X(Get_Byte_from_Buffer, 41, 140, ONE, uint8_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Get_Byte_from_Buffer  -  0x%5.5x", address), 254) \
  X(GetReportMessageChar, 42, 141, OWN, uint8_t, (int32_t index), (int32_t), (index), SEL_NO_TRACE, 0) \
  X(Clr_Code_Buffer, 43, 142, CAST, int32_t, (void), (), (), SEL_TRACE("F_Clr_Code_Buffer"), 0) \
  X(Put_Byte_to_Code_Buffer, 44, 143, CAST, int32_t, (int32_t address, uint8_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Put_Byte_to_Code_Buffer   0x%5.5x, 0x%2.2x", address, byte), 0) \
  X(Get_Byte_from_Code_Buffer, 45, 144, ONE, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Get_Byte_from_Code_Buffer   0x%5.5x", address), -2) \
  X(Put_IEEEAddr64_to_Buffer, 46, 145, ONE, int32_t, (uint32_t low, uint32_t high), (uint32_t, uint32_t), (low, high), SEL_TRACE("F_Put_IEEEAddr64_to_Buffer   0x%8.8X", low), 0) \
  X(Get_IEEEAddr64_from_Buffer, 47, 146, ONE, uint64_t, (void), (), (), SEL_TRACE("F_Get_IEEEAddr64_from_Buffer"), 0) \
  X(Put_IEEEAddr_Byte_to_Buffer, 48, 147, OWN, int32_t, (uint8_t k, int32_t byte), (int32_t, int32_t), (k, byte), SEL_NO_TRACE, 0) \
  X(Get_IEEEAddr_Byte_from_Buffer, 49, 148, OWN, uint8_t, (uint8_t k), (int32_t), (k), SEL_NO_TRACE, 0) \
  X(AutoProgram, 50, 149, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_AutoProgram   %1.1i", mode), 0) \
  X(Verify_Lock_Bits, 51, 150, PAR, int32_t, (void), (), (), SEL_TRACE("F_Verify_Lock_Bits"), 0) \
  X(Memory_Erase, 52, 151, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_Memory_Erase  %1.1i", mode), 0) \
  X(Memory_Blank_Check, 53, 152, PAR, int32_t, (void), (), (), SEL_TRACE("F_Memory_Blank_Check"), 0) \
  X(Memory_Write, 54, 153, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_Memory_Write  %1.1i", mode), 0) \
  X(Memory_Verify, 55, 154, PAR, int32_t, (int32_t mode), (int32_t), (mode), SEL_TRACE("F_Memory_Verify  %1.1i", mode), 0) \
  X(Memory_Read, 56, 155, PAR, int32_t, (void), (), (), SEL_TRACE("F_Memory_Read"), 0) \
  X(Write_IEEE_Address, 57, 156, CAST, int32_t, (void), (), (), SEL_TRACE("F_Write_IEEE_Address ...."), 0) \
  X(Read_IEEE_Address, 58, 157, CAST, int32_t, (void), (), (), SEL_TRACE("F_Read_IEEE_Address ...."), 0) \
  X(Write_Lock_Bits, 59, 158, CAST, int32_t, (void), (), (), SEL_TRACE("F_Write_Lock_Bits"), 0) \
  X(Open_Target_Device, 60, 159, PAR, int32_t, (void), (), (), SEL_TRACE("F_Open_Target_Device"), 0) \
  X(Close_Target_Device, 61, 160, CAST, int32_t, (void), (), (), SEL_TRACE("F_Close_Target_Device"), 0) \
  X(Segment_Erase, 62, 161, CAST, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Segment_Erase   0x%5.5x", address), 0) \
  X(Sectors_Blank_Check, 63, 162, CAST, int32_t, (int32_t start, int32_t stop), (int32_t, int32_t), (start, stop), SEL_TRACE("F_Sectors_Blank_Check   0x%5.5x  0x%5.5x", start, stop), 0) \
  X(Copy_Buffer_to_Flash, 64, 163, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Buffer_to_Flash   0x%5.5x  0x%5.5x", start, size), 0) \
  X(Copy_Flash_to_Buffer, 65, 164, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Flash_to_Buffer   0x%5.5x  0x%5.5x", start, size), 0) \
  X(Write_Byte_to_XRAM, 66, 165, CAST, int32_t, (int32_t address, int32_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Write_Byte_to_XRAM   0x%4.4x  0x%2.2x", address, byte), 0) \
  X(Read_Byte_from_XRAM, 67, 166, CAST, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Read_Byte_from_XRAM   0x%4.4x", address), 0) \
  X(Write_Byte_to_direct_RAM, 68, 167, CAST, int32_t, (int32_t address, int32_t byte), (int32_t, int32_t), (address, byte), SEL_TRACE("F_Write_Byte_to_direct_RAM   0x%2.2x  0x%2.2x", address, byte), 0) \
  X(Read_Byte_from_direct_RAM, 69, 168, CAST, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Read_Byte_from_direct_RAM   0x%2.2x ", address), 0) \
  X(Copy_Buffer_to_XRAM, 70, 169, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Buffer_to_XRAM   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_XRAM_to_Buffer, 71, 170, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_XRAM_to_Buffer   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_Buffer_to_direct_RAM, 72, 171, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_Buffer_to_direct_RAM   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Copy_direct_RAM_to_Buffer, 73, 172, CAST, int32_t, (int32_t start, int32_t size), (int32_t, int32_t), (start, size), SEL_TRACE("F_Copy_direct_RAM_to_Buffer   0x%4.4x  0x%4.4x ....", start, size), 0) \
  X(Set_PC_and_RUN, 74, 173, CAST, int32_t, (int32_t xram, int32_t address), (int32_t, int32_t), (xram, address), SEL_TRACE("F_Set_PC_and_RUN   %1.1i, 0x%4.4x", xram, address), 0) \
  X(Get_MCU_Data, 75, 174, CAST, int32_t, (int32_t type), (int32_t), (type), SEL_TRACE("F_Get_MCU_Data   %1.1i", type), 0) \
  X(Get_Targets_Vcc, 76, 175, ONE, int32_t, (void), (), (), SEL_TRACE("F_Get_Targets_Vcc"), -2) \
  X(Disable_YQD_index, 77, 176, OWN, void, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(Enable_YQD_index, 78, 177, OWN, void, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(Get_CodeCS, 79, 178, ONE, int32_t, (int32_t destination), (int32_t), (destination), SEL_TRACE("F_Get_CodeCS   0x%4.4x", destination), -2) \
  X(Get_Device_Info, 80, 179, ONE, int32_t, (int32_t index), (int32_t), (index), SEL_NO_TRACE, -2) \
  X(Check_YQD_index, 81, 180, OWN, int32_t, (void), (), (), SEL_NO_TRACE, 0) \
  X(Get_Sector_Size, 82, 0, CAST, int32_t, (int32_t address), (int32_t), (address), SEL_TRACE("F_Get_Sector_Size   0x%5.5x", address), 0) \
  X(Use_Config_INI, 83, 0, CAST, int32_t, (uint8_t flag), (int32_t), (flag), SEL_TRACE("F_Use_Config_INI   %d", flag), 0) \
  X(Set_MCU_Name, 182, 183, CAST, int32_t, (const char* name), (const char*), (name), SEL_TRACE("F_Set_MCU_Name  %s", Sel_Text(name)), 0) \
  X(Set_yqd_io_state, 184, 185, CAST, int32_t, (uint8_t a, uint8_t b, uint8_t c), (uint8_t, uint8_t, uint8_t), (a, b, c), SEL_TRACE("F_Set_yqd_io_state   %1.1i  %1.1i  %1.1i", a, b, c), 0) \
  X(Get_YQD_Label, 186, 187, OWN, int32_t, (uint8_t yqd, char* text), (int32_t, char*), (yqd, text), SEL_NO_TRACE, 0) \
  X(Get_Config_Name_List, 188, 0, ONE, const char*, (int32_t which), (int32_t), (which), SEL_TRACE("F_Get_Config_Name_List"), "") \
  X(Get_Config_Value_By_Name, 189, 0, ONE, int32_t, (int32_t a, int32_t b), (int32_t, int32_t), (a, b), SEL_TRACE("F_Get_Config_Value_By_Name"), 0) \
  X(Set_Config_Value_By_Name, 190, 0, ONE, int32_t, (int32_t a, int32_t b), (int32_t, int32_t), (a, b), SEL_TRACE("F_Set_Config_Value_By_Name"), 0) \
  X(Get_Power_Results, 192, 191, ONE, int32_t, (int32_t which), (int32_t), (which), SEL_TRACE("F_Get_Power_Results"), 0) \
  X(GetProgressBar, 194, 193, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0) \
  X(GetLastOpCode, 196, 195, OWN, int32_t, (uint8_t yqd), (int32_t), (yqd), SEL_NO_TRACE, 0)
