// A device list in the text form made of the input ("qv2_pc_<name>.txt"),
// loaded as the engine loads it, then read back the way its users do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/records/device_list.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fileName = "qv2_pc_fuzz.txt";
  qv::fuzz::WriteScratchFile(fileName, data, size);
  qv::DeviceListControl list;
  if (list.Load(qv::fuzz::ScratchFolder(), fileName) <= 0) return 0;
  for (const qv::DeviceListEntry* entry : list.Entries()) {
    (void)entry->EntryLine();
    (void)list.FindEntry(entry->Name());
  }
  (void)list.SaveInfoText();
  return 0;
}
