// NetworkDevices2: one node of the engine's scanning queue and, with the same
// fields, one result of a discovery enumeration or of the server-information
// probe of the engine's own machine.
//
// Nodes form a chain through `next` (pushed at the front, searched by name,
// state or address). A node is shared: the service thread owns the queue and
// a worker co-owns the node of the device it scans (std::shared_ptr), so a
// node outlives a worker that the engine abandoned. While a worker runs it
// writes the node's ping word, address, resolved name, flags, domain and
// events; those go through the accessors below, which take the node's lock,
// so the service thread may read a timed-out worker's node at any moment.
// The other fields are set before the worker starts and only read by it.
//
// Thread-safety: the locked accessors are safe from any thread; plain fields
// belong to the service thread, and to the worker only for reading.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/records/event_object.h"
#include "common/records/monitor_object.h"

namespace qv {

class DynamicData;
class NameResolver;

// Server type bits of a node (as the Windows networking server types).
inline constexpr uint32_t kServerTypeWorkstation = 0x1;
inline constexpr uint32_t kServerTypeServer = 0x2;
inline constexpr uint32_t kServerTypeUnix = 0x800;

// Node states.
inline constexpr int32_t kNodeQueued = 9;
inline constexpr int32_t kNodeRunning = 10;
inline constexpr int32_t kNodeDone = 99;
inline constexpr int32_t kNodeNeedsRenegadeDomain = 1000;
inline constexpr int32_t kNodeRenegadeDomainHandled = 1001;

// Node flag bits.
inline constexpr uint32_t kNodeFromList = 1u << 0;
inline constexpr uint32_t kNodeServerInfoRead = 1u << 1;
inline constexpr uint32_t kNodeSnmpAnswered = 1u << 5;
inline constexpr uint32_t kNodeAuditDone = 1u << 6;
inline constexpr uint32_t kNodeMonitorEvents = 1u << 7;
inline constexpr uint32_t kNodeServerInfoFailed = 1u << 17;
inline constexpr uint32_t kNodeSnmpFailed = 1u << 21;
inline constexpr uint32_t kNodeAuditFailed = 1u << 22;

inline constexpr uint8_t kNodeTypeRangeAddress = 99;
inline constexpr uint8_t kNodeTypeVolatile = 100;
inline constexpr uint8_t kNodeTypeDomain = 125;
inline constexpr uint8_t kNodeTypeRenegade = 127;
inline constexpr uint8_t kNoPreferredType = 255;

struct NetworkDevices2 {
  NetworkDevices2() = default;
  // A node in state 9 of the given type, name ("?" rule), record and domain.
  NetworkDevices2(uint8_t type, const std::string& name, uint32_t recordId, int16_t domainId);
  // The node of a known device: its type, name, record, domain and the
  // address its record holds (recordIPv4).
  static std::shared_ptr<NetworkDevices2> OfRecord(const DynamicData& device);
  // Frees the chain behind this node without recursion.
  ~NetworkDevices2();
  NetworkDevices2(const NetworkDevices2&) = delete;
  NetworkDevices2& operator=(const NetworkDevices2&) = delete;

  // The small fields sit together, sharing words: a queue holds a node for
  // every device it scans.
  std::string deviceName;
  std::string computerName;  // the name the machine's networking reports (server information)
  std::string address;       // the address the server information reports, as text
  std::string description;
  uint8_t chainOwned = 0;
  uint8_t domainTransfer = 1;
  uint8_t delayed = 0;
  uint32_t recordId = 0;
  uint32_t serverType = 0;  // kServerType... bits
  uint16_t osVersion = 0;   // major version in bits 8-11, minor in bits 0-7
  uint8_t preferredType = kNoPreferredType;
  uint8_t deviceType = 0;
  std::string comment;
  std::string discoveryText;
  std::string renegadeSuffix;
  std::string localName;
  std::string provider;
  uint32_t displayType = 0;
  uint32_t scope = 0;
  uint32_t resourceType = 0;
  uint32_t usage = 0;
  // The IPv4 address the device's record holds (first octet in the high
  // byte; 0 none): a worker connects to it until the node has one of its own.
  uint32_t recordIPv4 = 0;
  // The monitors that apply to this node, copied from the model before the
  // worker starts (the worker marks the ones it ran in its copy).
  std::vector<std::unique_ptr<MonitorObject>> monitors;
  std::shared_ptr<NetworkDevices2> next;

  // The name without a leading "?"; such a name sets the delayed mark, any
  // other name clears it.
  void SetName(const std::string& name);

  // --- Written by a running worker; each takes the node's lock.
  std::string ResolvedName() const;
  void SetResolvedName(const std::string& name);
  std::string DomainName() const;
  void SetDomainName(const std::string& name);
  int16_t DomainId() const;
  void SetDomainId(int16_t id);
  uint32_t IPv4() const;  // first octet in the high byte; 0 none
  void SetIPv4(uint32_t address);
  std::string IPv4Text() const;  // dotted, "N/A" when none
  int16_t PingWord() const;
  void SetPingWord(int16_t word);
  // Ping word non-zero and its offline bit (15) clear.
  bool IsOnline() const;
  uint32_t Flags() const;
  bool HasFlag(uint32_t bits) const { return (Flags() & bits) != 0; }
  void SetFlags(uint32_t bits);
  void ClearFlags(uint32_t bits);
  int32_t State() const;
  void SetState(int32_t state);
  // The event list; it exists once the first event was appended.
  bool HasEvents() const;
  size_t EventCount() const;
  void AppendEvent(const EventObject& event);
  std::vector<EventObject> Events() const;

  // The target a worker connects to, as DynamicData::ConnectTarget: the
  // device name, or the dotted IPv4 text (the node's address, else its
  // record's) when connecting by name is off (record option A bit 6 clear),
  // the node has no name, or the name does not resolve (through `resolver`)
  // and there is an address.
  std::string AddressOrName(bool connectByName, NameResolver& resolver) const;

  // --- The chain from this node on (case-insensitive name; first match).
  NetworkDevices2* FindByName(const std::string& name);
  // The first node in `state`; its state is raised by one when `advance`.
  NetworkDevices2* FindByState(int32_t state, bool advance);
  NetworkDevices2* FindByAddress(uint32_t address);

 private:
  mutable std::mutex lock_;
  std::string domainName_;
  std::string resolvedName_;
  int16_t domainId_ = 0;
  int16_t pingWord_ = 0;
  int32_t state_ = 0;
  uint32_t ipv4_ = 0;
  uint32_t flags_ = 0;
  std::vector<EventObject> events_;
};

}  // namespace qv
