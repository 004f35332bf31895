// The merge dialog's content without widgets: its master (the device,
// user or domain of the window that opens it) and the records that may be
// merged into it, with the texts the dialog shows, and the question that
// confirms a pick.
//
// Candidates are the records of the master's own chain (devices for a
// device, users for a user, domains for a domain) that CanMerge allows,
// never the master itself; in domain mode never the two default domains
// (-1 and -2) either, whose removal the engine cannot finish.
//
// User-interface thread only (it reads the console's model).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class EngineData;

// Row flags of a candidate.
inline constexpr uint16_t kMergeRowDomain = 0x10;
inline constexpr uint16_t kMergeRowRecord = 0x20;

inline constexpr const char* kMergeInitiated = "The merge is now initiated, and will be completed in the next scan cycle.";

struct MergeCandidate {
  int32_t id = 0;  // a domain id or an object id
  uint16_t flags = 0;
  int image = 0;
  std::string caption;
  std::string text;  // "Created: ... . Last seen: ..."
};

struct MergeChoices {
  bool hasMaster = false;
  bool domainMode = false;
  int32_t masterId = 0;
  std::string dialogCaption = "Merge";
  std::string name;     // NameCurrent
  std::string type;     // MergeType
  std::string details;  // MergeDetails
  int image = 0;        // DeviceTypeIcon
  std::vector<MergeCandidate> candidates;

  // "Merge with", and with candidates "Merge with (<n> possible items)".
  std::string BoxCaption() const;
  bool MergeEnabled() const { return !candidates.empty(); }
};

// FillCandidates for the master with that id.
MergeChoices MergeCandidates(EngineData& model, int32_t id, bool domainMode);

// The question of DoMergeClick for a candidate of the choices; empty when
// the candidate is no longer in the model.
std::string MergeQuestion(EngineData& model, const MergeChoices& choices, const MergeCandidate& candidate);

}  // namespace qv
