#include "interface_library/wmi_locator.h"

#include <mutex>
#include <utility>

namespace qv {
namespace {

// Until the providers exist every host is unreachable.
class UnreachableProvider final : public WmiProvider {
 public:
  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>&,
                        const std::optional<std::string>&, std::int32_t, std::unique_ptr<WmiConnection>&,
                        std::string& detail) override {
    detail = "no provider serves " + std::string(namespacePath);
    return kRpcEServerUnavailable;
  }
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

std::shared_ptr<WmiProvider> CreateWmiLocator() {
  {
    std::lock_guard hold(OverrideLock());
    if (Override()) return Override();
  }
  return std::make_shared<UnreachableProvider>();
}

void SetWmiLocatorForTesting(std::shared_ptr<WmiProvider> provider) {
  std::lock_guard hold(OverrideLock());
  Override() = std::move(provider);
}

}  // namespace qv
