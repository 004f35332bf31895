// The column chooser: for the device lists and the user lists, the columns
// (fields) that can be shown and which of them are shown, in which order and
// how wide. The columns come from the master file "FieldMaster.xml", shipped
// beside the console program; the user's choice is kept in
// "FieldChooser.xml" in the data folder (the program folder is read-only),
// written whole through an atomic replace.
//
// FieldMaster.xml: a root element of any name whose children named
// "Locator" carry ID="Devices" or ID="Users"; every child element of a
// Locator is one column with the attributes ID, Group, Sort and Width
// (decimal; all four required, a value that is not a number reads as -1), an
// optional Report="1", and the child elements Name, Description and
// ReportName. FieldChooser.xml: root "FieldChooser" Version="1", then the
// two Locators (Devices, Users), each with one "FieldElement" per column in
// list order carrying ID, Sort, Width and Group; it is read by the same
// rules, after the master file, and overwrites group, position and width.
// A missing or damaged file, or a column without one of the four numbers,
// ends the load where it stands, silently: what was read stays.
//
// Sort position: 1, 2, 3 ... for the shown columns in display order;
// kNotShown for a column that is not shown.
//
// Thread-safety: none; the user-interface thread owns the choosers.
#pragma once

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace qv {

class FieldChooserElement {
 public:
  static constexpr int32_t kNotShown = INT32_MAX;

  // Sort 0 becomes kNotShown.
  FieldChooserElement(int32_t id, int32_t group, int32_t sort, int32_t width, std::string name,
                      std::string description);

  // 1 "Information", 2 "Peripherals", 3 "Address", 4 "Processor", 5 "Memory",
  // 6 "Disk", 7 "Monitoring", 8 "Operating system", 9 "Management",
  // 10 "Security", any other "Misc".
  std::string CategoryName() const;
  static std::string CategoryName(int32_t group);
  bool Shown() const { return sort < kNotShown; }

  bool report = false;
  int32_t id = 0;
  int32_t group = 0;
  int32_t sort = kNotShown;
  int32_t width = 0;
  std::string name;
  std::string reportName;
  std::string description;
};

class FieldChooserControl {
 public:
  FieldChooserElement* FindElement(int32_t id);
  // Updates the element of `id` (group, sort as given, width; name and
  // description when not empty) or appends a new one.
  FieldChooserElement* AddOrUpdate(int32_t id, int32_t group, int32_t sort, int32_t width, const std::string& name,
                                   const std::string& description);
  FieldChooserElement* SetWidth(int32_t id, int32_t width);
  void ClearSortPositions();
  // Moves the shown column at position `from` to `to`; the shown columns end
  // numbered 1..n without gaps.
  void MovePosition(int32_t from, int32_t to);
  void SortByPosition();
  // By category text, then name (locale-aware).
  void SortByCategory();
  // The elements in that order, the list itself left as it is.
  std::vector<const FieldChooserElement*> ByCategory() const;
  static bool CategoryLess(const FieldChooserElement& a, const FieldChooserElement& b);

  const std::vector<std::unique_ptr<FieldChooserElement>>& Elements() const { return elements_; }
  size_t Count() const { return elements_.size(); }

 private:
  std::vector<std::unique_ptr<FieldChooserElement>> elements_;
};

class FieldChooserMainControl {
 public:
  static constexpr const char* kMasterFile = "FieldMaster.xml";
  static constexpr const char* kChoiceFile = "FieldChooser.xml";

  // The largest column file read (a shipped master is a few kilobytes).
  static constexpr std::uint64_t kMaxFileSize = 4u << 20;

  // Reads masterFolder/FieldMaster.xml, then choiceFolder/FieldChooser.xml,
  // each through the file seam: what is not a regular file of at most
  // kMaxFileSize bytes (a named pipe, a device, a folder) is taken as
  // missing at once, never waited on. The choice file is opened below the
  // data folder (below its own folder when it lies elsewhere): a symbolic
  // link at its name or at a folder on the way is taken as missing.
  void LoadFromFiles(const std::filesystem::path& masterFolder, const std::filesystem::path& choiceFolder);
  // Writes choiceFolder/FieldChooser.xml (replacing it whole).
  Status SaveToFile(const std::filesystem::path& choiceFolder) const;
  // The document SaveToFile writes.
  std::string ChoiceDocument() const;

  FieldChooserControl devices;
  FieldChooserControl users;
};

}  // namespace qv
