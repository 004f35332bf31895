// SendCheck: whether a window may still send the change it asked the user
// about. A window makes one before it opens a modal box (a confirmation, a
// message box, a file dialog, a chooser) and asks Refusal once the box
// returned, before it touches the model or sends a record. While the box was
// up the main window's order timer ran inside the box's loop, so:
//  - the console may have mounted the database again or given it up: the
//    records of the model that the window found before the box are gone;
//  - the mount may have become read-only, or the write-access list or the
//    kiosk restrictions may now refuse this console;
//  - the window may have been closed (by the console, or by the user
//    through another path).
// Each change is refused with a sentence the window shows; nothing is sent
// then.
//
// User-interface thread only; the settings object outlives the check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class ClientSetupData;

inline constexpr const char* kSendRefusedClosed = "The window was closed while the question was open; nothing was sent";
inline constexpr const char* kSendRefusedRemounted =
    "The database was mounted again while the question was open; nothing was sent";
inline constexpr const char* kSendRefusedUnmounted = "The database is no longer mounted; nothing was sent";
inline constexpr const char* kSendRefusedDenied =
    "The database can no longer be changed from this console (read-only); nothing was sent";

class SendCheck {
 public:
  // Notes the mount as it is now. `windowClosed`, when given, says whether
  // the window that asks was closed meanwhile.
  explicit SendCheck(const ClientSetupData& settings, std::function<bool()> windowClosed = {});

  // Empty while the window may send: the same mount as at construction,
  // still mounted, no less changeable than it was, and the window open.
  // Otherwise why not (the texts above). What the window allowed before
  // the question (a window that sends on a denied mount refuses by itself)
  // is its own rule; this check answers what changed during the question.
  std::string Refusal() const;

 private:
  const ClientSetupData& settings_;
  std::function<bool()> windowClosed_;
  std::uint64_t generation_;
  bool mounted_;
  bool denied_;
};

}  // namespace qv
