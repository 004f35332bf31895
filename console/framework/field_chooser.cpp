#include "console/framework/field_chooser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/kept_file_read.h"

namespace qv {
namespace {

// A decimal attribute as a 32-bit value; -1 when it is not a number.
int32_t NumberOf(const pugi::xml_attribute& attribute) {
  const char* text = attribute.value();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// False when a column lacks one of the required numbers: the load stops.
bool LoadSection(const pugi::xml_node& root, const char* section, FieldChooserControl& list) {
  for (const pugi::xml_node& locator : root.children("Locator")) {
    if (std::strcmp(locator.attribute("ID").value(), section) != 0) continue;
    for (const pugi::xml_node& column : locator.children()) {
      if (column.type() != pugi::node_element) continue;
      const pugi::xml_attribute id = column.attribute("ID");
      const pugi::xml_attribute group = column.attribute("Group");
      const pugi::xml_attribute sort = column.attribute("Sort");
      const pugi::xml_attribute width = column.attribute("Width");
      if (!id || !group || !sort || !width) return false;
      FieldChooserElement* element =
          list.AddOrUpdate(NumberOf(id), NumberOf(group), NumberOf(sort), NumberOf(width),
                           column.child("Name").text().get(), column.child("Description").text().get());
      if (std::strcmp(column.attribute("Report").value(), "1") == 0) {
        element->report = true;
        const pugi::xml_node reportName = column.child("ReportName");
        element->reportName = reportName ? reportName.text().get() : element->name;
      }
    }
  }
  return true;
}

// Loads both sections of one file; false when the load is to stop.
// `below` set for the user's choice in the data folder: it is opened below
// that folder, a link at its name or on the way refused, not read through;
// the master file beside the program is taken as the installation made it.
bool LoadFile(const std::filesystem::path& path, FieldChooserMainControl& chooser,
              const std::optional<std::filesystem::path>& below) {
  const std::uint64_t limit = FieldChooserMainControl::kMaxFileSize;
  const auto bytes = below ? ReadKeptFile(below->string(), path.string(), limit)
                           : ReadWholeFile(*PosixFileSystem(), path.string(), limit);
  if (!bytes) return false;
  pugi::xml_document document;
  if (!document.load_buffer(bytes->data(), bytes->size())) return false;
  const pugi::xml_node root = document.document_element();
  return LoadSection(root, "Devices", chooser.devices) && LoadSection(root, "Users", chooser.users);
}

}  // namespace

FieldChooserElement::FieldChooserElement(int32_t id, int32_t group, int32_t sort, int32_t width, std::string name,
                                         std::string description)
    : id(id),
      group(group),
      sort(sort == 0 ? kNotShown : sort),
      width(width),
      name(std::move(name)),
      description(std::move(description)) {}

std::string FieldChooserElement::CategoryName(int32_t group) {
  static const char* const kNames[] = {"Information", "Peripherals",       "Address",     "Processor",
                                       "Memory",      "Disk",             "Monitoring", "Operating system",
                                       "Management",  "Security"};
  if (group >= 1 && group <= 10) return kNames[group - 1];
  return "Misc";
}

std::string FieldChooserElement::CategoryName() const { return CategoryName(group); }

FieldChooserElement* FieldChooserControl::FindElement(int32_t id) {
  for (const auto& element : elements_) {
    if (element->id == id) return element.get();
  }
  return nullptr;
}

FieldChooserElement* FieldChooserControl::AddOrUpdate(int32_t id, int32_t group, int32_t sort, int32_t width,
                                                      const std::string& name, const std::string& description) {
  if (FieldChooserElement* element = FindElement(id)) {
    element->group = group;
    element->sort = sort;
    element->width = width;
    if (!name.empty()) element->name = name;
    if (!description.empty()) element->description = description;
    return element;
  }
  elements_.push_back(std::make_unique<FieldChooserElement>(id, group, sort, width, name, description));
  return elements_.back().get();
}

FieldChooserElement* FieldChooserControl::SetWidth(int32_t id, int32_t width) {
  FieldChooserElement* element = FindElement(id);
  if (element) element->width = width;
  return element;
}

void FieldChooserControl::ClearSortPositions() {
  for (const auto& element : elements_) element->sort = FieldChooserElement::kNotShown;
}

void FieldChooserControl::MovePosition(int32_t from, int32_t to) {
  if (from == to) return;
  SortByPosition();
  int32_t p = 1;
  for (const auto& element : elements_) {
    if (!element->Shown()) continue;
    if (to < from && p == to) ++p;  // the slot stays free for the moved column
    if (element->sort == from) {
      element->sort = to;
      continue;
    }
    element->sort = p++;
    if (from < to && p == to) ++p;
  }
  SortByPosition();
}

void FieldChooserControl::SortByPosition() {
  std::stable_sort(elements_.begin(), elements_.end(),
                   [](const auto& a, const auto& b) { return a->sort < b->sort; });
}

bool FieldChooserControl::CategoryLess(const FieldChooserElement& a, const FieldChooserElement& b) {
  const int category = std::strcoll(a.CategoryName().c_str(), b.CategoryName().c_str());
  if (category != 0) return category < 0;
  return std::strcoll(a.name.c_str(), b.name.c_str()) < 0;
}

void FieldChooserControl::SortByCategory() {
  std::stable_sort(elements_.begin(), elements_.end(),
                   [](const auto& a, const auto& b) { return CategoryLess(*a, *b); });
}

std::vector<const FieldChooserElement*> FieldChooserControl::ByCategory() const {
  std::vector<const FieldChooserElement*> sorted;
  sorted.reserve(elements_.size());
  for (const auto& element : elements_) sorted.push_back(element.get());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return CategoryLess(*a, *b); });
  return sorted;
}

void FieldChooserMainControl::LoadFromFiles(const std::filesystem::path& masterFolder,
                                            const std::filesystem::path& choiceFolder) {
  if (!LoadFile(masterFolder / kMasterFile, *this, std::nullopt)) return;
  LoadFile(choiceFolder / kChoiceFile, *this, DataFolder());
}

std::string FieldChooserMainControl::ChoiceDocument() const {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("FieldChooser");
  root.append_attribute("Version") = "1";
  const std::pair<const char*, const FieldChooserControl*> lists[] = {{"Devices", &devices}, {"Users", &users}};
  for (const auto& [name, list] : lists) {
    pugi::xml_node locator = root.append_child("Locator");
    locator.append_attribute("ID") = name;
    for (const auto& element : list->Elements()) {
      pugi::xml_node field = locator.append_child("FieldElement");
      field.append_attribute("ID") = element->id;
      field.append_attribute("Sort") = element->sort;
      field.append_attribute("Width") = element->width;
      field.append_attribute("Group") = element->group;
    }
  }
  std::ostringstream out;
  document.save(out, "  ");
  return out.str();
}

Status FieldChooserMainControl::SaveToFile(const std::filesystem::path& choiceFolder) const {
  const std::filesystem::path target = choiceFolder / kChoiceFile;
  std::string error;
  // Written below the data folder: a link in place of a folder on the way
  // is refused, not written through.
  AtomicFileOptions options;
  options.beneath = BeneathFolderFor(DataFolder().string(), target.string());
  if (WriteFileAtomically(target, ChoiceDocument(), &error, std::move(options)) != AtomicFileStatus::kOk) {
    return Status(StatusCode::kIo, target.string(), error);
  }
  return Status::Ok();
}

}  // namespace qv
