#include "common/connectors/job_status_text.h"

namespace qv {
namespace {

struct ComText {
  uint32_t code;
  const char* text;
};

// The COM results of the conditions a remote query meets most.
constexpr ComText kComTexts[] = {
    {0x80080005u, "Error: Server execution failed"}, {0x80040154u, "Error: Class not registered"},
    {0x80070005u, "Error: Access is denied"},        {0x800706BAu, "Error: RPC Server unavailable"},
    {0x80041010u, "Error: Invalid Class"},
};

}  // namespace

std::string JobStatusText(int32_t status) {
  if (status == 0) return "Waiting";
  if (status >= 1 && status <= 8) return "Init";
  if (status >= 10 && status <= 19) return "Pre-processing";
  if (status >= 20 && status <= 98) return "Processing";
  if (status >= 99) return "Finished";
  if (status == -1) return "Rejected";
  if (status == -2) return "Aborted";
  if (status == -3) return "Completion error";
  for (const ComText& entry : kComTexts) {
    if (static_cast<int32_t>(entry.code) == status) return entry.text;
  }
  return "Error (" + std::to_string(status) + ")";
}

}  // namespace qv
