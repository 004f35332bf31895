// OverviewControls: the named labels and icon buttons of an information
// window's Overview page (device or user), found by their form names, and
// a label shown as an OverviewLabel says (text, colour, struck out, hint),
// and the parts both Overview pages build alike: the title row (type icon
// and the large name), the grid lines (icon, bold caption, value) and the
// clicks on the labels. The widgets belong to the page that is their
// parent.
//
// User-interface thread only.
#pragma once

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <functional>
#include <map>
#include <string>

#include "console/information/device_overview.h"

namespace qv {

class OverviewControls {
 public:
  QLabel* AddLabel(QWidget& parent, const char* name);
  // An icon button showing image `image` of the console's list (0: none
  // yet, the page shows one later).
  QToolButton* AddIcon(QWidget& parent, const char* name, int image, const char* hint);
  // The label or icon of a form name; null when none.
  QLabel* Label(const std::string& name) const;
  QToolButton* Icon(const std::string& name) const;
  // The label of `value.name` (when there is one) shows it.
  void Show(const OverviewLabel& value) const;

  // The title row: the disabled icon DeviceTypeIcon and the label `name`
  // in a bold font four points larger.
  QHBoxLayout* AddTitle(QWidget& parent, const char* name);
  // A line of `grid` at `row` (then the next row): the icon (or an empty
  // cell), the bold caption and the value label.
  static void AddLine(QGridLayout& grid, QWidget& parent, int& row, const char* caption, QToolButton* icon,
                      QLabel* value);
  // A click (mouse release) on a label that has the page's event filter:
  // EventInfo and NotificationInfo open their page (`openPage(false)` the
  // monitors, `openPage(true)` the notifications), any other label is
  // copied (`copy(text)`). Answers whether the event was taken.
  bool LabelClick(QObject* watched, const QEvent& event, const std::function<void(bool notifications)>& openPage,
                  const std::function<void(const std::string& text)>& copy) const;

 private:
  std::map<std::string, QLabel*> labels_;
  std::map<std::string, QToolButton*> icons_;
};

}  // namespace qv
