// The security logins of a database, as the settings window keeps them:
//   qvdiag login-edit --db PATH [--id N] --user U [--password-file F]
//                     [--description T] [--no-wmi] [--no-snmp] [--no-smtp] [--disabled]
//     saves one login through the login editor's rules: "id=N commit=R", or
//     "refused=TEXT" (exit 1). An existing login keeps its password unless a
//     password file is given.
//   qvdiag login-delete --db PATH --id N
//     "uses=N commit=R"; a login still used gets commit "none" and
//     "refused=Cannot be deleted: used by ..." (what uses it).
// login-test with --db runs the dialog's test (DialogLoginTest).
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "common/settings/registry_settings_adapter.h"
#include "console/settings/login_editor.h"
#include "console/settings/login_test.h"
#include "console/settings/security_page.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/settings_login_test.h"

namespace {

using qvdiag::ArgReader;
using qvdiag::ConsoleFront;
using qvdiag::FieldLine;

std::optional<std::string> ReadPasswordFile(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int LoginEdit(const qvdiag::Args& args) {
  ArgReader reader(args);
  std::string path;
  if (!reader.TakeOption("--db", path)) throw qvdiag::UsageError{"--db is required"};
  std::string text;
  std::optional<std::int32_t> id;
  if (reader.TakeOption("--id", text)) id = static_cast<std::int32_t>(qvdiag::ParseInteger(text, "--id"));
  std::string user;
  if (!reader.TakeOption("--user", user)) throw qvdiag::UsageError{"--user is required"};
  std::string passwordFile;
  const bool havePassword = reader.TakeOption("--password-file", passwordFile);
  std::string description;
  const bool haveDescription = reader.TakeOption("--description", description);
  const bool noWmi = reader.TakeFlag("--no-wmi");
  const bool noSnmp = reader.TakeFlag("--no-snmp");
  const bool noSmtp = reader.TakeFlag("--no-smtp");
  const bool disabled = reader.TakeFlag("--disabled");
  reader.Done();
  std::string password;
  if (havePassword) {
    const std::optional<std::string> read = ReadPasswordFile(passwordFile);
    if (!read) {
      std::cerr << "qvdiag login-edit: cannot read " << passwordFile << "\n";
      return 1;
    }
    password = *read;
  }
  ConsoleFront front;
  if (!front.Mount("login-edit", path)) return 1;
  qv::LoginEditor editor(front.Settings(), id);
  if (id && !editor.Existing()) {
    std::cerr << "qvdiag login-edit: no login " << *id << "\n";
    return 1;
  }
  qv::LoginForm& form = editor.Form();
  form.userName = user;
  form.password = password;
  form.confirmation = password;
  qv::WipeText(password);
  if (haveDescription) form.description = description;
  form.useWmi = !noWmi;
  form.useSnmp = !noSnmp;
  form.useSmtp = !noSmtp;
  form.disabled = disabled;
  const qv::LoginSave save = editor.Save();
  if (!save.saved) {
    FieldLine().Add("refused", save.refusal).Print();
    return 1;
  }
  FieldLine().Add("id", save.id).Add("commit", save.commit).Print();
  return save.commit > 0 ? 0 : 1;
}

int LoginDelete(const qvdiag::Args& args) {
  ArgReader reader(args);
  std::string path;
  if (!reader.TakeOption("--db", path)) throw qvdiag::UsageError{"--db is required"};
  std::string text;
  if (!reader.TakeOption("--id", text)) throw qvdiag::UsageError{"--id is required"};
  const auto id = static_cast<std::int32_t>(qvdiag::ParseInteger(text, "--id"));
  reader.Done();
  // The model reads the mail server's login from the service settings, as
  // the console's does: a login only the mail server uses is in use.
  qv::InstallRegistrySettings();
  ConsoleFront front;
  if (!front.Mount("login-delete", path)) return 1;
  if (front.Model().FindSecurityObject(id) == nullptr) {
    std::cerr << "qvdiag login-delete: no login " << id << "\n";
    return 1;
  }
  const qv::LoginDelete deleted = qv::DeleteLogin(front.Settings(), id);
  FieldLine line;
  line.Add("uses", deleted.uses).Add("commit", deleted.deleted ? std::to_string(deleted.commit) : "none");
  if (deleted.uses > 0) line.Add("refused", qv::LoginInUseText(qv::CollectLoginUses(front.Model(), id)));
  line.Print();
  return deleted.deleted && deleted.commit > 0 ? 0 : 1;
}

}  // namespace

namespace qvdiag {

int DialogLoginTest(const std::string& kind, const std::string& host, const std::string& database, int loginId) {
  ConsoleFront front;
  if (!front.Mount("login-test", database)) return 1;
  if (loginId != -1 && front.Model().FindSecurityObject(loginId) == nullptr) {
    std::cerr << "qvdiag login-test: no login " << loginId << "\n";
    return 1;
  }
  qv::LoginTest test(front.Settings(), qv::SystemClock());
  test.Prepare(host, loginId);
  for (const std::string& line : test.SetupLines()) FieldLine().Add("line", line).Print();
  test.Start(kind == "wmi", kind == "snmp");
  while (test.Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(qv::LoginTest::kPollMilliseconds));
  for (const std::string& line : test.StatusLines()) FieldLine().Add("line", line).Print();
  FieldLine().Add("result", test.LastResult()).Add("message", test.LastText()).Print();
  return test.LastResult() >= 0 ? 0 : 1;
}

}  // namespace qvdiag

QVDIAG_COMMAND("login-edit",
               "--db PATH [--id N] --user U [--password-file F] [--description T] [--no-wmi] [--no-snmp] "
               "[--no-smtp] [--disabled]",
               LoginEdit);
QVDIAG_COMMAND("login-delete", "--db PATH --id N", LoginDelete);
