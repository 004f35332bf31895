// qvdiag engine-settings: the service settings as the engine reads them
// (its own read, with the identity check and the "\Commit" pass when asked).
#include <iostream>
#include <string>

#include "engine/core/engine_registry_server.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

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
  qvdiag::FieldLine().Add("result", result).Print();
  for (const auto& info : qv::ServiceSettingTable()) {
    if ((info.use & (qv::kValueEngineRead | qv::kValueRequired)) == 0) continue;
    qvdiag::FieldLine().Add(info.name, qv::ServiceSettingText(server.Settings(), info)).Print();
  }
  qvdiag::FieldLine().Add("TimeTag_StartScan", server.StartScan().DateTimeText()).Print();
  qvdiag::FieldLine().Add("TimeTag_EndScan", server.EndScan().DateTimeText()).Print();
  if (result == 1 || result == 2) return 0;
  std::cerr << "qvdiag engine-settings: the settings were not read (result " << result << ")\n" << server.Log();
  return 1;
}

QVDIAG_COMMAND("engine-settings", "[--root DIR] [--identity N] [--commit]", EngineSettings);

}  // namespace
