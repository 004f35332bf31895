#include "console/information/qt/user_account_page.h"

#include <QVBoxLayout>

#include "console/framework/qt/plain_text_widgets.h"
#include "console/information/device_copy.h"
#include "console/information/qt/device_list_setup.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/user_account.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

UserAccountPage::UserAccountPage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  view_ = new RowTreeView(this);
  view_->setObjectName(QStringLiteral("AccountList"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Key", "Value"}, {220, 300}, true);
  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("InformationTrack"));
  SetUpListPop(window, *view_, *pop_, "StopHere", kCopyAccount);
  window.RegisterCopyList(kCopyAccount, &tree_, UserCopyHeaders(kCopyAccount));
  data_ = PlainLabel(this);
  data_->setObjectName(QStringLiteral("DirectoryData"));
  layout->addWidget(view_, 1);
  layout->addWidget(data_);
}

UserAccountPage::~UserAccountPage() = default;

void UserAccountPage::Refreshed(bool full) {
  if (full) loaded_ = false;
}

void UserAccountPage::ShowPage() {
  Window().SetStatusPanel(text_);
  UserInformation& information = Window().Information();
  if (!information.Loaded() || loaded_) return;
  data_->setText(QString::fromStdString("[Please wait]  " + text_));
  view_->setBackgroundRole(QPalette::Button);
  tree_.Clear();
  view_->setEnabled(true);
  Window().SetStatusPanel("Please wait...");
  // The wait texts show now; no window messages run under the lookup.
  Window().repaint();
  loaded_ = true;
  tree_.HoldUpdates(true);
  const AccountPage page = FillAccountPage(tree_, information.User(), information.Model(), Window().Lookup());
  tree_.HoldUpdates(false);
  view_->expandAll();
  if (page.lookedUp) ++lookups_;
  text_ = page.text;
  result_ = page.result;
  view_->setBackgroundRole(QPalette::Base);
  Window().SetStatusPanel(text_);
  data_->setText(QString::fromStdString("  " + text_));
}

}  // namespace qv
