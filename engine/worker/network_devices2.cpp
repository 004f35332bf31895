#include "engine/worker/network_devices2.h"

#include <vector>

#include "common/base/ipv4_pattern.h"
#include "common/records/dynamic_data.h"
#include "platform/ascii_chars.h"
#include "platform/inet_address.h"
#include "platform/name_resolver.h"

namespace qv {

NetworkDevices2::NetworkDevices2(uint8_t type, const std::string& name, uint32_t recordId, int16_t domainId)
    : recordId(recordId), deviceType(type), domainId_(domainId), state_(kNodeQueued) {
  SetName(name);
}

std::shared_ptr<NetworkDevices2> NetworkDevices2::OfRecord(const DynamicData& device) {
  auto node = std::make_shared<NetworkDevices2>(device.basic.deviceType, device.Name(), device.recordId,
                                                static_cast<int16_t>(device.basic.domainId));
  node->recordIPv4 = device.plus.identity.ipv4;
  return node;
}

NetworkDevices2::~NetworkDevices2() {
  // Unlink the chain one node at a time: a queue of thousands of nodes must
  // not recurse through thousands of destructors. A node that a worker still
  // holds stays alive with the rest of its chain cut off.
  std::shared_ptr<NetworkDevices2> rest = std::move(next);
  while (rest != nullptr && rest.use_count() == 1) {
    std::shared_ptr<NetworkDevices2> after = std::move(rest->next);
    rest = std::move(after);
  }
}

void NetworkDevices2::SetName(const std::string& name) {
  if (!name.empty() && name.front() == '?') {
    deviceName = name.substr(1);
    delayed = 1;
  } else {
    deviceName = name;
    delayed = 0;
  }
}

std::string NetworkDevices2::ResolvedName() const {
  std::lock_guard guard(lock_);
  return resolvedName_;
}

void NetworkDevices2::SetResolvedName(const std::string& name) {
  std::lock_guard guard(lock_);
  resolvedName_ = name;
}

std::string NetworkDevices2::DomainName() const {
  std::lock_guard guard(lock_);
  return domainName_;
}

void NetworkDevices2::SetDomainName(const std::string& name) {
  std::lock_guard guard(lock_);
  domainName_ = name;
}

int16_t NetworkDevices2::DomainId() const {
  std::lock_guard guard(lock_);
  return domainId_;
}

void NetworkDevices2::SetDomainId(int16_t id) {
  std::lock_guard guard(lock_);
  domainId_ = id;
}

uint32_t NetworkDevices2::IPv4() const {
  std::lock_guard guard(lock_);
  return ipv4_;
}

void NetworkDevices2::SetIPv4(uint32_t address) {
  std::lock_guard guard(lock_);
  ipv4_ = address;
}

std::string NetworkDevices2::IPv4Text() const { return FormatIPv4OrNA(IPv4()); }

int16_t NetworkDevices2::PingWord() const {
  std::lock_guard guard(lock_);
  return pingWord_;
}

void NetworkDevices2::SetPingWord(int16_t word) {
  std::lock_guard guard(lock_);
  pingWord_ = word;
}

bool NetworkDevices2::IsOnline() const {
  const uint16_t word = static_cast<uint16_t>(PingWord());
  return word != 0 && (word & 0x8000) == 0;
}

uint32_t NetworkDevices2::Flags() const {
  std::lock_guard guard(lock_);
  return flags_;
}

void NetworkDevices2::SetFlags(uint32_t bits) {
  std::lock_guard guard(lock_);
  flags_ |= bits;
}

void NetworkDevices2::ClearFlags(uint32_t bits) {
  std::lock_guard guard(lock_);
  flags_ &= ~bits;
}

int32_t NetworkDevices2::State() const {
  std::lock_guard guard(lock_);
  return state_;
}

void NetworkDevices2::SetState(int32_t state) {
  std::lock_guard guard(lock_);
  state_ = state;
}

bool NetworkDevices2::HasEvents() const { return EventCount() != 0; }

size_t NetworkDevices2::EventCount() const {
  std::lock_guard guard(lock_);
  return events_.size();
}

void NetworkDevices2::AppendEvent(const EventObject& event) {
  std::lock_guard guard(lock_);
  events_.push_back(event);
}

std::vector<EventObject> NetworkDevices2::Events() const {
  std::lock_guard guard(lock_);
  return events_;
}

std::string NetworkDevices2::AddressOrName(bool connectByName, NameResolver& resolver) const {
  const uint32_t own = IPv4();
  const uint32_t address = own != 0 ? own : recordIPv4;
  if (address == 0) return deviceName.empty() ? FormatIPv4OrNA(0) : deviceName;
  if (!connectByName || deviceName.empty()) return FormatIPv4(address);
  std::vector<InetAddress> found;
  if (resolver.Resolve(deviceName, found) != 0 || found.empty()) return FormatIPv4(address);
  return deviceName;
}

NetworkDevices2* NetworkDevices2::FindByName(const std::string& name) {
  for (NetworkDevices2* node = this; node != nullptr; node = node->next.get()) {
    if (AsciiEqualsIgnoringCase(node->deviceName, name)) return node;
  }
  return nullptr;
}

NetworkDevices2* NetworkDevices2::FindByState(int32_t state, bool advance) {
  for (NetworkDevices2* node = this; node != nullptr; node = node->next.get()) {
    std::lock_guard guard(node->lock_);
    if (node->state_ != state) continue;
    if (advance) ++node->state_;
    return node;
  }
  return nullptr;
}

NetworkDevices2* NetworkDevices2::FindByAddress(uint32_t address) {
  for (NetworkDevices2* node = this; node != nullptr; node = node->next.get()) {
    if (node->IPv4() == address) return node;
  }
  return nullptr;
}

}  // namespace qv
