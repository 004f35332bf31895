// A model built by hand for the domain report: domains of each kind, devices
// and users, column lists with report marks, and the page a run writes,
// parsed back by libxml2's HTML parser as a browser would read it.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/format_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/model/registry_settings_source.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/field_chooser.h"
#include "tests/support/file_contents.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv::test {

inline constexpr std::uint16_t kReportOnlinePing = 12;
inline constexpr std::uint16_t kReportOfflinePing = 0x8000;

inline TimeTag Tag(DateTime value) { return TimeTag::FromRaw(TimeTag::Pack(value)); }
inline DateTime Day(int year, int month, int day) { return *DateTime::FromDate(year, month, day); }

// What a page holds, read back from its file.
struct ReportPage {
  bool parsed = false;
  std::map<std::string, int> elements;      // tag -> count
  std::vector<std::string> anchors;         // <a name>
  std::vector<std::string> links;           // <a href>
  std::vector<std::string> cells;           // text of td and th, in order
  std::vector<std::string> greenCells;      // td with a green style
  std::vector<std::string> divs;            // text of each div
  std::string text;                         // the whole text

  int Count(const std::string& tag) const {
    const auto found = elements.find(tag);
    return found == elements.end() ? 0 : found->second;
  }
  bool HasCell(const std::string& cell) const {
    for (const std::string& c : cells) {
      if (c == cell) return true;
    }
    return false;
  }
  // The cells after the first cell equal to `first`, `count` of them.
  std::vector<std::string> RowAfter(const std::string& first, std::size_t count) const {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i] != first) continue;
      std::vector<std::string> row;
      for (std::size_t j = i + 1; j < cells.size() && row.size() < count; ++j) row.push_back(cells[j]);
      return row;
    }
    return {};
  }
};

inline std::string NodeText(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

inline std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

inline void WalkPage(xmlNode* node, ReportPage& page) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      const std::string tag = reinterpret_cast<const char*>(n->name);
      ++page.elements[tag];
      if (tag == "a") {
        if (const std::string name = Attribute(n, "name"); !name.empty()) page.anchors.push_back(name);
        if (const std::string href = Attribute(n, "href"); !href.empty()) page.links.push_back(href);
      }
      if (tag == "td" || tag == "th") {
        page.cells.push_back(NodeText(n));
        if (Attribute(n, "style").find("green") != std::string::npos) page.greenCells.push_back(NodeText(n));
      }
      if (tag == "div") page.divs.push_back(NodeText(n));
    }
    WalkPage(n->children, page);
  }
}

inline ReportPage ParseReport(const std::filesystem::path& file) {
  ReportPage page;
  htmlDocPtr doc = htmlReadFile(file.c_str(), "UTF-8", HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (doc == nullptr) return page;
  page.parsed = true;
  WalkPage(xmlDocGetRootElement(doc), page);
  page.text = NodeText(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return page;
}

// The model: the two default domains, and what a test adds.
class ReportModel {
 public:
  // The last scan: yesterday, so that no domain seen in it is obsolete.
  const std::uint32_t kLastScan = TimeTag::Pack(DateTime(DateTime::Now().Value() - 1));

  ReportModel() {
    FormatTools::SetLocaleSeparators({",", "."});
    auto settings = std::make_unique<DefaultRegistrySettings>();
    settings->SetCurrencySymbol("EUR");
    model.SetRegistrySettings(std::move(settings));
    model.store.lastScanTimeTag = kLastScan;
    // Seen in the last scan, so that they count as online domains.
    for (DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) d->lastSeen = TimeTag::FromRaw(kLastScan);
  }

  DomainWorkGroup* AddDomain(const std::string& name, std::int16_t id, std::uint32_t flags = 0, bool seen = true) {
    auto domain = std::make_unique<DomainWorkGroup>(name, id, nullptr);
    domain->flags = (domain->flags & ~(kDwgUserDefined | kDwgDirectoryEnabled)) | flags;
    // Not seen: two days before the last scan.
    domain->lastSeen = seen ? TimeTag::FromRaw(kLastScan) : Tag(DateTime(DateTime::Now().Value() - 3));
    return model.AppendDomain(std::move(domain));
  }
  DynamicData* AddDevice(std::uint32_t id, const std::string& name, std::int16_t domain, std::uint8_t type,
                         bool online = true) {
    auto node = MakeNode(type, id, name.c_str(), domain);
    node->basic.pingResult = online ? kReportOnlinePing : kReportOfflinePing;
    return model.AppendNode(std::move(node));
  }
  DynamicData* AddUser(std::uint32_t id, const std::string& name, std::int16_t domain, bool online = true) {
    return AddDevice(id, name, domain, 0, online);
  }
  // Makes an offline record obsolete: last seen 400 days before `now`,
  // obsolete after 30 days.
  static void MakeObsolete(DynamicData& record, DateTime now) {
    record.basic.pingResult = kReportOfflinePing;
    record.obsoleteDays = 30;
    record.lastSeen = Tag(DateTime(now.Value() - 400));
  }
  // A report column of the device or user list.
  FieldChooserElement* AddColumn(bool devices, int32_t id, int32_t group, const std::string& name,
                                 const std::string& description, bool report = true) {
    FieldChooserElement* element =
        (devices ? choosers.devices : choosers.users).AddOrUpdate(id, group, 0, 80, name, description);
    element->report = report;
    element->reportName = name;
    return element;
  }

  EngineData model;
  FieldChooserMainControl choosers;
};

}  // namespace qv::test
