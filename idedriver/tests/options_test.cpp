// The driver options as the host passes them, seen on the bench: the
// supply the adapter drives, the interface speed its firmware was loaded
// for, the adapter chosen and the device check.
#include <optional>
#include <string>
#include <vector>

#include "idedriver/tests/ide_fixture.h"
#include "sim/adapter/adapter_hardware.h"

namespace idetest {
namespace {

struct OptionCase {
  const char* name;
  std::vector<std::string> options;
  int millivolts;      // the supply the adapter drives after the connect
  int firmwareId;      // 139: the fast interface of a type 6 adapter, 138 the slow one
  int box = 0;         // the message shown (answered OK), 0: none
  int result = 0;
};

class OptionTable : public IdeSession, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTable, ReachesTheAdapter) {
  const OptionCase& c = GetParam();
  sim::Adapter& adapter = AddTarget({});
  if (c.box == 11) ui_->AnswerMessageBox(platform::ui::IDOK, "Selected  MCU: -yqdVcc");
  Begin(c.options);
  EXPECT_EQ(host_->Connect(), c.result);
  auto& hardware = adapter.Part<sim::AdapterHardware>();
  EXPECT_NEAR(hardware.supply.levelMv(), c.millivolts, 60);
  EXPECT_EQ(hardware.memory.FirmwareId(), c.firmwareId);
  EXPECT_EQ(ui_->MessageBoxes().size(), c.box == 0 ? 0u : 1u);
  EXPECT_TRUE(ui_->ScriptProblems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionTable,
    ::testing::Values(
        OptionCase{"none", {}, 3000, 139},
        OptionCase{"vcc", {"-yqdVcc", "2.5"}, 2500, 139},
        OptionCase{"vcc_last_ignored", {"-yqdSpeed", "fast", "-yqdVcc"}, 3000, 139},
        OptionCase{"speed_slower", {"-yqdSpeed", "SLOWER"}, 3000, 138},
        OptionCase{"speed_fast", {"-yqdSpeed", "fast"}, 3000, 139},
        OptionCase{"name_any_case", {"-YQDVCC", "3.3"}, 3300, 139},
        OptionCase{"name_is_a_prefix", {"-yqdVccTarget", "2.7"}, 2700, 139},
        OptionCase{"serial_given", {"-yqdSN", "20041234", "-yqdVcc", "3.6"}, 3600, 139},
        // The value stands as the next argument for the rows that follow.
        OptionCase{"value_read_on", {"-MCUtype", "-yqdVcc", "2.2"}, 2200, 139, 11}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace idetest
