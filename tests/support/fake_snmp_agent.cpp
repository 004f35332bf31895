#include "tests/support/fake_snmp_agent.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/ber_encoding.h"
#include "tests/support/loopback_listener.h"

namespace qv::test {
namespace {

struct Reader {
  const uint8_t* p;
  size_t n;

  bool Next(uint8_t& tag, Reader& contents) {
    if (n < 2) return false;
    tag = p[0];
    size_t length = p[1];
    size_t header = 2;
    if (length & 0x80) {
      const size_t bytes = length & 0x7F;
      if (bytes == 0 || bytes > 4 || n < 2 + bytes) return false;
      length = 0;
      for (size_t i = 0; i < bytes; ++i) length = length << 8 | p[2 + i];
      header += bytes;
    }
    if (n - header < length) return false;
    contents = {p + header, length};
    p += header + length;
    n -= header + length;
    return true;
  }
};

int64_t ReadInteger(const Reader& r) {
  int64_t v = (r.n > 0 && (r.p[0] & 0x80)) ? -1 : 0;
  for (size_t i = 0; i < r.n && i < 8; ++i) v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | r.p[i]);
  return v;
}

std::vector<uint32_t> ReadOid(const Reader& r) {
  std::vector<uint32_t> oid;
  if (r.n == 0) return oid;
  const uint8_t first = r.p[0];
  if (first < 80) {
    oid = {static_cast<uint32_t>(first / 40), static_cast<uint32_t>(first % 40)};
  } else {
    oid = {2, static_cast<uint32_t>(first - 80)};
  }
  uint32_t value = 0;
  for (size_t i = 1; i < r.n; ++i) {
    value = value << 7 | (r.p[i] & 0x7F);
    if ((r.p[i] & 0x80) == 0) {
      oid.push_back(value);
      value = 0;
    }
  }
  return oid;
}

std::string OidBytes(const std::vector<uint32_t>& oid) {
  std::string out;
  if (oid.size() < 2) return out;
  out += static_cast<char>(oid[0] * 40 + oid[1]);
  for (size_t i = 2; i < oid.size(); ++i) {
    uint32_t v = oid[i];
    std::string part(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) part.insert(part.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    out += part;
  }
  return out;
}

}  // namespace

std::string FakeSnmpAgent::IntegerBytes(int64_t value) {
  std::string out;
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  // Two's complement in the fewest bytes.
  while (out.size() > 1 && ((out[0] == 0 && !(out[1] & 0x80)) || (out[0] == '\xff' && (out[1] & 0x80)))) {
    out.erase(out.begin());
  }
  return out;
}

FakeSnmpAgent::Answer FakeSnmpAgent::OctetString(std::vector<uint32_t> oid, const std::string& text) {
  Answer a;
  a.oid = std::move(oid);
  a.valueTag = 0x04;
  a.valueBytes = text;
  return a;
}

FakeSnmpAgent::Answer FakeSnmpAgent::Integer(std::vector<uint32_t> oid, int64_t value) {
  Answer a;
  a.oid = std::move(oid);
  a.valueTag = 0x02;
  a.valueBytes = IntegerBytes(value);
  return a;
}

FakeSnmpAgent::FakeSnmpAgent(Handler handler) : handler_(std::move(handler)) {}
FakeSnmpAgent::~FakeSnmpAgent() { Stop(); }

bool FakeSnmpAgent::Start() {
  fd_ = BindLoopback(SOCK_DGRAM, port_);
  if (fd_ < 0) return false;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void FakeSnmpAgent::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void FakeSnmpAgent::Run() {
  std::vector<uint8_t> buffer(65536);
  while (!stop_) {
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, 50) <= 0) continue;
    sockaddr_storage from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n <= 0) continue;
    Reader message{buffer.data(), static_cast<size_t>(n)};
    uint8_t tag = 0;
    Reader body{}, version{}, community{}, pdu{}, id{}, status{}, index{}, list{}, bind{}, name{}, value{};
    if (!message.Next(tag, body) || tag != 0x30) continue;
    if (!body.Next(tag, version) || !body.Next(tag, community) || !body.Next(tag, pdu)) continue;
    Request request;
    request.pduType = tag;
    request.community.assign(reinterpret_cast<const char*>(community.p), community.n);
    if (!pdu.Next(tag, id) || !pdu.Next(tag, status) || !pdu.Next(tag, index) || !pdu.Next(tag, list)) continue;
    request.requestId = static_cast<int32_t>(ReadInteger(id));
    if (!list.Next(tag, bind) || !bind.Next(tag, name) || tag != 0x06 || !bind.Next(tag, value)) continue;
    request.oid = ReadOid(name);
    ++requests_;
    const Answer answer = handler_(request);
    if (!answer.send) continue;
    const std::string varbind =
        BerTlv(0x30, BerTlv(0x06, OidBytes(answer.oid)) + BerTlv(answer.valueTag, answer.valueBytes));
    const std::string response =
        BerTlv(0xA2, BerTlv(0x02, IntegerBytes(request.requestId)) + BerTlv(0x02, IntegerBytes(answer.errorStatus)) +
                         BerTlv(0x02, IntegerBytes(answer.errorIndex)) + BerTlv(0x30, varbind));
    const std::string packet =
        BerTlv(0x30, BerTlv(0x02, IntegerBytes(0)) + BerTlv(0x04, request.community) + response);
    sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
  }
}

}  // namespace qv::test
