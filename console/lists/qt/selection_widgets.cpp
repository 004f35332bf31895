#include "console/lists/qt/selection_widgets.h"

#include <QAction>
#include <QSignalBlocker>
#include <vector>

#include "common/base/choice_list.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/lists/selection_boxes.h"

namespace qv {
namespace {

// A QComboBox seen as a ChoiceList.
class ComboChoices : public ChoiceList {
 public:
  explicit ComboChoices(QComboBox& combo) : combo_(combo) {}
  void Clear() override { combo_.clear(); }
  void AddItem(const std::string& text, std::int64_t value) override {
    combo_.addItem(QString::fromStdString(text), QVariant::fromValue<qlonglong>(value));
  }
  int Count() const override { return combo_.count(); }
  std::int64_t ValueAt(int index) const override { return combo_.itemData(index).toLongLong(); }
  void SetSelectedIndex(int index) override { combo_.setCurrentIndex(index); }

 private:
  QComboBox& combo_;
};

}  // namespace

void FillDomainMenu(QMenu& menu, const DomainWorkGroup* domains, bool withDeviceDefault, bool withUserDefault,
                    std::int16_t currentId, std::function<void(std::uint16_t tag)> onClick) {
  menu.clear();
  for (const DomainMenuItem& item : DomainMenuItems(domains, withDeviceDefault, withUserDefault, currentId)) {
    // Captions are the menu's text as they are: no "&" becomes a hot key.
    QAction* action = menu.addAction(MenuCaption(item.caption));
    action->setData(static_cast<uint>(item.tag));
    ShowConsoleImage(*action, item.imageIndex);
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setEnabled(static_cast<bool>(onClick));
    if (onClick) {
      const std::uint16_t tag = item.tag;
      QObject::connect(action, &QAction::triggered, &menu, [onClick, tag] { onClick(tag); });
    }
  }
}

int FillNodeCombo(QComboBox& combo, const EngineData& model, const DynamicData* chain,
                  const std::optional<std::string>& noneText, std::uint32_t selectId) {
  const QSignalBlocker blocker(combo);
  combo.setUpdatesEnabled(false);
  const std::int64_t previous = combo.currentIndex() >= 0 ? combo.currentData().toLongLong() : -1;
  ComboChoices choices(combo);
  const int result = FillNodeCombo(choices, model, chain, noneText, selectId, previous);
  combo.setUpdatesEnabled(true);
  return result;
}

void FillDeviceTypeCombo(QComboBox& combo) {
  combo.setUpdatesEnabled(false);
  combo.clear();
  for (const DeviceTypeChoice& choice : DeviceTypeChoices()) {
    combo.addItem(QString::fromStdString(choice.name), choice.type);
    combo.setItemData(combo.count() - 1, choice.imageIndex, Qt::UserRole + 1);
    combo.setItemIcon(combo.count() - 1, ConsoleImage(choice.imageIndex));
  }
  combo.setUpdatesEnabled(true);
}

void SelectDeviceType(QComboBox& combo, int type) {
  ComboChoices choices(combo);
  combo.setCurrentIndex(DeviceTypeIndex(choices, type));
}

int SelectedDeviceType(const QComboBox& combo) {
  return combo.currentIndex() >= 0 ? combo.currentData().toInt() : 0;
}

}  // namespace qv
