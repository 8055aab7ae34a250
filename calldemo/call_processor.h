// The call processor of the call demonstrations: a table of named
// functions with their parameter counts, a parser that turns a typed line
// such as `F_Memory_Write( 1 ); echo( "done" )` into calls with typed
// arguments, and the runner that calls each through its table entry and
// prints an error message when a call cannot run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calldemo {

// One typed argument: an integer (decimal or 0x hexadecimal, 32 bits), a
// 32-bit floating-point number, or a text.
struct CallArgument {
  enum class Type { kInteger = 0, kFloat = 1, kText = 2 };
  Type type = Type::kInteger;
  int32_t integer = 0;
  float real = 0.0f;
  std::string text;
};

// One call as typed: the name as written (blanks removed) and its arguments.
struct ParsedCall {
  std::string name;
  std::vector<CallArgument> arguments;
};

// Parse statuses: 0, or one of these.
enum ParseStatus : int {
  kParsed = 0,
  kTooLong = -1,          // a statement over 1023 characters, or a line over 16383
  kNoParenthesis = -2,    // no '(' or no matching ')'
  kOpenQuote = -4,        // a text without its closing quote
  kBadArgument = -5,      // neither a text nor a valid number
};

constexpr size_t kMaxLineLength = 16383;
constexpr size_t kMaxStatementLength = 1023;

// Parses a whole line (without its line end) into `calls`, in the order
// typed; any status below 0 leaves `calls` empty.
int ParseLine(std::string_view line, std::vector<ParsedCall>* calls);

// Reads one line from `in` into `line` without its LF or CR LF. A line
// longer than kMaxLineLength keeps only its first kMaxLineLength + 1
// characters (too long to parse, so it answers as any line over the
// limit) and the rest up to its LF is read and dropped: a line never holds
// more than that however much is typed.
enum class LineRead {
  kLine,      // a line ended by its LF
  kLastLine,  // a line that the end of the input ended
  kEnd,       // the end of the input, nothing read
};
LineRead ReadLine(std::FILE* in, std::string* line);

// What a function's callback answers.
enum CallResult : int {
  kRan = 0,
  kUndefined = 1,     // only the runner gives it
  kWrongType = 2,
  kWrongCount = 3,
  kEmptyTable = 5,    // only the runner gives it
};

class CallProcessor {
 public:
  using Callback = std::function<int(const std::vector<CallArgument>& arguments)>;

  // Prints to `out`. The built-in "echo" (one text) and "quit" (none) are
  // registered first.
  explicit CallProcessor(std::FILE* out);

  // Adds an entry; duplicate names are allowed (the first one is found).
  // Returns the new number of entries.
  int RegisterFunction(std::string name, Callback callback, int parameterCount);

  enum class LineEnd { kGoOn, kQuit };
  // Parses and runs one line; kQuit when "quit" ran (the rest of the line
  // is not run).
  LineEnd ExecuteLine(std::string_view line);

  int lastStatus() const { return lastStatus_; }
  std::FILE* out() const { return out_; }

 private:
  struct FunctionEntry {
    std::string name;
    int parameterCount;
    Callback callback;
  };
  int Run(const ParsedCall& call);

  std::vector<FunctionEntry> table_;
  int lastStatus_ = 0;
  bool quit_ = false;
  std::FILE* out_;
};

}  // namespace calldemo
