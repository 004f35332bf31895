// The widget side of a settings page: SettingsPageWidget builds a page's
// controls into the window's page stack, shows the page object's values in
// them and hands each edit back as the page's control name and value.
//
// Showing a page again writes a widget only where the page's value changed
// since the widget last showed it: the window's 1-second refresh and a data
// change never write into a control the user is editing. A drop-down list
// takes the page's items whenever they differ from the ones it holds, each
// item carrying the id the page gives it (Qt::UserRole).
//
// A page without widgets of its own gets SettingsFormWidget, a form of
// plain controls built from the page's control list (an edit, a spin box, a
// check box, a drop-down list, a label, a list or, where the page gives its
// rows as a tree, a SettingsTreeList, a button, a colour panel), each widget
// named as its control. A page that draws itself joins the
// widget table (settings_page_widget_list.inc) with one line.
//
// User-interface thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/settings/settings_page.h"

namespace qv {

class ClientSetupData;
struct ConsoleServices;

// Where a page's widgets send the user's input.
struct SettingsPageInput {
  // A control's new value, as SettingsPage::Set takes it; the frame sets it
  // and shows the page again.
  std::function<void(const std::string& control, const std::string& value)> set;
  // A button (or a colour panel) was clicked.
  std::function<void(const std::string& control)> press;
  // What a page's own dialogs work on (null where no dialog can show).
  ClientSetupData* settings = nullptr;
  ConsoleServices* services = nullptr;
  // Loads the page again and shows it, as after one of its dialogs closed.
  std::function<void()> reload;
};

class SettingsPageWidget {
 public:
  virtual ~SettingsPageWidget() = default;
  // Builds the page's widgets into a new widget under `parent` (which owns
  // it) and answers it; called once, before the first Show.
  virtual QWidget* Build(const SettingsPage& page, QWidget* parent, SettingsPageInput input) = 0;
  // Shows the page's values, enabled and visible states.
  virtual void Show(const SettingsPage& page) = 0;
};

// The plain form of any page.
class SettingsFormWidget : public SettingsPageWidget {
 public:
  QWidget* Build(const SettingsPage& page, QWidget* parent, SettingsPageInput input) override;
  void Show(const SettingsPage& page) override;

 private:
  QWidget* form_ = nullptr;
  std::vector<std::pair<QWidget*, QWidget*>> captions_;  // field, its caption
};

// One plain control as the form draws it (named as its control), and the
// control's value, enabled and visible states shown in it; for the pages
// that lay out their controls themselves.
QWidget* MakeSettingsControlWidget(const SettingsControl& control, QWidget* parent, const SettingsPageInput& input);
void ShowSettingsControl(QWidget& widget, const SettingsControl& control);

using SettingsPageWidgetMaker = std::unique_ptr<SettingsPageWidget> (*)();

// The widgets of the page with that tag: its own from the widget table, else
// the plain form.
std::unique_ptr<SettingsPageWidget> MakeSettingsPageWidget(int32_t tag);

}  // namespace qv
