// "Copy table" of the device and the user information windows without
// widgets: which list and mode an item's Tag chooses, and the body of the
// copy (heading, section title, the page's filter lines and the list)
// written through HTMLEngine, as HTML for a page the shell opens or as
// plain text for the clipboard (the engine's clipboard mode). The two
// windows differ only in their section titles, legends and timeline filter
// line (CopyWindow).
//
// In HTML mode every text that comes from the database or the window (the
// display name, the box caption, the dates) is escaped here; the list
// comes from RowTreeAsHtmlTable, which escapes its cells.
//
// Stateless; run on the tree's thread.
#pragma once

#include <string>
#include <vector>

#include "console/framework/row_tree_export.h"

namespace qv {

class HTMLEngine;

inline constexpr const char* kDeviceCopyFile = "copy_device.html";
inline constexpr const char* kUserCopyFile = "copy_user.html";

// The window whose list is copied.
enum class CopyWindow : int { kDevice, kUser };

// The user window's table 1 is its account list, 3 the Overview list.
enum DeviceCopyTable : int {
  kCopyTrack = 0,
  kCopyAudit = 1,
  kCopyAccount = 1,
  kCopyMonitors = 2,
  kCopyDetails = 3,
  kCopyNotifications = 4,
};

struct DeviceCopyChoice {
  int table = 0;
  bool clipboard = false;
};
// A Tag of 100 or more copies table Tag - 100 as text, a smaller one table
// Tag as HTML; on the Details page (the user window's Overview page) the
// table is that page's list.
DeviceCopyChoice DeviceCopyChoiceOfTag(int tag, bool detailsActive);

struct DeviceCopyRequest {
  CopyWindow window = CopyWindow::kDevice;
  int table = kCopyDetails;
  std::string displayName;
  std::string legend;  // the timeline's box caption
  // Filter lines: the timeline's from and to, the audit's since and to.
  std::string fromDate;
  std::string toDate;
  bool differential = false;
  const RowTree* tree = nullptr;
  std::vector<std::string> headers;
  RowTextFunction text;
};

// The column headings of a table's list.
std::vector<std::string> DeviceCopyHeaders(int table);
std::vector<std::string> UserCopyHeaders(int table);

// "Device Information - <caption>", "User Information - <caption>": the
// page's title (plain text).
std::string DeviceCopyTitle(const std::string& caption);
std::string UserCopyTitle(const std::string& caption);
// The body as the engine's mode writes it.
std::string DeviceCopyBody(const HTMLEngine& html, const DeviceCopyRequest& request);

}  // namespace qv
