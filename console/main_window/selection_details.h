// The texts the main window's information pane writes for a selection in
// one of its lists, beside the device and user details that the list view
// handler writes: the group head of a device or user list (its domain with
// the members' counts, or the head of another grouping), a row of the event
// feed, the tips under a monitor-list page, the line shown without a
// selection; the pane's background for a selected record, and the hint
// text the lists show as a tooltip.
//
// Every line goes through TextTools::AddRichLine in "Arial" unless "Arial
// Narrow" is named. The writers append; the caller clears the control
// first. They read the model and never change it. User-interface thread
// only.
#pragma once

#include <optional>
#include <string>

#include "common/base/rich_text.h"

namespace qv {

class DynamicData;
class EngineData;
struct TreeRowRecord;

inline constexpr const char* kNoSelectionText = "\nSelect an item to view information";
inline constexpr const char* kInformationListHint =
    "Click on an item to view information\n\nTip: Use the 'filter' option to reduce the amount of shown information";

// "\nSelect an item to view information" (blue, 8).
void WriteNoSelection(RichTextSink& edit);

// A group head of the device or user list. With `grouping` 0 (by domain)
// the head's domain: full name, kind, a user-defined domain's custom suffix,
// then one line per kind of member it has ("\t<n> users. <m> online", users,
// computers, servers, network devices; no line for a kind without members)
// and the F4 tip. With another grouping, or when the domain is gone, the
// head's name and `childCount` " entries", and for another grouping
// "Grouped by '<groupCaption>'".
void WriteGroupHeadDetails(RichTextSink& edit, const EngineData& model, const DynamicData& head, int grouping,
                           int childCount, const std::string& groupCaption);

// A row of the event feed: its three column texts (kind, device, event
// text; the row's fourth text, the event text with its lines, when set),
// the caption of the head it is grouped under when it has one, and
// the right-click line with an empty line.
void WriteEventRowDetails(RichTextSink& edit, const std::string& kind, const std::string& device,
                          const std::string& text, const std::optional<std::string>& groupCaption);
void WriteEventRowDetails(RichTextSink& edit, const TreeRowRecord& row, const TreeRowRecord* groupHead);

// The tips under the page of a monitor-list row, and an empty line.
void WriteMonitorRowTips(RichTextSink& edit);

// The pane's background for a selected record: the window colour for a
// group head (type 99 and above) and for a record that answers pings; grey
// for an obsolete one; the button face otherwise.
RichBackground SelectionBackground(const DynamicData& record);

// A hint as a tooltip shows it: every tab becomes four spaces.
std::string HintText(std::string text);

// The grouping box's caption of a list's grouping mode ("Domain", "Device
// types", ..., "No grouping"); empty for a mode the box does not offer.
std::string GroupingCaption(bool users, int grouping);

}  // namespace qv
