// qvdiag device-edit: the device information window's editing without a
// window. The console's settings object mounts the database, the window's
// rules (console/information) load the device's editable pages, take the
// given controls by their form names and run one command: Apply, a device
// type, a domain, the domain lock, Delete, Merge or the monitor choice
// (with the responses and the pairings kept beside them). Every record sent is
// printed with its answer, then the login, warranty and value labels and
// the status text the window would show.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/records/device_type.h"
#include "common/records/engine_data_store.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/console_services.h"
#include "console/information/node_commits.h"
#include "console/information/device_information.h"
#include "console/information/device_management.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/device_settings.h"
#include "console/lists/client_list_settings.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/node_edit_support.h"

namespace {

using qvdiag::ConfirmingMessages;
using qvdiag::IdList;
using qvdiag::ResultText;

int DeviceEdit(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string sender, type, domain, lock, merge;
  const bool hasSender = reader.TakeOption("--sender", sender);
  const std::string policy = qvdiag::TakePolicy(reader);
  const bool apply = reader.TakeFlag("--apply");
  const bool hasType = reader.TakeOption("--type", type);
  const bool hasDomain = reader.TakeOption("--domain", domain);
  const bool hasLock = reader.TakeOption("--lock", lock);
  const bool remove = reader.TakeFlag("--delete");
  const bool hasMerge = reader.TakeOption("--merge", merge);
  std::string monitorIds, responseIds, pairs;
  const bool hasMonitors = reader.TakeOption("--monitors", monitorIds);
  const bool hasResponses = reader.TakeOption("--responses", responseIds);
  const bool hasPairs = reader.TakeOption("--pairs", pairs);
  const int commands = (apply ? 1 : 0) + (hasType ? 1 : 0) + (hasDomain ? 1 : 0) + (hasLock ? 1 : 0) + (remove ? 1 : 0) +
                       (hasMerge ? 1 : 0) + (hasMonitors ? 1 : 0);
  if (commands != 1) {
    throw qvdiag::UsageError{"give one of --apply, --type, --domain, --lock, --delete, --merge, --monitors"};
  }
  if (hasResponses && !hasMonitors) throw qvdiag::UsageError{"--responses goes with --monitors"};
  if (hasPairs && !hasResponses) throw qvdiag::UsageError{"--pairs goes with --responses"};
  const std::vector<uint16_t> pairList = hasPairs ? qvdiag::PairList(pairs) : std::vector<uint16_t>{};
  if (hasLock && lock != "0" && lock != "1") throw qvdiag::UsageError{"--lock takes 0 or 1"};
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  std::vector<std::pair<std::string, std::string>> controls;
  while (reader.HasPositional()) {
    const std::string control = reader.Positional("CONTROL=VALUE");
    const std::size_t equals = control.find('=');
    if (equals == std::string::npos || equals == 0) throw qvdiag::UsageError{"controls are CONTROL=VALUE: " + control};
    controls.emplace_back(control.substr(0, equals), control.substr(equals + 1));
  }
  reader.Done();

  // The service settings of the database come from the registry, as in
  // the console: without them no change is allowed.
  qv::InstallRegistrySettings();
  qvdiag::ConsoleFront front;
  if (!front.Mount("device-edit", path)) return 1;
  if (hasSender) front.Model().senderName = sender;
  qvdiag::ApplyPolicy(front.Model(), policy);
  const qv::DynamicData* node = front.Node("device-edit", name, false);
  if (node == nullptr) return 1;
  qv::DeviceInformation window(front.Settings());
  if (!window.Load(node->recordId)) return 1;
  ConfirmingMessages messages;
  qv::NodeCommits commits(window, &messages);
  qvdiag::PrintCommits(commits);
  qv::DeviceSettings pages(window, commits);
  qv::DeviceSettingsForm form;
  pages.Load(form);
  for (const auto& [control, value] : controls) {
    if (!qv::SetDeviceFormControl(form, control, value)) {
      throw qvdiag::UsageError{"no control " + control + " takes " + value};
    }
  }

  std::string status;
  bool failed = false;
  if (apply) {
    const qv::DeviceApplyOutcome outcome = pages.Apply(form);
    if (!outcome.applied) {
      std::cerr << "qvdiag device-edit: changes are denied on this console (mount state "
                << front.Settings().Mount().StateCode() << ", restricted " << front.Model().IsRestrictedClient() << ")\n";
      return 1;
    }
    status = outcome.status;
    failed = !outcome.written;
    pages.Load(form);
  } else {
    qv::NodeEditResult result = qv::NodeEditResult::kNothing;
    if (hasType) {
      const int code = static_cast<int>(qvdiag::ParseInteger(type, "--type"));
      result = commits.ChangeDeviceType(code, qv::DeviceTypeName(code));
    } else if (hasDomain) {
      result = commits.ChangeDomain(static_cast<int16_t>(qvdiag::ParseInteger(domain, "--domain")));
    } else if (hasLock) {
      result = commits.LockToDomain(lock == "1");
    } else if (remove) {
      result = commits.Delete();
    } else if (hasMonitors) {
      // The selection dialog answers with the ids given: monitors, then
      // responses when given, with the pairings kept beside them.
      const auto chooser = [](const std::string& text, std::vector<uint16_t> kept) {
        return [ids = IdList(text), kept](const qv::SelectionRequest&) {
          return std::optional<qv::SelectionAnswer>(qv::SelectionAnswer{ids, kept});
        };
      };
      result = qv::EditMonitors(commits, false, chooser(monitorIds, {}));
      if (hasResponses && result == qv::NodeEditResult::kCommitted) {
        result = qv::EditMonitors(commits, true, chooser(responseIds, pairList));
      }
    } else {
      const auto other = static_cast<uint32_t>(qvdiag::ParseInteger(merge, "--merge"));
      result = commits.Merge([other](uint32_t) { return std::optional<uint32_t>(other); });
    }
    qvdiag::FieldLine().Add("window", ResultText(result)).Print();
    status = commits.StatusText();
    failed = result == qv::NodeEditResult::kFailed;
  }
  const qv::ClientListSettings listSettings(front.Settings());
  const qv::ManagementLabels labels = qv::ManagementLabelsOf(form, qv::DateTime::Now(), listSettings.CurrencyText());
  qvdiag::FieldLine()
      .Add("RealLogin", pages.ConnectLoginText(form))
      .Add("Warranty", labels.warranty)
      .Add("CurrentValue", labels.currentValue)
      .Add("status", status)
      .Print();
  return failed ? 1 : 0;
}

}  // namespace

QVDIAG_COMMAND("device-edit",
               "DB NAME [--sender S] [--policy allow|deny] [CONTROL=VALUE]... (--apply | --type N | --domain ID | --lock 0|1 | --delete | "
               "--merge ID | --monitors IDS [--responses IDS [--pairs M:R,...]])",
               DeviceEdit);
