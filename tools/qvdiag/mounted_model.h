// The model of a database as a console sees it, for the commands that read
// one: mounted with this machine's name and the default options.
#pragma once

#include <string>

#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/mount/news_list.h"

namespace qvdiag {

// Mounts `database` into `model`; on failure prints "qvdiag COMMAND: DATABASE
// could not be mounted (code N)" to standard error and answers false. The
// mount's log and outcome go to `log` and `outcome` when given.
bool MountForCommand(const std::string& command, const std::string& database, qv::EngineData& model,
                     std::string* log = nullptr, qv::MountOutcome* outcome = nullptr);

// Opens `database` for reading its records (the audit and history tables);
// on failure prints "qvdiag COMMAND: DATABASE could not be opened (code N)"
// to standard error and answers false.
bool OpenForCommand(const std::string& command, const std::string& database, qv::YDB_DataBaseEngine& engine);

// The device (or, with `users`, the device or user) named `name` in
// `model`; when there is none, prints "qvdiag COMMAND: no device NAME" ("no
// device or user NAME") to standard error and answers null.
qv::DynamicData* FindNodeForCommand(const std::string& command, qv::EngineData& model, const std::string& name,
                                    bool users);

// Mounts `database` into `model` (pending commits applied when asked) and
// loads its whole event feed into `feed`: the week up to the database's last
// scan, or up to its newest history record when it never stamped one. On
// failure prints "qvdiag COMMAND: ..." to standard error and answers false.
bool MountWithFeed(const std::string& command, const std::string& database, qv::EngineData& model,
                   qv::NewsList& feed, bool applyCommits);

}  // namespace qvdiag
