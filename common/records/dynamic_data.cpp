// The record image, construction, chain, id lists, merge and upgrade of
// DynamicData. Texts, tests and asset values are in dynamic_data_behaviour.cpp.
#include "common/records/dynamic_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "common/base/id_list.h"
#include "common/records/device_type.h"
#include "common/records/ping_result.h"
#include "common/records/record_flags.h"
#include "common/records/record_merge.h"
#include "common/records/record_pool.h"

namespace qv {

DynamicDataBasic::DynamicDataBasic() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

DynamicDataPlus::DynamicDataPlus() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

bool DynamicDataBasic::IsOnline() const { return PingIsOnline(pingResult); }

void DynamicDataBasic::SetCpuLoad(int percent) {
  if (percent < 0) {
    cpuLoad = 0;
  } else {
    cpuLoad = static_cast<std::uint8_t>(0x80 + std::min(percent, 100));
  }
}

int DynamicDataBasic::CpuLoad() const {
  if (!IsOnline()) return 0;
  if (cpuLoad <= 100 || (cpuLoad & 0x80) != 0) return cpuLoad & 0x7F;
  return 0;
}

std::array<std::uint8_t, kDynamicDataSize> DynamicDataImage::ToBytes() const {
  std::array<std::uint8_t, kDynamicDataSize> bytes;
  std::memcpy(bytes.data(), this, kDynamicDataSize);
  std::memset(bytes.data() + offsetof(DynamicDataImage, nextSlot), 0, sizeof(nextSlot));
  return bytes;
}

bool DynamicDataImage::FromBytes(std::span<const std::uint8_t> bytes, DynamicDataImage& out) {
  if (bytes.size() != kDynamicDataSize) return false;
  std::memcpy(static_cast<void*>(&out), bytes.data(), kDynamicDataSize);
  out.nextSlot = 0;
  return true;
}

namespace {

// Address Sanitizer sees every node by itself when the pool is left out.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooledNodes = false;
#else
constexpr bool kPooledNodes = true;
#endif

// Never destroyed: nodes of models that outlive static destruction still
// have their pool.
RecordPool& NodePool() {
  static RecordPool* const pool = new RecordPool(sizeof(DynamicData), alignof(DynamicData));
  return *pool;
}

}  // namespace

void* DynamicData::operator new(std::size_t size) {
  if (!kPooledNodes || size != sizeof(DynamicData)) return ::operator new(size);
  return NodePool().Take();
}

void DynamicData::operator delete(void* node, std::size_t size) noexcept {
  if (!kPooledNodes || size != sizeof(DynamicData)) {
    ::operator delete(node);
    return;
  }
  NodePool().Give(node);
}

void DynamicData::ReserveNodes(std::size_t count) {
  if (kPooledNodes) NodePool().Reserve(count);
}

DynamicData::NodeBatch::NodeBatch(std::size_t count) {
  if (!kPooledNodes) return;  // every node by new
  memory_.resize(count);
  NodePool().Take(std::span<void*>(memory_));
}

DynamicData::NodeBatch::~NodeBatch() {
  if (used_ < memory_.size()) NodePool().Give(std::span<void* const>(memory_).subspan(used_));
}

std::unique_ptr<DynamicData> DynamicData::NodeBatch::Make(const DynamicDataImage& image) {
  if (used_ == memory_.size()) return std::make_unique<DynamicData>(image);
  // The piece came from the pool as new would take it; delete gives it back.
  std::unique_ptr<DynamicData> node(::new (memory_[used_]) DynamicData(image));
  ++used_;
  return node;
}

void DynamicData::FreeChain(std::unique_ptr<DynamicData> chain) noexcept {
  if (!kPooledNodes) return;  // the chain frees itself, node by node
  std::array<void*, 256> batch;
  std::size_t held = 0;
  while (chain) {
    std::unique_ptr<DynamicData> rest = chain->DetachNext();
    DynamicData* node = chain.release();
    node->~DynamicData();  // unchained: it frees nothing more
    batch[held++] = node;
    if (held == batch.size()) {
      NodePool().Give(std::span<void* const>(batch.data(), held));
      held = 0;
    }
    chain = std::move(rest);
  }
  NodePool().Give(std::span<void* const>(batch.data(), held));
}

DynamicData::DynamicData() { SetDefaults(); }

DynamicData::DynamicData(std::uint8_t type) {
  SetDefaults();
  firstSeen.SetNow();
  basic.deviceType = type;
  if (IsServerKind(type)) {
    auditInterval = 8;
    auditSelection |= kAuditBase | kAuditServer;
  } else if (type != kDeviceUser) {
    auditSelection |= kAuditBase;
  }
}

DynamicData::DynamicData(const DynamicDataImage& image) : DynamicDataImage(image) { nextSlot = 0; }

DynamicData::DynamicData(const DynamicData& other) : DynamicData(other.Image()) {}

DynamicData& DynamicData::operator=(const DynamicData& other) { return *this = other.Image(); }

DynamicData& DynamicData::operator=(const DynamicDataImage& image) {
  if (&image != &Image()) Image() = image;
  nextSlot = 0;
  return *this;
}

void DynamicData::SetDefaults() {
  std::memset(static_cast<void*>(&Image()), 0, kDynamicDataSize);
  flags = kDdAutoDescription;
  SetDefaultDeviceFlags(flags);
  optionsA = kDdDefaultOptionsA;
  optionsB = kDdDefaultOptionsB;
  auditInterval = 24;
  auditSpread = 30;
}

bool DynamicData::AddMonitorId(std::int16_t id) {
  return EditIdList(monitorIds, kMonitorIdCapacity, id, false) == kIdListAdded;
}
bool DynamicData::RemoveMonitorId(std::int16_t id) {
  return EditIdList(monitorIds, kMonitorIdCapacity, id, true) == kIdListRemoved;
}
bool DynamicData::HasMonitorId(std::int16_t id) const { return IdListContains(monitorIds, kMonitorIdCapacity, id); }
bool DynamicData::AddResponseId(std::int16_t id) {
  return EditIdList(responseIds, kResponseIdCapacity, id, false) == kIdListAdded;
}
bool DynamicData::RemoveResponseId(std::int16_t id) {
  return EditIdList(responseIds, kResponseIdCapacity, id, true) == kIdListRemoved;
}
bool DynamicData::HasResponseId(std::int16_t id) const {
  return IdListContains(responseIds, kResponseIdCapacity, id);
}

bool DynamicData::CanMerge(const DynamicData& other) const {
  if (IsUser() != other.IsUser()) return false;
  if (basic.domainId != other.basic.domainId) return false;
  if (IsOnline() && other.IsOnline()) return false;
  return SeenSpansAllowMerge(firstSeen, lastSeen, other.firstSeen, other.lastSeen);
}

bool DynamicData::Merge(const DynamicData& other, std::uint32_t& firstId, std::uint32_t& secondId) {
  if (!CanMerge(other)) return false;
  if (!(other.firstSeen.Decode().Value() < firstSeen.Decode().Value())) {
    firstId = recordId;
    secondId = other.recordId;
  } else {
    firstId = other.recordId;
    secondId = recordId;
  }
  obsoleteDays = std::max(obsoleteDays, other.obsoleteDays);
  maxDrive = static_cast<std::uint8_t>(
      std::max(static_cast<std::int8_t>(maxDrive), static_cast<std::int8_t>(other.maxDrive)));
  for (int i = 0; i < kMonitorIdCapacity && other.monitorIds[i] != 0; ++i) AddMonitorId(other.monitorIds[i]);
  for (int i = 0; i < kResponseIdCapacity && other.responseIds[i] != 0; ++i) AddResponseId(other.responseIds[i]);
  trackingCount += other.trackingCount;
  auditCount += other.auditCount;
  firstSeen = EarlierSetDate(firstSeen, other.firstSeen);
  lastSeen = LaterSetDate(lastSeen, other.lastSeen);
  lastAudit = LaterSetDate(lastAudit, other.lastAudit);
  lastInDirectory = LaterSetDate(lastInDirectory, other.lastInDirectory);
  unsettledTime872 = LaterSetDate(unsettledTime872, other.unsettledTime872);
  return true;
}

void DynamicData::UpgradeRecord() {
  // The old layout kept a plain 32-bit count where the deadline now is.
  const std::uint32_t oldCount = taskDeadline.Raw();
  devicesInUse = static_cast<std::uint16_t>(oldCount);
  if (devicesInUse != 0) SetPingOnline(basic.pingResult, true);
  taskDeadline.SetRaw(0);
}

void DynamicData::UpgradeUserFlagWord() {
  auditSelection = static_cast<std::uint16_t>(UpgradeDeviceFlagWord(flags, true));
}

}  // namespace qv
