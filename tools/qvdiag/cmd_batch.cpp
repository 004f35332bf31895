// The batch engine's commands: whole jobs driven by a headless loop that
// ticks the engine every 50 ms until its timer goes off, and the two login
// tests. Targets are a comma-separated list; passwords come from the first
// line of a file (--password-file), never from the command line.
//
// Every batch command takes --status: after its lines, what the job's
// status window (order 8201, opened right after the post) showed at its
// last refresh: "status-caption=... status-panels=A|B", then
// "status-row=TARGET|TEXT" per target.
//
// qvdiag batch-probe --targets LIST --ports LIST [--timeout MS]
// qvdiag batch-ping --targets LIST [--timeout MS --ttl N --size N]
//   print "status=N" (the job's status), then per target
//   "target=HOST words=0x........,0x........" (its result words).
//   batch-probe raises its soft descriptor limit to the hard one: the
//   connects in flight at once are what that limit leaves after a reserve
//   (NetworkSweep::ConnectionBudgetFor), so silent addresses are waited
//   out together rather than in waves.
// qvdiag batch-wql --targets LIST --ns NS --query Q [--user U --password-file F]
// qvdiag batch-method --targets LIST --ns NS [--user U --password-file F] METHOD CLASS PATH [NAME=VALUE...]
// qvdiag batch-snmp --targets LIST --community C --oid OID [--walk]
//   print "status=N", then per target "target=HOST state=N text=..." and its
//   "row=..." lines, then the job's log as "log=..." lines. For WQL and
//   SNMP the state is the target's result object's state and the text the
//   target's status text; for a method the state is the target's status and
//   the text its result text.
// qvdiag login-test wmi|snmp HOST [--user U --password-file F]
//   prints "result=N message=...". With --db PATH --login ID|-1 the test
//   runs as the settings window's dialog runs it, with that login of the
//   database, and prints the dialog's lines first.
//
// The WMI commands take --recorded DIR, which names the recorded machines
// for the interface library (QUORVANTIS_WMI_RECORDED). Jobs exit 0 when the
// job finished (99), login tests when the result is 1.
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_control.h"
#include "common/connectors/snmp_connector.h"
#include "platform/ascii_chars.h"
#include "tools/qvdiag/batch_runner.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/settings_login_test.h"

namespace {

// The job run, and with --status its status window's last state.
class StatusOption {
 public:
  explicit StatusOption(qvdiag::ArgReader& reader) : wanted_(reader.TakeFlag("--status")) {}
  void Run(int32_t kind, qv::BatchQuery& job) { qvdiag::RunBatchJob(kind, job, nullptr, {}, wanted_ ? &shown_ : nullptr); }
  void Print() const {
    if (wanted_) qvdiag::PrintStatus(shown_);
  }

 private:
  bool wanted_;
  qvdiag::StatusShown shown_;
};
using qvdiag::TakeCredentials;
using qvdiag::TakeRecorded;

std::vector<std::string> Targets(qvdiag::ArgReader& reader) {
  std::string list;
  if (!reader.TakeOption("--targets", list)) throw qvdiag::UsageError{"--targets is required"};
  std::vector<std::string> targets = qvdiag::CommaList(list);
  if (targets.empty()) throw qvdiag::UsageError{"--targets names no target"};
  return targets;
}

long long IntOption(qvdiag::ArgReader& reader, const std::string& name, long long fallback, long long low,
                    long long high) {
  std::string text;
  if (!reader.TakeOption(name, text)) return fallback;
  const long long value = qvdiag::ParseInteger(text, name);
  if (value < low || value > high) {
    throw qvdiag::UsageError{name + " must be between " + std::to_string(low) + " and " + std::to_string(high)};
  }
  return value;
}

void PrintLog(const std::u16string& log) {
  const std::string text = qv::Utf16ToUtf8(log);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    qvdiag::FieldLine().Add("log", line).Print();
    start = end + 1;
  }
}

std::string Hex(uint32_t word) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", word);
  return text;
}

int FinishedExit(const qv::BatchQuery& job) { return job.JobStatus == qv::kJobFinished ? 0 : 1; }

// ---------------------------------------------------------------------------
// Probes.

int PrintProbes(qv::BatchQuery& job, StatusOption& status) {
  status.Run(qv::kJobProbe, job);
  qvdiag::FieldLine().Add("status", job.JobStatus).Print();
  const size_t width = job.ProbeList.empty() ? 0 : job.ProbeList[0];
  for (size_t i = 0; i < job.Targets.size(); ++i) {
    std::string words;
    for (size_t k = 0; k < width && i * width + k < job.Results.size(); ++k) {
      if (k > 0) words += ",";
      words += Hex(job.Results[i * width + k]);
    }
    qvdiag::FieldLine line;
    line.Add("target", job.Targets[i]).Add("words", words);
    // A name that did not resolve says so.
    if (i < job.ResultTexts.size() && job.ResultTexts[i]) line.Add("error", *job.ResultTexts[i]);
    line.Print();
  }
  status.Print();
  return FinishedExit(job);
}

// The soft descriptor limit raised to the hard one (nothing here waits in
// select(2), so descriptors past 1024 are safe); left as it is when that
// fails.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)setrlimit(RLIMIT_NOFILE, &limit);
}

int BatchProbe(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  qv::BatchQuery job;
  job.Targets = Targets(reader);
  StatusOption status(reader);
  std::string ports;
  if (!reader.TakeOption("--ports", ports)) throw qvdiag::UsageError{"--ports is required"};
  job.ProbeTimeoutMs = static_cast<uint32_t>(IntOption(reader, "--timeout", 1000, 1, 600000));
  reader.Done();
  RaiseDescriptorLimit();
  job.ProbeList.push_back(0);
  for (const std::string& port : qvdiag::CommaList(ports)) {
    const long long number = qvdiag::ParseInteger(port, "a port");
    if (number < 1 || number > 65535) throw qvdiag::UsageError{"a port is 1 to 65535: " + port};
    job.ProbeList.push_back(static_cast<uint32_t>(number));
  }
  if (job.ProbeList.size() < 2) throw qvdiag::UsageError{"--ports names no port"};
  job.ProbeList[0] = static_cast<uint32_t>(job.ProbeList.size() - 1);
  return PrintProbes(job, status);
}

int BatchPing(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  qv::BatchQuery job;
  job.Targets = Targets(reader);
  const auto timeout = static_cast<uint32_t>(IntOption(reader, "--timeout", 1000, 0, 600000));
  const auto ttl = static_cast<uint32_t>(IntOption(reader, "--ttl", 127, 1, 255));
  const auto size = static_cast<uint32_t>(IntOption(reader, "--size", 32, 0, 65500));
  StatusOption status(reader);
  reader.Done();
  job.ProbeList = {qv::kProbePingWords, qv::kProbePingMarker, timeout, ttl, size};
  return PrintProbes(job, status);
}

// ---------------------------------------------------------------------------
// WQL, methods, SNMP.

std::string TargetText(const qv::BatchQuery& job, size_t i) {
  const int32_t state = i < job.TargetStates.size() ? job.TargetStates[i] : 0;
  return qv::BatchStatusModel::StateText(state, "", false);
}

void PrintSnmpRows(const qv::SNMP_Entry& root) {
  if (root.FirstChild() == nullptr && !root.value.empty()) {
    qvdiag::FieldLine().Add("row", root.identifier + " = " + root.value + " (" + root.typeName + ")").Print();
    return;
  }
  std::vector<const qv::SNMP_Entry*> pending;
  if (root.FirstChild() != nullptr) pending.push_back(root.FirstChild());
  std::vector<std::pair<std::string, const qv::SNMP_Entry*>> rows;
  while (!pending.empty()) {
    const qv::SNMP_Entry* e = pending.back();
    pending.pop_back();
    if (e->Next() != nullptr) pending.push_back(e->Next());
    if (e->FirstChild() != nullptr) pending.push_back(e->FirstChild());
    if ((e->flags & qv::SNMP_Entry::kGroup) == 0) rows.emplace_back(e->identifier + e->index, e);
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [oid, e] : rows) {
    qvdiag::FieldLine().Add("row", oid + " = " + e->value + " (" + qv::SnmpTypeText(e->type) + ")").Print();
  }
}

// Per target in the order given: state, text, rows; then the log.
int PrintBrowseJob(int32_t kind, qv::BatchQuery& job, StatusOption& status) {
  status.Run(kind, job);
  qvdiag::FieldLine().Add("status", job.JobStatus).Print();
  for (size_t i = 0; i < job.Targets.size(); ++i) {
    const qv::WMIBrowseObject* object = nullptr;
    size_t index = job.Targets.size();
    for (const qv::WMIBrowseObject* o = job.BrowseResults.get(); o != nullptr; o = o->next.get()) {
      if (--index == i) object = o;  // the chain holds the last target first
    }
    qvdiag::FieldLine()
        .Add("target", job.Targets[i])
        .Add("state", (object != nullptr ? object->State.load() : 0))
        .Add("text", TargetText(job, i))
        .Print();
    if (object == nullptr) continue;
    if (!object->LoginUser.empty()) qvdiag::FieldLine().Add("login", object->LoginUser).Print();
    for (const std::string& row : object->ResultLines) qvdiag::FieldLine().Add("row", row).Print();
    if (object->SnmpResult) PrintSnmpRows(*object->SnmpResult);
  }
  PrintLog(job.ConnectionLog);
  status.Print();
  return FinishedExit(job);
}

int BatchWql(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  TakeRecorded(reader);
  qv::BatchQuery job;
  job.Targets = Targets(reader);
  std::string ns;
  std::string query;
  if (!reader.TakeOption("--ns", ns)) throw qvdiag::UsageError{"--ns is required"};
  if (!reader.TakeOption("--query", query)) throw qvdiag::UsageError{"--query is required"};
  const bool credentials = TakeCredentials("batch-wql", reader, job.ConnectUser, job.ConnectPassword);
  StatusOption status(reader);
  reader.Done();
  if (!credentials) return 1;
  job.Namespace = qv::Utf8ToUtf16(ns);
  job.QueryText = qv::Utf8ToUtf16(query);
  return PrintBrowseJob(qv::kJobWql, job, status);
}

int BatchSnmp(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  qv::BatchQuery job;
  job.Targets = Targets(reader);
  std::string community;
  std::string oid;
  if (!reader.TakeOption("--community", community)) throw qvdiag::UsageError{"--community is required"};
  if (!reader.TakeOption("--oid", oid)) throw qvdiag::UsageError{"--oid is required"};
  job.Operation = reader.TakeFlag("--walk") ? qv::kSnmpWalk : qv::kSnmpGet;
  StatusOption status(reader);
  reader.Done();
  job.Namespace = qv::Utf8ToUtf16(community);
  job.QueryText = qv::Utf8ToUtf16(oid);
  return PrintBrowseJob(qv::kJobSnmp, job, status);
}

void AddText(qv::BatchQuery& job, std::string_view text) {
  qv::Variant value{};
  qv::MakeVariantText(value, qv::Utf8ToUtf16(text));
  job.MethodArguments.push_back(value);
}

// TRUE/FALSE, a 32-bit integer, or a text ("..." keeps one).
void AddTyped(qv::BatchQuery& job, const std::string& text) {
  if (qv::AsciiEqualsIgnoringCase(text, "TRUE") || qv::AsciiEqualsIgnoringCase(text, "FALSE")) {
    job.MethodArguments.push_back(qv::VariantOfBool(qv::AsciiEqualsIgnoringCase(text, "TRUE")));
    return;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return AddText(job, text.substr(1, text.size() - 2));
  int32_t number = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
  if (!text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size()) {
    job.MethodArguments.push_back(qv::VariantOfInt32(number));
    return;
  }
  AddText(job, text);
}

int BatchMethod(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  TakeRecorded(reader);
  qv::BatchQuery job;
  job.Targets = Targets(reader);
  std::string ns;
  if (!reader.TakeOption("--ns", ns)) throw qvdiag::UsageError{"--ns is required"};
  const bool credentials = TakeCredentials("batch-method", reader, job.ConnectUser, job.ConnectPassword);
  StatusOption status(reader);
  AddText(job, reader.Positional("METHOD"));
  AddText(job, reader.Positional("CLASS"));
  AddText(job, reader.Positional("PATH"));
  job.MethodArguments.push_back(qv::VariantOfInt32(0));
  while (reader.HasPositional()) {
    const std::string pair = reader.Positional("NAME=VALUE");
    const size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) throw qvdiag::UsageError{"a parameter is NAME=VALUE: " + pair};
    AddText(job, pair.substr(0, equals));
    AddTyped(job, pair.substr(equals + 1));
  }
  reader.Done();
  if (!credentials) return 1;
  job.Namespace = qv::Utf8ToUtf16(ns);
  job.QueryText = u"20";
  job.Operation = static_cast<int32_t>(job.MethodArguments.size());
  status.Run(qv::kJobMethod, job);
  qvdiag::FieldLine().Add("status", job.JobStatus).Print();
  for (size_t i = 0; i < job.Targets.size(); ++i) {
    const int32_t state = i < job.TargetStates.size() ? job.TargetStates[i] : 0;
    const bool hasText = i < job.ResultTexts.size() && job.ResultTexts[i].has_value();
    qvdiag::FieldLine()
        .Add("target", job.Targets[i])
        .Add("state", state)
        .Add("text", (hasText ? *job.ResultTexts[i] : std::string()))
        .Print();
  }
  status.Print();
  return FinishedExit(job);
}

// ---------------------------------------------------------------------------
// Login tests.

int LoginTest(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  TakeRecorded(reader);
  std::u16string user;
  std::u16string password;
  const bool credentials = TakeCredentials("login-test", reader, user, password);
  std::string community;
  const bool hasCommunity = reader.TakeOption("--community", community);
  std::string database;
  std::string loginText;
  const bool hasDatabase = reader.TakeOption("--db", database);
  const bool hasLogin = reader.TakeOption("--login", loginText);
  const std::string kind = reader.Positional("wmi|snmp");
  const std::string host = reader.Positional("HOST");
  reader.Done();
  if (kind != "wmi" && kind != "snmp") throw qvdiag::UsageError{"the test is wmi or snmp"};
  if (hasDatabase != hasLogin) throw qvdiag::UsageError{"--db and --login go together"};
  if (hasDatabase) {
    if (hasCommunity || !user.empty()) throw qvdiag::UsageError{"--db takes the login's credentials"};
    return qvdiag::DialogLoginTest(kind, host, database,
                                   static_cast<int>(qvdiag::ParseInteger(loginText, "--login")));
  }
  if (!credentials) return 1;
  qv::BatchThread worker;
  worker.Setup().mode = kind == "wmi" ? qv::BatchThread::kModeWmiLoginTest : qv::BatchThread::kModeSnmpLoginTest;
  worker.Setup().host = host;
  // The SNMP test takes the community as the login's user name.
  if (hasCommunity) user = qv::Utf8ToUtf16(community);
  worker.SetCredentials(user, password);
  worker.Start();
  worker.Join();
  qvdiag::FieldLine().Add("result", worker.Result()).Add("message", worker.Message()).Print();
  return worker.Result() == 1 ? 0 : 1;
}

QVDIAG_COMMAND("batch-probe", "--targets LIST --ports LIST [--timeout MS] [--status]", BatchProbe);
QVDIAG_COMMAND("batch-ping", "--targets LIST [--timeout MS --ttl N --size N] [--status]", BatchPing);
QVDIAG_COMMAND("batch-wql",
               "[--recorded DIR] --targets LIST --ns NS --query Q [--user U --password-file F] [--status]",
               BatchWql);
QVDIAG_COMMAND("batch-method",
               "[--recorded DIR] --targets LIST --ns NS [--user U --password-file F] [--status] METHOD CLASS "
               "PATH [NAME=VALUE...]",
               BatchMethod);
QVDIAG_COMMAND("batch-snmp", "--targets LIST --community C --oid OID [--walk] [--status]", BatchSnmp);
QVDIAG_COMMAND("login-test",
               "wmi|snmp HOST [--recorded DIR] [--user U --password-file F] [--community C] "
               "[--db PATH --login ID|-1]",
               LoginTest);

}  // namespace
