// What the monitor and response editors share when they save:
//  - SaveErrorTap forwards every error of the model's reporter and keeps a
//    copy for the time of one save: the model's assignment helpers commit
//    on their own, and a refused commit must not pass for a sent one;
//  - SaveRefusalReason words a commit front's refusal;
//  - KeptPairings: the approved monitor-response pairings of one monitor or
//    one response, taken before the record is taken off every target (which
//    purges them) and put back for the targets that still have both.
//
// User-interface thread only, like the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/error_reporter.h"

namespace qv {

class EngineData;

class SaveErrorTap : public ErrorReporter {
 public:
  explicit SaveErrorTap(EngineData& model);
  ~SaveErrorTap() override;
  SaveErrorTap(const SaveErrorTap&) = delete;
  SaveErrorTap& operator=(const SaveErrorTap&) = delete;
  void ReportError(std::string_view text) override;
  std::vector<std::string> texts;

 private:
  EngineData& model_;
  ErrorReporter* previous_;
};

std::string SaveRefusalReason(int result);

struct KeptPairing {
  std::uint32_t target = 0;  // bit 31: a domain
  std::int16_t monitor = 0;
  std::int16_t response = 0;
};

// The pairings of the monitor (monitorId not 0) or of the response.
std::vector<KeptPairing> TakePairings(const EngineData& model, std::int16_t monitorId, std::int16_t responseId);
// Adds back every kept pairing whose target still has its monitor and its
// response; answers how many were added (the caller commits them).
int RestorePairings(EngineData& model, const std::vector<KeptPairing>& kept);

}  // namespace qv
