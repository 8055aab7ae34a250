// The exports of both builds: exactly the table's names, their ordinals,
// nothing else visible and nothing that would tie two copies together.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>

#include "apilib/tests/api_library.h"

namespace {

// Runs the command through the shell and returns its standard output. A command that can't be
// started gives an empty string; both tests that call this look for text in the result, so they
// then fail rather than pass unnoticed.
std::string Command_Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

class ExportsTest : public testing::TestWithParam<const ApiBuild*> {};

TEST_P(ExportsTest, DefinesExactlyTheTableNames) {
  const ApiBuild& build = *GetParam();
  // The lookup function is exported but has no row in the table, so it is added by hand. The sets
  // are compared whole, so one extra symbol fails the test just as a missing one does.
  std::set<std::string> expected = {"YQD_Export_By_Ordinal"};
  for (const auto& row : build.table) expected.insert(row.first);

  std::istringstream lines(Command_Output("nm -D --defined-only " + Bin_Path(build.file)));
  std::set<std::string> defined;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // nm prints address, type letter and name for a defined symbol, so the name is the third
    // field.
    std::string address, type, name;
    fields >> address >> type >> name;
    // The dynamic linker keeps a single definition of a unique symbol for the whole process, even
    // under RTLD_LOCAL, so two loaded copies would share its state.
    EXPECT_NE(type, "u") << name << " is a unique symbol";
    if (!name.empty()) defined.insert(name);
  }
  EXPECT_EQ(defined, expected);
}

TEST_P(ExportsTest, RunsFromItsOwnFolder) {
  const std::string dynamic = Command_Output("readelf -d " + Bin_Path(GetParam()->file));
  EXPECT_NE(dynamic.find("(RUNPATH)"), std::string::npos);
  // The loader replaces $ORIGIN with the folder the library lies in, so its dependencies are found
  // beside it. RUNPATH is searched after LD_LIBRARY_PATH, whereas RPATH would come before it.
  EXPECT_NE(dynamic.find("[$ORIGIN]"), std::string::npos);
  EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos);
}

TEST_P(ExportsTest, OrdinalsFindTheNamedExports) {
  const ApiBuild& build = *GetParam();
  ApiLibrary lib(Bin_Path(build.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  auto* byOrdinal = lib.Get<void*(int32_t)>("YQD_Export_By_Ordinal");
  ASSERT_NE(byOrdinal, nullptr);
  std::set<int32_t> used;
  for (const auto& [name, ordinal] : build.table) {
    void* address = dlsym(lib.handle(), name.c_str());
    // Checked apart from the comparison below, which would also hold if both lookups gave null.
    EXPECT_NE(address, nullptr) << name;
    EXPECT_EQ(byOrdinal(ordinal), address) << name << " @" << ordinal;
    used.insert(ordinal);
  }
  // The range takes in a negative number, zero and numbers past the highest ordinal, 78.
  for (int32_t ordinal = -1; ordinal < 100; ++ordinal) {
    if (!used.contains(ordinal)) {
      EXPECT_EQ(byOrdinal(ordinal), nullptr) << ordinal;
    }
  }
  // Gang runs from 19 to 78 without 30, 31 and 33, which makes 57 ordinals; single runs from 21 to
  // 73 without a gap, which makes 53.
  const int32_t first = build.gang ? 19 : 21;
  const int32_t last = build.gang ? 78 : 73;
  EXPECT_EQ(*used.begin(), first);
  EXPECT_EQ(*used.rbegin(), last);
  for (int32_t ordinal = first; ordinal <= last; ++ordinal) {
    const bool gap = build.gang && (ordinal == 30 || ordinal == 31 || ordinal == 33);
    EXPECT_EQ(used.contains(ordinal), !gap) << ordinal;
  }
}

TEST_P(ExportsTest, NamesOfTheOtherBuildAndOfOtherLibrariesAreAbsent) {
  const ApiBuild& build = *GetParam();
  ApiLibrary lib(Bin_Path(build.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  const ApiBuild& other = build.gang ? kSingleBuild : kGangBuild;
  std::set<std::string> own;
  for (const auto& row : build.table) own.insert(row.first);
  for (const auto& row : other.table) {
    // Names that both tables share are rightly present, so they are skipped.
    if (!own.contains(row.first)) {
      EXPECT_EQ(dlsym(lib.handle(), row.first.c_str()), nullptr) << row.first;
    }
  }
  for (const char* name : {"F_API_DLL_Directory", "F_GetLastOpCode", "F_GetProgressBar",
                           "F_Get_Config_Name_List", "F_Get_Config_Value_By_Name",
                           "F_Set_Config_Value_By_Name", "F_Get_YQD_Label", "F_Get_Power_Results",
                           "F_Get_Sector_Size", "F_Set_MCU_Name", "F_Set_yqd_io_state",
                           "F_Use_Config_INI", "Engine_Edition", "SelectedProcessorIndex"}) {
    // dlsym on a handle also searches the libraries it depends on, so null rules the name out
    // there too, which the nm listing can't.
    EXPECT_EQ(dlsym(lib.handle(), name), nullptr) << name;
  }
}

TEST_P(ExportsTest, TypeVersionAnswersIdAndText) {
  const ApiBuild& build = *GetParam();
  ApiLibrary lib(Bin_Path(build.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  EXPECT_EQ(lib.Call<int32_t>("F_DLLTypeVer"), build.typeId);
  // The whole report is compared, so a call that adds text to it must not be placed before this
  // line.
  EXPECT_EQ(lib.Report(), build.gang ? "Tervanx-CC API DLL\r\n  Software version 1.6-1\r\n"
                                     : "USB-Quelvane-CC API DLL\r\n  Software version 1.61\r\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, ExportsTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
