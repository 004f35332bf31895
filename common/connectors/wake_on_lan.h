// Wake-on-LAN: the 256-byte wake-up datagram and a UDP sender for it.
//
// The datagram is six 0xFF bytes, the target's MAC address sixteen times
// (first byte of the address first) and 154 zero bytes. The sender opens
// one IPv4 UDP socket with broadcasting switched on and sends each datagram
// a number of times to one address and port; every send's outcome is kept,
// so a caller logs failed sends with their reason instead of counting them
// as sent.
//
// Port 0 is no destination on Linux (sendto refuses it), so the sender's
// default port is 9, the discard port that wake-up listeners use.
//
// Thread-safety: a WakeOnLanSender belongs to one thread; the packet
// functions are pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace qv {

inline constexpr size_t kWakePacketSize = 256;
inline constexpr size_t kWakeMacRepeats = 16;
inline constexpr uint16_t kWakeDefaultPort = 9;

using WakePacket = std::array<uint8_t, kWakePacketSize>;

// The datagram for `mac` (the 48-bit value of SystemTools::ParseMac).
WakePacket WakeOnLanPacket(int64_t mac);

// What one target's sends did.
struct WakeSendResult {
  int sends = 0;       // successful sends
  size_t bytes = 0;    // bytes of the successful sends
  int failures = 0;
  Status firstError;   // the first failed send's reason
};

class WakeOnLanSender {
 public:
  WakeOnLanSender() = default;
  ~WakeOnLanSender();
  WakeOnLanSender(const WakeOnLanSender&) = delete;
  WakeOnLanSender& operator=(const WakeOnLanSender&) = delete;

  // Opens the socket and switches broadcasting on; a failed Status says
  // which step failed (the socket is then closed again).
  Status Open();
  // Sends `packet` `repeat` times to `address` (dotted IPv4) and `port`.
  // An address that does not parse fails every send.
  WakeSendResult Send(const WakePacket& packet, const std::string& address, uint16_t port, int repeat);
  bool IsOpen() const { return socket_ >= 0; }

 private:
  int socket_ = -1;
};

}  // namespace qv
