#include "common/connectors/wake_on_lan.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

WakePacket WakeOnLanPacket(int64_t mac) {
  WakePacket packet{};
  for (size_t i = 0; i < 6; ++i) packet[i] = 0xFF;
  for (size_t repeat = 0; repeat < kWakeMacRepeats; ++repeat) {
    for (size_t i = 0; i < 6; ++i) {
      packet[6 + repeat * 6 + i] = static_cast<uint8_t>((static_cast<uint64_t>(mac) >> (40 - 8 * i)) & 0xFF);
    }
  }
  return packet;
}

WakeOnLanSender::~WakeOnLanSender() {
  if (socket_ >= 0) ::close(socket_);
}

Status WakeOnLanSender::Open() {
  if (socket_ >= 0) return Status::Ok();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::FromErrno(errno, "UDP socket", "cannot open");
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    const int error = errno;
    ::close(fd);
    return Status::FromErrno(error, "UDP socket", "cannot switch broadcasting on for");
  }
  socket_ = fd;
  return Status::Ok();
}

WakeSendResult WakeOnLanSender::Send(const WakePacket& packet, const std::string& address, uint16_t port,
                                     int repeat) {
  WakeSendResult result;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  const bool parsed = ::inet_pton(AF_INET, address.c_str(), &target.sin_addr) == 1;
  for (int i = 0; i < repeat; ++i) {
    if (socket_ < 0 || !parsed) {
      ++result.failures;
      if (result.firstError.IsOk()) {
        result.firstError = socket_ < 0 ? Status(StatusCode::kInvalid, "UDP socket", "not open")
                                        : Status(StatusCode::kInvalid, address, "not an IPv4 address:");
      }
      continue;
    }
    const ssize_t sent = ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                                  sizeof target);
    if (sent < 0) {
      ++result.failures;
      if (result.firstError.IsOk()) result.firstError = Status::FromErrno(errno, address, "cannot send to");
      continue;
    }
    ++result.sends;
    result.bytes += static_cast<size_t>(sent);
  }
  return result;
}

}  // namespace qv
