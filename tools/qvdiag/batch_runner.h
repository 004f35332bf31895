// What the commands that run batch jobs share: a headless loop that posts a
// job and ticks the engine every 50 ms until it has nothing left (the job is
// then finished or rejected), the --recorded option and --user with
// --password-file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {
class BatchQuery;
class EngineData;
}  // namespace qv

namespace qvdiag {

class ArgReader;

// Posts `job` as `kind` and ticks until the engine's timer goes off.
// `onTick`, when given, runs after every tick (a window's poll).
void RunBatchJob(int32_t kind, qv::BatchQuery& job, qv::EngineData* model = nullptr,
                 const std::function<void()>& onTick = {});
// --user with --password-file (the password from the file's first line);
// false, with a message, when the file holds no password.
bool TakeCredentials(const std::string& command, ArgReader& reader, std::u16string& user, std::u16string& password);
// --recorded DIR names the recorded machines for the interface library.
void TakeRecorded(ArgReader& reader);

}  // namespace qvdiag
