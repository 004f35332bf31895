// A scripted ICMP echo backend for tests: it answers each echo request with
// the next reply of its script (a time-out when the script is used up),
// records every request it was given and can refuse sockets like a process
// without permission. Header-only so that any test can use it. One thread,
// except that with `answerFor` set it answers each target by that function
// and also opens sweep channels (answered at once, the round trip as the
// function says), which a sweep's thread uses alongside the test's; then
// requests may come from several threads.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/icmp_echo.h"

namespace qv::test {

class FakeIcmpEcho : public IcmpEchoBackend {
 public:
  struct Request {
    InetAddress to;
    std::vector<uint8_t> data;
    int hopLimit = 0;
    uint32_t timeoutMs = 0;
    std::chrono::steady_clock::time_point at;
  };

  // What Probe and Open answer per family; kNone refuses with `refusal`.
  IcmpSocketKind kindV4 = IcmpSocketKind::kDatagram;
  IcmpSocketKind kindV6 = IcmpSocketKind::kDatagram;
  int refusal = EACCES;
  // When set, a scripted time-out really waits the request's time-out.
  bool waitOnTimeout = false;

  std::deque<IcmpEchoReply> script;
  std::vector<Request> requests;
  int channelsOpened = 0;
  int sweepChannelsOpened = 0;
  // Requests of the sweep channels sent and neither answered (read) nor
  // forgotten yet, and the most there ever were at once.
  size_t inFlight = 0;
  size_t maxInFlight = 0;
  // When set: the answer to a request to `to`, in place of the script.
  std::function<IcmpEchoReply(const InetAddress& to)> answerFor;

  static IcmpEchoReply Reply(uint32_t roundTripMs) {
    IcmpEchoReply r;
    r.status = IcmpEchoStatus::kReply;
    r.roundTripMs = roundTripMs;
    return r;
  }
  static IcmpEchoReply Silence() { return IcmpTimeoutReply(); }
  static IcmpEchoReply Unreachable(int error = EHOSTUNREACH) {
    IcmpEchoReply r;
    r.status = IcmpEchoStatus::kUnreachable;
    r.error = error;
    r.icmpType = 3;
    r.icmpCode = 1;
    return r;
  }
  std::vector<Request> Requests() const {
    std::lock_guard hold(lock_);
    return requests;
  }
  size_t MaxInFlight() const {
    std::lock_guard hold(lock_);
    return maxInFlight;
  }

  void AddReply(uint32_t roundTripMs) { script.push_back(Reply(roundTripMs)); }
  void AddTimeout() { script.push_back(Silence()); }
  void AddUnreachable(int error = EHOSTUNREACH) { script.push_back(Unreachable(error)); }

  IcmpProbe Probe(int family) override {
    IcmpProbe p;
    p.kind = family == AF_INET ? kindV4 : kindV6;
    if (p.kind == IcmpSocketKind::kNone) p.error = refusal;
    return p;
  }

  std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) override {
    const IcmpProbe p = Probe(family);
    error = p.error;
    if (p.kind == IcmpSocketKind::kNone) return nullptr;
    std::lock_guard hold(lock_);
    ++channelsOpened;
    return std::make_unique<Channel>(*this, p.kind);
  }

  std::unique_ptr<IcmpSweepChannel> OpenSweep(int family, int& error) override {
    if (!answerFor) return IcmpEchoBackend::OpenSweep(family, error);
    const IcmpProbe p = Probe(family);
    error = p.error;
    if (p.kind == IcmpSocketKind::kNone) return nullptr;
    std::lock_guard hold(lock_);
    ++sweepChannelsOpened;
    return std::make_unique<SweepChannel>(*this, p.kind);
  }

 private:
  IcmpEchoReply Answer(const InetAddress& to, std::span<const uint8_t> data, int hopLimit, uint32_t timeoutMs) {
    std::lock_guard hold(lock_);
    requests.push_back({to, {data.begin(), data.end()}, hopLimit, timeoutMs, std::chrono::steady_clock::now()});
    IcmpEchoReply r = Silence();
    if (answerFor) {
      r = answerFor(to);
    } else if (!script.empty()) {
      r = script.front();
      script.pop_front();
    }
    if (r.status == IcmpEchoStatus::kReply || r.status == IcmpEchoStatus::kUnreachable) r.from = to;
    return r;
  }

  class SweepChannel : public IcmpSweepChannel {
   public:
    SweepChannel(FakeIcmpEcho& owner, IcmpSocketKind kind)
        : owner_(owner), kind_(kind), ready_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~SweepChannel() override { ::close(ready_); }
    IcmpSocketKind Kind() const override { return kind_; }
    int Descriptor() const override { return ready_; }
    int Send(const InetAddress& to, std::span<const uint8_t> data, int hopLimit, uint16_t& sequence) override {
      const IcmpEchoReply r = owner_.Answer(to, data, hopLimit, 0);
      if (r.status == IcmpEchoStatus::kFailed) return r.error != 0 ? r.error : EIO;
      sequence = ++sequence_;
      outstanding_.insert(sequence);
      owner_.CountInFlight(1, 0);
      if (r.status != IcmpEchoStatus::kTimedOut) {
        answers_[sequence] = r;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(ready_, &one, sizeof one);
      }
      return 0;
    }
    void Read(std::vector<IcmpSweepAnswer>& answers) override {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read = ::read(ready_, &count, sizeof count);
      size_t answered = 0;
      for (const auto& [sequence, reply] : answers_) {
        answers.push_back({sequence, reply});
        answered += outstanding_.erase(sequence);
      }
      answers_.clear();
      owner_.CountInFlight(0, answered);
    }
    void Forget(uint16_t sequence) override {
      answers_.erase(sequence);
      owner_.CountInFlight(0, outstanding_.erase(sequence));
    }

   private:
    FakeIcmpEcho& owner_;
    IcmpSocketKind kind_;
    int ready_;
    uint16_t sequence_ = 0;
    std::unordered_map<uint16_t, IcmpEchoReply> answers_;
    std::unordered_set<uint16_t> outstanding_;
  };

  void CountInFlight(size_t sent, size_t ended) {
    std::lock_guard hold(lock_);
    inFlight = inFlight + sent - ended;
    maxInFlight = std::max(maxInFlight, inFlight);
  }

  mutable std::mutex lock_;

  class Channel : public IcmpEchoChannel {
   public:
    Channel(FakeIcmpEcho& owner, IcmpSocketKind kind) : owner_(owner), kind_(kind) {}
    IcmpSocketKind Kind() const override { return kind_; }
    IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                       uint32_t timeoutMs) override {
      const IcmpEchoReply r = owner_.Answer(to, data, hopLimit, timeoutMs);
      if (r.status == IcmpEchoStatus::kTimedOut && owner_.waitOnTimeout) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      }
      return r;
    }

   private:
    FakeIcmpEcho& owner_;
    IcmpSocketKind kind_;
  };
};

}  // namespace qv::test
