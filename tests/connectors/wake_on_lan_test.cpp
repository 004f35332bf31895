#include "common/connectors/wake_on_lan.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "common/base/mac_address.h"

namespace qv {
namespace {

// A UDP socket bound to an ephemeral port of 127.0.0.1 that collects
// datagrams.
class UdpReceiver {
 public:
  UdpReceiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpReceiver() { ::close(fd_); }
  uint16_t Port() const { return port_; }
  // Every datagram that arrives within a short wait.
  std::vector<std::vector<uint8_t>> Take() {
    std::vector<std::vector<uint8_t>> datagrams;
    pollfd ready{fd_, POLLIN, 0};
    while (::poll(&ready, 1, 200) == 1) {
      std::vector<uint8_t> buffer(2048);
      const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
      if (got < 0) break;
      buffer.resize(static_cast<size_t>(got));
      datagrams.push_back(std::move(buffer));
    }
    return datagrams;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

TEST(WakeOnLan, PacketIsSixMarkersSixteenAddressesAndZeros) {
  const int64_t mac = SystemTools::ParseMac("00-11-22-33-44-55");
  const WakePacket packet = WakeOnLanPacket(mac);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF);
  for (size_t repeat = 0; repeat < 16; ++repeat) {
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[6 + repeat * 6 + i], 0x11 * i) << repeat << ":" << i;
  }
  for (size_t i = 102; i < packet.size(); ++i) EXPECT_EQ(packet[i], 0) << i;
}

TEST(WakeOnLan, RepeatedSendsArriveWholeAtTheGivenPort) {
  UdpReceiver receiver;
  WakeOnLanSender sender;
  ASSERT_TRUE(sender.Open().IsOk());
  const WakePacket first = WakeOnLanPacket(SystemTools::ParseMac("00-11-22-33-44-55"));
  const WakePacket second = WakeOnLanPacket(SystemTools::ParseMac("AA-BB-CC-DD-EE-FF"));
  const WakeSendResult a = sender.Send(first, "127.0.0.1", receiver.Port(), 3);
  const WakeSendResult b = sender.Send(second, "127.0.0.1", receiver.Port(), 3);
  EXPECT_EQ(a.sends, 3);
  EXPECT_EQ(a.bytes, 768u);
  EXPECT_EQ(b.bytes, 768u);
  const auto datagrams = receiver.Take();
  ASSERT_EQ(datagrams.size(), 6u);
  size_t total = 0;
  for (const auto& datagram : datagrams) total += datagram.size();
  EXPECT_EQ(total, 1536u);
  EXPECT_EQ(datagrams[0], std::vector<uint8_t>(first.begin(), first.end()));
  EXPECT_EQ(datagrams[5], std::vector<uint8_t>(second.begin(), second.end()));
}

TEST(WakeOnLan, FailedSendsAreCountedWithTheirReason) {
  WakeOnLanSender sender;
  ASSERT_TRUE(sender.Open().IsOk());
  const WakePacket packet = WakeOnLanPacket(1);
  struct Case {
    const char* address;
    uint16_t port;
  };
  // Port 0 is refused by the kernel; a text that is no address never sends.
  for (const Case& c : {Case{"127.0.0.1", 0}, Case{"not-an-address", 9}}) {
    const WakeSendResult result = sender.Send(packet, c.address, c.port, 2);
    EXPECT_EQ(result.sends, 0) << c.address;
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_EQ(result.failures, 2);
    EXPECT_FALSE(result.firstError.IsOk());
    EXPECT_FALSE(result.firstError.Text().empty());
  }
  WakeOnLanSender closed;
  EXPECT_EQ(closed.Send(packet, "127.0.0.1", 9, 1).failures, 1);
}

}  // namespace
}  // namespace qv
