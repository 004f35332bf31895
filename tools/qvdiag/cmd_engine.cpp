// qvdiag engine-settings: the service settings as the engine reads them
// (its own read, with the identity check and the "\Commit" pass when asked).
#include <iostream>
#include <string>

#include "engine/engine_registry_server.h"
#include "tools/qvdiag/command_registry.h"

namespace {

// Control characters of a text shown as %XX, so that one value stays on one line.
std::string OneLine(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

int EngineSettings(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string root;
  std::string identityText;
  reader.TakeOption("--root", root);
  reader.TakeOption("--identity", identityText);
  const bool commit = reader.TakeFlag("--commit");
  reader.Done();
  uint64_t identity = 0;
  if (!identityText.empty()) {
    try {
      size_t used = 0;
      identity = std::stoull(identityText, &used, 10);
      if (used != identityText.size() || identityText.front() == '-') throw std::invalid_argument("");
    } catch (const std::exception&) {
      throw qvdiag::UsageError{"--identity takes a decimal database identity: " + identityText};
    }
  }
  qv::EngineRegistryServer server;
  if (!root.empty()) server.SetLocalRegistryRoot(root);
  server.SetIdentity(static_cast<uint32_t>(identity), static_cast<uint32_t>(identity >> 32));
  const int result = server.Run(commit);
  std::cout << "result=" << result << "\n";
  for (const auto& info : qv::ServiceSettingTable()) {
    if ((info.use & (qv::kValueEngineRead | qv::kValueRequired)) == 0) continue;
    std::cout << info.name << "=" << OneLine(qv::ServiceSettingText(server.Settings(), info)) << "\n";
  }
  std::cout << "TimeTag_StartScan=" << server.StartScan().DateTimeText() << "\n";
  std::cout << "TimeTag_EndScan=" << server.EndScan().DateTimeText() << "\n";
  if (result == 1 || result == 2) return 0;
  std::cerr << "qvdiag engine-settings: the settings were not read (result " << result << ")\n" << server.Log();
  return 1;
}

QVDIAG_COMMAND("engine-settings", "[--root DIR] [--identity N] [--commit]", EngineSettings);

}  // namespace
