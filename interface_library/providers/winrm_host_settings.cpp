#include "interface_library/providers/winrm_host_settings.h"

#include "common/settings/registry_base.h"
#include "interface_library/wmi/interface_settings.h"
#include "platform/ascii_chars.h"
#include "platform/registry.h"

namespace qv {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

}  // namespace

WinrmHostSettings ReadWinrmHostSettings() {
  WinrmHostSettings settings;
  const std::string keyPath = "\\Software\\KX Software\\" + std::string(kRegistryProductKey) + "\\" +
                              std::string(kInterfaceSubkey) + "\\" + std::string(kWinrmSubkey);
  Registry registry;
  if (!registry.OpenKey(keyPath, false)) return settings;
  const std::vector<std::string> hosts = registry.SubKeyNames();
  for (const std::string& host : hosts) {
    Registry hostKey;
    if (!hostKey.OpenKey(keyPath + "\\" + host, false)) continue;
    WinrmTarget target;
    target.host = Lower(host);
    const auto text = [&](std::string_view name, std::string& out) {
      const RegistryStatus read = hostKey.ReadString(name, out);
      if (!read.Ok() && read.error != RegistryError::kNotFound) {
        settings.note += host + "\\" + std::string(name) + ": " + read.message + "; ";
      }
    };
    const auto number = [&](std::string_view name, int32_t& out) {
      const RegistryStatus read = hostKey.ReadInteger(name, out);
      if (!read.Ok() && read.error != RegistryError::kNotFound) {
        settings.note += host + "\\" + std::string(name) + ": " + read.message + "; ";
      }
    };
    text("Address", target.address);
    std::string transport;
    text("Transport", transport);
    const std::string kind = Lower(transport);
    if (kind == "https") {
      target.transport = WinrmTransportKind::kHttps;
    } else if (kind == "http") {
      target.transport = WinrmTransportKind::kHttp;
    } else if (!kind.empty() && kind != "auto") {
      settings.note += host + "\\Transport: \"" + transport.substr(0, 40) + "\" is none of auto, https, http; ";
    }
    int32_t port = 0;
    number("Port", port);
    if (port > 0 && port < 65536) target.port = port;
    text("CAFile", target.caFile);
    text("PinnedKey", target.pinnedKey);
    int32_t basic = 0;
    number("BasicAllowed", basic);
    target.basicAllowed = basic != 0;
    text("TraceFolder", target.traceFolder);
    settings.hosts[target.host] = std::move(target);
  }
  return settings;
}

}  // namespace qv
