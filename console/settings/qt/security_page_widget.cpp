#include "console/settings/qt/security_page_widget.h"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/list_appearance.h"
#include "console/framework/qt/drop_down_list.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/settings/qt/name_list_panel.h"
#include "console/settings/security_page.h"
#include "console/settings/security_settings_pages.h"
#include "platform/clock.h"

namespace qv {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QColor ColourOf(const RichColour& colour) { return QColor(colour.red, colour.green, colour.blue); }

}  // namespace

void SecurityPageWidget::Lay(const SettingsPage& page, QWidget& root) {
  page_ = &static_cast<const SecurityLoginsPage&>(page);
  auto* outer = new QVBoxLayout(&root);
  auto* top = new QHBoxLayout;
  auto* pane = new QGroupBox(QStringLiteral("Logins"), &root);
  pane->setObjectName(QStringLiteral("SecPane"));
  auto* paneLayout = new QVBoxLayout(pane);
  items_ = new QListWidget(pane);
  items_->setObjectName(QStringLiteral("SecItems"));
  items_->setToolTip(QStringLiteral("Double click on a login to edit the login"));
  paneLayout->addWidget(items_);
  auto* buttons = new QHBoxLayout;
  for (const char* name : {"SecEdit", "SecNew", "SecDelete"}) buttons->addWidget(Plain(page, name, pane));
  paneLayout->addLayout(buttons);
  // What keeps Delete off wraps in the pane's width, however many kinds of
  // use it names.
  auto* deleteNote = static_cast<QLabel*>(Plain(page, "SecDeleteNote", pane));
  deleteNote->setWordWrap(true);
  deleteNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  paneLayout->addWidget(deleteNote);
  top->addWidget(pane, 1);

  auto* details = new QGroupBox(QStringLiteral("Details"), &root);
  details->setObjectName(QStringLiteral("LoginBy"));
  auto* detailsLayout = new QVBoxLayout(details);
  auto* usageLine = new QHBoxLayout;
  usageLine->addWidget(Plain(page, "UsageSummary", details), 1);
  test_ = new QToolButton(details);
  test_->setObjectName(QStringLiteral("TestSecurity"));
  test_->setText(QStringLiteral("Test"));
  usageLine->addWidget(test_);
  // The arrow beside it drops the list of test targets down.
  arrow_ = new QToolButton(details);
  arrow_->setObjectName(QStringLiteral("TestTargetsArrow"));
  arrow_->setArrowType(Qt::DownArrow);
  usageLine->setSpacing(0);
  usageLine->addWidget(arrow_);
  detailsLayout->addLayout(usageLine);
  details_ = new QPlainTextEdit(details);
  details_->setObjectName(QStringLiteral("SecurityDetails"));
  details_->setReadOnly(true);
  detailsLayout->addWidget(details_);
  top->addWidget(details, 1);
  outer->addLayout(top, 1);

  usageModel_ = std::make_unique<RowTreeModel>(page_->UsageTree());
  usageModel_->SetHeaders({QStringLiteral("Information")});
  static const ListAppearance appearance;
  usageModel_->SetRoleFunction(Qt::ForegroundRole, [this](RowTree::RowId row, int) -> QVariant {
    const TreeRowRecord* record = page_->UsageTree().Row(row);
    if (record == nullptr || (record->flags & kTreeRowBold) != 0) return {};
    return ColourOf(appearance.TextColour(record->TextColourGroup()));
  });
  usageModel_->SetRoleFunction(Qt::FontRole, [this](RowTree::RowId row, int) -> QVariant {
    const TreeRowRecord* record = page_->UsageTree().Row(row);
    if (record == nullptr || (record->flags & kTreeRowBold) == 0) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
  });
  usage_ = new RowTreeView(&root);
  usage_->setObjectName(QStringLiteral("LoginList"));
  usage_->setSelectionBehavior(QAbstractItemView::SelectRows);
  usage_->SetRowModel(usageModel_.get());
  // The rows sort by their text until the user clicks the header again.
  emit usage_->header()->sectionClicked(0);
  outer->addWidget(usage_, 1);
  // A double click on a device or user row opens its information window
  // (the page posts the order); the row goes by its place in LoginList.
  QObject::connect(usage_, &QTreeView::doubleClicked, usage_, [this](const QModelIndex& index) {
    if (page_ == nullptr) return;
    const RowTree::RowId row = usageModel_->RowOf(index);
    const std::vector<RowTree::RowId> rows = UsageRowsInListOrder(page_->UsageTree());
    const auto found = std::find(rows.begin(), rows.end(), row);
    if (found != rows.end()) Input().set("LoginList", std::to_string(found - rows.begin()));
  });

  targetNames_ = new ChoiceListModel(&root);
  targets_ = new DropDownList(&root);
  targets_->setObjectName(QStringLiteral("TestTargets"));
  targets_->setModel(targetNames_);

  const SettingsPageInput& input = Input();
  QObject::connect(items_, &QListWidget::currentRowChanged, items_,
                   [input](int row) { input.set("SecItems", std::to_string(row)); });
  QObject::connect(items_, &QListWidget::itemDoubleClicked, items_, [this] { OpenEditor(false); });
  // The editor's buttons open the dialog; the page only knows they were
  // pressed.
  for (const char* name : {"SecEdit", "SecNew"}) {
    auto* button = root.findChild<QPushButton*>(QString::fromLatin1(name));
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    const bool newLogin = std::string_view(name) == "SecNew";
    QObject::connect(button, &QPushButton::clicked, button, [this, newLogin] { OpenEditor(newLogin); });
  }
  QObject::connect(test_, &QToolButton::clicked, test_, [this] { OpenTest(0); });
  QObject::connect(arrow_, &QToolButton::clicked, arrow_, [this] { PopupTargets(); });
  // A click or Enter on a device tests it.
  QObject::connect(targets_, &DropDownList::chosen, targets_, [this](int row) {
    if (row >= 0 && row < targetRows_.Count()) OpenTest(targetRows_.IdAt(row));
  });
}

void SecurityPageWidget::ShowMore(const SettingsPage& page) {
  const SettingsControl* items = page.Control("SecItems");
  if (items->choices != shownItems_) {
    shownItems_ = items->choices;
    const QSignalBlocker quiet(items_);
    items_->clear();
    for (const std::string& caption : shownItems_) items_->addItem(Text(caption));
  }
  {
    const QSignalBlocker quiet(items_);
    items_->setCurrentRow(items->value.empty() ? -1 : std::stoi(items->value));
  }
  QStringList lines;
  bool disabled = false;
  for (const std::string& line : page.Control("SecurityDetails")->choices) {
    lines << Text(line);
    disabled = disabled || line == "[Disabled]";
  }
  if (details_->toPlainText() != lines.join('\n')) details_->setPlainText(lines.join('\n'));
  // A disabled login's details show on the button face.
  QPalette palette = details_->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(disabled ? QPalette::Button : QPalette::Base));
  details_->setPalette(palette);
  test_->setEnabled(page.Control("TestSecurity")->enabled);
  arrow_->setEnabled(test_->isEnabled());
}

TEditLogin* SecurityPageWidget::OpenEditor(bool newLogin) {
  const SettingsPageInput& input = Input();
  if (input.settings == nullptr || input.services == nullptr || input.services->messages == nullptr) return nullptr;
  input.press(newLogin ? "SecNew" : "SecEdit");
  const int32_t selected = page_->SelectedLogin();
  std::optional<int32_t> id;
  if (!newLogin && selected != -1) id = selected;
  auto* editor = new TEditLogin(*input.settings, *input.services->messages, id, Root());
  editor->setObjectName(QStringLiteral("EditLogin"));
  editor->setAttribute(Qt::WA_DeleteOnClose);
  // The caller rebuilds the page whatever the dialog's result.
  QObject::connect(editor, &QDialog::finished, Root(), [reload = input.reload](int) {
    if (reload) reload();
  });
  editor->open();
  return editor;
}

TLoginTest* SecurityPageWidget::OpenTest(std::uint32_t deviceId) {
  const SettingsPageInput& input = Input();
  if (input.settings == nullptr) return nullptr;
  input.press("TestSecurity");
  EngineData& model = input.settings->ModelRef();
  Clock& clock = input.services != nullptr && input.services->clock != nullptr ? *input.services->clock : SystemClock();
  auto* test = new TLoginTest(*input.settings, clock, {}, Root());
  test->setObjectName(QStringLiteral("LoginTest"));
  test->setAttribute(Qt::WA_DeleteOnClose);
  test->Prepare(LoginTestDeviceText(model, deviceId), page_->SelectedLogin());
  test->open();
  return test;
}

QListView* SecurityPageWidget::PopupTargets() {
  const SettingsPageInput& input = Input();
  if (input.settings == nullptr) return nullptr;
  targetRows_.Fill(input.settings->ModelRef());
  targetNames_->Reset(DeviceNameSource(targetRows_, *input.settings));
  targets_->DropFrom(*test_, QSize(std::max(test_->width(), 220), 300));
  return targets_;
}

std::unique_ptr<SettingsPageWidget> MakeSecurityPageWidget() { return std::make_unique<SecurityPageWidget>(); }

}  // namespace qv
