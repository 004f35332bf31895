#include "console/information/qt/details_window.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "console/framework/client_setup_data.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/tools/qt/counter_dialog.h"

namespace qv {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

DetailCacheSetting TDetails::CacheSettingOf(ClientSetupData& settings) {
  return {[&settings] { return static_cast<int>(settings.detailsItemCount); },
          [&settings](int count) {
            settings.detailsItemCount = count;
            settings.SaveSettings(true);
          }};
}

WindowFactory TDetails::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TDetails(entry, services, CacheSettingOf(settings));
  };
}

TDetails::TDetails(TovaActiveEditor& entry, ConsoleServices& services, DetailCacheSetting cache)
    : TovaWindowBase(entry, services), cache_(std::move(cache)) {
  setObjectName(QStringLiteral("Details"));
  setWindowTitle(QStringLiteral("Detail list"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);
  askCacheSize = [this](int current) -> std::optional<int> {
    TCounterDialog dialog(this);
    dialog.SetNumberMode(current, 0, kMaximumCacheSize, "Cache size", "Select the number of remembered items", false);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Value();
  };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  QAction* cacheSize = options->addAction(QStringLiteral("Cache size"));
  cacheSize->setObjectName(QStringLiteral("Cachesize1"));
  connect(cacheSize, &QAction::triggered, this, [this] { CacheSizeClick(); });
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(kHelpPage); })->setShortcut(Qt::Key_F1);

  auto* group = new QGroupBox(QStringLiteral("Details"), this);
  auto* groupLayout = new QVBoxLayout(group);
  details_ = new QTextEdit(group);
  details_->setObjectName(QStringLiteral("Details"));
  details_->setReadOnly(true);
  details_->setLineWrapMode(QTextEdit::NoWrap);
  details_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  details_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  details_->setFont(QFont(QStringLiteral("Arial")));
  groupLayout->addWidget(details_);
  outer->addWidget(group, 1);

  auto* row = new QHBoxLayout();
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("DetailList"));
  connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!rebuilding_) DetailListChange(index);
  });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("Button2"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  row->addWidget(list_, 1);
  row->addWidget(close);
  outer->addLayout(row);

  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("StatusPanel"));
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(0, 2, 0, 2);
  panels_[0] = PlainLabel(status);
  panels_[0]->setFixedWidth(120);
  panels_[1] = PlainLabel(status);
  statusLayout->addWidget(panels_[0]);
  statusLayout->addWidget(panels_[1], 1);
  outer->addWidget(status);
  ShowItem(true, nullptr);
}

TDetails::~TDetails() = default;

int32_t TDetails::HandleOwnOrder(const TovaOrderItem& order) {
  switch (order.command) {
    case kDetailsTake: {
      // The item is the order's payload; a bare pointer in data is not
      // ours to keep.
      if (order.payload && reinterpret_cast<const void*>(order.data) == order.payload.get()) {
        items_.Take(std::static_pointer_cast<const DetailedInformation>(order.payload), cache_.get());
      }
      ShowItem(true, nullptr);
      show();
      break;
    }
    case kDetailsHide: hide(); break;
    case kDetailsShow: show(); break;
    default: break;
  }
  return 1;
}

void TDetails::ShowItem(bool newest, const DetailedInformation* item) {
  const DetailedInformation* shown = newest ? items_.Newest().get() : item;
  details_->setUpdatesEnabled(false);
  details_->clear();
  if (shown != nullptr && shown->content) details_->setHtml(Q(*shown->content));
  details_->setUpdatesEnabled(true);
  panels_[1]->clear();
  if (newest || list_->count() == 0) RebuildList(shown);
  panels_[0]->setText(Q(std::to_string(list_->count()) + " items"));
  if (!newest && item != nullptr) panels_[1]->setText(Q(item->title));
}

void TDetails::RebuildList(const DetailedInformation* shown) {
  rebuilding_ = true;
  list_->clear();
  const auto& items = items_.Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    list_->addItem(Q(DetailList::EntryText(**it)), QVariant::fromValue(reinterpret_cast<quintptr>(it->get())));
    if (it->get() == shown) list_->setCurrentIndex(list_->count() - 1);
  }
  rebuilding_ = false;
}

void TDetails::DetailListChange(int index) {
  if (index < 0) return;
  const auto* item = reinterpret_cast<const DetailedInformation*>(list_->itemData(index).value<quintptr>());
  if (items_.Holds(item)) ShowItem(false, item);
}

void TDetails::TrimToCacheSize() {
  if (items_.TrimToCacheSize(cache_.get()) && list_->count() > 0) {
    rebuilding_ = true;
    list_->clear();
    rebuilding_ = false;
  }
  if (list_->count() == 0) ShowItem(true, nullptr);
}

void TDetails::CacheSizeClick() {
  const std::optional<int> count = askCacheSize ? askCacheSize(cache_.get()) : std::nullopt;
  if (!count) return;
  cache_.set(std::clamp(*count, 0, kMaximumCacheSize));
  TrimToCacheSize();
}

void TDetails::ShowStatusText(const std::string& text) { panels_[1]->setText(Q(text)); }

std::string TDetails::StatusText(int panel) const {
  return panel >= 0 && panel < 2 ? panels_[static_cast<std::size_t>(panel)]->text().toStdString() : std::string();
}

}  // namespace qv
