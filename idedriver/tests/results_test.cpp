// Every operation's library result reaches the host through the message
// box, step and reset included: with a library that lacks the functions,
// each shows message 5 and answers -4.
#include <functional>
#include <string>

#include "idedriver/tests/ide_fixture.h"

namespace idetest {
namespace {

namespace ui = platform::ui;

// Runs one host operation per table row against a copy of the plug-in that has a stub as its
// library. Each row wraps its operation in a function that takes the host, so calls with different
// parameters share one test body. No chip is added and no connect is made: the operation follows
// directly on initialise.
struct OperationCase {
  const char* name;
  std::function<int(idehost::IdeHost&)> call;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// struct's raw bytes.
void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

class MissingExport : public IdeSession, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(MissingExport, ShowsMessage5) {
  // Each row gets its own folder, such as stub_step, because ScratchFolder empties the folder it
  // is given and would otherwise remove another row's copy.
  const std::string plugin = PluginCopy(ScratchFolder(std::string("stub_") + GetParam().name),
                                        std::string(YQD_BINARY_DIR) + "/tests/hilclient_stub.so");
  Begin({}, plugin);
  // The answer is queued first because the box opens inside the call below.
  ui_->AnswerMessageBox(ui::IDOK, "DLL funtion in the ccYQDhil.so not found.");
  EXPECT_EQ(GetParam().call(*host_), -4);
  EXPECT_EQ(ui_->MessageBoxes().size(), 1u);
  EXPECT_TRUE(ui_->ScriptProblems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingExport,
    ::testing::Values(
        OperationCase{"step", [](idehost::IdeHost& h) { return h.Step(); }},
        OperationCase{"reset", [](idehost::IdeHost& h) { return h.Reset(); }},
        OperationCase{"go", [](idehost::IdeHost& h) { return h.Go(); }},
        OperationCase{"read_xdata",
                      [](idehost::IdeHost& h) {
                        uint8_t b = 0;
                        // Only the returned result matters here; the byte read is dropped.
                        return h.ReadMemory(ide::kZoneXdata, 0, 1, &b);
                      }},
        OperationCase{"location",
                      [](idehost::IdeHost& h) {
                        ide::DcLocation location;
                        return h.GetLocation(&location);
                      }},
        OperationCase{"code_breakpoint",
                      [](idehost::IdeHost& h) {
                        int32_t handle = 0;
                        return h.SetCodeBreakpoint(0x100, &handle);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace idetest
