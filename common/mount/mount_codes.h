// The result codes of the console's mount machinery, in one place so that no
// two families share a value: a code seen in a log or a test names one thing.
//
//   code    family        meaning
//   -9997   mount thread  a mount request while a prepared model exists
//   -9998   mount thread  the mount failed (no prepared model, identity
//                         mismatch, an error raised during the mount), or an
//                         error was raised while preparing a request or
//                         inside a read
//   -9999   mount thread  nothing is mounted, or an error was raised outside
//                         the thread's lock during a read
//   -9990   mount thread  Unmount gave up: the thread's lock could not be
//                         had within the caller's bound (nothing changed)
//   -9991   mount thread  a queued read larger than kMaxQueuedReadBytes
//   -9981   history load  an error was raised during the load
//   -9982   history load  the load stopped (record limit, failed read or
//                         window start reached)
//
// The first three are the codes the console and its windows know; the others
// are this implementation's own. The loader's codes (-1210 to -1242) are in
// database_loader.h, the engine's (-25 to -30 at open) in
// ydb_database_engine.h; none of them meets a value above.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int32_t kMountBusy = -9997;
inline constexpr int32_t kMountFailed = -9998;
inline constexpr int32_t kNothingMounted = -9999;
inline constexpr int32_t kUnmountTimedOut = -9990;
inline constexpr int32_t kQueuedReadTooLarge = -9991;

// Results of LoadHistory (news_list.h).
inline constexpr int32_t kHistoryComplete = 1;
inline constexpr int32_t kHistoryNothingToLoad = 0;
inline constexpr int32_t kHistoryError = -9981;
inline constexpr int32_t kHistoryStopped = -9982;

}  // namespace qv
