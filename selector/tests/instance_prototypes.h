// What both builds' prototype checks share: the signatures the selector
// fixes for the names the API library does not export, and the row check.
// Included after the build's API header.
#pragma once

#include <type_traits>

#include "apilib/include/yqd_string.h"
#include "selector/export_table.h"

namespace fixed {
int32_t F_API_DLL_Directory(YqdString);
int32_t F_GetLastOpCode(int32_t);
int32_t F_GetProgressBar(int32_t);
const char* F_Get_Config_Name_List(int32_t);
int32_t F_Get_Config_Value_By_Name(int32_t, int32_t);
int32_t F_Set_Config_Value_By_Name(int32_t, int32_t);
int32_t F_Get_YQD_Label(int32_t, char*);
int32_t F_Get_Power_Results(int32_t);
int32_t F_Get_Sector_Size(int32_t);
int32_t F_Set_MCU_Name(const char*);
int32_t F_Set_yqd_io_state(uint8_t, uint8_t, uint8_t);
int32_t F_Use_Config_INI(int32_t);
}  // namespace fixed

#define SEL_TRACE(...)
#define SEL_NO_TRACE
#define CHECK_ROW(name, f, vb, form, ret, params, itypes, args, trace, fail) CHECK_##form(name, ret, itypes)
#define CHECK_OWN(name, ret, itypes)
#define CHECK_FORWARDED(name, ret, itypes)                                              \
  static_assert(std::is_same_v<decltype(&F_##name), ret(*) itypes>, "F_" #name " differs");
#define CHECK_ONE CHECK_FORWARDED
#define CHECK_CAST CHECK_FORWARDED
#define CHECK_PAR CHECK_FORWARDED

using namespace fixed;
