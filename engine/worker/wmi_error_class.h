// The error class of a scan worker's WMI result code, stored in a device
// record as its audit error class, and the class's text. A worker stores an
// audit's -1 as -2, leaving class 15 ("Thread timeout") to the worker
// management, which stores -1 for a worker that timed out.
//
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

int WmiErrorClass(int32_t code);
std::string WmiErrorClassText(int errorClass);

}  // namespace qv
