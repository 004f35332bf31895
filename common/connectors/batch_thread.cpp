#include "common/connectors/batch_thread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>

#include "common/base/fixed_text.h"
#include "common/base/ipv6_address.h"
#include "common/base/system_texts.h"
#include "common/connectors/method_return_text.h"
#include "common/connectors/net_functions.h"
#include "common/connectors/snmp_connector.h"
#include "common/connectors/tcp_probe.h"
#include "common/connectors/wmi_failure_reason.h"
#include "common/records/ping_result.h"

namespace qv {

// Everything a run uses. The thread co-owns it, so a run that the engine
// abandons keeps it until the run ends.
struct BatchThread::State {
  explicit State(BatchWorkerOptions o) : options(std::move(o)) {}
  ~State() {
    ReleaseRequest();
    for (Variant& argument : settings.arguments) VariantClear(argument);
  }

  BatchWorkerOptions options;
  Settings settings;
  std::atomic<int32_t> progress{0};
  std::atomic<int32_t> result{-1};
  std::atomic<bool> busy{true};
  std::atomic<bool> stop{false};
  bool ranInline = false;
  std::string message;

  // The WMI group, bound per run.
  LibraryHandle binding = nullptr;
  LaunchWMIControlFn launch = nullptr;
  QueryWMIFn queryWmi = nullptr;
  CleanMemoryFn clean = nullptr;
  std::unique_ptr<WMI_Interface> request;
  std::array<char16_t, 15> accessBuffer{};
  std::array<char16_t, 256> userBuffer{};
  std::array<char16_t, 256> passwordBuffer{};
  std::array<char16_t, kTextUnits + 1> namespaceBuffer{};
  std::array<char16_t, kTextUnits + 1> queryBuffer{};

  // Runs `write` on the job under the batch lock, unless the stop flag is
  // set (the engine has let go of this worker): then nothing is touched.
  template <typename Write>
  bool WriteJob(Write write) {
    std::lock_guard<std::mutex> hold(BatchLock());
    if (stop.load(std::memory_order_acquire) || settings.item.job == nullptr) return false;
    write(*settings.item.job);
    return true;
  }

  void Execute();
  int32_t PrepareRequest();
  void ReleaseRequest();
  void FillQueryRequest();
  int32_t RunWqlQuery();
  int32_t RunProbes();
  int32_t RunMethod();
  int32_t RunSnmp();
  int32_t TestShareQuery();
  int32_t TestSnmp();
  // The thread's edge: a failure becomes the message and, for WQL and SNMP
  // items, a log line; nothing thrown here leaves the thread.
  void Fail(const std::string& reason) noexcept {
    try {
      ReleaseRequest();
      message = reason;
      if (settings.item.kind == kJobWql || settings.item.kind == kJobSnmp) {
        AppendLog(Utf8ToUtf16(settings.host + ". Fail [" + reason + "]\r\n"));
      }
    } catch (...) {
    }
  }
  void AppendLog(const std::u16string& text) {
    WriteJob([&](BatchQuery& job) { job.ConnectionLog += text; });
  }
};

namespace {

// "\\" + host + namespace, cut to `units` characters, into `buffer`.
template <size_t N>
void FillBuffer(std::array<char16_t, N>& buffer, std::u16string_view text) {
  buffer.fill(u'\0');
  const size_t count = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), count, buffer.begin());
}

// The one echo of a ping probe list, as NetFunctions sends it with the
// list's time to live, data size and time-out.
uint16_t PingHost(NetFunctions& net, const std::string& host, int32_t timeToLive, int32_t dataSize,
                  int32_t timeoutMs, bool preferIPv6) {
  net.SetTimeToLive(timeToLive);
  net.SetDataSize(dataSize);
  uint16_t ping = 0;
  net.Ping(host, timeoutMs, &ping, preferIPv6, 1);
  return ping;
}

// The integer after "ReturnValue = " in a text, or none.
std::optional<int32_t> ReturnValueIn(const std::string& text) {
  const std::string key = "ReturnValue = ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return std::nullopt;
  const char* begin = text.data() + at + key.size();
  const char* end = text.data() + text.size();
  int32_t value = 0;
  const auto parsed = std::from_chars(begin, end, value);
  if (parsed.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// The request record.

int32_t BatchThread::State::PrepareRequest() {
  if (binding != nullptr) return 1;
  binding = BindWmiInterface(&launch, &queryWmi, &clean, options.library);
  if (binding == nullptr) return -1;
  request = std::make_unique<WMI_Interface>();
  request->osVersion = settings.versionWord;
  std::copy_n(kAccessText, accessBuffer.size(), accessBuffer.begin());
  request->accessText = accessBuffer.data();
  if (!settings.user.empty()) {
    FillBuffer(userBuffer, settings.user);
    FillBuffer(passwordBuffer, settings.password);
    request->user = userBuffer.data();
    request->password = passwordBuffer.data();
  }
  request->apartmentThreaded = ranInline ? 1 : 0;
  return 1;
}

void BatchThread::State::ReleaseRequest() {
  if (binding == nullptr) return;
  if (request && clean != nullptr) clean(request.get(), 1, 1);
  UnbindWmiInterface(binding);
  binding = nullptr;
  launch = nullptr;
  queryWmi = nullptr;
  clean = nullptr;
  request.reset();
  passwordBuffer.fill(u'\0');
  userBuffer.fill(u'\0');
}

void BatchThread::State::FillQueryRequest() {
  request->operation = 1;
  request->queryKind = 1;
  FillBuffer(namespaceBuffer, u"\\\\" + Utf8ToUtf16(settings.host) + settings.namespaceText);
  FillBuffer(queryBuffer, settings.query);
  request->namespacePath = namespaceBuffer.data();
  request->queryOrPath = queryBuffer.data();
}

// ---------------------------------------------------------------------------
// Runs.

void BatchThread::State::Execute() {
  result.store(-1, std::memory_order_relaxed);
  busy.store(true, std::memory_order_release);
  int32_t outcome = -1;
  try {
    if (settings.mode == kModeWmiLoginTest) {
      outcome = TestShareQuery();
    } else if (settings.mode == kModeSnmpLoginTest) {
      outcome = TestSnmp();
    } else {
      switch (settings.item.kind) {
        case kJobWql: outcome = RunWqlQuery(); break;
        case kJobProbe: outcome = RunProbes(); break;
        case kJobMethod: outcome = RunMethod(); break;
        case kJobSnmp: outcome = RunSnmp(); break;
        case kJobKeptRequest: outcome = -1; break;
        default: outcome = -2; break;
      }
    }
  } catch (const std::exception& e) {
    Fail(e.what());
    outcome = -1;
  } catch (...) {
    Fail("unknown exception");
    outcome = -1;
  }
  result.store(outcome, std::memory_order_relaxed);
  busy.store(false, std::memory_order_release);
}

int32_t BatchThread::State::RunWqlQuery() {
  progress = 1;
  if (PrepareRequest() < 1) return -1;
  progress = 10;
  FillQueryRequest();
  progress = 20;
  WMIBrowseObject* object = settings.item.resultObject;
  WriteJob([&](BatchQuery&) { object->State = -2; });
  queryWmi(request.get());
  progress = 30;

  std::u16string log = u"Query: " + settings.query + u"\r\nTarget: " + namespaceBuffer.data() + u"\r\n";
  log += WideTextView(request->log);
  log += u"----------------------------\r\n";
  std::vector<std::string> rows;
  for (const ResultNode* node = request->results; node != nullptr; node = node->next) {
    rows.emplace_back(node->text == nullptr ? "" : node->text);
  }
  int32_t state = 1;
  if (rows.empty()) {
    state = request->result;
    if (state == -1 || state == -2 || state == -3) state = -1;
  }
  WriteJob([&](BatchQuery& job) {
    job.ConnectionLog += log;
    if (!settings.user.empty()) object->LoginUser = Utf16ToUtf8(settings.user);
    for (std::string& row : rows) object->ResultLines.push_back(std::move(row));
    object->State = state;
  });
  ReleaseRequest();
  progress = 99;
  return 99;
}

int32_t BatchThread::State::RunProbes() {
  progress = 10;
  int32_t outcome = 99;
  const bool ports = !settings.entries.empty() && settings.entries.front() <= 0xFFFF;
  std::vector<InetAddress> addresses;
  const size_t base = settings.resultWordBase;
  const size_t target = static_cast<size_t>(settings.item.targetIndex);
  // A name that does not resolve is said as such: its ports then read as
  // closed and its ping as offline, which alone would not tell why.
  const auto noteUnresolved = [&](const Status& failure) {
    WriteJob([&](BatchQuery& job) {
      if (target < job.ResultTexts.size()) job.ResultTexts[target] = failure.Text();
    });
  };
  if (ports) {
    NameResolver& resolver = options.resolver != nullptr ? *options.resolver : DefaultNameResolver();
    if (const int rc = resolver.Resolve(settings.host, addresses); rc != 0 || addresses.empty()) {
      noteUnresolved(ResolveFailure(settings.host, rc));
    }
  }
  for (int32_t i = 0; i < settings.entryCount; ++i) {
    progress = 20;
    if (stop.load(std::memory_order_acquire)) {
      outcome = -3;
      break;
    }
    if (ports) {
      const uint32_t port = static_cast<size_t>(i) < settings.entries.size() ? settings.entries[i] : 0;
      TcpConnector& connector = options.tcp != nullptr ? *options.tcp : DefaultTcpConnector();
      const bool connected = !addresses.empty() && port != 0 && port <= 0xFFFF &&
                             connector.Connect(addresses.front(), static_cast<uint16_t>(port), settings.probeTimeoutMs);
      const uint32_t word = (port << 16) | (connected ? kProbePortConnected : kProbePortClosed);
      WriteJob([&](BatchQuery& job) {
        if (base + i < job.Results.size()) job.Results[base + i] = word;
      });
    } else {
      NetFunctions net;
      net.SetBackends(options.icmp, options.resolver);
      const uint16_t ping = PingHost(net, settings.host, settings.pingTimeToLive, settings.pingDataSize,
                                     settings.pingTimeoutMs, settings.preferIPv6);
      if (!net.LastResolveFailure().IsOk()) noteUnresolved(net.LastResolveFailure());
      std::array<uint32_t, kProbePingWords> words{};
      words[0] = (ping == 0 || PingIsOffline(ping)) ? 1u : (static_cast<uint32_t>(ping) << 16) | 2u;
      words[1] = net.LastIPv4();
      IPv6 v6;
      v6.text = net.LastIPv6();
      if (!v6.text.empty() && v6.Parse() == 1) {
        std::array<uint8_t, 16> bytes{};
        for (int w = 0; w < 4; ++w) {
          for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(v6.address[w] >> (24 - 8 * b));
        }
        std::memcpy(&words[2], bytes.data(), bytes.size());
      } else {
        words[2] = 0xFFFFFFFF;
      }
      WriteJob([&](BatchQuery& job) {
        if (base + words.size() <= job.Results.size()) std::copy(words.begin(), words.end(), job.Results.begin() + base);
      });
    }
  }
  progress = 99;
  return outcome;
}

int32_t BatchThread::State::RunMethod() {
  progress = 1;
  if (PrepareRequest() < 1) return -3;
  progress = 10;
  // The library gets copies of the arguments: texts and integers; other
  // kinds are passed empty.
  std::vector<Variant> values(std::min<size_t>(settings.arguments.size(),
                                               static_cast<size_t>(std::max(settings.argumentCount, 0))));
  for (size_t i = 0; i < values.size(); ++i) {
    const Variant& argument = settings.arguments[i];
    if (argument.type == kVariantText || argument.type == kVariantInt32) VariantCopy(values[i], argument);
  }
  request->values = values.data();
  request->valueCount = static_cast<int32_t>(values.size());
  request->operation = settings.operation;
  // The library's notes say why a call failed; it never writes a password
  // into them.
  request->logging = 1;
  progress = 20;
  FillBuffer(namespaceBuffer, u"\\\\" + Utf8ToUtf16(settings.host) + settings.namespaceText);
  request->namespacePath = namespaceBuffer.data();
  launch(request.get());

  // A method that ran leaves its out-parameters with the return value. A
  // call that failed before the method answered (refused, not supported, no
  // connection) leaves none: the outcome is then -10 and the text the reason
  // the library noted last, so that it can never read as done.
  const std::string answer = Utf16ToUtf8(WideTextView(request->outParameters));
  int32_t outcome = 99;
  std::string text;
  if (answer.empty()) {
    outcome = kMethodFailed;
    text = WmiFailureReason(Utf16ToUtf8(WideTextView(request->log)), request->result);
  } else if (const std::optional<int32_t> code = ReturnValueIn(answer)) {
    text = settings.operation == 20 ? MethodReturnText(settings.className, *code) : answer;
  } else {
    const size_t lineEnd = answer.find('\r');
    text = lineEnd == std::string::npos ? answer : answer.substr(0, lineEnd);
  }
  const size_t target = static_cast<size_t>(settings.item.targetIndex);
  WriteJob([&](BatchQuery& job) {
    if (target < job.ResultTexts.size()) job.ResultTexts[target] = text;
  });

  request->values = nullptr;
  request->valueCount = 0;
  for (Variant& value : values) VariantClear(value);
  ReleaseRequest();
  progress = 99;
  return outcome;
}

int32_t BatchThread::State::RunSnmp() {
  WMIBrowseObject* object = settings.item.resultObject;
  const std::string& host = settings.host;
  // A device login that lent its community is named in the result and in
  // every failure, so that a refused community points at the login to fix.
  const std::string login = settings.loginLabel;
  const std::string loginNote = login.empty() ? std::string() : " (community of the login '" + login + "')";
  const auto fail = [&](const std::string& reason, const std::string& logLine) {
    WriteJob([&](BatchQuery& job) {
      object->LoginUser = login;
      object->FailText = reason;
      object->State = -1;
      job.ConnectionLog += Utf8ToUtf16(logLine + loginNote + "\r\n");
    });
  };
  SNMPConnector connector;
  if (connector.Open(host, Utf16ToUtf8(settings.namespaceText), 1000, 3) < 1) {
    fail("Could not connect: " + connector.ErrorText(), host + ". Could not connect");
  } else {
    progress = 30;
    const std::string oid = Utf16ToUtf8(settings.query);
    auto entry = std::make_unique<SNMP_Entry>(oid);
    int outcome = -1;
    std::string failure;
    if (settings.argumentCount == kSnmpWalk) {
      // What the OID names: its instance's value, or the subtree below it.
      entry->flags = SNMP_Entry::kResolveNames;
      entry->name = SnmpOidName(oid);
      outcome = connector.Read(*entry);
      failure = connector.ErrorText();
    } else if (settings.argumentCount == kSnmpGet) {
      entry->flags = SNMP_Entry::kResolveNames | SNMP_Entry::kWalked;
      outcome = connector.Get(*entry);
      failure = connector.ErrorText();
    } else {
      failure = "no request of mode " + std::to_string(settings.argumentCount);
    }
    progress = 50;
    if (outcome < 1) {
      fail(failure, host + ". Fail [" + failure + "]");
    } else {
      entry->typeName = SnmpTypeText(entry->type);
      WriteJob([&](BatchQuery&) {
        object->LoginUser = login;
        object->SnmpResult = std::move(entry);
        object->State = 1;
      });
    }
    connector.Close();
  }
  progress = 99;
  return 99;
}

int32_t BatchThread::State::TestShareQuery() {
  settings.namespaceText = u"\\root\\cimv2";
  settings.query = u"Select * from win32_share";
  progress = 1;
  if (PrepareRequest() < 1) return -2;
  progress = 10;
  FillQueryRequest();
  progress = 20;
  queryWmi(request.get());
  progress = 30;
  int32_t outcome = 1;
  if (request->results != nullptr) {
    message = request->results->text == nullptr ? "" : request->results->text;
  } else {
    message = "Unspecified error";
    outcome = request->result;
    if (outcome == -1 || outcome == -2 || outcome == -3) outcome = -1;
  }
  ReleaseRequest();
  progress = 99;
  return outcome;
}

int32_t BatchThread::State::TestSnmp() {
  // The community as typed; "public" only when none was typed.
  const std::string community = settings.user.empty() ? "public" : Utf16ToUtf8(settings.user);
  const std::string oid = ".1.3.6.1.2.1.1.1";
  message.clear();
  SNMPConnector connector;
  if (connector.Open(settings.host, community, 1000, 3) < 1) {
    message = "Could not connect";
    return -3;
  }
  SNMP_Entry entry(oid, SNMP_Entry::kResolveNames);
  entry.name = SnmpOidName(oid);
  int32_t outcome = 1;
  if (connector.Walk(entry) < 0) {
    message += settings.host + ". Fail [" + connector.ErrorText() + "]\r\n";
    outcome = -2;
  } else {
    entry.typeName = SnmpTypeText(entry.type);
  }
  connector.Close();
  return outcome;
}

// ---------------------------------------------------------------------------
// The handle.

BatchThread::BatchThread(BatchWorkerOptions options) : state_(std::make_shared<State>(std::move(options))) {}

BatchThread::~BatchThread() {
  if (thread_.joinable()) thread_.join();
}

BatchThread::Settings& BatchThread::Setup() { return state_->settings; }

void BatchThread::SetCredentials(std::u16string_view user, std::u16string_view password) {
  state_->settings.user.assign(user.substr(0, kCredentialUnits));
  state_->settings.password.assign(password.substr(0, kCredentialUnits));
}

void BatchThread::Start() {
  if (thread_.joinable() || abandoned_) return;
  std::shared_ptr<State> state = state_;
  state->busy.store(true, std::memory_order_release);
  thread_ = std::thread([state] { state->Execute(); });
}

void BatchThread::StartIn(NetworkSweep& sweep) {
  if (thread_.joinable() || abandoned_ || swept_) return;
  swept_ = true;
  std::shared_ptr<State> state = state_;
  state->busy.store(true, std::memory_order_release);
  state->progress = 20;  // the probe goes out with the sweep's next requests
  // Runs once the target's answers are in, over them.
  auto run = [state](SweepTarget& target) {
    state->options.icmp = &target;
    state->options.resolver = &target;
    state->options.tcp = &target;
    state->Execute();
  };
  const Settings& s = state->settings;
  if (!s.entries.empty() && s.entries.front() <= 0xFFFF) {
    const size_t count = std::min(s.entries.size(), static_cast<size_t>(std::max(s.entryCount, 0)));
    sweep.AddPorts(s.host, {s.entries.begin(), s.entries.begin() + static_cast<std::ptrdiff_t>(count)},
                   s.probeTimeoutMs, std::move(run));
    return;
  }
  sweep.AddPing(
      [host = s.host, ttl = s.pingTimeToLive, size = s.pingDataSize, timeout = s.pingTimeoutMs,
       preferIPv6 = s.preferIPv6](IcmpEchoBackend& icmp, NameResolver& resolver) {
        NetFunctions net;
        net.SetBackends(&icmp, &resolver);
        PingHost(net, host, ttl, size, timeout, preferIPv6);
      },
      std::move(run));
}

void BatchThread::RunInline() {
  state_->Execute();
  state_->ranInline = true;
}

bool BatchThread::Started() const { return thread_.joinable() || abandoned_ || swept_; }
bool BatchThread::RanInline() const { return state_->ranInline; }
int32_t BatchThread::Progress() const { return state_->progress.load(std::memory_order_relaxed); }
int32_t BatchThread::Result() const { return state_->result.load(std::memory_order_relaxed); }
bool BatchThread::Busy() const { return state_->busy.load(std::memory_order_acquire); }
void BatchThread::MarkNotBusy() { state_->busy.store(false, std::memory_order_release); }
void BatchThread::RequestStop() { state_->stop.store(true, std::memory_order_release); }
bool BatchThread::StopRequested() const { return state_->stop.load(std::memory_order_acquire); }

void BatchThread::Abandon() {
  {
    std::lock_guard<std::mutex> hold(BatchLock());
    state_->stop.store(true, std::memory_order_release);
  }
  if (thread_.joinable()) thread_.detach();
  abandoned_ = true;
}

void BatchThread::Join() {
  if (thread_.joinable()) thread_.join();
}

std::string BatchThread::Message() const { return state_->message; }
WMI_Interface* BatchThread::Request() const { return state_->request.get(); }

}  // namespace qv
