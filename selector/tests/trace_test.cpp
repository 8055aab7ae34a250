// The call trace DLLtrace.txt: a scripted session's lines, one per traced
// call, CR LF, the file started anew by the first traced call after load.
#include <vector>

#include "selector/tests/selector_harness.h"

namespace {

// Splits the text at each CR LF. Whatever follows the last one is kept as a line marked "(no CR
// LF)", so a half-written line fails the comparison instead of vanishing: "a", CR LF, "b" gives
// "a" and "(no CR LF) b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) lines.push_back("(no CR LF) " + text.substr(start));
  return lines;
}

TEST(Trace, ScriptedSession) {
  SelectorFolder sel(kGangSelector, Stub(kGangSelector));
  const std::string path = sel.Path("DLLtrace.txt");
  // Leftover text from before the load: it must survive loading and calls made with the trace off,
  // and be gone once the first traced line starts the file anew.
  std::ofstream(path) << "an old trace\r\n";
  sel.Load();
  sel.Call<void>("F_Trace_OFF");  // off already: writes nothing
  sel.Call("F_OpenInstances", uint8_t{2});
  EXPECT_EQ(Read_File(path), "an old trace\r\n");

  sel.Call<void>("F_Trace_ON");
  sel.Call("F_OpenInstances", uint8_t{2});
  sel.Call("F_Set_YQD_index", uint8_t{0});
  sel.Call("F_SetConfig", 3, 2);
  sel.Call("F_Set_YQD_index", uint8_t{1});
  // A hundred calls leave one line, the one for index 0, so reading a message character by
  // character does not flood the trace.
  for (int32_t i = 0; i < 100; ++i) sel.Call<uint8_t>("F_GetReportMessageChar", i);
  sel.Call("F_Put_IEEEAddr64_to_Gang_Buffer", uint8_t{1}, 0x89ABCDEFu, 0x01234567u);
  sel.Call("F_Put_Byte_to_Gang_Buffer", uint8_t{2}, 0x1F000, uint8_t{0x5A});
  sel.Call("F_Get_YQD_SN", uint8_t{1});
  sel.Call("F_AutoProgram", 3);
  // The name and the 2 take 21 characters, so 576 of the 700 c's fit in the 597 characters a line
  // may hold; CR LF comes on top.
  sel.Call("F_ReadCodeFile", 2, std::string(700, 'c').c_str());
  sel.Call<void>("F_APIDLL_Directory", "/opt/yqd/");
  sel.Call("F_Get_Device_Info", 1);  // not traced
  sel.Call("F_Check_YQD_access", 2);
  sel.Call<void>("F_Trace_OFF");
  sel.Call("F_SetConfig", 1, 1);

  const std::vector<std::string> expected = {
      " ========= INIT DLLMain ===========",
      "=============== TRACE-ON =================",
      "F_OpenInstances 2",
      "F_CloseInstances",
      "F_API_DLL_Directory  ",
      "F_API_DLL_Directory  ",
      "F_Set_YQD_index  0",
      "F_SetConfig  3       2",
      "F_Set_YQD_index  1",
      "F_GetReportMessageChar  0",
      "F_Put_IEEEAddr64_to_Gang_Buffer   1  0x89ABCDEF",
      "F_Put_Byte_to_Gang_Buffer  2 - 0x1f000, 0x5a",
      "F_Get_YQD_SN  1",
      "F_AutoProgram   3",
      ("F_Read_CodeFile  2,  " + std::string(700, 'c')).substr(0, 597),
      "F_API_DLL_Directory  /opt/yqd/",
      "F_Check_YQD_access  2",
      "=============== TRACE-OFF =================",
  };
  const std::vector<std::string> lines = Lines(Read_File(path));
  // Stops here on a wrong count, since the loop indexes both lists by the same i.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

}  // namespace
