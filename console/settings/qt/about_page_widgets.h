// The widgets of "About" (101) and "Quorvantis Tetherly" (102).
//
// About: the product's name and version beside the picture (a sunken panel
// showing the product name: no product picture ships), the maker's line,
// the group "Technology usage" and the group "Support" with its links; a
// link whose address is empty is disabled.
//
// Tetherly: the inner pages "News" (the news and the "Latest news" filter),
// "Release notes" and "Settings" (Enable, with the update check, its
// interval, the statistics switch, the date of the last check and "Check
// now" on a panel that follows Enable).
//
// User-interface thread only.
#pragma once

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <memory>

#include "console/settings/qt/settings_layout_widget.h"

namespace qv {

class AboutPageWidget : public SettingsLayoutWidget {
 protected:
  void Lay(const SettingsPage& page, QWidget& root) override;
  void ShowMore(const SettingsPage& page) override;

 private:
  QPlainTextEdit* techUsage_ = nullptr;
};

class OnlinePageWidget : public SettingsLayoutWidget {
 public:
  QTabWidget& Tabs() { return *tabs_; }

 protected:
  void Lay(const SettingsPage& page, QWidget& root) override;
  void ShowMore(const SettingsPage& page) override;

 private:
  QTabWidget* tabs_ = nullptr;
  QTextEdit* news_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};

std::unique_ptr<SettingsPageWidget> MakeAboutPageWidget();
std::unique_ptr<SettingsPageWidget> MakeOnlinePageWidget();

}  // namespace qv
