#include "console/settings/qt/discovery_page_widget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <string_view>

#include "console/settings/discovery_page.h"

namespace qv {
namespace {

constexpr NameListControlNames kIgnoreControls{"Device name",      "IgnoreName",  "IgnoreBox", "IgnoreSelection",
                                               "AddToIgnore",      "DeleteFromIgnore", "IgnoreCount", false};

bool IsIgnoreControl(std::string_view name) {
  for (const char* ignore : {kIgnoreControls.nameBox, kIgnoreControls.list, kIgnoreControls.selection,
                             kIgnoreControls.add, kIgnoreControls.remove, kIgnoreControls.count}) {
    if (name == ignore) return true;
  }
  return false;
}

}  // namespace

void DiscoveryPageWidget::Lay(const SettingsPage& page, QWidget& root) {
  auto* outer = new QHBoxLayout(&root);
  const SettingsControl* first = page.Control("Discover_Win");
  auto* options = new QGroupBox(QString::fromStdString(first != nullptr ? first->box : std::string()), &root);
  auto* form = new QFormLayout(options);
  for (const SettingsControl& control : page.Controls()) {
    if (!IsIgnoreControl(control.name)) Row(*form, page, control.name.c_str());
  }
  outer->addWidget(options, 1);
  auto* group = new QGroupBox(QStringLiteral("Devices to ignore"), &root);
  auto* groupLayout = new QHBoxLayout(group);
  ignore_ = new NameListPanel(kIgnoreControls, Input(), group);
  groupLayout->addWidget(ignore_);
  outer->addWidget(group, 1);
}

void DiscoveryPageWidget::ShowMore(const SettingsPage& page) {
  const auto* discovery = dynamic_cast<const DiscoveryPage*>(&page);
  ignore_->Show(page, discovery != nullptr ? &discovery->DeviceNames() : nullptr);
}

std::unique_ptr<SettingsPageWidget> MakeDiscoveryPageWidget() { return std::make_unique<DiscoveryPageWidget>(); }

}  // namespace qv
