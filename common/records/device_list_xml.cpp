// The XML form of device lists ("<name>_QV.xml"), read and written with
// pugixml. The element names and the "Version" attribute are the file format.
#include "common/records/device_list_xml.h"

#include <charconv>
#include <sstream>

#include <pugixml.hpp>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/base/windows_1252.h"
#include "common/records/device_list.h"

namespace qv {

std::int64_t XmlIntegerValue(const pugi::xml_node& element) {
  const std::string text(TextTools::Trim(element.text().get()));
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!text.empty() && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return -1;
  return value;
}

std::string XmlTextValue(const pugi::xml_node& element) { return element.text().get(); }

namespace {

void AddText(pugi::xml_node& parent, const char* name, const std::string& value) {
  parent.append_child(name).text().set(value.c_str());
}

void AddInteger(pugi::xml_node& parent, const char* name, long long value) {
  parent.append_child(name).text().set(value);
}

// Parses the file's bytes into `doc`. A file without a byte-order mark that
// is not valid UTF-8 was written in the Windows ANSI code page and is
// converted.
pugi::xml_parse_result ParseDocument(const std::string& bytes, pugi::xml_document& doc) {
  const bool hasBom = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                      bytes.starts_with("\xFE\xFF");
  pugi::xml_parse_result result;
  if (!hasBom && !IsValidUtf8(bytes)) {
    const std::string text = Windows1252ToUtf8(bytes);
    result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  } else {
    result = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  }
  return result;
}

void AddDevice(pugi::xml_node& devicesElement, const std::string& name, const std::string& description, bool delayed,
               std::uint8_t preferredType) {
  pugi::xml_node device = devicesElement.append_child("Device");
  AddText(device, "Name", name);
  AddText(device, "Description", description);
  AddInteger(device, "DelayedCreation", delayed ? 1 : 0);
  AddInteger(device, "PreferredDeviceType", preferredType);
}

}  // namespace

int DeviceListEntry::WriteXml(pugi::xml_node& devicesElement) const {
  if (!IsValid()) return -1;
  AddDevice(devicesElement, Name(), Description().empty() ? keptDescription_ : Description(), delayedCreation != 0,
            preferredType);
  return 1;
}

int DeviceListControl::WriteDevicesXml(pugi::xml_node& devicesElement) const {
  int written = 0;
  for (const auto& entry : entries_) {
    if (entry->WriteXml(devicesElement) == 1) ++written;
  }
  // What the file held and the list could not take goes back as it was read.
  for (const KeptEntry& kept : kept_) {
    AddDevice(devicesElement, kept.name, kept.description, kept.delayed, kept.preferredType);
    ++written;
  }
  return written;
}

int DeviceListControl::WriteHeadXml(pugi::xml_node& headElement) const {
  AddText(headElement, "Name", ListName());
  AddInteger(headElement, "DomainTransfer", domainTransfer_ ? 1 : 0);
  AddInteger(headElement, "DefaultDevice", defaultDeviceType_);
  AddInteger(headElement, "ScanDelay", scanDelay_);
  AddText(headElement, "Description", description_);
  pugi::xml_node additional = headElement.append_child("Additional");
  AddText(additional, "SavedBy", savedBy_);
  AddText(additional, "Date", DeviceListXmlDateText(lastSaveDate_));
  AddText(additional, "FirstDate", DeviceListXmlDateText(firstSaveDate_));
  AddText(additional, "Comments", comments_);
  return 1;
}

int DeviceListControl::SaveXml() {
  if (fileName_.empty()) return -1;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("QuorvantisDeviceList");
  root.append_attribute("Version").set_value(1);
  pugi::xml_node head = root.append_child("Head");
  WriteHeadXml(head);
  pugi::xml_node devices = root.append_child("Devices");
  WriteDevicesXml(devices);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return WriteListFile(out.str());
}

int DeviceListControl::LoadXml() {
  const auto bytes = ReadListFile("cannot load the XML device list");
  if (!bytes) return -1;
  pugi::xml_document doc;
  if (const auto parsed = ParseDocument(*bytes, doc); !parsed) {
    return Fail(Status(StatusCode::kDamaged, fullPath_, "cannot load the XML device list")
                    .WithReason(std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset)),
                -1);
  }
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string name = child.name();
    if (name == "Head") {
      if (const auto node = child.child("Name")) SetListName(XmlTextValue(node));
      if (const auto node = child.child("DomainTransfer")) domainTransfer_ = XmlIntegerValue(node) == 1;
      if (const auto node = child.child("DefaultDevice")) {
        defaultDeviceType_ = static_cast<std::uint8_t>(XmlIntegerValue(node) & 0xFF);
      }
      if (const auto node = child.child("ScanDelay")) {
        const std::int64_t delay = XmlIntegerValue(node);
        if (delay >= 0 && delay <= kMaxScanDelayMinutes) SetScanDelay(static_cast<std::uint32_t>(delay));
      }
      if (const auto node = child.child("Description")) SetDescription(XmlTextValue(node));
      if (const auto additional = child.child("Additional")) {
        if (const auto node = additional.child("SavedBy")) SetSavedBy(XmlTextValue(node));
        if (const auto node = additional.child("Date")) SetLastSaveDate(ParseDeviceListDate(XmlTextValue(node)));
        if (const auto node = additional.child("FirstDate")) firstSaveDate_ = ParseDeviceListDate(XmlTextValue(node));
        if (const auto node = additional.child("Comments")) comments_ = XmlTextValue(node);
      }
    } else if (name == "Devices") {
      LoadDevicesXml(child);
    }
  }
  return 1;
}

int DeviceListControl::LoadDevicesXml(const pugi::xml_node& devicesElement) {
  int count = 0;
  int place = 0;
  for (pugi::xml_node device = devicesElement.child("Device"); device; device = device.next_sibling("Device")) {
    ++place;
    const std::string name = XmlTextValue(device.child("Name"));
    const std::string description = XmlTextValue(device.child("Description"));
    const auto typeNode = device.child("PreferredDeviceType");
    const auto type = typeNode ? static_cast<std::uint8_t>(XmlIntegerValue(typeNode) & 0xFF) : kNoPreferredDeviceType;
    const auto delayedNode = device.child("DelayedCreation");
    const bool delayed = delayedNode ? XmlIntegerValue(delayedNode) != 0 : true;
    if (name.empty()) continue;
    TakeReadEntry("device " + std::to_string(place), name, description, delayed, type);
    ++count;
  }
  return count;
}

}  // namespace qv
