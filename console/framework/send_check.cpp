#include "console/framework/send_check.h"

#include <utility>

#include "console/framework/client_setup_data.h"

namespace qv {

SendCheck::SendCheck(const ClientSetupData& settings, std::function<bool()> windowClosed)
    : settings_(settings),
      windowClosed_(std::move(windowClosed)),
      generation_(settings.Mount().MountGeneration()),
      mounted_(settings.Mount().IsMounted()),
      denied_(settings.IsChangeDenied()) {}

std::string SendCheck::Refusal() const {
  if (windowClosed_ && windowClosed_()) return kSendRefusedClosed;
  const YDB_Sync& mount = settings_.Mount();
  if (mounted_ && !mount.IsMounted()) return kSendRefusedUnmounted;
  if (!denied_ && settings_.IsChangeDenied()) return kSendRefusedDenied;
  if (mount.MountGeneration() != generation_) return kSendRefusedRemounted;
  return {};
}

}  // namespace qv
