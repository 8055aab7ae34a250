// The link's transports: the newer adapters' own interface (WinUSB-style
// pipes) and the vendor driver's device and endpoint objects. The link
// talks to either through this one interface; each transport says how the
// link retries on it. The transports take their time-outs and read tries
// from the link's profile, which hands them its transport figures.
#pragma once

#include <cstdint>

inline constexpr int kLinkTransportNone = 0;
inline constexpr int kLinkTransportCyUsb = 1;
inline constexpr int kLinkTransportWinUsb = 2;

// The figures of a link profile that the transports read.
struct LinkTransportFigures {
  int readTriesCyUsb = 8;  // reply reads of one receive
  int readTriesWinUsb = 1;
  uint32_t endpointTimeoutMs = 500;  // the vendor driver's endpoints
  uint32_t pipeTimeoutMs = 2000;     // the WinUSB pipes
};

// One adapter known to the link.
struct LinkAdapterSlot {
  int deviceId = 0;  // WinUSB device-path index, or the vendor driver's device number | 0x1000
  int serial = 0;
  int version = 0;  // 16 bits
  int model = 0;    // model character: '!' or '1' for the newer adapters
  int spare = 0;
};

// Empties `count` slots.
void Link_Slots_Clear(LinkAdapterSlot* slots, int count);

// How the link reads a reply on a transport, and what it does after a
// failed transfer.
struct LinkRetryPolicy {
  int readTries = 1;
  uint32_t afterWriteUs = 0;   // wait after every transfer out
  uint32_t beforeReadUs = 0;   // wait before every reply read
  uint32_t foreignStepUs = 0;  // after a busy or foreign reply, try k waits k times this
  // After a busy or foreign reply that came in under 1 ms, 2000 us more.
  bool foreignQuickPause = false;
  // A failed write or read opens the device again before the next attempt.
  bool reopenAfterFailure = false;
};

class LinkTransport {
 public:
  virtual ~LinkTransport() = default;
  // kLinkTransportCyUsb or kLinkTransportWinUsb.
  virtual int Kind() const = 0;
  // Sends `length` bytes; true when all went out.
  virtual bool Write(const uint8_t* data, int length) = 0;
  // Reads up to `capacity` bytes; `*received` gets the bytes that count.
  virtual bool Read(uint8_t* data, int capacity, int* received) = 0;
  // Opens the device that was opened last again.
  virtual void Reopen() = 0;
  virtual LinkRetryPolicy Retry() const = 0;
};
