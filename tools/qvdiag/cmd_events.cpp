// qvdiag commit-apply: applies the pending commit files beside a database to
// an empty default model and reports what the model holds afterwards.
// qvdiag event-text: renders the message of a synthetic event of a given
// monitor kind, as text and as HTML, so the event wording can be checked
// from outside.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/commit_applier.h"
#include "common/model/commit_file_reader.h"
#include "common/model/engine_data.h"
#include "common/presentation/event_texts.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "common/settings/file_connection_control.h"
#include "platform/file_system.h"
#include "tools/qvdiag/chain_count.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

// Counts and prints what an applied model holds.
void PrintApplied(const qv::EngineData& model, int result) {
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("counter", model.commitCounter)
      .Add("monitors", qvdiag::CountChain(model.FirstMonitor()))
      .Add("responses", qvdiag::CountChain(model.FirstResponse()))
      .Add("highestMonitor", model.store.highestMonitorId)
      .Print();
}

// commit-apply --mounted: the database is mounted as a console mounts it,
// with its own write-access settings, and the pending commit files are
// applied to that model.
int CommitApplyMounted(const std::string& database, bool verbose) {
  qv::EngineData model;
  std::string log;
  qv::MountOutcome outcome;
  if (!qvdiag::MountForCommand("commit-apply", database, model, &log, &outcome)) {
    if (verbose) qvdiag::FieldLine().Add("log", log).Print();
    return 1;
  }
  PrintApplied(model, outcome.commitResult);
  if (verbose) qvdiag::FieldLine().Add("log", log).Print();
  if (outcome.commitResult == qv::kCommitApplyMissing) {
    // The mount keeps no reason; a second look tells a missing file from one
    // that could not be opened.
    auto file = qv::CommitFileReader::Open(*qv::PosixFileSystem(), model.location.commitFile);
    if (!file && file.GetStatus().Code() != qv::StatusCode::kNotFound) {
      std::cerr << "qvdiag commit-apply: " << file.GetStatus().Text() << "\n";
    } else {
      std::cerr << "qvdiag commit-apply: no commit file beside " << database << "\n";
    }
    return 1;
  }
  if (outcome.commitResult == qv::kCommitApplyTooLarge) {
    std::cerr << "qvdiag commit-apply: a commit file beside " << database << " holds more than "
              << qv::kCommitFileSizeLimit << " bytes; the database was mounted without it\n";
    return 1;
  }
  return 0;
}

int CommitApply(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string database;
  if (!reader.TakeOption("--db", database) || database.empty()) throw qvdiag::UsageError{"--db PATH is required"};
  const bool mounted = reader.TakeFlag("--mounted");
  std::string policy = "allow";
  const bool policyGiven = reader.TakeOption("--policy", policy);
  if (policy != "allow" && policy != "deny") throw qvdiag::UsageError{"--policy must be allow or deny"};
  const std::vector<std::string> allowed = reader.TakeAll("--allow");
  const bool verbose = reader.TakeFlag("--log");
  reader.Done();
  if (mounted) {
    if (policyGiven || !allowed.empty()) {
      throw qvdiag::UsageError{"--mounted takes the write-access settings of the database; drop --policy and --allow"};
    }
    return CommitApplyMounted(database, verbose);
  }
  if (policy == "allow" && !allowed.empty()) throw qvdiag::UsageError{"--allow NAME needs --policy deny"};

  qv::EngineData model;
  if (policy == "deny") {
    model.store.engineOptions |= qv::kEngineOptionWriteAccessDeny;
    std::uint32_t key = 1;
    for (const std::string& name : allowed) {
      if (model.EnsurePortTable(qv::kPortMapWriteAccess).Add(qv::PortMappingEntry{key++, name}, false) < 0) {
        throw qvdiag::UsageError{"--allow takes names of at most " + std::to_string(qv::kPortMappingsNameSize) +
                                 " bytes: " + name};
      }
    }
  } else {
    model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  }
  qv::FileConnectionControl location;
  location.SetLocation(database, "");
  model.location.databasePath = database;
  model.location.commitFile = location.CommitFileName();
  model.location.secondCommitFile = location.SecondCommitFileName();

  std::string log;
  std::vector<qv::CommitCollision> collisions;
  qv::CommitApplier applier(model, &log);
  applier.SetCollisionHandler([&](const qv::CommitCollision& c) { collisions.push_back(c); });
  const int result = applier.ApplyPending(true);
  PrintApplied(model, result);
  for (const qv::CommitCollision& c : collisions) {
    qvdiag::FieldLine("collision")
        .Add("kind", c.kind)
        .Add("id", c.id)
        .Add("first", c.firstSender)
        .Add("second", c.secondSender)
        .Print();
  }
  if (verbose) qvdiag::FieldLine().Add("log", log).Print();
  if (!applier.Failure().IsOk()) {
    // The file is there but could not be opened or read, or is too large.
    std::cerr << "qvdiag commit-apply: " << applier.Failure().Text() << "\n";
    if (result == qv::kCommitApplyMissing || result == qv::kCommitApplyTooLarge) return 1;
  } else if (result == qv::kCommitApplyMissing) {
    std::cerr << "qvdiag commit-apply: no commit file at " << model.location.commitFile << "\n";
    return 1;
  }
  return 0;
}

// The number, refused with a usage error outside [low, high].
long long InRange(const std::string& text, const std::string& what, long long low, long long high) {
  const long long value = qvdiag::ParseInteger(text, what);
  if (value < low || value > high) {
    throw qvdiag::UsageError{what + " must be between " + std::to_string(low) + " and " + std::to_string(high)};
  }
  return value;
}

// A data value is a 32-bit word: signed, or unsigned as flags and addresses are written.
std::vector<std::int32_t> ParseValues(const std::string& text) {
  std::vector<std::int32_t> values;
  if (text.empty()) return values;
  for (const std::string& part : qv::TextTools::Split(text, ",")) {
    values.push_back(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(InRange(part, "--data value", INT32_MIN, UINT32_MAX))));
  }
  return values;
}

int EventText(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string text;
  const auto option = [&](const char* name, const std::string& fallback) {
    return reader.TakeOption(name, text) ? text : fallback;
  };
  const long long kind = qvdiag::ParseInteger(option("--kind", ""), "--kind");
  const long long flags = InRange(option("--flags", "0"), "--flags", 0, UINT32_MAX);
  const std::vector<std::int32_t> data = ParseValues(option("--data", ""));
  const std::string eventText = option("--text", "");
  const long long value = InRange(option("--value", "0"), "--value", 0, UINT32_MAX);
  const long long occurrences = InRange(option("--occurrences", "0"), "--occurrences", 0, 255);
  const long long severity = InRange(option("--severity", "50"), "--severity", 0, 255);
  const std::string target = option("--target", "");
  const std::string monitorName = option("--monitor-name", "Monitor");
  const bool withMonitor = !reader.TakeFlag("--no-monitor");
  reader.Done();
  if (kind < 0 || kind > 255) throw qvdiag::UsageError{"--kind must be 0-255"};

  qv::MonitorObject monitor;
  monitor.Image().id = 1;
  monitor.Image().kind = static_cast<std::uint8_t>(kind);
  monitor.Image().severity = static_cast<std::uint8_t>(severity);
  monitor.SetName(monitorName);
  qv::EventObject event(withMonitor ? 1u : 0u, 0, false, static_cast<std::uint8_t>(kind));
  event.SetFlags(event.Flags() | static_cast<std::uint32_t>(flags));
  event.SetData(data);
  event.SetText(eventText);
  event.SetWord20(static_cast<std::uint32_t>(value));
  event.SetOccurrences(static_cast<std::uint8_t>(occurrences));
  qv::TimeTag now;
  now.SetNow();
  event.SetTime(now);
  const auto message = qv::BuildEventMessage(target, withMonitor ? &monitor : nullptr, event, nullptr, {}, nullptr,
                                             nullptr, now);
  qvdiag::FieldLine()
      .Add("source", message->Source)
      .Add("image", message->ImageIndex)
      .Add("notification", (message->Notification ? 1 : 0))
      .Add("lines", message->Lines.size())
      .Print();
  qvdiag::FieldLine().Add("subject", message->SubjectText()).Print();
  qvdiag::FieldLine().Add("plain", message->PlainText()).Print();
  qvdiag::FieldLine().Add("headline", message->Headline()).Print();
  for (const std::string& line : message->Lines) qvdiag::FieldLine().Add("line", line).Print();
  std::vector<std::string> html;
  message->AppendHtml(html);
  for (const std::string& item : html) qvdiag::FieldLine().Add("html", item).Print();
  return 0;
}

QVDIAG_COMMAND("commit-apply", "--db PATH [--mounted | --policy allow|deny [--allow NAME]...] [--log]", CommitApply);
QVDIAG_COMMAND("event-text",
               "--kind N [--flags N] [--data V,V,...] [--text T] [--value N] [--occurrences N] [--severity N] "
               "[--target NAME] [--monitor-name NAME] [--no-monitor]",
               EventText);

}  // namespace
