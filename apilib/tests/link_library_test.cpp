// The libraries' link beyond its sizes: short word reads in pieces, the
// fast fetch's first wait, the vendor driver alone (no end mark) and no
// stop requests.
#include <gtest/gtest.h>

#include <vector>

#include "engine/link/link.h"
#include "engine/link/link_profile.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::usb::ScriptedBackend;

class LibraryLinkReads : public ::testing::Test {
 protected:
  LibraryLinkReads() : scopedClock_(clock_), scopedBackend_(backend_) {
    for (const char* serial : {"20041234_0102_3100", "20040017"}) {
      platform::usb::DeviceInfo info;
      info.vendorId = protocol::kVendorId;
      info.productId = serial[8] == '_' ? protocol::kProductIdType8 : protocol::kProductIdOlder;
      info.serial = serial;
      info.position = serial[8] == '_' ? "1-1" : "1-2";
      backend_.AddDevice(info);
    }
  }
  void SetUp() override {
    Link_Construct();
    g_link.profile = Link_Library_Profile();
    // The vendor driver's devices only: the newer adapter's own interface
    // is not looked at.
    ASSERT_EQ(Link_Open_Adapter(-1), 1);
    ASSERT_EQ(Link_Open_Adapter(0), 1);
    g_link.hwVersion = 2;
    backend_.ClearTransfers();
  }
  void TearDown() override {
    g_link.stopFlag.store(0);
    Link_Close();
    g_link.profile = LinkProfile{};
  }
  // A piece's reply: the words from byte 1 on and the running check word.
  void QueuePiece(int first, int count, protocol::CheckWord* check) {
    Bytes payload;
    for (int i = first; i < first + count; ++i) {
      const uint16_t w = static_cast<uint16_t>(0x1100 + i);
      check->Add(w);
      payload.push_back(static_cast<uint8_t>(w >> 8));
      payload.push_back(static_cast<uint8_t>(w));
    }
    payload.push_back(static_cast<uint8_t>(check->Value() >> 8));
    payload.push_back(static_cast<uint8_t>(check->Value()));
    backend_.QueueReply(payload);
  }
  // A fast fetch block of n words with its mark and check word.
  void QueueBlock(int n) {
    ScriptedBackend::Answer answer;
    answer.matchSequence = true;
    Bytes& bytes = answer.bytes;
    bytes = {0x30, protocol::kFetchMark};
    for (int i = 0; i <= n; ++i) {
      bytes.push_back(0x22);
      bytes.push_back(static_cast<uint8_t>(i));
    }
    answer.bytes.resize((bytes.size() + 2 + 63) / 64 * 64, 0);
    answers_.push_back(answer);
  }
  // The first OUT's opcode and its count byte.
  std::pair<int, int> FirstCommand() const {
    const auto outs = backend_.Outs();
    if (outs.empty() || outs[0].size() < 3) return {-1, -1};
    return {outs[0][1], outs[0][2]};
  }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock scopedClock_;
  ScriptedBackend backend_;
  platform::usb::ScopedBackend scopedBackend_;
  std::vector<ScriptedBackend::Answer> answers_;
};

TEST_F(LibraryLinkReads, UpToThirtyWordsComeInPiecesLongerReadsByTheFastFetch) {
  struct Case {
    int count;
    int opcode;     // of the first command sent
    int countByte;  // its count
  };
  const Case cases[] = {
      {1, protocol::ADP_FETCH_FIRST, 1},
      {30, protocol::ADP_FETCH_FIRST, 30},
      {31, protocol::ADP_FETCH_WORDS, 19},  // 38 words, 2 a count
      {508, protocol::ADP_FETCH_WORDS, 254},
  };
  for (const Case& c : cases) {
    backend_.ClearTransfers();
    protocol::CheckWord check;
    if (c.opcode == protocol::ADP_FETCH_FIRST) {
      QueuePiece(0, c.count, &check);
    } else {
      // The block's check word is spoilt, so the pieces follow.
      answers_.clear();
      QueueBlock(c.countByte * 2);
      for (int t = 0; t < 3; ++t) backend_.QueueAnswer(answers_[0]);
      for (int done = 0; done < c.count; done += 30) {
        QueuePiece(done, std::min(30, c.count - done), &check);
      }
    }
    std::vector<uint16_t> words(static_cast<size_t>(c.count));
    EXPECT_EQ(Link_Read_Words(0, c.count, words.data()), 1) << c.count;
    EXPECT_EQ(FirstCommand(), std::make_pair(c.opcode, c.countByte)) << c.count;
    EXPECT_EQ(words.back(), 0x1100 + c.count - 1) << c.count;
  }
}

TEST_F(LibraryLinkReads, TheFastFetchWaitsItsDelayLessEightMilliseconds) {
  // The block's check word is spoilt (every try and the pieces after it
  // run alike), so only the first try's wait tells the runs apart.
  auto elapsed = [&](int delayUs) {
    answers_.clear();
    QueueBlock(38);
    backend_.QueueAnswer(answers_[0]);
    const uint64_t start = clock_.NowUs();
    std::vector<uint16_t> words(31);
    Link_Read_Words(delayUs, 31, words.data());
    return clock_.NowUs() - start;
  };
  const uint64_t none = elapsed(0);
  EXPECT_EQ(elapsed(8000), none);
  EXPECT_EQ(elapsed(9500), none + 1500);
}

TEST_F(LibraryLinkReads, PacketsCarryNoEndMarkAndAStopFlagIsNotHeard) {
  g_link.stopFlag.store(1);
  Link_New_Packet();
  Link_Add_Command({protocol::ADP_HW_PROBE});
  backend_.QueueReply({0x12, 0x34});
  EXPECT_EQ(Link_Send_Receive(3, nullptr), 64);
  ASSERT_EQ(backend_.Outs().size(), 1u);
  const Bytes out = backend_.Outs()[0];
  EXPECT_EQ(out, (Bytes{uint8_t(0x20 | out[0]), protocol::ADP_HW_PROBE, 0}));
  EXPECT_EQ(Link_Reply_U16(1), 0x1234);
}

}  // namespace
