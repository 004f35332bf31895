#include "interface_library/providers/local_audit_classes.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileLimit = 8u << 20;  // larger files are not read

// A path of the machine below the facts' root.
std::string Under(const LocalMachineFacts& facts, std::string_view path) {
  if (facts.root.empty() || facts.root == "/") return std::string(path);
  std::string root = facts.root;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root + std::string(path);
}

bool OnRealRoot(const LocalMachineFacts& facts) { return facts.root.empty() || facts.root == "/"; }

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kFileLimit) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The first line of a small file, trimmed; nullopt when unreadable or empty.
std::optional<std::string> ReadLine(const std::string& path) {
  std::optional<std::string> text = ReadText(path);
  if (!text) return std::nullopt;
  std::string line = Trim(text->substr(0, text->find('\n')));
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::uint64_t> ReadNumber(const std::string& path) {
  const std::optional<std::string> line = ReadLine(path);
  if (!line || line->empty() || !std::all_of(line->begin(), line->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  try {
    return std::stoull(*line);
  } catch (...) {
    return std::nullopt;
  }
}

// The names in a folder, sorted; none when it cannot be listed.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Row {
 public:
  Row(const WmiSchema& schema, std::string_view className) : object_(schema.Find(className)->SpawnInstance()) {}
  Row& Text(std::string_view name, const std::optional<std::string>& value) {
    if (value && !value->empty()) object_.Put(name, WmiValue::Text(*value));
    return *this;
  }
  Row& Number(std::string_view name, std::optional<std::uint64_t> value) {
    if (value) object_.Put(name, WmiValue::Unsigned(*value));
    return *this;
  }
  Row& Flag(std::string_view name, bool value) {
    object_.Put(name, WmiValue::Boolean(value));
    return *this;
  }
  Row& Texts(std::string_view name, const std::vector<std::string>& values) {
    std::vector<WmiValue> elements;
    for (const std::string& value : values) elements.push_back(WmiValue::Text(value));
    if (!elements.empty()) object_.Put(name, WmiValue::Array(std::move(elements)));
    return *this;
  }
  WmiObject Take() { return std::move(object_); }

 private:
  WmiObject object_;
};

std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// "key : value" blocks of /proc/cpuinfo, one map per logical processor.
std::vector<std::map<std::string, std::string>> CpuBlocks(const std::string& text) {
  std::vector<std::map<std::string, std::string>> blocks(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (Trim(line).empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    blocks.back()[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

std::optional<std::uint64_t> Whole(const std::string& text) {
  try {
    return static_cast<std::uint64_t>(std::stod(text));
  } catch (...) {
    return std::nullopt;
  }
}

bool Is64Bit(const std::string& machine) {
  return machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" || machine == "s390x" ||
         machine == "riscv64";
}

}  // namespace

std::vector<WmiObject> LocalProcessors(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::optional<std::string> text = ReadText(Under(facts, "/proc/cpuinfo"));
  if (!text) return rows;
  const std::optional<std::uint64_t> maxKHz = ReadNumber(Under(facts, "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
  // One row per physical package: the first logical processor of each.
  std::set<std::string> packages;
  for (const auto& block : CpuBlocks(*text)) {
    if (!block.contains("processor")) continue;
    const auto id = block.find("physical id");
    const std::string package = id != block.end() ? id->second : "0";
    if (!packages.insert(package).second) continue;
    Row row(schema, "Win32_Processor");
    const auto get = [&](const char* key) -> std::optional<std::string> {
      const auto found = block.find(key);
      if (found == block.end()) return std::nullopt;
      return found->second;
    };
    row.Text("DeviceID", "CPU" + package).Text("SocketDesignation", "CPU " + package);
    row.Text("Name", get("model name")).Text("Manufacturer", get("vendor_id")).Text("Stepping", get("stepping"));
    if (auto mhz = get("cpu MHz")) row.Number("CurrentClockSpeed", Whole(*mhz));
    if (maxKHz) row.Number("MaxClockSpeed", *maxKHz / 1000);
    if (Is64Bit(facts.machine)) row.Number("AddressWidth", 64).Number("DataWidth", 64);
    if (auto cores = get("cpu cores")) row.Number("NumberOfCores", Whole(*cores));
    if (auto siblings = get("siblings")) row.Number("NumberOfLogicalProcessors", Whole(*siblings));
    row.Text("Status", std::string("OK"));
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalCaches(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::string cpus = Under(facts, "/sys/devices/system/cpu/");
  // Each cache once: a cache shared by several processors is listed by each.
  std::set<std::string> seen;
  for (const std::string& cpu : Entries(cpus)) {
    if (!cpu.starts_with("cpu") || cpu.size() < 4 || !std::isdigit(static_cast<unsigned char>(cpu[3]))) continue;
    const std::string caches = cpus + cpu + "/cache/";
    for (const std::string& index : Entries(caches)) {
      if (!index.starts_with("index")) continue;
      const std::string folder = caches + index + "/";
      const std::optional<std::uint64_t> level = ReadNumber(folder + "level");
      const std::optional<std::string> type = ReadLine(folder + "type");
      const std::optional<std::string> size = ReadLine(folder + "size");
      if (!level || !type || !size) continue;
      const std::string key = std::to_string(*level) + *type + "/" + ReadLine(folder + "shared_cpu_list").value_or(cpu);
      if (!seen.insert(key).second) continue;
      Row row(schema, "Win32_CacheMemory");
      row.Text("DeviceID", "Cache " + cpu + " " + index).Text("Purpose", "L" + std::to_string(*level) + " " + *type);
      // Levels 1-3 as Primary 3, Secondary 4, Tertiary 5.
      if (*level >= 1 && *level <= 3) row.Number("Level", *level + 2);
      if (*type == "Instruction") row.Number("CacheType", 3);
      if (*type == "Data") row.Number("CacheType", 4);
      if (*type == "Unified") row.Number("CacheType", 5);
      std::uint64_t kb = 0;
      for (char c : *size) {
        if (c < '0' || c > '9') break;
        kb = kb * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (size->ends_with("M")) kb *= 1024;
      row.Number("InstalledSize", kb).Number("MaxCacheSize", kb);
      if (const std::optional<std::uint64_t> ways = ReadNumber(folder + "ways_of_associativity")) {
        // Direct mapped 3, 2-way 4, 4-way 5, fully 6 (0 ways), 8-way 7, 16-way 8, any other "Other" 1.
        const std::map<std::uint64_t, std::uint64_t> codes = {{0, 6}, {1, 3}, {2, 4}, {4, 5}, {8, 7}, {16, 8}};
        const auto code = codes.find(*ways);
        row.Number("Associativity", code != codes.end() ? code->second : 1);
      }
      row.Text("Status", std::string("OK"));
      rows.push_back(row.Take());
    }
  }
  return rows;
}

std::vector<WmiObject> LocalBios(const LocalMachineFacts& facts, const WmiSchema& schema) {
  const std::string dmi = Under(facts, "/sys/class/dmi/id/");
  const std::optional<std::string> vendor = ReadLine(dmi + "bios_vendor");
  const std::optional<std::string> version = ReadLine(dmi + "bios_version");
  if (!vendor && !version) return {};
  Row row(schema, "Win32_BIOS");
  row.Text("Manufacturer", vendor).Text("Description", vendor).Text("SMBIOSBIOSVersion", version);
  row.Text("Version", version).Text("Name", version);
  return {row.Take()};
}

std::vector<WmiObject> LocalComputerSystemProduct(const LocalMachineFacts& facts, const WmiSchema& schema) {
  const std::string dmi = Under(facts, "/sys/class/dmi/id/");
  const std::optional<std::string> name = ReadLine(dmi + "product_name");
  const std::optional<std::string> vendor = ReadLine(dmi + "sys_vendor");
  if (!name && !vendor) return {};
  Row row(schema, "Win32_ComputerSystemProduct");
  // The serial number and UUID are readable by root only: otherwise null.
  row.Text("Name", name).Text("Vendor", vendor).Text("Version", ReadLine(dmi + "product_version"));
  row.Text("IdentifyingNumber", ReadLine(dmi + "product_serial")).Text("UUID", ReadLine(dmi + "product_uuid"));
  return {row.Take()};
}

std::vector<WmiObject> LocalDiskDrives(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::string block = Under(facts, "/sys/block/");
  std::uint64_t index = 0;
  for (const std::string& name : Entries(block)) {
    const std::string folder = block + name + "/";
    std::error_code error;
    // Only devices of the machine's hardware (loop, ram and zram devices have none).
    if (!fs::exists(folder + "device", error)) continue;
    Row row(schema, "Win32_DiskDrive");
    const std::optional<std::uint64_t> sectors = ReadNumber(folder + "size");
    const bool removable = ReadNumber(folder + "removable").value_or(0) == 1;
    row.Text("Name", "/dev/" + name).Text("DeviceID", "/dev/" + name).Text("Caption", ReadLine(folder + "device/model"));
    row.Text("Model", ReadLine(folder + "device/model")).Text("Manufacturer", ReadLine(folder + "device/vendor"));
    row.Number("BytesPerSector", ReadNumber(folder + "queue/logical_block_size"));
    if (sectors) {
      row.Text("Size", std::to_string(*sectors * 512)).Text("TotalSectors", std::to_string(*sectors));
      row.Flag("MediaLoaded", *sectors > 0);
    }
    row.Text("MediaType", std::string(removable ? "Removable Media" : "Fixed hard disk media"));
    row.Number("Index", index++).Text("Status", std::string("OK"));
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalLogicalDisks(const LocalMachineFacts& facts, const WmiSchema& schema) {
  static const std::set<std::string> kNetwork = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p",
                                                 "fuse.sshfs", "ceph", "glusterfs"};
  static const std::set<std::string> kOptical = {"iso9660", "udf"};
  std::vector<WmiObject> rows;
  const std::optional<std::string> mounts = ReadText(Under(facts, "/proc/self/mounts"));
  if (!mounts) return rows;
  std::set<std::string> seen;
  std::istringstream lines(*mounts);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    uint32_t driveType = 0;
    if (kNetwork.contains(type)) {
      driveType = 4;
    } else if (kOptical.contains(type)) {
      driveType = 5;
    } else if (device.starts_with("/dev/") || point == "/") {
      driveType = 3;
      const std::string name = fs::path(device).filename().string();
      if (ReadNumber(Under(facts, "/sys/class/block/" + name + "/removable")).value_or(0) == 1) driveType = 2;
    } else {
      continue;  // kernel and memory file systems
    }
    if (!seen.insert(point).second) continue;
    Row row(schema, "Win32_LogicalDisk");
    row.Text("DeviceID", point).Text("Caption", point).Text("Name", point).Text("FileSystem", type);
    row.Number("DriveType", driveType).Text("VolumeName", device);
    if (driveType == 4) row.Text("ProviderName", device);
    struct statvfs space {};
    if (OnRealRoot(facts) && ::statvfs(point.c_str(), &space) == 0) {
      row.Text("Size", std::to_string(static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize));
      row.Text("FreeSpace", std::to_string(static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize));
    }
    rows.push_back(row.Take());
  }
  return rows;
}

namespace {

struct Interface {
  std::string name;
  std::optional<std::uint64_t> index;
  std::optional<std::string> mac;
  std::optional<std::string> state;
  std::optional<std::uint64_t> speedMbit;
  bool wireless = false;
  std::vector<std::string> addresses;  // IPv4 first, then IPv6
};

// The machine's network interfaces without the loopback.
std::vector<Interface> Interfaces(const LocalMachineFacts& facts) {
  std::vector<Interface> list;
  const std::string net = Under(facts, "/sys/class/net/");
  for (const std::string& name : Entries(net)) {
    const std::string folder = net + name + "/";
    if (ReadNumber(folder + "type").value_or(0) == 772) continue;  // loopback
    Interface item;
    item.name = name;
    item.index = ReadNumber(folder + "ifindex");
    if (auto mac = ReadLine(folder + "address"); mac && *mac != "00:00:00:00:00:00") item.mac = Upper(*mac);
    item.state = ReadLine(folder + "operstate");
    item.speedMbit = ReadNumber(folder + "speed");
    std::error_code error;
    item.wireless = fs::exists(folder + "wireless", error);
    list.push_back(item);
  }
  if (!OnRealRoot(facts)) return list;
  ifaddrs* addresses = nullptr;
  if (::getifaddrs(&addresses) != 0) return list;
  for (int family : {AF_INET, AF_INET6}) {
    for (const ifaddrs* a = addresses; a != nullptr; a = a->ifa_next) {
      if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != family) continue;
      char text[INET6_ADDRSTRLEN] = {};
      const void* raw = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr)
                                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr);
      if (::inet_ntop(family, raw, text, sizeof text) == nullptr) continue;
      for (Interface& item : list) {
        if (item.name == a->ifa_name) item.addresses.emplace_back(text);
      }
    }
  }
  ::freeifaddrs(addresses);
  return list;
}

}  // namespace

std::vector<WmiObject> LocalNetworkAdapters(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  for (const Interface& item : Interfaces(facts)) {
    Row row(schema, "Win32_NetworkAdapter");
    row.Text("Name", item.name).Text("Description", item.name).Text("NetConnectionID", item.name);
    if (item.index) row.Text("DeviceID", std::to_string(*item.index)).Number("Index", item.index);
    row.Number("InterfaceIndex", item.index).Text("MACAddress", item.mac);
    if (item.mac) row.Number("AdapterTypeId", item.wireless ? 9 : 0);
    if (item.state == "up") row.Number("NetConnectionStatus", 2);
    if (item.state == "down" || item.state == "lowerlayerdown") row.Number("NetConnectionStatus", 7);
    if (item.speedMbit && *item.speedMbit > 0) row.Text("Speed", std::to_string(*item.speedMbit * 1000000));
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalAdapterConfigurations(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  for (const Interface& item : Interfaces(facts)) {
    Row row(schema, "Win32_NetworkAdapterConfiguration");
    row.Text("Description", item.name).Text("Caption", item.name).Number("Index", item.index);
    row.Number("InterfaceIndex", item.index).Text("MACAddress", item.mac);
    row.Flag("IPEnabled", !item.addresses.empty()).Texts("IPAddress", item.addresses);
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalPnPEntities(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::string pci = Under(facts, "/sys/bus/pci/devices/");
  for (const std::string& slot : Entries(pci)) {
    const std::string folder = pci + slot + "/";
    const std::optional<std::string> vendor = ReadLine(folder + "vendor");
    const std::optional<std::string> device = ReadLine(folder + "device");
    if (!vendor || !device || vendor->size() < 6 || device->size() < 6) continue;
    const std::string id = Upper(fmt::format("PCI\\VEN_{}&DEV_{}\\{}", vendor->substr(2), device->substr(2), slot));
    Row row(schema, "Win32_PnPEntity");
    row.Text("DeviceID", id).Text("PNPDeviceID", id).Text("Status", std::string("OK"));
    std::error_code error;
    const fs::path driver = fs::read_symlink(folder + "driver", error);
    if (!error) row.Text("Service", driver.filename().string());
    rows.push_back(row.Take());
  }
  const std::string usb = Under(facts, "/sys/bus/usb/devices/");
  for (const std::string& name : Entries(usb)) {
    const std::string folder = usb + name + "/";
    const std::optional<std::string> vendor = ReadLine(folder + "idVendor");
    const std::optional<std::string> product = ReadLine(folder + "idProduct");
    if (!vendor || !product) continue;  // interfaces of a device
    const std::string id = Upper(fmt::format("USB\\VID_{}&PID_{}\\{}", *vendor, *product, name));
    Row row(schema, "Win32_PnPEntity");
    row.Text("DeviceID", id).Text("PNPDeviceID", id).Text("Status", std::string("OK"));
    row.Text("Name", ReadLine(folder + "product")).Text("Caption", ReadLine(folder + "product"));
    row.Text("Manufacturer", ReadLine(folder + "manufacturer"));
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalUsbControllers(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::string pci = Under(facts, "/sys/bus/pci/devices/");
  for (const std::string& slot : Entries(pci)) {
    const std::optional<std::string> type = ReadLine(pci + slot + "/class");
    if (!type || !type->starts_with("0x0c03")) continue;  // serial bus controller, USB
    Row row(schema, "Win32_USBController");
    row.Text("DeviceID", slot).Text("Name", "USB controller " + slot).Text("Status", std::string("OK"));
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalSoundDevices(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::optional<std::string> cards = ReadText(Under(facts, "/proc/asound/cards"));
  if (!cards) return rows;
  std::istringstream lines(*cards);
  for (std::string line; std::getline(lines, line);) {
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
    const std::size_t bracket = line.find("]:");
    const std::size_t dash = line.find(" - ", bracket == std::string::npos ? 0 : bracket);
    if (bracket == std::string::npos || dash == std::string::npos) continue;
    const std::string name = Trim(line.substr(dash + 3));
    Row row(schema, "Win32_SoundDevice");
    row.Text("Caption", name).Text("Name", name).Text("ProductName", name).Text("DeviceID", Trim(line.substr(0, bracket + 1)));
    row.Text("Status", std::string("OK"));
    rows.push_back(row.Take());
  }
  return rows;
}

namespace {

struct InputDevice {
  std::string name;
  std::string phys;
  std::string handlers;
};

std::vector<InputDevice> InputDevices(const LocalMachineFacts& facts) {
  std::vector<InputDevice> devices;
  const std::optional<std::string> text = ReadText(Under(facts, "/proc/bus/input/devices"));
  if (!text) return devices;
  std::istringstream lines(*text);
  InputDevice current;
  const auto flush = [&] {
    if (!current.name.empty()) devices.push_back(current);
    current = {};
  };
  for (std::string line; std::getline(lines, line);) {
    if (Trim(line).empty()) {
      flush();
    } else if (line.starts_with("N: Name=")) {
      current.name = Trim(line.substr(8));
      if (current.name.size() >= 2 && current.name.front() == '"' && current.name.back() == '"') {
        current.name = current.name.substr(1, current.name.size() - 2);
      }
    } else if (line.starts_with("P: Phys=")) {
      current.phys = Trim(line.substr(8));
    } else if (line.starts_with("H: Handlers=")) {
      current.handlers = " " + Trim(line.substr(12)) + " ";
    }
  }
  flush();
  return devices;
}

std::optional<std::string> InputDeviceId(const InputDevice& device) {
  if (device.phys.starts_with("usb")) return "USB\\" + device.phys;
  if (device.phys.starts_with("isa")) return "ACPI\\" + device.phys;
  return std::nullopt;
}

}  // namespace

std::vector<WmiObject> LocalKeyboards(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  for (const InputDevice& device : InputDevices(facts)) {
    // A keyboard has key events and keyboard LEDs; buttons (power, lid) have no LEDs.
    if (device.handlers.find(" kbd ") == std::string::npos || device.handlers.find(" leds ") == std::string::npos) continue;
    Row row(schema, "Win32_Keyboard");
    row.Text("Caption", device.name).Text("Description", device.name).Text("Name", device.name);
    row.Text("PNPDeviceID", InputDeviceId(device)).Text("DeviceID", device.phys);
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalPointingDevices(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  for (const InputDevice& device : InputDevices(facts)) {
    if (device.handlers.find(" mouse") == std::string::npos) continue;
    Row row(schema, "Win32_PointingDevice");
    row.Text("Caption", device.name).Text("Description", device.name).Text("Name", device.name);
    row.Text("PNPDeviceID", InputDeviceId(device)).Text("DeviceID", device.phys);
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalBatteries(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::string supplies = Under(facts, "/sys/class/power_supply/");
  for (const std::string& name : Entries(supplies)) {
    if (ReadLine(supplies + name + "/type") != "Battery") continue;
    Row row(schema, "Win32_Battery");
    row.Text("DeviceID", name).Text("Name", ReadLine(supplies + name + "/model_name")).Text("Status", std::string("OK"));
    row.Number("EstimatedChargeRemaining", ReadNumber(supplies + name + "/capacity"));
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalProcesses(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::string proc = Under(facts, "/proc/");
  const long ticks = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
  const long page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  for (const std::string& pid : Entries(proc)) {
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::string folder = proc + pid + "/";
    const std::optional<std::string> stat = ReadText(folder + "stat");
    if (!stat) continue;  // ended meanwhile
    Row row(schema, "Win32_Process");
    row.Text("Handle", pid).Number("ProcessId", std::stoull(pid));
    const std::optional<std::string> comm = ReadLine(folder + "comm");
    row.Text("Caption", comm).Text("Name", comm).Text("Description", comm);
    std::error_code error;
    const fs::path exe = fs::read_symlink(folder + "exe", error);
    if (!error) row.Text("ExecutablePath", exe.string());
    if (std::optional<std::string> command = ReadText(folder + "cmdline")) {
      std::replace(command->begin(), command->end(), '\0', ' ');
      row.Text("CommandLine", Trim(*command));
    }
    // After the command name in parentheses: state, then fields 4 on; utime
    // and stime are fields 14 and 15, priority 18 (1-based).
    const std::size_t close = stat->rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(stat->substr(close + 1));
      std::vector<std::string> values;
      for (std::string value; fields >> value;) values.push_back(value);
      const auto field = [&](std::size_t n) -> std::optional<std::uint64_t> {
        if (n < 3 || n - 3 >= values.size()) return std::nullopt;
        try {
          return std::stoull(values[n - 3]);
        } catch (...) {
          return std::nullopt;
        }
      };
      const auto hundredNs = [&](std::optional<std::uint64_t> t) -> std::optional<std::string> {
        if (!t) return std::nullopt;
        return std::to_string(*t * 10000000 / static_cast<std::uint64_t>(ticks));
      };
      row.Text("UserModeTime", hundredNs(field(14))).Text("KernelModeTime", hundredNs(field(15)));
      row.Number("ThreadCount", field(20));
      if (auto parent = field(4)) row.Number("ParentProcessId", parent);
    }
    if (std::optional<std::string> statm = ReadLine(folder + "statm")) {
      std::istringstream fields(*statm);
      std::uint64_t size = 0, resident = 0;
      if (fields >> size >> resident) row.Text("WorkingSetSize", std::to_string(resident * static_cast<std::uint64_t>(page)));
    }
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalProducts(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::optional<std::string> status = ReadText(Under(facts, "/var/lib/dpkg/status"));
  if (!status) return rows;
  std::map<std::string, std::string> fields;
  const auto flush = [&] {
    const auto installed = fields.find("Status");
    if (installed != fields.end() && installed->second.ends_with(" installed") && fields.contains("Package")) {
      Row row(schema, "Win32_Product");
      const std::string& name = fields["Package"];
      row.Text("Name", name).Text("Description", name).Text("Caption", name).Text("IdentifyingNumber", name);
      row.Text("Version", fields["Version"]).Text("Vendor", fields["Maintainer"]);
      rows.push_back(row.Take());
    }
    fields.clear();
  };
  std::istringstream lines(*status);
  for (std::string line; std::getline(lines, line);) {
    if (Trim(line).empty()) {
      flush();
      continue;
    }
    if (line[0] == ' ' || line[0] == '\t') continue;  // a continuation line
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) fields[line.substr(0, colon)] = Trim(line.substr(colon + 1));
  }
  flush();
  return rows;
}

std::vector<WmiObject> LocalEnvironment(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::optional<std::string> text = ReadText(Under(facts, "/etc/environment"));
  if (!text) return rows;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.starts_with("export ")) line = Trim(line.substr(7));
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    Row row(schema, "Win32_Environment");
    row.Text("Name", line.substr(0, equals)).Text("VariableValue", value).Text("UserName", std::string("<SYSTEM>"));
    row.Flag("SystemVariable", true);
    rows.push_back(row.Take());
  }
  return rows;
}

std::vector<WmiObject> LocalUserAccounts(const LocalMachineFacts& facts, const WmiSchema& schema) {
  std::vector<WmiObject> rows;
  const std::optional<std::string> text = ReadText(Under(facts, "/etc/passwd"));
  if (!text) return rows;
  const std::string domain = facts.hostName.substr(0, facts.hostName.find('.'));
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
    if (parts.size() < 5 || parts[0].empty()) continue;
    Row row(schema, "Win32_UserAccount");
    row.Text("Name", parts[0]).Text("Domain", domain).Text("Caption", domain + "\\" + parts[0]);
    row.Text("FullName", parts[4].substr(0, parts[4].find(','))).Flag("LocalAccount", true);
    row.Number("AccountType", 512);
    rows.push_back(row.Take());
  }
  return rows;
}

}  // namespace qv
