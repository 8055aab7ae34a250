// The connect's outcomes: each failing step shows its message, and the
// host gets the box's answer; the device check asks.
#include <functional>
#include <string>
#include <vector>

#include "idedriver/tests/ide_fixture.h"

namespace idetest {
namespace {

namespace ui = platform::ui;

// Runs one connect per table row and compares its answer, its message box and the state of the
// chip with the row. A row's bench function sets up the adapter and target, its library value
// decides which plug-in file is loaded and what lies beside it, and its options go to the session.
// The box's answer is queued before the connect runs. The first flash byte then tells whether the
// connect erased the chip.
enum class Library { kBeside, kAbsent, kStub, kFarFolder };

// The trailing fields have defaults for the commonest failure: a row that stops after boxText
// expects an error box with an OK button and a chip that was not erased.
struct ConnectCase {
  // Also names the test and its scratch folder, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  std::function<void(IdeSession&)> bench;  // adapters and targets
  std::vector<std::string> options;
  Library library = Library::kBeside;
  int answer = ui::IDOK;  // to the box
  int result = 0;  // what the connect entry answers
  std::vector<std::string> boxText;  // each in the one box shown; empty: no box
  uint32_t boxFlags = ui::MB_OK | ui::MB_ICONERROR;
  bool erased = false;  // the chip was erased
};

// GoogleTest finds this by argument type and prints the row's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const ConnectCase& c, std::ostream* out) { *out << c.name; }

class ConnectTable : public IdeSession, public ::testing::WithParamInterface<ConnectCase> {
 public:
  void Add(const testsupport::CcTarget& spec) { AddTarget(spec); }
  void AddLocked() {
    AddTarget({});
    // The target has to be added first, since Chip() is what gets locked.
    Chip()->LockDebug();
  }
};

const std::string kTerminated = "\r\n\r\nProcedure terminated !\r\n\r\n Carvondelix Inc.\r\n";
const std::string kMcu31 = "CC2430F64-ABCDEFGHIJKLMNOPQRSTU";  // 31 characters

TEST_P(ConnectTable, ShowsItsMessageAndAnswersTheHost) {
  const ConnectCase& c = GetParam();
  c.bench(*this);
  // Erased flash reads 0xFF, so a page of 0x00 makes an erase visible. Rows without a chip have
  // nothing to fill.
  if (Chip() != nullptr) FillFirstPage(0x00);

  std::string plugin = PluginFile();
  const std::string folder = ScratchFolder(c.name);
  switch (c.library) {
    case Library::kBeside: break;
    case Library::kAbsent: plugin = PluginCopy(folder); break;
    case Library::kStub:
      plugin = PluginCopy(folder, std::string(YQD_BINARY_DIR) + "/tests/hilclient_stub.so");
      break;
    case Library::kFarFolder: {
      // A folder path beyond the 512 characters the driver takes.
      std::string far = folder;
      while (far.size() <= 520) far += "/" + std::string(100, 'd');
      // The library does lie beside this copy, so the path's length alone makes the connect fail.
      // Each pass adds 101 characters: a folder of 60 ends at 565 after five passes.
      plugin = PluginCopy(far, BinFile("ccYQDhil.so"));
      break;
    }
  }
  if (!c.boxText.empty()) ui_->AnswerMessageBox(c.answer);
  Begin(c.options, plugin);
  EXPECT_EQ(host_->Connect(), c.result);

  const auto boxes = ui_->MessageBoxes();
  if (c.boxText.empty()) {
    EXPECT_TRUE(boxes.empty());
  } else {
    // Ends the test unless there is exactly one box, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    for (const std::string& part : c.boxText)
      EXPECT_NE(boxes[0].text.find(part), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].flags, c.boxFlags);
  }
  EXPECT_TRUE(ui_->ScriptProblems().empty());
  if (Chip() != nullptr) {
    EXPECT_EQ(Chip()->Flash().main[0], c.erased ? 0xFF : 0x00);
  }
}

// The cast down holds because the test body passes itself as the session, and it is a
// ConnectTable.
void One(IdeSession& s) { static_cast<ConnectTable&>(s).Add({}); }

// In these rows 0 means the connect went through, -4 that a step failed, and -1 that the device
// mismatch box was cancelled. The chip is erased just in the two rows that answer 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectTable,
    ::testing::Values(
        ConnectCase{"no_options", One, {}, Library::kBeside, ui::IDOK, 0, {}, 0, true},
        ConnectCase{"library_absent", One, {}, Library::kAbsent, ui::IDOK, -4,
                    {"DLL - ccYQDhil.so - not active or not found." + kTerminated}},
        ConnectCase{"library_too_far", One, {}, Library::kFarFolder, ui::IDOK, -4,
                    {"DLL - ccYQDhil.so - not active or not found."}},
        ConnectCase{"export_missing", One, {}, Library::kStub, ui::IDOK, -4,
                    {"DLL funtion in the ccYQDhil.so not found. \r\nCheck if it the latest "
                     "version of the ccYQDhil.so is used." + kTerminated}},
        ConnectCase{"no_adapter", [](IdeSession&) {}, {}, Library::kBeside, ui::IDOK, -4,
                    {"The YQD Programming Adapter has not been detected!!"}},
        ConnectCase{"other_serial", One, {"-yqdSN", "20049999"}, Library::kBeside, ui::IDOK, -4,
                    {"with other then required YQD serial number.", "key -yqdSN."}},
        ConnectCase{"supply_low", One, {"-yqdVcc", "1.5"}, Library::kBeside, ui::IDOK, -4,
                    {"Target's voltage supply is below 1.8 V!!"}},
        ConnectCase{"target_absent",
                    [](IdeSession& s) { static_cast<ConnectTable&>(s).Add({.chip = nullptr}); },
                    {}, Library::kBeside, ui::IDOK, -4,
                    {"Target device has not been detected!!"}},
        ConnectCase{"target_locked",
                    [](IdeSession& s) { static_cast<ConnectTable&>(s).AddLocked(); }, {},
                    Library::kBeside, ui::IDOK, -4, {"Target device has not been detected!!"}},
        ConnectCase{"other_device_ok", One, {"-MCUtype", "CC2430F64"}, Library::kBeside,
                    ui::IDOK, 0,
                    {"The target device and selected MCU types are not the same.\r\n\r\n"
                     "Selected  MCU: CC2430F64  \r\nDetected MCU: CC2530F256",
                     "Press OK to continue or CANCEL to exit."},
                    ui::MB_OKCANCEL, true},
        ConnectCase{"other_device_cancel", One, {"-MCUtype", "CC2430F64"}, Library::kBeside,
                    ui::IDCANCEL, -1, {"Selected  MCU: CC2430F64"}, ui::MB_OKCANCEL, false},
        // Only 15 characters reach the library; the box shows them all.
        ConnectCase{"long_device_name", One, {"-MCUtype", kMcu31}, Library::kBeside,
                    ui::IDCANCEL, -1, {"Selected  MCU: " + kMcu31 + "  \r\n"},
                    ui::MB_OKCANCEL, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace idetest
