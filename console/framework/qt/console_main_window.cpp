#include "console/framework/qt/console_main_window.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "console/framework/qt/batch_window.h"

namespace qv {

ConsoleMainWindow::ConsoleMainWindow(ClientSetupOptions options, ConsoleServices* services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
  setWindowTitle(QStringLiteral("Quorvantis Server Monitoring"));
  // The dialogs of the desktop services open over this window when no other
  // console window is active.
  qtServices_.messages.owner = this;
  qtServices_.files.owner = this;
  qtServices_.colours.owner = this;
  windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
  windowMenuAdapter_ = std::make_unique<QtWindowMenu>(*windowMenu_, [this](int32_t instance) {
    core_->MainRecord().Post(0, 18000, instance, 0);
  });
  core_ = std::make_unique<TovaCore>(windowMenuAdapter_.get());
  settings_ = std::make_unique<ClientSetupData>(&core_->MainRecord(), std::move(options));
  const auto batch = BatchWindow::Factory([this] { return settings_->Model(); });
  core_->RegisterFactory(0, batch);
  core_->Refresh();
  resize(800, 600);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &ConsoleMainWindow::Tick);
  timer_.start();
}

ConsoleMainWindow::~ConsoleMainWindow() {
  Exit();
  core_.reset();  // before the menu it writes to goes
}

void ConsoleMainWindow::Tick() {
  timer_.stop();
  core_->DrainOrders([this](const TovaOrderItem& order) { RunGroupZero(order); });
  settings_->Poll(false);
  if (!exited_) timer_.start();
}

void ConsoleMainWindow::RunGroupZero(const TovaOrderItem& order) {
  switch (order.command) {
    case 32765:
      core_->Refresh();
      return;
    case kOpenWebAddress:
      if (const std::string* address = order.Payload<std::string>()) {
        if (Services().shell) Services().shell->Open(*address);
      }
      return;
    default:
      break;
  }
  if (order.command >= TovaOrder::kBroadcastCommand) {
    core_->Dispatch(0, order);
    core_->Refresh();
    return;
  }
  HandleMainOrder(order);
}

void ConsoleMainWindow::HandleMainOrder(const TovaOrderItem&) {}

void ConsoleMainWindow::Exit() {
  if (exited_) return;
  exited_ = true;
  timer_.stop();
  core_->CloseAllWindows();
  saveAnswer_ = settings_->SaveSettings(false);
  settings_->Shutdown(true);
}

void ConsoleMainWindow::closeEvent(QCloseEvent* event) {
  Exit();
  event->accept();
}

}  // namespace qv
