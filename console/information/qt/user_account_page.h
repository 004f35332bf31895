// The Details page of the user information window: the tree AccountList
// and the panel DirectoryData under it with the page's text. The lookup
// runs once per shown user, when the page shows (FillAccountPage,
// user_account.h); the wait texts are painted at once (repaint), no
// window messages run while the directory answers, so no order can take
// the window over under the lookup.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QMenu>
#include <memory>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/qt/user_page.h"

namespace qv {

class ListViewBinding;

class UserAccountPage : public UserPage {
  Q_OBJECT

 public:
  UserAccountPage(TUserInformation& window, QWidget* parent);
  ~UserAccountPage() override;

  void Refreshed(bool full) override;
  void ShowPage() override;
  RowTree& Tree() { return tree_; }
  QLabel& DirectoryData() { return *data_; }
  const std::string& Text() const { return text_; }
  int Result() const { return result_; }
  // The lookups run (tests).
  int Lookups() const { return lookups_; }

 private:
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QLabel* data_ = nullptr;
  QMenu* pop_ = nullptr;
  std::string text_;
  int result_ = 0;
  int lookups_ = 0;
  bool loaded_ = false;
};

}  // namespace qv
