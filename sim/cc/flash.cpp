/*
 * Models the flash contents and the register-driven controller that changes them. WriteFctl()
 * starts an erase or enters write mode; WriteFwdata() then gathers bytes until a word is full and
 * programs it at FADDRH:FADDRL. The array changes at once, while eraseUntil_ and wordUntil_ hold
 * the times at which the work counts as finished; ReadFctl() and Busy() compare them with the
 * clock.
 */
#include "sim/cc/flash.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "sim/timing/timing.h"

namespace sim::cc {

void FlashMemory::Program(bool infoPage, uint32_t addr, uint8_t value) {
  std::vector<uint8_t>& a = infoPage ? info : main;
  if (addr >= a.size()) return;
  a[addr] &= value;
  if (!infoPage) ApplyStuck();
}

void FlashMemory::Erase(bool infoPage, uint32_t first, uint32_t count) {
  std::vector<uint8_t>& a = infoPage ? info : main;
  if (first >= a.size()) return;
  std::fill_n(a.begin() + first, std::min<size_t>(count, a.size() - first), 0xFF);
  if (!infoPage) ApplyStuck();
}

// Called after main is programmed or erased, so the stuck bits win: mask 0x03 with value 0x01
// turns an erased 0xFF into 0xFD.
void FlashMemory::ApplyStuck() {
  for (const StuckBits& s : stuck)
    if (s.addr < main.size())
      main[s.addr] = static_cast<uint8_t>((main[s.addr] & ~s.mask) | (s.value & s.mask));
}

FlashController::FlashController(FlashMemory& mem, const ChipFigures& figures, Now now,
                                 Report report)
    : mem_(mem), fig_(figures), now_(std::move(now)), report_(std::move(report)) {}

void FlashController::Reset() {
  faddrl = faddrh = fwt = 0;
  infoSelected = false;
  writeMode_ = false;
  abort_ = false;
  cacheMode_ = 0;
  buffer_.clear();
}

bool FlashController::Busy() const {
  double now = now_();
  return now < eraseUntil_ || now < wordUntil_;
}

double FlashController::NextChangeAfter(double nowUs) const {
  double next = std::numeric_limits<double>::infinity();
  if (eraseUntil_ > nowUs) next = eraseUntil_;
  if (wordUntil_ > nowUs) next = std::min(next, wordUntil_);
  return next;
}

uint8_t FlashController::ReadFctl() const {
  double now = now_();
  uint8_t v = cacheMode_;
  if (now < eraseUntil_ || now < wordUntil_ || writeMode_) v |= fctl::kBusy;
  if (now < wordUntil_) v |= fctl::kSwbsy;
  if (abort_) v |= fctl::kAbort;
  if (writeMode_) v |= fctl::kWrite;
  if (now < eraseUntil_) v |= fctl::kErase;
  return v;
}

void FlashController::WriteFctl(uint8_t v) {
  double now = now_();
  // The cache bits are taken even when the rest of the write is refused below because an erase is
  // running.
  cacheMode_ = v & 0x0C;
  if (now < eraseUntil_) {
    report_("flash-busy", "FCTL written during an erase");
    return;
  }
  abort_ = false;
  if (v & fctl::kErase) {
    // The address counts words: with 4-byte words and 2048-byte pages, word 0x0203 is byte 0x080C,
    // in page 1.
    uint32_t page = WordAddress() * fig_.flashWord / fig_.pageSize;
    if (infoSelected) {
      mem_.Erase(true, 0, static_cast<uint32_t>(mem_.info.size()));
    } else if (writeProtected && writeProtected(page * fig_.pageSize)) {
      // A protected page only raises the abort flag; no erase time is charged.
      abort_ = true;
      return;
    } else {
      mem_.Erase(false, page * fig_.pageSize, fig_.pageSize);
    }
    ++pagesErased;
    eraseUntil_ = now + FlashTimesOf(fig_).pageEraseUs * eraseSlowdown;
    return;
  }
  writeMode_ = (v & fctl::kWrite) != 0;
  buffer_.clear();
}

void FlashController::WriteFwdata(uint8_t v) {
  double now = now_();
  if (!writeMode_) {
    report_("fwdata-idle", "FWDATA written without a write started in FCTL");
    return;
  }
  // Only the first byte of a word is checked, and it is still accepted after the report.
  if (now < wordUntil_ && buffer_.empty()) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "word address 0x%04X", WordAddress());
    report_("fwdata-busy",
            std::string("FWDATA written while the last word was programmed, ") + detail);
  }
  buffer_.push_back(v);
  if (buffer_.size() < fig_.flashWord) return;
  uint32_t word = WordAddress();
  uint32_t addr = word * fig_.flashWord;
  bool info = infoSelected;
  if (!info && writeProtected && writeProtected(addr)) {
    abort_ = true;
  } else {
    for (size_t i = 0; i < buffer_.size(); ++i)
      mem_.Program(info, static_cast<uint32_t>(addr + i), buffer_[i]);
    ++wordsWritten;
  }
  buffer_.clear();
  // The address advances even past a refused word, so consecutive words need it set only once; it
  // wraps after 0xFFFF.
  ++word;
  faddrl = static_cast<uint8_t>(word);
  faddrh = static_cast<uint8_t>(word >> 8);
  // A word loaded early waits for the one before: with 20 us words, one filled at 100 while the
  // last runs until 110 ends at 130.
  wordUntil_ = std::max(now, wordUntil_) + FlashTimesOf(fig_).wordWriteUs;
}

}  // namespace sim::cc
