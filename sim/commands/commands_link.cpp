// The link's own commands: the reply filler, the delay, the result buffer
// and the word fetches.
//
// Word fetches answer from the result buffer, word i being result bytes 2i
// (high) and 2i + 1 (low), 0 past the end:
// - ADP_FETCH_WORDS c: N = c * 2 words (older adapters) or c * 4 (newer);
//   the answer is the mark 0x91, words 0..N (N + 1 words) and a check word
//   over every reply byte before it, the status byte included.
// - ADP_FETCH_FIRST c / ADP_FETCH_NEXT c: the next c words (at most 30),
//   the first piece from word 0, then a check word that runs over every
//   word fetched since the first piece.
#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/commands/commands.h"
#include "sim/timing/timing.h"

namespace sim {

namespace {

void ReplyFiller(Command&) {}

void Delay(Command& c) {
  const uint16_t count = c.U16();
  if (c.Short()) return;
  c.adapter().Spend(count + (c.adapter().newer() ? timing::kDelayOverheadNewerUs
                                                 : timing::kDelayOverheadOlderUs));
}

void ResultClear(Command& c) {
  c.adapter().result().clear();
}

void FetchWords(Command& c) {
  const uint8_t count = c.U8();
  if (c.Short()) return;
  Adapter& a = c.adapter();
  const size_t words = static_cast<size_t>(count) * protocol::FetchWordsPerCount(a.hwVersion());
  a.Answer(protocol::kFetchMark);
  for (size_t i = 0; i <= words; ++i) a.AnswerU16(a.ResultWord(i));
  a.AnswerCheckWord();
}

void FetchPiece(Command& c) {
  const uint8_t count = c.U8();
  if (c.Short()) return;
  Adapter& a = c.adapter();
  if (c.opcode() == protocol::ADP_FETCH_FIRST) {
    a.fetchCursor() = 0;
    a.fetchCheck() = protocol::CheckWord();
  }
  if (count > protocol::kFetchPieceMax) {
    a.Record("fetch-piece", std::to_string(count) + " words in one piece");
  }
  for (uint8_t i = 0; i < count; ++i) {
    const uint16_t word = a.ResultWord(a.fetchCursor()++);
    a.fetchCheck().Add(word);
    a.AnswerU16(word);
  }
  a.AnswerCheckValue(a.fetchCheck().Value());
}

constexpr CommandRow kRows[] = {
    {protocol::ADP_REPLY, &ReplyFiller},        {protocol::ADP_FETCH_WORDS, &FetchWords},
    {protocol::ADP_FETCH_FIRST, &FetchPiece},   {protocol::ADP_FETCH_NEXT, &FetchPiece},
    {protocol::ADP_RESULT_CLEAR, &ResultClear}, {protocol::ADP_DELAY, &Delay},
};

}  // namespace

std::span<const CommandRow> LinkCommandRows() {
  return kRows;
}

}  // namespace sim
