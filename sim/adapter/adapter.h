// A simulated YQD adapter, seen from the far side of the USB wire: it takes
// OUT transfers apart into packets and commands, runs each command through
// the command table (sim/commands/commands.h), keeps the result buffer and the
// answers of the current request, and hands out replies, busy answers and
// word fetches with their check words. Delays and transfers take simulated
// time. Every breach of the protocol's rules is recorded.
//
// An adapter is one object with its own lock, so calls on different
// adapters may come from different threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "protocol/link.h"
#include "sim/timing/sim_time.h"
#include "sim/timing/timing.h"

namespace sim {

// What a bench file says about an adapter.
struct AdapterConfig {
  int type = 8;       // adapter type 0, 2..8
  int hwVersion = 0;  // 0: the type's own
  int serial = 20041000;
  std::string firmware = "current";  // "current", "old" or "none"
  int productId = 0;                 // 0: the type's own
  int version = 0x0100;              // version number in a newer adapter's serial string
  // Further keys of the adapter's bench-file line (see kAdapterOptions in
  // bench_file.cpp), by key, for the parts that read them.
  std::map<std::string, std::string> options;
};

// State that a group of commands keeps per adapter (identity, supply,
// target port, ...). A part is made on first use by Adapter::Part<T>(),
// from a constructor T(Adapter&).
class AdapterPart {
 public:
  virtual ~AdapterPart() = default;
  // The adapter was unplugged and plugged in again at `nowUs`.
  virtual void PowerCycle(uint64_t nowUs) { (void)nowUs; }
};

// A breach of the protocol's rules, as the adapter saw it.
struct Breach {
  int serial = 0;      // the adapter's serial number
  std::string rule;    // short name of the rule, e.g. "packet-length"
  std::string detail;  // what was seen
  uint64_t timeUs = 0;
};

// Faults a test can inject; each counter is used up one reply at a time.
struct AdapterFaults {
  int busyReplies = 0;     // answer this many reads with the busy status first
  int lostReplies = 0;     // drop this many replies: the reads time out
  int garbledChecks = 0;   // spoil this many check words
  bool unplugged = false;  // the adapter has left the bus
  // Where the three reply faults above begin, so that one can strike in
  // the middle of a run: once the adapter has taken `afterTransfers` OUT
  // transfers (counted from the bench's start, as Counters::transfersOut),
  // and then, when `atCommand` is an opcode, at the first command with that
  // opcode. The first reply hit is that of transfer afterTransfers + 1, or
  // that of the transfer carrying the command (a check word it answers
  // after that command included); a transfer that asks for no reply passes
  // the fault on to the next reply. Replies before that are sound.
  int afterTransfers = 0;
  int atCommand = -1;  // -1: no command to wait for
};

enum class WireResult { kOk, kTimeout, kGone };

class Adapter;

// One command being run: its opcode, a reader over its operands (bounded
// by the packet it came in) and the adapter it runs on. A handler reads all
// its operands first and acts only when Short() is false; a command whose
// operands run past the end of its packet is recorded as a breach.
class Command {
 public:
  Command(Adapter& adapter, uint8_t opcode, const uint8_t* operands, size_t available)
      : adapter_(adapter), opcode_(opcode), data_(operands), available_(available) {}

  Adapter& adapter() { return adapter_; }
  uint8_t opcode() const { return opcode_; }

  uint8_t U8();
  uint16_t U16();  // big-endian
  uint32_t U32();  // big-endian
  // Copies `n` operand bytes into `out` (which holds at least n bytes).
  void Bytes(uint8_t* out, size_t n);
  bool Short() const { return short_; }
  size_t consumed() const { return pos_; }

 private:
  Adapter& adapter_;
  uint8_t opcode_;
  const uint8_t* data_;
  size_t available_;
  size_t pos_ = 0;
  bool short_ = false;
};

class Adapter {
 public:
  // `bus` is the USB bus the adapter sits on: its frames and the bench's
  // timing model.
  Adapter(const AdapterConfig& config, SimClock& clock, timing::UsbBus& bus,
          std::string position);

  const AdapterConfig& config() const { return config_; }
  int hwVersion() const { return hwVersion_; }
  bool newer() const;
  // The longest reply the adapter can give: 21 packets on a newer adapter,
  // 16 on an older one; a request whose answers need more is a breach.
  size_t ReplyLimit() const;
  uint16_t productId() const { return productId_; }
  const std::string& position() const { return position_; }
  // The USB serial-number string. An older adapter's is the serial text
  // kept in its configuration memory.
  std::string SerialString();

  // The wire, used by the bench's USB backend. `nowUs` is the calling
  // thread's time, when it starts the transfer; `*doneUs` gets when the
  // transfer ends, which the thread's time moves on to. The adapter keeps a
  // time of its own (when it has run what it got, and its chips with it):
  // a transfer's data moves no earlier than the later of the two, so
  // threads that drive different adapters side by side never wait for each
  // other's work; they share only the bus's frames (timing::UsbBus).
  WireResult Out(const uint8_t* data, size_t length, uint64_t nowUs, uint64_t* doneUs);
  WireResult In(uint8_t* data, size_t capacity, size_t* received, uint64_t nowUs,
                uint64_t timeoutUs, uint64_t* doneUs);

  std::vector<Breach> Breaches() const;
  void ClearBreaches();
  // Fills the result buffer, as commands that keep their answers would.
  void SetResult(const std::vector<uint8_t>& bytes);
  AdapterFaults faults() const;
  void SetFaults(const AdapterFaults& faults);
  bool Present() const { return !faults().unplugged; }

  // The host opened the device: what it sent to this adapter before is no
  // guide to its next sequence number (it talked to others meanwhile).
  void Opened();
  // The adapter's one interface, claimed by the host that opened it: a
  // second claim while it is held fails (the device is busy), as the
  // kernel refuses a second claim of an interface. Claim returns false
  // then; Release gives the interface back.
  bool Claim();
  void Release();
  bool Claimed() const;
  // Unplugs the adapter and plugs it in again: every part hears of it.
  void PowerCycle();

  // Counters for tests and benchmarks.
  struct Counters {
    int transfersOut = 0;
    int packets = 0;
    int commands = 0;
    int replies = 0;
  };
  Counters counters() const;

  // --- For command handlers (called with the adapter's lock held) ---
  // Appends to the answers of the current request.
  void Answer(uint8_t b);
  void AnswerU16(uint16_t v);
  // Reserves a check word that covers every reply byte before it.
  void AnswerCheckWord();
  // Answers a check word computed by the handler.
  void AnswerCheckValue(uint16_t value);
  // The result buffer, filled by commands that keep their answers.
  std::vector<uint8_t>& result() { return result_; }
  // Result word i (high byte first); 0 beyond the buffer.
  uint16_t ResultWord(size_t i) const;
  // Piecewise fetch state.
  size_t& fetchCursor() { return fetchCursor_; }
  protocol::CheckWord& fetchCheck() { return fetchCheck_; }
  // The command takes `us` of the adapter's time.
  void Spend(uint64_t us) { workUs_ += us; }
  // The bench's timing model.
  timing::Model timingModel() const { return bus_.model(); }
  // When the adapter has run everything it got (its endpoint takes the
  // next transfer from then on).
  uint64_t ReadyAtUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readyAtUs_;
  }
  // The adapter's time at the command being run: when the transfer began
  // to run plus the work done for it so far.
  uint64_t NowUs() const { return startUs_ + workUs_; }
  // The adapter's part of type T (derived from AdapterPart), made on first
  // use. Handlers call it with the lock held; tests call it while no
  // transfer runs.
  template <class T>
  T& Part() {
    const size_t index = PartIndex<T>();
    if (index < partCache_.size() && partCache_[index]) return static_cast<T&>(*partCache_[index]);
    return static_cast<T&>(
        FindPart(index, typeid(T), [](Adapter& a) -> std::unique_ptr<AdapterPart> {
          return std::make_unique<T>(a);
        }));
  }
  // Runs fn(part) with the adapter's lock held, for code outside a handler.
  template <class T, class Fn>
  auto WithPart(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(Part<T>());
  }
  void Record(const std::string& rule, const std::string& detail);

 private:
  void RunPacket(const uint8_t* slot, size_t length, bool last);
  void BuildReply(uint8_t header);
  // Whether the reply faults have begun (see AdapterFaults); `opcode` is
  // the command being run, -1 outside a command.
  bool ReplyFaultsDue(int opcode = -1);

  // A small number of its own for each part type, for the look-up cache.
  static size_t NewPartIndex();
  // The part of a type, made by `make` when there is none yet; cached at
  // `index`.
  AdapterPart& FindPart(size_t index, const std::type_info& type,
                        std::unique_ptr<AdapterPart> (*make)(Adapter&));
  template <class T>
  static size_t PartIndex() {
    static const size_t index = NewPartIndex();
    return index;
  }

  const AdapterConfig config_;
  SimClock& clock_;
  timing::UsbBus& bus_;
  const std::string position_;
  int hwVersion_;
  uint16_t productId_;

  mutable std::mutex mutex_;
  uint64_t readyAtUs_ = 0;  // when the adapter has run everything it got
  uint64_t workUs_ = 0;     // time spent by the transfer being run
  uint64_t startUs_ = 0;    // when the transfer being run began to run
  int lastSequence_ = -1;
  bool claimed_ = false;
  std::vector<uint8_t> answers_;
  std::vector<size_t> checkAt_;  // answer offsets of reserved check words
  std::vector<uint8_t> reply_;   // the reply waiting to be read
  bool replyPending_ = false;
  std::vector<uint8_t> result_;
  size_t fetchCursor_ = 0;
  protocol::CheckWord fetchCheck_;
  AdapterFaults faults_;
  bool replyFaultsBegun_ = false;  // the command faults_.atCommand names was seen
  std::map<std::type_index, std::unique_ptr<AdapterPart>> parts_;
  std::vector<AdapterPart*> partCache_;  // by PartIndex<T>(); parts_ owns them
  std::vector<Breach> breaches_;
  Counters counters_;
};

}  // namespace sim
