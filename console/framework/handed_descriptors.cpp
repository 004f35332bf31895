#include "console/framework/handed_descriptors.h"

#include <unistd.h>

#include <deque>
#include <mutex>
#include <utility>

namespace qv {
namespace {

struct HeldDescriptors {
  std::mutex lock;
  std::deque<UniqueFd> held;
};

HeldDescriptors& Held() {
  // Never destroyed: a program started late still finds the descriptor
  // while this process runs, and exit closes them all.
  static auto* held = new HeldDescriptors();
  return *held;
}

}  // namespace

std::string HandOverDescriptor(UniqueFd fd) {
  if (!fd.IsOpen()) return {};
  const std::string name = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd.Get());
  HeldDescriptors& held = Held();
  std::lock_guard hold(held.lock);
  held.held.push_back(std::move(fd));
  while (held.held.size() > kHeldHandOvers) held.held.pop_front();
  return name;
}

}  // namespace qv
