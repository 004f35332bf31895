#include "common/connectors/sweep_target.h"

#include <algorithm>
#include <utility>

namespace qv {

SweepBackends::SweepBackends(NameResolver* resolver, IcmpEchoBackend* icmp, TcpConnector* tcp, Clock* clock)
    : resolver_(resolver != nullptr ? *resolver : DefaultNameResolver()),
      icmp_(icmp != nullptr ? *icmp : DefaultIcmpEcho()),
      tcp_(tcp != nullptr ? *tcp : DefaultTcpConnector()),
      clock_(clock != nullptr ? *clock : SystemClock()) {}

IcmpProbe SweepBackends::Probe(int family) {
  std::lock_guard hold(lock_);
  std::optional<IcmpProbe>& known = family == AF_INET ? v4_ : v6_;
  if (!known) known = icmp_.Probe(family);
  return *known;
}

// The channel the stand-in opens: each echo request that is the sweep's
// next one is answered with the sweep's outcome; anything else goes out on
// a real channel, opened when first needed.
class SweepTarget::ReplayChannel : public IcmpEchoChannel {
 public:
  ReplayChannel(SweepTarget& target, int family, IcmpSocketKind kind)
      : target_(target), family_(family), kind_(kind) {}
  IcmpSocketKind Kind() const override { return kind_; }

  IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                     uint32_t timeoutMs) override {
    if (std::optional<IcmpEchoReply> recorded = target_.TakeEcho(family_, to, data, hopLimit, timeoutMs)) {
      return *recorded;
    }
    if (!real_) {
      int error = 0;
      real_ = target_.backends_->Icmp().Open(family_, error);
      if (!real_) {
        IcmpEchoReply refused;
        refused.error = error;
        return refused;
      }
    }
    return real_->Echo(to, data, hopLimit, timeoutMs);
  }

  void PauseBeforeNext(Clock& clock, std::chrono::milliseconds pause) override {
    {
      std::lock_guard hold(target_.lock_);
      if (target_.NextEchoWillCome()) return;
    }
    clock.SleepFor(pause);
  }

 private:
  SweepTarget& target_;
  int family_;
  IcmpSocketKind kind_;
  std::unique_ptr<IcmpEchoChannel> real_;
};

SweepTarget::SweepTarget(std::shared_ptr<SweepBackends> backends) : backends_(std::move(backends)) {}

SweepTarget::~SweepTarget() = default;

int SweepTarget::Resolve(const std::string& host, std::vector<InetAddress>& addresses) {
  {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return planned_ || letGo_; });
    for (size_t i = 0; i < lookups_.size(); ++i) {
      if (lookupTaken_[i] || lookups_[i].host != host || !Fresh(lookups_[i].recorded)) continue;
      lookupTaken_[i] = true;
      addresses = lookups_[i].addresses;
      return lookups_[i].result;
    }
  }
  addresses.clear();
  return backends_->Resolver().Resolve(host, addresses);
}

IcmpProbe SweepTarget::Probe(int family) { return backends_->Probe(family); }

std::unique_ptr<IcmpEchoChannel> SweepTarget::Open(int family, int& error) {
  const IcmpProbe probe = Probe(family);
  error = probe.error;
  if (probe.kind == IcmpSocketKind::kNone) return nullptr;
  error = 0;
  return std::make_unique<ReplayChannel>(*this, family, probe.kind);
}

bool SweepTarget::Connect(const InetAddress& address, uint16_t port, int timeoutMs) {
  {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return planned_ || letGo_; });
    for (size_t i = 0; i < connections_.size(); ++i) {
      const Connection& c = connections_[i];
      if (connectionTaken_[i] || c.address != address || c.port != port || c.timeoutMs != timeoutMs) continue;
      changed_.wait(hold, [&] { return connected_[i].has_value() || letGo_; });
      if (!connected_[i]) break;
      connectionTaken_[i] = true;
      return *connected_[i];
    }
  }
  return backends_->Tcp().Connect(address, port, timeoutMs);
}

bool SweepTarget::Fresh(Clock::TimePoint recorded) const {
  return backends_->Time().Steady() - recorded <= kLongestReplayAge;
}

bool SweepTarget::NextEchoWillCome() const {
  if (diverged_) return false;
  if (replayed_ < echoOutcomes_.size()) return Fresh(echoRecorded_[replayed_]);
  return planned_ && !letGo_ && !echoesEnded_ && replayed_ < echoes_.size();
}

std::optional<IcmpEchoReply> SweepTarget::TakeEcho(int family, const InetAddress& to, std::span<const uint8_t> data,
                                                   int hopLimit, uint32_t timeoutMs) {
  std::unique_lock hold(lock_);
  changed_.wait(hold, [this] { return planned_ || letGo_; });
  const size_t next = replayed_;
  const bool same = !diverged_ && next < echoes_.size() && to.family == family && echoes_[next].to == to &&
                    echoes_[next].hopLimit == hopLimit && echoes_[next].timeoutMs == timeoutMs &&
                    std::equal(data.begin(), data.end(), echoes_[next].data.begin(), echoes_[next].data.end());
  if (same) {
    changed_.wait(hold, [&] { return echoOutcomes_.size() > next || echoesEnded_ || letGo_; });
    // A stale outcome is not replayed: the request goes out again.
    if (echoOutcomes_.size() > next && Fresh(echoRecorded_[next])) {
      replayed_ = next + 1;
      return echoOutcomes_[next];
    }
  }
  diverged_ = true;
  return std::nullopt;
}

bool SweepTarget::SettledLocked() const {
  if (letGo_) return true;
  if (!planned_) return false;
  if (!echoesEnded_ && echoOutcomes_.size() < echoes_.size()) return false;
  return std::all_of(connected_.begin(), connected_.end(), [](const std::optional<bool>& c) { return c.has_value(); });
}

bool SweepTarget::Settled() const {
  std::lock_guard hold(lock_);
  return SettledLocked();
}

std::vector<IcmpEchoReply> SweepTarget::EchoOutcomes() const {
  std::lock_guard hold(lock_);
  return echoOutcomes_;
}

void SweepTarget::SetPlan(std::vector<Lookup> lookups, std::vector<EchoRequest> echoes,
                          std::vector<Connection> connections) {
  {
    std::lock_guard hold(lock_);
    lookups_ = std::move(lookups);
    lookupTaken_.assign(lookups_.size(), false);
    echoes_ = std::move(echoes);
    echoesEnded_ = echoes_.empty();
    connections_ = std::move(connections);
    connected_.assign(connections_.size(), std::nullopt);
    connectionTaken_.assign(connections_.size(), false);
    planned_ = true;
  }
  changed_.notify_all();
}

void SweepTarget::RecordEcho(const IcmpEchoReply& outcome) {
  {
    std::lock_guard hold(lock_);
    if (echoOutcomes_.size() >= echoes_.size()) return;
    echoOutcomes_.push_back(outcome);
    echoRecorded_.push_back(backends_->Time().Steady());
    if (outcome.status == IcmpEchoStatus::kReply || echoOutcomes_.size() == echoes_.size()) echoesEnded_ = true;
  }
  changed_.notify_all();
}

void SweepTarget::EndEchoes() {
  {
    std::lock_guard hold(lock_);
    echoesEnded_ = true;
  }
  changed_.notify_all();
}

void SweepTarget::RecordConnection(size_t index, bool connected) {
  {
    std::lock_guard hold(lock_);
    if (index < connected_.size()) connected_[index] = connected;
  }
  changed_.notify_all();
}

void SweepTarget::LetGo() {
  {
    std::lock_guard hold(lock_);
    letGo_ = true;
  }
  changed_.notify_all();
}

}  // namespace qv
