#include "console/main_window/qt/diagnostics_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/mount/ydb_sync.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/date_time.h"

namespace qv {
namespace {

std::string Flag(bool value) { return value ? "1" : "0"; }

QPushButton* NamedButton(QWidget& parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), &parent);
  button->setObjectName(QString::fromUtf8(name));
  return button;
}

}  // namespace

DiagnosticsPage::DiagnosticsPage(TQuorvantis& window, QWidget& page) : window_(window) {
  auto* column = new QVBoxLayout(&page);
  memo_ = new QPlainTextEdit(&page);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  group_ = new QGroupBox(&page);
  group_->setObjectName(QStringLiteral("GroupBox1"));
  auto* row = new QHBoxLayout(group_);
  mountlog_ = NamedButton(*group_, "Mountlog", "Mountlog");
  button1_ = NamedButton(*group_, "Button1", "Reg log");
  button2_ = NamedButton(*group_, "Button2", "CacheHitLog");
  for (QPushButton* button : {mountlog_, button1_, button2_}) row->addWidget(button);
  row->addStretch(1);
  column->addWidget(memo_, 1);
  column->addWidget(group_);
  QObject::connect(mountlog_, &QPushButton::clicked, memo_, [this] { MountlogClick(); });
  QObject::connect(button1_, &QPushButton::clicked, memo_, [this] { Button1Click(); });
  QObject::connect(button2_, &QPushButton::clicked, memo_, [this] { Button2Click(); });
}

void DiagnosticsPage::MountlogClick() { memo_->setPlainText(QString::fromStdString(MountLogText())); }
void DiagnosticsPage::Button1Click() { memo_->setPlainText(QString::fromStdString(RegistryLogText())); }
void DiagnosticsPage::Button2Click() { memo_->setPlainText(QString::fromStdString(CacheHitLogText())); }

std::string DiagnosticsPage::MountLogText() {
  YDB_Sync& front = window_.Setup().Mount();
  YDB_ASync& thread = front.Thread();
  const YDB_Status status = front.Status();
  std::string text;
  const auto line = [&text](const std::string& label, const std::string& value) {
    text += label + ": " + value + "\n";
  };
  line("IsMounted", Flag(front.IsMounted()));
  line("IsNewMount", Flag(window_.NewlyMounted()));
  line("MountInProgress", Flag(front.IsMountPending()));
  line("GetExecuteCount", std::to_string(thread.PassCount()));
  line("GetMountCount", std::to_string(thread.MountCount()));
  line("GetRefreshCount", std::to_string(thread.ChangeCheckCount()));
  line("GetAsyncIsMounting", Flag(thread.IsBusy()));
  line("GetAsyncIsMounted", Flag(thread.Mounted()));
  line("GetAsyncMountLog", status.mountLog);
  line("DatabaseNameRaw", status.fileName);
  line("GetAsyncSyncTime", DateTime(front.LastCheckRequestTime()).SecondsText().value_or(""));
  text += front.StateText(". ") + "\n";
  // The last failure the mount thread caught, with its reason.
  if (!status.failure.IsOk()) text += status.failure.Text() + "\n";
  return text;
}

std::string DiagnosticsPage::RegistryLogText() {
  const EngineData& model = *window_.Setup().Model();
  const auto* reader = dynamic_cast<const RegistrySettingsAdapter*>(&model.RegistrySettings());
  return reader != nullptr ? reader->Server().Log() : std::string();
}

std::string DiagnosticsPage::CacheHitLogText() { return window_.Setup().Model()->FindStatisticsText(); }

}  // namespace qv
