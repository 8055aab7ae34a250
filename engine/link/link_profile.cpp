#include "engine/link/link_profile.h"

#include <cstdint>

LinkProfile Link_Library_Profile() {
  LinkProfile p;
  p.frameLimitOlder = 16;
  p.frameLimitNewer = 16;
  p.transferMax = 1022;
  p.replyMax = 1024;
  // A word read answers 2 m + 6 bytes: 508 words (the largest block the
  // fetch rounds to) stay within a 1024-byte reply.
  p.wordsMaxOlder = 508;
  p.wordsMaxNewer = 508;
  p.transports.readTriesCyUsb = 8;
  p.readGiveUpUs = UINT32_MAX;
  p.transports.endpointTimeoutMs = 200;
  // Up to 30 words come in pieces by 41 and 42; larger reads try the
  // fast fetch first, its first try waiting the delay less 8000 us.
  p.piecewiseUpToWords = protocol::kFetchPieceMax;
  p.vendorDriverOnly = true;
  p.stopRequests = false;
  return p;
}
