// Replies: the reply request, the reads with their retries, and the
// helpers that take values out of the reply.
#include <algorithm>
#include <cstring>

#include "engine/link/link.h"
#include "engine/link/link_internal.h"
#include "engine/link/link_trace.h"
#include "platform/os/clock.h"

namespace {

void Wait(uint64_t us) {
  platform::os::CurrentClock().DelayUs(us);
}
uint64_t Now() {
  return platform::os::CurrentClock().NowUs();
}

// Clears the length as well as the flag, so that Link_Take_Word_Fetch, which checks replyLength,
// does not take an earlier reply for this one.
int Fail() {
  g_link.receiveOk = 0;
  g_link.replyLength = 0;
  return -1;
}

}  // namespace

int Link_Send_Receive_Delay(int delayUs, int length, uint8_t* buffer) {
  LinkBusy busy;
  // A stop answers -2 and a failed exchange -1, so a test for a result below 0 catches both.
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
  // Read before the flush. For collected packets bit 0x20 counts as set in the compared status,
  // while replyStatus keeps the byte as it came.
  const bool collected = g_link.framePackets > 0;
  if (g_link.packetLength < 2) {
    Link_Put_Byte(protocol::ADP_REPLY);
    Link_Put_Byte(protocol::ADP_REPLY);
  }
  g_link.sendFlags = protocol::kHeaderReply;
  const int sent = Link_Flush_Core(kFlushNow | kFlushNoEndMark);
  // The next flush must not carry the reply flag.
  g_link.sendFlags = 0;
  if (delayUs > 0) Wait(static_cast<uint64_t>(delayUs));

  const int replyMax =
      std::clamp(g_link.profile.replyMax, 64, static_cast<int>(protocol::kReplyMax));
  // Rounds up to whole 64-byte steps within replyMax: 1020 gives 1024, 0 gives 64. The caller's
  // buffer must hold the rounded size, since all of it is cleared and may be filled.
  const int size = std::clamp((length + 63) / 64 * 64, 64, replyMax);
  std::memset(buffer, 0, static_cast<size_t>(size));
  LinkTransport* transport = Link_Transport();
  if (!transport || !sent) return Fail();  // the request never went out

  const LinkRetryPolicy policy = transport->Retry();
  const uint64_t giveUpUs = g_link.profile.readGiveUpUs;
  for (int k = 1; k <= policy.readTries; ++k) {
    const uint64_t start = Now();
    if (policy.beforeReadUs) Wait(policy.beforeReadUs);
    int received = 0;
    const bool ok = transport->Read(buffer, size, &received);
    if (!ok && policy.reopenAfterFailure) transport->Reopen();
    // Includes the wait before the read and any reopening, not just the transfer.
    const uint64_t elapsed = Now() - start;
    received = std::clamp(received, 0, size);
    // Bytes that did not come are not data.
    std::memset(buffer + received, 0, static_cast<size_t>(size - received));
    if (ok && received > 0) {
      Link_Trace("<", buffer, static_cast<size_t>(received));
      const uint8_t status = static_cast<uint8_t>(buffer[0] | (collected ? 0x20 : 0));
      // The sequence number ties the reply to the request just sent; an answer that carries
      // another number is read past.
      if ((status & 0x70) == protocol::kReplyBase &&
          (status & protocol::kSequenceMask) == g_link.sentSequence) {
        g_link.receiveOk = 1;
        g_link.replyStatus = buffer[0];
        g_link.replyLength = received;
        // Link_Reply_Byte and the helpers built on it read replyBuffer, so a reply read into
        // another buffer is copied there.
        if (buffer != g_link.replyBuffer) {
          std::memcpy(g_link.replyBuffer, buffer, static_cast<size_t>(received));
        }
        return received;
      }
      // A busy or foreign reply: read again, never resend the request.
      if (buffer[0] == protocol::kReplyBusy) Wait(200);
      if (policy.foreignStepUs) {
        if (policy.foreignQuickPause && elapsed < 1000) Wait(2000);
        Wait(uint64_t{policy.foreignStepUs} * static_cast<unsigned>(k));
      }
      if (elapsed > giveUpUs) break;
    } else {
      if (elapsed > giveUpUs) break;
      // A failed read backs off longer with each try: a third try that failed within 1 ms waits
      // 2000 + 3000 us.
      if (elapsed < 1000) Wait(2000);
      Wait(1000u * static_cast<unsigned>(k));
    }
  }
  // A rejected reply may still lie in the buffer and must not pass for data.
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

// High word first: bytes 12 34 56 78 give 0x12345678.
uint32_t Link_Reply_U32(int offset) {
  return (static_cast<uint32_t>(Link_Reply_U16(offset)) << 16) | Link_Reply_U16(offset + 2);
}
