#include "common/connectors/service_sync.h"

#include <mutex>
#include <vector>

#include "common/base/audit_code_texts.h"
#include "common/base/fixed_text.h"
#include "common/base/system_texts.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/wmi_object_text.h"

namespace qv {
namespace {

constexpr std::string_view kPollQuery = "SELECT StartName, State, StartMode FROM Win32_Service WHERE Name=\"[NAME]\"";

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// A wide text of at most `limit` characters.
std::u16string Wide(const std::string& text, size_t limit) {
  std::u16string wide = Utf8ToUtf16(text);
  if (wide.size() > limit) wide.resize(limit);
  return wide;
}

// A text value of an object text as it reads: the object text escapes "\"
// and the double quote with a backslash (".\\scanner").
std::string Unescaped(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == '"')) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

ServiceSync::ServiceSync(OrderedMutex& serviceLock, OrderedMutex& stateLock, uint32_t versionWord,
                         uint8_t libraryLogging, std::string serviceName, std::string server, ServiceSyncOptions options)
    : serviceLock_(serviceLock),
      stateLock_(stateLock),
      clock_(options.clock ? *options.clock : SystemClock()),
      options_(std::move(options)),
      libraryLogging_(libraryLogging),
      versionWord_(versionWord),
      server_(std::move(server)),
      serviceName_(std::move(serviceName)) {}

ServiceSync::~ServiceSync() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void ServiceSync::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void ServiceSync::RequestStop() {
  {
    std::lock_guard<OrderedMutex> hold(stateLock_);
    stop_ = true;
  }
  wake_.notify_all();
}

void ServiceSync::AskPollNowLocked() {
  pollNow_ = true;
  wake_.notify_all();
}

void ServiceSync::Hand(bool enabled, const std::string& server, uint32_t interval) {
  enabled_ = enabled;
  server_ = server;
  interval_ = interval;
}

bool ServiceSync::PollDue() {
  if (pollNow_) return true;
  if (!enabled_) return false;
  if (!polledOnce_) return true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_.Steady() - lastPollSteady_).count();
  return seconds > static_cast<int64_t>(interval_);
}

void ServiceSync::Execute() {
  {
    std::lock_guard<OrderedMutex> hold(stateLock_);
    errorText.clear();
  }
  for (;;) {
    bool due = false;
    {
      std::lock_guard<OrderedMutex> hold(stateLock_);
      if (stop_ || failed) break;
      due = PollDue();
    }
    if (due) {
      // The poll runs under the service lock only (actions wait for it);
      // the state's lock is taken to publish, so that a reader never waits
      // for a slow server.
      std::lock_guard<OrderedMutex> service(serviceLock_);
      std::string server;
      {
        std::lock_guard<OrderedMutex> state(stateLock_);
        server = server_;
      }
      PollOutcome outcome;
      bool threw = false;
      try {
        outcome = Poll(server);
      } catch (...) {
        threw = true;
      }
      std::lock_guard<OrderedMutex> state(stateLock_);
      if (threw) failed = true;
      Publish(outcome);
      lastPoll = clock_.Now();
      lastPollSteady_ = clock_.Steady();
      polledOnce_ = true;
      pollNow_ = false;
      ++pollCount;
    }
    std::unique_lock<OrderedMutex> hold(stateLock_);
    ++roundCount;
    wake_.wait_for(hold, options_.round, [this] { return stop_ || pollNow_; });
  }
}

void ServiceSync::Publish(const PollOutcome& outcome) {
  if (!outcome.ran) return;
  if (outcome.state) state = *outcome.state;
  if (outcome.startMode) startMode = *outcome.startMode;
  if (outcome.runAsAccount) runAsAccount = *outcome.runAsAccount;
  errorText = outcome.errorText;
}

// Runs with the service lock held; touches none of the results.
ServiceSync::PollOutcome ServiceSync::Poll(const std::string& server) {
  PollOutcome outcome;
  LaunchWMIControlFn launch = nullptr;
  QueryWMIFn query = nullptr;
  CleanMemoryFn clean = nullptr;
  LibraryHandle library = BindWmiInterface(&launch, &query, &clean, options_.library);
  if (library == nullptr) return outcome;
  outcome.ran = true;

  char16_t accessText[15] = {};
  std::char_traits<char16_t>::copy(accessText, kAccessText, 15);
  const std::u16string namespacePath = Wide("\\\\" + server + "\\root\\cimv2", 511);
  const std::u16string queryText = Wide(ReplaceAll(std::string(kPollQuery), "[NAME]", serviceName_), 255);

  WMI_Interface request{};
  request.osVersion = static_cast<uint16_t>(versionWord_);
  request.accessText = accessText;
  request.logging = libraryLogging_;
  request.queryKind = 1;
  request.namespacePath = namespacePath.c_str();
  request.queryOrPath = queryText.c_str();
  const int32_t result = query(&request);
  if (request.results != nullptr && request.results->text != nullptr) {
    std::vector<std::string> lines;
    SplitWmiObjectText(request.results->text, lines);
    std::string account = Unescaped(FindWmiPropertyValue(lines, "StartName"));
    if (account == "LocalSystem") account = "Local system";
    outcome.runAsAccount = account;
    outcome.state = ServiceStateCode(FindWmiPropertyValue(lines, "State"));
    outcome.startMode = ServiceStartModeCode(FindWmiPropertyValue(lines, "StartMode"));
  } else if (result == 0) {
    outcome.state = 0;
    outcome.startMode = 255;
  } else if (result > 0) {
    outcome.state = 255;
    outcome.startMode = 255;
  } else {
    // Only the last failure: the text never grows from poll to poll.
    const uint32_t code = static_cast<uint32_t>(result);
    outcome.errorText = SystemTools::HResultText(code) + " - " + SystemTools::WindowsErrorText(code);
  }
  clean(&request, 1, 1);
  UnbindWmiInterface(library);
  return outcome;
}

}  // namespace qv
