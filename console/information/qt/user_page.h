// UserPage: one page of the user information window (TUserInformation) in
// its page stack. The window calls the page at fixed moments:
//  - Refreshed(full): a user was shown (full) or reloaded after a data
//    change (light); a page drops what it built on a full refresh, to build
//    it again when it shows;
//  - ShowPage: the page became the active one (or the refresh shows it
//    again).
// A page that has nothing to show keeps the defaults: an empty page.
//
// User-interface thread only.
#pragma once

#include <QWidget>

namespace qv {

class TUserInformation;

class UserPage : public QWidget {
  Q_OBJECT

 public:
  UserPage(TUserInformation& window, QWidget* parent);

  virtual void Refreshed(bool full) { (void)full; }
  virtual void ShowPage() {}

 protected:
  TUserInformation& Window() const { return window_; }

 private:
  TUserInformation& window_;
};

}  // namespace qv
