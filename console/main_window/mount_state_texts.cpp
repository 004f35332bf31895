#include "console/main_window/mount_state_texts.h"

#include <cstdio>

namespace qv {
namespace {

constexpr int kOfflineDatabase = -4;

std::string TimeText(DateTime time) { return time.DateTimeText().value_or(""); }

// "yyyy.mm.dd, hh:nn", as the hint has always shown a scan's end.
std::string DottedTimeText(DateTime time) {
  const auto civil = time.ToCivil();
  if (!civil) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d, %02d:%02d", civil->year, civil->month, civil->day, civil->hour,
                civil->minute);
  return text;
}

}  // namespace

std::string MountPanelText(const std::string& stateText, bool mounted, uint32_t commits) {
  if (!mounted || commits == 0) return stateText;
  return stateText + " {" + std::to_string(commits) + "}";
}

std::string MountStateHint(const MountHintFacts& facts) {
  std::string hint = facts.mounted ? "Mounted\n" : "Not mounted\n";
  std::string warnings = facts.frontStateText;
  if (facts.mounted && !facts.writeAccessRefusal.empty()) warnings += facts.writeAccessRefusal + ". ";
  if (facts.mounted && facts.registryKnown && facts.registryResult <= 0) {
    warnings += facts.registryResult == kOfflineDatabase ? "Offline database" : "Registry load error. ";
  }
  if (!warnings.empty()) hint += "\nWarning: " + warnings + "\n\n";
  const bool lastWriteSet = facts.lastWrite.Value() > 0;
  if (facts.mounted && facts.registryKnown && facts.registryResult > 0) {
    const DateTime next(facts.lastWrite.Value() + facts.scanIntervalMinutes / (24.0 * 60.0));
    hint += "Scan started: " + TimeText(facts.scanStart) + "\nScan ended: " + DottedTimeText(facts.lastWrite) +
            "\nNext scan: " + TimeText(next);
  } else if (lastWriteSet) {
    hint += "Scan ended: " + TimeText(facts.lastWrite);
  }
  return hint;
}

std::string MountRefusalText(const std::string& path, const std::string& reason, const std::string& mounted) {
  return "'" + path + "' cannot be mounted: " + reason + ".\n\nThe database '" + mounted + "' stays mounted.";
}

}  // namespace qv
