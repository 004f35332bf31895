// AddressTracker: the address tracker (TTrackIP) without its widgets. It
// finds the devices that held an IPv4, IPv6 or MAC address ("*" wildcards)
// back to a date, walking each device's chain of identity blocks and,
// optionally, its chain of stored audits.
//
// The search runs in slices (Step) over the ids of the devices to walk,
// taken when it starts: each id is looked up again before its device is
// walked and skipped when the device is gone, so a take-over of the model
// between two slices never leaves the walk on a freed record. A chain whose
// locator repeats ends its walk (a loop in a damaged file). Rows hold the
// address texts and device ids and names, never records.
//
// Not thread-safe; the user-interface thread owns it; the settings object
// (with its model) outlives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/time_tag.h"

namespace qv {

class ClientSetupData;
class DynamicData;

struct AddressSearch {
  std::string text;       // as typed
  bool mac = false;       // "MAC" chosen, else "IP"
  uint32_t ipv4 = 0;      // 0: no IPv4 search
  uint32_t ipv4Mask = 0;
  uint64_t macValue = 0;  // 48 bits
  uint64_t macMask = 0;
  TimeTag from;           // search back to this date
  bool audits = true;     // "Search Audit"
  bool onlyOnline = false;
};

// The search for a typed text; none (and `error` set to the message box's
// text) when the text is not an address of the chosen kind.
std::optional<AddressSearch> ParseAddressSearch(const std::string& text, bool mac, std::string* error);

struct TrackedDevice {
  uint32_t id = 0;
  std::string name;
  uint16_t flags = 0;  // 0x100 online now, 0x400 offline
  int16_t image = 0;   // the device's image in its state now
};
struct TrackedAddress {
  std::string address;
  std::vector<TrackedDevice> devices;
};

class AddressTracker {
 public:
  explicit AddressTracker(ClientSetupData& settings);

  // Takes the ids of the devices to walk; false without a model.
  bool Start(const AddressSearch& search);
  // Walks up to `devices` devices; true while devices remain.
  bool Step(int devices);
  // Ends the walk where it stands (Abort).
  void Stop();
  bool Running() const { return running_; }
  int DevicesLeft() const { return static_cast<int>(ids_.size() - next_); }
  // The name of the device walked last (the status line).
  const std::string& Current() const { return current_; }

  // One device: 1 when an exact match ended it early, 0 after a full walk,
  // -1 when a record did not read.
  int TrackDevice(const DynamicData& device);

  const std::vector<TrackedAddress>& Results() const { return results_; }
  int Total() const;
  // "<n> devices returned a positive match" or "Nothing found".
  std::string Summary() const;
  int Reads() const { return reads_; }

 private:
  void AddMatch(const std::string& address, const DynamicData& device);
  // Whether this identity block ends the device (an exact match).
  bool MatchBlock(const DynamicData& device, const struct DynamicDataPlus& block);

  ClientSetupData& settings_;
  AddressSearch search_;
  std::vector<uint32_t> ids_;
  std::size_t next_ = 0;
  bool running_ = false;
  std::string current_;
  std::vector<TrackedAddress> results_;
  std::unordered_map<std::string, std::size_t> rowOf_;  // address -> its row in results_
  int reads_ = 0;
};

}  // namespace qv
