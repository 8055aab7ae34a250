#include "calldemo/call_processor.h"

#include <cstdlib>

namespace calldemo {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The closing quote of the quoted text that begins at `open`: the next '"'
// that a backslash does not take (a backslash always takes the character
// after it, so "a\\" closes after the second backslash); kNone when the
// text is not closed.
size_t Closing_Quote(std::string_view s, size_t open) {
  for (size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i;
    }
  }
  return kNone;
}

// The first `wanted` character of `s` from `from` on that lies outside
// quoted texts, or kNone.
size_t Find_Outside_Quotes(std::string_view s, char wanted, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '"') {
      i = Closing_Quote(s, i);
      if (i == kNone) return kNone;
    } else if (s[i] == wanted) {
      return i;
    }
  }
  return kNone;
}

// Hands `piece` each piece of `s` between the `separator`s that lie outside
// quoted texts, in order, until it answers false; false when it did.
template <typename Piece>
bool For_Each_Piece_Outside_Quotes(std::string_view s, char separator, Piece piece) {
  size_t start = 0;
  for (;;) {
    const size_t at = Find_Outside_Quotes(s, separator, start);
    if (at == kNone) return piece(s.substr(start));
    if (!piece(s.substr(start, at - start))) return false;
    start = at + 1;
  }
}

// The statement without the blanks (spaces only) outside quoted texts,
// into `kept`.
void Without_Blanks(std::string_view s, std::string& kept) {
  kept.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') {
      const size_t close = Closing_Quote(s, i);
      const size_t end = close == kNone ? s.size() : close + 1;
      kept.append(s.substr(i, end - i));
      i = end - 1;
    } else if (s[i] != ' ') {
      kept += s[i];
    }
  }
}

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

int Text_Argument(std::string_view s, CallArgument* argument) {
  const size_t close = Closing_Quote(s, 0);
  // Not reached from ParseLine: the matching ')' and the ',' are sought
  // outside quoted texts by this same rule, so a text left open runs past
  // them and the statement answers kNoParenthesis first.
  if (close == kNone) return kOpenQuote;
  argument->type = CallArgument::Type::kText;
  for (size_t i = 1; i < close; ++i) {
    char c = s[i];
    if (c == '\\') {
      c = s[++i];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    argument->text += c;
  }
  return kParsed;  // what follows the closing quote is ignored
}

int Hex_Argument(std::string_view s, CallArgument* argument) {
  if (s.size() > 10) return kBadArgument;
  uint32_t value = 0;
  for (const char c : s.substr(2)) {
    const int digit = Hex_Digit(c);
    if (digit < 0) return kBadArgument;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  argument->type = CallArgument::Type::kInteger;
  argument->integer = static_cast<int32_t>(value);
  return kParsed;
}

// Decimal: digits with at most one '.', at most one exponent mark 'E'
// (digits after it, and the '.' before it), and a sign only first in an
// argument of two characters or more, or right after the 'E'. Integers
// run from -2147483648 to 4294967295 (above 2^31 - 1 taken modulo 2^32,
// as hexadecimal ones are).
int Decimal_Argument(std::string_view s, CallArgument* argument) {
  bool point = false;
  size_t exponent = kNone;
  int mantissaDigits = 0;
  int exponentDigits = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (Is_Digit(c)) {
      (exponent == kNone ? mantissaDigits : exponentDigits) += 1;
    } else if (c == '.') {
      if (point || exponent != kNone) return kBadArgument;
      point = true;
    } else if (c == 'E') {
      if (exponent != kNone) return kBadArgument;
      exponent = i;
    } else if (c == '+' || c == '-') {
      const bool leading = i == 0 && s.size() > 1;
      const bool afterMark = exponent != kNone && i == exponent + 1;
      if (!leading && !afterMark) return kBadArgument;
    } else {
      return kBadArgument;
    }
  }
  if (mantissaDigits == 0 || (exponent != kNone && exponentDigits == 0)) return kBadArgument;
  if (point || exponent != kNone) {
    const std::string text(s);
    argument->type = CallArgument::Type::kFloat;
    argument->real = std::strtof(text.c_str(), nullptr);  // the C locale: never set otherwise
    return kParsed;
  }
  const bool negative = s[0] == '-';
  int64_t magnitude = 0;
  for (const char c : s) {
    if (!Is_Digit(c)) continue;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 4294967296LL) return kBadArgument;  // far enough to refuse
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < -2147483648LL || value > 4294967295LL) return kBadArgument;
  argument->type = CallArgument::Type::kInteger;
  argument->integer = static_cast<int32_t>(static_cast<uint32_t>(value));
  return kParsed;
}

int Type_Argument(std::string_view s, CallArgument* argument) {
  if (s.empty()) return kParsed;  // two commas in a row: the integer 0
  if (s[0] == '"') return Text_Argument(s, argument);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return Hex_Argument(s, argument);
  return Decimal_Argument(s, argument);
}

int Parse_Statement(std::string_view statement, ParsedCall* call) {
  const size_t open = Find_Outside_Quotes(statement, '(');
  if (open == kNone) return kNoParenthesis;
  size_t close = kNone;
  int depth = 0;
  for (size_t i = open; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '"') {
      i = Closing_Quote(statement, i);
      if (i == kNone) break;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == kNone) return kNoParenthesis;
  call->name = std::string(statement.substr(0, open));
  const std::string_view inside = statement.substr(open + 1, close - open - 1);
  if (inside.empty()) return kParsed;
  int status = kParsed;
  For_Each_Piece_Outside_Quotes(inside, ',', [&](std::string_view piece) {
    CallArgument argument;
    status = Type_Argument(piece, &argument);
    if (status != kParsed) return false;
    call->arguments.push_back(std::move(argument));
    return true;
  });
  return status;
}

bool Same_Name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

int ParseLine(std::string_view line, std::vector<ParsedCall>* calls) {
  calls->clear();
  if (line.size() > kMaxLineLength) return kTooLong;
  std::string statement;
  int status = kParsed;
  For_Each_Piece_Outside_Quotes(line, ';', [&](std::string_view piece) {
    Without_Blanks(piece, statement);
    if (statement.empty()) return true;
    if (statement.size() > kMaxStatementLength) {
      status = kTooLong;
      return false;
    }
    ParsedCall call;
    status = Parse_Statement(statement, &call);
    if (status != kParsed) return false;
    calls->push_back(std::move(call));
    return true;
  });
  if (status != kParsed) calls->clear();
  return status;
}

LineRead ReadLine(std::FILE* in, std::string* line) {
  line->clear();
  line->reserve(kMaxLineLength + 1);
  bool overLong = false;
  int c = 0;
  while ((c = std::getc(in)) != EOF && c != '\n') {
    if (line->size() <= kMaxLineLength) {
      *line += static_cast<char>(c);
      continue;
    }
    // Too long to run whatever follows: the rest of the line goes unkept.
    overLong = true;
    if (std::fscanf(in, "%*[^\n]") == EOF) c = EOF;
    if (c != EOF) c = std::getc(in);
    break;
  }
  if (c == EOF && line->empty()) return LineRead::kEnd;
  if (!overLong && !line->empty() && line->back() == '\r') line->pop_back();
  return c == EOF ? LineRead::kLastLine : LineRead::kLine;
}

CallProcessor::CallProcessor(std::FILE* out) : out_(out) {
  RegisterFunction(
      "echo",
      [this](const std::vector<CallArgument>& arguments) {
        if (arguments[0].type != CallArgument::Type::kText) return int{kWrongType};
        std::fprintf(out_, "%s\n", arguments[0].text.c_str());
        return int{kRan};
      },
      1);
  RegisterFunction(
      "quit",
      [this](const std::vector<CallArgument>&) {
        quit_ = true;
        return int{kRan};
      },
      0);
}

int CallProcessor::RegisterFunction(std::string name, Callback callback, int parameterCount) {
  table_.push_back(FunctionEntry{std::move(name), parameterCount, std::move(callback)});
  return static_cast<int>(table_.size());
}

int CallProcessor::Run(const ParsedCall& call) {
  if (table_.empty()) return kEmptyTable;
  for (const FunctionEntry& entry : table_) {
    if (!Same_Name(entry.name, call.name)) continue;
    if (entry.parameterCount != static_cast<int>(call.arguments.size())) return kWrongCount;
    return entry.callback(call.arguments);
  }
  return kUndefined;
}

CallProcessor::LineEnd CallProcessor::ExecuteLine(std::string_view line) {
  std::vector<ParsedCall> calls;
  quit_ = false;
  lastStatus_ = ParseLine(line, &calls);
  if (lastStatus_ < 0) {
    std::fputs("ERROR: Parsing function detected a syntax error.\n", out_);
    return LineEnd::kGoOn;
  }
  for (const ParsedCall& call : calls) {
    const int result = Run(call);
    if (quit_) return LineEnd::kQuit;
    const char* name = call.name.c_str();
    switch (result) {
      case kRan:
        break;
      case kUndefined:
        std::fprintf(out_, "ERROR: Undefined function '%s'\r\n", name);
        break;
      case kWrongType:
        std::fprintf(out_, "ERROR: One of the parameters for function '%s' is of incorrect type\r\n", name);
        break;
      case kWrongCount:
        std::fprintf(out_, "ERROR: Function '%s' is supplied with incorrect number of parameters\r\n", name);
        break;
      default:
        std::fprintf(out_, "ERROR: Problem executing function '%s'\r\n", name);
        break;
    }
  }
  return LineEnd::kGoOn;
}

}  // namespace calldemo
