// NetworkEnumerator: what stands in for the Windows network neighbourhood's
// resource enumeration (open an enumeration below a container, take its
// entries a batch at a time, close it). Linux has no browse lists: the
// engine's directory backend lists domains and their computers from the
// directory, and TreeFileNetworkEnumerator replays a tree from a text file
// for tests and for qvdiag net-enum.
//
// Failures answer Windows network error numbers, as the callers' error
// logging (NetFunctions::LogError) expects them.
//
// An enumerator may be used from several threads at once when each thread
// opens its own enumerations; one enumeration belongs to one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Display types.
inline constexpr uint32_t kResourceDisplayGeneric = 0;
inline constexpr uint32_t kResourceDisplayDomain = 1;
inline constexpr uint32_t kResourceDisplayServer = 2;
inline constexpr uint32_t kResourceDisplayShare = 3;
// Usage bits.
inline constexpr uint32_t kResourceUsageConnectable = 1u << 0;
inline constexpr uint32_t kResourceUsageContainer = 1u << 1;
inline constexpr uint32_t kResourceUsageReserved = 1u << 31;
// Scope of a global enumeration; resource type "any".
inline constexpr uint32_t kResourceScopeGlobalNet = 2;
inline constexpr uint32_t kResourceTypeAny = 0;

// Error numbers.
inline constexpr uint32_t kNetErrorBadNetPath = 53;
inline constexpr uint32_t kNetErrorNoNetwork = 1222;
inline constexpr uint32_t kNetErrorExtended = 1208;
inline constexpr uint32_t kNetErrorNotContainer = 1207;

struct NetworkResource {
  uint32_t scope = 0;
  uint32_t type = 0;
  uint32_t displayType = 0;
  uint32_t usage = 0;
  std::string localName;
  std::string remoteName;
  std::string comment;
  std::string provider;
};

// The result of one step: 0 success, else the error number.
struct NetworkStep {
  uint32_t error = 0;
  bool ok() const { return error == 0; }
};

class NetworkEnumeration {
 public:
  virtual ~NetworkEnumeration() = default;
  // Up to `maximum` further entries into `entries` (replaced); an empty
  // batch with success means that no items are left.
  virtual NetworkStep Next(std::size_t maximum, std::vector<NetworkResource>& entries) = 0;
  virtual NetworkStep Close() = 0;
};

class NetworkEnumerator {
 public:
  virtual ~NetworkEnumerator() = default;
  // The containers below `container` (null: the network's root).
  virtual NetworkStep Open(const NetworkResource* container, std::unique_ptr<NetworkEnumeration>& enumeration) = 0;
};

// A tree replayed from a text file, one entry a line, two blanks of
// indentation per level below the root (docs/network_discovery.md):
//   display=1<TAB>remote=CORP<TAB>comment=corp.example.test<TAB>usage=2
// Keys: display, usage, scope, type (numbers), remote, local, comment,
// provider (texts up to the next tab). A line "!fail-open N", "!fail-next N"
// or "!fail-close N" makes that step of the enclosing container's
// enumeration fail with error N; "!hang S" makes its first Next wait S
// seconds (real time). The file is read once, when the enumerator is made.
class TreeFileNetworkEnumerator final : public NetworkEnumerator {
 public:
  // Reads the file; an unreadable file or a malformed line leaves the
  // enumerator failing every open with kNetErrorNoNetwork (see Error()).
  explicit TreeFileNetworkEnumerator(const std::string& path);
  ~TreeFileNetworkEnumerator() override;
  NetworkStep Open(const NetworkResource* container, std::unique_ptr<NetworkEnumeration>& enumeration) override;
  const std::string& Error() const { return error_; }

  struct Node;

 private:
  std::shared_ptr<Node> root_;
  std::string error_;
};

}  // namespace qv
