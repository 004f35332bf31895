// The login test's rules ("Login test"), without widgets: the setup lines
// of a device and a login, and a run of the WMI test and the SNMP test one
// after the other, each a BatchThread of its own in a login-test mode.
//
// The run never waits: the dialog calls Poll from a 100-ms timer. A poll
// collects a finished job and writes its lines, abandons a job that is still
// busy 15 whole seconds after its start (by the given Clock, so tests use a
// manual one) with "Connection timeout", and starts the next test. Closing
// the dialog during a test abandons the job (Abandon); an abandoned job ends
// alone and writes nothing more. Nothing here processes events or sleeps.
//
// The device text goes to a job only as "." or a host name or address with
// an optional ":port" (IsHostTarget); any other text ends the test with
// "Internal error: not a host name". The login's password is copied into
// the job and wiped from this object's buffer at once.
//
// The model is read through the settings object at each use, never kept:
// File > Open and Unmount replace it while the dialog polls. The login is
// the one of the database the test was prepared on: a test that would
// start after that database was given up or another mounted (the mount's
// generation moved) does not run and says so (kLoginTestRemountedText); a
// job already running has its own copy of the login and ends as it would.
//
// One thread (the user-interface thread); the jobs run on their own.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/batch_thread.h"
#include "platform/clock.h"

namespace qv {

class ClientSetupData;

inline constexpr const char* kLoginTestCaption = "Login Test";
inline constexpr const char* kLoginTestBusyCaption = "Login Test | Testing...";
inline constexpr const char* kLoginTestTimeoutText = "Connection timeout";
inline constexpr const char* kLoginTestNotAHostText = "not a host name";
inline constexpr const char* kLoginTestRemountedText =
    "The database was closed or mounted again during the test; the test did not run";

class LoginTest {
 public:
  static constexpr int kWmi = BatchThread::kModeWmiLoginTest;
  static constexpr int kSnmp = BatchThread::kModeSnmpLoginTest;
  static constexpr int kInternalError = -9999;
  static constexpr int kRemounted = -9998;
  static constexpr int kTimeoutSeconds = 15;
  static constexpr int kPollMilliseconds = 100;

  LoginTest(ClientSetupData& settings, Clock& clock, BatchWorkerOptions options = {});
  ~LoginTest();
  LoginTest(const LoginTest&) = delete;
  LoginTest& operator=(const LoginTest&) = delete;

  // The device ("." for this computer) and the login (-1: anonymous) of
  // the database mounted now.
  void Prepare(const std::string& deviceText, std::int32_t loginId);
  // The memo along the top: "Device: '<device>'" ("." shown as
  // "Localhost"), then "Anonymous login" or "Username: '<user>'".
  const std::vector<std::string>& SetupLines() const { return setup_; }

  // "Test": clears the status and starts the first chosen test.
  void Start(bool wmi, bool snmp);
  // One timer tick; false once no test runs any more.
  bool Poll();
  // Closing during a test: the job is let go and no further test starts.
  void Abandon();
  bool Running() const { return job_ != nullptr || !pending_.empty(); }

  std::string Caption() const { return Running() ? kLoginTestBusyCaption : kLoginTestCaption; }
  const std::vector<std::string>& StatusLines() const { return status_; }
  // The last finished test's result and text.
  int LastResult() const { return lastResult_; }
  const std::string& LastText() const { return lastText_; }

 private:
  // Makes and starts the job of the kind; false (with the internal error
  // written) when it could not.
  bool StartJob(int kind);
  void Finish(int kind, int result, const std::string& text);

  ClientSetupData& settings_;
  Clock& clock_;
  BatchWorkerOptions options_;
  std::string device_;
  std::int32_t loginId_ = -1;
  std::uint64_t generation_ = 0;  // the mount's at Prepare
  std::vector<std::string> setup_;
  std::vector<std::string> status_;
  std::deque<int> pending_;
  std::unique_ptr<BatchThread> job_;
  int jobKind_ = 0;
  Clock::TimePoint started_{};
  int lastResult_ = 0;
  std::string lastText_;
};

}  // namespace qv
