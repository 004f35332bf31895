// The classes the local provider maps onto this Linux machine, as a table:
// each row a namespace, a class and the function that makes its instances
// from the machine's facts. A class of the schema without a row enumerates
// empty on this machine; further mappings (the audited classes, services)
// are further rows.
//
// Linux never poses as a Windows release: what callers decode as Windows
// codes (Version, BuildNumber, CSDVersion, OSProductSuite, SuiteMask,
// OperatingSystemSKU, ProductType, OSType, DomainRole, PCSystemType) stays
// null, as does every property the machine has no fact for. Caption and
// Description name the distribution and the kernel. docs/wmi_providers.md
// lists the mapping.
//
// Stateless functions over immutable data, safe from any thread.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "interface_library/providers/local_machine_facts.h"
#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_schema.h"

namespace qv {

using LocalWmiClassMapper = std::vector<WmiObject> (*)(const LocalMachineFacts& facts, const WmiSchema& schema);

struct LocalWmiClass {
  std::string_view namespaceName;  // "root\cimv2"
  std::string_view className;
  LocalWmiClassMapper map;
};

std::span<const LocalWmiClass> LocalWmiClasses();
// The row of a class in a namespace (both ASCII case folded); null when the
// machine does not map it.
const LocalWmiClass* FindLocalWmiClass(std::string_view namespaceName, std::string_view className);

// The instances of the two classes mapped so far.
WmiObject LocalOperatingSystem(const LocalMachineFacts& facts, const WmiSchema& schema = WmiSchema::Standard());
WmiObject LocalComputerSystem(const LocalMachineFacts& facts, const WmiSchema& schema = WmiSchema::Standard());

// The computer's name: the host name up to its first "."; the domain: what
// follows it, else the NIS domain, else none.
std::string LocalComputerName(const LocalMachineFacts& facts);
std::string LocalDomainName(const LocalMachineFacts& facts);

}  // namespace qv
