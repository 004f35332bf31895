#include "common/connectors/network_sweep.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/unique_fd.h"

namespace qv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The plan's resolver: asks the real one and keeps each answer, in order.
class RecordingResolver : public NameResolver {
 public:
  RecordingResolver(NameResolver& real, Clock& clock) : real_(real), clock_(clock) {}
  int Resolve(const std::string& host, std::vector<InetAddress>& addresses) override {
    SweepTarget::Lookup lookup;
    lookup.host = host;
    lookup.result = real_.Resolve(host, lookup.addresses);
    lookup.recorded = clock_.Steady();
    addresses = lookup.addresses;
    lookups.push_back(std::move(lookup));
    return lookups.back().result;
  }

  std::vector<SweepTarget::Lookup> lookups;

 private:
  NameResolver& real_;
  Clock& clock_;
};

// The plan's ICMP backend: it sends nothing, writes down each request and
// the pause kept before it, and lets every request go unanswered so that
// the series runs to its last request.
class PlanningIcmp : public IcmpEchoBackend {
 public:
  explicit PlanningIcmp(SweepBackends& backends) : backends_(backends) {}
  IcmpProbe Probe(int family) override { return backends_.Probe(family); }
  std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) override {
    const IcmpProbe probe = Probe(family);
    error = probe.error;
    if (probe.kind == IcmpSocketKind::kNone) return nullptr;
    error = 0;
    return std::make_unique<Channel>(*this, probe.kind);
  }

  std::vector<SweepTarget::EchoRequest> echoes;

 private:
  class Channel : public IcmpEchoChannel {
   public:
    Channel(PlanningIcmp& owner, IcmpSocketKind kind) : owner_(owner), kind_(kind) {}
    IcmpSocketKind Kind() const override { return kind_; }
    IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                       uint32_t timeoutMs) override {
      owner_.echoes.push_back({to, {data.begin(), data.end()}, hopLimit, timeoutMs, owner_.pause_});
      owner_.pause_ = std::chrono::milliseconds(0);
      return IcmpTimeoutReply();
    }
    void PauseBeforeNext(Clock&, std::chrono::milliseconds pause) override { owner_.pause_ += pause; }

   private:
    PlanningIcmp& owner_;
    IcmpSocketKind kind_;
  };

  SweepBackends& backends_;
  std::chrono::milliseconds pause_{0};
};

// One target as the sweep works through it.
struct Item {
  std::shared_ptr<SweepTarget> target;
  NetworkSweep::Ping ping;
  std::string host;  // a port list's
  std::vector<uint32_t> ports;
  int timeoutMs = 0;
  NetworkSweep::Done done;
  // The sending thread's.
  size_t nextEcho = 0;
  bool echoesFinished = false;
  size_t connectionsLeft = 0;
};

size_t ConnectionBudget() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return NetworkSweep::ConnectionBudgetFor(1024);
  if (limit.rlim_cur == RLIM_INFINITY) return NetworkSweep::kConnectionBudget;
  return NetworkSweep::ConnectionBudgetFor(static_cast<uint64_t>(limit.rlim_cur));
}

}  // namespace

size_t NetworkSweep::ConnectionBudgetFor(uint64_t softLimit) {
  const uint64_t reserve = std::max<uint64_t>(kDescriptorReserve, softLimit / 8);
  const uint64_t left = softLimit > reserve ? softLimit - reserve : 0;
  return static_cast<size_t>(std::clamp<uint64_t>(left, kLeastConnectionBudget, kConnectionBudget));
}

size_t NetworkSweep::EchoesInFlightFor(int64_t workerThreads) {
  const auto workers = static_cast<uint64_t>(std::max<int64_t>(1, workerThreads));
  return static_cast<size_t>(std::min<uint64_t>(workers * kEchoesPerWorker, kEchoesInFlight));
}

struct NetworkSweep::State {
  State(const Backends& b, size_t echoes)
      : backends(std::make_shared<SweepBackends>(b.resolver, b.icmp, b.tcp, b.clock)),
        echoLimit(std::clamp<size_t>(echoes, 1, kEchoesInFlight)) {}

  struct Task {
    std::shared_ptr<Item> item;
    bool finish = false;  // the done call; else the plan
  };

  // Wakes the sending thread.
  void Signal() {
    if (!wake.IsOpen()) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake.Get(), &one, sizeof one);
  }
  void Post(Task task) {
    {
      std::lock_guard hold(lock);
      if (stopping) return;
      tasks.push_back(std::move(task));
    }
    tasksChanged.notify_one();
  }
  // Hands the item to a helper to plan; its target (let go at once when the
  // sweep stops or its threads cannot start).
  std::shared_ptr<SweepTarget> Queue(std::shared_ptr<Item> item);
  bool StartThreads();  // under lock
  void RunHelper();
  void Plan(Item& item);
  void RunSender();

  class Sender;

  std::shared_ptr<SweepBackends> backends;
  const size_t echoLimit;  // echo requests in flight at once
  std::mutex lock;
  std::condition_variable tasksChanged;
  std::deque<Task> tasks;
  std::vector<std::shared_ptr<Item>> inbox;  // planned, for the sending thread
  bool stopping = false;
  bool started = false;
  UniqueFd wake;
  std::thread sender;
  std::vector<std::thread> helpers;
  std::atomic<uint64_t> echoesSent{0};
  std::atomic<uint64_t> echoAnswers{0};
  std::atomic<uint64_t> connections{0};
};

void NetworkSweep::State::Plan(Item& item) {
  RecordingResolver resolver(backends->Resolver(), backends->Time());
  std::vector<SweepTarget::EchoRequest> echoes;
  std::vector<SweepTarget::Connection> planned;
  if (item.ping) {
    PlanningIcmp icmp(*backends);
    item.ping(icmp, resolver);
    echoes = std::move(icmp.echoes);
  } else {
    std::vector<InetAddress> addresses;
    if (resolver.Resolve(item.host, addresses) == 0 && !addresses.empty()) {
      for (const uint32_t port : item.ports) {
        if (port >= 1 && port <= 0xFFFF) planned.push_back({addresses.front(), static_cast<uint16_t>(port), item.timeoutMs});
      }
    }
  }
  item.target->SetPlan(std::move(resolver.lookups), std::move(echoes), std::move(planned));
}

void NetworkSweep::State::RunHelper() {
  for (;;) {
    Task task;
    {
      std::unique_lock hold(lock);
      tasksChanged.wait(hold, [this] { return stopping || !tasks.empty(); });
      if (stopping) return;
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    try {
      if (task.finish) {
        task.item->done(*task.item->target);
        continue;
      }
      Plan(*task.item);
    } catch (...) {
      // A plan that failed leaves its target to the real network.
      task.item->target->LetGo();
      continue;
    }
    {
      std::lock_guard hold(lock);
      inbox.push_back(std::move(task.item));
    }
    Signal();
  }
}

// The sending thread's work: echo requests of every target in flight on one
// socket per family, connections under the descriptor budget, one poll over
// all of them.
class NetworkSweep::State::Sender {
 public:
  explicit Sender(State& state) : state_(state), budget_(ConnectionBudget()) {}

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<Item>> taken;
      {
        std::lock_guard hold(state_.lock);
        if (state_.stopping) break;
        taken = std::exchange(state_.inbox, {});
      }
      const auto now = SteadyClock::now();
      for (std::shared_ptr<Item>& item : taken) Take(std::move(item), now);
      Resume(now);
      SendDue();
      StartConnections();
      Wait();
      Expire(SteadyClock::now());
    }
    for (auto& [raw, item] : active_) item->target->LetGo();
  }

 private:
  struct Family {
    int family;
    std::unique_ptr<IcmpSweepChannel> channel;
    bool refused = false;
    bool blocked = false;  // the socket took nothing: wait until it polls writable
  };
  struct InFlight {
    std::shared_ptr<Item> item;
    std::multimap<SteadyClock::time_point, uint32_t>::iterator deadline;
  };
  struct Open {
    UniqueFd socket;
    std::shared_ptr<Item> item;
    size_t index = 0;
    SteadyClock::time_point deadline;
  };

  static uint32_t Key(int family, uint16_t sequence) { return (family == AF_INET ? 0u : 1u) << 16 | sequence; }
  Family* FamilyOf(int family) {
    if (family == AF_INET) return &v4_;
    if (family == AF_INET6) return &v6_;
    return nullptr;
  }

  void Take(std::shared_ptr<Item> item, SteadyClock::time_point now) {
    active_[item.get()] = item;
    const std::vector<SweepTarget::EchoRequest>& echoes = item->target->Echoes();
    item->echoesFinished = echoes.empty();
    if (!echoes.empty()) Schedule(item, echoes.front().pauseBefore, now);
    item->connectionsLeft = item->target->Connections().size();
    for (size_t i = 0; i < item->connectionsLeft; ++i) waiting_.emplace_back(item, i);
    SettleIfDone(item);
  }

  void Schedule(const std::shared_ptr<Item>& item, std::chrono::milliseconds pause, SteadyClock::time_point now) {
    if (pause.count() <= 0) {
      ready_.push_back(item);
    } else {
      paused_.emplace(now + pause, item);
    }
  }

  void SettleIfDone(const std::shared_ptr<Item>& item) {
    if (!item->echoesFinished || item->connectionsLeft != 0) return;
    active_.erase(item.get());
    if (item->done) state_.Post(Task{item, true});
  }

  // The outcome of the target's current echo request; the next one follows
  // after its pause unless the series is over.
  void Advance(const std::shared_ptr<Item>& item, const IcmpEchoReply& outcome, SteadyClock::time_point now) {
    item->target->RecordEcho(outcome);
    const std::vector<SweepTarget::EchoRequest>& echoes = item->target->Echoes();
    if (outcome.status == IcmpEchoStatus::kReply || item->nextEcho + 1 >= echoes.size()) {
      item->echoesFinished = true;
      SettleIfDone(item);
      return;
    }
    ++item->nextEcho;
    Schedule(item, echoes[item->nextEcho].pauseBefore, now);
  }

  void Resume(SteadyClock::time_point now) {
    while (!paused_.empty() && paused_.begin()->first <= now) {
      ready_.push_back(std::move(paused_.begin()->second));
      paused_.erase(paused_.begin());
    }
  }

  void SendDue() {
    size_t sentNow = 0;
    while (!ready_.empty() && inFlight_.size() < state_.echoLimit) {
      const std::shared_ptr<Item> item = ready_.front();
      const SweepTarget::EchoRequest& request = item->target->Echoes()[item->nextEcho];
      Family* family = FamilyOf(request.to.family);
      if (family != nullptr && !family->channel && !family->refused) {
        int error = 0;
        family->channel = state_.backends->Icmp().OpenSweep(family->family, error);
        family->refused = family->channel == nullptr;
      }
      if (family == nullptr || family->refused) {
        // The sweep cannot send this family: the code sends it itself.
        ready_.pop_front();
        item->target->EndEchoes();
        item->echoesFinished = true;
        SettleIfDone(item);
        continue;
      }
      if (family->blocked) break;
      uint16_t sequence = 0;
      const int result = family->channel->Send(request.to, request.data, request.hopLimit, sequence);
      if (result == EAGAIN) {
        family->blocked = true;
        break;
      }
      ready_.pop_front();
      const auto now = SteadyClock::now();
      if (result != 0) {
        IcmpEchoReply refused;
        refused.error = result;
        Advance(item, refused, now);
        continue;
      }
      ++state_.echoesSent;
      const uint32_t key = Key(family->family, sequence);
      const auto deadline = echoDeadlines_.emplace(now + std::chrono::milliseconds(request.timeoutMs), key);
      inFlight_[key] = InFlight{item, deadline};
      // Answers of the first requests come while later ones are sent.
      if (++sentNow % 64 == 0) {
        ReadAnswers(v4_);
        ReadAnswers(v6_);
      }
    }
  }

  void ReadAnswers(Family& family) {
    if (!family.channel) return;
    answerBuffer_.clear();
    family.channel->Read(answerBuffer_);
    const auto now = SteadyClock::now();
    for (const IcmpSweepAnswer& answer : answerBuffer_) {
      const auto found = inFlight_.find(Key(family.family, answer.sequence));
      if (found == inFlight_.end()) continue;
      const std::shared_ptr<Item> item = std::move(found->second.item);
      echoDeadlines_.erase(found->second.deadline);
      inFlight_.erase(found);
      ++state_.echoAnswers;
      Advance(item, answer.reply, now);
    }
  }

  void StartConnections() {
    while (open_.size() < budget_ && !waiting_.empty()) {
      auto [item, index] = std::move(waiting_.front());
      waiting_.pop_front();
      const SweepTarget::Connection& connection = item->target->Connections()[index];
      TcpConnectStart start = StartTcpConnect(connection.address, connection.port);
      ++state_.connections;
      if (start.outcome) {
        Connected(item, index, *start.outcome);
        continue;
      }
      const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, connection.timeoutMs));
      open_.push_back(Open{std::move(start.socket), std::move(item), index, deadline});
    }
  }

  void Connected(const std::shared_ptr<Item>& item, size_t index, bool connected) {
    item->target->RecordConnection(index, connected);
    --item->connectionsLeft;
    SettleIfDone(item);
  }

  // How long poll may sleep: until the next deadline or pause ends; not at
  // all while requests wait that could be sent now.
  int PollTimeout() const {
    const bool canSend = !ready_.empty() && inFlight_.size() < state_.echoLimit && !v4_.blocked &&
                         !v6_.blocked;
    if (canSend || (!waiting_.empty() && open_.size() < budget_)) return 0;
    std::optional<SteadyClock::time_point> next;
    const auto earlier = [&next](SteadyClock::time_point t) {
      if (!next || t < *next) next = t;
    };
    if (!echoDeadlines_.empty()) earlier(echoDeadlines_.begin()->first);
    if (!paused_.empty()) earlier(paused_.begin()->first);
    for (const Open& open : open_) earlier(open.deadline);
    if (!next) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, 60000));
  }

  void Wait() {
    std::vector<pollfd> watched;
    watched.push_back({state_.wake.Get(), POLLIN, 0});
    for (const Family* family : {&v4_, &v6_}) {
      if (family->channel) {
        watched.push_back({family->channel->Descriptor(), static_cast<short>(POLLIN | (family->blocked ? POLLOUT : 0)), 0});
      } else {
        watched.push_back({-1, 0, 0});
      }
    }
    for (const Open& open : open_) watched.push_back({open.socket.Get(), POLLOUT, 0});
    if (::poll(watched.data(), watched.size(), PollTimeout()) <= 0) return;
    if ((watched[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read = ::read(state_.wake.Get(), &count, sizeof count);
    }
    Family* families[] = {&v4_, &v6_};
    for (size_t f = 0; f < 2; ++f) {
      const short events = watched[1 + f].revents;
      if ((events & POLLOUT) != 0) families[f]->blocked = false;
      if ((events & (POLLIN | POLLERR)) != 0) ReadAnswers(*families[f]);
    }
    // Settled connections leave the list; the order of the rest is kept.
    std::vector<Open> still;
    for (size_t i = 0; i < open_.size(); ++i) {
      if (watched[3 + i].revents == 0) {
        still.push_back(std::move(open_[i]));
        continue;
      }
      Connected(open_[i].item, open_[i].index, TcpConnectResult(open_[i].socket.Get()));
    }
    open_ = std::move(still);
  }

  void Expire(SteadyClock::time_point now) {
    while (!echoDeadlines_.empty() && echoDeadlines_.begin()->first <= now) {
      const uint32_t key = echoDeadlines_.begin()->second;
      echoDeadlines_.erase(echoDeadlines_.begin());
      const auto found = inFlight_.find(key);
      const std::shared_ptr<Item> item = std::move(found->second.item);
      inFlight_.erase(found);
      Family& family = (key >> 16) == 0 ? v4_ : v6_;
      family.channel->Forget(static_cast<uint16_t>(key & 0xFFFF));
      Advance(item, IcmpTimeoutReply(), now);
    }
    std::erase_if(open_, [&](Open& open) {
      if (open.deadline > now) return false;
      Connected(open.item, open.index, false);
      return true;
    });
  }

  State& state_;
  size_t budget_;

  Family v4_{AF_INET, nullptr};
  Family v6_{AF_INET6, nullptr};
  std::unordered_map<Item*, std::shared_ptr<Item>> active_;
  std::deque<std::shared_ptr<Item>> ready_;
  std::multimap<SteadyClock::time_point, std::shared_ptr<Item>> paused_;
  std::unordered_map<uint32_t, InFlight> inFlight_;
  std::multimap<SteadyClock::time_point, uint32_t> echoDeadlines_;
  std::deque<std::pair<std::shared_ptr<Item>, size_t>> waiting_;
  std::vector<Open> open_;
  std::vector<IcmpSweepAnswer> answerBuffer_;
};

void NetworkSweep::State::RunSender() {
  Sender work(*this);
  try {
    work.Run();
  } catch (...) {
    // Nothing the sweep does may end the process; the targets it held were
    // let go by the sender's end or go to the network when their owners
    // find them unsettled.
  }
}

NetworkSweep::NetworkSweep() : NetworkSweep(Backends{}) {}

NetworkSweep::NetworkSweep(Backends backends, size_t echoesInFlight)
    : state_(std::make_shared<State>(backends, echoesInFlight)) {}

NetworkSweep::~NetworkSweep() { Stop(); }

bool NetworkSweep::State::StartThreads() {
  if (started) return sender.joinable() && !helpers.empty();
  started = true;
  try {
    wake.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake.IsOpen()) return false;
    sender = std::thread([this] { RunSender(); });
    for (size_t i = 0; i < kHelperThreads; ++i) helpers.emplace_back([this] { RunHelper(); });
  } catch (...) {
    // Fewer helpers than asked for still serve.
  }
  return sender.joinable() && !helpers.empty();
}

std::shared_ptr<SweepTarget> NetworkSweep::State::Queue(std::shared_ptr<Item> item) {
  std::shared_ptr<SweepTarget> target = item->target;
  bool queued = false;
  {
    std::lock_guard hold(lock);
    if (!stopping && StartThreads()) {
      tasks.push_back(Task{item, false});
      queued = true;
    }
  }
  if (queued) {
    tasksChanged.notify_one();
  } else {
    target->LetGo();
    if (item->done) item->done(*target);
  }
  return target;
}

std::shared_ptr<SweepTarget> NetworkSweep::AddPing(Ping ping, Done done) {
  auto item = std::make_shared<Item>();
  item->target = std::make_shared<SweepTarget>(state_->backends);
  item->ping = std::move(ping);
  item->done = std::move(done);
  return state_->Queue(std::move(item));
}

std::shared_ptr<SweepTarget> NetworkSweep::AddPorts(const std::string& host, const std::vector<uint32_t>& ports,
                                                    int timeoutMs, Done done) {
  auto item = std::make_shared<Item>();
  item->target = std::make_shared<SweepTarget>(state_->backends);
  item->host = host;
  item->ports = ports;
  item->timeoutMs = timeoutMs;
  item->done = std::move(done);
  return state_->Queue(std::move(item));
}

void NetworkSweep::Stop() {
  State& state = *state_;
  std::deque<State::Task> dropped;
  {
    std::lock_guard hold(state.lock);
    if (state.stopping) return;
    state.stopping = true;
    dropped = std::exchange(state.tasks, {});
  }
  state.tasksChanged.notify_all();
  state.Signal();
  if (state.sender.joinable()) state.sender.join();
  for (std::thread& helper : state.helpers) helper.join();
  for (State::Task& task : dropped) task.item->target->LetGo();
  for (std::shared_ptr<Item>& item : state.inbox) item->target->LetGo();
  state.inbox.clear();
}

NetworkSweep::Figures NetworkSweep::Totals() const {
  Figures figures;
  figures.echoesSent = state_->echoesSent.load();
  figures.echoAnswers = state_->echoAnswers.load();
  figures.connections = state_->connections.load();
  return figures;
}

}  // namespace qv
