/*
 * Cuts each OUT transfer into 64-byte packets, runs the commands in them through handlers and
 * turns the answers they leave into one padded reply for In to hand out. Out calls RunPacket for
 * each packet with a good header, then BuildReply if the first header asked for a reply. The lock
 * is not recursive: handlers run with it held, so they must not call a method that takes it.
 * Within a transfer the adapter's time is startUs_ plus workUs_, and that sum becomes readyAtUs_
 * when the transfer has run.
 */
#include "sim/adapter/adapter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/adapter/personality.h"
#include "sim/commands/commands.h"
#include "sim/ports/gang_port.h"
#include "sim/timing/timing.h"

namespace sim {

namespace {

std::string Hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

// Reading past the operands gives 0 and sets the short flag for good, without moving pos_, so
// consumed() never exceeds what the packet held.
uint8_t Command::U8() {
  if (pos_ >= available_) {
    short_ = true;
    return 0;
  }
  return data_[pos_++];
}

uint16_t Command::U16() {
  // The high byte is read in a statement of its own because C++ does not fix the order in which
  // the two sides of | are evaluated. Bytes 12 34 give 0x1234.
  const uint16_t high = U8();
  return static_cast<uint16_t>((high << 8) | U8());
}

uint32_t Command::U32() {
  const uint32_t high = U16();
  return (high << 16) | U16();
}

void Command::Bytes(uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = U8();
}

// The numbers are shared by all adapters, and threads driving different adapters may ask for one
// at the same time, hence the atomic.
size_t Adapter::NewPartIndex() {
  static std::atomic<size_t> next{0};
  return next++;
}

AdapterPart& Adapter::FindPart(size_t index, const std::type_info& type,
                               std::unique_ptr<AdapterPart> (*make)(Adapter&)) {
  // This reference must outlive the call to make, which may insert other parts; std::map keeps
  // references valid across insertions. Two parts must not need each other in their constructors,
  // since the slot stays empty until make returns.
  std::unique_ptr<AdapterPart>& slot = parts_[std::type_index(type)];
  if (!slot) slot = make(*this);  // may make other parts first
  if (index >= partCache_.size()) partCache_.resize(index + 1, nullptr);
  partCache_[index] = slot.get();
  return *slot;
}

// A zero in the config falls back to the personality of the type; with no personality either, the
// version is 0 and the product id that of an older adapter.
Adapter::Adapter(const AdapterConfig& config, SimClock& clock, timing::UsbBus& bus,
                 std::string position)
    : config_(config), clock_(clock), bus_(bus), position_(std::move(position)) {
  const AdapterPersonality* personality = FindPersonality(config.type);
  hwVersion_ = config.hwVersion ? config.hwVersion : (personality ? personality->hwVersion : 0);
  productId_ = static_cast<uint16_t>(
      config.productId ? config.productId
                       : (personality ? personality->productId : protocol::kProductIdOlder));
}

void Adapter::Opened() {
  std::lock_guard<std::mutex> lock(mutex_);
  // No masked sequence number is negative, so the next packet cannot count as a repeat.
  lastSequence_ = -1;
}

bool Adapter::Claim() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (claimed_) return false;
  claimed_ = true;
  return true;
}

void Adapter::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  claimed_ = false;
}

bool Adapter::Claimed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return claimed_;
}

void Adapter::PowerCycle() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The later of the two times, so that parts which have already run ahead of the clock do not see
  // time go back.
  const uint64_t now = std::max(clock_.NowUs(), readyAtUs_);
  // The map is ordered by type_index, which says nothing about dependencies, so a part must not
  // count on another having been cycled first. The claim, faults, counters and recorded breaches
  // all outlast the power cycle.
  for (auto& [type, part] : parts_) part->PowerCycle(now);
  answers_.clear();
  checkAt_.clear();
  replyPending_ = false;
  result_.clear();
}

size_t Adapter::ReplyLimit() const {
  // An older adapter answers from a buffer of 16 packets.
  return newer() ? protocol::kReplyMax : protocol::kPacketSize * protocol::kFrameLimitOlder;
}

bool Adapter::newer() const {
  return protocol::IsNewerHw(hwVersion_);
}

std::string Adapter::SerialString() {
  char text[32];
  const AdapterPersonality* personality = FindPersonality(config_.type);
  if (newer()) {
    // Printed as the two hex digits of the character code, so a model character 'C' would give 43,
    // followed by the fixed 00.
    const int model = personality ? static_cast<uint8_t>(personality->modelChar) : 0;
    std::snprintf(text, sizeof text, "%08d%c%04X%c%02X00", config_.serial,
                  protocol::kSerialSeparator, config_.version & 0xFFFF, protocol::kSerialSeparator,
                  model);
  } else {
    // Only this branch needs the lock: it may create the part and reads its state, while the other
    // uses values fixed at construction.
    std::lock_guard<std::mutex> lock(mutex_);
    return Part<AdapterHardware>().identity.UsbSerialText();
  }
  return text;
}

WireResult Adapter::Out(const uint8_t* data, size_t length, uint64_t nowUs, uint64_t* doneUs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The adapter takes a transfer in only when it has run what it got
  // before: until then its endpoint answers NAK and the host's send waits.
  if (faults_.unplugged) {
    *doneUs = std::max(nowUs, readyAtUs_) + timing::OptimisticTransferUs(length);
    return WireResult::kGone;
  }
  *doneUs = bus_.Transfer(nowUs, readyAtUs_, length);
  // Counted before the empty-transfer return, so an empty transfer also moves the start set by
  // afterTransfers closer.
  ++counters_.transfersOut;
  if (length == 0) return WireResult::kOk;
  // The adapter takes at most kTransferMax bytes in one transfer, counted
  // before the zero byte that ends it.
  const size_t content = data[length - 1] == 0 ? length - 1 : length;
  // The breach is noted, but the whole transfer is still run.
  if (content > protocol::kTransferMax) {
    Record("transfer-length", std::to_string(content) + " bytes in one transfer, limit " +
                                  std::to_string(protocol::kTransferMax));
  }

  // The transfer in 64-byte slots; the host ends it with one zero byte,
  // which lands in the last slot or, after a full last slot, in a slot of
  // its own.
  std::vector<std::pair<const uint8_t*, size_t>> slots;
  for (size_t at = 0; at < length; at += protocol::kPacketSize) {
    slots.emplace_back(data + at, std::min(protocol::kPacketSize, length - at));
  }
  // Drops all-zero slots at the end, so that `last` below falls on the last real packet. A 65-byte
  // transfer whose final byte is 0 becomes one packet. The first slot is kept even if it is all
  // zero, because its header is read next.
  while (slots.size() > 1) {
    const auto& [tail, tailLength] = slots.back();
    if (std::any_of(tail, tail + tailLength, [](uint8_t b) { return b != 0; })) break;
    slots.pop_back();
  }
  const int limit = protocol::FrameLimit(hwVersion_);
  if (static_cast<int>(slots.size()) > limit) {
    Record("frame-limit", std::to_string(slots.size()) + " packets in one transfer, limit " +
                              std::to_string(limit));
  }

  const uint8_t firstHeader = slots.front().first[0];
  const bool wantsReply = (firstHeader & protocol::kHeaderReply) != 0;
  // A request for a reply throws away an unread reply and any answers left by transfers that asked
  // for none.
  if (wantsReply) {
    answers_.clear();
    checkAt_.clear();
    replyPending_ = false;
  }
  workUs_ = 0;
  // Work begins when the data is in and earlier work is done. With readyAtUs_ at 500 and the
  // transfer done at 300, it starts at 500; 40 us of work then make the adapter ready at 540.
  startUs_ = std::max(readyAtUs_, *doneUs);
  uint8_t lastHeader = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    const auto& [slot, slotLength] = slots[i];
    const bool last = i + 1 == slots.size();
    const uint8_t header = slot[0];
    if ((header & 0x50) != protocol::kHeaderBase) {
      Record("header", "packet " + std::to_string(i) + " starts with " + Hex(header));
      // A skipped packet leaves the sequence number and lastHeader as they were.
      continue;
    }
    const bool more = (header & protocol::kHeaderMore) != 0;
    // The flag must be set on every packet but the last, so equal values are wrong either way.
    if (more == last) {
      Record("frame-flag", "packet " + std::to_string(i) + " of " + std::to_string(slots.size()) +
                               (more ? " says more follow" : " says it is the last"));
    }
    const int sequence = header & protocol::kSequenceMask;
    // Compares with the last good packet, even one from an earlier transfer. Only a direct repeat
    // is noted, not a gap, and the packet still runs.
    if (sequence == lastSequence_) {
      Record("sequence", "packet repeats sequence number " + std::to_string(sequence));
    }
    lastSequence_ = sequence;
    lastHeader = header;
    ++counters_.packets;
    if (bus_.model() == timing::Model::kRealistic) workUs_ += timing::kAdapterPacketUs;
    RunPacket(slot, slotLength, last);
  }
  readyAtUs_ = startUs_ + workUs_;
  // lastHeader is still 0 if no packet had a good header; then there is no reply and the read
  // times out. Otherwise the reply carries the last good header, with its sequence number and the
  // more flag cleared.
  if (wantsReply && lastHeader) {
    BuildReply(static_cast<uint8_t>(lastHeader & ~protocol::kHeaderMore));
  }
  return WireResult::kOk;
}

void Adapter::RunPacket(const uint8_t* slot, size_t length, bool last) {
  if (length > protocol::kPacketMax && slot[protocol::kPacketMax] != 0) {
    Record("packet-length", "a packet holds more than 63 bytes");
  }
  (void)last;
  // The last byte of a full slot is never parsed: commands lie in bytes 1 to 62.
  const size_t end = std::min(length, protocol::kPacketMax);
  // The running firmware decides what the bytes mean.
  const bool gang = RunsGangFirmware(*this);
  size_t at = 1;
  while (at < end) {
    const uint8_t opcode = slot[at];
    if (opcode == 0 || opcode == protocol::kEndMark) break;  // padding or end mark
    ++counters_.commands;
    // `gang` was settled before the loop, so a command that changes the running firmware affects
    // the choice of table only from the next packet on.
    const CommandHandler handler = gang ? FindGangHandler(opcode) : FindHandler(opcode);
    if (!handler) {
      Record(gang ? "gang-command" : "unknown-opcode",
             "opcode " + Hex(opcode) + " at packet byte " + std::to_string(at));
      break;  // the rest of the packet cannot be parsed
    }
    // Called for its side effect: it must see the opcode before the handler runs, so that a check
    // value this command answers can already be spoiled.
    ReplyFaultsDue(opcode);
    Command command(*this, opcode, slot + at + 1, end - at - 1);
    // Charged before the handler runs, so NowUs() inside it includes this cost.
    workUs_ += timing::kCommandUs;
    handler(command);
    if (command.Short()) {
      Record("split-command", std::string(protocol::OpcodeName(opcode)) + " (" + Hex(opcode) +
                                  ") runs past the end of its packet");
      break;
    }
    // A handler must read all its operands, even those it ignores, or the rest would be run as
    // opcodes.
    at += 1 + command.consumed();
  }
}

void Adapter::BuildReply(uint8_t header) {
  reply_.assign(1, header);
  reply_.insert(reply_.end(), answers_.begin(), answers_.end());
  // Offsets are in rising order, so an earlier check word is filled in before a later one sums
  // over it. Offset 2 gives end 3: the sum takes reply bytes 0 and 1 as one word and byte 2 with a
  // zero low byte, and the result goes to bytes 3 and 4.
  for (const size_t offset : checkAt_) {
    const size_t end = offset + 1;  // reply offset of the check word
    protocol::CheckWord check;
    for (size_t i = 0; i < end; i += 2) {
      check.Add(static_cast<uint16_t>((reply_[i] << 8) | (i + 1 < end ? reply_[i + 1] : 0)));
    }
    uint16_t value = check.Value();
    if (faults_.garbledChecks > 0 && ReplyFaultsDue()) {
      --faults_.garbledChecks;
      value ^= 0x5AA5;
    }
    reply_[end] = static_cast<uint8_t>(value >> 8);
    reply_[end + 1] = static_cast<uint8_t>(value);
  }
  // The adapter answers in whole packets.
  const size_t padded =
      std::max<size_t>(protocol::kPacketSize, (reply_.size() + protocol::kPacketSize - 1) /
                                                  protocol::kPacketSize * protocol::kPacketSize);
  const size_t limit = ReplyLimit();
  if (reply_.size() > limit) {
    Record("reply-length", std::to_string(reply_.size()) + " reply bytes, limit " +
                               std::to_string(limit));
  }
  // Rounded up to whole packets: 1 byte becomes 64, 65 become 128.
  reply_.resize(std::min(padded, limit), 0);
  answers_.clear();
  checkAt_.clear();
  replyPending_ = true;
  // The reply is built in full and then marked as not pending, so In times out.
  if (faults_.lostReplies > 0 && ReplyFaultsDue()) {
    --faults_.lostReplies;
    replyPending_ = false;
  }
}

WireResult Adapter::In(uint8_t* data, size_t capacity, size_t* received, uint64_t nowUs,
                       uint64_t timeoutUs, uint64_t* doneUs) {
  std::lock_guard<std::mutex> lock(mutex_);
  *received = 0;
  if (faults_.unplugged) {
    *doneUs = nowUs;
    return WireResult::kGone;
  }
  // A late reply stays pending. Read at 1000 with a timeout of 500 and ready at 1600, it times out
  // at 1500, and a later read can still fetch it.
  if (!replyPending_ || readyAtUs_ > nowUs + timeoutUs) {
    *doneUs = nowUs + timeoutUs;
    return WireResult::kTimeout;
  }
  // The busy answer leaves the real reply pending for the next read and is not counted in replies.
  if (faults_.busyReplies > 0 && ReplyFaultsDue()) {
    --faults_.busyReplies;
    const size_t n = std::min(capacity, protocol::kPacketSize);
    std::memset(data, 0, n);
    if (n) data[0] = protocol::kReplyBusy;
    *received = n;
    *doneUs = bus_.Transfer(nowUs, readyAtUs_, n);
    return WireResult::kOk;
  }
  // A reply is handed out once: what exceeds the capacity is dropped with it.
  const size_t n = std::min(capacity, reply_.size());
  std::memcpy(data, reply_.data(), n);
  *received = n;
  *doneUs = bus_.Transfer(nowUs, readyAtUs_, n);
  replyPending_ = false;
  ++counters_.replies;
  return WireResult::kOk;
}

void Adapter::Answer(uint8_t b) {
  // One byte of the limit belongs to the header, so with a limit of 1024 at most 1023 answer bytes
  // are kept.
  if (answers_.size() + 1 >= ReplyLimit()) {
    Record("reply-length", "answers overflow the reply");
    return;
  }
  answers_.push_back(b);
}

void Adapter::AnswerU16(uint16_t v) {
  Answer(static_cast<uint8_t>(v >> 8));
  Answer(static_cast<uint8_t>(v));
}

void Adapter::AnswerCheckWord() {
  if (answers_.size() + 2 >= ReplyLimit()) {
    Record("reply-length", "answers overflow the reply");
    return;
  }
  // Only the place is kept here, because the sum also covers the header, which BuildReply adds.
  checkAt_.push_back(answers_.size());
  answers_.push_back(0);
  answers_.push_back(0);
}

// Bytes 12 34 56 give word 0 as 0x1234 and word 1 as 0x5600.
uint16_t Adapter::ResultWord(size_t i) const {
  const uint16_t high = 2 * i < result_.size() ? result_[2 * i] : 0;
  const uint16_t low = 2 * i + 1 < result_.size() ? result_[2 * i + 1] : 0;
  return static_cast<uint16_t>((high << 8) | low);
}

// Needs the lock held and does not take it, as it is called in the middle of a transfer. The time
// is that of clock_, not the adapter's NowUs().
void Adapter::Record(const std::string& rule, const std::string& detail) {
  breaches_.push_back(Breach{config_.serial, rule, detail, clock_.NowUs()});
}

std::vector<Breach> Adapter::Breaches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return breaches_;
}

void Adapter::ClearBreaches() {
  std::lock_guard<std::mutex> lock(mutex_);
  breaches_.clear();
}

void Adapter::SetResult(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = bytes;
}

// Spoils the value at once, since BuildReply only touches the places AnswerCheckWord reserved.
void Adapter::AnswerCheckValue(uint16_t value) {
  if (faults_.garbledChecks > 0 && ReplyFaultsDue()) {
    --faults_.garbledChecks;
    value ^= 0x5AA5;
  }
  AnswerU16(value);
}

AdapterFaults Adapter::faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

void Adapter::SetFaults(const AdapterFaults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  // With an unchanged starting point the faults stay begun, so the counts can be topped up in the
  // middle of a run without waiting for the command again.
  if (faults.afterTransfers != faults_.afterTransfers || faults.atCommand != faults_.atCommand) {
    replyFaultsBegun_ = false;
  }
  faults_ = faults;
}

bool Adapter::ReplyFaultsDue(int opcode) {
  // transfersOut already includes the transfer being run: with afterTransfers at 2, the third is
  // the first hit. An atCommand opcode seen before that is not remembered.
  if (counters_.transfersOut <= faults_.afterTransfers) return false;
  if (faults_.atCommand >= 0 && opcode == faults_.atCommand) replyFaultsBegun_ = true;
  return faults_.atCommand < 0 || replyFaultsBegun_;
}

Adapter::Counters Adapter::counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

}  // namespace sim
