// qvdiag domain-tree and domain-apply: the domains window's tree and its
// changes without a window. The console's settings object mounts the
// database on its own mount thread; the window's rules (console/domains)
// fill the tree and write the commits into the database's commit file,
// which `qvdiag commit-list --decode` shows and `qvdiag commit-apply`
// applies.
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/base/comma_text.h"
#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/domains/domain_information.h"
#include "console/domains/domain_tree.h"
#include "console/framework/row_tree.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::ConsoleFront;

int16_t ParseDomainId(const std::string& text, const char* what) {
  const long long id = qvdiag::ParseInteger(text, what);
  if (id < -32768 || id > 32767) throw qvdiag::UsageError{std::string(what) + " must be a 16-bit domain id"};
  return static_cast<int16_t>(id);
}

int DomainTree(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string maskText, selectText;
  const uint32_t mask = reader.TakeOption("--mask", maskText)
                            ? static_cast<uint32_t>(qvdiag::ParseInteger(maskText, "--mask"))
                            : qv::kDomainFilterInitial;
  const int16_t select = reader.TakeOption("--select", selectText) ? ParseDomainId(selectText, "--select") : 0;
  const std::string path = reader.Positional("DB");
  reader.Done();

  ConsoleFront front;
  if (!front.Mount("domain-tree", path)) return 1;
  qv::RowTree tree;
  const qv::DomainTreeFill fill = qv::FillDomainTree(tree, front.Model(), mask, select);
  for (const auto row : tree.AllRows()) {
    const qv::TreeRowRecord& record = *tree.Row(row);
    const bool group = qv::IsDomainGroupNode(record.id);
    qvdiag::FieldLine line;
    line.Add("depth", static_cast<long long>(tree.Level(row)))
        .Add("id", group ? qvdiag::HexText(static_cast<unsigned>(record.id), 5)
                         : std::to_string(qv::DomainIdOfNode(record.id)))
        .Add("flags", qvdiag::HexText(record.flags, 4))
        .Add("caption", record.caption);
    line.Print();
  }
  qvdiag::FieldLine summary;
  summary.Add("groupbox", fill.caption).Add("selected", fill.selected ? std::to_string(fill.selectedId) : "none");
  summary.Print();
  return 0;
}

// The form members by the record's field names.
bool SetControl(qv::DomainSettingsForm& form, const std::string& name, const std::string& value) {
  const long long n = qvdiag::ParseInteger(value, name);
  const auto u16 = static_cast<uint16_t>(n);
  const bool on = n != 0;
  const std::map<std::string, std::function<void()>> controls = {
      {"loginId", [&] { form.login = static_cast<int32_t>(n); }},
      {"ignore", [&] { form.ignoreState = static_cast<int>(n); }},
      {"scanInterval", [&] { form.scanEveryCycle = n == 0; form.scanInterval = u16; }},
      {"ping", [&] { form.pingWhenNotScanned = on; }},
      {"directory", [&] { form.directoryEnabled = on; }},
      {"syncInterval", [&] { form.syncInterval = u16; }},
      {"autoObsolete", [&] { form.autoObsolete = on; }},
      {"forceSync", [&] { form.forceSync = on; }},
      {"obsoleteDays", [&] { form.obsoleteDays = u16; }},
      {"logins", [&] { form.logins = u16; }},
      {"inheritMonitors", [&] { form.inheritMonitors = on; }},
      {"inheritResponses", [&] { form.inheritResponses = on; }},
      {"wmi", [&] { form.wmi = on; }},
      {"snmp", [&] { form.snmp = on; }},
      {"ldap", [&] { form.ldap = on; }},
      {"warnServerOffline", [&] { form.warnServerOffline = on; }},
      {"notifyNewDevice", [&] { form.notifyNewDevice = on; }},
      {"userInformation", [&] { form.userInformation = on; }},
      {"notifyNewUser", [&] { form.notifyNewUser = on; }},
      {"warnLocalUserLogin", [&] { form.warnLocalUserLogin = on; }},
      {"audit", [&] { form.auditEnabled = on; }},
      {"spreadMinutes", [&] { form.spread = u16; }},
      {"serverAuditInterval", [&] { form.serverInterval = u16; }},
      {"auditInterval", [&] { form.interval = u16; }},
      {"serverAuditSelection", [&] { form.serverItems = u16; }},
      {"auditSelection", [&] { form.items = u16; }},
  };
  const auto found = controls.find(name);
  if (found == controls.end()) return false;
  found->second();
  return true;
}

std::vector<int16_t> ParseIds(const std::string& text, const char* what) {
  std::vector<int16_t> ids;
  for (const std::string& item : qv::ParseCommaText(text)) ids.push_back(ParseDomainId(item, what));
  return ids;
}

int DomainApply(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string domainText, monitorsText, responsesText, pairsText, mergeText;
  if (!reader.TakeOption("--domain", domainText)) throw qvdiag::UsageError{"--domain ID is required"};
  const int16_t domain = ParseDomainId(domainText, "--domain");
  const std::vector<std::string> sets = reader.TakeAll("--set");
  const bool monitors = reader.TakeOption("--monitors", monitorsText);
  const bool responses = reader.TakeOption("--responses", responsesText);
  const bool pairs = reader.TakeOption("--pairs", pairsText);
  const bool remove = reader.TakeFlag("--delete");
  const bool merge = reader.TakeOption("--merge", mergeText);
  // A test database's console: commits allowed whatever its write-access
  // list says.
  const bool allow = reader.TakeFlag("--allow");
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (remove && merge) throw qvdiag::UsageError{"--delete and --merge exclude each other"};
  if (pairs && !responses) throw qvdiag::UsageError{"--pairs goes with --responses"};

  ConsoleFront front;
  if (!front.Mount("domain-apply", path)) return 1;
  if (allow) front.Model().store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  qv::DomainInformation window(front.Settings());
  if (!window.Select(domain)) {
    std::cerr << "qvdiag domain-apply: no domain " << domain << "\n";
    return 1;
  }
  window.onCommit = [](std::string_view kind, std::size_t length, int result) {
    qvdiag::FieldLine line("commit");
    line.Add("kind", kind).Add("n", static_cast<long long>(length)).Add("result", static_cast<long long>(result));
    line.Print();
  };
  std::vector<qv::DomainChange> changes;
  if (!sets.empty()) {
    const qv::DomainSettingsForm shown = window.LoadForm(nullptr);
    qv::DomainSettingsForm form = shown;
    for (const std::string& set : sets) {
      const auto equals = set.find('=');
      if (equals == std::string::npos) throw qvdiag::UsageError{"--set wants CONTROL=VALUE: " + set};
      const std::string name = set.substr(0, equals);
      const std::string value = set.substr(equals + 1);
      if (name == "suffix") {
        form.suffix = value;
      } else if (!SetControl(form, name, value)) {
        throw qvdiag::UsageError{"unknown control " + name};
      }
    }
    // As the window applies: only the controls given are written.
    changes.push_back(window.Apply(form, &shown));
  }
  if (monitors) changes.push_back(window.Assign(false, {ParseIds(monitorsText, "--monitors"), {}}));
  if (responses) {
    qv::MonitorChoice choice{ParseIds(responsesText, "--responses"), {}};
    for (const std::string& pair : qv::ParseCommaText(pairsText)) {
      const auto colon = pair.find(':');
      if (colon == std::string::npos) throw qvdiag::UsageError{"--pairs wants M:R,...: " + pair};
      choice.pairs.emplace_back(static_cast<uint16_t>(ParseDomainId(pair.substr(0, colon), "--pairs")),
                                static_cast<uint16_t>(ParseDomainId(pair.substr(colon + 1), "--pairs")));
    }
    changes.push_back(window.Assign(true, choice));
  }
  if (remove) changes.push_back(window.Delete());
  if (merge) changes.push_back(window.Merge(ParseDomainId(mergeText, "--merge")));
  int result = 0;
  std::string message;
  for (const qv::DomainChange& change : changes) {
    result = change.result;
    message = change.message;
    if (!change.Done()) break;
  }
  qvdiag::FieldLine line;
  line.Add("result", static_cast<long long>(result));
  if (!message.empty()) line.Add("message", message);
  line.Print();
  return result > 0 || changes.empty() ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("domain-tree", "DB [--mask N] [--select ID]", DomainTree);
QVDIAG_COMMAND("domain-apply",
               "DB --domain ID [--set CONTROL=VALUE]... [--monitors IDS] [--responses IDS [--pairs M:R,...]] "
               "[--delete | --merge ID] [--allow]",
               DomainApply);
