// TConnectAsDialog: the modal "Connect as" dialog that asks for the user
// name and password of a window's remote WMI jobs, typed in or taken from a
// security login of the mounted model. "Ok" is the default button (Enter
// confirms), "Cancel" the cancel button (Escape cancels); "Blank" empties
// both fields. The password field masks every character. The dialog checks
// nothing: any texts, empty ones too, are returned.
//
// RunConnectAs is how a window uses it: it shows the caller's values over
// the caller and on OK hands the new values back. The Escape that cancels
// the dialog is the dialog's: the caller stays open.
//
// User-interface thread only. The dialog does not keep the model beyond a
// login choice; its caller owns it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "console/tools/connect_as.h"

namespace qv {

class EngineData;
class TovaWindowBase;

class TConnectAsDialog : public QDialog {
  Q_OBJECT

 public:
  // `model` may be null (nothing mounted): only "None (Run as)" is offered.
  explicit TConnectAsDialog(const EngineData* model, QWidget* owner = nullptr);

  void SetCredentials(const ConnectAsCredentials& credentials);
  ConnectAsCredentials Credentials() const;

  // The change of the login list: a found login fills both fields.
  void Button3Click();
  void BlankClick();

  QLineEdit& UserName() { return *userName_; }
  QLineEdit& Password() { return *password_; }
  QComboBox& SecLogin() { return *secLogin_; }
  QPushButton& BlankButton() { return *blank_; }
  QPushButton& OkButton() { return *ok_; }
  QPushButton& CancelButton() { return *cancel_; }

 private:
  const EngineData* model_;
  QLineEdit* userName_ = nullptr;
  QLineEdit* password_ = nullptr;
  QComboBox* secLogin_ = nullptr;
  QPushButton* blank_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the dialog over `caller` with `credentials`: on OK the fields replace
// `credentials`. True when confirmed.
bool RunConnectAs(TovaWindowBase& caller, const EngineData* model, ConnectAsCredentials& credentials);

}  // namespace qv
