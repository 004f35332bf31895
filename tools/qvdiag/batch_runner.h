// What the commands that run batch jobs share: a headless loop that posts a
// job and ticks the engine every 50 ms until it has nothing left (the job is
// then finished or rejected), the --recorded option and --user with
// --password-file, and --status: the job's status window (order 8201) as
// it read at its last refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {
class BatchQuery;
class EngineData;
}  // namespace qv

namespace qvdiag {

class ArgReader;

// What a job's status window showed at its last refresh.
struct StatusShown {
  bool opened = false;  // the engine made the window
  std::string caption;
  std::string panels[2];
  std::vector<std::pair<std::string, std::string>> rows;  // {target, status text}
};

// Posts `job` as `kind` and ticks until the engine's timer goes off.
// `onTick`, when given, runs after every tick (a window's poll). With
// `status`, the job's status window is opened right after the post and
// what it shows is kept there.
void RunBatchJob(int32_t kind, qv::BatchQuery& job, qv::EngineData* model = nullptr,
                 const std::function<void()>& onTick = {}, StatusShown* status = nullptr);
// "status-caption=... status-panels=A|B", then "status-row=TARGET|TEXT"
// per target; "status-window=none" when no window was made.
void PrintStatus(const StatusShown& status);
// --user with --password-file (the password from the file's first line);
// false, with a message, when the file holds no password.
bool TakeCredentials(const std::string& command, ArgReader& reader, std::u16string& user, std::u16string& password);
// --recorded DIR names the recorded machines for the interface library.
void TakeRecorded(ArgReader& reader);

}  // namespace qvdiag
