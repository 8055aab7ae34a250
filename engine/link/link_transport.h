// The link's transports: the newer adapters' own interface (WinUSB-style
// pipes) and the vendor driver's device and endpoint objects. The link
// talks to either through this one interface; each transport says how the
// link retries on it.
#pragma once

#include <cstdint>

struct LinkProfile;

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
  // Opens the device at the link's requested index again.
  virtual void Reopen() = 0;
  virtual LinkRetryPolicy Retry(const LinkProfile& profile) const = 0;
};
