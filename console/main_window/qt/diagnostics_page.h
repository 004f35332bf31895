// DiagnosticsPage: the main window's hidden page of database diagnostics (its
// tab is hidden; the stored page index 5 still shows it). The memo Memo1
// shows, at the click of a button of GroupBox1, the state of the database
// front and its mount thread ("Mountlog"), the activity log of the model's
// service-settings reader ("Reg log") or the model's record-search
// statistics ("CacheHitLog"). It only reads.
//
// User-interface thread only.
#pragma once

#include <string>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace qv {

class TQuorvantis;

class DiagnosticsPage {
 public:
  DiagnosticsPage(TQuorvantis& window, QWidget& page);

  void MountlogClick();
  void Button1Click();
  void Button2Click();

  QPlainTextEdit& Memo1() { return *memo_; }
  QPushButton& Mountlog() { return *mountlog_; }
  QPushButton& Button1() { return *button1_; }
  QPushButton& Button2() { return *button2_; }

  // The texts the buttons show, one line a label and its value.
  std::string MountLogText();
  std::string RegistryLogText();
  std::string CacheHitLogText();

 private:
  TQuorvantis& window_;
  QPlainTextEdit* memo_ = nullptr;
  QGroupBox* group_ = nullptr;
  QPushButton* mountlog_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
};

}  // namespace qv
