// A device list in the XML form made of the input ("<name>_QV.xml").
#include <cstddef>
#include <cstdint>

#include "fuzz/device_list_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::LoadDeviceListInput("fuzz_QV.xml", data, size);
  return 0;
}
