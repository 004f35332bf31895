// DiscoveryScanQueue: the scan phase's queue (the chain of NetworkDevices2)
// as network discovery sees it: a search by name, the domain and resource
// values a discovered machine lends to a node already queued, and a new node
// at the front.
//
// Service thread only, like the queue.
#pragma once

#include <optional>
#include <string>

#include "engine/discovery/device_list_fetch_control.h"
#include "engine/discovery/network_discovery.h"

namespace qv {

class DiscoveryScanQueue final : public ScanQueueAccess {
 public:
  explicit DiscoveryScanQueue(ScanQueue& queue) : queue_(queue) {}

  bool FindByName(const std::string& name, int16_t& domainId) override;
  void Update(const std::string& name, std::optional<int16_t> domainId, const DiscoveredNode& result) override;
  void PushFront(const DiscoveredNode& node) override;

 private:
  ScanQueue& queue_;
};

}  // namespace qv
