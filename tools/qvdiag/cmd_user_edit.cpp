// qvdiag user-apply, user-assign and merge-candidates: the user information
// window's editing without a window. The console's settings object mounts
// the database, the window's rules (console/information) load the user's
// editable pages, take the given controls by their form names and run one
// command: Apply, a domain, the domain lock, Delete or Merge; or the
// monitor assignment as the selection dialog would answer it; or the merge
// dialog's content for a user, a device or a domain.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/model/engine_data.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/merge_candidates.h"
#include "console/information/node_commits.h"
#include "console/information/user_information.h"
#include "console/information/user_settings.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/node_edit_support.h"

namespace {

// The user of NAME loaded into a window copy; null (with the reason on
// stderr) when the database or the user is not there.
struct UserFront {
  qvdiag::ConsoleFront front;
  std::optional<qv::UserInformation> window;
  bool Open(const char* command, const std::string& path, const std::string& name, const std::string& policy) {
    qv::InstallRegistrySettings();
    if (!front.Mount(command, path)) return false;
    qvdiag::ApplyPolicy(front.Model(), policy);
    const qv::DynamicData* user = front.Node(command, name, true);
    if (user == nullptr) return false;
    window.emplace(front.Settings());
    return window->Load(user->recordId);
  }
};

int UserApply(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string policy = qvdiag::TakePolicy(reader);
  std::vector<std::pair<std::string, std::string>> controls;
  std::string control, domain, lock, merge;
  while (reader.TakeOption("--set", control)) {
    const std::size_t equals = control.find('=');
    if (equals == std::string::npos || equals == 0) throw qvdiag::UsageError{"--set takes CONTROL=VALUE: " + control};
    controls.emplace_back(control.substr(0, equals), control.substr(equals + 1));
  }
  const bool hasDomain = reader.TakeOption("--domain", domain);
  const bool hasLock = reader.TakeOption("--lock", lock);
  const bool remove = reader.TakeFlag("--delete");
  const bool hasMerge = reader.TakeOption("--merge", merge);
  if ((hasDomain ? 1 : 0) + (hasLock ? 1 : 0) + (remove ? 1 : 0) + (hasMerge ? 1 : 0) > 1) {
    throw qvdiag::UsageError{"give at most one of --domain, --lock, --delete, --merge"};
  }
  if (hasLock && lock != "0" && lock != "1") throw qvdiag::UsageError{"--lock takes 0 or 1"};
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();

  UserFront user;
  if (!user.Open("user-apply", path, name, policy)) return 1;
  qvdiag::ConfirmingMessages messages;
  qv::NodeCommits commits(*user.window, &messages);
  qvdiag::PrintCommits(commits);
  qv::UserSettings pages(*user.window, commits);
  qv::UserSettingsForm form;
  pages.Load(form);
  for (const auto& [key, value] : controls) {
    if (!qv::SetUserFormControl(form, key, value)) throw qvdiag::UsageError{"no control " + key + " takes " + value};
  }
  std::string status;
  bool failed = false;
  bool closed = false;
  if (!hasDomain && !hasLock && !remove && !hasMerge) {
    const qv::UserApplyOutcome outcome = pages.Apply(form);
    if (!outcome.applied) {
      std::cerr << "qvdiag user-apply: changes are denied on this console\n";
      return 1;
    }
    if (outcome.loginsChanged) qvdiag::FieldLine("post").Add("group", 0).Add("command", 19).Print();
    status = outcome.status;
    failed = !outcome.written;
  } else {
    qv::NodeEditResult result = qv::NodeEditResult::kNothing;
    if (hasDomain) {
      result = pages.ChangeDomain(static_cast<int16_t>(qvdiag::ParseInteger(domain, "--domain")));
    } else if (hasLock) {
      result = pages.LockToDomain(lock == "1");
    } else if (remove) {
      result = pages.Delete();
    } else {
      const qv::DynamicData* other = user.front.Node("user-apply", merge, true);
      if (other == nullptr) return 1;
      const uint32_t id = other->recordId;
      result = pages.Merge([id](uint32_t) { return std::optional<uint32_t>(id); });
    }
    status = commits.StatusText();
    failed = result == qv::NodeEditResult::kFailed;
    closed = result == qv::NodeEditResult::kClose;
  }
  qvdiag::FieldLine().Add("status", status).Add("closed", closed ? 1 : 0).Print();
  return failed ? 1 : 0;
}

int UserAssign(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string policy = qvdiag::TakePolicy(reader);
  const bool monitors = reader.TakeFlag("--monitors");
  const bool responses = reader.TakeFlag("--responses");
  if (monitors == responses) throw qvdiag::UsageError{"give one of --monitors, --responses"};
  std::string ids, pairs;
  if (!reader.TakeOption("--ids", ids)) throw qvdiag::UsageError{"--ids is required"};
  const bool hasPairs = reader.TakeOption("--pairs", pairs);
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();
  qv::SelectionAnswer answer;
  answer.ids = qvdiag::IdList(ids);
  if (hasPairs) answer.pairs = qvdiag::PairList(pairs);

  UserFront user;
  if (!user.Open("user-assign", path, name, policy)) return 1;
  qvdiag::ConfirmingMessages messages;
  qv::NodeCommits commits(*user.window, &messages);
  qvdiag::PrintCommits(commits);
  const qv::NodeEditResult result =
      qv::EditMonitors(commits, responses, [&answer](const qv::SelectionRequest& request) {
        qvdiag::FieldLine("dialog").Add("mode", static_cast<long long>(request.mode)).Add("capacity", request.capacity).Print();
        return std::optional<qv::SelectionAnswer>(answer);
      });
  const auto list = [](const auto& ids, int capacity) {
    std::string text;
    for (int i = 0; i < capacity && ids[i] != 0; ++i) text += (text.empty() ? "" : ",") + std::to_string(ids[i]);
    return text;
  };
  const qv::DynamicData& copy = user.window->User();
  qvdiag::FieldLine()
      .Add("window", qvdiag::ResultText(result))
      .Add("monitors", list(copy.monitorIds, qv::kMonitorIdCapacity))
      .Add("responses", list(copy.responseIds, qv::kResponseIdCapacity))
      .Print();
  return result == qv::NodeEditResult::kFailed ? 1 : 0;
}

int MergeCandidatesCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string domain;
  const bool domainMode = reader.TakeOption("--domain", domain);
  const std::string path = reader.Positional("DB");
  std::string name;
  if (!domainMode) name = reader.Positional("NAME");
  reader.Done();
  qvdiag::ConsoleFront front;
  if (!front.Mount("merge-candidates", path)) return 1;
  int32_t id = 0;
  if (domainMode) {
    id = static_cast<int32_t>(qvdiag::ParseInteger(domain, "--domain"));
  } else {
    const qv::DynamicData* node = front.Node("merge-candidates", name, true);
    if (node == nullptr) return 1;
    id = static_cast<int32_t>(node->recordId);
  }
  const qv::MergeChoices choices = qv::MergeCandidates(front.Model(), id, domainMode);
  if (!choices.hasMaster) {
    std::cerr << "qvdiag merge-candidates: no master " << id << "\n";
    return 1;
  }
  qvdiag::FieldLine()
      .Add("caption", choices.dialogCaption)
      .Add("name", choices.name)
      .Add("box", choices.BoxCaption())
      .Add("details", choices.details)
      .Add("merge", choices.MergeEnabled() ? 1 : 0)
      .Print();
  for (const qv::MergeCandidate& candidate : choices.candidates) {
    qvdiag::FieldLine("candidate")
        .Add("id", candidate.id)
        .Add("flags", candidate.flags)
        .Add("caption", candidate.caption)
        .Add("text", candidate.text)
        .Print();
  }
  return 0;
}

}  // namespace

QVDIAG_COMMAND("user-apply",
               "DB NAME [--policy allow|deny] [--set CONTROL=VALUE]... [--domain ID | --lock 0|1 | --delete | --merge NAME]", UserApply);
QVDIAG_COMMAND("user-assign", "DB NAME [--policy allow|deny] (--monitors|--responses) --ids 1,2 [--pairs M:R,...]", UserAssign);
QVDIAG_COMMAND("merge-candidates", "DB (NAME | --domain ID)", MergeCandidatesCommand);
