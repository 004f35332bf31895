// SettingsLayoutWidget: the widgets of a page that lays out its controls
// itself (group boxes, rows beside each other) instead of the plain form.
// A page's widget class places the plain widget of each control where it
// belongs (Plain, Row) and draws its special controls itself; Show shows
// every plain control's value, enabled and visible states, then the
// special ones (ShowMore).
//
// User-interface thread only.
#pragma once

#include <QFormLayout>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "console/settings/qt/settings_page_widget.h"

namespace qv {

class SettingsLayoutWidget : public SettingsPageWidget {
 public:
  QWidget* Build(const SettingsPage& page, QWidget* parent, SettingsPageInput input) final;
  void Show(const SettingsPage& page) final;

 protected:
  // Lays out the page's widgets into `root` (which has no layout yet).
  virtual void Lay(const SettingsPage& page, QWidget& root) = 0;
  // Shows what the plain controls do not (after them).
  virtual void ShowMore(const SettingsPage& page) { (void)page; }

  // The plain widget of the page's control, made under `parent`.
  QWidget* Plain(const SettingsPage& page, const char* name, QWidget* parent);
  // A row of `form`: the control's caption and its plain widget (a check
  // box or a button alone).
  QWidget* Row(QFormLayout& form, const SettingsPage& page, const char* name);
  const SettingsPageInput& Input() const { return input_; }
  QWidget* Root() const { return root_; }

 private:
  QWidget* root_ = nullptr;
  SettingsPageInput input_;
  std::vector<std::pair<std::string, QWidget*>> plain_;
  std::vector<std::pair<QWidget*, QWidget*>> captions_;  // field, its caption
};

}  // namespace qv
