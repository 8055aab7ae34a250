// Word reads: result words that the queued commands leave in the
// adapter's result buffer, fetched in one block with a check word (fast)
// or in pieces of at most 30 words (slow).
#include <algorithm>
#include <cstring>

#include "engine/link/link.h"
#include "engine/link/link_internal.h"

namespace {

// The most words any profile reads in one block.
constexpr int kWordsLimit = 768;

// Every word read ends here before it reaches the caller, so no read ever
// writes past the caller's `count` words.
struct WordBlock {
  uint16_t words[kWordsLimit + 8] = {};
};

// Word i of the reply, big-endian at offset 2i.
uint16_t ReplyWord(int i) {
  return static_cast<uint16_t>((g_link.replyBuffer[2 * i] << 8) | g_link.replyBuffer[2 * i + 1]);
}

int MaxWords(bool newer) {
  const LinkProfile& p = g_link.profile;
  return std::clamp(newer ? p.wordsMaxNewer : p.wordsMaxOlder, 1, kWordsLimit);
}

// The words of the fast fetch block that carries `count` words (count at
// most MaxWords), or 0 when they must be fetched in pieces: a block whose
// reply, with `after` more reply bytes behind it, would not fit the reply
// buffer, or whose count does not fit its byte, is never cut short.
int FastBlockWords(int count, int after) {
  const LinkProfile& profile = g_link.profile;
  const bool newer = Link_Is_Newer();
  const int slowMinimum = std::clamp(profile.slowReadMinimum, 1, kWordsLimit);
  int n = (std::max(count, slowMinimum) + 1) & ~1;
  if (n % 32 > 28) n += 6;
  if (n % 32 < 4) n += 4;
  if (newer) n = (n + 3) & ~3;
  n = std::min(n, MaxWords(newer));
  const int perCount = protocol::FetchWordsPerCount(g_link.hwVersion);
  const int replyMax = std::min(profile.replyMax, static_cast<int>(protocol::kReplyMax));
  if (2 * n + 6 + after > replyMax || n / perCount > 0xFF) return 0;
  return n;
}

// Whether the check word of a fast fetch block of n words holds; the
// block's 2n + 6 bytes lie within the reply buffer (FastBlockWords).
bool CheckMatches(int n) {
  protocol::CheckWord check;
  for (int i = 0; i <= n + 1; ++i) check.Add(ReplyWord(i));
  return check.Value() == ReplyWord(n + 2);
}

}  // namespace

int Link_Read_Words_Slow(int count, uint16_t* words) {
  LinkBusy busy;
  const LinkProfile& profile = g_link.profile;
  count = std::clamp(count, 0, kWordsLimit);
  std::fill(words, words + count, 0);
  const int pieceMax = std::clamp(profile.fetchPieceWords, 1, protocol::kFetchPieceMax);
  for (int attempt = 0; attempt < profile.wordReadTries; ++attempt) {
    protocol::CheckWord check;
    bool complete = true;
    uint16_t lastCheck = 0;
    for (int done = 0; done < count && complete;) {
      if (Link_Stopped()) {
        Link_New_Packet();
        return 0;
      }
      const int piece = std::min(count - done, pieceMax);
      Link_Add_Command({done == 0 ? protocol::ADP_FETCH_FIRST : protocol::ADP_FETCH_NEXT,
                        static_cast<uint8_t>(piece)});
      if (Link_Send_Receive(64, g_link.replyBuffer) < 0) {
        complete = false;
        break;
      }
      for (int i = 0; i < piece; ++i) {
        words[done + i] = Link_Reply_U16(1 + 2 * i);
        check.Add(words[done + i]);
      }
      lastCheck = Link_Reply_U16(1 + 2 * piece);
      done += piece;
    }
    if (complete && lastCheck == check.Value()) return 1;
  }
  return 0;
}

int Link_Read_Words(int delayUs, int count, uint16_t* words) {
  LinkBusy busy;
  const LinkProfile& profile = g_link.profile;
  const bool newer = Link_Is_Newer();
  const int maxWords = MaxWords(newer);
  if (count <= 0) return 0;
  count = std::min(count, maxWords);
  WordBlock block;
  const int slowMinimum = std::clamp(profile.slowReadMinimum, 1, kWordsLimit);

  if (count <= profile.piecewiseUpToWords) {
    const int result = Link_Read_Words_Slow(count, block.words);
    std::copy(block.words, block.words + count, words);
    return result;
  }
  if (!g_link.framesAllowed) {
    const int result = Link_Read_Words_Slow(std::max(count, slowMinimum), block.words);
    std::copy(block.words, block.words + count, words);
    return result;
  }

  const int n = FastBlockWords(count, 0);
  const int perCount = protocol::FetchWordsPerCount(g_link.hwVersion);
  if (n == 0) {
    const int result = Link_Read_Words_Slow(count, block.words);
    std::copy(block.words, block.words + count, words);
    return result;
  }

  int delay = std::max(delayUs - 8000, 0);
  bool matched = false;
  for (int attempt = 0; attempt < profile.wordReadTries; ++attempt) {
    if (Link_Stopped()) {
      Link_New_Packet();
      std::fill(words, words + count, 0);
      return 0;
    }
    Link_Add_Command({protocol::ADP_FETCH_WORDS, static_cast<uint8_t>(n / perCount)});
    const int got = Link_Send_Receive_Delay(delay, 2 * n + 4, g_link.replyBuffer);
    delay = 0;
    if (got < 0) {
      matched = false;
      continue;
    }
    matched = CheckMatches(n);
    if (matched) break;
  }
  if (matched && g_link.replyBuffer[1] == protocol::kFetchMark) {
    for (int i = 0; i < count; ++i) words[i] = ReplyWord(i + 1);
    return 1;
  }
  if (Link_Stopped()) {
    std::fill(words, words + count, 0);
    return 0;
  }
  const int result = Link_Read_Words_Slow(count, block.words);
  std::copy(block.words, block.words + count, words);
  return result;
}

int Link_Read_Bytes(int delayUs, int length, uint8_t* bytes) {
  LinkBusy busy;
  if (length <= 0) return 0;
  // Link_Read_Words reads at most kWordsLimit words.
  const int count = std::min((length + 1) / 2, kWordsLimit);
  WordBlock block;
  const int result = Link_Read_Words(delayUs, count, block.words);
  // Each word high byte first; bytes past the words read are 0.
  const int filled = std::min(length, 2 * count);
  for (int k = 0; k < filled / 2; ++k) {
    bytes[2 * k] = static_cast<uint8_t>(block.words[k] >> 8);
    bytes[2 * k + 1] = static_cast<uint8_t>(block.words[k]);
  }
  if (filled % 2) bytes[filled - 1] = static_cast<uint8_t>(block.words[filled / 2] >> 8);
  std::fill(bytes + filled, bytes + length, 0);
  return result;
}

int Link_Queue_Word_Fetch(int count, int after) {
  LinkBusy busy;
  if (count <= 0 || count > MaxWords(Link_Is_Newer()) || after < 0 || !g_link.framesAllowed)
    return 0;
  const int n = FastBlockWords(count, after);
  if (n == 0) return 0;
  const int perCount = protocol::FetchWordsPerCount(g_link.hwVersion);
  if (Link_Add_Command({protocol::ADP_FETCH_WORDS, static_cast<uint8_t>(n / perCount)}) == 0)
    return 0;
  return 2 * n + 6;
}

int Link_Take_Word_Fetch(int count, int after, uint16_t* words) {
  std::fill(words, words + std::max(count, 0), 0);
  if (count <= 0 || count > MaxWords(Link_Is_Newer())) return 0;
  const int n = FastBlockWords(count, after);
  if (n == 0 || g_link.replyLength < 2 * n + 6 + after) return 0;
  if (!CheckMatches(n) || g_link.replyBuffer[1] != protocol::kFetchMark) return 0;
  for (int i = 0; i < count; ++i) words[i] = ReplyWord(i + 1);
  return 1;
}
