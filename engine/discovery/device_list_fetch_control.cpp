#include "engine/discovery/device_list_fetch_control.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/device_list.h"
#include "common/records/device_list_files.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/worker/network_devices2.h"
#include "platform/date_time.h"
#include "platform/file_system.h"

namespace qv {

namespace {

inline constexpr size_t kHostsLineLimit = 1024;

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

uint32_t AddressOf(const std::string& text) {
  uint32_t address = 0;
  ParseIPv4Pattern(text, address);
  return address;
}

void PushFront(ScanQueue& queue, ScanQueue node) {
  node->next = std::move(queue);
  queue = std::move(node);
}

}  // namespace

DeviceListFetchControl::DeviceListFetchControl(EngineData& model, std::string traceFile)
    : model_(model), traceFile_(std::move(traceFile)) {}

void DeviceListFetchControl::Trace(const std::string& text) {
  if (traceFile_.empty()) return;
  std::ofstream out(traceFile_, std::ios::app | std::ios::binary);
  out << DateTime::Now().SecondsText().value_or("") << ": " << text << "\r\n";
}

bool DeviceListFetchControl::Refused(const std::string& name, const std::string& source) {
  const bool nul = name.find('\0') != std::string::npos;
  const bool tooLong = name.size() >= kDynamicDataNameSize;
  if (!nul && !tooLong) return false;
  if (refusalLog_) {
    const std::string shown = TextTools::ReplaceAll(name, std::string(1, '\0'), "\\0");
    refusalLog_(nul ? "Discovery, " + source + ": a device name with a NUL byte is not scanned: " + shown
                    : "Discovery, " + source + ": a device name longer than " +
                          std::to_string(kDynamicDataNameSize - 1) + " bytes is not scanned: " + shown);
  }
  return true;
}

int DeviceListFetchControl::GetComputerListText(int kind, ScanQueue& queue, const std::string& folder) {
  Trace("GetComputerListText()");
  if (kind < kListKindXml || kind > kListKindComputer) return -1;
  std::vector<std::pair<std::string, uint64_t>> files;  // (name, size)
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!MatchesDeviceListKind(kind, name)) continue;
    // Looked at as it stands: a link or a pipe at a list's name goes to the
    // list's reader, which refuses it (and the refusal is told).
    std::error_code typeError;
    const std::filesystem::file_status status = it->symlink_status(typeError);
    if (typeError || std::filesystem::is_directory(status)) continue;
    std::error_code sizeError;
    files.emplace_back(name, std::filesystem::is_regular_file(status) ? it->file_size(sizeError) : 0);
  }
  std::sort(files.begin(), files.end());
  int count = 0;
  int remaining = kMaxListFiles;
  for (const auto& [name, size] : files) {
    if (remaining-- <= 0) break;
    if (size >= kDeviceListFileLimit) {
      Trace(name + "file too big");
      break;
    }
    if (name.size() <= 2) continue;
    Trace("Parsing: " + name);
    const int result = ParseDeviceListFile(kind, queue, name, folder);
    Trace("Parsing result: " + std::to_string(result));
    if (result >= 0) count += result;
  }
  Trace("Done. Returning");
  return count;
}

int DeviceListFetchControl::ParseDeviceListFile(int kind, ScanQueue& queue, const std::string& fileName,
                                                const std::string& folder) {
  Trace("ParseDeviceListFile()");
  if (folder.empty()) return -1;
  if (fileName.empty()) return -2;
  DeviceListControl list;
  if (list.Load(folder, fileName) < 0 || list.LastStatus().Code() == StatusCode::kNotRegularFile) {
    // A link or a pipe at the list's name is read neither through nor
    // waited on; the refusal is told (once a cycle: a cycle reads a list
    // once).
    if (list.LastStatus().Code() == StatusCode::kNotRegularFile && refusalLog_) {
      refusalLog_("Discovery, " + fileName + ": the device list is not read: " + list.LastStatus().Text());
    }
    return -1;
  }
  Trace("DLF loaded");
  if (refusalLog_) for (const std::string& note : list.LoadNotes()) refusalLog_("Discovery, " + note);
  const std::string braced = list.BracedListName();
  DomainWorkGroup* domain = model_.FindDomainByName(TextTools::ToLowerAscii(braced));
  std::string domainName;
  if (domain != nullptr) {
    Trace("Domain known. Setting name");
    if (!list.Description().empty() && domain->IsUserDefined()) domain->SetCustomSuffix(list.Description());
    domainName = domain->Name();
    domain->scanInterval = static_cast<uint16_t>(list.ScanDelay());
  } else {
    Trace("Domain not found. Marked for creation");
    auto renegade = std::make_shared<NetworkDevices2>(kNodeTypeRenegade, "", 0, 0);
    renegade->SetState(kNodeNeedsRenegadeDomain);
    renegade->SetDomainName(braced);
    renegade->description = list.Description();
    PushFront(queue, std::move(renegade));
    domainName = TextTools::ToLowerAscii(braced);
  }
  const std::vector<DeviceListEntry*> entries = list.Entries();
  Trace("Got devices. Size: " + std::to_string(entries.size()));
  int count = 0;
  for (const DeviceListEntry* entry : entries) {
    if (entry->deleted) continue;
    const std::string name = Trim(entry->Name());
    if (Refused(name, fileName)) continue;
    const uint32_t address = AddressOf(name);
    NetworkDevices2* existing = queue == nullptr ? nullptr
                                : address != 0   ? queue->FindByAddress(address)
                                                 : queue->FindByName(name);
    if (existing != nullptr) {
      // A network list makes a device it names out of a hosts node of the
      // default domain.
      if (kind == kListKindNetwork && existing->deviceType == 10 && existing->DomainId() == kDefaultDeviceDomainId) {
        existing->deviceType = 1;
        if (domain != nullptr) existing->SetDomainId(domain->id);
        existing->SetDomainName(domainName);
        Trace("Changed");
      } else {
        Trace("Not changed");
      }
      continue;
    }
    const uint8_t type = kind == kListKindNetwork ? 10 : kind == kListKindComputer ? 1 : 0;
    auto node = std::make_shared<NetworkDevices2>(type, name, 0, domain != nullptr ? domain->id : 0);
    if (entry->delayedCreation) node->delayed = 1;
    node->description = entry->Description();
    node->renegadeSuffix = entry->Description();
    if (address != 0) node->SetIPv4(address);
    node->domainTransfer = list.DomainTransfer() ? 1 : 0;
    node->SetFlags(kNodeFromList);
    if (entry->preferredType != kNoPreferredDeviceType) {
      node->preferredType = entry->preferredType;
    } else if (list.DefaultDeviceType() != kNoPreferredDeviceType) {
      node->preferredType = list.DefaultDeviceType();
    }
    node->SetDomainName(domainName);
    PushFront(queue, std::move(node));
    ++count;
  }
  Trace("Done. returning");
  return count;
}

int DeviceListFetchControl::GetHOSTS(ScanQueue& queue, const std::string& path) {
  Trace("GetHOSTS()");
  const std::string file = path.empty() ? HostsFilePath() : path;
  // Read once, from a handle (hosts_file.h): a link of another account, a
  // named pipe or a device in the hosts file's place is refused at once,
  // and said, instead of read or waited on.
  const auto bytes = ReadHostsFile(file, kMaxDeviceListFileSize);
  if (!bytes) {
    Trace("GetHOSTS(): Failure (" + bytes.GetStatus().Text() + ")");
    const StatusCode code = bytes.GetStatus().Code();
    if (fileRefusal_ && (code == StatusCode::kPermission || code == StatusCode::kNotRegularFile)) {
      fileRefusal_(file, bytes.GetStatus().Text());
    }
    return -1;
  }
  Trace("GetHOSTS(): Parsing: " + file);
  const DomainWorkGroup* defaults = model_.FindDomain(kDefaultDeviceDomainId);
  const std::string domainName = defaults != nullptr ? defaults->Name() : std::string();
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  int count = 0;
  for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = std::min(text.find_first_of("\r\n", start), text.size());
    std::string raw(text.substr(start, end - start));
    if (raw.size() > kHostsLineLimit) raw.resize(kHostsLineLimit);
    std::string line = Trim(raw);
    if (const size_t equals = line.find('='); equals != std::string::npos) line = Trim(line.substr(0, equals));
    if (line.empty() || line.front() == '#' || line.find_first_of(" \t") == std::string::npos) continue;
    std::replace(line.begin(), line.end(), '\t', ' ');
    line = Trim(line.substr(0, line.find('#')));
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string addressText = line.substr(0, blank);
    std::string host = Trim(line.substr(blank + 1));
    host = host.substr(0, host.find(' '));
    if (host.empty() || Refused(host, file)) continue;
    if (queue != nullptr && queue->FindByName(host) != nullptr) continue;
    auto node = std::make_shared<NetworkDevices2>(10, TextTools::ToLowerAscii(host), 0, kDefaultDeviceDomainId);
    node->delayed = 1;
    if (const uint32_t address = AddressOf(addressText); address != 0) node->SetIPv4(address);
    node->SetFlags(kNodeFromList);
    node->SetDomainName(domainName);
    PushFront(queue, std::move(node));
    ++count;
  }
  return count;
}

}  // namespace qv
