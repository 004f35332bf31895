#include "interface_library/providers/local_wmi_classes.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "interface_library/providers/local_audit_classes.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

// Sets a property the class declares; a value that does not fit its type
// (which the table's own values never are) leaves it null.
class Filler {
 public:
  explicit Filler(WmiObject& object) : object_(object) {}
  void Text(std::string_view name, const std::string& value) {
    if (!value.empty()) object_.Put(name, WmiValue::Text(value));
  }
  void Text(std::string_view name, const std::optional<std::string>& value) {
    if (value) Text(name, *value);
  }
  void Number(std::string_view name, std::optional<std::uint64_t> value) {
    if (value) object_.Put(name, WmiValue::Unsigned(*value));
  }
  void Signed(std::string_view name, std::int64_t value) { object_.Put(name, WmiValue::Signed(value)); }
  void Flag(std::string_view name, std::optional<bool> value) {
    if (value) object_.Put(name, WmiValue::Boolean(*value));
  }

 private:
  WmiObject& object_;
};

std::optional<std::uint64_t> Sum(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

bool Is64BitMachine(std::string_view machine) {
  return machine == "x86_64" || machine == "aarch64" || machine == "arm64" || machine == "ppc64" ||
         machine == "ppc64le" || machine == "s390x" || machine == "riscv64" || machine == "loongarch64" ||
         machine == "mips64" || machine == "sparc64" || machine == "alpha" || machine == "ia64";
}

bool Is32BitMachine(std::string_view machine) {
  return machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686" ||
         machine.substr(0, 3) == "arm" || machine == "ppc" || machine == "s390" || machine == "mips";
}

// WMI's system type text of the architectures it has one for.
std::string SystemType(std::string_view machine) {
  if (machine == "x86_64") return "x64-based PC";
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return "X86-based PC";
  if (machine == "aarch64" || machine == "arm64") return "ARM64-based PC";
  return {};
}

std::vector<WmiObject> OperatingSystems(const LocalMachineFacts& facts, const WmiSchema& schema) {
  return {LocalOperatingSystem(facts, schema)};
}

std::vector<WmiObject> ComputerSystems(const LocalMachineFacts& facts, const WmiSchema& schema) {
  return {LocalComputerSystem(facts, schema)};
}

constexpr LocalWmiClass kClasses[] = {
    {"root\\cimv2", "Win32_OperatingSystem", &OperatingSystems},
    {"root\\cimv2", "Win32_ComputerSystem", &ComputerSystems},
    // The audited classes (local_audit_classes.h).
    {"root\\cimv2", "Win32_Processor", &LocalProcessors},
    {"root\\cimv2", "CIM_CacheMemory", &LocalCaches},
    {"root\\cimv2", "Win32_CacheMemory", &LocalCaches},
    {"root\\cimv2", "Win32_BIOS", &LocalBios},
    {"root\\cimv2", "Win32_ComputerSystemProduct", &LocalComputerSystemProduct},
    {"root\\cimv2", "Win32_DiskDrive", &LocalDiskDrives},
    {"root\\cimv2", "Win32_LogicalDisk", &LocalLogicalDisks},
    {"root\\cimv2", "Win32_NetworkAdapter", &LocalNetworkAdapters},
    {"root\\cimv2", "Win32_NetworkAdapterConfiguration", &LocalAdapterConfigurations},
    {"root\\cimv2", "Win32_PnPEntity", &LocalPnPEntities},
    {"root\\cimv2", "Win32_USBController", &LocalUsbControllers},
    {"root\\cimv2", "Win32_SoundDevice", &LocalSoundDevices},
    {"root\\cimv2", "Win32_Keyboard", &LocalKeyboards},
    {"root\\cimv2", "Win32_PointingDevice", &LocalPointingDevices},
    {"root\\cimv2", "Win32_Battery", &LocalBatteries},
    {"root\\cimv2", "Win32_Process", &LocalProcesses},
    {"root\\cimv2", "Win32_Product", &LocalProducts},
    {"root\\cimv2", "Win32_Environment", &LocalEnvironment},
    {"root\\cimv2", "Win32_UserAccount", &LocalUserAccounts},
};

}  // namespace

std::span<const LocalWmiClass> LocalWmiClasses() { return kClasses; }

const LocalWmiClass* FindLocalWmiClass(std::string_view namespaceName, std::string_view className) {
  for (const LocalWmiClass& row : kClasses) {
    if (AsciiEqualsIgnoringCase(row.namespaceName, namespaceName) && AsciiEqualsIgnoringCase(row.className, className)) {
      return &row;
    }
  }
  return nullptr;
}

std::string LocalComputerName(const LocalMachineFacts& facts) {
  return facts.hostName.substr(0, facts.hostName.find('.'));
}

std::string LocalDomainName(const LocalMachineFacts& facts) {
  const size_t dot = facts.hostName.find('.');
  if (dot != std::string::npos && dot + 1 < facts.hostName.size()) return facts.hostName.substr(dot + 1);
  return facts.domainName;
}

WmiObject LocalOperatingSystem(const LocalMachineFacts& facts, const WmiSchema& schema) {
  WmiObject object = schema.Find("Win32_OperatingSystem")->SpawnInstance();
  Filler fill(object);
  fill.Text("Caption", facts.osPrettyName);
  fill.Text("Name", facts.osPrettyName);
  std::string kernel = facts.kernelName;
  for (const std::string* part : {&facts.kernelRelease, &facts.machine}) {
    if (!part->empty()) kernel += (kernel.empty() ? "" : " ") + *part;
  }
  fill.Text("Description", kernel);
  fill.Text("CreationClassName", std::string("Win32_OperatingSystem"));
  fill.Text("CSCreationClassName", std::string("Win32_ComputerSystem"));
  fill.Text("CSName", LocalComputerName(facts));
  fill.Signed("CurrentTimeZone", facts.utcOffsetMinutes);
  fill.Text("LocalDateTime", LocalCimDateTimeText(facts.now, facts.nowMicroseconds));
  if (facts.uptimeSeconds) {
    const double boot = static_cast<double>(facts.now) + facts.nowMicroseconds / 1e6 - *facts.uptimeSeconds;
    const double whole = std::floor(boot);
    fill.Text("LastBootUpTime",
              LocalCimDateTimeText(static_cast<std::int64_t>(whole), static_cast<int>((boot - whole) * 1e6)));
  }
  if (facts.installTime) fill.Text("InstallDate", LocalCimDateTimeText(*facts.installTime));
  if (Is64BitMachine(facts.machine)) {
    fill.Text("OSArchitecture", std::string("64-bit"));
  } else if (Is32BitMachine(facts.machine)) {
    fill.Text("OSArchitecture", std::string("32-bit"));
  }
  fill.Number("TotalVisibleMemorySize", facts.memTotalKiB);
  fill.Number("FreePhysicalMemory", facts.memAvailableKiB);
  fill.Number("SizeStoredInPagingFiles", facts.swapTotalKiB);
  fill.Number("FreeSpaceInPagingFiles", facts.swapFreeKiB);
  fill.Number("TotalVirtualMemorySize", Sum(facts.memTotalKiB, facts.swapTotalKiB));
  fill.Number("FreeVirtualMemory", Sum(facts.memAvailableKiB, facts.swapFreeKiB));
  if (facts.processCount) fill.Number("NumberOfProcesses", *facts.processCount);
  std::error_code error;
  if (std::filesystem::is_directory("/usr/bin", error)) fill.Text("SystemDirectory", std::string("/usr/bin"));
  fill.Flag("Primary", true);
  fill.Text("Status", std::string("OK"));
  return object;
}

WmiObject LocalComputerSystem(const LocalMachineFacts& facts, const WmiSchema& schema) {
  WmiObject object = schema.Find("Win32_ComputerSystem")->SpawnInstance();
  Filler fill(object);
  const std::string name = LocalComputerName(facts);
  fill.Text("Name", name);
  fill.Text("Caption", name);
  fill.Text("DNSHostName", name);
  fill.Text("Domain", LocalDomainName(facts));
  fill.Text("CreationClassName", std::string("Win32_ComputerSystem"));
  fill.Signed("CurrentTimeZone", facts.utcOffsetMinutes);
  fill.Text("Manufacturer", facts.vendor);
  fill.Text("Model", facts.product);
  fill.Text("SystemFamily", facts.family);
  fill.Text("SystemSKUNumber", facts.sku);
  if (facts.physicalProcessors) fill.Number("NumberOfProcessors", *facts.physicalProcessors);
  if (facts.logicalProcessors) fill.Number("NumberOfLogicalProcessors", *facts.logicalProcessors);
  fill.Number("TotalPhysicalMemory", facts.physicalMemoryBytes);
  fill.Text("SystemType", SystemType(facts.machine));
  fill.Flag("HypervisorPresent", facts.hypervisor);
  fill.Text("Status", std::string("OK"));
  return object;
}

}  // namespace qv
