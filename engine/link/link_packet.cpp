// Packets, frames and sending.
#include <algorithm>
#include <cstring>

#include "engine/link/link.h"
#include "engine/link/link_internal.h"
#include "engine/link/link_trace.h"
#include "engine/usb/cyusb.h"
#include "engine/usb/winusb_device.h"
#include "platform/os/clock.h"

LinkContext g_link;

// The transports read the profile's figures at every use, so a profile
// set later counts. They are made once the profile is.
LinkContext::LinkContext() {
  cyUsb = std::make_unique<CyUsbTransport>(profile.transports);
  winUsb = std::make_unique<WinUsbTransport>(profile.transports);
}
LinkContext::~LinkContext() = default;

namespace {

constexpr int kPacketMax = static_cast<int>(protocol::kPacketMax);
constexpr int kSlot = static_cast<int>(protocol::kPacketSize);

// Drops the collected frame and the current packet; a fresh packet begins.
void DropQueued() {
  g_link.framePackets = 0;
  g_link.frameLength = 0;
  g_link.frameMode = 0;
  Link_New_Packet();
}

// The longest transfer this link sends, within what its buffers hold.
int TransferMax() {
  return std::clamp(g_link.profile.transferMax, kSlot,
                    static_cast<int>(protocol::kFrameBufferSize));
}

// Queues a command of `n` bytes, `head` then `tail`, whole in the current
// packet: one room check, then the bytes copied in.
int Reserve_And_Put(const uint8_t* head, int headLength, const uint8_t* tail, int tailLength) {
  if (g_link.overrun) return 0;
  const int n = headLength + tailLength;
  if (n > kPacketMax - 1 || headLength < 0 || tailLength < 0) {
    // No packet can hold it: drop the request rather than cut it.
    g_link.overrun = 1;
    DropQueued();
    return 0;
  }
  Link_Make_Room(n);
  if (g_link.overrun) return 0;
  if (g_link.packetLength < 1) Link_New_Packet();
  if (g_link.packetLength + n > kPacketMax) {
    g_link.overrun = 1;
    DropQueued();
    return 0;
  }
  uint8_t* at = g_link.packet + g_link.packetLength;
  if (headLength > 0) std::memcpy(at, head, static_cast<size_t>(headLength));
  if (tailLength > 0) std::memcpy(at + headLength, tail, static_cast<size_t>(tailLength));
  g_link.packetLength += n;
  return g_link.packetLength;
}

}  // namespace

bool Link_Stop_Here() {
  if (g_link.depth != 1 || !Link_Stopped()) return false;
  DropQueued();
  return true;
}

void Link_Construct() {
  g_link.stopFlag.store(0);
  g_link.idleFlag.store(0);
  g_link.depth = 0;
  Link_Reset_State();
}

void Link_Reset_State() {
  g_link.hwVersion = 0;
  g_link.serialText[0] = 0;
  g_link.openIndex = -1;
  g_link.transport = kLinkTransportNone;
  g_link.sendBuffer[0] = 0;
  g_link.replyBuffer[0] = 0;
  g_link.frameBuffer[0] = 0;
  g_link.replyLength = 0;
  std::memset(g_link.packet, 0, sizeof g_link.packet);
  g_link.packetLength = 0;
  g_link.frameMode = 0;
  g_link.framePackets = 0;
  g_link.frameLength = 0;
  g_link.sequence = 0;
  g_link.sentSequence = 0;
  g_link.openFlag = 0;
  g_link.framesAllowed = 1;
  g_link.cyUsb->Close();
  g_link.sendFlags = 0;
  g_link.overrun = 0;
  g_link.sendFailed = 0;
}

LinkTransport* Link_Transport() {
  if (!g_link.openFlag) return nullptr;
  switch (g_link.transport) {
    case kLinkTransportCyUsb:
      return g_link.cyUsb.get();
    case kLinkTransportWinUsb:
      return g_link.winUsb.get();
    default:
      return nullptr;
  }
}

int Link_Frame_Limit() {
  const int limit =
      Link_Is_Newer() ? g_link.profile.frameLimitNewer : g_link.profile.frameLimitOlder;
  return std::clamp(limit, 1, protocol::kFrameLimitNewer);
}

void Link_New_Packet() {
  std::memset(g_link.packet, 0, sizeof g_link.packet);
  g_link.sequence = static_cast<uint8_t>((g_link.sequence + 1) & protocol::kSequenceMask);
  g_link.packet[0] = static_cast<uint8_t>(protocol::kHeaderBase + g_link.sequence);
  g_link.packetLength = 1;
}

int Link_Put_Byte(uint8_t b) {
  if (g_link.overrun) return 0;
  if (g_link.packetLength < 1) Link_New_Packet();
  if (g_link.packetLength >= kPacketMax) {
    // The command does not fit: drop what was queued rather than send a
    // command cut in two. The next receive reports the failure.
    g_link.overrun = 1;
    DropQueued();
    return 0;
  }
  g_link.packet[g_link.packetLength++] = b;
  return g_link.packetLength;
}

void Link_Make_Room(int n) {
  if (g_link.packetLength + n > kPacketMax) Link_Flush(kFlushCollect);
}

int Link_Add_Command(const uint8_t* bytes, int n) {
  LinkBusy busy;
  if (Link_Stop_Here()) return 0;
  return Reserve_And_Put(bytes, n, nullptr, 0);
}

int Link_Add_Command(const uint8_t* head, int headLength, const uint8_t* data, int n) {
  LinkBusy busy;
  if (Link_Stop_Here()) return 0;
  return Reserve_And_Put(head, headLength, data, n);
}

int Link_Add_Command(std::initializer_list<uint8_t> bytes) {
  return Link_Add_Command(bytes.begin(), static_cast<int>(bytes.size()));
}

int LinkCommand::Add() const {
  return Link_Add_Command(bytes_, length_);
}

int Link_Add_U16(uint16_t v) {
  return Link_Add_Command({static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

int Link_Add_U32(uint32_t v) {
  return Link_Add_Command({static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

int Link_Add_Delay(uint32_t us) {
  LinkBusy busy;
  if (Link_Stop_Here()) return 0;
  const uint32_t overhead = Link_Is_Newer() ? 5 : 11;
  int result = 0;
  // A wait longer than one command can hold goes out as several.
  do {
    const uint32_t part = std::min<uint32_t>(us, 0xFFFF + overhead);
    us -= part;
    const uint32_t count = part <= overhead ? 1 : part - overhead;
    result = LinkCommand(protocol::ADP_DELAY).U16(static_cast<uint16_t>(count)).Add();
  } while (us > 0);
  return result;
}

int Link_Flush(int flags) {
  LinkBusy busy;
  if (Link_Stop_Here()) return 1;
  return Link_Flush_Core(flags);
}

int Link_Send_Byte(uint8_t b) {
  LinkBusy busy;
  if (Link_Stop_Here()) return 1;
  Link_New_Packet();
  Link_Add_Command({b});
  return Link_Flush(kFlushNow);
}

namespace {
LinkBoundaryHook g_linkBoundaryHook = nullptr;

// Sends the packets collected so far as one transfer of their own: the
// last of them becomes the frame's last, and the reply request (when one
// is being sent) stays with the packets that follow.
int Send_Collected_Frame() {
  const int last = g_link.framePackets - 1;
  g_link.frameBuffer[kSlot * last] &= static_cast<uint8_t>(~protocol::kHeaderMore);
  const int mode = g_link.frameMode;
  const uint8_t flags = g_link.sendFlags;
  g_link.sendFlags = 0;
  const int result = Link_Send_Raw(g_link.frameLength, g_link.frameBuffer);
  g_link.sendFlags = flags;
  g_link.frameMode = mode;
  return result;
}

}  // namespace

int Link_Flush_Core(int flags) {
  if (g_link.overrun) return 0;
  if (g_link.packetLength < 1) Link_New_Packet();
  if (!g_link.framesAllowed) flags |= kFlushNow;
  if (flags != 0) {
    g_link.frameMode = 0;
  } else {
    g_link.frameMode = 1;
    if (g_link.packetLength <= 1) return 1;
  }
  if (g_link.transport == kLinkTransportWinUsb && !(flags & kFlushNoEndMark) &&
      g_link.packetLength < kPacketMax) {
    g_link.packet[g_link.packetLength++] = protocol::kEndMark;
  }
  const int result = Link_Send_Frame(g_link.packetLength, g_link.packet);
  if (result != -2) Link_New_Packet();
  // A packet boundary: everything queued has gone out and no reply is
  // awaited.
  if (result != -2 && g_link.sendFlags == 0 && g_link.framePackets == 0 && g_linkBoundaryHook) {
    g_linkBoundaryHook();
  }
  return result == 0 ? 0 : 1;
}

LinkBoundaryHook Link_Set_Boundary_Hook(LinkBoundaryHook hook) {
  const LinkBoundaryHook previous = g_linkBoundaryHook;
  g_linkBoundaryHook = hook;
  return previous;
}

int Link_Send_Frame(int length, const uint8_t* packet) {
  if (length <= 1 && g_link.framePackets == 0) return -2;
  length = std::clamp(length, 1, kPacketMax);
  // A transfer never passes the longest one the adapter takes: a packet
  // that would carry the frame past it starts the next transfer instead.
  int early = 1;
  if (g_link.framePackets > 0 && kSlot * g_link.framePackets + length > TransferMax()) {
    early = Send_Collected_Frame();
  }
  if (g_link.frameMode == 0 && g_link.framePackets == 0) {
    return std::min(early, Link_Send_Raw(length, packet));
  }
  const int k = g_link.framePackets;
  g_link.framePackets = k + 1;
  g_link.frameLength = kSlot * k + length;
  // The packet and zeros to the end of its slot.
  uint8_t* slot = g_link.frameBuffer + kSlot * k;
  std::memcpy(slot, packet, static_cast<size_t>(length));
  std::memset(slot + length, 0, static_cast<size_t>(kSlot - length));
  const int limit = Link_Frame_Limit();
  if (g_link.framePackets < limit && g_link.frameMode == 1) slot[0] |= protocol::kHeaderMore;
  if (g_link.framePackets >= limit || g_link.frameMode == 0) {
    return std::min(early, Link_Send_Raw(g_link.frameLength, g_link.frameBuffer));
  }
  return early;
}

int Link_Send_Raw(int length, const uint8_t* data) {
  g_link.framePackets = 0;
  g_link.frameLength = 0;
  g_link.frameMode = 0;
  length = std::clamp(length, 1, TransferMax());
  // A reply must carry the number of the transfer's last packet.
  g_link.sentSequence = data[(length - 1) / kSlot * kSlot] & protocol::kSequenceMask;
  std::memmove(g_link.sendBuffer, data, static_cast<size_t>(length));
  g_link.sendBuffer[length] = 0;
  g_link.sendBuffer[length + 1] = 0;
  g_link.sendBuffer[0] |= g_link.sendFlags;
  Link_Trace(">", g_link.sendBuffer, static_cast<size_t>(length));
  bool ok = false;
  if (LinkTransport* transport = Link_Transport()) {
    const LinkRetryPolicy policy = transport->Retry();
    // The transport always ends a transfer with one zero byte.
    ok = transport->Write(g_link.sendBuffer, length + 1);
    if (policy.afterWriteUs) platform::os::CurrentClock().DelayUs(policy.afterWriteUs);
    if (!ok && policy.reopenAfterFailure) transport->Reopen();
  }
  g_link.sendFailed = ok ? 0 : 1;
  return ok ? 1 : 0;
}
