#include "console/tracker/address_tracker.h"

#include <algorithm>
#include <unordered_set>

#include "common/base/fixed_text.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/ipv6_address.h"
#include "common/base/mac_address.h"
#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr uint64_t kMac48 = 0xFFFFFFFFFFFFull;

bool Online(const DynamicData& d) { return d.basic.pingResult != 0 && (d.basic.pingResult & 0x8000) == 0; }

// Four parts separated by ".", each a number below 256 or "*".
bool IsDottedPattern(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    ++parts;
    if (part != "*") {
      if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
      }
      if (std::stoi(std::string(part)) > 255) return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

bool Before(TimeTag date, TimeTag from) { return date.Raw() < from.Raw(); }

}  // namespace

std::optional<AddressSearch> ParseAddressSearch(const std::string& text, bool mac, std::string* error) {
  AddressSearch search;
  search.text = text;
  search.mac = mac;
  if (mac) {
    SystemTools::MacMask mask = 0;
    const int64_t value = SystemTools::ParseMac(text, &mask);
    if (value <= 0) {
      if (error != nullptr) *error = "'MAC Address' is not correct";
      return std::nullopt;
    }
    search.macValue = static_cast<uint64_t>(value) & kMac48;
    search.macMask = mask & kMac48;
    return search;
  }
  uint32_t address = 0, mask = 0;
  if (IsDottedPattern(text) && (ParseIPv4Pattern(text, address, &mask), address != 0)) {
    search.ipv4 = address;
    search.ipv4Mask = mask;
    return search;
  }
  IPv6 pattern;
  pattern.text = text;
  pattern.wildcardsAllowed = true;
  if (pattern.Parse() != 1) {
    if (error != nullptr) *error = "'IP Address' is not correct";
    return std::nullopt;
  }
  return search;
}

AddressTracker::AddressTracker(ClientSetupData& settings) : settings_(settings) {}

bool AddressTracker::Start(const AddressSearch& search) {
  const EngineData* model = settings_.Model();
  if (model == nullptr) return false;
  search_ = search;
  results_.clear();
  rowOf_.clear();
  ids_.clear();
  next_ = 0;
  reads_ = 0;
  for (const DynamicData* d = model->FirstDevice(); d != nullptr; d = d->Next()) {
    if (d->IsDeleted() || (search.onlyOnline && !Online(*d))) continue;
    ids_.push_back(d->recordId);
  }
  running_ = true;
  return true;
}

bool AddressTracker::Step(int devices) {
  EngineData* model = settings_.Model();
  for (int i = 0; running_ && i < devices && next_ < ids_.size(); ++i) {
    const uint32_t id = ids_[next_++];
    // Looked up again: a take-over between slices frees the old records.
    const DynamicData* device = model != nullptr ? model->FindNode(nullptr, id, false) : nullptr;
    if (device == nullptr) continue;
    current_ = Utf16ToUtf8(device->DisplayName(1));
    TrackDevice(*device);
  }
  if (next_ >= ids_.size()) running_ = false;
  return running_;
}

void AddressTracker::Stop() { running_ = false; }

void AddressTracker::AddMatch(const std::string& address, const DynamicData& device) {
  // Rows are found through the index: a wide wildcard gives many addresses.
  const auto [at, added] = rowOf_.try_emplace(address, results_.size());
  if (added) results_.push_back({address, {}});
  TrackedAddress* row = &results_[at->second];
  const std::string name = Utf16ToUtf8(device.DisplayName(1));
  for (const TrackedDevice& d : row->devices) {
    if (d.name == name) return;
  }
  row->devices.push_back({device.recordId, name, static_cast<uint16_t>(Online(device) ? 0x100 : 0x400),
                          static_cast<int16_t>(device.ImageIndex(false))});
}

bool AddressTracker::MatchBlock(const DynamicData& device, const DynamicDataPlus& block) {
  const DeviceIdentity& identity = block.identity;
  if (search_.mac) {
    const uint64_t value = identity.objectId.Value();
    if ((value & search_.macMask) != (search_.macValue & search_.macMask)) return false;
    const std::string text = MACAddressText(identity.objectId);
    if (text.empty()) return false;
    AddMatch(text, device);
    return search_.macMask == kMac48;
  }
  if (search_.ipv4 != 0 && identity.ipv4 != 0 && (identity.ipv4 & search_.ipv4Mask) == search_.ipv4) {
    AddMatch(FormatIPv4(identity.ipv4, search_.text), device);
    if (search_.ipv4Mask == 0xFFFFFFFFu) return true;
  }
  const std::string ipv6 = identity.IPv6Text();
  if (!ipv6.empty() && MatchIPv6Pattern(ipv6, search_.text)) {
    AddMatch(ipv6, device);
    if (search_.text.find('*') == std::string::npos) return true;
  }
  return false;
}

int AddressTracker::TrackDevice(const DynamicData& device) {
  DynamicDataPlus block = device.plus;
  std::unordered_set<uint64_t> seen;
  for (;;) {
    if (MatchBlock(device, block)) return 1;
    if (Before(block.identity.recorded, search_.from)) break;
    const uint64_t previous = block.trackingLocator;
    if (previous == 0 || !seen.insert(previous).second) break;
    ++reads_;
    if (!settings_.ReadHistoryHead(previous, block)) return -1;
  }
  if (!search_.audits || device.auditLocator == 0) return 0;
  std::shared_ptr<const Audit_Information> audit = settings_.LoadAuditInformation(
      static_cast<uint32_t>(device.auditLocator), static_cast<uint32_t>(device.auditLocator >> 32), device.auditLength);
  std::unordered_set<uint64_t> seenAudits{device.auditLocator};
  while (audit != nullptr) {
    if (search_.mac) {
      for (const uint64_t value : audit->MatchMACAddresses(
               static_cast<uint32_t>(search_.macMask), static_cast<uint32_t>(search_.macMask >> 32),
               static_cast<uint32_t>(search_.macValue), static_cast<uint32_t>(search_.macValue >> 32))) {
        AddMatch(SystemTools::MacText(static_cast<int64_t>(value)), device);
        if (search_.macMask == kMac48) return 1;
      }
    } else {
      if (search_.ipv4 != 0) {
        for (const uint32_t value : audit->MatchIPv4Addresses(search_.ipv4, search_.ipv4Mask)) {
          AddMatch(FormatIPv4(value, "N/A"), device);
          if (search_.ipv4Mask == 0xFFFFFFFFu) return 1;
        }
      }
      for (const std::string& value : audit->MatchIPv6Addresses(search_.text)) {
        AddMatch(value, device);
        if (search_.text.find('*') == std::string::npos) return 1;
      }
    }
    const uint64_t previous = audit->head.previousLocator;
    if (Before(TimeTag::FromRaw(audit->head.time), search_.from) || previous == 0 ||
        !seenAudits.insert(previous).second) {
      break;
    }
    audit = settings_.LoadAuditInformation(static_cast<uint32_t>(previous), static_cast<uint32_t>(previous >> 32), 0);
  }
  return 0;
}

int AddressTracker::Total() const {
  int total = 0;
  for (const TrackedAddress& row : results_) total += static_cast<int>(row.devices.size());
  return total;
}

std::string AddressTracker::Summary() const {
  if (results_.empty()) return "Nothing found";
  return std::to_string(Total()) + " devices returned a positive match";
}

}  // namespace qv
