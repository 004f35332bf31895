// qvdiag commands of the console's tool windows, driven without windows
// through their rules (console/tools) over a database mounted by the
// console's settings object:
//   notifications, notification-ignore   the notification centre's list
//   notification-setup                   its Setup page (targets, masks)
//   notification-settings                its two service-setting pages
//   port-names, port-edit                the TCP port editor
//   smtp-test                            the SMTP test window's job
//   wol-packet, wol, wol-targets         the network tools' Wake-on-LAN
//   ping-scan                            the ping and port-scan window's run
//   snmp-browse, wmi-browse              the browsers' runs
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/port_mappings.h"
#include "common/settings/registry_server.h"
#include "common/settings/registry_settings_adapter.h"
#include "common/settings/smtp_transport_settings.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/row_tree.h"
#include "console/tools/change_refusals.h"
#include "console/tools/notification_centre.h"
#include "console/tools/port_name_editor.h"
#include "console/tools/service_settings_access.h"
#include "console/tools/smtp_test.h"
#include "common/base/fixed_text.h"
#include "common/base/mac_address.h"
#include "common/base/wmi_namespace.h"
#include "common/connectors/batch_query.h"
#include "common/connectors/wake_on_lan.h"
#include "console/tools/browse_results.h"
#include "console/tools/net_tools.h"
#include "console/tools/ping_scan_results.h"
#include "console/tools/tool_rows.h"
#include "common/connectors/job_status_text.h"
#include "common/records/dynamic_data.h"
#include "tools/qvdiag/batch_runner.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/node_edit_support.h"

namespace {

using qvdiag::ArgReader;
using qvdiag::CommaList;
using qvdiag::ConsoleFront;
using qvdiag::FieldLine;

// Line breaks as "|", carriage returns dropped.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += '|';
    } else if (c != '\r') {
      line += c;
    }
  }
  return line;
}

qv::NotificationFilter FilterFrom(ArgReader& reader) {
  qv::NotificationFilter filter;
  filter.showIgnored = reader.TakeFlag("--show-ignored");
  std::string hide;
  if (reader.TakeOption("--hide", hide)) {
    std::stringstream list(hide);
    for (std::string word; std::getline(list, word, ',');) {
      if (word == "ok") {
        filter.ok = false;
      } else if (word == "system") {
        filter.system = false;
      } else if (word == "info") {
        filter.info = false;
      } else {
        throw qvdiag::UsageError{"--hide takes ok, system and info: " + word};
      }
    }
  }
  return filter;
}

int Notifications(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const qv::NotificationFilter filter = FilterFrom(reader);
  reader.Done();
  ConsoleFront front;
  if (!front.Mount("notifications", path)) return 1;
  qv::RowTree tree;
  qv::NotificationList list;
  const qv::NotificationCounts counts = list.Fill(front.Model(), tree, filter);
  FieldLine()
      .Add("panel0", qv::NotificationList::CountText(counts))
      .Add("panel1", qv::NotificationList::IgnoredText(counts))
      .Print();
  for (qv::TreeRowTree::RowId row : tree.Children(qv::TreeRowTree::kNoRow)) {
    const qv::TreeRowRecord* record = tree.Row(row);
    FieldLine().Add("source", record->caption).Add("information", OneLine(record->secondText)).Print();
  }
  return 0;
}

int NotificationIgnore(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const long long index = qvdiag::ParseInteger(reader.Positional("N"), "N");
  const bool clear = reader.TakeFlag("--clear");
  reader.Done();
  ConsoleFront front;
  if (!front.Mount("notification-ignore", path)) return 1;
  qv::RowTree tree;
  qv::NotificationList list;
  qv::NotificationFilter all;
  all.showIgnored = true;
  list.Fill(front.Model(), tree, all);
  const auto rows = tree.Children(qv::TreeRowTree::kNoRow);
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) {
    std::cerr << "qvdiag notification-ignore: no notification " << index << "\n";
    return 1;
  }
  qv::EventObject* event = list.EventOfRow(front.Model(), tree.Row(rows[static_cast<size_t>(index)]));
  const int result = qv::SetIgnoreMark(front.Settings(), *event, !clear);
  FieldLine().Add("result", result).Add("state", event->HasFlag(qv::kEventFlagHandled) ? 1 : 0).Print();
  const std::string refused = qv::TakeCommitRefusalText(front.Settings(), result);
  if (!refused.empty()) FieldLine().Add("refused", refused).Print();
  return 0;
}

// ROWS: letters of NotificationRows (D U M S O T); the column's boxes become
// exactly those rows.
void SetColumn(qv::NotificationTargets& targets, int column, const std::string& rows) {
  for (int row = 0; row < qv::kNotificationRows; ++row) {
    const char letter = qv::NotificationRows()[static_cast<size_t>(row)].letter;
    targets.boxes[static_cast<size_t>(column)][static_cast<size_t>(row)] = rows.find(letter) != std::string::npos;
  }
  for (char c : rows) {
    bool known = false;
    for (const qv::NotificationRow& row : qv::NotificationRows()) known = known || row.letter == c;
    if (!known) throw qvdiag::UsageError{std::string("unknown row letter: ") + c};
  }
}

int NotificationSetup(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  std::string enable;
  const bool haveEnable = reader.TakeOption("--enable", enable);
  std::string columns[qv::kNotificationColumns];
  bool given[qv::kNotificationColumns] = {reader.TakeOption("--info", columns[0]),
                                          reader.TakeOption("--file", columns[1]),
                                          reader.TakeOption("--mail", columns[2])};
  const bool apply = reader.TakeFlag("--apply");
  reader.Done();
  if (haveEnable && enable != "0" && enable != "1") throw qvdiag::UsageError{"--enable takes 0 or 1"};
  ConsoleFront front;
  if (!front.Mount("notification-setup", path)) return 1;
  qv::EngineDataStore& store = front.Model().store;
  qv::NotificationTargets targets = qv::LoadTargets(store);
  if (haveEnable) targets.enabled = enable == "1";
  for (int column = 0; column < qv::kNotificationColumns; ++column) {
    if (given[column]) SetColumn(targets, column, columns[column]);
  }
  std::optional<int> commit;
  if (apply) {
    const qv::EngineDataStore before = store;
    qv::ApplyTargets(store, targets);
    commit = qv::CommitEngineSection(front.Settings(), before);
    targets = qv::LoadTargets(store);
  }
  FieldLine().Add("enabled", targets.enabled ? 1 : 0).Print();
  for (int row = 0; row < qv::kNotificationRows; ++row) {
    const auto box = [&](int column) {
      return targets.boxes[static_cast<size_t>(column)][static_cast<size_t>(row)] ? 1 : 0;
    };
    FieldLine()
        .Add("row", qv::NotificationRows()[static_cast<size_t>(row)].caption)
        .Add("info", box(0))
        .Add("file", box(1))
        .Add("mail", box(2))
        .Print();
  }
  FieldLine("words")
      .Add("info", qvdiag::HexText(store.informationLogTargets, 8))
      .Add("file", qvdiag::HexText(store.eventFileTargets, 8))
      .Add("mail", qvdiag::HexText(store.mailTargets, 8))
      .Print();
  if (commit) {
    FieldLine().Add("commit", *commit).Print();
    const std::string refused = qv::TakeCommitRefusalText(front.Settings(), *commit);
    if (!refused.empty()) FieldLine().Add("refused", refused).Print();
  } else {
    FieldLine().Add("commit", "none").Print();
  }
  return 0;
}

// "N" megabytes or "off".
std::optional<int> Megabytes(const std::string& text, const char* option) {
  if (text == "off") return std::nullopt;
  const long long value = qvdiag::ParseInteger(text, option);
  if (value < 0 || value > 1024) throw qvdiag::UsageError{std::string(option) + " runs from 0 to 1024"};
  return static_cast<int>(value);
}

int NotificationSettings(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  std::string service;
  std::string event;
  std::string forward;
  const bool haveService = reader.TakeOption("--service-mb", service);
  const bool haveEvent = reader.TakeOption("--event-mb", event);
  const bool haveForward = reader.TakeOption("--forward", forward);
  const bool apply = reader.TakeFlag("--apply");
  const std::string policy = qvdiag::TakePolicy(reader);
  reader.Done();
  // A forwarding text the engine cannot mail to is refused as the window
  // refuses it: nothing of the call is applied.
  if (const std::string refused = haveForward ? qv::MailForwardingRefusal(forward) : ""; !refused.empty()) {
    FieldLine().Add("refused", refused).Print();
    return 1;
  }
  // The service settings are the registry's, as in the console: without
  // them the pages had nothing to write to.
  qv::InstallRegistrySettings();
  ConsoleFront front;
  if (!front.Mount("notification-settings", path)) return 1;
  qvdiag::ApplyPolicy(front.Model(), policy);
  qv::RegistryServer* server = qv::ServiceSettingsServer(front.Settings());
  qv::ServiceSettings local;
  qv::ServiceSettings& values = server != nullptr ? server->Settings() : local;
  qv::SystemThresholds thresholds;
  qv::LoadThresholds(values, thresholds);
  if (haveService) {
    const std::optional<int> mb = Megabytes(service, "--service-mb");
    thresholds.serviceLog = mb.has_value();
    if (mb) thresholds.serviceMb = *mb;
  }
  if (haveEvent) {
    const std::optional<int> mb = Megabytes(event, "--event-mb");
    thresholds.eventLog = mb.has_value();
    if (mb) thresholds.eventMb = *mb;
  }
  qv::ApplyThresholds(values, thresholds);
  if (haveForward) values.smtpNoticeRetr = forward;
  FieldLine()
      .Add("service", thresholds.serviceLog ? std::to_string(thresholds.serviceMb) : std::string("off"))
      .Add("event", thresholds.eventLog ? std::to_string(thresholds.eventMb) : std::string("off"))
      .Add("warningLogSize", values.warningLogSize)
      .Add("warningEventSize", values.warningEventSize)
      .Print();
  FieldLine().Add("forward", values.smtpNoticeRetr).Print();
  FieldLine().Add("server", qv::MailServerText(values)).Print();
  if (apply) {
    const qv::SettingsWrite write = qv::WriteServiceSettings(front.Settings());
    FieldLine line;
    if (write.attempted) {
      line.Add("write", write.code);
    } else {
      line.Add("write", "skipped");
    }
    if (!write.text.empty()) line.Add("reason", write.text);
    line.Print();
  }
  return 0;
}

int PortNames(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  reader.Done();
  ConsoleFront front;
  if (!front.Mount("port-names", path)) return 1;
  qv::RowTree tree;
  qv::PortNameList list;
  int count = 0;
  list.Fill(front.Model(), tree, "", &count);
  FieldLine().Add("count", count).Print();
  for (const qv::PortMappingEntry& entry : list.Entries()) {
    FieldLine()
        .Add("port", entry.key)
        .Add("name", entry.name)
        .Add("locked", entry.locked ? 1 : 0)
        .Add("online", entry.definedOnline ? 1 : 0)
        .Print();
  }
  return 0;
}

int PortEdit(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  std::string text;
  std::string mode;
  long long port = 0;
  for (const char* option : {"--new", "--port", "--delete"}) {
    if (!reader.TakeOption(option, text)) continue;
    if (!mode.empty()) throw qvdiag::UsageError{"one of --new, --port and --delete"};
    mode = option;
    port = qvdiag::ParseInteger(text, option);
  }
  if (mode.empty()) throw qvdiag::UsageError{"one of --new, --port and --delete is required"};
  std::string name;
  const bool haveName = reader.TakeOption("--name", name);
  const bool locked = reader.TakeFlag("--locked");
  reader.Done();
  ConsoleFront front;
  if (!front.Mount("port-edit", path)) return 1;
  qv::EngineData& model = front.Model();
  qv::RowTree tree;
  qv::PortNameList list;
  list.Fill(model, tree, "", nullptr);
  std::vector<std::uint32_t> listed;
  for (const qv::PortMappingEntry& entry : list.Entries()) listed.push_back(entry.key);

  qv::PortMappingEntry entry;
  if (mode != "--new") {
    const qv::PortMappings* table = model.PortTable(0);
    entry = table != nullptr ? table->FindKey(static_cast<std::uint32_t>(port)) : qv::PortMappingEntry{};
    if (entry.key == 0) {
      std::cerr << "qvdiag port-edit: no port " << port << "\n";
      return 1;
    }
  }
  qv::PortChange change;
  if (mode == "--delete") {
    FieldLine line;
    line.Add("dialog", "ok");
    change = qv::SavePortEntry(model, {static_cast<std::uint32_t>(port), "", false, false});
    line.Add("add", change.add).Add("commit", change.committed ? std::to_string(change.commit) : "none").Print();
  } else {
    const qv::PortDialogInput input{static_cast<std::uint32_t>(port), haveName ? name : entry.name, locked};
    const qv::PortDialogVerdict verdict = qv::CheckPortSave(entry, input, listed);
    FieldLine line;
    line.Add("dialog", qv::PortDialogWord(verdict));
    if (verdict == qv::PortDialogVerdict::kOk) {
      change = qv::SavePortEntry(model, qv::SavedPortEntry(entry, input));
      line.Add("add", change.add).Add("commit", change.committed ? std::to_string(change.commit) : "none");
    }
    line.Print();
  }
  if (!change.refusal.empty()) FieldLine().Add("refused", change.refusal).Print();
  return 0;
}

int SmtpTest(const qvdiag::Args& args) {
  ArgReader reader(args);
  qv::SmtpTestJob job;
  std::string text;
  if (!reader.TakeOption("--host", job.settings.host)) throw qvdiag::UsageError{"--host is required"};
  if (!reader.TakeOption("--port", text)) throw qvdiag::UsageError{"--port is required"};
  job.settings.port = static_cast<int>(qvdiag::ParseInteger(text, "--port"));
  if (!reader.TakeOption("--from", job.settings.senderAddress)) throw qvdiag::UsageError{"--from is required"};
  if (!reader.TakeOption("--to", job.receiver)) throw qvdiag::UsageError{"--to is required"};
  if (!reader.TakeOption("--subject", job.subject)) throw qvdiag::UsageError{"--subject is required"};
  reader.TakeOption("--sender-name", job.settings.senderName);
  reader.TakeOption("--body", job.body);
  job.html = reader.TakeFlag("--html");
  std::string path;
  const bool haveDb = reader.TakeOption("--db", path);
  if (reader.TakeOption("--login", text)) job.settings.loginId = static_cast<int>(qvdiag::ParseInteger(text, "--login"));
  reader.Done();
  ConsoleFront front;
  if (haveDb) {
    if (!front.Mount("smtp-test", path)) return 1;
    job.login = qv::ResolveMailLogin(&front.Model(), job.settings.loginId);
    if (const qv::RegistryServer* server = qv::ServiceSettingsServer(front.Settings())) {
      job.transport = qv::SmtpTransportSettingsFrom(server->Settings());
    }
  }
  for (const std::string& line : qv::SmtpTestMemo(job.settings, job.login)) FieldLine().Add("setup", line).Print();
  const std::string refusal = qv::SmtpTestInputError(job.receiver, job.subject);
  if (!refusal.empty()) {
    FieldLine().Add("refused", refusal).Print();
    return 1;
  }
  const qv::SmtpTestResult result = qv::RunSmtpTest(job);
  FieldLine().Add("result", result.lines.front()).Print();
  for (std::size_t i = 2; i < result.lines.size(); ++i) FieldLine().Add("transcript", result.lines[i]).Print();
  return result.code < 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Network tools, ping and port scan, browsers.

void PrintOutput(const qv::NetToolOutput& out) {
  for (const std::string& line : out.log) FieldLine().Add("log", OneLine(line)).Print();
  for (const std::string& line : out.report) {
    if (!OneLine(line).empty() && OneLine(line) != "|") FieldLine().Add("report", OneLine(line)).Print();
  }
}

int WolPacket(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string text = reader.Positional("MAC");
  reader.Done();
  const int64_t mac = qv::SystemTools::ParseMac(text);
  if (mac <= 0) throw qvdiag::UsageError{"not a MAC address: " + text};
  const qv::WakePacket packet = qv::WakeOnLanPacket(mac);
  std::string head;
  for (size_t i = 0; i < 12; ++i) head += qvdiag::HexText(packet[i], 2).substr(2);
  size_t repeats = 0;
  for (size_t r = 0; r < qv::kWakeMacRepeats; ++r) {
    repeats += std::equal(packet.begin() + 6, packet.begin() + 12, packet.begin() + 6 + static_cast<long>(r * 6));
  }
  const auto zeros = static_cast<size_t>(std::count(packet.begin() + 102, packet.end(), 0));
  FieldLine().Add("len", packet.size()).Add("head", head).Add("repeats", repeats).Add("zeros", zeros).Print();
  return 0;
}

int Wol(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::vector<std::string> macs = CommaList(reader.Positional("MAC[,MAC]"));
  std::string to;
  if (!reader.TakeOption("--to", to)) throw qvdiag::UsageError{"--to ADDR:PORT is required"};
  std::string repeatText = "1";
  reader.TakeOption("--repeat", repeatText);
  reader.Done();
  const size_t colon = to.rfind(':');
  if (colon == std::string::npos) throw qvdiag::UsageError{"--to takes ADDR:PORT"};
  const long long port = qvdiag::ParseInteger(to.substr(colon + 1), "--to's port");
  const long long repeat = qvdiag::ParseInteger(repeatText, "--repeat");
  if (port < 0 || port > 65535 || repeat < 1 || repeat > 99) throw qvdiag::UsageError{"port 0..65535, repeat 1..99"};
  const std::string address = to.substr(0, colon);
  qv::WakeOnLanSender sender;
  std::vector<std::pair<std::string, qv::WakeSendResult>> sent;
  const qv::NetToolOutput out =
      qv::RunWakeOnLan(macs, address, static_cast<uint16_t>(port), static_cast<int>(repeat), sender, &sent);
  for (const auto& [label, result] : sent) {
    FieldLine().Add("target", label).Add("sends", result.sends).Add("bytes", result.bytes).Print();
  }
  PrintOutput(out);
  return out.errors == 0 ? 0 : 1;
}

int WolTargets(const qvdiag::Args& args) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const std::string text = reader.Positional("TEXT");
  reader.Done();
  ConsoleFront front;
  if (!front.Mount("wol-targets", path)) return 1;
  qv::ClientSetupData& settings = front.Settings();
  std::vector<std::string> lines;
  const qv::NetToolOutput out = qv::ResolveWakeTargets(
      &front.Model(), [&settings](const qv::DynamicData& d) { return static_cast<int64_t>(settings.GetDeviceMAC(&d)); },
      text, settings.workstationName, lines);
  for (const std::string& line : lines) FieldLine().Add("line", line).Print();
  PrintOutput(out);
  return 0;
}

int PingScan(const qvdiag::Args& args) {
  ArgReader reader(args);
  std::string path;
  const bool hasDb = reader.TakeOption("--db", path);
  std::string targets;
  if (!reader.TakeOption("--targets", targets)) throw qvdiag::UsageError{"--targets is required"};
  const bool ping = reader.TakeFlag("--ping");
  std::string range;
  std::string ports;
  const bool hasRange = reader.TakeOption("--range", range);
  const bool hasPorts = reader.TakeOption("--ports", ports);
  if (ping + hasRange + hasPorts != 1) throw qvdiag::UsageError{"one of --ping, --range A-B and --ports LIST"};
  const auto number = [&reader](const char* name, long long fallback, long long low, long long high) {
    std::string text;
    if (!reader.TakeOption(name, text)) return fallback;
    const long long value = qvdiag::ParseInteger(text, name);
    if (value < low || value > high) throw qvdiag::UsageError{std::string(name) + " is out of range"};
    return value;
  };
  const long long passes = number("--passes", 1, 1, 99);
  const long long timeout = number("--timeout", 1000, 100, 65536);
  const long long ttl = number("--ttl", 255, 0, 65536);
  const long long size = number("--size", 32, 0, 65536);
  reader.Done();
  ConsoleFront front;
  if (hasDb && !front.Mount("ping-scan", path)) return 1;
  qv::PortItems labels;
  if (hasDb) labels.AddTable(front.Model().PortTable(0));
  qv::BatchQuery job;
  job.Targets = CommaList(targets);
  if (ping) {
    job.ProbeList = qv::PingProbeList(static_cast<uint32_t>(timeout), static_cast<uint32_t>(ttl),
                                      static_cast<uint32_t>(size));
  } else if (hasRange) {
    const size_t dash = range.find('-');
    if (dash == std::string::npos) throw qvdiag::UsageError{"--range takes A-B"};
    const long long from = qvdiag::ParseInteger(range.substr(0, dash), "--range");
    const long long to = qvdiag::ParseInteger(range.substr(dash + 1), "--range");
    if (from < qv::kFirstPort || to < qv::kFirstPort || from > 65535 || to > 65535) {
      throw qvdiag::UsageError{"--range takes ports 1..65535"};
    }
    job.ProbeList = qv::PortRangeProbeList(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
  } else {
    std::vector<uint32_t> list;
    for (const std::string& port : CommaList(ports)) {
      list.push_back(static_cast<uint32_t>(qvdiag::ParseInteger(port, "--ports")));
    }
    job.ProbeList = qv::PortListProbeList(list);
  }
  qv::PingScanResults results;
  results.Start(ping, job.Targets, job.ProbeList, &labels);
  qv::EngineData* model = hasDb ? &front.Model() : nullptr;
  for (int pass = 1; pass <= passes; ++pass) {
    if (pass > 1) std::this_thread::sleep_for(std::chrono::seconds(2));  // passes start two seconds apart
    qvdiag::RunBatchJob(qv::kJobProbe, job, model);
    if (qv::JobEndedWithoutFinish(job)) break;
    results.ShowResults(job, pass, qv::DateTime::Now());
  }
  qv::RowTree tree;
  results.Render(tree);
  for (const std::string& line : qv::ToolRowLines(tree)) qvdiag::PrintTextLine(line);
  FieldLine().Add("status", qv::JobEndedWithoutFinish(job) ? qv::JobStatusText(job.JobStatus) : "Complete").Print();
  return qv::JobEndedWithoutFinish(job) ? 1 : 0;
}

int PrintBrowse(qv::BatchQuery& job, int32_t kind, qv::EngineData* model) {
  qv::BrowseResults results;
  results.Start(job.Targets, kind == qv::kJobWql);
  qvdiag::RunBatchJob(kind, job, model);
  if (kind == qv::kJobWql) {
    results.ShowWmi(job, nullptr, qv::Utf16ToUtf8(job.QueryText));
    std::string columns;
    for (const std::string& column : results.Columns()) columns += (columns.empty() ? "" : "|") + column;
    FieldLine().Add("columns", columns).Print();
  } else {
    results.ShowSnmp(job, nullptr);
  }
  qv::RowTree tree;
  results.Render(tree);
  for (const std::string& line : qv::ToolRowLines(tree)) qvdiag::PrintTextLine(line);
  FieldLine().Add("summary", results.SummaryText()).Print();
  const std::string log = qv::Utf16ToUtf8(job.ConnectionLog);
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) FieldLine().Add("log", line).Print();
    start = end + 1;
  }
  return job.JobStatus == qv::kJobFinished ? 0 : 1;
}

int SnmpBrowse(const qvdiag::Args& args) {
  ArgReader reader(args);
  std::string path;
  const bool hasDb = reader.TakeOption("--db", path);
  std::string targets;
  std::string oid;
  std::string community = "public";
  if (!reader.TakeOption("--targets", targets)) throw qvdiag::UsageError{"--targets is required"};
  if (!reader.TakeOption("--oid", oid)) throw qvdiag::UsageError{"--oid is required"};
  reader.TakeOption("--community", community);
  reader.Done();
  // With a database, "Use device security" as the browser starts: a
  // device's own SNMP login lends its community.
  ConsoleFront front;
  if (hasDb && !front.Mount("snmp-browse", path)) return 1;
  qv::BatchQuery job;
  job.Targets = CommaList(targets);
  job.UseDeviceSecurity = hasDb ? 1 : 0;
  job.Operation = qv::kSnmpWalk;
  job.Namespace = qv::Utf8ToUtf16(community);
  job.QueryText = qv::Utf8ToUtf16(oid);
  return PrintBrowse(job, qv::kJobSnmp, hasDb ? &front.Model() : nullptr);
}

int WmiBrowse(const qvdiag::Args& args) {
  ArgReader reader(args);
  std::string recorded;
  if (reader.TakeOption("--recorded", recorded)) ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
  std::string targets;
  std::string query;
  std::string ns = "cimv2";
  if (!reader.TakeOption("--targets", targets)) throw qvdiag::UsageError{"--targets is required"};
  if (!reader.TakeOption("--query", query)) throw qvdiag::UsageError{"--query is required"};
  reader.TakeOption("--ns", ns);
  std::string user;
  std::string passwordFile;
  const bool hasUser = reader.TakeOption("--user", user);
  const bool hasFile = reader.TakeOption("--password-file", passwordFile);
  reader.Done();
  if (hasUser != hasFile) throw qvdiag::UsageError{"--user and --password-file go together"};
  qv::BatchQuery job;
  if (hasUser) {
    std::ifstream in(passwordFile);
    std::string password;
    if (!in || !std::getline(in, password) || password.empty()) {
      std::cerr << "qvdiag wmi-browse: " << passwordFile << " holds no password\n";
      return 1;
    }
    if (password.back() == '\r') password.pop_back();
    job.ConnectUser = qv::Utf8ToUtf16(user);
    job.ConnectPassword = qv::Utf8ToUtf16(password);
  }
  job.Targets = CommaList(targets);
  job.Namespace = qv::Utf8ToUtf16("\\" + qv::WmiRootNamespace(ns));
  job.QueryText = qv::Utf8ToUtf16(query);
  return PrintBrowse(job, qv::kJobWql, nullptr);
}

}  // namespace

QVDIAG_COMMAND("wol-packet", "MAC", WolPacket);
QVDIAG_COMMAND("wol", "MAC[,MAC] --to ADDR:PORT [--repeat N]", Wol);
QVDIAG_COMMAND("wol-targets", "DB TEXT", WolTargets);
QVDIAG_COMMAND("ping-scan",
               "[--db DB] --targets LIST (--ping [--passes N --timeout MS --ttl N --size N] | --range A-B | "
               "--ports LIST)",
               PingScan);
QVDIAG_COMMAND("snmp-browse", "[--db DB] --targets LIST --oid OID [--community C]", SnmpBrowse);
QVDIAG_COMMAND("wmi-browse", "[--recorded DIR] --targets LIST --query Q [--ns NS] [--user U --password-file F]",
               WmiBrowse);
QVDIAG_COMMAND("notifications", "DB [--show-ignored] [--hide ok,system,info]", Notifications);
QVDIAG_COMMAND("notification-ignore", "DB N [--clear]", NotificationIgnore);
QVDIAG_COMMAND("notification-setup", "DB [--enable 0|1] [--info ROWS] [--file ROWS] [--mail ROWS] [--apply]",
               NotificationSetup);
QVDIAG_COMMAND("notification-settings",
               "DB [--service-mb N|off] [--event-mb N|off] [--forward T] [--policy allow|deny] [--apply]",
               NotificationSettings);
QVDIAG_COMMAND("port-names", "DB", PortNames);
QVDIAG_COMMAND("port-edit", "DB (--new P | --port P | --delete P) [--name T] [--locked]", PortEdit);
QVDIAG_COMMAND("smtp-test",
               "--host H --port P --from A --to R --subject S [--sender-name N] [--body B] [--html] "
               "[--db DB --login ID]",
               SmtpTest);
