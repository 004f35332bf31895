// NameListPanel: the widgets of a list of computer names on a settings page
// (the write-access list of "_Access control", the ignore list of
// "_Discovery"): the name box with the devices' names dropped down, "Add",
// the sorted list, "Delete" and an optional count label. Every widget is
// named as its control.
//
// The name box reads the page's DeviceNameRows through a ChoiceListModel:
// each row's name (and record id, as Qt::UserRole) comes from the
// console's current model when the box asks for it, never from a copy, so
// the box follows a renamed device and never reads a chain the console
// freed at a take-over. The box is sized by a minimum contents length and
// its drop-down list by uniform rows, so neither measures every name.
//
// The list hands its selected rows to the page as the selection control's
// text ("0,3"); the Delete key in the list works as "Delete" does. The
// items and the drop-down rows are rebuilt only when the page's rows
// changed (a new fill of the names), so the window's 1000-ms refresh keeps
// the user's selection.
//
// User-interface thread only.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "console/framework/qt/choice_list_model.h"
#include "console/settings/name_list_controls.h"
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

// The rows of `names` for a ChoiceListModel: each name (and record id, as
// Qt::UserRole) read from the console's current model at every read, so
// that after a take-over the ids are looked up in the new chain.
ChoiceListModel::Source DeviceNameSource(const DeviceNameRows& names, ClientSetupData& settings);

class NameListPanel : public QWidget {
  Q_OBJECT

 public:
  NameListPanel(const NameListControlNames& names, const SettingsPageInput& input, QWidget* parent);

  // Shows the page's list and name box; `names` are the rows the box drops
  // down (null: none).
  void Show(const SettingsPage& page, const DeviceNameRows* names);

  QComboBox& NameBox() { return *nameBox_; }
  QListWidget& List() { return *list_; }
  QPushButton& AddButton() { return *add_; }
  QPushButton& DeleteButton() { return *remove_; }

 private:
  void HandSelection();

  NameListControlNames names_;
  SettingsPageInput input_;
  QComboBox* nameBox_ = nullptr;
  ChoiceListModel* deviceNames_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLabel* count_ = nullptr;
  std::vector<std::string> shownRows_;
  const DeviceNameRows* shownNames_ = nullptr;
  std::uint64_t shownFills_ = 0;
};

}  // namespace qv
