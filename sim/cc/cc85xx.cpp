/*
 * Simulates the CC85xx boot loader and its pairing mode on a microsecond clock supplied by the
 * caller. Releasing reset or power, or setting the mode line, goes through Restart, which picks
 * the mode and starts the boot delay. In boot mode a host must send the interface entry before RAM
 * writes, erase, program, CRC or information are accepted. Command leaves its result in status_
 * and answer_, which Status and ReadAnswer hand out. Flash changes take effect at once, and
 * busyUntilUs_ only models how long they last.
 */
#include "sim/cc/cc85xx.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace cc = protocol::cc85xx;

namespace {

// Words travel high byte first: 0x80 0x00 is 0x8000. PutWord writes answers in the same order.
uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutWord(std::vector<uint8_t>& out, uint16_t w) {
  out.push_back(static_cast<uint8_t>(w >> 8));
  out.push_back(static_cast<uint8_t>(w));
}

}  // namespace

Cc85xx::Cc85xx(const Cc85xxConfig& config)
    : config_(config), flash_(cc::kFlashEnd - cc::kFlashStart, 0xFF), ram_(cc::kRamEnd, 0x00) {}

void Cc85xx::Breach(const std::string& what) {
  char head[32];
  std::snprintf(head, sizeof head, "CC85xx %04X: ", config_.chipId);
  breaches_.push_back(head + what);
  if (sink_) sink_(breaches_.back());
}

// Forgets the interface entry, the status and any unread answer, so the host must enter again.
// Flash and RAM are left as they are. The busy check comes first because busyUntilUs_ is cleared
// below.
void Cc85xx::Restart(uint64_t nowUs) {
  if (Busy(nowUs)) Breach("restarted while flash was busy");
  mode_ = modeLine_;
  entered_ = false;
  status_ = 0;
  busyUntilUs_ = 0;
  answer_.clear();
  answerPos_ = 0;
  readyUs_ = nowUs + config_.timing.bootUs;
}

void Cc85xx::SetReset(bool active, uint64_t nowUs) {
  // Reset and supply both hold the chip, so it restarts only when the last of the two lets go.
  // Releasing RESET without power starts nothing.
  const bool wasHeld = Held();
  resetActive_ = active;
  if (wasHeld && !Held()) Restart(nowUs);
}

void Cc85xx::SetPowered(bool on, uint64_t nowUs) {
  if (on == powered_) return;
  const bool wasHeld = Held();
  powered_ = on;
  if (wasHeld && !Held()) Restart(nowUs);
}

void Cc85xx::SetModeLine(int mode, uint64_t nowUs) {
  modeLine_ = mode;
  // While the chip is held the mode is just remembered, and Restart picks it up on release.
  // Otherwise even setting the same mode again restarts the chip.
  if (!Held()) Restart(nowUs);
}

// Leaves the busy time alone, so a refused command takes no time and its status can be read
// immediately.
void Cc85xx::Refuse(uint16_t status, const char* why) {
  status_ = status;
  Breach(why);
}

// The final status is stored now, but Status reports busy until the duration has passed.
void Cc85xx::Finish(uint16_t status, uint64_t nowUs, uint64_t durationUs) {
  status_ = status;
  busyUntilUs_ = nowUs + durationUs;
}

// Decides whether a command is looked at at all. One turned away here leaves the previous status
// and answer untouched, unlike one rejected later through Refuse.
bool Cc85xx::Ready(uint8_t id, uint64_t nowUs) {
  char text[80];
  if (Held() || nowUs < readyUs_) {
    std::snprintf(text, sizeof text, "command %02X before the chip started", id);
    Breach(text);
    return false;
  }
  if (Busy(nowUs)) {
    // The pairing word may be polled while it is being written.
    if (id == cc::kCmdReadPairing && busyCommand_ == cc::kCmdWritePairing) return true;
    std::snprintf(text, sizeof text, "command %02X while command %02X runs", id, busyCommand_);
    Breach(text);
    return false;
  }
  return true;
}

void Cc85xx::Command(uint8_t id, const uint8_t* p, size_t length, uint64_t nowUs) {
  if (!Ready(id, nowUs)) return;
  // From here the old answer is gone, even if this command is then refused.
  answer_.clear();
  answerPos_ = 0;
  char text[80];
  if (mode_ == cc::kModePairing) {
    if (id == cc::kCmdReadPairing && length == cc::kLenReadPairing) {
      // During a pairing write the poll answers all ones, although flash_ already holds the new
      // word. The host sees the real word once the write time is over.
      const bool writing = Busy(nowUs);
      const uint32_t v = writing ? 0xFFFFFFFFu : PairingWord();
      PutWord(answer_, static_cast<uint16_t>(v >> 16));
      PutWord(answer_, static_cast<uint16_t>(v));
    } else if (id == cc::kCmdWritePairing && length == cc::kLenWritePairing) {
      WritePairing(p, length, nowUs);
    } else {
      std::snprintf(text, sizeof text, "command %02X in pairing mode", id);
      Refuse(cc::kStatusUnknown, text);
    }
    return;
  }
  if (id == cc::kCmdEntry) {
    if (length == cc::kLenEntry && std::equal(p, p + 4, cc::kEntryValue)) {
      entered_ = true;
      status_ = cc::kStatusReady;
    } else {
      // A wrong entry value also closes an interface that was open before.
      entered_ = false;
      Refuse(cc::kStatusRefused, "wrong interface entry value");
    }
    return;
  }
  if (!entered_) {
    std::snprintf(text, sizeof text, "command %02X before the interface entry", id);
    Refuse(cc::kStatusUnknown, text);
    return;
  }
  // The exact length match is what lets the handlers index their parameters without checking
  // length again.
  if (id == cc::kCmdErase && length == cc::kLenErase) return Erase(p, length, nowUs);
  if (id == cc::kCmdProgram && length == cc::kLenProgram) return Program(p, length, nowUs);
  if (id == cc::kCmdCrc && length == cc::kLenCrc) return Crc(p, length, nowUs);
  if (id == cc::kCmdInfo && length == cc::kLenInfo) return Info();
  std::snprintf(text, sizeof text, "command %02X length %zu not taken in boot mode", id, length);
  Refuse(cc::kStatusUnknown, text);
}

void Cc85xx::Erase(const uint8_t* p, size_t, uint64_t nowUs) {
  if (Word(p) != cc::kGuardFirst || Word(p + 2) != cc::kGuardSecond) {
    return Refuse(cc::kStatusRefused, "erase with wrong guard words");
  }
  // The erase stops at kImageArea, so the pairing word behind it survives.
  std::fill(flash_.begin(), flash_.begin() + cc::kImageArea, 0xFF);
  ApplyStuckBits();
  busyCommand_ = cc::kCmdErase;
  Finish(cc::kStatusEraseDone, nowUs, config_.timing.eraseUs);
}

void Cc85xx::Program(const uint8_t* p, size_t, uint64_t nowUs) {
  const uint32_t ram = Word(p), addr = Word(p + 2), words = Word(p + 4);
  if (Word(p + 6) != cc::kGuardFirst || Word(p + 8) != cc::kGuardSecond) {
    return Refuse(cc::kStatusRefused, "program with wrong guard words");
  }
  // The target must be the start of a page below the last one, and the source must lie wholly in
  // RAM. The words were widened to 32 bits, so the end of the source cannot wrap past 0xFFFF.
  if (addr < cc::kFlashStart || addr >= cc::kLastPage || addr % cc::kPageSize != 0 ||
      words != cc::kProgramWords || ram < cc::kRamStart ||
      ram + words * cc::kFlashWordBytes > cc::kRamEnd) {
    char text[80];
    std::snprintf(text, sizeof text, "program refused: RAM %04X flash %04X words %u", ram, addr,
                  words);
    return Refuse(cc::kStatusRefused, text);
  }
  uint8_t* page = &flash_[addr - cc::kFlashStart];
  // Programming only clears bits, so a page that was not erased ends up as the AND of old and new
  // data.
  for (uint32_t i = 0; i < words * cc::kFlashWordBytes; ++i) page[i] &= ram_[ram + i];
  ApplyStuckBits();
  busyCommand_ = cc::kCmdProgram;
  Finish(cc::kStatusPageDone, nowUs, config_.timing.pageProgramUs);
}

void Cc85xx::Crc(const uint8_t* p, size_t, uint64_t nowUs) {
  const uint32_t start = uint32_t{Word(p)} << 16 | Word(p + 2);
  const uint32_t length = uint32_t{Word(p + 4)} << 16 | Word(p + 6);
  if (start < cc::kFlashStart || length == 0 || length > cc::kFlashEnd - start) {
    return Refuse(cc::kStatusRefused, "CRC range outside flash");
  }
  const uint8_t* data = &flash_[start - cc::kFlashStart];
  const uint32_t crc = cc::Crc32(data, length);
  // The image check: the image's own CRC follows it, big-endian.
  bool imageOk = false;
  // The image check reads four bytes beyond the range, so a range ending closer than that to the
  // end of flash gets its CRC but no image match.
  if (length + 4 <= cc::kFlashEnd - start) {
    const uint8_t* tail = data + length;
    imageOk = (uint32_t{tail[0]} << 24 | uint32_t{tail[1]} << 16 | uint32_t{tail[2]} << 8 |
               tail[3]) == crc;
  }
  PutWord(answer_, static_cast<uint16_t>(crc >> 16));
  PutWord(answer_, static_cast<uint16_t>(crc));
  busyCommand_ = cc::kCmdCrc;
  // Time grows with the length: 2048 bytes take twice crcUsPerKb.
  Finish(imageOk ? cc::kStatusCrcImageOk : cc::kStatusCrc, nowUs,
         uint64_t{length} * config_.timing.crcUsPerKb / 1024);
}

void Cc85xx::Info() {
  // Words not filled in below are sent as zero.
  uint16_t words[cc::kInfoWords] = {};
  words[cc::kInfoLoaderId] = cc::kGuardFirst;
  words[cc::kInfoRevision] = config_.revision;
  words[cc::kInfoIdHigh] = static_cast<uint16_t>(config_.deviceId >> 16);
  words[cc::kInfoIdLow] = static_cast<uint16_t>(config_.deviceId);
  words[cc::kInfoChipId] = config_.chipId;
  for (uint16_t w : words) PutWord(answer_, w);
}

void Cc85xx::WritePairing(const uint8_t* p, size_t, uint64_t nowUs) {
  // The last page is erased and the word written again.
  std::fill(flash_.begin() + cc::kImageArea, flash_.end(), 0xFF);
  uint8_t* word = &flash_[cc::kPairingWordAddr - cc::kFlashStart];
  // The word is taken from parameter bytes 1 to 4; byte 0 is not stored. status_ is not changed by
  // this command, and completion shows in the pairing poll.
  std::copy(p + 1, p + 5, word);
  ApplyStuckBits();
  busyCommand_ = cc::kCmdWritePairing;
  busyUntilUs_ = nowUs + config_.timing.pairingWriteUs;
}

uint32_t Cc85xx::PairingWord() const {
  const uint8_t* w = &flash_[cc::kPairingWordAddr - cc::kFlashStart];
  return uint32_t{w[0]} << 24 | uint32_t{w[1]} << 16 | uint32_t{w[2]} << 8 | w[3];
}

// Bytes are stored only in boot mode after the interface entry, and a write that would cross the
// end of RAM is dropped whole.
void Cc85xx::WriteRam(uint32_t addr, const uint8_t* bytes, size_t count, uint64_t nowUs) {
  // Dropped when the loader is not listening.
  if (Held() || nowUs < readyUs_) return Breach("RAM write before the chip started");
  if (Busy(nowUs)) return Breach("RAM write while a command runs");
  if (mode_ != cc::kModeBoot || !entered_) return Breach("RAM write outside the boot interface");
  if (addr < cc::kRamStart || addr + count > cc::kRamEnd) {
    return Breach("RAM write outside RAM");
  }
  std::copy(bytes, bytes + count, ram_.begin() + addr);
}

std::vector<uint8_t> Cc85xx::ReadAnswer(size_t count, uint64_t nowUs) {
  std::vector<uint8_t> out(count, 0xFF);
  if (Held() || nowUs < readyUs_) return out;
  // Reading continues where the last call stopped, so an answer may be fetched in pieces.
  for (size_t i = 0; i < count && answerPos_ < answer_.size(); ++i) out[i] = answer_[answerPos_++];
  return out;
}

uint16_t Cc85xx::Status(uint64_t nowUs) {
  // A held or starting chip drives nothing, which reads as all ones.
  if (Held() || nowUs < readyUs_) return 0xFFFF;
  return Busy(nowUs) ? cc::kStatusBusy : status_;
}

void Cc85xx::StickBits(uint32_t addr, uint8_t mask, uint8_t value) {
  stuck_.push_back({addr, mask, value});
  ApplyStuckBits();
}

void Cc85xx::ApplyStuckBits() {
  for (const auto& [addr, mask, value] : stuck_) {
    // Takes a chip address, not an index into Flash(): address kFlashStart is element 0.
    uint8_t& b = flash_[addr - cc::kFlashStart];
    b = static_cast<uint8_t>((b & ~mask) | (value & mask));
  }
}

}  // namespace sim
