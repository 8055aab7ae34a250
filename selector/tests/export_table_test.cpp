// The export tables against the published interface: every F_ export with
// its ordinal, its VB_ twin at the same address, the look-up by ordinal
// agreeing with the look-up by name, and nothing else under an ordinal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "selector/tests/selector_harness.h"

namespace {

// Checks that each build of the selector library exports its functions under fixed names and fixed
// numbers, since callers may bind by either. Each row of the table gives one function's ordinals
// in the gang build and in the single-target build, with 0 where that build has none. The test
// loads the built library, compares the address found by name with the one found by ordinal, and
// collects the ordinals it has seen. That set then drives the final sweep, so the rows must be
// walked before the unused numbers are checked.
struct Published {
  const char* name;
  int32_t gangF, gangVB, singleF, singleVB;  // 0: not in that build
};

// Ordinals as the call programs bind them.
const Published kPublished[] = {
    {"F_Trace_ON", 1, 101, 10, 110},
    {"F_Trace_OFF", 2, 102, 11, 111},
    {"F_OpenInstances", 3, 103, 12, 112},
    {"F_CloseInstances", 4, 104, 13, 113},
    {"F_OpenInstances_AndYQDs", 5, 105, 14, 114},
    {"F_OpenInstancesAndYQDs", 6, 106, 15, 115},
    {"F_Set_YQD_index", 7, 107, 16, 116},
    {"F_Get_YQD_index", 8, 108, 17, 117},
    {"F_LastStatus", 9, 109, 18, 118},
    {"F_Multi_DLLTypeVer", 11, 111, 20, 120},
    {"F_API_DLL_Directory", 14, 114, 23, 123},
    {"F_APIDLL_Directory", 15, 115, 24, 124},
    {"F_Report_Message", 22, 0, 33, 0},
    {"F_Read_CodeFile", 23, 123, 34, 133},
    {"F_Config_FileLoad", 25, 125, 36, 135},
    {"F_Disable_YQD_index", 71, 169, 77, 176},
    {"F_Enable_YQD_index", 72, 170, 78, 177},
    {"F_Put_IEEEAddr_Byte_to_Gang_Buffer", 74, 172, 0, 0},
    {"F_Get_IEEEAddr_Byte_from_Gang_Buffer", 75, 173, 0, 0},
    {"F_Put_IEEEAddr_Byte_to_Buffer", 0, 0, 48, 147},
    {"F_Get_IEEEAddr_Byte_from_Buffer", 0, 0, 49, 148},
    {"F_Check_YQD_index", 77, 175, 81, 180},
    {"F_Check_YQD_access", 12, 112, 21, 121},
    {"F_DispSetup", 17, 117, 28, 128},
    {"F_ReportMessage", 21, 0, 32, 0},
    {"F_GetConfig", 28, 128, 39, 138},
    {"F_Get_Byte_from_Gang_Buffer", 30, 130, 0, 0},
    {"F_Get_Byte_from_Buffer", 0, 0, 41, 140},
    {"F_GetReportMessageChar", 31, 131, 42, 141},
    {"F_Get_Byte_from_Code_Buffer", 34, 134, 45, 144},
    {"F_Put_IEEEAddr64_to_Gang_Buffer", 35, 135, 0, 0},
    {"F_Put_IEEEAddr64_to_Buffer", 0, 0, 46, 145},
    {"F_Get_IEEEAddr64_from_Gang_Buffer", 36, 136, 0, 0},
    {"F_Get_IEEEAddr64_from_Buffer", 0, 0, 47, 146},
    {"F_Get_Targets_Vcc", 63, 163, 76, 175},
    {"F_Get_Targets_Result", 64, 164, 0, 0},
    {"F_Get_Active_Targets_Mask", 65, 165, 0, 0},
    {"F_Get_CodeCS", 66, 166, 79, 178},
    {"F_GetSetup", 68, 0, 27, 0},
    {"F_Get_Lock_Bits", 73, 171, 0, 0},
    {"F_Get_Device_Info", 76, 174, 80, 179},
    {"F_Get_Config_Name_List", 190, 0, 188, 0},
    {"F_Get_Config_Value_By_Name", 191, 0, 189, 0},
    {"F_Set_Config_Value_By_Name", 192, 0, 190, 0},
    {"F_Get_Power_Results", 194, 193, 192, 191},
    {"F_Get_YQD_SN", 13, 113, 22, 122},
    {"F_Get_YQD_Label", 184, 185, 186, 187},
    {"F_GetProgressBar", 196, 195, 194, 193},
    {"F_GetLastOpCode", 198, 197, 196, 195},
    {"F_DLLTypeVer", 10, 110, 19, 119},
    {"F_ConfigSetup", 67, 0, 26, 0},
    {"F_Close_All", 18, 118, 29, 129},
    {"F_Power_Target", 19, 119, 30, 130},
    {"F_Reset_Target", 20, 120, 31, 131},
    {"F_ReadCodeFile", 24, 124, 35, 134},
    {"F_ConfigFileLoad", 26, 126, 37, 136},
    {"F_Set_MCU_Name", 180, 181, 182, 183},
    {"F_SetConfig", 27, 127, 38, 137},
    {"F_Put_Byte_to_Gang_Buffer", 29, 129, 0, 0},
    {"F_Put_Byte_to_Buffer", 0, 0, 40, 139},
    {"F_Clr_Code_Buffer", 32, 132, 43, 142},
    {"F_Put_Byte_to_Code_Buffer", 33, 133, 44, 143},
    {"F_Close_Target_Device", 45, 145, 61, 160},
    {"F_Segment_Erase", 46, 146, 62, 161},
    {"F_Use_Config_INI", 188, 189, 83, 0},
    {"F_Get_Sector_Size", 186, 187, 82, 0},
    {"F_Sectors_Blank_Check", 47, 147, 63, 162},
    {"F_Copy_Buffer_to_Flash", 48, 148, 64, 163},
    {"F_Copy_Gang_Buffer_to_Flash", 49, 149, 0, 0},
    {"F_Copy_Flash_to_Gang_Buffer", 50, 150, 0, 0},
    {"F_Copy_Flash_to_Buffer", 0, 0, 65, 164},
    {"F_Write_Lock_Bits", 51, 151, 59, 158},
    {"F_Write_Byte_to_XRAM", 52, 152, 66, 165},
    {"F_Write_Byte_to_direct_RAM", 53, 153, 68, 167},
    {"F_Read_Byte_from_XRAM", 0, 0, 67, 166},
    {"F_Read_Byte_from_direct_RAM", 0, 0, 69, 168},
    {"F_Copy_Buffer_to_XRAM", 54, 154, 70, 169},
    {"F_Copy_Gang_Buffer_to_XRAM", 55, 155, 0, 0},
    {"F_Copy_XRAM_to_Gang_Buffer", 56, 156, 0, 0},
    {"F_Copy_XRAM_to_Buffer", 0, 0, 71, 170},
    {"F_Copy_Buffer_to_direct_RAM", 57, 157, 72, 171},
    {"F_Copy_Gang_Buffer_to_direct_RAM", 58, 158, 0, 0},
    {"F_Copy_direct_RAM_to_Gang_Buffer", 59, 159, 0, 0},
    {"F_Copy_direct_RAM_to_Buffer", 0, 0, 73, 172},
    {"F_Write_IEEE_Address", 60, 160, 57, 156},
    {"F_Read_IEEE_Address", 61, 161, 58, 157},
    {"F_Set_PC_and_RUN", 62, 162, 74, 173},
    {"F_Copy_MCU_Data_to_Buffer", 69, 167, 0, 0},
    {"F_Get_MCU_Data_from_Buffer", 70, 168, 0, 0},
    {"F_Get_MCU_Data", 0, 0, 75, 174},
    {"F_Set_yqd_io_state", 182, 183, 184, 185},
    {"F_Initialization", 16, 116, 25, 125},
    {"F_AutoProgram", 37, 137, 50, 149},
    {"F_Verify_Lock_Bits", 38, 138, 51, 150},
    {"F_Memory_Erase", 39, 139, 52, 151},
    {"F_Memory_Blank_Check", 40, 140, 53, 152},
    {"F_Memory_Write", 41, 141, 54, 153},
    {"F_Memory_Verify", 42, 142, 55, 154},
    {"F_Gang_Flash_Read", 43, 143, 0, 0},
    {"F_Memory_Read", 0, 0, 56, 155},
    {"F_Open_Target_Device", 44, 144, 60, 159},
};

// The parameter is a pointer to a build description, so the same test body runs once for each
// library and picks its table columns by the build's gang flag.
class ExportTable : public testing::TestWithParam<const SelectorBuild*> {};

TEST_P(ExportTable, MatchesThePublishedOrdinals) {
  const SelectorBuild& build = *GetParam();
  // RTLD_NOW resolves every function reference at load, so a library with an unresolved one fails
  // here and not at a later call. RTLD_LOCAL keeps its symbols out of the global scope; both
  // builds export many of the same names.
  void* lib = dlopen(Built(build.selector).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // dlsym gives an untyped address, so the signature written here must match the library's look-up
  // function: a 32-bit ordinal in, an address or null out.
  auto* byOrdinal = reinterpret_cast<void* (*)(int32_t)>(dlsym(lib, "YQD_Export_By_Ordinal"));
  ASSERT_NE(byOrdinal, nullptr);
  std::set<int32_t> used;
  int fCount = 0;
  int vbCount = 0;
  for (const Published& row : kPublished) {
    SCOPED_TRACE(row.name);
    // From here on only this build's pair counts. F_GetConfig, for example, is 28 and 128 in the
    // gang build but 39 and 138 in the single-target one.
    const int32_t f = build.gang ? row.gangF : row.singleF;
    const int32_t vb = build.gang ? row.gangVB : row.singleVB;
    // Drops the leading "F_" and puts "VB_" in its place: F_GetConfig becomes VB_GetConfig. A
    // table name without that two-character prefix would give a wrong twin.
    const std::string vbName = "VB_" + std::string(row.name).substr(2);
    void* address = dlsym(lib, row.name);
    void* twin = dlsym(lib, vbName.c_str());
    // A function that belongs to the other build only must be absent altogether, under both names.
    // Its zeros stay out of the set, so ordinal 0 is still swept below.
    if (f == 0) {
      EXPECT_EQ(address, nullptr);
      EXPECT_EQ(twin, nullptr);
      continue;
    }
    ++fCount;
    // Fatal, unlike the checks around it: a missing export ends the test, and the rows after it
    // are not compared.
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(byOrdinal(f), address);
    // A set refuses a value it already holds, so a number given to two exports is reported at the
    // second one. F_ and VB_ ordinals share the set because they share one number space.
    EXPECT_TRUE(used.insert(f).second) << "ordinal " << f << " twice";
    // Some exports have no VB_ form, such as F_Report_Message with 22 and 0 in the gang build. The
    // twin must then be really missing, not just without a number.
    if (vb == 0) {
      EXPECT_EQ(twin, nullptr);
      continue;
    }
    ++vbCount;
    EXPECT_EQ(twin, address);
    EXPECT_EQ(byOrdinal(vb), address);
    EXPECT_TRUE(used.insert(vb).second) << "ordinal " << vb << " twice";
  }
  // The totals guard the table itself: a row lost or zeroed by mistake would otherwise only shrink
  // the test. A new export needs its row and a new total here.
  EXPECT_EQ(fCount, build.gang ? 88 : 83);
  // Seven gang exports have no twin, 88 - 7 = 81. The single-target build lacks two more, those of
  // F_Use_Config_INI and F_Get_Sector_Size, so 83 - 9 = 74.
  EXPECT_EQ(vbCount, build.gang ? 81 : 74);
  // The entry point's ordinal and every unpublished one have no address.
  for (int32_t ordinal = -1; ordinal <= 300; ++ordinal) {
    // The highest ordinal in the table is 198, so the sweep also covers the gaps, zero, a negative
    // number and about a hundred values past the end.
    if (used.count(ordinal) == 0) {
      EXPECT_EQ(byOrdinal(ordinal), nullptr) << ordinal;
    }
  }
  dlclose(lib);
}

// The name generator ends the two test names in Gang and Single, so a failure tells which library
// it concerns.
INSTANTIATE_TEST_SUITE_P(Builds, ExportTable, testing::Values(&kGangSelector, &kSingleSelector),
                         [](const auto& info) { return std::string(info.param->gang ? "Gang" : "Single"); });

}  // namespace
