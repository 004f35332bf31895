#include "console/settings/qt/name_list_panel.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "console/framework/client_setup_data.h"

namespace qv {
namespace {

// The list box whose Delete key removes the selected rows.
class NameListBox : public QListWidget {
 public:
  NameListBox(std::function<void()> remove, QWidget* parent) : QListWidget(parent), remove_(std::move(remove)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Delete && !selectedItems().isEmpty()) {
      remove_();
      return;
    }
    QListWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> remove_;
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The name box's width in characters (names run to 32 and more).
constexpr int kNameBoxCharacters = 20;

}  // namespace

ChoiceListModel::Source DeviceNameSource(const DeviceNameRows& names, ClientSetupData& settings) {
  // The model is asked for at every read: after a take-over it is the new
  // one, whose chain the ids are looked up in.
  return {[&names] { return names.Count(); },
          [&names, &settings](int row) { return names.NameAt(settings.ModelRef(), row); },
          [&names](int row) { return static_cast<std::int64_t>(names.IdAt(row)); }};
}

NameListPanel::NameListPanel(const NameListControlNames& names, const SettingsPageInput& input, QWidget* parent)
    : QWidget(parent), names_(names), input_(input) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(QString::fromLatin1(names.caption), this);
  nameBox_ = new QComboBox(this);
  nameBox_->setObjectName(names.nameBox);
  nameBox_->setEditable(true);
  nameBox_->setCompleter(nullptr);  // no automatic completion
  nameBox_->setMaxVisibleItems(16);
  SetUpLongListBox(*nameBox_, kNameBoxCharacters);
  deviceNames_ = new ChoiceListModel(this);
  nameBox_->setModel(deviceNames_);
  caption->setBuddy(nameBox_);
  add_ = new QPushButton(tr("Add"), this);
  add_->setObjectName(names.add);
  list_ = new NameListBox([this] { input_.press(names_.remove); }, this);
  list_->setObjectName(names.list);
  list_->setSelectionMode(names.multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  remove_ = new QPushButton(tr("Delete"), this);
  remove_->setObjectName(names.remove);
  grid->addWidget(caption, 0, 0, 1, 2);
  grid->addWidget(nameBox_, 1, 0);
  grid->addWidget(add_, 1, 1);
  grid->addWidget(list_, 2, 0, 2, 1);
  grid->addWidget(remove_, 2, 1, Qt::AlignTop);
  grid->setRowStretch(3, 1);  // the list takes the height
  if (names.count != nullptr) {
    count_ = new QLabel(this);
    count_->setObjectName(names.count);
    grid->addWidget(count_, 4, 0, 1, 2);
  }
  connect(nameBox_, &QComboBox::editTextChanged, this,
          [this](const QString& text) { input_.set(names_.nameBox, text.toStdString()); });
  connect(add_, &QPushButton::clicked, this, [this] { input_.press(names_.add); });
  connect(remove_, &QPushButton::clicked, this, [this] { input_.press(names_.remove); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { HandSelection(); });
}

void NameListPanel::HandSelection() {
  std::vector<int> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  std::string text;
  for (const int row : rows) {
    if (!text.empty()) text += ',';
    text += std::to_string(row);
  }
  input_.set(names_.selection, text);
}

void NameListPanel::Show(const SettingsPage& page, const DeviceNameRows* names) {
  if (const SettingsControl* box = page.Control(names_.nameBox)) {
    const std::uint64_t fills = names != nullptr ? names->Fills() : 0;
    if (names != shownNames_ || fills != shownFills_) {
      shownNames_ = names;
      shownFills_ = fills;
      const QSignalBlocker quiet(nameBox_);
      ClientSetupData* settings = input_.settings;
      if (names == nullptr || settings == nullptr) {
        deviceNames_->Reset(ChoiceListModel::Source{});
      } else {
        deviceNames_->Reset(DeviceNameSource(*names, *settings));
      }
    }
    if (nameBox_->currentText() != Text(box->value)) {
      const QSignalBlocker quiet(nameBox_);
      nameBox_->setEditText(Text(box->value));
    }
    nameBox_->setEnabled(box->enabled);
  }
  if (const SettingsControl* list = page.Control(names_.list)) {
    if (list->choices != shownRows_) {
      shownRows_ = list->choices;
      const QSignalBlocker quiet(list_);
      list_->clear();
      for (const std::string& row : shownRows_) list_->addItem(Text(row));
      // The page's selection after a rebuild (none after Add, Delete, Apply).
      for (const int row : SelectedRows(page.Value(names_.selection))) {
        if (QListWidgetItem* item = list_->item(row)) item->setSelected(true);
      }
    }
  }
  if (const SettingsControl* remove = page.Control(names_.remove)) remove_->setEnabled(remove->enabled);
  if (count_ != nullptr) count_->setText(Text(page.Value(names_.count)));
}

}  // namespace qv
