// TSelectData: the network search's small parameter dialog. Its mode (given
// to the constructor) sets it up: 1 the copy target of a file (a read-only
// "Source", "Target" with a folder picker), 2 the program of a new process
// ("Target" with the open-file dialog), 3 a priority class, 5 a startup
// type (a list). "Cancel" is both the default and the cancel button, so
// Enter and Escape cancel; only "Ok" accepts.
//
// Not a window kind; its caller owns it. User-interface thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "console/tools/network_search_actions.h"

namespace qv {

class FileDialogService;

class TSelectData : public QDialog {
  Q_OBJECT

 public:
  TSelectData(FileDialogService* files, int mode, QWidget* owner = nullptr);

  int Mode() const { return mode_; }
  void ButtonBrowseClick();
  // The list's selected entry (modes 3 and 5); nullptr without one.
  const SelectDataChoice* SelectedChoice() const;

  QLineEdit& Source() { return *source_; }
  QLineEdit& Target() { return *target_; }
  QComboBox& SelectBox() { return *selectBox_; }
  QLabel& Note() { return *note_; }
  QPushButton& ButtonBrowse() { return *browse_; }
  QPushButton& ButtonOk() { return *ok_; }
  QPushButton& ButtonClose() { return *close_; }

 private:
  FileDialogService* files_;
  int mode_;
  SelectDataSetup setup_;
  QLineEdit* source_ = nullptr;
  QLineEdit* target_ = nullptr;
  QLabel* targetLabel_ = nullptr;
  QComboBox* selectBox_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace qv
