// What both device-list targets do with their input: write it as a list file
// of the given name (the name picks the text or the XML form), load it as the
// engine loads it, then read it back the way its users do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/records/device_list.h"
#include "fuzz/fuzz_scratch.h"

namespace qv::fuzz {

inline void LoadDeviceListInput(const std::string& fileName, const uint8_t* data, size_t size) {
  WriteScratchFile(fileName, data, size);
  DeviceListControl list;
  if (list.Load(ScratchFolder(), fileName) <= 0) return;
  for (const DeviceListEntry* entry : list.Entries()) {
    (void)entry->EntryLine();
    (void)list.FindEntry(entry->Name());
  }
  (void)list.SaveInfoText();
}

}  // namespace qv::fuzz
