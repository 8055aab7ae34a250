// Replies: the reply request, the reads with their retries, and the
// helpers that take values out of the reply.
#include <algorithm>
#include <cstring>

#include "engine/link/link.h"
#include "engine/link/link_trace.h"
#include "engine/usb/cyusb.h"
#include "engine/usb/winusb_device.h"
#include "platform/os/clock.h"

namespace {

constexpr uint64_t kGiveUpUs = 350000;  // one read that took longer ends the receive

void Wait(uint64_t us) {
  platform::os::CurrentClock().DelayUs(us);
}
uint64_t Now() {
  return platform::os::CurrentClock().NowUs();
}

int Fail() {
  g_link.receiveOk = 0;
  g_link.replyLength = 0;
  return -1;
}

}  // namespace

int Link_Send_Receive_Delay(int delayUs, int length, uint8_t* buffer) {
  LinkBusy busy;
  if (Link_Stop_Here()) return -2;
  return Link_Receive(delayUs, length, buffer);
}

int Link_Send_Receive(int length, uint8_t* buffer) {
  return Link_Send_Receive_Delay(0, length, buffer);
}

int Link_Receive(int delayUs, int length, uint8_t* buffer) {
  LinkBusy busy;
  if (!buffer) buffer = g_link.replyBuffer;
  if (g_link.overrun) {
    // A command did not fit its packet: nothing of the request went out.
    g_link.overrun = 0;
    return Fail();
  }
  const bool collected = g_link.framePackets > 0;
  if (g_link.packetLength < 2) {
    Link_Put_Byte(protocol::ADP_REPLY);
    Link_Put_Byte(protocol::ADP_REPLY);
  }
  g_link.sendFlags = protocol::kHeaderReply;
  const int sent = Link_Flush_Core(kFlushNow | kFlushNoEndMark);
  g_link.sendFlags = 0;
  if (delayUs > 0) Wait(static_cast<uint64_t>(delayUs));

  const int size = std::clamp((length + 63) / 64 * 64, 64, static_cast<int>(protocol::kReplyMax));
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!g_link.openFlag || !sent) return Fail();  // the request never went out

  const bool cyUsb = g_link.transport == kLinkTransportCyUsb;
  const int tries = cyUsb ? 8 : 1;
  for (int k = 1; k <= tries; ++k) {
    const uint64_t start = Now();
    bool ok = false;
    int received = 0;
    if (cyUsb) {
      Wait(100);
      if (g_link.cyUsb && g_link.cyUsb->BulkInEndPt) {
        g_link.cyUsb->BulkInEndPt->TimeOut = 500;
        int32_t n = size;
        ok = g_link.cyUsb->BulkInEndPt->Transfer(buffer, n);
        received = n;
      }
    } else if (g_link.transport == kLinkTransportWinUsb) {
      uint32_t n = 0;
      ok = WinUsb_Read(buffer, static_cast<uint32_t>(size), &n) == 0;
      received = static_cast<int>(n);
      if (!ok && WinUsb_Open(static_cast<uint32_t>(g_link.requestedIndex)) == 0) {
        WinUsb_SetPolicies();
      }
    }
    const uint64_t elapsed = Now() - start;
    received = std::clamp(received, 0, size);
    // Bytes that did not come are not data.
    std::memset(buffer + received, 0, static_cast<size_t>(size - received));
    if (ok && received > 0) {
      Link_Trace("<", buffer, static_cast<size_t>(received));
      const uint8_t status = static_cast<uint8_t>(buffer[0] | (collected ? 0x20 : 0));
      if ((status & 0x70) == protocol::kReplyBase &&
          (status & protocol::kSequenceMask) == g_link.sentSequence) {
        g_link.receiveOk = 1;
        g_link.replyStatus = buffer[0];
        g_link.replyLength = received;
        if (buffer != g_link.replyBuffer) {
          std::memcpy(g_link.replyBuffer, buffer, static_cast<size_t>(received));
        }
        return received;
      }
      // A busy or foreign reply: read again, never resend the request.
      if (buffer[0] == protocol::kReplyBusy) Wait(200);
      if (cyUsb) {
        if (elapsed < 1000) Wait(2000);
        Wait(500u * static_cast<unsigned>(k));
      }
      if (elapsed > kGiveUpUs) break;
    } else {
      if (elapsed > kGiveUpUs) break;
      if (elapsed < 1000) Wait(2000);
      Wait(1000u * static_cast<unsigned>(k));
    }
  }
  std::memset(buffer, 0, static_cast<size_t>(size));
  return Fail();
}

uint8_t Link_Reply_Byte(int offset) {
  if (offset < 0 || offset >= static_cast<int>(protocol::kReplyMax)) return 0;
  return g_link.replyBuffer[offset];
}

uint16_t Link_Reply_U16(int offset) {
  return static_cast<uint16_t>((Link_Reply_Byte(offset) << 8) | Link_Reply_Byte(offset + 1));
}

uint32_t Link_Reply_U32(int offset) {
  return (static_cast<uint32_t>(Link_Reply_U16(offset)) << 16) | Link_Reply_U16(offset + 2);
}
