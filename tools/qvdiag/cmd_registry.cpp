// qvdiag reg, engine-status, service-settings, pending-settings and
// location: the registry store, the engine status and service settings it
// holds, the settings waiting in "\Commit" for the engine, and the parts of a
// database location with its commit-file names.
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>

#include "common/settings/file_connection_control.h"
#include "common/settings/registry_server.h"
#include "platform/ascii_chars.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::UsageError;

std::string ValueText(const qv::RegistryValue& value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(1, static_cast<char>(value.type));
  out += ':';
  switch (value.type) {
    case qv::RegistryValueType::kString: out += value.text; break;
    case qv::RegistryValueType::kInt32:
    case qv::RegistryValueType::kInt64:
      out += std::to_string(value.number);
      break;
    case qv::RegistryValueType::kBinary:
      for (const uint8_t b : value.bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
      }
      break;
    case qv::RegistryValueType::kDateTime: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", value.dateTime);
      out += buf;
      break;
    }
  }
  return out;
}

// "i:5", "q:-1", "s:text", "b:00ff", "d:45000.5" or "d:2024-03-05 13:07".
qv::RegistryValue ParseValue(const std::string& name, const std::string& text) {
  if (text.size() < 2 || text[1] != ':') throw UsageError{"value of " + name + " is not TYPE:VALUE: " + text};
  const std::string body = text.substr(2);
  const std::string what = "value of " + name;
  switch (text[0]) {
    case 's':
      return qv::RegistryValue::String(body);
    case 'i': {
      const long long n = qvdiag::ParseInteger(body, what);
      if (n < std::numeric_limits<int32_t>::min() || n > static_cast<long long>(std::numeric_limits<uint32_t>::max())) {
        throw UsageError{what + " does not fit 32 bits: " + body};
      }
      return qv::RegistryValue::Int32(static_cast<int32_t>(static_cast<uint32_t>(n)));
    }
    case 'q':
      return qv::RegistryValue::Int64(qvdiag::ParseInteger(body, what));
    case 'b': {
      if (body.size() % 2 != 0) throw UsageError{what + " needs an even number of hex digits"};
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i < body.size(); i += 2) {
        const int hi = qv::AsciiHexValue(body[i]);
        const int lo = qv::AsciiHexValue(body[i + 1]);
        if (hi < 0 || lo < 0) throw UsageError{what + " is not hexadecimal: " + body};
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      }
      return qv::RegistryValue::Binary(std::move(bytes));
    }
    case 'd': {
      if (const auto parsed = qv::DateTime::Parse(body)) return qv::RegistryValue::DateTimeDays(parsed->Value());
      return qv::RegistryValue::DateTimeDays(qvdiag::ParseDouble(body, what));
    }
    default:
      throw UsageError{"unknown type '" + std::string(1, text[0]) + "' for " + name + " (i, q, s, b or d)"};
  }
}

qv::Registry OpenStore(const std::string& root) {
  return root.empty() ? qv::Registry() : qv::Registry(std::filesystem::path(root));
}

int Fail(const std::string& command, const std::string& message) {
  std::cerr << "qvdiag " << command << ": " << message << "\n";
  return 1;
}

int Reg(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string root;
  reader.TakeOption("--root", root);
  const std::string action = reader.Positional("action (get, set or del)");
  const std::string key = reader.Positional("KEY");
  std::vector<std::string> rest;
  while (reader.HasPositional()) rest.push_back(reader.Positional("argument"));
  reader.Done();
  qv::Registry registry = OpenStore(root);

  if (action == "get") {
    if (!registry.OpenKey(key, false)) return Fail("reg", registry.LastStatus().message);
    if (!registry.ValuesStatus().Ok()) return Fail("reg", registry.ValuesStatus().message);
    if (rest.empty()) {
      for (const auto& [name, value] : registry.Values().Entries()) {
        qvdiag::FieldLine().Add(name, ValueText(value)).Print();
      }
      for (const auto& sub : registry.SubKeyNames()) qvdiag::FieldLine().Add("subkey", sub).Print();
      return 0;
    }
    for (const auto& name : rest) {
      qv::RegistryValue value;
      if (const auto status = registry.ReadValue(name, value); !status.Ok()) return Fail("reg", status.message);
      qvdiag::FieldLine().Add(name, ValueText(value)).Print();
    }
    return 0;
  }
  if (action == "set") {
    if (rest.empty() || rest.size() % 2 != 0) throw UsageError{"set needs NAME TYPE:VALUE pairs"};
    qv::RegistryValues values;
    for (size_t i = 0; i < rest.size(); i += 2) {
      if (const auto status = qv::CheckRegistryValueName(rest[i]); !status.Ok()) throw UsageError{status.message};
      values.Set(rest[i], ParseValue(rest[i], rest[i + 1]));
    }
    if (!registry.OpenKey(key, true)) return Fail("reg", registry.LastStatus().message);
    if (const auto status = registry.WriteValues(values); !status.Ok()) return Fail("reg", status.message);
    qvdiag::FieldLine().Add("key", registry.CurrentPath()).Add("set", values.Size()).Print();
    return 0;
  }
  if (action == "del") {
    if (rest.empty()) {
      if (!registry.DeleteKey(key)) return Fail("reg", registry.LastStatus().message);
      qvdiag::FieldLine().Add("deleted", key).Print();
      return 0;
    }
    if (!registry.OpenKey(key, false)) return Fail("reg", registry.LastStatus().message);
    for (const auto& name : rest) {
      if (const auto status = registry.DeleteValue(name); !status.Ok()) return Fail("reg", status.message);
      qvdiag::FieldLine().Add("deleted", name).Print();
    }
    return 0;
  }
  throw UsageError{"unknown action '" + action + "' (get, set or del)"};
}

// Points the server at "--root DIR" when given, for commands that take no
// other argument.
void ReadRootOnly(const qvdiag::Args& args, qv::RegistryServer& server) {
  qvdiag::ArgReader reader(args);
  std::string root;
  reader.TakeOption("--root", root);
  reader.Done();
  if (!root.empty()) server.SetLocalRegistryRoot(root);
}

int EngineStatus(const qvdiag::Args& args) {
  qv::RegistryServer server;
  ReadRootOnly(args, server);
  const std::string text = server.EngineStatusText();
  qvdiag::FieldLine()
      .Add("step", server.EngineStep())
      .Add("progress", server.EngineProgress())
      .Add("text", text)
      .Print();
  return 0;
}

int ServiceSettingsCommand(const qvdiag::Args& args) {
  qv::RegistryServer server;
  ReadRootOnly(args, server);
  const int result = server.Run(true);
  qvdiag::FieldLine().Add("result", result).Print();
  for (const auto& info : qv::ServiceSettingTable()) {
    qvdiag::FieldLine().Add(info.name, qv::ServiceSettingText(server.Settings(), info)).Print();
  }
  qvdiag::FieldLine().Add("TimeTag_StartScan", server.StartScan().DateTimeText()).Print();
  qvdiag::FieldLine().Add("TimeTag_EndScan", server.EndScan().DateTimeText()).Print();
  if (result == 1 || result == 2) return 0;
  std::cerr << "qvdiag service-settings: the settings were not read (result " << result << ")\n" << server.Log();
  return 1;
}

// What waits in "\Commit" for the engine's next cycle, value by value,
// beside what "\Service" holds now ("-" for a value it lacks).
int PendingSettings(const qvdiag::Args& args) {
  qv::RegistryServer server;
  ReadRootOnly(args, server);
  qv::RegistryValues pending;
  const int read = server.ReadSubkeyValues(1, pending);
  if (read != 1 && read != -1) {
    std::cerr << "qvdiag pending-settings: \\Commit was not read (result " << read << ")\n" << server.Log();
    return 1;
  }
  qv::RegistryValues service;
  server.ReadSubkeyValues(0, service);
  qvdiag::FieldLine().Add("pending", pending.Size()).Print();
  for (const auto& [name, value] : pending.Entries()) {
    const qv::RegistryValue* now = service.Find(name);
    qvdiag::FieldLine()
        .Add("name", name)
        .Add("pending", ValueText(value))
        .Add("service", now != nullptr ? ValueText(*now) : std::string("-"))
        .Print();
  }
  return 0;
}

int Location(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("PATH");
  const std::string machine = reader.Positional("MACHINE");
  reader.Done();
  qv::FileConnectionControl location;
  location.SetLocation(path, machine);
  qvdiag::FieldLine()
      .Add("server", location.Server())
      .Add("folder", location.Share())
      .Add("base", location.Directory())
      .Add("ext", location.Extension())
      .Add("host", location.HostName())
      .Add("commit", location.CommitFileName())
      .Add("commit2", location.SecondCommitFileName())
      .Print();
  return 0;
}

QVDIAG_COMMAND("reg", "[--root DIR] get|set|del KEY [NAME [TYPE:VALUE]...]", Reg);
QVDIAG_COMMAND("engine-status", "[--root DIR]", EngineStatus);
QVDIAG_COMMAND("service-settings", "[--root DIR]", ServiceSettingsCommand);
QVDIAG_COMMAND("pending-settings", "[--root DIR]", PendingSettings);
QVDIAG_COMMAND("location", "PATH MACHINE", Location);

}  // namespace
