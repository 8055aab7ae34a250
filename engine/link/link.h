// The adapter link: the engine's only path to the YQD adapter. Commands
// are appended to the current request packet, packets are numbered and
// collected into frames, frames go out over the open transport (WinUSB or
// the vendor driver's objects), and replies are checked against the
// request, retried while busy, and read in word blocks with a check word.
// The GUI thread stops a running procedure at a packet boundary through
// the stop flag and learns that the link let go through the idle flag.
//
// Plain functions over one global state, g_link.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "engine/usb/link_transport.h"
#include "platform/os/clock.h"
#include "protocol/link.h"
#include "protocol/opcodes.h"

class CyUsbTransport;
class WinUsbTransport;

// The figures in which the editions of the link differ: packet and frame
// limits, time-outs, piece sizes and retry counts. The defaults are the
// programmer's; the API library and the debug library set their own. The
// link's buffers hold the largest figures, so a profile may only lower
// them.
struct LinkProfile {
  int frameLimitOlder = protocol::kFrameLimitOlder;  // packets of a frame, hardware version < 16
  int frameLimitNewer = protocol::kFrameLimitNewer;
  int transferMax = static_cast<int>(protocol::kTransferMax);  // bytes before the zero byte
  int replyMax = static_cast<int>(protocol::kReplyMax);        // bytes of one reply read
  int wordsMaxOlder = 512;                                     // words of one word read
  int wordsMaxNewer = 768;
  int slowReadMinimum = 34;  // the piecewise read fetches at least this many words
  int fetchPieceWords = protocol::kFetchPieceMax;
  int wordReadTries = 3;
  uint32_t readGiveUpUs = 350000;  // one read that took longer ends the receive
  // The transports' read tries and time-outs.
  LinkTransportFigures transports;
  // Word reads of at most this many words are fetched in pieces (0: every
  // read tries the fast fetch first).
  int piecewiseUpToWords = 0;
  // Only the vendor driver's devices are listed and opened (so no packet
  // carries the WinUSB end mark).
  bool vendorDriverOnly = false;
  // The GUI thread may stop a link operation through the stop flag.
  bool stopRequests = true;
  // The auxiliary-channel sync's run of 0x5A answers carries over from try
  // to try.
  bool auxSyncRunAcrossTries = false;
};

inline constexpr int kLinkSlots = 128;

struct LinkContext {
  int hwVersion = 0;  // 1 or 2 older adapters, 17 or 21 newer; 0 until probed
  int winUsbCount = 0;
  int cyUsbCount = 0;
  char serialText[22] = {};
  char rememberedSerialText[22] = {};
  int openIndex = -1;
  // The transfer as handed to the transport: up to 21 slots of 64 bytes
  // (a frame never fills the last one), then the zero byte the transport
  // adds and one more zero.
  uint8_t sendBuffer[protocol::kFrameBufferSize + 2] = {};
  uint8_t replyBuffer[protocol::kReplyMax] = {};
  int replyLength = 0;  // bytes of the last reply actually received
  int packetLength = 0;
  int frameMode = 0;
  int framePackets = 0;
  int frameLength = 0;
  uint8_t frameBuffer[protocol::kFrameBufferSize] = {};  // 21 slots of 64 bytes
  uint8_t packet[protocol::kPacketSize] = {};
  int openFlag = 0;
  int requestedIndex = 0;
  int transport = kLinkTransportNone;
  int receiveOk = 0;
  uint8_t sequence = 0;
  uint8_t sentSequence = 0;
  uint8_t replyStatus = 0;
  LinkAdapterSlot slots[kLinkSlots];
  std::atomic<uint8_t> stopFlag{0};  // written by the GUI thread
  std::atomic<uint8_t> idleFlag{0};  // read by the GUI thread
  // With a stop requested: the time of the link's thread when its outermost
  // link operation returned, so that a thread on another simulated time
  // line sees the stop reached only from that moment on.
  std::atomic<uint64_t> stoppedAtUs{0};
  int framesAllowed = 1;
  // The two transports, each with the device object it owns; `transport`
  // says which one the open adapter is on.
  std::unique_ptr<CyUsbTransport> cyUsb;
  std::unique_ptr<WinUsbTransport> winUsb;
  uint8_t sendFlags = 0;
  // Depth of nested link operations; the idle flag is set only when the
  // outermost one returns.
  int depth = 0;
  // Set when a command did not fit its packet: the packet and the frame
  // were dropped, and the next receive fails.
  int overrun = 0;
  // Set when the last send failed; the receive that follows fails at once.
  int sendFailed = 0;
  LinkProfile profile;

  LinkContext();
  ~LinkContext();
};

extern LinkContext g_link;

// Construction and packets.
void Link_Construct();
void Link_Reset_State();
void Link_New_Packet();
// Every adder below queues its bytes whole in one packet: a packet that
// cannot take them all is collected into the frame first. A command longer
// than a packet can hold (62 bytes) is refused: the queued request is
// dropped and the next receive fails. Each returns the packet's new length,
// or 0 when stopped or refused.
int Link_Add_Command(std::initializer_list<uint8_t> bytes);
int Link_Add_Command(const uint8_t* bytes, int n);
// A command given as its head (opcode and operands) and its data bytes,
// queued whole as one: the block data of writes goes in without a copy of
// its own.
int Link_Add_Command(const uint8_t* head, int headLength, const uint8_t* data, int n);
// A 16- or 32-bit value, high byte first.
int Link_Add_U16(uint16_t v);
int Link_Add_U32(uint32_t v);
// The adapter's delay command; a wait longer than one command holds goes
// out as several.
int Link_Add_Delay(uint32_t us);
// Makes room for `n` more bytes in the current packet: a packet that could
// not take them is collected into the frame first. For a command that is
// queued in several adds.
void Link_Make_Room(int n);
int Link_Flush(int flags);
int Link_Send_Byte(uint8_t b);

// One command put together before it is queued whole: the opcode, then
// operands, 16- and 32-bit ones high byte first.
class LinkCommand {
 public:
  explicit LinkCommand(uint8_t opcode) { U8(opcode); }
  LinkCommand& U8(uint8_t b) {
    if (length_ < kMax) bytes_[length_] = b;
    ++length_;
    return *this;
  }
  LinkCommand& U16(uint16_t v) {
    return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v));
  }
  LinkCommand& U32(uint32_t v) {
    return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v));
  }
  LinkCommand& Bytes(const uint8_t* data, int n) {
    if (n > 0 && length_ < kMax) std::memcpy(bytes_ + length_, data, std::min(n, kMax - length_));
    if (n > 0) length_ += n;
    return *this;
  }
  int length() const { return length_; }
  const uint8_t* data() const { return bytes_; }
  // Queues the command whole (see Link_Add_Command); a command longer than
  // a packet holds is refused.
  int Add() const;

 private:
  static constexpr int kMax = static_cast<int>(protocol::kPacketMax) - 1;
  uint8_t bytes_[kMax] = {};
  int length_ = 0;
};

// Flush flags.
inline constexpr int kFlushCollect = 0;
inline constexpr int kFlushNow = 1;
inline constexpr int kFlushNoEndMark = 0x10;

// Replies.
int Link_Send_Receive_Delay(int delayUs, int length, uint8_t* buffer);
int Link_Send_Receive(int length, uint8_t* buffer);
uint8_t Link_Reply_Byte(int offset);
uint16_t Link_Reply_U16(int offset);
uint32_t Link_Reply_U32(int offset);
int Link_Read_Words(int delayUs, int count, uint16_t* words);
int Link_Read_Bytes(int delayUs, int length, uint8_t* bytes);
// A fast word fetch that leads a request: queued first, before the
// commands whose kept answers are to follow it in the same reply. Queues
// the fetch of `count` result words and returns the reply offset where the
// answers queued after it begin, or 0 when nothing was queued (no frames, a
// block too long, or room for `after` answer bytes lacking): the words are
// then read on their own with Link_Read_Words.
int Link_Queue_Word_Fetch(int count, int after);
// After the request that led with Link_Queue_Word_Fetch(count, after) has
// been answered: its `count` words, 1 when the reply holds the whole block
// and the `after` bytes behind it, with a sound mark and check word; else 0
// (the words then 0).
int Link_Take_Word_Fetch(int count, int after, uint16_t* words);

// Adapter selection.
int Link_Open_Adapter(int index);
int Link_Select_Adapter(int index);
void Link_Close();
int Link_Serial_Text(char* text);
// Whether the vendor driver takes frames: -1 when its version word leaves
// the choice unchanged (0x0304001F or below); otherwise 0 when its second
// name text, past the first word, begins with "(x64-d" (in any case), else 1.
int Link_Frames_For_Driver(uint32_t driverVersion, const char* name2);

// The transport the open adapter is on; nullptr when none is open.
LinkTransport* Link_Transport();
// The packets of one frame for the open adapter's generation.
int Link_Frame_Limit();

// Called at every packet boundary: when a send has put out everything
// that was queued and no reply is awaited. Work that talks to the adapter
// between the engine's own requests (the supply display's refresh) runs
// from here. Returns the previous hook.
using LinkBoundaryHook = void (*)();
LinkBoundaryHook Link_Set_Boundary_Hook(LinkBoundaryHook hook);

// True for a newer adapter (hardware version 16 or more).
inline bool Link_Is_Newer() {
  return protocol::IsNewerHw(g_link.hwVersion);
}

// Marks a link operation: the idle flag is cleared on entry to the
// outermost one and set when it returns.
class LinkBusy {
 public:
  LinkBusy() {
    if (g_link.depth++ == 0) g_link.idleFlag.store(0, std::memory_order_release);
  }
  ~LinkBusy() {
    if (--g_link.depth == 0) {
      if (g_link.stopFlag.load(std::memory_order_relaxed) != 0) {
        g_link.stoppedAtUs.store(platform::os::CurrentClock().NowUs());
      }
      g_link.idleFlag.store(1, std::memory_order_release);
    }
  }
  LinkBusy(const LinkBusy&) = delete;
  LinkBusy& operator=(const LinkBusy&) = delete;
};

// At the outermost link operation, with a stop requested: drops the queued
// commands, starts a fresh packet and answers true.
bool Link_Stop_Here();

inline bool Link_Stopped() {
  return g_link.profile.stopRequests && g_link.stopFlag.load(std::memory_order_acquire) != 0;
}
