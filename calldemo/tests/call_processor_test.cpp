// The call processor: how typed lines are split, typed and run, and what
// each outcome prints. One table per concern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calldemo/call_processor.h"

namespace calldemo {
namespace {

// A text of every argument as the parser typed it: i:<n>, f:<value>, t:<text>.
std::string Describe(const std::vector<CallArgument>& arguments) {
  std::string text;
  for (const CallArgument& a : arguments) {
    if (!text.empty()) text += ' ';
    switch (a.type) {
      case CallArgument::Type::kInteger: text += "i:" + std::to_string(a.integer); break;
      case CallArgument::Type::kFloat: {
        char number[32];
        std::snprintf(number, sizeof number, "f:%g", static_cast<double>(a.real));
        text += number;
        break;
      }
      case CallArgument::Type::kText: text += "t:" + a.text; break;
    }
  }
  return text;
}

struct ParseCase {
  const char* line;
  int status;
  const char* calls;  // "name(arguments)" per call, ';' between
};

std::string Describe(const std::vector<ParsedCall>& calls) {
  std::string text;
  for (const ParsedCall& call : calls) {
    if (!text.empty()) text += ';';
    text += call.name + "(" + Describe(call.arguments) + ")";
  }
  return text;
}

TEST(CallParser, TypesEachArgumentAndRefusesWhatIsNoNumberOrText) {
  const ParseCase cases[] = {
      {"f( 0x1F )", 0, "f(i:31)"},
      {"f( 0XfF )", 0, "f(i:255)"},
      {"f( 0xFFFFFFFF )", 0, "f(i:-1)"},
      {"f( 0x123456789 )", -5, ""},        // nine digits: more than ten characters
      {"f( 0x )", -5, ""},                 // "0x" alone is no number
      {"f( 0xG1 )", -5, ""},
      {"f( 010 )", 0, "f(i:10)"},          // never octal
      {"f( 1 0 )", 0, "f(i:10)"},          // blanks go before typing
      {"f( +5 )", 0, "f(i:5)"},
      {"f( - )", -5, ""},                  // a sign alone
      {"f( 1-2 )", -5, ""},
      {"f( 1e5 )", -5, ""},                // the exponent mark is upper case only
      {"f( 1E5 )", 0, "f(f:100000)"},
      {"f( 2.5 )", 0, "f(f:2.5)"},
      {"f( -.5 )", 0, "f(f:-0.5)"},
      {"f( 1E-2 )", 0, "f(f:0.01)"},
      {"f( 1E )", -5, ""},                 // 'E' without digits
      {"f( E5 )", -5, ""},                 // no digit before it
      {"f( . )", -5, ""},
      {"f( 1.2.3 )", -5, ""},
      {"f( ,, )", 0, "f(i:0 i:0 i:0)"},    // empty arguments are 0
      {"f( 4294967295 )", 0, "f(i:-1)"},
      {"f( 2147483648 )", 0, "f(i:-2147483648)"},
      {"f( -2147483648 )", 0, "f(i:-2147483648)"},
      {"f( 4294967296 )", -5, ""},
      {"f( -2147483649 )", -5, ""},
      {"f( abc )", -5, ""},
      {"f()", 0, "f()"},
      {"f( )", 0, "f()"},
      {"f", -2, ""},                       // no parenthesis
      {"help", -2, ""},
      {"f( 1", -2, ""},                    // no matching one
      {"f( (1) )", -5, ""},                // the inner parentheses are the argument's
      {"f( 1 ) trailing", 0, "f(i:1)"},      // text after ')' is ignored
      {"F_ Auto Program ( 0 )", 0, "F_AutoProgram(i:0)"},  // names lose their blanks too
  };
  for (const ParseCase& c : cases) {
    std::vector<ParsedCall> calls;
    EXPECT_EQ(ParseLine(c.line, &calls), c.status) << c.line;
    EXPECT_EQ(Describe(calls), c.calls) << c.line;
  }
}

TEST(CallParser, QuotedTextsKeepTheirBlanksSeparatorsAndEscapes) {
  const ParseCase cases[] = {
      {R"-(echo( "a b" ))-", 0, "echo(t:a b)"},
      {R"-(echo("a;b"))-", 0, "echo(t:a;b)"},
      {R"-(echo("a,b", 1))-", 0, "echo(t:a,b i:1)"},
      {R"-(echo("(x"))-", 0, "echo(t:(x)"},
      {R"-(echo("a\nb"))-", 0, "echo(t:a\nb)"},
      {R"-(echo("a\rb"))-", 0, "echo(t:a\rb)"},
      {R"-(echo("say \"hi\""))-", 0, "echo(t:say \"hi\")"},
      {R"-(echo("a\\"))-", 0, "echo(t:a\\)"},          // the backslash takes the next one: closed
      {R"-(echo("a\\"); echo("b"))-", 0, "echo(t:a\\);echo(t:b)"},
      {R"-(echo("a\q"))-", 0, "echo(t:aq)"},
      {R"-(echo("ab"cd))-", 0, "echo(t:ab)"},            // after the closing quote: ignored
      {R"-(echo("open))-", -2, ""},                     // the ')' lies inside the open text
      {R"-(echo("open, 1))-", -2, ""},
      {R"-(echo(1, "open), 2))-", -2, ""},  // an open text takes every ')' after it
      {R"-(a(1); b(2) ;; c())-", 0, "a(i:1);b(i:2);c()"},
      {"a(1);", 0, "a(i:1)"},
      {"a(1); b(", -2, ""},                           // one bad statement: no call at all
      {"", 0, ""},
      {"   ", 0, ""},
  };
  for (const ParseCase& c : cases) {
    std::vector<ParsedCall> calls;
    EXPECT_EQ(ParseLine(c.line, &calls), c.status) << c.line;
    EXPECT_EQ(Describe(calls), c.calls) << c.line;
  }
}

TEST(CallParser, LimitsOfStatementsAndLines) {
  std::vector<ParsedCall> calls;
  // 1023 characters after the blanks are removed pass, 1024 do not.
  const std::string name1018(1018, 'n');
  EXPECT_EQ(ParseLine(name1018 + "( 1,2 )", &calls), 0);  // 1018 + 5
  EXPECT_EQ(ParseLine(name1018 + "( 1,23 )", &calls), -1);
  EXPECT_EQ(ParseLine(std::string(2000, ' ') + "f(1)", &calls), 0);
  // Lines: 16383 characters are taken, 16384 refused whole.
  std::string line = "f(1);" + std::string(16383 - 5, ' ');
  EXPECT_EQ(ParseLine(line, &calls), 0);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(ParseLine(line + " ", &calls), -1);
  EXPECT_TRUE(calls.empty());
}

// Input made on the fly: `length` bytes of 'x', then `tail`; nothing of it
// is held beyond what the reader asks for at a time.
struct GeneratedInput {
  uint64_t length;
  std::string tail;
  uint64_t given = 0;

  static ssize_t Read(void* cookie, char* buffer, size_t size) {
    auto* in = static_cast<GeneratedInput*>(cookie);
    const uint64_t total = in->length + in->tail.size();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, total - in->given));
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = in->given + i;
      buffer[i] = at < in->length ? 'x' : in->tail[static_cast<size_t>(at - in->length)];
    }
    in->given += n;
    return static_cast<ssize_t>(n);
  }
  std::FILE* Open() { return fopencookie(this, "r", {&Read, nullptr, nullptr, nullptr}); }
};

TEST(LineReader, AnOverLongLineIsDroppedUnheldAndTheNextLineReads) {
  // 300 MB without a line end: the line holds one character over the
  // limit, never more, and the next line comes whole.
  GeneratedInput input{300ull << 20, "\necho(\"after\")\r\n"};
  std::FILE* in = input.Open();
  ASSERT_NE(in, nullptr);
  std::string line;
  ASSERT_EQ(ReadLine(in, &line), LineRead::kLine);
  EXPECT_EQ(line.size(), kMaxLineLength + 1);
  EXPECT_LE(line.capacity(), 2 * (kMaxLineLength + 1));
  std::vector<ParsedCall> calls;
  EXPECT_EQ(ParseLine(line, &calls), kTooLong);
  ASSERT_EQ(ReadLine(in, &line), LineRead::kLine);
  EXPECT_EQ(line, "echo(\"after\")");
  EXPECT_EQ(ReadLine(in, &line), LineRead::kEnd);
  EXPECT_EQ(input.given, input.length + input.tail.size());
  std::fclose(in);
}

TEST(LineReader, LineEndsAndTheLengthLimit) {
  const std::string longest(kMaxLineLength, ' ');  // parses: blanks only
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // as read; "+" marks the last, unended line
    bool refused;                    // the first line is too long to parse
  } cases[] = {
      {"a\nb\r\n", {"a", "b"}, false},
      {"a\r\nb", {"a", "+b"}, false},
      {"\n\n", {"", ""}, false},
      {longest + "\r\nz\n", {longest, "z"}, false},
      {longest + "y\nz\n", {longest + "y", "z"}, true},
      {longest + "y\r\nz\n", {longest + "y", "z"}, true},
      {longest + "yyyy", {"+" + longest + "y"}, true},
  };
  for (const Case& c : cases) {
    std::FILE* in = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
    ASSERT_NE(in, nullptr);
    std::string line;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const std::string& expected = c.lines[i];
      const bool last = !expected.empty() && expected[0] == '+';
      EXPECT_EQ(ReadLine(in, &line), last ? LineRead::kLastLine : LineRead::kLine) << expected.size();
      EXPECT_EQ(line, last ? expected.substr(1) : expected);
      std::vector<ParsedCall> calls;
      if (i == 0) {
        EXPECT_EQ(ParseLine(line, &calls) == kTooLong, c.refused) << expected.size();
      }
    }
    EXPECT_EQ(ReadLine(in, &line), LineRead::kEnd);
    std::fclose(in);
  }
}

// A processor printing into memory, with "f" (two arguments) and "fail"
// (none, answers 9) beside the built-ins.
class Runner : public testing::Test {
 protected:
  Runner() : out_(open_memstream(&buffer_, &size_)), processor_(out_) {
    processor_.RegisterFunction(
        "F_Run",
        [this](const std::vector<CallArgument>& arguments) {
          ran_ += "F_Run(" + Describe(arguments) + ")";
          return arguments[0].type == CallArgument::Type::kInteger ? 0 : 2;
        },
        2);
    processor_.RegisterFunction("fail", [](const std::vector<CallArgument>&) { return 9; }, 0);
    processor_.RegisterFunction("f_run", [this](const std::vector<CallArgument>&) { ran_ += "second"; return 0; }, 2);
  }
  ~Runner() override {
    std::fclose(out_);
    std::free(buffer_);
  }
  std::string Run(const std::string& line, CallProcessor::LineEnd* end = nullptr) {
    ran_.clear();
    const auto result = processor_.ExecuteLine(line);
    if (end != nullptr) *end = result;
    std::fflush(out_);
    std::string printed(buffer_ + seen_, size_ - seen_);
    seen_ = size_;
    return printed;
  }
  char* buffer_ = nullptr;
  size_t size_ = 0;
  size_t seen_ = 0;
  std::FILE* out_;
  CallProcessor processor_;
  std::string ran_;
};

TEST_F(Runner, EachOutcomePrintsItsMessageWithTheNameAsTyped) {
  struct Case {
    const char* line;
    const char* printed;
    const char* ran;
  } cases[] = {
      {"f_RUN( 1, 2 )", "", "F_Run(i:1 i:2)"},  // case-blind, the first entry
      {"F_Run( \"x\", 2 )", "ERROR: One of the parameters for function 'F_Run' is of incorrect type\r\n",
       "F_Run(t:x i:2)"},
      {"F_Run( 1 )", "ERROR: Function 'F_Run' is supplied with incorrect number of parameters\r\n", ""},
      {"F_Run( 1.5 )", "ERROR: Function 'F_Run' is supplied with incorrect number of parameters\r\n", ""},
      {"Nothing( 1 )", "ERROR: Undefined function 'Nothing'\r\n", ""},
      {"fail()", "ERROR: Problem executing function 'fail'\r\n", ""},
      {"echo( 5 )", "ERROR: One of the parameters for function 'echo' is of incorrect type\r\n", ""},
      {"echo( \"a\\nb\" )", "a\nb\n", ""},
      {"Nothing(); F_Run(3,4)", "ERROR: Undefined function 'Nothing'\r\n", "F_Run(i:3 i:4)"},
      {"echo(\"1\"); echo(\"2\")", "1\n2\n", ""},
      {"echo(\"1\"); echo(0x)", "ERROR: Parsing function detected a syntax error.\n", ""},
      {"echo(\"a;b\")", "a;b\n", ""},
      {"", "", ""},
      {"quit( 1 )", "ERROR: Function 'quit' is supplied with incorrect number of parameters\r\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), c.printed) << c.line;
    EXPECT_EQ(ran_, c.ran) << c.line;
  }
}

TEST_F(Runner, QuitEndsTheLineAtOnce) {
  CallProcessor::LineEnd end;
  EXPECT_EQ(Run("echo(\"a\"); QUIT(); echo(\"b\")", &end), "a\n");
  EXPECT_EQ(end, CallProcessor::LineEnd::kQuit);
  EXPECT_EQ(Run("echo(\"a\")", &end), "a\n");
  EXPECT_EQ(end, CallProcessor::LineEnd::kGoOn);
}

}  // namespace
}  // namespace calldemo
