// OverviewControls: the named labels and icon buttons of an information
// window's Overview page (device or user), found by their form names, and
// a label shown as an OverviewLabel says (text, colour, struck out, hint).
// The widgets belong to the page that is their parent.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QToolButton>
#include <map>
#include <string>

#include "console/information/device_overview.h"

namespace qv {

class OverviewControls {
 public:
  QLabel* AddLabel(QWidget& parent, const char* name);
  QToolButton* AddIcon(QWidget& parent, const char* name, const char* text, const char* hint);
  // The label or icon of a form name; null when none.
  QLabel* Label(const std::string& name) const;
  QToolButton* Icon(const std::string& name) const;
  // The label of `value.name` (when there is one) shows it.
  void Show(const OverviewLabel& value) const;

 private:
  std::map<std::string, QLabel*> labels_;
  std::map<std::string, QToolButton*> icons_;
};

}  // namespace qv
