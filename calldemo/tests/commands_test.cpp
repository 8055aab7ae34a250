// The command sets over a binding whose functions record what they were
// given and answer what the test chooses: what each command passes on and
// prints, and the help text of each edition.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calldemo/commands.h"

namespace calldemo {
namespace {

// What the fake functions saw and will answer.
std::string g_seen;
// The lambdas of Fake_Calls capture nothing, so what they answer and record has to live at
// namespace scope. Run sets it anew before each line.
int32_t g_answer = 0;
// The two functions that give a 64-bit address answer from here, since g_answer holds only 32
// bits.
uint64_t g_answer64 = 0;

// Several calls in one line are joined by single spaces in call order, so a recorded string shows
// the order as well as the arguments.
void Saw(const std::string& what) { g_seen += (g_seen.empty() ? "" : " ") + what; }
// Always eight upper-case digits with leading zeros, so 0x12 gives "00000012"; the digits and the
// terminating zero fit the 16 bytes.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Only the functions that the test lines reach are filled in; the rest stay as the empty
// initialiser leaves them. A new test line that calls another function needs its fake here first.
YqdSelCalls Fake_Calls() {
  YqdSelCalls c{};
  c.F_Get_Targets_Vcc = [] { return g_answer; };
  // The answer goes back as one byte, so a test must choose 0 to 255 to see its own number again:
  // 254 stays 254.
  c.F_Get_YQD_index = [] { return static_cast<uint8_t>(g_answer); };
  // The index is recorded as the full 32-bit number, which lets the table tell 257 from the 1 that
  // a cut to one byte would leave.
  c.F_Set_YQD_index = [](int32_t yqd) { Saw("set " + std::to_string(yqd)); return g_answer; };
  c.F_Get_Byte_from_Buffer = [](int32_t a) { Saw("byte " + std::to_string(a)); return static_cast<uint8_t>(g_answer); };
  c.F_Get_Byte_from_Gang_Buffer = [](uint8_t t, int32_t a) {
    Saw("gang byte " + std::to_string(t) + " " + std::to_string(a));
    return static_cast<uint8_t>(g_answer);
  };
  // The data is already a byte on arrival: 0x1AB keeps its low eight bits, 0xAB, and is recorded
  // as 171.
  c.F_Put_Byte_to_Buffer = [](int32_t a, uint8_t d) { Saw("put " + std::to_string(a) + " " + std::to_string(d)); return g_answer; };
  // The low word is the first parameter, but the high word is recorded first, so the record reads
  // like the address: 00124B0001020304 gives "00124B00 01020304". Swapped words would show up at
  // once.
  c.F_Put_IEEEAddr64_to_Buffer = [](uint32_t low, uint32_t high) { Saw(Hex(high) + " " + Hex(low)); return g_answer; };
  c.F_Put_IEEEAddr64_to_Gang_Buffer = [](uint8_t t, uint32_t low, uint32_t high) {
    Saw(std::to_string(t) + ": " + Hex(high) + " " + Hex(low));
    return g_answer;
  };
  c.F_Get_IEEEAddr64_from_Buffer = [] { return g_answer64; };
  c.F_Get_IEEEAddr64_from_Gang_Buffer = [](uint8_t t) { Saw("ieee " + std::to_string(t)); return g_answer64; };
  c.F_Report_Message = [] { return "report\r\nlines"; };
  c.F_ReadCodeFile = [](int32_t f, const char* name) { Saw(std::to_string(f) + " " + name); return g_answer; };
  c.F_Trace_ON = [] { Saw("trace"); };
  c.F_AutoProgram = [](int32_t mode) { Saw("auto " + std::to_string(mode)); return g_answer; };
  c.F_Copy_Flash_to_Buffer = [](int32_t a, int32_t n) { Saw("copy " + std::to_string(a) + " " + std::to_string(n)); return g_answer; };
  return c;
}

// One memory stream collects everything a test prints, over all its runs; seen_ marks how much of
// it has been compared already.
class Commands : public testing::Test {
 protected:
  void SetUp() override {
    calls_ = Fake_Calls();
    out_ = open_memstream(&buffer_, &size_);
  }
  void TearDown() override {
    // The stream must be closed before the buffer is freed, because closing still flushes into it.
    // The memory of open_memstream belongs to the caller.
    std::fclose(out_);
    std::free(buffer_);
  }
  // Runs `line` in a fresh processor of `edition`; what it printed.
  std::string Run(Edition edition, const std::string& line, int32_t answer = 0, uint64_t answer64 = 0) {
    // Cleared before the line runs, not after, so that the test can still read the record once Run
    // has returned.
    g_seen.clear();
    g_answer = answer;
    g_answer64 = answer64;
    CallProcessor processor(out_);
    Register_Commands(&processor, edition, &calls_);
    processor.ExecuteLine(line);
    // open_memstream brings buffer_ and size_ up to date only on a flush or close, and the buffer
    // may move as it grows. Without this the next line would read old values.
    std::fflush(out_);
    std::string printed(buffer_ + seen_, size_ - seen_);
    seen_ = size_;
    return printed;
  }
  YqdSelCalls calls_{};
  std::FILE* out_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  size_t seen_ = 0;
};

// The address rows fix how the text is read: an optional 0x in either case, reading up to the
// first character that is no hex digit ("12zz34" gives 12), and the last 16 digits kept when there
// are more, so "fedcba9876543210f" loses its leading f. Putting an address prints nothing, even
// with an answer of 1. In the rows with wrong parameters the empty record shows that the function
// was never called.
TEST_F(Commands, EachCommandPassesItsArgumentsAndPrintsItsResult) {
  constexpr Edition S = Edition::kSingle;
  constexpr Edition G = Edition::kGang;
  struct Case {
    Edition edition;
    const char* line;
    int32_t answer;
    uint64_t answer64;
    const char* printed;
    const char* seen;
  } cases[] = {
      {S, "F_Get_Targets_Vcc()", 0, 0, "0.000\n", ""},
      {S, "F_Get_Targets_Vcc()", 3297, 0, "3.297\n", ""},
      {S, "F_Get_Targets_Vcc()", -1, 0, "Failed to comunicate with target\n", ""},
      {G, "F_Get_Targets_Vcc()", -2, 0, "Failed to comunicate with target\n", ""},
      {S, "F_Get_YQD_index()", 254, 0, "254\n", ""},
      {S, "F_Set_YQD_index( 257 )", -2, 0, "-2\n", "set 257"},  // passed whole, never cut to 1
      {S, "F_Get_Byte_from_Buffer( 0x1F )", 254, 0, "254\n", "byte 31"},
      {G, "F_Get_Byte_from_Gang_Buffer( 1, 0 )", 254, 0, "254\n", "gang byte 1 0"},
      {S, "F_Put_Byte_to_Buffer( 16, 0x1AB )", 1, 0, "1\n", "put 16 171"},
      {S, "F_Put_IEEEAddr64_to_Buffer( \"0x00124B0001020304\" )", 1, 0, "", "00124B00 01020304"},
      {S, "F_Put_IEEEAddr64_to_Buffer( \"fedcba9876543210f\" )", 1, 0, "", "EDCBA987 6543210F"},
      {S, "F_Put_IEEEAddr64_to_Buffer( \"12zz34\" )", 1, 0, "", "00000000 00000012"},
      {S, "F_Put_IEEEAddr64_to_Buffer( \"\" )", 1, 0, "", "00000000 00000000"},
      {G, "F_Put_IEEEAddr64_to_Gang_Buffer( 2, \"0XAbCdEf0123456789\" )", 1, 0, "", "2: ABCDEF01 23456789"},
      {S, "F_Get_IEEEAddr64_from_Buffer()", 0, 0x00124B0001020304ULL, "00124B0001020304\n", ""},
      {G, "F_Get_IEEEAddr64_from_Gang_Buffer( 1 )", 0, 0xFEDCBA9876543210ULL, "FEDCBA9876543210\n", "ieee 1"},
      {S, "F_Report_Message()", 0, 0, "report\r\nlines\n", ""},
      {S, "F_ReadCodeFile( 0, \"a b.hex\" )", 1, 0, "1\n", "0 a b.hex"},
      {S, "F_Trace_ON()", 0, 0, "", "trace"},
      {S, "f_autoprogram( 0 )", -1, 0, "-1\n", "auto 0"},
      {S, "F_AutoProgram( 0.5 )", 0, 0,
       "ERROR: One of the parameters for function 'F_AutoProgram' is of incorrect type\r\n", ""},
      {S, "F_AutoProgram( \"0\" )", 0, 0,
       "ERROR: One of the parameters for function 'F_AutoProgram' is of incorrect type\r\n", ""},
      {S, "F_AutoProgram()", 0, 0,
       "ERROR: Function 'F_AutoProgram' is supplied with incorrect number of parameters\r\n", ""},
      {S, "F_ReadCodeFile( \"0\", 1 )", 0, 0,
       "ERROR: One of the parameters for function 'F_ReadCodeFile' is of incorrect type\r\n", ""},
      {S, "F_Copy_Flash_to_Buffer( 0, 0x800 ); F_Copy_Flash_to_Gang_Buffer( 0, 1 )", 1, 0,
       "1\nERROR: Undefined function 'F_Copy_Flash_to_Gang_Buffer'\r\n", "copy 0 2048"},
      {G, "F_ReadPasswFile( 0, \"x\" )", 0, 0, "ERROR: Undefined function 'F_ReadPasswFile'\r\n", ""},
      {G, "F_Get_Byte_from_Buffer( 0 )", 0, 0, "ERROR: Undefined function 'F_Get_Byte_from_Buffer'\r\n", ""},
      {G, "quit( 1 )", 0, 0, "ERROR: Function 'quit' is supplied with incorrect number of parameters\r\n", ""},
  };
  for (const Case& c : cases) {
    // This has to come before the check of g_seen, which holds the calls of the latest Run only.
    EXPECT_EQ(Run(c.edition, c.line, c.answer, c.answer64), c.printed) << c.line;
    EXPECT_EQ(g_seen, c.seen) << c.line;
  }
}

TEST_F(Commands, HelpIsTheEditionsFixedList) {
  for (const Edition edition : {Edition::kGang, Edition::kSingle}) {
    // Written in capitals on purpose: command names match in any case, as the f_autoprogram row
    // above also expects.
    const std::string help = Run(edition, "HELP()");
    EXPECT_EQ(help, Help_Text(edition));
    // A search by rfind from position 0 can match only at the very start, so this tests the
    // opening of the text and not just its presence.
    EXPECT_EQ(help.rfind(" syntax   ( parameter-1, parameter-2 ....)\n== List of command line instructions  ====\n"
                         "quit()\nhelp()\nF_Trace_ON()\n", 0),
              0u);
    // Both name the flash copy as the gang help always has; neither lists echo.
    EXPECT_NE(help.find("\nF_Flash_to_Gang_Buffer( start_addr, size )\n"), std::string::npos);
    EXPECT_EQ(help.find("echo"), std::string::npos);
  }
  const std::string gang(Help_Text(Edition::kGang));
  const std::string single(Help_Text(Edition::kSingle));
  // The gang help names F_ReadPasswFile although the table above expects the gang edition to call
  // it undefined. The help is therefore not a list of the registered commands, and a change to one
  // does not carry over to the other.
  EXPECT_NE(gang.find("F_ReadPasswFile( file_format, \"FileName\" )\nF_ConfigFileLoad"), std::string::npos);
  EXPECT_EQ(single.find("F_ReadPasswFile"), std::string::npos);
  EXPECT_NE(single.find("F_Read_IEEE_Address()\nF_Write_Lock_Bits()\nF_Open_Target_Device()\n"), std::string::npos);
  EXPECT_NE(single.find("F_Put_Byte_to_Code_Buffer( addr, data )\nF_Get_Byte_from_Code_Buffer( addr )\n"
                        "F_Put_IEEEAddr64_to_Buffer( \"Hex data string\")\nF_Get_IEEEAddr64_from_Buffer()\n"
                        "F_AutoProgram( 0 )\n"),
            std::string::npos);
  EXPECT_TRUE(single.ends_with("F_Get_MCU_Data( type )\nF_Get_Targets_Vcc()\nF_Disable_YQD_index( yqd )\n"
                               "F_Enable_YQD_index( yqd )\n"));
}

// The program's loop: banner, prompt before each read, LF or CR LF line
// ends, the end of the input and a line over the limit.
TEST_F(Commands, TheLoopReadsLinesToTheEndOfTheInput) {
  // The command echo("a") is 9 characters long, hence the "- 9" in the padding: 16383 in all is
  // still accepted, 16384 is refused. An empty line prints nothing, so two prompts stand side by
  // side. A last line without a line end is run, with no further prompt after it.
  struct Case {
    std::string input;
    std::string printed;
  } cases[] = {
      {"", "This is a command line function call demo.\n> "},
      {"echo(\"a\")\r\n\r\necho(\"b\")", "This is a command line function call demo.\n> a\n> > b\n"},
      {"echo(\"a\"); quit(); echo(\"b\")\necho(\"c\")\n", "This is a command line function call demo.\n> a\n"},
      // Lines over 16383 characters are read to their end and refused whole.
      {"echo(\"a\")" + std::string(16384 - 9, ' ') + "\necho(\"after\")\n",
       "This is a command line function call demo.\n> ERROR: Parsing function detected a syntax error.\n> after\n> "},
      {"echo(\"a\")" + std::string(16383 - 9, ' ') + "\n", "This is a command line function call demo.\n> a\n> "},
      {"echo(\"a\")" + std::string(100000, ' ') + "\n",
       "This is a command line function call demo.\n> ERROR: Parsing function detected a syntax error.\n> "},
  };
  for (const Case& c : cases) {
    // A copy, because fmemopen takes a buffer that is not const.
    std::string input = c.input;
    std::FILE* in = fmemopen(input.data(), input.size(), "r");
    // fmemopen may refuse a buffer of size zero, so the empty input is read from /dev/null, which
    // is at its end at once.
    if (input.empty()) in = std::fopen("/dev/null", "r");
    ASSERT_NE(in, nullptr);
    // The result is 0 whether the loop stops at quit() or at the end of the input.
    EXPECT_EQ(Run_Demo(Edition::kSingle, &calls_, in, out_), 0);
    std::fclose(in);
    std::fflush(out_);
    // The message shows only the first 40 characters and the length, as the padded inputs run to
    // 100000 characters.
    EXPECT_EQ(std::string(buffer_ + seen_, size_ - seen_), c.printed) << c.input.substr(0, 40) << c.input.size();
    seen_ = size_;
  }
}

}  // namespace
}  // namespace calldemo
