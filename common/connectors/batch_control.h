// BatchControl: the console's batch engine. Windows post remote-query jobs
// (BatchQuery) to it as orders of group 99; it splits each job into work
// items, one per target, runs each item on a worker (BatchThread) with at
// most four workers at a time and a deadline per worker, copies progress and
// results into the job, marks the job finished, and keeps the jobs' status
// windows (BatchStatusModel) up to date.
//
// Everything runs on the user-interface thread: HandleOrder for each order,
// and Tick, which the engine's 50 ms timer calls. The timer is a BatchTimer
// (the console backs it with a QTimer; a headless driver ticks by itself;
// tests call Tick directly), and the time comes from a Clock, so tests move
// deadlines with a manual clock. Orders of its own (1000 busy on, 1001 busy
// off, 16385 a kept request) go out through a BatchOrderPoster, which the
// console adapts to its order records.
//
// The model (EngineData) is read for device logins, the prefer-IPv6 byte,
// the version word and the probe time-out; it may be null (no device
// logins, the defaults). The engine reads it only on its own thread, while
// it sets an item up, and keeps no pointer to it between reads when the
// seams give a model source: the console replaces its model when a
// database is opened or unmounted while a job may still have targets
// waiting, and those targets read the model then current.
//
// A worker past its deadline, or of a job whose abort bit is set, gets its
// stop flag; one past its deadline is abandoned (never killed): it leaves
// the engine at once and writes nothing more into its job.
//
// Probe items (ports or a ping) do not take one of the four worker threads:
// they run on the engine's NetworkSweep (network_sweep.h), which keeps the
// pings or connections of every started probe item in flight at once, so a
// range of silent addresses costs one time-out, not one per four targets.
// Each still goes through the start loop's set-up and the collect loop
// (progress, result, deadline, abort) as a worker of its own would; the
// start loop starts them whatever the number of running workers.
//
// Ownership: the engine owns its workers, items and status windows; jobs
// belong to the windows that posted them, which free a job only once its
// JobStatus is 99 (or -1, rejected), after which the engine no longer holds
// it. The timer, the poster, the factory, the model source and a fixed
// model must outlive the engine.
//
// Thread-safety: none beyond the above; one thread drives the engine.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "common/connectors/batch_query.h"
#include "common/connectors/batch_status_model.h"
#include "common/connectors/batch_thread.h"
#include "platform/clock.h"

namespace qv {

class EngineData;

// The engine's timer: Start makes it call BatchControl::Tick every 50 ms
// until Stop.
class BatchTimer {
 public:
  virtual ~BatchTimer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// Where the engine posts its own orders; the order takes effect later, never
// inside Post.
class BatchOrderPoster {
 public:
  virtual ~BatchOrderPoster() = default;
  virtual void Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t extra) = 0;
};

// One order: for job orders extra is the BatchQuery*; for 8201 a
// zero-terminated caption (const char*) or 0.
struct BatchOrder {
  int32_t group = 0;
  int32_t command = 0;
  std::intptr_t data = 0;
  std::intptr_t extra = 0;
};

class BatchControl {
 public:
  static constexpr int32_t kGroup = 99;
  static constexpr int32_t kThreadLimit = 4;
  static constexpr int kTickMs = 50;
  static constexpr int kRefreshTicks = 10;
  static constexpr int kDefaultDeadlineMinutes = 3;
  static constexpr int kDefaultProbeTimeoutMs = 1000;
  static constexpr int32_t kCloseCommand = 0x7FFF;
  static constexpr int32_t kBusyOn = 1000;
  static constexpr int32_t kBusyOff = 1001;
  static constexpr int32_t kKeptRequestReport = 16385;
  static constexpr int32_t kAbortMarkOrder = 8182;
  static constexpr int32_t kDropKeptOrder = 8193;
  static constexpr int32_t kReportKeptOrder = 8200;
  static constexpr int32_t kStatusWindowOrder = 8201;

  struct Seams {
    BatchTimer* timer = nullptr;             // required
    BatchOrderPoster* poster = nullptr;      // null: the engine's orders are dropped
    BatchStatusWindowFactory* statusWindows = nullptr;  // null: plain (headless) windows
    // A model that outlives the engine (tools, tests).
    EngineData* model = nullptr;
    // When set, asked for the model at each read in place of `model` (the
    // console's, which a database change replaces); may answer null.
    std::function<EngineData*()> modelSource;
    Clock* clock = nullptr;                  // null: the system clock
    BatchWorkerOptions workers;
  };

  explicit BatchControl(Seams seams);
  // Stops the timer, abandons every running worker, destroys the kept
  // workers and the status windows; jobs are not touched.
  ~BatchControl();
  BatchControl(const BatchControl&) = delete;
  BatchControl& operator=(const BatchControl&) = delete;

  // 1 when the engine took the order, else 0. The close order (0x7FFF) of
  // any group sets Closing() to -1 and is not taken.
  int HandleOrder(const BatchOrder& order);
  // The timer's handler.
  void Tick();

  int32_t Closing() const { return closing_; }
  bool TimerRunning() const { return timerOn_; }
  size_t PendingItems() const { return pending_.size(); }
  size_t RunningWorkers() const { return running_.size(); }
  size_t KeptWorkers() const { return kept_.size(); }
  size_t KnownJobs() const { return jobs_.size(); }
  // The open status window of a job number, or null.
  BatchStatusWindow* StatusWindow(int32_t jobNumber) const;

 private:
  struct Running {
    std::unique_ptr<BatchThread> worker;
    std::unique_ptr<BatchSetup> item;
    bool swept = false;  // runs on the sweep, not on a thread of its own
  };

  int AcceptJob(int32_t kind, BatchQuery* job);
  void Prepare(BatchQuery& job, int32_t items, size_t resultWords);
  void Queue(int32_t kind, BatchQuery& job, int32_t index, WMIBrowseObject* object);
  int SetUp(BatchThread& worker, BatchSetup& item);
  void SetCredentials(BatchThread& worker, const BatchQuery& job, const std::string& host);
  void CompleteItem(std::unique_ptr<BatchSetup> item);
  void CancelPending(int32_t jobNumber);
  void RefreshWindow(int32_t jobNumber, int32_t code);
  void Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t extra);
  void SwitchTimer(bool on);
  NetworkSweep& Sweep();
  // The model as it is now (see Seams); never kept across calls.
  EngineData* Model() const;

  Seams seams_;
  Clock& clock_;
  std::deque<std::unique_ptr<BatchSetup>> pending_;
  std::list<Running> running_;
  std::list<Running> kept_;
  std::vector<std::unique_ptr<BatchStatusWindow>> statusWindows_;
  std::vector<BatchQuery*> jobs_;
  std::unique_ptr<NetworkSweep> sweep_;  // made with the first probe item
  int32_t refreshCountdown_ = kRefreshTicks;
  int32_t abortMark_ = 0;
  int32_t jobCounter_ = 0;
  int32_t closing_ = 0;
  bool timerOn_ = false;
};

}  // namespace qv
