// A device list saved by the list model itself into a test folder: the XML
// list "<fileName>_QV.xml" of the domain `listName` with its entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/records/device_list.h"

namespace qv::test {

struct SavedListEntry {
  std::string name, description;
  bool delayed = false;
  std::uint8_t type = kNoPreferredDeviceType;
};

// Answers DeviceListControl::Save's result (1 when saved).
inline int SaveXmlList(const std::string& folder, const std::string& listName, const std::string& fileName,
                       const std::string& description, std::uint8_t defaultType,
                       const std::vector<SavedListEntry>& entries) {
  DeviceListControl list;
  list.SetListName(listName);
  list.SetDirectoryIfEmpty(folder);
  list.MakeFileName(fileName);
  list.SetDescription(description);
  list.SetDefaultDeviceType(defaultType);
  for (const SavedListEntry& e : entries) list.AddEntry(e.name, e.description, e.delayed, e.type);
  return list.Save();
}

}  // namespace qv::test
