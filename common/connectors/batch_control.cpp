#include "common/connectors/batch_control.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_model_access.h"

namespace qv {
namespace {

// The job's operation number text as a decimal, -1 when it is none.
int32_t OperationNumber(const std::u16string& text) {
  const std::string narrow = Utf16ToUtf8(text);
  int32_t value = 0;
  const auto parsed = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  if (narrow.empty() || parsed.ec != std::errc() || parsed.ptr != narrow.data() + narrow.size()) return -1;
  return value;
}

bool IsJobKind(int32_t command) {
  return (command >= kJobWql && command <= kJobExtraData) || command == kJobKeptRequest;
}

}  // namespace

BatchControl::BatchControl(Seams seams)
    : seams_(std::move(seams)), clock_(seams_.clock != nullptr ? *seams_.clock : SystemClock()) {}

BatchControl::~BatchControl() {
  SwitchTimer(false);
  for (Running& entry : running_) {
    if (entry.worker->Busy() && entry.worker->Started()) entry.worker->Abandon();
  }
  // Abandoned probe items write nothing more; the sweep lets go of what it
  // has not answered yet.
  sweep_.reset();
  running_.clear();
  kept_.clear();
  statusWindows_.clear();
  pending_.clear();
}

void BatchControl::SwitchTimer(bool on) {
  if (on == timerOn_) return;
  timerOn_ = on;
  if (seams_.timer == nullptr) return;
  if (on) {
    seams_.timer->Start();
  } else {
    seams_.timer->Stop();
  }
}

NetworkSweep& BatchControl::Sweep() {
  if (!sweep_) {
    NetworkSweep::Backends backends;
    backends.icmp = seams_.workers.icmp;
    backends.resolver = seams_.workers.resolver;
    backends.tcp = seams_.workers.tcp;
    backends.clock = &clock_;
    sweep_ = std::make_unique<NetworkSweep>(backends);
  }
  return *sweep_;
}

EngineData* BatchControl::Model() const { return seams_.modelSource ? seams_.modelSource() : seams_.model; }

void BatchControl::Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t extra) {
  if (seams_.poster != nullptr) seams_.poster->Post(group, command, data, extra);
}

BatchStatusWindow* BatchControl::StatusWindow(int32_t jobNumber) const {
  for (const auto& window : statusWindows_) {
    if (window->Model().JobNumber() == jobNumber) return window.get();
  }
  return nullptr;
}

void BatchControl::RefreshWindow(int32_t jobNumber, int32_t code) {
  if (BatchStatusWindow* window = StatusWindow(jobNumber)) window->RefreshStatus(code);
}

// ---------------------------------------------------------------------------
// Orders.

int BatchControl::HandleOrder(const BatchOrder& order) {
  if (order.group != kGroup) {
    if (order.command == kCloseCommand) closing_ = -1;
    return 0;
  }
  if (IsJobKind(order.command)) {
    auto* job = reinterpret_cast<BatchQuery*>(order.extra);
    if (job == nullptr) return 0;
    AcceptJob(order.command, job);
    SwitchTimer(true);
    return 1;
  }
  switch (order.command) {
    case kAbortMarkOrder:
      abortMark_ = static_cast<int32_t>(order.data);
      return 1;
    case kDropKeptOrder:
    case kReportKeptOrder: {
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->worker->Setup().jobNumber != static_cast<int32_t>(order.data)) continue;
        if (order.command == kDropKeptOrder) {
          kept_.erase(it);
        } else {
          Post(0, kKeptRequestReport, order.extra, reinterpret_cast<std::intptr_t>(it->worker->Request()));
        }
        return 1;
      }
      return 0;
    }
    case kStatusWindowOrder: {
      const auto number = static_cast<int32_t>(order.data);
      if (BatchStatusWindow* open = StatusWindow(number)) {
        open->Show();
        return 1;
      }
      for (BatchQuery* job : jobs_) {
        if (job->JobNumber != number) continue;
        std::unique_ptr<BatchStatusWindow> window =
            seams_.statusWindows != nullptr ? seams_.statusWindows->Create(number, job)
                                            : std::make_unique<BatchStatusWindow>(number, job);
        if (!window) return 0;
        if (order.extra != 0) window->Model().SetCaption(reinterpret_cast<const char*>(order.extra));
        statusWindows_.push_back(std::move(window));
        statusWindows_.back()->Show();
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void BatchControl::Prepare(BatchQuery& job, int32_t items, size_t resultWords) {
  job.JobStatus = kJobPreparing;
  job.JobNumber = ++jobCounter_;
  job.TargetsDone = 0;
  job.TargetCount = items;
  job.ThreadsRunning = 0;
  job.TargetStates.assign(static_cast<size_t>(items), 0);
  if (resultWords > 0) job.Results.assign(resultWords, 0);
}

void BatchControl::Queue(int32_t kind, BatchQuery& job, int32_t index, WMIBrowseObject* object) {
  auto item = std::make_unique<BatchSetup>();
  item->kind = kind;
  item->targetIndex = index;
  item->job = &job;
  item->resultObject = object;
  pending_.push_back(std::move(item));
}

int BatchControl::AcceptJob(int32_t kind, BatchQuery* jobPointer) {
  BatchQuery& job = *jobPointer;
  const auto targets = static_cast<int32_t>(std::min<size_t>(job.Targets.size(), INT32_MAX / 8));
  bool accepted = targets > 0;
  if (accepted && kind == kJobProbe) {
    // A block the workers could not read whole, or whose result rows would
    // not hold what a worker writes, is refused like a missing one.
    const std::vector<uint32_t>& block = job.ProbeList;
    const uint32_t count = block.empty() ? 0 : block[0];
    const bool ping = block.size() > 1 && block[1] > 0xFFFF;
    accepted = count > 0 && job.Results.empty() &&
               (ping ? block[1] == kProbePingMarker && block.size() >= 5 && count >= kProbePingWords
                     : block.size() >= 1 + static_cast<size_t>(count));
  }
  if (accepted && kind == kJobKeptRequest) accepted = targets == 1;
  if (!accepted) {
    // A refused job is not kept: its window frees it as soon as it sees -1.
    job.JobStatus = kJobRejected;
    return 0;
  }
  switch (kind) {
    case kJobWql:
    case kJobSnmp:
      Prepare(job, targets, 0);
      for (int32_t i = 0; i < targets; ++i) {
        auto object = std::make_unique<WMIBrowseObject>();
        object->TargetName = job.Targets[i];
        object->next = std::move(job.BrowseResults);
        job.BrowseResults = std::move(object);
        Queue(kind, job, i, job.BrowseResults.get());
      }
      break;
    case kJobProbe:
      Prepare(job, targets, static_cast<size_t>(targets) * job.ProbeList[0]);
      // A target whose name does not resolve gets its text here.
      job.ResultTexts.assign(static_cast<size_t>(targets), std::nullopt);
      for (int32_t i = 0; i < targets; ++i) Queue(kind, job, i, nullptr);
      break;
    case kJobMethod:
      Prepare(job, targets, 0);
      job.ResultTexts.assign(static_cast<size_t>(targets), std::nullopt);
      for (int32_t i = 0; i < targets; ++i) Queue(kind, job, i, nullptr);
      job.JobFlags |= kJobResultTexts;
      break;
    default:  // kinds 5 and 100: one item
      Prepare(job, 1, 0);
      Queue(kind, job, 0, nullptr);
      break;
  }
  job.JobStatus = kJobQueued;
  jobs_.push_back(&job);
  return 1;
}

// ---------------------------------------------------------------------------
// Set-up.

void BatchControl::SetCredentials(BatchThread& worker, const BatchQuery& job, const std::string& host) {
  EngineData* model = job.UseDeviceSecurity != 0 ? Model() : nullptr;
  if (model != nullptr) {
    std::u16string user;
    std::u16string password;
    if (FindDeviceWmiLogin(*model, host, user, password)) {
      worker.SetCredentials(user, password);
      return;
    }
  }
  if (!job.ConnectUser.empty()) worker.SetCredentials(job.ConnectUser, job.ConnectPassword);
}

int BatchControl::SetUp(BatchThread& worker, BatchSetup& item) {
  BatchQuery& job = *item.job;
  job.JobStatus = kJobProcessing;
  job.ThreadsRunning += 1;
  if ((job.JobFlags & kJobAbortRequested) != 0) {
    abortMark_ = job.JobNumber;
    return -1;
  }
  BatchThread::Settings& s = worker.Setup();
  s.item = item;
  s.jobNumber = job.JobNumber;
  const size_t index = static_cast<size_t>(item.targetIndex);
  switch (item.kind) {
    case kJobWql:
    case kJobSnmp:
      s.host = item.resultObject->TargetName;
      SetCredentials(worker, job, s.host);
      s.namespaceText = job.Namespace;
      // SNMP has no user: a device's own SNMP login lends its user name as
      // the community, and the login is named by its description only.
      if (item.kind == kJobSnmp && job.UseDeviceSecurity != 0) {
        if (EngineData* model = Model()) FindDeviceSnmpCommunity(*model, s.host, s.namespaceText, &s.loginLabel);
      }
      s.query = job.QueryText;
      s.argumentCount = job.Operation;
      return 1;
    case kJobProbe: {
      const uint32_t count = job.ProbeList[0];
      s.host = job.Targets[index];
      s.entries.assign(job.ProbeList.begin() + 1, job.ProbeList.end());
      s.entryCount = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
      if (s.entries.front() == kProbePingMarker) {
        s.entryCount = 1;
        s.pingTimeoutMs = static_cast<int32_t>(std::min<uint32_t>(job.ProbeList[2], INT32_MAX));
        s.pingTimeToLive = static_cast<int32_t>(std::min<uint32_t>(job.ProbeList[3], INT32_MAX));
        s.pingDataSize = static_cast<int32_t>(std::min<uint32_t>(job.ProbeList[4], INT32_MAX));
      }
      const uint32_t timeout =
          job.ProbeTimeoutMs != 0 ? job.ProbeTimeoutMs : ReadBatchModelSettings(Model()).probeTimeoutMs;
      s.probeTimeoutMs = timeout == 0 ? kDefaultProbeTimeoutMs : static_cast<int>(std::min<uint32_t>(timeout, 600000));
      s.resultWordBase = index * count;
      Post(0, kBusyOn, 0, 0);
      item.busyPosted = true;
      return 1;
    }
    case kJobMethod:
    case kJobKeptRequest:
      s.host = job.Targets[index];
      SetCredentials(worker, job, s.host);
      if (item.kind == kJobKeptRequest) {
        s.namespaceText = u"\\root\\cimv2";
        return 1;
      }
      s.namespaceText = job.Namespace;
      s.argumentCount = job.Operation;
      s.operation = OperationNumber(job.QueryText);
      s.arguments.resize(job.MethodArguments.size());
      for (size_t i = 0; i < job.MethodArguments.size(); ++i) VariantCopy(s.arguments[i], job.MethodArguments[i]);
      if (s.arguments.size() > 1 && s.arguments[1].type == kVariantText) {
        s.className = Utf16ToUtf8(WideTextView(s.arguments[1].text));
      }
      return 1;
    case kJobExtraData:
      return 1;
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// The tick.

void BatchControl::CompleteItem(std::unique_ptr<BatchSetup> item) {
  BatchQuery& job = *item->job;
  if (item->kind == kJobProbe && item->busyPosted) Post(0, kBusyOff, 0, 0);
  if (job.TargetsDone + 1 == job.TargetCount) {
    RefreshWindow(job.JobNumber, -3);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
  }
  job.TargetsDone += 1;
  job.ThreadsRunning -= 1;
  if (job.ThreadsRunning < 0 && (job.JobFlags & kJobAbortRequested) != 0) job.ThreadsRunning = 0;
  if (job.TargetsDone == job.TargetCount) {
    job.JobStatus = ((job.JobFlags & kJobAbortRequested) == 0 && job.ThreadsRunning < 0) ? kJobUnbalanced
                                                                                        : kJobFinished;
  }
  job.LastChange = clock_.Now();
}

void BatchControl::CancelPending(int32_t jobNumber) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    BatchQuery& job = *(*it)->job;
    if (job.JobNumber != jobNumber) {
      ++it;
      continue;
    }
    job.TargetStates[static_cast<size_t>((*it)->targetIndex)] = kJobAborted;
    std::unique_ptr<BatchSetup> item = std::move(*it);
    it = pending_.erase(it);
    CompleteItem(std::move(item));
  }
}

void BatchControl::Tick() {
  if (pending_.empty() && running_.empty()) {
    SwitchTimer(false);
    return;
  }

  // Start loop: workers while fewer than the limit run on threads of their
  // own; probe items, which run on the sweep, whenever they come up.
  size_t threads = static_cast<size_t>(
      std::count_if(running_.begin(), running_.end(), [](const Running& entry) { return !entry.swept; }));
  while (!pending_.empty()) {
    const bool swept = pending_.front()->kind == kJobProbe;
    if (!swept && threads >= static_cast<size_t>(kThreadLimit)) break;
    if (!swept) ++threads;
    auto worker = std::make_unique<BatchThread>(seams_.workers);
    const BatchModelSettings model = ReadBatchModelSettings(Model());
    worker->Setup().versionWord = model.versionWord;
    std::unique_ptr<BatchSetup> item = std::move(pending_.front());
    // A job that chose the protocol itself goes with its choice.
    const uint8_t chosen = item->job->PreferIPv6;
    worker->Setup().preferIPv6 = chosen == kJobPreferModel ? model.preferIPv6 : chosen != 0;
    pending_.pop_front();
    const int setUp = SetUp(*worker, *item);
    BatchThread& started = *worker;
    const BatchQuery& job = *item->job;
    const bool inlineRun = item->kind == kJobExtraData && job.RunInline != 0;
    running_.push_back({std::move(worker), std::move(item), swept});
    if (setUp <= 0) {
      started.MarkNotBusy();
      if (abortMark_ != 0) {
        CancelPending(abortMark_);
        break;
      }
      continue;
    }
    const int minutes = (job.JobFlags & kJobOwnDeadline) != 0 ? job.DeadlineMinutes : kDefaultDeadlineMinutes;
    started.startTime = clock_.Now();
    started.deadline = clock_.Steady() + std::chrono::minutes(minutes);
    if (inlineRun) {
      started.RunInline();
    } else if (swept) {
      started.StartIn(Sweep());
    } else {
      started.Start();
    }
  }

  // Collect loop.
  const Clock::TimePoint now = clock_.Steady();
  for (auto it = running_.begin(); it != running_.end();) {
    BatchThread& worker = *it->worker;
    BatchQuery& job = *it->item->job;
    int32_t& targetState = job.TargetStates[static_cast<size_t>(it->item->targetIndex)];
    if ((job.JobFlags & kJobAbortRequested) != 0) worker.RequestStop();
    targetState = worker.Progress();
    const bool busy = worker.Busy();
    if (busy && now <= worker.deadline) {
      ++it;
      continue;
    }
    targetState = worker.Result();
    std::unique_ptr<BatchSetup> item = std::move(it->item);
    if (busy) {
      worker.Abandon();
    } else if (item->kind == kJobKeptRequest) {
      worker.Join();
      kept_.push_back({std::move(it->worker), nullptr});
    }
    it = running_.erase(it);
    CompleteItem(std::move(item));
  }

  abortMark_ = 0;
  if (--refreshCountdown_ < 0) {
    for (BatchQuery* job : std::vector<BatchQuery*>(jobs_)) RefreshWindow(job->JobNumber, 0);
    refreshCountdown_ = kRefreshTicks;
  }
}

}  // namespace qv
