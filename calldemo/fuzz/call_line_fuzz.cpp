// Feeds arbitrary bytes, line by line, to the call processor as the demo's
// loop does. Whatever the input, the parse status is one of the defined
// ones, a refused line yields no call, no statement of a parsed line is
// over the limit, and running the line reaches only registered functions
// with the counts they were registered with.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calldemo/call_processor.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::FILE* Sink() {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  return sink;
}

// The processor, its table and the parse results' room stay from one
// input to the next: a line leaves nothing behind but its status, which
// the next line sets anew.
calldemo::CallProcessor& Processor() {
  static calldemo::CallProcessor* const processor = [] {
    auto* p = new calldemo::CallProcessor(Sink());
    p->RegisterFunction(
        "f",
        [](const std::vector<calldemo::CallArgument>& arguments) {
          Check(arguments.size() == 2);
          return arguments[0].type == calldemo::CallArgument::Type::kText ? 0 : 7;
        },
        2);
    p->RegisterFunction(
        "g", [](const std::vector<calldemo::CallArgument>&) { return 2; }, 0);
    return p;
  }();
  return *processor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Sink() == nullptr) return 0;
  calldemo::CallProcessor& processor = Processor();
  static std::vector<calldemo::ParsedCall> parsed;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const int status = calldemo::ParseLine(line, &parsed);
    Check(status == 0 || status == -1 || status == -2 || status == -4 || status == -5);
    Check(status == 0 || parsed.empty());
    for (const calldemo::ParsedCall& call : parsed) Check(call.name.size() <= calldemo::kMaxStatementLength);

    if (processor.ExecuteLine(line) == calldemo::CallProcessor::LineEnd::kQuit) break;
    Check(processor.lastStatus() == status);
    start = end + 1;
  }
  // The calls go, their room stays (the leak check compares what an input
  // allocated with what it freed).
  parsed.clear();
  return 0;
}
