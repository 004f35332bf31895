// NameListPanel: the widgets of a list of computer names on a settings page
// (the write-access list of "_Access control", the ignore list of
// "_Discovery"): the name box with the devices' names dropped down (a
// model, not one item widget per device), "Add", the sorted list, "Delete"
// and an optional count label. Every widget is named as its control.
//
// The list hands its selected rows to the page as the selection control's
// text ("0,3"); the Delete key in the list works as "Delete" does. The
// items and the drop-down rows are rebuilt only when the page's rows
// changed, so the window's 1000-ms refresh keeps the user's selection.
//
// User-interface thread only.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QWidget>
#include <string>
#include <vector>

#include "console/settings/qt/settings_page_widget.h"

namespace qv {

struct NameListControlNames {
  const char* caption;  // the name box's label
  const char* nameBox;
  const char* list;
  const char* selection;
  const char* add;
  const char* remove;
  const char* count;  // null: no count label
  bool multiple;      // several rows may be selected
};

class NameListPanel : public QWidget {
  Q_OBJECT

 public:
  NameListPanel(const NameListControlNames& names, const SettingsPageInput& input, QWidget* parent);

  void Show(const SettingsPage& page);

  QComboBox& NameBox() { return *nameBox_; }
  QListWidget& List() { return *list_; }
  QPushButton& AddButton() { return *add_; }
  QPushButton& DeleteButton() { return *remove_; }

 private:
  void HandSelection();

  NameListControlNames names_;
  SettingsPageInput input_;
  QComboBox* nameBox_ = nullptr;
  QStringListModel* deviceNames_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLabel* count_ = nullptr;
  std::vector<std::string> shownRows_;
  std::vector<std::string> shownNames_;
};

}  // namespace qv
