#include "console/main_window/qt/main_window_popup.h"

#include "console/framework/menu_mnemonics.h"
#include "console/framework/qt/menu_keys.h"
#include "console/framework/tova_order.h"

namespace qv {

MainWindowPopUp::MainWindowPopUp() {
  const auto command = [this](QAction* action, int32_t tag) {
    QObject::connect(action, &QAction::triggered, [this, action, tag] {
      if (onCommand) onCommand(tag, action->text().toStdString());
    });
  };
  const auto order = [this](QAction* action, int32_t tag) {
    QObject::connect(action, &QAction::triggered, [this, tag] {
      if (onMenuOrder) onMenuOrder(tag);
    });
  };
  const auto call = [](QAction* action, std::function<void()>* handler) {
    QObject::connect(action, &QAction::triggered, [handler] {
      if (*handler) (*handler)();
    });
  };
  for (int item = 0; item < kPopItemCount; ++item) {
    QAction* action = nullptr;
    switch (item) {
      case kPopMoreInformation:
        action = menu_.addAction(QStringLiteral("More information"));
        menu_.setDefaultAction(action);
        call(action, &onMoreInformation);
        break;
      case kPopDeviceInformation:
        deviceInformation_ = menu_.addMenu(QStringLiteral("Device information"));
        action = deviceInformation_->menuAction();
        break;
      case kPopDateRange: {
        QMenu* range = menu_.addMenu(QStringLiteral("Date range"));
        order(range->addAction(QStringLiteral("Show the last 14 days")), 14);
        order(range->addAction(QStringLiteral("Show the last month")), 30);
        action = range->menuAction();
        break;
      }
      case kPopAddDevices:
        action = menu_.addAction(QStringLiteral("Add Devices"));
        order(action, 722204);
        break;
      case kPopFilter:
        action = menu_.addMenu(QStringLiteral("Filter"))->menuAction();
        break;
      case kPopChooseFields:
        action = menu_.addAction(QStringLiteral("Choose fields"));
        order(action, 720902);
        break;
      case kPopCollapse:
        action = menu_.addAction(QStringLiteral("Collapse"));
        call(action, &onCollapse);
        break;
      case kPopExpand:
        action = menu_.addAction(QStringLiteral("Expand"));
        call(action, &onExpand);
        break;
      case kPopExplore:
        explore_ = menu_.addMenu(QStringLiteral("Explore"));
        action = explore_->menuAction();
        break;
      case kPopRemoteDesktop: {
        QMenu* rdp = menu_.addMenu(QStringLiteral("Remote Desktop (RDP)"));
        command(rdp->addAction(QStringLiteral("Normal session")), kTagRdpNormal);
        rdp->addSeparator();
        command(rdp->addAction(QStringLiteral("Connect to console")), kTagRdpConsole);
        action = rdp->menuAction();
        break;
      }
      case kPopMonitors:
        action = menu_.addAction(QStringLiteral("Monitors"));
        action->setShortcut(Qt::Key_F2);
        order(action, 786433);
        break;
      case kPopResponses:
        action = menu_.addAction(QStringLiteral("Responses"));
        action->setShortcut(Qt::Key_F3);
        order(action, 851969);
        break;
      case kPopEventLog:
        action = menu_.addAction(QStringLiteral("Event log"));
        action->setShortcut(Qt::Key_F8);
        order(action, 21);
        break;
      case kPopPing:
        action = menu_.addAction(QStringLiteral("Ping"));
        action->setShortcut(Qt::CTRL | Qt::Key_P);
        command(action, kTagPing);
        break;
      case kPopSendMessage:
        action = menu_.addAction(QStringLiteral("Send message"));
        action->setShortcut(Qt::CTRL | Qt::Key_E);
        command(action, kTagSendMessage);
        break;
      case kPopShutdown:
        action = menu_.addAction(QStringLiteral("Shutdown"));
        action->setShortcut(Qt::CTRL | Qt::Key_H);
        command(action, kTagShutdown);
        break;
      case kPopWakeOnLan:
        action = menu_.addAction(QStringLiteral("Wake-On-Lan (WOL)"));
        action->setShortcut(Qt::CTRL | Qt::Key_W);
        command(action, kTagWakeOnLan);
        break;
      case kPopSendMail:
        action = menu_.addAction(QStringLiteral("Send mail"));
        action->setShortcut(Qt::CTRL | Qt::Key_M);
        command(action, kTagSendMail);
        break;
      case kPopCopy: {
        QMenu* copy = menu_.addMenu(QStringLiteral("Copy"));
        call(copy->addAction(QStringLiteral("Clipboard")), &onCopyClipboard);
        call(copy->addAction(QStringLiteral("HTML")), &onCopyHtml);
        action = copy->menuAction();
        break;
      }
      default:
        action = menu_.addSeparator();
        break;
    }
    items_[static_cast<size_t>(item)] = action;
  }
  // The items that show get their Alt+letter keys as the menu opens.
  QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] { GiveMnemonics(menu_); });
}

void MainWindowPopUp::Apply(const PopUpState& state) {
  for (int item = 0; item < kPopItemCount; ++item) items_[static_cast<size_t>(item)]->setVisible(state.visible[static_cast<size_t>(item)]);
  deviceInformation_->clear();
  for (const PopUpEntry& entry : state.deviceInformation) {
    // A user's or device's name shows as it is, an "&" in it too.
    QAction* action = deviceInformation_->addAction(QString::fromStdString(EscapeMnemonics(entry.caption)));
    QObject::connect(action, &QAction::triggered, [this, tag = entry.tag] {
      if (onDeviceInformation) onDeviceInformation(tag);
    });
  }
  explore_->clear();
  for (const PopUpEntry& entry : state.explore) {
    QMenu* sub = explore_->addMenu(QString::fromStdString(EscapeMnemonics(entry.caption)));
    for (const PopUpEntry& drive : entry.children) {
      if (drive.separator) {
        sub->addSeparator();
        continue;
      }
      // A share's name comes from the device: an "&" in it shows as it is.
      QAction* action = sub->addAction(QString::fromStdString(EscapeMnemonics(drive.caption)));
      QObject::connect(action, &QAction::triggered, [this, tag = drive.tag, caption = drive.caption] {
        if (onCommand) onCommand(tag, caption);
      });
    }
  }
}

void PostPopUpOrders(TovaOrder& record, std::span<const PopUpOrder> orders) {
  for (const PopUpOrder& o : orders) {
    if (o.names) {
      record.PostCopy(o.order.group, o.order.command, *o.names, o.order.extra);
    } else {
      record.Post(o.order.group, o.order.command, o.order.data, o.order.extra);
    }
  }
}

}  // namespace qv
