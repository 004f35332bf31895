// FilterPane: the navigation pane's "Filters" page and the status bar's
// "Filter" panel. It keeps the three filter texts of each filterable list,
// follows the active page (which list is current, which mask and grouping
// apply), switches mask bits from its menu and the lists' pop-up, moves the
// event feed's date range, and colours a filtered list.
//
// The rules themselves (colours, mask arithmetic, menu items, date
// coupling) live in console/main_window/filter_rules.h; this class puts
// them into widgets. The lists belong to the list pages: the pane only
// decides their colour (ListColour, onListColour) and asks for their rows
// to be cleared when the grouping changes (onClearRows).
//
// User-interface thread only.
#pragma once

#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/framework/qt/qt_widget_adapters.h"
#include "console/main_window/filter_rules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QStatusBar;
class QToolButton;
class QWidget;

namespace qv {

class TQuorvantis;

class FilterPane {
 public:
  // The filterable lists; kNoList on the dashboard and the hidden page.
  enum List { kNoList = -1, kComputerList = 0, kUserList = 1, kMonitorList = 2, kInformationList = 3 };
  struct Texts {
    std::string domain;  // the domain, monitor or event text
    std::string device;
    std::string user;
    bool Empty() const { return domain.empty() && device.empty() && user.empty(); }
  };

  FilterPane(TQuorvantis& window, QWidget& page, QStatusBar& statusBar);
  ~FilterPane();

  // Brings the page, the current list and its colour in line with the active
  // page; keepCurrent false on a page change.
  void UpdateFilterPane(bool keepCurrent);
  List CurrentList() const { return current_; }
  // The texts typed for a list (the edits' texts for the current one).
  Texts TextsOf(List list) const;
  // Fills the lists' pop-up submenu "Filter" for the active page.
  void FillFilterMenu(QMenu& target);

  // The background decided for a list (0x00BBGGRR; white until filtered).
  uint32_t ListColour(List list) const;
  // Called whenever a list's colour is decided; the owner of the list views
  // applies it (ApplyListColour).
  std::function<void(List list, uint32_t colour)> onListColour;
  // Asked to clear a list's rows before its refill under a new grouping.
  std::function<void(List list)> onClearRows;
  // Gives a list view the background colour (0x00BBGGRR).
  static void ApplyListColour(QWidget& view, uint32_t colour);
  static QColor ColourOf(uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
  }

  // ---- handlers ----
  // A filter text changed or "Now" was clicked (sender: the control).
  void UpdateFilter(QObject* sender);
  // A key typed into a filter edit: the texts and colours follow at once,
  // the list's refill waits for the pause (FilterPause).
  void FilterTyped();
  // The window's tick: refills the list whose typed filter paused.
  void Tick();
  // A date picker closed or changed (sender: DateFrom or DateEnd).
  void CalenderCloseUp(QObject* sender);
  // "Show the last 14 days" (14) and "Show the last month" (30).
  void ShowFilterDays(int days);
  // Rebuilds the items of FilterPop in front of "StopHere".
  void FilterPopPopup();
  // A filter item's click: its tag and its checked state at the click.
  void FilterFlagChange(int32_t tag, bool checked);
  void CompListGroupChange();
  // The "Filter" panel's click: the navigation pane shows the filter page.
  void OutlookFilter();

  // ---- the controls ----
  QToolButton& FilterPopIcon() { return *popIcon_; }
  QMenu& FilterPop() { return *filterPop_; }
  QComboBox& CompListGroup() { return *group_; }
  QLabel& DomainFilterLabel() { return *domainLabel_; }
  QLineEdit& DomainFilter() { return *domainEdit_; }
  QLineEdit& DeviceFilter() { return *deviceEdit_; }
  QLineEdit& UserFilter() { return *userEdit_; }
  QDateEdit& DateFrom() { return *dateFrom_; }
  QDateEdit& DateEnd() { return *dateEnd_; }
  QCheckBox& DateToNow() { return *dateToNow_; }
  QToolButton& FilterPanel() { return *filterPanel_; }
  FilterPanelFont FilterPanelFontState() const { return panelFont_; }

 private:
  // The items of a page's menu go into `target`, each with its click.
  void AddFilterItems(QMenu& target, QAction* before);
  void SetPanelState(FilterPanelState state);
  void SetEditTexts(const Texts& texts);
  Texts EditTexts() const;
  // Step 2 of CalenderCloseUp: the feed's requested start follows DateFrom.
  void MoveFeedStart();
  void SetDate(QDateEdit& edit, DateTime date);
  // Refills the list a typed filter changed: a device or user list alone,
  // the monitor and event lists through the window's refresh.
  void ApplyTypedFilter(FilterList list);
  Clock::TimePoint Steady();

  TQuorvantis& window_;
  QWidget& page_;
  QStatusBar& statusBar_;
  List current_ = kNoList;
  std::array<Texts, 4> texts_;
  std::array<uint32_t, 4> colours_{kUnfilteredColour, kUnfilteredColour, kUnfilteredColour, kUnfilteredColour};
  FilterPanelFont panelFont_ = FilterPanelFont::kGrey;
  FilterPause pause_;

  QToolButton* popIcon_ = nullptr;
  QMenu* filterPop_ = nullptr;
  QAction* stopHere_ = nullptr;
  QComboBox* group_ = nullptr;
  QLabel* domainLabel_ = nullptr;
  QLineEdit* domainEdit_ = nullptr;
  QLineEdit* deviceEdit_ = nullptr;
  QLineEdit* userEdit_ = nullptr;
  QDateEdit* dateFrom_ = nullptr;
  QDateEdit* dateEnd_ = nullptr;
  QCheckBox* dateToNow_ = nullptr;
  QToolButton* filterPanel_ = nullptr;
  // The receiver of every connection (see the destructor).
  std::unique_ptr<QObject> context_;
  std::unique_ptr<QtDatePicker> fromPicker_;
  std::unique_ptr<QtDatePicker> endPicker_;
};

}  // namespace qv
