// Every export that takes a pointer, of both API libraries and both
// selectors, F_ and VB_ alike, called with a null one: it answers its
// failure value and touches nothing. The rows come from the selectors'
// export tables, whose parameter lists are the selectors' own and whose
// instance types are the API libraries'; every API library export is in
// its selector's table, so no pointer-taking export is left out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "apilib/export_table.h"
#include "selector/export_table.h"
#include "selector/include/yqd_sel_common.h"
#include "selector/tests/selector_harness.h"

namespace {

constexpr int64_t kNoValue = 0x7FFF0000;  // the call answers nothing (void)

template <typename A>
A Argument() {
  if constexpr (std::is_pointer_v<A>) {
    return nullptr;
  } else if constexpr (std::is_integral_v<A>) {
    return A{1};
  } else {
    return A{};
  }
}

template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  static constexpr bool kTakesPointer = (std::is_pointer_v<A> || ...);
  // Calls f with a null pointer for every pointer and 1 for every number.
  static int64_t CallWithNulls(void* f) {
    auto* fn = reinterpret_cast<R (*)(A...)>(f);
    if constexpr (std::is_void_v<R>) {
      fn(Argument<A>()...);
      return kNoValue;
    } else if constexpr (std::is_integral_v<R>) {
      return fn(Argument<A>()...);
    } else {
      fn(Argument<A>()...);
      return kNoValue;
    }
  }
};

struct Row {
  std::string name;  // F_ name
  bool hasVb;
  bool selectorPointer;
  bool libraryPointer;  // by the instance types
  int64_t (*callSelector)(void*);
  int64_t (*callLibrary)(void*);
};

#define NULL_TEST_ROW(name, f, vb, form, ret, params, itypes, args, trace, fail)                 \
  Row{"F_" #name,                                                                                \
      (vb) != 0,                                                                                 \
      Signature<ret(*) params>::kTakesPointer,                                                   \
      Signature<ret(*) itypes>::kTakesPointer,                                                   \
      &Signature<ret(*) params>::CallWithNulls,                                                  \
      &Signature<ret(*) itypes>::CallWithNulls},
const std::vector<Row> kGangRows = {SEL_GANG_EXPORTS(NULL_TEST_ROW)};
const std::vector<Row> kSingleRows = {SEL_SINGLE_EXPORTS(NULL_TEST_ROW)};
#undef NULL_TEST_ROW

#define NULL_TEST_NAME(name, ordinal) "" #name,
const std::set<std::string> kGangApi = {YQD_GANG_EXPORTS(NULL_TEST_NAME)};
const std::set<std::string> kSingleApi = {YQD_SINGLE_EXPORTS(NULL_TEST_NAME)};
#undef NULL_TEST_NAME

// The failure value of each export that takes a pointer.
const std::map<std::string, int64_t> kFailure = {
    {"F_ReportMessage", 0},         {"F_GetSetup", 0},
    {"F_ReadCodeFile", 8},          {"F_ConfigFileLoad", 8},
    {"F_OpenInstancesAndYQDs", 0},  {"F_APIDLL_Directory", kNoValue},
    {"F_Set_MCU_Name", 0},          {"F_Get_YQD_Label", -2},
};

struct Build {
  const SelectorBuild* selector;
  const std::vector<Row>* rows;
  const std::set<std::string>* api;
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.selector->selector; }

class NullPointers : public testing::TestWithParam<Build> {};

TEST_P(NullPointers, TheTablesNameEveryPointerExport) {
  std::set<std::string> pointerNames;
  std::set<std::string> names;
  for (const Row& row : *GetParam().rows) {
    if (row.selectorPointer || row.libraryPointer) pointerNames.insert(row.name);
    names.insert(row.name);
  }
  for (const auto& [name, value] : kFailure) pointerNames.erase(name);
  EXPECT_TRUE(pointerNames.empty()) << "no failure value for " << *pointerNames.begin();
  // The single-target library's F_Get_Lock_Bits (no argument) is the one
  // export its selector does not forward.
  const std::set<std::string> unforwarded = {"F_Get_Lock_Bits"};
  for (const std::string& name : *GetParam().api) {
    if (!GetParam().selector->gang && unforwarded.count(name) == 1) continue;
    EXPECT_EQ(names.count(name), 1u) << name << " is not in the selector's table";
  }
}

// Through the selector with the recording library as instance 1: nothing
// reaches the instance; with no instance open, none is opened.
TEST_P(NullPointers, SelectorAnswersAndCallsNothing) {
  const Build& build = GetParam();
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "one instance open" : "no instance open");
    SelectorFolder sel(*build.selector, Stub(*build.selector));
    sel.Load();
    if (open) {
      ASSERT_EQ(sel.Call("F_OpenInstances", uint8_t{1}), 1);
    }
    auto calls = [&] {
      if (!open) return std::string();
      LoadedCopy copy(sel, 1);
      std::string log = copy.Log();
      copy.Call<void>("Stub_Clear_Log");
      return log;
    };
    calls();  // the directory passed at load
    for (const Row& row : *build.rows) {
      if (!row.selectorPointer) continue;
      for (const std::string prefix : {"F_", "VB_"}) {
        if (prefix == "VB_" && !row.hasVb) continue;
        const std::string name = prefix + row.name.substr(2);
        SCOPED_TRACE(name);
        void* f = dlsym(sel.handle(), name.c_str());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(row.callSelector(f), kFailure.at(row.name));
        EXPECT_EQ(calls(), "");
      }
    }
    EXPECT_EQ(sel.Call("F_Check_YQD_index"), open ? 1 : -2);
  }
}

// Each API library alone: the report, the code buffer and the setup are
// as they were.
TEST_P(NullPointers, ApiLibraryAnswersAndTouchesNothing) {
  const Build& build = GetParam();
  void* lib = dlopen(Built(build.selector->api).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto fn = [&](const char* name) { return dlsym(lib, name); };
  auto* typeVer = reinterpret_cast<int32_t (*)()>(fn("F_DLLTypeVer"));
  auto* report = reinterpret_cast<int32_t (*)(char*)>(fn("F_ReportMessage"));
  auto* putCode = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(fn("F_Put_Byte_to_Code_Buffer"));
  auto* getCode = reinterpret_cast<int32_t (*)(int32_t)>(fn("F_Get_Byte_from_Code_Buffer"));
  auto* setConfig = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(fn("F_SetConfig"));
  auto* getConfig = reinterpret_cast<int32_t (*)(int32_t)>(fn("F_GetConfig"));
  ASSERT_EQ(putCode(0x10, 0x5A), 1);
  ASSERT_EQ(setConfig(1, 7), 1);
  char text[2000];
  report(text);
  typeVer();
  report(text);
  const std::string typeText = text;
  std::set<std::string> called;
  for (const Row& row : *build.rows) {
    if (build.api->count(row.name) == 0 || !row.libraryPointer) continue;
    SCOPED_TRACE(row.name);
    called.insert(row.name);
    typeVer();
    EXPECT_EQ(row.callLibrary(fn(row.name.c_str())), kFailure.at(row.name));
    std::memset(text, 0, sizeof text);
    report(text);
    EXPECT_EQ(std::string(text), typeText);
    EXPECT_EQ(getCode(0x10), 0x5A);
    EXPECT_EQ(getConfig(1), 7);
  }
  const std::set<std::string> pointerExports = {"F_ReportMessage", "F_GetSetup", "F_ReadCodeFile",
                                                "F_ConfigFileLoad"};
  EXPECT_EQ(called, pointerExports);
  dlclose(lib);
}

INSTANTIATE_TEST_SUITE_P(Builds, NullPointers,
                         testing::Values(Build{&kGangSelector, &kGangRows, &kGangApi},
                                         Build{&kSingleSelector, &kSingleRows, &kSingleApi}),
                         [](const auto& info) {
                           return std::string(info.param.selector->gang ? "Gang" : "Single");
                         });

}  // namespace
