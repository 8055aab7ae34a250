// Selection, broadcasts and their combined results, parallel calls, the
// one-call and named-instance forms, string objects and the IEEE address
// byte functions, against API library copies that record their calls.
#include <pthread.h>

#include <memory>

#include "apilib/include/yqd_string.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "selector/tests/selector_harness.h"
#include "sim/bench/bench.h"

namespace {

// A gang selector with the recording stub as its API library and `count`
// instances open.
struct StubSelector {
  // Opens the instances through the selector's own export, as a caller would. The check is a
  // non-fatal one because the ASSERT forms return from the function and cannot be used in a
  // constructor. The closing loop empties the logs, so a test sees only the calls it causes
  // itself.
  explicit StubSelector(int count, const SelectorBuild& build = kGangSelector)
      : sel(build, Stub(build)) {
    sel.Load();
    EXPECT_EQ(sel.Call("F_OpenInstances", static_cast<uint8_t>(count)), count);
    for (int n = 1; n <= count; ++n) Calls(n);  // the directory passed at load
  }
  // Reaches the loaded library of instance n directly and not through the selector, so that
  // setting up or inspecting a stub depends on neither the selection nor the enable flags.
  LoadedCopy Copy(int n) const { return LoadedCopy(sel, n); }
  // Sets the answer of one function in one copy only, which is how a test makes instances
  // disagree. The answer holds until it is set again.
  void Set_Result(int n, const char* name, int32_t value) const {
    Copy(n).Call<void>("Stub_Set_Result", name, value);
  }
  // The calls instance n got since the last look.
  std::string Calls(int n) const {
    // The log is taken into a string of its own before it is cleared; the other order would lose
    // it. Reading therefore changes the state: a second look without a call in between gives an
    // empty text.
    LoadedCopy copy(sel, n);
    std::string log = copy.Log();
    copy.Call<void>("Stub_Clear_Log");
    return log;
  }
  SelectorFolder sel;
};

TEST(Selection, IndexChecksAndStatus) {
  // No selection has been made yet, so the refused 65 must leave the initial selection of 1 in
  // place.
  StubSelector s(2);
  const SelectorFolder& sel = s.sel;
  EXPECT_EQ(sel.Call("F_Set_YQD_index", uint8_t{65}), -2);
  EXPECT_EQ(sel.Call<uint8_t>("F_Get_YQD_index"), 1);
  // The whole value counts: 300 is not instance 44, -1 not 255.
  for (int32_t yqd : {300, 256, -1, -256}) {
    EXPECT_EQ(sel.Call("F_Set_YQD_index", yqd), -2) << yqd;
    // 256 and -256 would both become 0 if cut to 8 bits, and 0 is valid: it addresses all
    // instances. The range check must therefore see the full 32-bit value, under both export
    // names.
    EXPECT_EQ(sel.Call("VB_Set_YQD_index", yqd), -2) << yqd;
    EXPECT_EQ(sel.Call<uint8_t>("F_Get_YQD_index"), 1) << yqd;
  }
  EXPECT_EQ(sel.Call("F_Check_YQD_index"), 1);
  // Selecting checks the range only, while F_Check_YQD_index also asks whether the instance is
  // there. With two open, 3 and 64 can be selected but check as -2.
  struct Case {
    uint8_t selection;
    int32_t check;
  };
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, -2}, Case{64, -2}}) {
    EXPECT_EQ(sel.Call("F_Set_YQD_index", c.selection), 1);
    EXPECT_EQ(sel.Call<uint8_t>("F_Get_YQD_index"), c.selection);
    EXPECT_EQ(sel.Call("F_Check_YQD_index"), c.check) << int(c.selection);
  }
  for (uint8_t yqd : {0, 3, 65}) EXPECT_EQ(sel.Call("F_LastStatus", yqd), -2) << int(yqd);
  // Enable flags outside 1..64 are not there to change.
  sel.Call<void>("F_Disable_YQD_index", uint8_t{0});
  // The flag table has 65 entries, 0 to 64, so index 65 lies behind its end. The broadcast that
  // follows must still reach both instances, which shows that neither call switched anything off.
  sel.Call<void>("F_Disable_YQD_index", uint8_t{65});
  sel.Call("F_Set_YQD_index", uint8_t{0});
  EXPECT_EQ(sel.Call("F_SetConfig", 1, 1), 1);
  EXPECT_EQ(s.Calls(1), "F_SetConfig(1,1)\n");
  EXPECT_EQ(s.Calls(2), "F_SetConfig(1,1)\n");
}

// A broadcast in turn: who is called and what comes back.
TEST(Broadcast, CombinesTheInstancesResults) {
  // The last two fields tell which stored results a call touches. A broadcast to all resets the
  // result of an instance it skips, so the disabled one reads -1. A call to one selected instance
  // leaves the others' results alone, so they keep the 7 from before.
  struct Case {
    const char* what;
    uint8_t selection;
    bool disable2;
    int32_t result2;  // instance 2's answer
    int32_t combined;
    const char* calls1;
    const char* calls2;
    int32_t status1, status2;  // F_LastStatus afterwards
  };
  // Results combine to the common value when the called instances agree and to -1 when they
  // differ, so 1 and 0 give -1. A disabled instance has no say: its 0 does not spoil the 1. A
  // single selected instance that cannot be called gives -2.
  const Case cases[] = {
      {"all agree", 0, false, 1, 1, "F_SetConfig(3,2)\n", "F_SetConfig(3,2)\n", 1, 1},
      {"one differs", 0, false, 0, -1, "F_SetConfig(3,2)\n", "F_SetConfig(3,2)\n", 1, 0},
      {"one disabled", 0, true, 0, 1, "F_SetConfig(3,2)\n", "", 1, -1},
      {"instance 2 selected", 2, false, 5, 5, "", "F_SetConfig(3,2)\n", 7, 5},
      {"selected one disabled", 2, true, 5, -2, "", "", 7, 7},
      {"selected one not loaded", 3, false, 5, -2, "", "", 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh selector for each case, since enable flags, selection and stored results would carry
    // over into the next one.
    StubSelector s(2);
    const SelectorFolder& sel = s.sel;
    // Stored results from an earlier broadcast to all.
    s.Set_Result(1, "F_SetConfig", 7);
    s.Set_Result(2, "F_SetConfig", 7);
    sel.Call("F_Set_YQD_index", uint8_t{0});
    // The 7 differs from each answer used later, so a result left over from this call can be told
    // from a new one. It also shows that any common value is passed on, not just 1.
    ASSERT_EQ(sel.Call("F_SetConfig", 1, 1), 7);
    s.Calls(1);
    s.Calls(2);

    s.Set_Result(1, "F_SetConfig", 1);
    s.Set_Result(2, "F_SetConfig", c.result2);
    // Comes after the first broadcast on purpose: instance 2 then holds a stored 7, and the later
    // -1 proves that it was cleared.
    if (c.disable2) sel.Call<void>("F_Disable_YQD_index", uint8_t{2});
    sel.Call("F_Set_YQD_index", c.selection);
    EXPECT_EQ(sel.Call("F_SetConfig", 3, 2), c.combined);
    EXPECT_EQ(s.Calls(1), c.calls1);
    EXPECT_EQ(s.Calls(2), c.calls2);
    EXPECT_EQ(sel.Call("F_LastStatus", uint8_t{1}), c.status1);
    EXPECT_EQ(sel.Call("F_LastStatus", uint8_t{2}), c.status2);
  }
}

TEST(Broadcast, NothingToCallAndMissingFunctions) {
  StubSelector s(2);
  const SelectorFolder& sel = s.sel;
  sel.Call("F_Set_YQD_index", uint8_t{0});
  // The stub lacks F_Set_MCU_Name and F_Get_Targets_Vcc.
  EXPECT_EQ(sel.Call("F_Set_MCU_Name", "CC2530"), -2);
  // The missing function counts as -2 for each instance, and two equal results combine to that
  // same -2.
  EXPECT_EQ(sel.Call("F_LastStatus", uint8_t{1}), -2);
  sel.Call("F_Set_YQD_index", uint8_t{1});
  EXPECT_EQ(sel.Call("F_Get_Targets_Vcc"), -2);
  // Text functions give an empty string and not null, so a caller can use the result without a
  // check.
  EXPECT_STREQ(sel.Call<const char*>("F_Get_Config_Name_List", 0), "");
  // No enabled instance: broadcasts -1, one-calls their failure values.
  sel.Call<void>("F_Disable_YQD_index", uint8_t{1});
  sel.Call<void>("F_Disable_YQD_index", uint8_t{2});
  sel.Call("F_Set_YQD_index", uint8_t{0});
  EXPECT_EQ(sel.Call("F_SetConfig", 1, 1), -1);
  EXPECT_EQ(sel.Call("F_AutoProgram", 0), -1);
  EXPECT_EQ(sel.Call("F_GetConfig", 1), -2);
  // The byte functions cannot return a negative number; 254 is what -2 becomes in 8 bits.
  EXPECT_EQ(sel.Call<uint8_t>("F_Get_Byte_from_Gang_Buffer", uint8_t{1}, 0), 254);
  EXPECT_EQ(sel.Call<uint8_t>("F_GetReportMessageChar", 0), 254);
  EXPECT_EQ(sel.Call<uint64_t>("F_Get_IEEEAddr64_from_Gang_Buffer", uint8_t{1}), 0u);
  EXPECT_EQ(sel.Call("F_Put_IEEEAddr64_to_Gang_Buffer", uint8_t{1}, 1u, 2u), 0);
  EXPECT_EQ(sel.Call("F_ReportMessage", static_cast<char*>(nullptr)), 0);
  EXPECT_EQ(s.Calls(1), "");
  EXPECT_EQ(s.Calls(2), "");
}

// The long operations: one worker per instance when all are addressed and
// more than one is loaded, started together on the caller's simulated time
// and joined at the slowest one's.
TEST(ParallelBroadcast, RunsOneWorkerPerInstance) {
  // Both the thread and the simulated time are checked: two delays of 50000 us take 50000 together
  // but would take 100000 in turn. Workers depend on how many instances are loaded, not on how
  // many are enabled, so the case with one of two disabled still runs on a worker.
  struct Case {
    const char* what;
    int open;
    uint8_t selection;
    bool disable2;
    int32_t result2;
    int32_t combined;
    bool workers;
    uint64_t elapsedUs;
  };
  const Case cases[] = {
      {"two in parallel", 2, 0, false, 1, 1, true, 50000},
      {"instance 2 fails", 2, 0, false, 0, -1, true, 50000},
      {"one of two disabled", 2, 0, true, 0, 1, true, 50000},
      {"one loaded", 1, 0, false, 1, 1, false, 50000},
      {"one selected", 2, 1, false, 1, 1, false, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bench has to be in place before the selector is opened, and being declared first it is
    // also taken down last.
    platform::usb::ScopedBench bench(std::make_shared<sim::Bench>());
    StubSelector s(c.open);
    const SelectorFolder& sel = s.sel;
    for (int n = 1; n <= c.open; ++n) s.Copy(n).Call<void>("Stub_Set_Delay_Us", uint64_t{50000});
    if (c.open > 1) s.Set_Result(2, "F_AutoProgram", c.result2);
    if (c.disable2) sel.Call<void>("F_Disable_YQD_index", uint8_t{2});
    sel.Call("F_Set_YQD_index", c.selection);
    platform::os::Clock& clock = platform::os::CurrentClock();
    const uint64_t start = clock.NowUs();
    EXPECT_EQ(sel.Call("F_AutoProgram", 3), c.combined);
    EXPECT_EQ(clock.NowUs() - start, c.elapsedUs);
    const uint64_t caller = static_cast<uint64_t>(pthread_self());
    // The calling thread lives through the whole test, so a worker cannot have been given its id
    // and the comparison is reliable.
    EXPECT_EQ(s.Copy(1).Call<uint64_t>("Stub_Call_Thread") != caller, c.workers);
    EXPECT_EQ(s.Copy(1).Call<uint64_t>("Stub_Call_Start_Us"), start);
    // Instance 2 has been called only under these conditions; otherwise its start time and thread
    // would tell nothing about this run.
    if (c.open > 1 && !c.disable2 && c.selection == 0) {
      EXPECT_EQ(s.Copy(2).Call<uint64_t>("Stub_Call_Start_Us"), start);
      EXPECT_EQ(sel.Call("F_LastStatus", uint8_t{2}), c.result2);
      EXPECT_NE(s.Copy(2).Call<uint64_t>("Stub_Call_Thread"), caller);
    }
  }
}

// The stub bus has 20000011 at position 1 and 20000022 at position 2. F_Check_YQD_access goes to
// the selected instance, so each is selected in turn to be bound. The selection then stays at 1
// while instance 2 is asked by number, and the empty log of instance 1 proves that the selection
// played no part.
TEST(NamedInstance, SerialNumbersAndProgressWhateverTheSelection) {
  setenv("YQD_STUB_BUS", "20000011,20000022", 1);
  StubSelector s(2);
  const SelectorFolder& sel = s.sel;
  sel.Call("F_Set_YQD_index", uint8_t{2});
  EXPECT_EQ(sel.Call("F_Check_YQD_access", 2), 20000022);
  sel.Call("F_Set_YQD_index", uint8_t{1});
  EXPECT_EQ(sel.Call("F_Check_YQD_access", 1), 20000011);
  s.Calls(1);
  s.Calls(2);
  for (uint8_t yqd : {0, 3, 65}) EXPECT_EQ(sel.Call("F_Get_YQD_SN", yqd), -2);
  EXPECT_EQ(sel.Call("F_Get_YQD_SN", uint8_t{2}), 20000022);
  EXPECT_EQ(sel.Call("F_GetProgressBar", uint8_t{2}), 42);
  char label[16] = {};
  EXPECT_EQ(sel.Call("F_Get_YQD_Label", uint8_t{2}, static_cast<char*>(label)), 1);
  EXPECT_STREQ(label, "label");
  EXPECT_EQ(s.Calls(1), "");
  EXPECT_EQ(s.Calls(2), "F_Get_YQD_SN()\nF_GetProgressBar(2)\nF_Get_YQD_Label(0)\n");
  sel.Call<void>("F_Disable_YQD_index", uint8_t{2});
  // Naming an instance does not get round its enable flag: a disabled one answers -2 although it
  // is still loaded.
  EXPECT_EQ(sel.Call("F_Get_YQD_SN", uint8_t{2}), -2);
  EXPECT_EQ(sel.Call("F_DLLTypeVer"), 0x7777);
  // The selector answers this one itself, so the log below holds only F_DLLTypeVer, which was
  // passed on to the selected copy.
  EXPECT_EQ(sel.Call("F_Multi_DLLTypeVer"), 0x9215);
  EXPECT_EQ(s.Calls(1), "F_DLLTypeVer()\n");
  // The environment belongs to the whole process, so a bus left set would be seen by the tests
  // that run later.
  unsetenv("YQD_STUB_BUS");
}

TEST(Report, KeepsTheLastTextWhenNoInstanceIsSelected) {
  StubSelector s(1);
  const SelectorFolder& sel = s.sel;
  s.Copy(1).Call<void>("Stub_Set_Report", "Erasing ...\t done\r\n");
  EXPECT_STREQ(sel.Call<const char*>("F_Report_Message"), "Erasing ...\t done\r\n");
  // Index 2 is in range and is accepted, but nothing is loaded there. The next report has no
  // instance to come from and must be the stored text.
  sel.Call("F_Set_YQD_index", uint8_t{2});
  EXPECT_STREQ(sel.Call<const char*>("F_Report_Message"), "Erasing ...\t done\r\n");
}

// String objects: the callee releases them, and a text too long to pass
// whole is refused rather than cut into another file's name.
TEST(StringForms, PassWholeTextsAndReleaseThem) {
  StubSelector s(1);
  const SelectorFolder& sel = s.sel;
  YqdString name = YqdString_Make("code.hex");
  // A second reference keeps the text alive after the call has released the first. The count goes
  // from 2 to 1, where a callee that forgot the release would leave 2.
  YqdString kept = YqdString_Copy(name);
  EXPECT_EQ(sel.Call("F_Read_CodeFile", 3, name), 1);
  EXPECT_EQ(kept.data->references, 1);
  YqdString_Release(kept);
  // 512 characters is the longest text that passes; 513, tried below, is refused with 8 and
  // reaches no instance.
  const std::string longest(512, 'a');
  EXPECT_EQ(sel.Call("F_Config_FileLoad", YqdString_Make(longest.c_str())), 1);
  EXPECT_EQ(s.Calls(1), "F_ReadCodeFile(3,code.hex)\nF_ConfigFileLoad(" + longest + ")\n");
  const std::string tooLong(513, 'a');
  EXPECT_EQ(sel.Call("F_Config_FileLoad", YqdString_Make(tooLong.c_str())), 8);
  EXPECT_EQ(sel.Call("F_Read_CodeFile", 3, YqdString_Make(tooLong.c_str())), 8);
  // The refusal has to come before the earlier instances are closed, which is why instance 1 must
  // still be mapped at the end.
  EXPECT_EQ(sel.Call("F_OpenInstances_AndYQDs", YqdString_Make(("*# " + tooLong).c_str())), 0);
  EXPECT_EQ(s.Calls(1), "");
  EXPECT_TRUE(s.Copy(1).mapped());
}

TEST(IeeeBytes, GangAddressesGoTogetherAfterTheEighthByte) {
  StubSelector s(1);
  const SelectorFolder& sel = s.sel;
  const uint8_t bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  for (uint8_t k = 0; k < 8; ++k) {
    EXPECT_EQ(sel.Call("F_Put_IEEEAddr_Byte_to_Gang_Buffer", uint8_t{2}, k, int32_t{bytes[k]}), 1);
  }
  // Byte 0 is the lowest: 01 23 45 67 form the first word 67452301, and 89 AB CD EF the second,
  // EFCDAB89. The log holds a single call, so the first seven bytes were only collected in the
  // selector.
  EXPECT_EQ(s.Calls(1), "F_Put_IEEEAddr64_to_Gang_Buffer(2,67452301,EFCDAB89)\n");
  EXPECT_EQ(sel.Call("F_Put_IEEEAddr_Byte_to_Gang_Buffer", uint8_t{7}, uint8_t{7}, 1), 0);
  for (uint8_t k = 0; k < 8; ++k) {
    EXPECT_EQ(sel.Call<uint8_t>("F_Get_IEEEAddr_Byte_from_Gang_Buffer", uint8_t{2}, k), bytes[k]);
  }
  // Valid byte numbers are 0 to 7; the one after them reads as 0.
  EXPECT_EQ(sel.Call<uint8_t>("F_Get_IEEEAddr_Byte_from_Gang_Buffer", uint8_t{2}, uint8_t{8}), 0);
  // Byte 0 starts a new address.
  sel.Call("F_Put_IEEEAddr_Byte_to_Gang_Buffer", uint8_t{2}, uint8_t{0}, 0x5A);
  for (uint8_t k = 1; k < 8; ++k) sel.Call("F_Put_IEEEAddr_Byte_to_Gang_Buffer", uint8_t{2}, k, 0);
  // Only the new lowest byte may remain. Anything left of the earlier address would show in the
  // upper bytes.
  EXPECT_EQ(sel.Call<uint64_t>("F_Get_IEEEAddr64_from_Gang_Buffer", uint8_t{2}), 0x5Au);
}

// The single-target forms take no target number, only the byte's position. The bytes 10 to 17 must
// arrive as 13121110 and 17161514, in the same order as in the gang build.
TEST(IeeeBytes, SingleTargetAddress) {
  StubSelector s(1, kSingleSelector);
  const SelectorFolder& sel = s.sel;
  for (uint8_t k = 0; k < 8; ++k) sel.Call("F_Put_IEEEAddr_Byte_to_Buffer", k, 0x10 + k);
  EXPECT_EQ(s.Calls(1), "F_Put_IEEEAddr64_to_Buffer(13121110,17161514)\n");
  EXPECT_EQ(sel.Call<uint8_t>("F_Get_IEEEAddr_Byte_from_Buffer", uint8_t{3}), 0x13);
  EXPECT_EQ(sel.Call("F_Multi_DLLTypeVer"), 0x8215);
}

// The implicit opening: with nothing loaded, F_Initialization opens and
// binds instance 1 to the adapter at position 1 first.
TEST(ImplicitOpening, InitializationBindsInstanceOne) {
  // Uses the bare folder and not StubSelector, which would already have opened an instance and so
  // skipped the path under test.
  SelectorFolder sel(kGangSelector, Stub(kGangSelector));
  sel.Load();
  sel.Call("F_Set_YQD_index", uint8_t{0});
  EXPECT_EQ(sel.Call("F_Initialization"), 1);
  // The selection was 0 before the call; the implicit opening moves it to the one instance it has
  // opened.
  EXPECT_EQ(sel.Call<uint8_t>("F_Get_YQD_index"), 1);
  EXPECT_EQ(LoadedCopy(sel, 1).Log(),
            "F_API_DLL_Directory()\nF_Check_YQD_access(1)\nF_Initialization()\n");
}

}  // namespace
