// A scripted SNMPv1 agent on 127.0.0.1 and a free UDP port, for behaviour
// that a real agent will not show (answers that do not advance, endless
// subtrees). A handler decides the answer to each request; the agent runs
// on its own thread from Start() until Stop() or destruction. It decodes
// only what SNMPv1 GET and GET-NEXT requests carry. The handler is called
// on the agent's thread; the request count may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class FakeSnmpAgent {
 public:
  struct Request {
    uint8_t pduType = 0;  // 0xA0 GET, 0xA1 GET-NEXT
    int32_t requestId = 0;
    std::string community;
    std::vector<uint32_t> oid;
  };
  struct Answer {
    bool send = true;  // false: stay silent
    int errorStatus = 0;
    int errorIndex = 0;
    std::vector<uint32_t> oid;
    uint8_t valueTag = 0x05;  // NULL
    std::string valueBytes;   // the value's encoded contents
  };
  using Handler = std::function<Answer(const Request&)>;

  explicit FakeSnmpAgent(Handler handler);
  ~FakeSnmpAgent();
  FakeSnmpAgent(const FakeSnmpAgent&) = delete;
  FakeSnmpAgent& operator=(const FakeSnmpAgent&) = delete;

  bool Start();
  void Stop();
  int Port() const { return port_; }
  std::string Agent() const { return "127.0.0.1:" + std::to_string(port_); }
  long Requests() const { return requests_.load(); }

  // Value contents helpers.
  static std::string IntegerBytes(int64_t value);
  static Answer OctetString(std::vector<uint32_t> oid, const std::string& text);
  static Answer Integer(std::vector<uint32_t> oid, int64_t value);

 private:
  void Run();

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> requests_{0};
  std::thread thread_;
};

}  // namespace qv::test
