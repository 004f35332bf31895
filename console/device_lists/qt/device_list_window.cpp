#include "console/device_lists/qt/device_list_window.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "common/settings/file_connection_control.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/kept_file_opener.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/help_key.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/qt/selection_widgets.h"

namespace qv {

namespace {

// List kinds: the content tree shows captions (GetCaptionText); the device
// list its three texts (GetCellText); both compare rows.
constexpr int kContentKind = 1;
constexpr int kDiscoveryKind = 5;
// A message stays in status panel 2 this long before a hint replaces it.
constexpr double kStatusHoldDays = 3.0 / 86400.0;
constexpr const char* kHintProperty = "qvHint";

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QLineEdit* Line(QWidget* parent, const char* name, int maximum) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maximum);
  return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QToolButton* InfoImage(QWidget* parent, const char* name, const char* tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  ShowConsoleImage(*button, 6);
  button->setToolTip(QString::fromUtf8(tip));
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// ---- TDeviceListInsertion ----

TDeviceListInsertion::TDeviceListInsertion(QWidget* owner, MessageBoxService* messages)
    : QDialog(owner), messages_(messages) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setObjectName(QStringLiteral("DeviceListInsertion"));
  setWindowTitle(QStringLiteral("Device List | Device editor"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Device name (name or IP address)"), this));
  name_ = Line(this, "List_Device", kMaxText);
  LimitToField(*name_, DeviceListEditor::kMaxDeviceName);
  layout->addWidget(name_);
  layout->addWidget(new QLabel(QStringLiteral("Custom device description (Optional)"), this));
  description_ = Line(this, "List_Description", kMaxText);
  LimitToField(*description_, DeviceListEditor::kMaxDeviceDescription);
  layout->addWidget(description_);
  layout->addWidget(new QLabel(QStringLiteral("Preferred device type"), this));
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("ListDefaultType"));
  FillDeviceTypeCombo(*type_);
  type_->setCurrentIndex(-1);
  layout->addWidget(type_);
  createOnOnline_ = new QCheckBox(
      QStringLiteral("Don't add the device to the Quorvantis database, before the device has been detected as being "
                     "online"),
      this);
  createOnOnline_->setObjectName(QStringLiteral("CreateOnOnline"));
  createOnOnline_->setChecked(true);
  layout->addWidget(createOnOnline_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  QPushButton* ok = Button(this, "Button1", "Ok");
  QPushButton* cancel = Button(this, "Button14", "Cancel");
  cancel->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

DeviceListDeviceValues TDeviceListInsertion::Values() const {
  DeviceListDeviceValues values;
  values.name = S(name_->text().trimmed());
  values.description = S(description_->text());
  values.type = type_->currentIndex() < 0 ? -1 : SelectedDeviceType(*type_);
  values.delayed = createOnOnline_->isChecked();
  return values;
}

void TDeviceListInsertion::Button1Click() {
  if (list_ == nullptr) return;
  std::string field;
  const std::string refused = DeviceListEditor::CheckDevice(*list_, editing_, Values(), &field);
  if (refused.empty()) {
    accept();
    return;
  }
  if (messages_ != nullptr) messages_->Show(refused, "Error", MessageButtons::kOk, MessageIcon::kError);
  QWidget* focus = field == "List_Device" ? static_cast<QWidget*>(name_)
                   : field == "List_Description" ? static_cast<QWidget*>(description_)
                                                 : static_cast<QWidget*>(type_);
  focus->setFocus();
}

// ---- TDeviceListUI ----

WindowFactory TDeviceListUI::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TDeviceListUI(entry, services, settings);
  };
}

TDeviceListUI::TDeviceListUI(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      editor_(settings.Model()) {
  ShowHintsInStatusBar(true);
  setObjectName(QStringLiteral("DeviceListEditor"));
  setWindowTitle(QStringLiteral("Device list editor"));
  resize(kWidth, kHeight);
  setMinimumSize(750, 575);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);
  runner_ = [](TDeviceListInsertion& dialog) { return dialog.exec(); };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  listItems_.push_back(options->addAction(QStringLiteral("Edit Device List"), this, [this] { EditDeviceList1Click(); }));
  newListItem_ = options->addAction(QStringLiteral("New Device List"), this, [this] { NewDeviceList1Click(); });
  listItems_.push_back(options->addAction(QStringLiteral("Delete Device List"), this, [this] { DeleteList1Click(); }));
  options->addSeparator();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  bar->addAction(StickAction());
  bar->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("Help"), this, [this] {
    OpenHelp(kHelpPage);
    statusTime_ = DateTime::Now().Value();
  })->setShortcut(Qt::Key_F1);

  auto* middle = new QHBoxLayout();
  auto* listsBox = new QGroupBox(QStringLiteral("Device lists"), this);
  listsBox->setFixedWidth(240);
  auto* left = new QVBoxLayout(listsBox);
  contentView_ = MakeTree(contentModel_, contentBinding_, "ContentList", {QStringLiteral("Name")},
                          kContentKind);
  RowPopUp::Attach(*contentView_, Qt::ActionsContextMenu);
  auto* openRaw = new QAction(QStringLiteral("Open file (External editor)"), contentView_);
  connect(openRaw, &QAction::triggered, this, [this] { OpenRAWClick(); });
  auto* editItem = new QAction(QStringLiteral("Edit Device List"), contentView_);
  connect(editItem, &QAction::triggered, this, [this] { EditDeviceList1Click(); });
  auto* deleteItem = new QAction(QStringLiteral("Delete Device List"), contentView_);
  connect(deleteItem, &QAction::triggered, this, [this] { DeleteList1Click(); });
  contentView_->addActions({openRaw, editItem, deleteItem});
  openRawItem_ = openRaw;
  listItems_.push_back(editItem);
  listItems_.push_back(deleteItem);
  connect(contentView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ContentListChange(); });
  Hint(contentView_, "Device lists of the database folder");
  left->addWidget(contentView_);
  middle->addWidget(listsBox);

  auto* editorBox = new QGroupBox(QStringLiteral("Device list editor"), this);
  auto* right = new QVBoxLayout(editorBox);
  pages_ = new QStackedWidget(editorBox);
  pages_->setObjectName(QStringLiteral("DeviceListPageControl"));
  pages_->addWidget(BuildOverviewPage());
  pages_->addWidget(BuildEditorPage());
  right->addWidget(pages_);
  middle->addWidget(editorBox, 1);
  outer->addLayout(middle, 1);

  auto* status = new QHBoxLayout();
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = PlainLabel(this);
    if (i < 2) panels_[i]->setFixedWidth(110);
    status->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  outer->addLayout(status);
  UpdateListCommands();  // no list yet
}

TDeviceListUI::~TDeviceListUI() = default;

RowTreeView* TDeviceListUI::MakeTree(RowTreeModel& model, std::unique_ptr<ListViewBinding>& binding, const char* name,
                                     const QStringList& headers, int kind) {
  auto* view = new RowTreeView(this);
  view->setObjectName(QString::fromLatin1(name));
  binding = std::make_unique<ListViewBinding>(model, handler_, kind);
  model.SetHeaders(headers);
  view->SetRowModel(&model);
  view->SetHeaderSorting(false);
  return view;
}

QWidget* TDeviceListUI::BuildOverviewPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("TabSheet1"));
  auto* layout = new QVBoxLayout(page);
  auto* info = new QGroupBox(QStringLiteral("List information"), page);
  auto* infoLayout = new QGridLayout(info);
  metaInfo_ = InfoImage(info, "MetaInfo", "Additional information");
  metaInfo_->setEnabled(false);
  connect(metaInfo_, &QToolButton::clicked, this, [this] { MetaInfoClick(); });
  listDomain_ = PlainLabel(info);
  listDomain_->setObjectName(QStringLiteral("ListDomain"));
  QFont bold = listDomain_->font();
  bold.setBold(true);
  listDomain_->setFont(bold);
  listName_ = PlainLabel(info);
  listName_->setObjectName(QStringLiteral("ListName"));
  listInformation_ = PlainLabel(info);
  listInformation_->setObjectName(QStringLiteral("ListInformation"));
  editList_ = Button(info, "EditList", "Edit");
  editList_->setEnabled(false);
  connect(editList_, &QPushButton::clicked, this, [this] { EditDeviceList1Click(); });
  Hint(editList_, "Edit the settings of this device list");
  infoLayout->addWidget(metaInfo_, 0, 0, 3, 1, Qt::AlignTop);
  infoLayout->addWidget(listDomain_, 0, 1);
  infoLayout->addWidget(listName_, 1, 1);
  infoLayout->addWidget(listInformation_, 2, 1);
  infoLayout->addWidget(editList_, 0, 2, Qt::AlignRight);
  infoLayout->setColumnStretch(1, 1);
  layout->addWidget(info);

  auto* devices = new QGroupBox(QStringLiteral("Device list"), page);
  auto* devicesLayout = new QVBoxLayout(devices);
  discoveryView_ = MakeTree(discoveryModel_, discoveryBinding_, "DiscoveryList",
                            {QStringLiteral("Name"), QStringLiteral("Current domain"), QStringLiteral("Description")},
                            kDiscoveryKind);
  discoveryView_->setColumnWidth(0, 180);
  discoveryView_->setColumnWidth(1, 150);
  discoveryView_->setRootIsDecorated(false);
  connect(discoveryView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { DiscoveryListChange(); });
  connect(discoveryView_, &QTreeView::doubleClicked, this, [this] { DeviceInfoClick(); });
  Hint(discoveryView_, "Devices of the selected list; double click for device information");
  devicesLayout->addWidget(discoveryView_);
  layout->addWidget(devices, 1);

  auto* device = new QGroupBox(QStringLiteral("Device information"), page);
  auto* deviceLayout = new QGridLayout(device);
  image1_ = InfoImage(device, "Image1", "Click to show device information");
  image1_->setEnabled(false);
  connect(image1_, &QToolButton::clicked, this, [this] { DeviceInfoClick(); });
  addCondition_ = PlainLabel(device);
  addCondition_->setObjectName(QStringLiteral("LabelAddCondition"));
  preferred_ = PlainLabel(device);
  preferred_->setObjectName(QStringLiteral("LabelPreferred"));
  deviceLayout->addWidget(image1_, 0, 0, 2, 1, Qt::AlignTop);
  deviceLayout->addWidget(addCondition_, 0, 1);
  deviceLayout->addWidget(preferred_, 1, 1);
  deviceLayout->setColumnStretch(1, 1);
  layout->addWidget(device);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  editDevice_ = Button(page, "EditDevice", "Edit device");
  newDevice_ = Button(page, "NewDevice", "Add device");
  deleteDevice_ = Button(page, "DeleteDevice", "Delete");
  for (QPushButton* b : {editDevice_, newDevice_, deleteDevice_}) {
    b->setEnabled(false);
    buttons->addWidget(b);
  }
  connect(editDevice_, &QPushButton::clicked, this, [this] { ModifyDeviceClick(true); });
  connect(newDevice_, &QPushButton::clicked, this, [this] { ModifyDeviceClick(false); });
  connect(deleteDevice_, &QPushButton::clicked, this, [this] { DeleteDeviceClick(); });
  Hint(newDevice_, "Add a device to this list");
  layout->addLayout(buttons);
  return page;
}

QWidget* TDeviceListUI::BuildEditorPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("TabDeviceList"));
  auto* layout = new QVBoxLayout(page);
  auto* setup = new QGroupBox(QStringLiteral("Device list setup"), page);
  auto* form = new QFormLayout(setup);
  listFile_ = Line(setup, "List_File", DeviceListEditor::kMaxListName);
  LimitToField(*listFile_, DeviceListEditor::kMaxListName);
  connect(listFile_, &QLineEdit::textChanged, this, [this] { List_FileChange(); });
  form->addRow(QStringLiteral("List name"), listFile_);
  listDir_ = Line(setup, "ListDir", 32767);
  listDir_->setReadOnly(true);
  form->addRow(QString(), listDir_);
  domainName_ = Line(setup, "DomainName", DeviceListEditor::kMaxDomainName);
  LimitToField(*domainName_, DeviceListEditor::kMaxDomainName);
  connect(domainName_, &QLineEdit::textChanged, this, [this] { DomainNameChange(); });
  form->addRow(QStringLiteral("Domain name"), domainName_);
  domainPresented_ = PlainLabel(setup);
  domainPresented_->setObjectName(QStringLiteral("DomainPresented"));
  form->addRow(QString(), domainPresented_);
  listDescription_ = Line(setup, "ListDescription", DeviceListEditor::kMaxDescription);
  LimitToField(*listDescription_, DeviceListEditor::kMaxDescription);
  form->addRow(QStringLiteral("Description"), listDescription_);
  listDefaultType_ = new QComboBox(setup);
  listDefaultType_->setObjectName(QStringLiteral("ListDefaultType"));
  FillDeviceTypeCombo(*listDefaultType_);
  listDefaultType_->setCurrentIndex(-1);
  form->addRow(QStringLiteral("Default device type"), listDefaultType_);
  allowTransfer_ = new QCheckBox(
      QStringLiteral("Allow devices to be transferred to the discovered domain automatically"), setup);
  allowTransfer_->setObjectName(QStringLiteral("AllowDomainTransfer"));
  allowTransfer_->setChecked(true);
  form->addRow(allowTransfer_);
  auto* type = new QGroupBox(QStringLiteral("Type"), setup);
  auto* typeLayout = new QVBoxLayout(type);
  listTypeXml_ = new QCheckBox(QStringLiteral("Quorvantis Device List (XML formatted)"), type);
  listTypeXml_->setObjectName(QStringLiteral("ListTypeXML"));
  listTypeXml_->setChecked(true);
  connect(listTypeXml_, &QCheckBox::clicked, this, [this] { ListTypeXMLClick(); });
  typeLayout->addWidget(listTypeXml_);
  auto* radioBox = new QGroupBox(QStringLiteral("Legacy list (.txt formatted)"), type);
  radioBox->setObjectName(QStringLiteral("TypeRadioGroup"));
  typeRadioBox_ = radioBox;
  auto* radioLayout = new QVBoxLayout(radioBox);
  typeRadio_ = new QButtonGroup(radioBox);
  int id = 0;
  for (const char* caption : {"Non-Windows devices", "Windows devices"}) {
    auto* radio = new QRadioButton(QString::fromUtf8(caption), radioBox);
    typeRadio_->addButton(radio, id++);
    radioLayout->addWidget(radio);
  }
  connect(typeRadio_, &QButtonGroup::idClicked, this, [this] { ListTypeXMLClick(); });
  typeLayout->addWidget(radioBox);
  form->addRow(type);
  metaData_ = new QPlainTextEdit(setup);
  metaData_->setObjectName(QStringLiteral("MetaData"));
  metaData_->setReadOnly(true);
  form->addRow(QStringLiteral("Metadata"), metaData_);
  layout->addWidget(setup, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  QPushButton* save = Button(page, "SaveDeviceList", "Save");
  QPushButton* cancel = Button(page, "CancelDeviceListEdit", "Cancel");
  connect(save, &QPushButton::clicked, this, [this] { SaveDeviceListClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { CancelDeviceListEditClick(); });
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  return page;
}

void TDeviceListUI::Hint(QWidget* widget, const char* hint) {
  widget->setProperty(kHintProperty, QString::fromUtf8(hint));
  widget->installEventFilter(this);
}

bool TDeviceListUI::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    const QVariant hint = watched->property(kHintProperty);
    if (hint.isValid()) ShowStatusText(S(hint.toString()));
  }
  return TovaWindowBase::eventFilter(watched, event);
}

// ---- orders ----

int32_t TDeviceListUI::HandleOrder(const TovaOrderItem& order) {
  if (!settings_.IsMounted()) {
    CloseDone();
    return 1;
  }
  return TovaWindowBase::HandleOrder(order);
}

int32_t TDeviceListUI::HandleOwnOrder(const TovaOrderItem& order) {
  if (order.command != 1) return 0;
  // A reload lets go of the list the "Editor" page edits: unapplied fields
  // keep the window as it stands, brought to the front.
  if (!HasUnappliedChanges()) Reload();
  show();
  raise();
  activateWindow();
  return 1;
}

// ---- loading and the overview ----

std::string TDeviceListUI::ListFolder() const {
  const EngineData* model = settings_.Model();
  if (model == nullptr || model->location.databasePath.empty()) return {};
  FileConnectionControl location;
  location.SetLocation(model->location.databasePath, settings_.workstationName);
  return location.AccessPath();
}

void TDeviceListUI::Reload() {
  // The lists are read anew: the editor page lets go of the one it had.
  CancelDeviceListEditClick();
  editor_.LoadLists(ListFolder(), true, true, true);
  FillContentList();
  ShowList(nullptr);  // without lists: empty labels and device list
  if (!editor_.Refusals().empty() && Services().messages != nullptr) {
    std::string text = "These device lists were not read:";
    for (const std::string& refusal : editor_.Refusals()) text += "\n\n" + refusal;
    Services().messages->Show(text, "", MessageButtons::kOk, MessageIcon::kWarning);
  }
  // What a list's file holds and the list could not take is said, not lost.
  // The box names the first few; a screen holds no more.
  if (const std::vector<std::string> notes = editor_.LoadNotes(); !notes.empty() && Services().messages != nullptr) {
    constexpr std::size_t kShown = 8;
    std::string text = "The device lists hold what a list cannot keep; it is left out here and by the engine:";
    for (std::size_t i = 0; i < notes.size() && i < kShown; ++i) text += "\n\n" + notes[i];
    if (notes.size() > kShown) text += "\n\n... and " + std::to_string(notes.size() - kShown) + " more";
    Services().messages->Show(text, "", MessageButtons::kOk, MessageIcon::kWarning);
  }
}

void TDeviceListUI::FillContentList() {
  const DeviceListControl* selected = SelectedList(false);
  {
    const QSignalBlocker block(contentView_->selectionModel());
    editor_.FillContentList(contentTree_);
    contentView_->expandAll();
  }
  const auto lists = editor_.Lists().size();
  const int legacy = editor_.LegacyCount();
  panels_[0]->setText(Q(std::to_string(lists) + " lists"));
  panels_[1]->setText(legacy > 0 ? Q(std::to_string(legacy) + " legacy lists") : QString());
  if (selected != nullptr) SelectList(selected);
}

void TDeviceListUI::SelectList(const DeviceListControl* list) {
  for (const auto row : contentTree_.AllRows()) {
    if (contentTree_.Level(row) == 0) continue;
    const auto index = static_cast<std::size_t>(contentTree_.Row(row)->id);
    if (index < editor_.Lists().size() && editor_.Lists()[index].get() == list) {
      const QSignalBlocker block(contentView_->selectionModel());
      contentView_->setCurrentIndex(contentModel_.IndexOf(row));
      contentView_->scrollTo(contentModel_.IndexOf(row), QAbstractItemView::PositionAtCenter);
      return;
    }
  }
}

DeviceListControl* TDeviceListUI::CurrentList() const {
  const auto row = contentModel_.RowOf(contentView_->currentIndex());
  const TreeRowRecord* record = contentTree_.Row(row);
  if (record == nullptr || contentTree_.Level(row) == 0) return nullptr;
  const auto index = static_cast<std::size_t>(record->id);
  return index < editor_.Lists().size() ? editor_.Lists()[index].get() : nullptr;
}

DeviceListControl* TDeviceListUI::SelectedList(bool selectFirst) {
  if (DeviceListControl* list = CurrentList()) return list;
  if (!selectFirst) return nullptr;
  for (const auto first : contentTree_.AllRows()) {
    if (contentTree_.Level(first) == 0) continue;
    const auto index = static_cast<std::size_t>(contentTree_.Row(first)->id);
    if (index >= editor_.Lists().size()) return nullptr;
    const QSignalBlocker block(contentView_->selectionModel());
    contentView_->setCurrentIndex(contentModel_.IndexOf(first));
    return editor_.Lists()[index].get();
  }
  return nullptr;
}

bool TDeviceListUI::ChangesDenied() const { return settings_.IsChangeDenied(); }

void TDeviceListUI::ShowList(DeviceListControl* list) {
  list = editor_.Loaded(list);
  if (list == nullptr) list = SelectedList(true);
  DeviceListOverview labels;
  {
    const QSignalBlocker block(discoveryView_->selectionModel());
    labels = editor_.ShowList(discoveryTree_, list);
  }
  listDomain_->setText(Q(labels.domain));
  listName_->setText(Q(labels.name));
  listInformation_->setText(Q(labels.information));
  metaInfo_->setEnabled(list != nullptr);
  UpdateListCommands();
  DiscoveryListChange();
}

void TDeviceListUI::ContentListChange() {
  if (DeviceListControl* list = SelectedList(false)) {
    ShowList(list);
    return;
  }
  // A group row: the overview stays, but no command has a list to work on.
  UpdateListCommands();
  DiscoveryListChange();
}

void TDeviceListUI::UpdateListCommands() {
  const bool list = CurrentList() != nullptr;
  const bool changes = !ChangesDenied();
  for (QAction* item : listItems_) item->setEnabled(list && changes);
  newListItem_->setEnabled(changes);
  openRawItem_->setEnabled(list);
  editList_->setEnabled(list && changes);
  newDevice_->setEnabled(list && changes);
}

void TDeviceListUI::SelectDevice(const std::string& name) {
  for (const auto row : discoveryTree_.AllRows()) {
    if (discoveryTree_.Row(row)->caption == name) {
      discoveryView_->setCurrentIndex(discoveryModel_.IndexOf(row));
      return;
    }
  }
}

DeviceListEntry* TDeviceListUI::SelectedEntry() const {
  const TreeRowRecord* record = discoveryTree_.Row(discoveryModel_.RowOf(discoveryView_->currentIndex()));
  const DeviceListControl* list = CurrentList();
  if (record == nullptr || list == nullptr) return nullptr;
  return list->FindEntry(record->caption);
}

void TDeviceListUI::DiscoveryListChange() {
  const DeviceListEntry* entry = SelectedEntry();
  editDevice_->setEnabled(entry != nullptr && !ChangesDenied());
  deleteDevice_->setEnabled(entry != nullptr && !ChangesDenied());
  if (entry == nullptr) {
    addCondition_->clear();
    preferred_->clear();
    image1_->setEnabled(false);
    return;
  }
  preferred_->setText(entry->preferredType == kNoPreferredDeviceType
                          ? QString()
                          : Q("Preferred device type: " + DeviceTypeName(entry->preferredType)));
  image1_->setEnabled(entry->databaseId != 0);
  addCondition_->setText(Q(editor_.AddCondition(*entry)));
}

void TDeviceListUI::DeviceInfoClick() {
  const DeviceListEntry* entry = SelectedEntry();
  if (entry == nullptr || entry->databaseId == 0) return;
  Post(1, 1, static_cast<OrderValue>(entry->databaseId), 0);
}

// ---- devices ----

void TDeviceListUI::ModifyDeviceClick(bool edit) {
  DeviceListControl* list = SelectedList(false);
  if (ChangesDenied() || list == nullptr) return;
  DeviceListEntry* entry = edit ? SelectedEntry() : nullptr;
  TDeviceListInsertion dialog(this, Services().messages);
  dialog.SetTarget(list, entry);
  if (entry != nullptr) {
    dialog.ListDevice().setText(Q(entry->Name()));
    dialog.ListDescription().setText(Q(entry->Description()));
    dialog.CreateOnOnline().setChecked(entry->delayedCreation != 0);
    dialog.ListDevice().setEnabled(false);
    SelectDeviceType(dialog.ListDefaultType(), entry->preferredType == kNoPreferredDeviceType ? -1 : entry->preferredType);
  }
  // Cancelled, or the console ended the window while the dialog was open.
  if (runner_(dialog) != QDialog::Accepted || Status() < 0) return;
  // The list is the window's still: a reload while the dialog was open
  // would have ended it with the window.
  const std::string failed = editor_.SaveDevice(*list, entry, dialog.Values());
  if (!failed.empty() && Services().messages != nullptr) {
    Services().messages->Show(failed, "Error", MessageButtons::kOk, MessageIcon::kError);
  }
  ShowList(list);
}

void TDeviceListUI::DeleteDeviceClick() {
  DeviceListControl* list = SelectedList(false);
  DeviceListEntry* entry = SelectedEntry();
  if (ChangesDenied() || list == nullptr || entry == nullptr) return;
  MessageBoxService* messages = Services().messages;
  std::string question = "Do you really want to remove this device (" + entry->Name() + ") from the Device List?";
  if (entry->databaseId != 0) question += "\n\n(The device will not be removed from the database)";
  if (messages == nullptr ||
      messages->Show(question, "Delete device?", MessageButtons::kYesNo, MessageIcon::kQuestion) !=
          MessageResult::kYes ||
      Status() < 0) {
    return;  // "No", or the console ended the window while it asked
  }
  entry->deleted = 1;
  if (list->Save() < 0) {
    entry->deleted = 0;
    messages->Show("Failed to modify the device list", "Error", MessageButtons::kOk, MessageIcon::kError);
  } else {
    messages->Show("The device is now removed from the Device List", "Device List", MessageButtons::kOk,
                   MessageIcon::kInformation);
  }
  ShowList(list);
}

// ---- lists ----

void TDeviceListUI::EditDeviceList1Click() {
  if (DeviceListControl* list = SelectedList(false)) StartEdit(list, false);
}

void TDeviceListUI::NewDeviceList1Click() { StartEdit(nullptr, true); }

void TDeviceListUI::StartEdit(DeviceListControl* list, bool newList) {
  if (ChangesDenied()) {
    pages_->setCurrentIndex(kOverview);
    return;
  }
  pages_->setCurrentIndex(kEditor);
  editing_ = newList ? nullptr : list;
  editingNew_ = newList;
  const QSignalBlocker blockFile(listFile_);
  const QSignalBlocker blockDomain(domainName_);
  if (!newList && list != nullptr) {
    domainName_->setEnabled(false);
    listFile_->setText(Q(list->NameFromFileName()));
    domainName_->setText(Q(list->ListName()));
    listDescription_->setText(Q(list->Description()));
    SelectDeviceType(*listDefaultType_,
                     list->DefaultDeviceType() == kNoPreferredDeviceType ? -1 : list->DefaultDeviceType());
    allowTransfer_->setChecked(list->DomainTransfer());
    const bool xml = !list->IsTextFile();
    listTypeXml_->setChecked(xml);
    // An XML list with a file stays an XML list.
    listTypeXml_->setEnabled(!(xml && !list->StoredFullPath().empty()));
    typeRadio_->setExclusive(false);
    for (QAbstractButton* b : typeRadio_->buttons()) b->setChecked(false);
    typeRadio_->setExclusive(true);
    if (list->IsComputerList()) typeRadio_->button(1)->setChecked(true);
    if (list->IsNetworkList()) typeRadio_->button(0)->setChecked(true);
    QString info = Q(list->SaveInfoText());
    info.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    metaData_->setPlainText(info);
  } else {
    domainName_->setEnabled(true);
    domainName_->clear();
    listFile_->clear();
    listDescription_->clear();
    typeRadio_->setExclusive(false);
    for (QAbstractButton* b : typeRadio_->buttons()) b->setChecked(false);
    typeRadio_->setExclusive(true);
    allowTransfer_->setChecked(true);
    listTypeXml_->setChecked(true);
    listTypeXml_->setEnabled(true);
    listDefaultType_->setCurrentIndex(-1);
    metaData_->clear();
  }
  ListTypeXMLClick();
  shownValues_ = EditorValues();
}

void TDeviceListUI::ListTypeXMLClick() {
  typeRadioBox_->setEnabled(!listTypeXml_->isChecked());
  DomainNameChange();
  List_FileChange();
}

void TDeviceListUI::DomainNameChange() {
  domainPresented_->setText(Q(DeviceListEditor::DomainPresented(S(domainName_->text()))));
}

void TDeviceListUI::List_FileChange() {
  std::string folder = editor_.Folder();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  listDir_->setText(Q(folder + EditorFileName()));
}

DeviceListEditorValues TDeviceListUI::EditorValues() const {
  DeviceListEditorValues values;
  values.listFile = S(listFile_->text());
  values.domainName = S(domainName_->text());
  values.description = S(listDescription_->text());
  values.defaultType = listDefaultType_->currentIndex() < 0 ? -1 : SelectedDeviceType(*listDefaultType_);
  values.transfer = allowTransfer_->isChecked();
  values.xml = listTypeXml_->isChecked();
  values.legacyKind = typeRadio_->checkedId();
  return values;
}

std::string TDeviceListUI::EditorFileName() const { return DeviceListEditor::EditorFileName(EditorValues()); }

void TDeviceListUI::Refuse(const std::string& text, QWidget* focus) {
  if (MessageBoxService* messages = Services().messages) {
    messages->Show(text, "Error", MessageButtons::kOk, MessageIcon::kError);
  }
  if (focus != nullptr) focus->setFocus();
}

void TDeviceListUI::SaveDeviceListClick() {
  if (ChangesDenied() || (!editingNew_ && editor_.Loaded(editing_) == nullptr)) return;
  const DeviceListEditorValues values = EditorValues();
  std::string field;
  const std::string refused = editor_.CheckSave(values, editingNew_, &field);
  if (!refused.empty()) {
    QWidget* focus = field == "List_File" ? static_cast<QWidget*>(listFile_)
                     : field == "DomainName" ? static_cast<QWidget*>(domainName_)
                                             : static_cast<QWidget*>(listDefaultType_);
    return Refuse(refused, focus);
  }
  const std::size_t before = editor_.Lists().size();
  const std::string failed = editor_.Save(editingNew_ ? nullptr : editing_, values);
  if (!failed.empty()) return Refuse(failed, nullptr);
  if (editingNew_ && editor_.Lists().size() > before) {
    // The new list is loaded now; the editor page stays open on it.
    editing_ = editor_.Lists().back().get();
    editingNew_ = false;
  }
  shownValues_ = values;
  FillContentList();
}

bool TDeviceListUI::HasUnappliedChanges() const {
  return pages_->currentIndex() == kEditor && EditorValues() != shownValues_;
}

void TDeviceListUI::CancelDeviceListEditClick() {
  pages_->setCurrentIndex(kOverview);
  editing_ = nullptr;
  editingNew_ = false;
}

void TDeviceListUI::DeleteList1Click() {
  DeviceListControl* list = SelectedList(false);
  MessageBoxService* messages = Services().messages;
  if (list == nullptr || messages == nullptr || ChangesDenied()) return;
  const std::string question =
      "You're about to delete the device list, which controls the following domain:\n\n" + list->BracedListName() +
      "\n\nClick OK to confirm deletion of this domain";
  if (messages->Show(question, "Please confirm that you wish to delete this Device List", MessageButtons::kYesNo,
                     MessageIcon::kQuestion) != MessageResult::kYes ||
      Status() < 0) {
    return;  // "No", or the console ended the window while it asked
  }
  // The loaded lists are read anew: the editor page lets go of its list.
  CancelDeviceListEditClick();
  const bool removed = editor_.DeleteList(list);
  FillContentList();
  ShowList(nullptr);
  if (!removed) messages->Show("Failed to delete the device list", "Error", MessageButtons::kOk, MessageIcon::kError);
}

void TDeviceListUI::MetaInfoClick() {
  const DeviceListControl* list = SelectedList(false);
  MessageBoxService* messages = Services().messages;
  if (list == nullptr || messages == nullptr) return;
  std::string text;
  if (list->DefaultDeviceType() != kNoPreferredDeviceType) {
    text = "Default device type: " + DeviceTypeName(list->DefaultDeviceType()) + "\n\n";
  }
  text += list->DomainTransfer() ? "Devices in this list will be transferred to the discovered domain automatically"
                                 : "Devices in this list are locked to this domain";
  text += "\n\n" + list->SaveInfoText();
  messages->Show(text, "Additional information", MessageButtons::kOk, MessageIcon::kInformation);
}

void TDeviceListUI::OpenRAWClick() {
  const DeviceListControl* list = SelectedList(false);
  if (list == nullptr) return;
  panels_[2]->setText(Q("Opening " + list->FullPath()));
  statusTime_ = DateTime::Now().Value();
  OpenKeptFile(Services().shell, Services().messages, list->Folder(), list->FullPath());
}

// ---- status, keys and closing ----

void TDeviceListUI::ShowStatusText(const std::string& text) {
  const double now = DateTime::Now().Value();
  if (statusTime_ != 0 && now - statusTime_ < kStatusHoldDays) return;
  statusTime_ = 0;
  panels_[2]->setText(Q((ChangesDenied() ? "[Read-only] | " : "") + text));
}

std::string TDeviceListUI::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? S(panels_[static_cast<std::size_t>(panel)]->text()) : std::string();
}

}  // namespace qv
