// The interface library's commands. Each binds libpernsoll.so the way the
// programs do (from qvdiag's own folder, then the install's library folder)
// and works through its exports; passwords come from the first line of a
// file (--password-file), never from the command line.
//
// qvdiag bind: binds the four groups and releases them again. Prints
// "directory=N wmi=0|1 acl=0|1 audit=0|1": the directory group's result (1
// bound, -2 no library, minus the number of missing entry points) and for the
// other groups whether they bound. Exits 0 when all four bound, else 1.
//
// qvdiag wmi-query: runs QueryWMI (a WQL query, or with --class the
// instances of a class) and prints "result=N hr=0x........ count=N", per
// object of the result list (in its order, newest first) "object=N
// class=NAME" and one NAME=VALUE line per property (--mof: the object text
// as "mof=..."), then "log=...". Exits 0 when the result is not negative.
//
// qvdiag wmi-method: runs LaunchWMIControl, operation 20 (a method: METHOD
// CLASS PATH [NAME=VALUE...], values typed as 32-bit integers, TRUE/FALSE or
// texts; "..." keeps a text) or 15 (a service: PATH NAME DISPLAYNAME
// STARTTYPE [ACCOUNT PASSWORD-FILE]), with the shared access text unless
// --access gives another. Prints "result=N hr=0x........ returnValue=N",
// "out=..." and "log=...". Exits 0 when the method ran without a failing
// step.
//
// --recorded DIR sets QUORVANTIS_WMI_RECORDED for the library, which reads
// recorded machines from that folder. Texts that span lines are printed on
// one line, with "\n" for a line break and "\t" for a tab.
//
// qvdiag wmi-text FUNCTION ...: the object-text functions of
// common/records/wmi_object_text.h: split TEXT, line-value LINE, property
// TEXT NAME, find NAME LINE..., select-fields QUERY, format-line QUERY TEXT,
// cim-datetime TEXT. Prints "value=..." (one per line for split) or
// "result=N" with the outputs.
#include <charconv>
#include <new>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/wmi_object_text.h"
#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "platform/ascii_chars.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int Bind(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  reader.Done();

  const int32_t directory = qv::BindDirectoryInterface();
  if (directory == 1) qv::UnbindDirectoryInterface();

  qv::LaunchWMIControlFn launch = nullptr;
  qv::QueryWMIFn query = nullptr;
  qv::CleanMemoryFn clean = nullptr;
  qv::LibraryHandle wmi = qv::BindWmiInterface(&launch, &query, &clean);
  qv::UnbindWmiInterface(wmi);

  qv::ModifyACLFn modifyAcl = nullptr;
  qv::LibraryHandle acl = qv::BindAclInterface(&modifyAcl);
  qv::UnbindAclInterface(acl);

  qv::InterfaceAuditFn audit = nullptr;
  qv::InterfaceCleanAuditFn cleanAudit = nullptr;
  qv::LibraryHandle auditHandle = qv::BindAuditInterface(&audit, &cleanAudit);
  qv::UnbindAuditInterface(auditHandle);

  qvdiag::FieldLine()
      .Add("directory", directory)
      .Add("wmi", (wmi != nullptr))
      .Add("acl", (acl != nullptr))
      .Add("audit", (auditHandle != nullptr))
      .Print();
  const bool all = directory == 1 && wmi != nullptr && acl != nullptr && auditHandle != nullptr;
  if (!all) std::cerr << "qvdiag bind: the interface library is missing or incomplete\n";
  return all ? 0 : 1;
}

QVDIAG_COMMAND("bind", "", Bind);

// ---------------------------------------------------------------------------
// WMI requests through the library.

// The WMI entry points, bound for one command and released with it.
class WmiBinding {
 public:
  WmiBinding() { handle_ = qv::BindWmiInterface(&launch_, &query_, &clean_); }
  ~WmiBinding() {
    if (handle_ != nullptr) qv::UnbindWmiInterface(handle_);
  }
  WmiBinding(const WmiBinding&) = delete;
  WmiBinding& operator=(const WmiBinding&) = delete;

  bool Bound() const { return handle_ != nullptr; }
  int32_t Launch(qv::WMI_Interface& request) const { return launch_(&request); }
  int32_t Query(qv::WMI_Interface& request) const { return query_(&request); }
  int32_t Clean(qv::WMI_Interface& request) const { return clean_(&request, 1, 1); }

 private:
  qv::LibraryHandle handle_ = nullptr;
  qv::LaunchWMIControlFn launch_ = nullptr;
  qv::QueryWMIFn query_ = nullptr;
  qv::CleanMemoryFn clean_ = nullptr;
};

std::string WideToUtf8(const char16_t* text) { return qv::Utf16ToUtf8(qv::WideTextView(text)); }

std::string HrText(int32_t hr) { return qvdiag::HexText(static_cast<uint32_t>(hr), 8); }

// The first line of a password file; nullopt (with a message) when it
// cannot be read or holds none.
std::optional<std::string> ReadPassword(const std::string& command, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "qvdiag " << command << ": cannot read " << path << "\n";
    return std::nullopt;
  }
  std::string password;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    std::cerr << "qvdiag " << command << ": " << path << " holds no password\n";
    return std::nullopt;
  }
  return password;
}

// What the WMI commands share: --recorded, --ns, --user with
// --password-file. The wide texts live as long as the options.
struct WmiOptions {
  std::u16string ns;
  std::optional<std::u16string> user;
  std::optional<std::u16string> password;

  // Reads the shared options; nullopt (with a message) when the password
  // file cannot be read. Throws UsageError for missing or unpaired options.
  static std::optional<WmiOptions> Take(const std::string& command, qvdiag::ArgReader& reader) {
    std::string recorded;
    if (reader.TakeOption("--recorded", recorded)) ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
    std::string ns;
    if (!reader.TakeOption("--ns", ns)) throw qvdiag::UsageError{"--ns is required"};
    std::string user;
    std::string passwordFile;
    const bool hasUser = reader.TakeOption("--user", user);
    const bool hasPasswordFile = reader.TakeOption("--password-file", passwordFile);
    if (hasUser != hasPasswordFile) throw qvdiag::UsageError{"--user and --password-file go together"};
    WmiOptions options;
    options.ns = qv::Utf8ToUtf16(ns);
    if (hasUser) {
      std::optional<std::string> password = ReadPassword(command, passwordFile);
      if (!password) return std::nullopt;
      options.user = qv::Utf8ToUtf16(user);
      options.password = qv::Utf8ToUtf16(*password);
    }
    return options;
  }

  void Apply(qv::WMI_Interface& request) const {
    request.namespacePath = ns.c_str();
    if (user) request.user = user->c_str();
    if (password) request.password = password->c_str();
  }
};

// A property's value as printed: texts as they are, numbers bare, booleans
// TRUE or FALSE, arrays in the object text's braces.
std::string ShownValue(const qv::WmiProperty& property) {
  const qv::WmiValue& value = property.value;
  switch (value.GetKind()) {
    case qv::WmiValue::Kind::kText: return value.AsText();
    case qv::WmiValue::Kind::kSigned: return std::to_string(value.AsSigned());
    case qv::WmiValue::Kind::kUnsigned: return std::to_string(value.AsUnsigned());
    default: return qv::RenderWmiValue(property);
  }
}

int WmiQuery(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::optional<WmiOptions> options = WmiOptions::Take("wmi-query", reader);
  const bool listClass = reader.TakeFlag("--class");
  const bool mof = reader.TakeFlag("--mof");
  const std::string text = reader.Positional(listClass ? "CLASS" : "QUERY");
  reader.Done();
  if (!options) return 1;

  WmiBinding binding;
  if (!binding.Bound()) {
    std::cerr << "qvdiag wmi-query: the interface library cannot be bound\n";
    return 1;
  }
  const std::u16string wideText = qv::Utf8ToUtf16(text);
  qv::WMI_Interface request{};
  options->Apply(request);
  request.queryKind = listClass ? 0 : 1;
  request.queryOrPath = wideText.c_str();
  request.operation = 1;
  const int32_t result = binding.Query(request);

  std::vector<const char*> objects;
  for (const qv::ResultNode* node = request.results; node != nullptr; node = node->next) objects.push_back(node->text);
  qvdiag::FieldLine().Add("result", result).Add("hr", HrText(request.result)).Add("count", objects.size()).Print();
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string_view objectText = objects[i];
    auto read = qv::ReadWmiObjectText(objectText, "object " + std::to_string(i + 1));
    const std::string className = read && read->size() == 1 ? (*read)[0].ClassName() : "";
    qvdiag::FieldLine().Add("object", i + 1).Add("class", className).Print();
    if (mof) {
      qvdiag::FieldLine().Add("mof", objectText).Print();
    } else if (!read || read->size() != 1) {
      qvdiag::FieldLine().Add("unreadable", objectText).Print();
    } else {
      for (const qv::WmiProperty& property : (*read)[0].Properties()) {
        qvdiag::FieldLine().Add(property.name, ShownValue(property)).Print();
      }
    }
  }
  qvdiag::FieldLine().Add("log", WideToUtf8(request.log)).Print();
  binding.Clean(request);
  if (result < 0) std::cerr << "qvdiag wmi-query: the query failed\n";
  return result < 0 ? 1 : 0;
}

QVDIAG_COMMAND("wmi-query",
               "[--recorded DIR] --ns NS [--class] [--user U --password-file F] [--mof] QUERY|CLASS", WmiQuery);

// The values of a method call, cleared when the command is done.
class VariantList {
 public:
  ~VariantList() {
    for (qv::Variant& value : values_) qv::VariantClear(value);
  }
  void Text(std::string_view text) {
    qv::Variant value{};
    if (!qv::MakeVariantText(value, qv::Utf8ToUtf16(text))) throw std::bad_alloc();
    values_.push_back(value);
  }
  void Add(qv::Variant value) { values_.push_back(value); }
  // A typed value: TRUE/FALSE, a 32-bit integer, a text ("..." keeps one).
  void Typed(const std::string& text) {
    if (qv::AsciiEqualsIgnoringCase(text, "TRUE") || qv::AsciiEqualsIgnoringCase(text, "FALSE")) {
      return Add(qv::VariantOfBool(qv::AsciiEqualsIgnoringCase(text, "TRUE")));
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return Text(text.substr(1, text.size() - 2));
    int32_t number = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(begin, end, number);
    if (!text.empty() && parsed.ec == std::errc() && parsed.ptr == end) return Add(qv::VariantOfInt32(number));
    Text(text);
  }
  qv::Variant* Data() { return values_.data(); }
  int32_t Count() const { return static_cast<int32_t>(values_.size()); }

 private:
  std::vector<qv::Variant> values_;
};

// The number after "ReturnValue = " in an out-parameter text; empty when
// there is none.
std::string ReturnValueOf(const std::string& outText) {
  const std::string key = "ReturnValue = ";
  const size_t at = outText.find(key);
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size();
  size_t end = begin;
  if (end < outText.size() && outText[end] == '-') ++end;
  while (end < outText.size() && outText[end] >= '0' && outText[end] <= '9') ++end;
  return outText.substr(begin, end - begin);
}

int WmiMethod(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::optional<WmiOptions> options = WmiOptions::Take("wmi-method", reader);
  std::string operationText;
  if (!reader.TakeOption("--op", operationText)) throw qvdiag::UsageError{"--op is required"};
  const long long operation = qvdiag::ParseInteger(operationText, "--op");
  if (operation != 15 && operation != 20) throw qvdiag::UsageError{"--op must be 15 or 20"};
  std::string access;
  const bool hasAccess = reader.TakeOption("--access", access);

  VariantList values;
  std::u16string path;
  int32_t count = 0;
  std::optional<std::string> accountPasswordFile;
  if (operation == 20) {
    values.Text(reader.Positional("METHOD"));
    values.Text(reader.Positional("CLASS"));
    values.Text(reader.Positional("PATH"));
    values.Add(qv::VariantOfInt32(0));
    while (reader.HasPositional()) {
      const std::string pair = reader.Positional("NAME=VALUE");
      const size_t equals = pair.find('=');
      if (equals == std::string::npos || equals == 0) throw qvdiag::UsageError{"a parameter is NAME=VALUE: " + pair};
      values.Text(pair.substr(0, equals));
      values.Typed(pair.substr(equals + 1));
    }
    count = values.Count();
  } else {
    path = qv::Utf8ToUtf16(reader.Positional("PATH"));
    values.Text(reader.Positional("NAME"));
    values.Text(reader.Positional("DISPLAYNAME"));
    const long long startType = qvdiag::ParseInteger(reader.Positional("STARTTYPE"), "STARTTYPE");
    if (startType < std::numeric_limits<int32_t>::min() || startType > std::numeric_limits<int32_t>::max()) {
      throw qvdiag::UsageError{"STARTTYPE is a 32-bit integer"};
    }
    values.Add(qv::VariantOfInt32(static_cast<int32_t>(startType)));
    values.Add(qv::VariantOfInt32(0));
    std::string account;
    if (reader.HasPositional()) {
      account = reader.Positional("ACCOUNT");
      accountPasswordFile = reader.Positional("PASSWORD-FILE");
    }
    values.Text(account);
    count = 5;
    if (accountPasswordFile) {
      const std::optional<std::string> password = ReadPassword("wmi-method", *accountPasswordFile);
      if (!password) return 1;
      values.Text(*password);
    } else {
      values.Text("");
    }
  }
  reader.Done();
  if (!options) return 1;

  WmiBinding binding;
  if (!binding.Bound()) {
    std::cerr << "qvdiag wmi-method: the interface library cannot be bound\n";
    return 1;
  }
  const std::u16string accessText = hasAccess ? qv::Utf8ToUtf16(access) : std::u16string(qv::kAccessText);
  qv::WMI_Interface request{};
  options->Apply(request);
  request.osVersion = 0xA000;  // a current Windows: connect with the maximum-wait flag
  request.accessText = accessText.c_str();
  request.logging = 1;
  request.operation = static_cast<int32_t>(operation);
  request.values = values.Data();
  request.valueCount = count;
  if (operation == 15) request.queryOrPath = path.c_str();
  const int32_t result = binding.Launch(request);

  const std::string outText = WideToUtf8(request.outParameters);
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("hr", HrText(request.result))
      .Add("returnValue", ReturnValueOf(outText))
      .Print();
  qvdiag::FieldLine().Add("out", outText).Print();
  qvdiag::FieldLine().Add("log", WideToUtf8(request.log)).Print();
  const bool ran = result == 1 && request.result >= 0;
  binding.Clean(request);
  if (!ran) std::cerr << "qvdiag wmi-method: the method did not run\n";
  return ran ? 0 : 1;
}

QVDIAG_COMMAND("wmi-method",
               "[--recorded DIR] --ns NS --op 15|20 [--access TEXT] [--user U --password-file F] "
               "METHOD CLASS PATH [NAME=VALUE...] | PATH NAME DISPLAYNAME STARTTYPE [ACCOUNT PASSWORD-FILE]",
               WmiMethod);

// ---------------------------------------------------------------------------
// Object texts.

int WmiText(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string function = reader.Positional("FUNCTION");
  if (function == "split") {
    const std::string text = reader.Positional("TEXT");
    reader.Done();
    std::vector<std::string> lines;
    qv::SplitWmiObjectText(text, lines);
    for (const std::string& line : lines) qvdiag::FieldLine().Add("value", line).Print();
    return 0;
  }
  if (function == "line-value") {
    const std::string line = reader.Positional("LINE");
    reader.Done();
    qvdiag::FieldLine().Add("value", qv::WmiLineValue(line)).Print();
    return 0;
  }
  if (function == "property") {
    const std::string text = reader.Positional("TEXT");
    const std::string name = reader.Positional("NAME");
    reader.Done();
    qvdiag::FieldLine().Add("value", qv::GetWmiPropertyValue(text, name)).Print();
    return 0;
  }
  if (function == "find") {
    const std::string name = reader.Positional("NAME");
    std::vector<std::string> lines;
    while (reader.HasPositional()) lines.push_back(reader.Positional("LINE"));
    reader.Done();
    qvdiag::FieldLine().Add("value", qv::FindWmiPropertyValue(lines, name)).Print();
    return 0;
  }
  if (function == "select-fields") {
    const std::string query = reader.Positional("QUERY");
    reader.Done();
    std::string first;
    std::string second;
    const int result = qv::ParseWmiSelectFields(query, first, second);
    qvdiag::FieldLine().Add("result", result).Add("first", first).Add("second", second).Print();
    return 0;
  }
  if (function == "format-line") {
    const std::string query = reader.Positional("QUERY");
    const std::string text = reader.Positional("TEXT");
    reader.Done();
    std::vector<std::string> lines;
    const int result = qv::FormatWmiObjectLine(query, text, lines);
    qvdiag::FieldLine().Add("result", result).Add("value", (lines.empty() ? std::string() : lines.back())).Print();
    return 0;
  }
  if (function == "cim-datetime") {
    const std::string text = reader.Positional("TEXT");
    reader.Done();
    try {
      const qv::DateTime value = qv::ParseCimDateTime(text);
      const std::optional<qv::CivilDateTime> civil = value.ToCivil();
      qvdiag::FieldLine()
          .Add("value", (civil ? fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", civil->year, civil->month,
                                             civil->day, civil->hour, civil->minute, civil->second)
                               : std::string()))
          .Add("days", fmt::format("{}", value.Value()))
          .Print();
    } catch (const qv::FormatTools::DateConversionError& e) {
      std::cerr << "qvdiag wmi-text: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  throw qvdiag::UsageError{"unknown function: " + function};
}

QVDIAG_COMMAND("wmi-text",
               "split TEXT | line-value LINE | property TEXT NAME | find NAME LINE... | select-fields QUERY | "
               "format-line QUERY TEXT | cim-datetime TEXT",
               WmiText);

}  // namespace
