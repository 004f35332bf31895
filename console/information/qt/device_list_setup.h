// The set-up that every list of an information window shares: the
// row model bound to the window's list view handler (caption texts, node
// fonts and backgrounds; compared by rows when sorted), its columns, and the
// current row's caption and second text kept as the window's key and value
// for "Copy key" and "Copy value"; the lists' pop-up menu (date items in
// front of its separator, "Copy key", "Copy value", "Copy table",
// "Collapse", "Expand"), and the date pickers of the pages that filter by
// date.
//
// User-interface thread only.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "common/base/time_tag.h"

class QAction;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QDateEdit;
class QMenu;
class QWidget;

namespace qv {

class DateMenu;
struct DeviceCopyRequest;
class ListViewBinding;
class RowTreeModel;
class RowTreeView;
class InformationListHost;

std::unique_ptr<ListViewBinding> SetUpDeviceList(InformationListHost& window, RowTreeView& view, RowTreeModel& model,
                                                 const QStringList& headers, const std::vector<int>& widths,
                                                 bool sorted);

// Builds a list's pop-up menu on `pop` and opens it on a right click in
// `view`: the separator named `separatorName` (the date items go in front
// of it), "Copy key", "Copy value", "Copy table" ("Clipboard" and "HTML"
// of the window's list `copyTable`, device_copy.h; disabled without one),
// "Collapse" and "Expand". Answers the separator.
QAction* SetUpListPop(InformationListHost& window, RowTreeView& view, QMenu& pop, const char* separatorName,
                      int copyTable = -1);
// Puts `dates` in front of the separator; a date item selects its row of
// `view` and scrolls it into view.
void ShowListDates(QMenu& pop, QAction& separator, const DateMenu& dates, RowTreeView& view, RowTreeModel& model);

// The date filter of a timeline page: the box `options` gets a grid with
// "From" (TimeLineFrom), "To" (TimeLineTo, disabled while "Now" is checked)
// and "Now" (DateToNow, checked) in its first five columns; answers the grid.
QGridLayout* SetUpDateFilter(QGroupBox& options, QDateEdit*& from, QDateEdit*& to, QCheckBox*& now);

// The picked day's midnight.
TimeTag PickedDate(const QDateEdit& edit);
// Whether the picker's calendar is dropped down (its close-up follows).
bool CalendarDropped(const QDateEdit& edit);
// The filter dates of a page's copy: `from`'s day, and `to`'s day or today
// when `toNow` is set, as "yyyy-mm-dd".
void CopyFilterDates(InformationListHost& window, const QDateEdit& from, const QDateEdit& to, bool toNow,
                     DeviceCopyRequest& request);
// Both pickers of a page over the database's first scan to its last save:
// `from` on the last save less one day and the console's timeline length,
// `to` on the last save; the option box takes `from`'s hint. No change
// signal fires.
void ResetDatePickers(InformationListHost& window, QDateEdit& from, QDateEdit& to, QWidget& options);

}  // namespace qv
