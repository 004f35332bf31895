#include "engine/discovery/discovery_scan_queue.h"

#include <memory>

#include "engine/worker/network_devices2.h"

namespace qv {
namespace {

// The resource values of a discovered entry on a queued node.
void TakeResourceValues(NetworkDevices2& node, const DiscoveredNode& from) {
  node.discoveryText = from.firstText;
  node.provider = from.provider;
  node.comment = from.comment;
  node.localName = from.localName;
  node.scope = from.scope;
  node.resourceType = from.resourceType;
  node.displayType = from.displayType;
  node.usage = from.usage;
}

}  // namespace

bool DiscoveryScanQueue::FindByName(const std::string& name, int16_t& domainId) {
  NetworkDevices2* node = queue_ ? queue_->FindByName(name) : nullptr;
  if (node == nullptr) return false;
  domainId = node->DomainId();
  return true;
}

void DiscoveryScanQueue::Update(const std::string& name, std::optional<int16_t> domainId,
                                const DiscoveredNode& result) {
  NetworkDevices2* node = queue_ ? queue_->FindByName(name) : nullptr;
  if (node == nullptr) return;
  if (domainId) node->SetDomainId(*domainId);
  TakeResourceValues(*node, result);
}

void DiscoveryScanQueue::PushFront(const DiscoveredNode& found) {
  auto node = std::make_shared<NetworkDevices2>(found.deviceType, found.deviceName, found.recordId, found.domainId);
  node->description = found.description;
  node->SetState(found.state);
  TakeResourceValues(*node, found);
  node->next = std::move(queue_);
  queue_ = std::move(node);
}

}  // namespace qv
