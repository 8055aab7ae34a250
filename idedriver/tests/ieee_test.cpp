// The IEEE address kept across the mass erase of the connect: read before
// the erase and written back, or the option's value written; nothing is
// erased when the bytes cannot be made ready, and bytes that could not be
// written back are kept for the next connect.
#include <array>
#include <string>
#include <vector>

#include "idedriver/tests/ide_fixture.h"
#include "sim/adapter/adapter.h"

namespace idetest {
namespace {

namespace ui = platform::ui;

constexpr uint32_t kIeee = 0x3FFF8;
const std::array<uint8_t, 8> kFactory = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x89};

struct IeeeCase {
  const char* name;
  std::vector<std::string> options;
  int result;
  std::array<uint8_t, 8> expected;  // at 0x3FFF8 after the connect
  bool erased;
};

void PrintTo(const IeeeCase& c, std::ostream* out) { *out << c.name; }

class IeeeTable : public IdeSession, public ::testing::WithParamInterface<IeeeCase> {};

std::array<uint8_t, 8> At(sim::cc::CcChip* chip, uint32_t address) {
  std::array<uint8_t, 8> bytes;
  for (int i = 0; i < 8; ++i) bytes[i] = chip->Flash().main[address + i];
  return bytes;
}

void Put(sim::cc::CcChip* chip, uint32_t address, const std::array<uint8_t, 8>& bytes) {
  for (int i = 0; i < 8; ++i) chip->Flash().main[address + i] = bytes[i];
}

constexpr std::array<uint8_t, 8> kBlank = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST_P(IeeeTable, KeepsOrWritesTheAddress) {
  const IeeeCase& c = GetParam();
  AddTarget({});
  FillFirstPage(0x00);
  Put(Chip(), kIeee, kFactory);
  if (c.result != 0) ui_->AnswerMessageBox(ui::IDOK, "Target device has not been detected!!");
  Begin(c.options);
  EXPECT_EQ(host_->Connect(), c.result);
  EXPECT_EQ(At(Chip(), kIeee), c.expected);
  EXPECT_EQ(Chip()->Flash().main[0], c.erased ? 0xFF : 0x00);
  EXPECT_TRUE(ui_->ScriptProblems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, IeeeTable,
    ::testing::Values(
        IeeeCase{"retained", {"-IeeeAddrLocation", "0x3FFF8", "-RetainIeeeAddr", "1"}, 0,
                 kFactory, true},
        IeeeCase{"value_lsb_first",
                 {"-IeeeAddrLocation", "3fff8", "-IeeeAddrValue", "0x0123456789ABCDEF"}, 0,
                 {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, true},
        // An 'x' starts the number again; a character that is no digit ends it.
        IeeeCase{"x_starts_again", {"-IeeeAddrLocation", "12x3FFF8", "-IeeeAddrValue", "AB;CD"},
                 0, {0xAB, 0, 0, 0, 0, 0, 0, 0}, true},
        IeeeCase{"location_alone", {"-IeeeAddrLocation", "0x3FFF8"}, 0, kBlank, true},
        // Beyond the flash: refused before anything is erased.
        IeeeCase{"outside_flash", {"-IeeeAddrLocation", "0x3FFFC", "-RetainIeeeAddr", "1"}, -4,
                 kFactory, false}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> kRetain = {"-IeeeAddrLocation", "0x3FFF8", "-RetainIeeeAddr", "1",
                                          "-yqdVcc", "3.3"};

// A lost reply at the read of the address: message 9, and the chip keeps
// everything.
TEST_F(IeeeTable, LostReadLeavesTheChipUnerased) {
  sim::Adapter& adapter = AddTarget({});
  FillFirstPage(0x00);
  Put(Chip(), kIeee, kFactory);
  // Two connects that stop at the location check measure what a connect
  // sends up to the read of the address.
  ui_->AnswerMessageBox(ui::IDOK);
  ui_->AnswerMessageBox(ui::IDOK);
  Begin({"-IeeeAddrLocation", "0x40000", "-RetainIeeeAddr", "1", "-yqdVcc", "3.3"});
  ASSERT_EQ(host_->Connect(), -4);
  const int first = adapter.counters().transfersOut;
  ASSERT_EQ(host_->Connect(), -4);
  const int perConnect = adapter.counters().transfersOut - first;

  checkBreaches_ = false;  // the lost replies make the adapter's answers late
  sim::AdapterFaults faults;
  faults.lostReplies = 1000000;
  faults.afterTransfers = adapter.counters().transfersOut + perConnect;
  adapter.SetFaults(faults);
  ui_->AnswerMessageBox(ui::IDOK, "Target device has not been detected!!");
  ASSERT_EQ(host_->SetArguments(kRetain), 0);
  EXPECT_EQ(host_->Connect(), -4);
  EXPECT_EQ(Chip()->Flash().main[0], 0x00);
  EXPECT_EQ(At(Chip(), kIeee), kFactory);
  EXPECT_TRUE(ui_->ScriptProblems().empty());
}

// A stuck bit spoils the write-back: message 9; the bytes read before the
// erase are written at the next connect, not read again from the blank
// location.
TEST_F(IeeeTable, StuckBitKeepsTheBytesForTheNextConnect) {
  sim::cc::ChipFaults faults;
  faults.stuck.push_back({kIeee + 7, 0x01, 0x00});
  AddTarget({}, faults);
  Put(Chip(), kIeee, kFactory);
  ui_->AnswerMessageBox(ui::IDOK, "Target device has not been detected!!");
  Begin(kRetain);
  EXPECT_EQ(host_->Connect(), -4);
  EXPECT_EQ(At(Chip(), kIeee)[7], 0x88);

  Chip()->Flash().stuck.clear();  // the part is mended
  EXPECT_EQ(host_->Connect(), 0);
  EXPECT_EQ(At(Chip(), kIeee), kFactory);
  EXPECT_TRUE(ui_->ScriptProblems().empty());
}

// A chip whose erase never ends: message 9, and nothing after the erase
// runs, so nothing is written at the location of the erased chip; the
// bytes read before the erase go to the next connect, which has only the
// blank chip left to read.
TEST_F(IeeeTable, FailedEraseShowsMessage9AndKeepsTheBytes) {
  sim::cc::ChipFaults slow;
  slow.eraseSlowdown = 1e6;  // still busy after the library's last poll
  sim::Adapter& adapter = AddTarget({}, slow);
  FillFirstPage(0x00);
  Put(Chip(), kIeee, kFactory);
  ui_->AnswerMessageBox(ui::IDOK);
  Begin(kRetain);
  EXPECT_EQ(host_->Connect(), -4);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Target device has not been detected!!\r\n"
                                     "Check YQD connection to target device.\r\n\r\n"
                                     "Procedure terminated !\r\n\r\n Carvondelix Inc.\r\n"});
  EXPECT_EQ(Chip()->Flash().main[0], 0xFF);  // the erase began
  EXPECT_EQ(At(Chip(), kIeee), kBlank);
  for (uint8_t b : Chip()->Flash().main) ASSERT_EQ(b, 0xFF);

  // A sound part in the socket, blank as the failed one was left.
  adapter.Part<sim::TargetPort>().Attach(
      std::make_unique<sim::cc::CcChip>(*sim::cc::FindChip("CC2530F256")));
  EXPECT_EQ(host_->Connect(), 0);
  EXPECT_EQ(At(Chip(), kIeee), kFactory);
  EXPECT_EQ(ui_->MessageBoxes().size(), 1u);
  EXPECT_TRUE(ui_->ScriptProblems().empty());
}

}  // namespace
}  // namespace idetest
