// A device list in the text form made of the input ("qv2_pc_<name>.txt").
#include <cstddef>
#include <cstdint>

#include "fuzz/device_list_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::LoadDeviceListInput("qv2_pc_fuzz.txt", data, size);
  return 0;
}
