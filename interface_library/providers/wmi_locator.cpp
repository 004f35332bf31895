#include "interface_library/providers/wmi_locator.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "interface_library/wmi/interface_settings.h"
#include "interface_library/providers/local_wmi_provider.h"
#include "interface_library/providers/recorded_wmi_provider.h"
#include "interface_library/providers/winrm_host_settings.h"
#include "interface_library/providers/winrm_wmi_provider.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "platform/ascii_chars.h"
#include "platform/data_folder.h"
#include "platform/inet_address.h"
#include "platform/machine_name.h"

namespace qv {
namespace {

bool IsLoopbackAddress(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const InetAddress address = InetAddress::FromText(std::string(host));
  if (address.IsV4()) return address.bytes[0] == 127;
  if (!address.IsV6()) return false;
  const auto& b = address.bytes;
  bool zeros = true;
  for (int i = 0; i < 10; ++i) zeros = zeros && b[i] == 0;
  if (!zeros) return false;
  bool loopback6 = b[10] == 0 && b[11] == 0 && b[15] == 1;
  for (int i = 12; i < 15; ++i) loopback6 = loopback6 && b[i] == 0;
  const bool mapped4 = b[10] == 0xFF && b[11] == 0xFF && b[12] == 127;
  return loopback6 || mapped4;
}

// The remote hosts' provider while remote hosts are turned off.
class UnreachableProvider final : public WmiProvider {
 public:
  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>&,
                        const std::optional<std::string>&, std::int32_t, std::unique_ptr<WmiConnection>&,
                        std::string& detail) override {
    detail = "remote WMI hosts are turned off (" + std::string(kNoRemoteWmiVariable) +
             "=1): " + std::string(namespacePath.substr(0, 300));
    return kRpcEServerUnavailable;
  }
};

WinrmProviderOptions WinrmOptions() {
  WinrmProviderOptions options;
  options.hosts = ReadWinrmHostSettings().hosts;
  return options;
}

class WmiLocator final : public WmiProvider {
 public:
  explicit WmiLocator(const InterfaceSettings& settings)
      : local_(std::make_shared<LocalWmiProvider>()),
        recorded_(std::make_shared<RecordedWmiProvider>(RecordedWmiProviderOptions{
            settings.recordedMachinesFolder, (DataFolder() / kWmiCallsLogName).string(), nullptr, nullptr, nullptr})),
        winrm_(std::make_shared<WinrmWmiProvider>(WinrmOptions())),
        remote_(settings.remoteDisabled ? std::static_pointer_cast<WmiProvider>(std::make_shared<UnreachableProvider>())
                                        : std::static_pointer_cast<WmiProvider>(winrm_)) {}

  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::int32_t flags,
                        std::unique_ptr<WmiConnection>& connection, std::string& detail) override {
    Result<WmiNamespacePath> path = ParseWmiNamespacePath(namespacePath);
    if (!path) {
      detail = path.GetStatus().Text();
      return kWbemEInvalidNamespace;
    }
    WmiProvider& provider = IsLocalWmiHost(path->host)        ? *local_
                            : winrm_->IsConfigured(path->host)  ? static_cast<WmiProvider&>(*winrm_)
                            : recorded_->HasMachine(path->host) ? static_cast<WmiProvider&>(*recorded_)
                                                                : *remote_;
    return provider.ConnectServer(namespacePath, user, password, flags, connection, detail);
  }

 private:
  std::shared_ptr<WmiProvider> local_;
  std::shared_ptr<RecordedWmiProvider> recorded_;
  std::shared_ptr<WinrmWmiProvider> winrm_;
  std::shared_ptr<WmiProvider> remote_;
};

std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<WmiProvider>& Override() {
  static std::shared_ptr<WmiProvider> provider;
  return provider;
}

}  // namespace

bool IsLocalWmiHost(std::string_view host) {
  if (host.empty() || host == "." || AsciiEqualsIgnoringCase(host, "localhost")) return true;
  if (IsLoopbackAddress(host)) return true;
  const std::string name = LocalMachineName();
  const std::string shortName = name.substr(0, name.find('.'));
  return AsciiEqualsIgnoringCase(host, name) || AsciiEqualsIgnoringCase(host, shortName);
}

std::shared_ptr<WmiProvider> CreateWmiLocator() {
  {
    std::lock_guard hold(OverrideLock());
    if (Override()) return Override();
  }
  return std::make_shared<WmiLocator>(ReadInterfaceSettings());
}

void SetWmiLocatorForTesting(std::shared_ptr<WmiProvider> provider) {
  std::lock_guard hold(OverrideLock());
  Override() = std::move(provider);
}

}  // namespace qv
