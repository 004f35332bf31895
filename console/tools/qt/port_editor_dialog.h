// TTCPPortEditorDialog: the TCP port editor's entry dialog ("Edit TCP port
// "). It edits the caller's entry: the port (only for a new entry, 1 to
// 65534), the name (at most 31 bytes, cut on a character boundary as typed)
// and the lock; "Save" checks them (CheckPortSave) and shows a refusal in an
// error box, keeping the dialog open; otherwise it writes the entry
// (SavedPortEntry) and closes with OK.
//
// User-interface thread only; shown modally by its caller.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <vector>

#include "common/records/port_mappings.h"

namespace qv {

class MessageBoxService;

class TTCPPortEditorDialog : public QDialog {
  Q_OBJECT

 public:
  TTCPPortEditorDialog(MessageBoxService& messages, QWidget* parent = nullptr);

  // The entry is the caller's and must outlive the dialog.
  void Setup(PortMappingEntry& entry, std::vector<std::uint32_t> ports);
  bool IsPortListed(std::uint32_t port) const;
  void PortSaveClick();

  QSpinBox& PortNumber() { return *number_; }
  QLineEdit& PortName() { return *name_; }
  QCheckBox& PortLocked() { return *locked_; }
  QLabel& PortOnline() { return *online_; }
  QPushButton& SaveButton() { return *save_; }
  QPushButton& CancelButton() { return *cancel_; }

 private:
  void NameEdited(const QString& text);

  MessageBoxService& messages_;
  PortMappingEntry* entry_ = nullptr;
  std::vector<std::uint32_t> ports_;
  QSpinBox* number_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* locked_ = nullptr;
  QLabel* online_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace qv
