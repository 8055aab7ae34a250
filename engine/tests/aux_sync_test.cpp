// The auxiliary measurement channel's sync: eight sync bytes a try, synced
// on four 0x5A answers in a row; the debug library's edition counts the run
// on from one try into the next.
#include <gtest/gtest.h>

#include <vector>

#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"
#include "protocol/link.h"

namespace {

// One row of the table. The number of requests is compared only when the sync succeeds, so the 0
// in the failing rows is not checked.
struct SyncCase {
  const char* name;
  bool acrossTries;
  std::vector<std::vector<uint8_t>> tries;  // the eight answers of each try
  int synced;
  size_t requests;  // sync requests sent
};

class AuxSync : public ::testing::TestWithParam<SyncCase> {
 protected:
  void SetUp() override {
    platform::usb::DeviceInfo info;
    info.vendorId = protocol::kVendorId;
    info.productId = protocol::kProductIdType8;
    info.serial = "20041234_0100_3100";
    info.position = "1-1";
    backend_.AddDevice(info);
    Link_Construct();
    ASSERT_EQ(Link_Open_Adapter(-1), 1);
    ASSERT_EQ(Link_Open_Adapter(0), 1);
    g_link.hwVersion = 2;  // an older adapter
    // Chooses whether a run of marks carries over from one try to the next.
    g_link.profile.auxSyncRunAcrossTries = GetParam().acrossTries;
    Link_New_Packet();
    // Forgets the transfers made while opening, so that only those of the sync are counted.
    backend_.ClearTransfers();
  }
  void TearDown() override { Link_Close(); }

  platform::os::VirtualClock clock_;
  // Declared after the clock it refers to, because members are built in this order and destroyed
  // in reverse; the backend pair below follows the same rule.
  platform::os::ScopedClock scopedClock_{clock_};
  platform::usb::ScriptedBackend backend_;
  platform::usb::ScopedBackend scoped_{backend_};
};

TEST_P(AuxSync, SyncsOnFourMarksInARow) {
  for (const auto& answers : GetParam().tries) {
    platform::usb::ScriptedBackend::Answer a;
    // One leading byte comes before the eight answers.
    a.bytes = {0};
    a.bytes.insert(a.bytes.end(), answers.begin(), answers.end());
    a.matchSequence = true;
    backend_.QueueAnswer(a);
  }
  EXPECT_EQ(Adapter_Aux_Sync(), GetParam().synced);
  size_t requests = 0;
  for (const auto& out : backend_.Outs()) {
    // The size test comes first so that out[1] and out[2] exist; each match adds 1.
    requests += out.size() > 2 && out[1] == protocol::ADP_AUX_BYTE && out[2] == 3;
  }
  if (GetParam().synced == 1) {
    EXPECT_EQ(requests, GetParam().requests);
  }
}

// Two marks at the end and two at the start of the next try make four only if the run carries
// over. In the brokenRun row, a 0 ends the first two and three more follow, so four are never
// reached.
const std::vector<uint8_t> kMarksLast2 = {0, 0, 0, 0, 0, 0, 0x5A, 0x5A};
const std::vector<uint8_t> kMarksFirst2 = {0x5A, 0x5A, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kMarksLast4 = {0, 0, 0, 0, 0x5A, 0x5A, 0x5A, 0x5A};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, AuxSync,
    ::testing::Values(
        SyncCase{"oneTry", false, {kMarksLast4}, 1, 1},
        SyncCase{"oneTryAcross", true, {kMarksLast4}, 1, 1},
        SyncCase{"splitAcross", true, {kMarksLast2, kMarksFirst2}, 1, 2},
        SyncCase{"splitWithin", false, {kMarksLast2, kMarksFirst2}, 0, 0},
        SyncCase{"brokenRun", true, {kMarksLast2, {0, 0x5A, 0x5A, 0x5A, 0, 0, 0, 0}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
