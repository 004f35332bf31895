#include "common/records/audit_summary.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "common/base/fixed_text.h"
#include "common/records/audit_item_list.h"

namespace qv {

namespace {

std::string Quoted(const char* text) {
  if (text == nullptr) return "null";
  std::string quoted = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      quoted += fmt::format("\\x{:02X}", c);
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

std::string QuotedWide(const char16_t* text) {
  if (text == nullptr) return "null";
  const std::string utf8 = Utf16ToUtf8(std::u16string_view(text));
  return Quoted(utf8.c_str());
}

const void* PointerAt(const void* base, size_t offset) {
  const void* pointer;
  std::memcpy(&pointer, static_cast<const uint8_t*>(base) + offset, sizeof pointer);
  return pointer;
}

size_t LinkOffset(const AuditNodeImage& image) {
  for (const AuditImageField& field : image.fields) {
    if (field.kind == AuditImageField::Kind::kLink) return field.memoryOffset;
  }
  return 0;
}

std::string NumberText(const void* base, size_t offset, size_t width) {
  uint64_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, width);
  return std::to_string(value);
}

std::string MacText(uint64_t mac) {
  return fmt::format("{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X}", (mac >> 40) & 0xFF, (mac >> 32) & 0xFF,
                     (mac >> 24) & 0xFF, (mac >> 16) & 0xFF, (mac >> 8) & 0xFF, mac & 0xFF);
}

}  // namespace

std::string AuditSummaryLine(const PK_WMI_Common& r) {
  return fmt::format("progress={} mac={} version=0x{:08X} edition=0x{:04X} cpus={} sockets={} memoryMB={}",
                     r.progress, r.macAddress == ~uint64_t{0} ? std::string("none") : MacText(r.macAddress),
                     r.osVersion, r.edition, r.processorCount & 0xFFFF, r.processorCount >> 16, r.physicalMemoryMB);
}

std::vector<std::string> AuditListCounts(const PK_WMI_Common& result) {
  std::vector<std::string> lines;
  for (const AuditNodeImage& image : AuditNodeImages()) {
    size_t count = 0;
    for (const void* node = PointerAt(&result, image.listOffset); node != nullptr;
         node = PointerAt(node, LinkOffset(image))) {
      ++count;
    }
    std::string name = std::string_view(image.className).substr(std::strlen("PK_WMI_")).data();
    lines.push_back(fmt::format("{}={}", name, count));
  }
  return lines;
}

std::vector<std::string> AuditDumpLines(const PK_WMI_Common& r) {
  std::vector<std::string> lines;
  const auto number = [&](const char* name, uint64_t value) { lines.push_back(fmt::format("common.{}={}", name, value)); };
  const auto hex = [&](const char* name, uint64_t value) { lines.push_back(fmt::format("common.{}=0x{:X}", name, value)); };
  const auto text = [&](const char* name, const char* value) { lines.push_back(fmt::format("common.{}={}", name, Quoted(value))); };
  number("progress", static_cast<uint32_t>(r.progress));
  number("cacheSizeKB", r.cacheSizeKB);
  number("memoryModuleCount", r.memoryModuleCount);
  number("diskDriveCount", r.diskDriveCount);
  number("adapterCount", r.adapterCount);
  number("printerCount", r.printerCount);
  number("hardwareCount", r.hardwareCount);
  number("shareCount", r.shareCount);
  hex("processorCount", r.processorCount);
  number("logicalProcessorCount", r.logicalProcessorCount);
  number("soundCount", r.soundCount);
  number("slotCount", r.slotCount);
  number("videoCount", r.videoCount);
  number("monitorCount", r.monitorCount);
  number("serviceCount", r.serviceCount);
  number("logicalDiskCount", r.logicalDiskCount);
  lines.push_back(fmt::format("common.totalFreeSpaceMB={}", r.totalFreeSpaceMB));
  lines.push_back(fmt::format("common.totalSizeMB={}", r.totalSizeMB));
  number("hotFixCount", r.hotFixCount);
  number("productCount", r.productCount);
  number("accountType", r.accountType);
  lines.push_back("common.accountDescription=" + QuotedWide(r.accountDescription));
  lines.push_back("common.accountFullName=" + QuotedWide(r.accountFullName));
  number("normalAccount", r.normalAccount);
  number("passwordChangeable", r.passwordChangeable);
  number("passwordExpires", r.passwordExpires);
  number("passwordRequired", r.passwordRequired);
  number("freePhysicalMemoryMB", r.freePhysicalMemoryMB);
  number("installDate", r.installDate);
  hex("ipv4", r.ipv4);
  lines.push_back(fmt::format("common.ipv6=0x{:08X}{:08X}{:08X}{:08X}", r.ipv6[0], r.ipv6[1], r.ipv6[2], r.ipv6[3]));
  hex("macAddress", r.macAddress);
  number("totalVirtualMemoryMB", r.totalVirtualMemoryMB);
  number("physicalMemoryMB", r.physicalMemoryMB);
  number("maxMemoryCapacityMB", r.maxMemoryCapacityMB);
  hex("osVersion", r.osVersion);
  number("numberOfUsers", r.numberOfUsers);
  number("averageLoad", r.averageLoad);
  number("osLanguage", r.osLanguage);
  number("buildNumber", r.buildNumber);
  number("memorySlots", r.memorySlots);
  hex("dataExecutionPrevention", r.dataExecutionPrevention);
  number("productType", r.productType);
  hex("edition", r.edition);
  hex("antivirusState", r.antivirusState);
  hex("antispywareState", r.antispywareState);
  hex("firewallState", r.firewallState);
  hex("presence", r.presence);
  text("systemDevice", r.systemDevice);
  text("systemDirectory", r.systemDirectory);
  text("computerName", r.computerName);
  text("osDescription", r.osDescription);
  text("primaryOwnerName", r.primaryOwnerName);
  text("domain", r.domain);
  text("userName", r.userName);
  text("serialNumber", r.serialNumber);
  text("model", r.model);
  text("manufacturer", r.manufacturer);
  text("biosDescription", r.biosDescription);
  text("biosVersion", r.biosVersion);
  text("smbiosBiosVersion", r.smbiosBiosVersion);
  text("bootDirectory", r.bootDirectory);
  text("bootDescription", r.bootDescription);
  text("browserVersion", r.browserVersion);
  text("antivirusProduct", r.antivirusProduct);
  text("antispywareProduct", r.antispywareProduct);
  text("firewallProduct", r.firewallProduct);

  for (const AuditNodeImage& image : AuditNodeImages()) {
    const std::string name = std::string_view(image.className).substr(std::strlen("PK_WMI_")).data();
    size_t index = 0;
    for (const void* node = PointerAt(&r, image.listOffset); node != nullptr;
         node = PointerAt(node, LinkOffset(image)), ++index) {
      for (const AuditImageField& field : image.fields) {
        if (field.kind == AuditImageField::Kind::kLink) continue;
        if (std::string_view(field.name).starts_with("reserved")) continue;
        const std::string value =
            field.kind == AuditImageField::Kind::kText
                ? Quoted(static_cast<const char*>(PointerAt(node, field.memoryOffset)))
                : NumberText(node, field.memoryOffset, field.width);
        lines.push_back(fmt::format("{}[{}].{}={}", name, index, field.name, value));
      }
    }
  }
  return lines;
}

}  // namespace qv
