#include "console/main_window/qt/filter_pane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/date_picker_setup.h"
#include "console/framework/qt/console_images.h"
#include "console/main_window/qt/information_pane.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {
namespace {

constexpr int kFilterNavigationPage = 5;

const char* PanelColourName(FilterPanelFont font) {
  switch (font) {
    case FilterPanelFont::kGreen:
      return "#008000";
    case FilterPanelFont::kRed:
      return "#ff0000";
    case FilterPanelFont::kGrey:
      break;
  }
  return "#808080";
}

FilterList ToRules(FilterPane::List list) { return static_cast<FilterList>(static_cast<int>(list)); }
FilterPane::List FromRules(FilterList list) { return static_cast<FilterPane::List>(static_cast<int>(list)); }

QLabel* NamedLabel(QWidget& parent, const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), &parent);
  label->setObjectName(QString::fromUtf8(name));
  return label;
}

QLineEdit* NamedEdit(QWidget& parent, const char* name) {
  auto* edit = new QLineEdit(&parent);
  edit->setObjectName(QString::fromUtf8(name));
  return edit;
}

QDateEdit* NamedDateEdit(QWidget& parent, const char* name) {
  auto* edit = new QDateEdit(&parent);
  edit->setObjectName(QString::fromUtf8(name));
  // Date only, in the locale's short format.
  edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  return edit;
}

}  // namespace

FilterPane::FilterPane(TQuorvantis& window, QWidget& page, QStatusBar& statusBar)
    : window_(window), page_(page), statusBar_(statusBar), context_(std::make_unique<QObject>()) {
  auto* grid = new QGridLayout(&page_);
  popIcon_ = new QToolButton(&page_);
  popIcon_->setObjectName(QStringLiteral("FilterPopIcon"));
  popIcon_->setText(QStringLiteral("Filter"));
  popIcon_->setToolTip(QStringLiteral("Type filters"));
  group_ = new QComboBox(&page_);
  group_->setObjectName(QStringLiteral("CompListGroup"));
  domainLabel_ = NamedLabel(page_, "DomainFilterLabel", "Domain");
  domainEdit_ = NamedEdit(page_, "DomainFilter");
  deviceEdit_ = NamedEdit(page_, "DeviceFilter");
  userEdit_ = NamedEdit(page_, "UserFilter");
  dateFrom_ = NamedDateEdit(page_, "DateFrom");
  dateEnd_ = NamedDateEdit(page_, "DateEnd");
  dateToNow_ = new QCheckBox(QStringLiteral("Now"), &page_);
  dateToNow_->setObjectName(QStringLiteral("DateToNow"));
  dateToNow_->setChecked(true);
  dateEnd_->setEnabled(false);
  fromPicker_ = std::make_unique<QtDatePicker>(*dateFrom_);
  endPicker_ = std::make_unique<QtDatePicker>(*dateEnd_);

  int row = 0;
  grid->addWidget(popIcon_, row, 0);
  grid->addWidget(NamedLabel(page_, "GroupLabel", "Group by"), row, 1);
  grid->addWidget(group_, row++, 2);
  grid->addWidget(domainLabel_, row, 0, 1, 2);
  grid->addWidget(domainEdit_, row++, 2);
  grid->addWidget(NamedLabel(page_, "Label2", "Device"), row, 0, 1, 2);
  grid->addWidget(deviceEdit_, row++, 2);
  grid->addWidget(NamedLabel(page_, "Label3", "User"), row, 0, 1, 2);
  grid->addWidget(userEdit_, row++, 2);
  grid->addWidget(NamedLabel(page_, "Label1", "Period"), row++, 0, 1, 3);
  grid->addWidget(NamedLabel(page_, "From", "From"), row, 0, 1, 2);
  grid->addWidget(dateFrom_, row++, 2);
  grid->addWidget(NamedLabel(page_, "To", "To"), row, 0, 1, 2);
  grid->addWidget(dateEnd_, row++, 2);
  grid->addWidget(dateToNow_, row++, 2);
  grid->setRowStretch(row, 1);

  // FilterPop: the page's items go in front of "StopHere".
  filterPop_ = new QMenu(&page_);
  filterPop_->setObjectName(QStringLiteral("FilterPop"));
  stopHere_ = filterPop_->addSeparator();
  stopHere_->setObjectName(QStringLiteral("StopHere"));
  stopHere_->setData(kFilterStopTag);
  for (const auto& [caption, tag] : {std::pair{"All", kFilterAllTag}, std::pair{"None", kFilterNoneTag}}) {
    QAction* item = filterPop_->addAction(QString::fromUtf8(caption));
    item->setData(tag);
    QObject::connect(item, &QAction::triggered, context_.get(), [this, t = tag] { FilterFlagChange(t, false); });
  }
  filterPop_->addSeparator();
  QObject::connect(filterPop_, &QMenu::aboutToShow, context_.get(), [this] { FilterPopPopup(); });
  QObject::connect(popIcon_, &QToolButton::clicked, context_.get(), [this] { filterPop_->popup(QCursor::pos()); });

  // The status bar's "Filter" panel.
  filterPanel_ = new QToolButton(&statusBar_);
  filterPanel_->setObjectName(QStringLiteral("FilterPanel"));
  filterPanel_->setText(QStringLiteral("Filter"));
  filterPanel_->setAutoRaise(true);
  QFont bold = filterPanel_->font();
  bold.setBold(true);
  filterPanel_->setFont(bold);
  statusBar_.addPermanentWidget(filterPanel_);
  SetPanelState({});
  QObject::connect(filterPanel_, &QToolButton::clicked, context_.get(), [this] { OutlookFilter(); });

  for (QLineEdit* edit : {domainEdit_, deviceEdit_, userEdit_}) {
    QObject::connect(edit, &QLineEdit::textChanged, context_.get(), [this] { FilterTyped(); });
  }
  QObject::connect(dateToNow_, &QCheckBox::clicked, context_.get(), [this] { UpdateFilter(dateToNow_); });
  // Qt's date edit reports a date once it is chosen (typed, or picked in
  // the calendar), never while the calendar is browsed: each report is a
  // close-up.
  for (QDateEdit* edit : {dateFrom_, dateEnd_}) {
    QObject::connect(edit, &QDateEdit::dateChanged, context_.get(), [this, edit] { CalenderCloseUp(edit); });
  }
  QObject::connect(group_, &QComboBox::activated, context_.get(), [this] { CompListGroupChange(); });
  // Showing the filter page brings it in line with the active page.
  QObject::connect(&window_.Navigation(), &QTabWidget::currentChanged, context_.get(), [this](int index) {
    if (index == kFilterNavigationPage) UpdateFilterPane(false);
  });
}

// Deleting the context first cuts every connection into this object, so
// signals of widgets that outlive it (the window deletes them later) find
// no handler.
FilterPane::~FilterPane() { context_.reset(); }

void FilterPane::UpdateFilterPane(bool keepCurrent) {
  ClientSetupData& settings = window_.Setup();
  const int page = window_.MasterPanel().currentIndex();
  const bool mounted = settings.IsMounted();
  const bool information = page == kInformationPage;
  dateEnd_->setEnabled(!dateToNow_->isChecked() && information);
  dateFrom_->setEnabled(information);
  dateToNow_->setEnabled(information);
  const bool listPage = page != kDashboardPage;
  for (QLineEdit* edit : {domainEdit_, deviceEdit_, userEdit_}) edit->setEnabled(listPage);
  popIcon_->setVisible(listPage);
  popIcon_->setEnabled(mounted);

  if (current_ != kNoList) texts_[static_cast<size_t>(current_)] = EditTexts();

  if (!keepCurrent) {
    // A list left before its typed filter paused is refilled now.
    if (const FilterList typed = pause_.Take(); typed != FilterList::kNone) ApplyTypedFilter(typed);
    current_ = FromRules(FilterListOfPage(page));
    if (int32_t* grouping = GroupingSettingOf(settings, ToRules(current_))) {
      int selected = -1;
      const std::vector<GroupingChoice> choices =
          SortedGroupingChoices(GroupingKindOf(ToRules(current_)), *grouping, selected);
      const QSignalBlocker quiet(group_);
      group_->clear();
      for (const GroupingChoice& choice : choices) group_->addItem(QString::fromStdString(choice.caption), choice.mode);
      group_->setCurrentIndex(selected);
    }
    if (information && mounted) {
      const EngineData& model = *settings.Model();
      const DateTime first(model.store.firstScan);
      const DateTime last(model.store.lastScan);
      const DateTime now(window_.CurrentTime());
      const QSignalBlocker quietFrom(dateFrom_);
      const QSignalBlocker quietEnd(dateEnd_);
      const FeedPickerRange from = FeedFromRange(first, last, settings.informationDays);
      SetupDatePicker(*fromPicker_, settings.weekNumbers, from.minimum, from.date, from.maximum, now);
      const FeedPickerRange end = FeedEndRange(first, now);
      SetupDatePicker(*endPicker_, settings.weekNumbers, end.minimum, end.date, end.maximum, now);
    }
    SetEditTexts(current_ != kNoList ? texts_[static_cast<size_t>(current_)] : Texts{});
  }

  // The label names what the first edit filters; the grouping box serves
  // the lists that have a grouping or an order.
  domainLabel_->setText(current_ == kInformationList ? QStringLiteral("Event text")
                        : current_ == kMonitorList   ? QStringLiteral("Monitor")
                                                     : QStringLiteral("Domain"));
  group_->setEnabled(GroupingKindOf(ToRules(current_)) >= 0);

  if (current_ == kNoList) {
    SetPanelState({});
    return;
  }
  const int32_t mask = *FilterMaskOf(settings, ToRules(current_));
  const uint32_t colour =
      FilteredListColour(mask, EditTexts().Empty(), settings.filterIgnoresObsolete, settings.filterActiveColor);
  colours_[static_cast<size_t>(current_)] = colour;
  if (onListColour) onListColour(current_, colour);
  SetPanelState(FilterPanelStateOf(true, mounted, colour == kUnfilteredColour));
}

FilterPane::Texts FilterPane::TextsOf(List list) const {
  if (list < 0 || list >= static_cast<int>(texts_.size())) return {};
  if (list == current_) return EditTexts();
  return texts_[static_cast<size_t>(list)];
}

uint32_t FilterPane::ListColour(List list) const {
  if (list < 0 || list >= static_cast<int>(colours_.size())) return kUnfilteredColour;
  return colours_[static_cast<size_t>(list)];
}

void FilterPane::ApplyListColour(QWidget& view, uint32_t colour) {
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, ColourOf(colour));
  view.setPalette(palette);
}

void FilterPane::UpdateFilter(QObject* sender) {
  if (sender == dateToNow_ || sender == dateEnd_) {
    const DateTime end =
        FilterEndAfterStart(QtDatePicker::FromQDate(dateFrom_->date()), QtDatePicker::FromQDate(dateEnd_->date()));
    SetDate(*dateEnd_, end);
  }
  UpdateFilterPane(true);
  RaiseFilterRefresh(window_.Setup(), FilterListOfPage(window_.MasterPanel().currentIndex()));
  window_.Refresh(0);
}

void FilterPane::FilterTyped() {
  UpdateFilterPane(true);
  if (current_ != kNoList) pause_.Typed(Steady(), ToRules(current_));
}

void FilterPane::Tick() {
  if (const FilterList due = pause_.Due(Steady()); due != FilterList::kNone) ApplyTypedFilter(due);
}

void FilterPane::ApplyTypedFilter(FilterList list) {
  if (list == FilterList::kComputer || list == FilterList::kUser) {
    // Only the filtered list: the dashboard, the domain overview and the
    // other lists do not depend on a filter text.
    window_.Lists().FillFilteredList(static_cast<int>(list));
    const int page = window_.MasterPanel().currentIndex();
    if (page == static_cast<int>(list) + 1) {
      window_.SetStatusText(window_.PageStatus()[static_cast<size_t>(page)], false);
    }
    return;
  }
  RaiseFilterRefresh(window_.Setup(), list);
  window_.Refresh(0);
}

Clock::TimePoint FilterPane::Steady() {
  const Clock* clock = window_.Services().clock;
  return clock != nullptr ? clock->Steady() : SystemClock().Steady();
}

void FilterPane::CalenderCloseUp(QObject* sender) {
  if (sender != dateFrom_ && sender != dateEnd_) return;
  DateTime start = QtDatePicker::FromQDate(dateFrom_->date());
  DateTime end = QtDatePicker::FromQDate(dateEnd_->date());
  CoupleFeedDates(sender == dateFrom_, start, end);
  SetDate(*dateFrom_, start);
  SetDate(*dateEnd_, end);
  MoveFeedStart();
}

void FilterPane::ShowFilterDays(int days) {
  ClientSetupData& settings = window_.Setup();
  // Without a database the pickers stay as they were.
  if (!settings.IsMounted()) return;
  const EngineData& model = *settings.Model();
  const DateTime date = FilterDaysStart(DateTime(model.store.firstScan), DateTime(model.store.lastScan), days,
                                        QtDatePicker::FromQDate(dateFrom_->minimumDate()),
                                        QtDatePicker::FromQDate(dateFrom_->maximumDate()));
  SetDate(*dateFrom_, date);
  MoveFeedStart();
}

void FilterPane::MoveFeedStart() {
  ClientSetupData& settings = window_.Setup();
  if (!settings.IsMounted() || window_.MasterPanel().currentIndex() != kInformationPage) return;
  const std::shared_ptr<NewsList> feed = settings.Mount().Feed();
  if (!feed) return;
  TimeTag start;
  start.Set(QtDatePicker::FromQDate(dateFrom_->date()));
  const bool locked = feed->Lock();
  feed->windowStart = start.Raw();
  // A window that moved may want history that was not loaded yet.
  feed->complete = false;
  if (locked) feed->Unlock();
  settings.refreshInformation = true;
}

void FilterPane::FilterPopPopup() {
  for (QAction* item : filterPop_->actions()) {
    if (item == stopHere_) break;
    filterPop_->removeAction(item);
    delete item;
  }
  AddFilterItems(*filterPop_, stopHere_);
}

void FilterPane::FillFilterMenu(QMenu& target) {
  target.clear();
  AddFilterItems(target, nullptr);
  target.menuAction()->setVisible(true);
}

void FilterPane::AddFilterItems(QMenu& target, QAction* before) {
  ClientSetupData& settings = window_.Setup();
  const int page = window_.MasterPanel().currentIndex();
  const int32_t* mask = FilterMaskOf(settings, FilterListOfPage(page));
  if (mask == nullptr) return;
  const std::shared_ptr<NewsList> feed = settings.Mount().Feed();
  for (const FilterMenuItem& entry : FilterMenuItems(page, *mask, feed.get())) {
    auto* item = new QAction(&target);
    item->setData(entry.tag);
    if (entry.IsSeparator()) {
      item->setSeparator(true);
    } else {
      item->setText(QString::fromStdString(entry.caption));
      item->setCheckable(true);
      item->setChecked(entry.checked);
      ShowConsoleImage(*item, entry.imageIndex);
      // A checkable item has already flipped when it reports the click.
      QObject::connect(item, &QAction::triggered, context_.get(),
                       [this, tag = entry.tag](bool checkedNow) { FilterFlagChange(tag, !checkedNow); });
    }
    target.insertAction(before, item);
  }
}

void FilterPane::FilterFlagChange(int32_t tag, bool checked) {
  ClientSetupData& settings = window_.Setup();
  const FilterList list = FilterListOfPage(window_.MasterPanel().currentIndex());
  int32_t* mask = FilterMaskOf(settings, list);
  if (mask == nullptr) return;
  *mask = FlagChange(*mask, tag, checked);
  RaiseFilterRefresh(settings, list);
  // As a page change: the pane is released and the lists refill.
  window_.Information().SetPinned(false);
  UpdateFilterPane(false);
  window_.Refresh(1);
}

void FilterPane::CompListGroupChange() {
  ClientSetupData& settings = window_.Setup();
  int32_t* grouping = GroupingSettingOf(settings, ToRules(current_));
  const int index = group_->currentIndex();
  if (grouping == nullptr || index < 0) return;
  *grouping = group_->itemData(index).toInt();
  RaiseFilterRefresh(settings, ToRules(current_));
  // Heads of the old grouping never mix with the new ones.
  if (onClearRows) onClearRows(current_);
  window_.Refresh(1);
}

void FilterPane::OutlookFilter() { window_.Navigation().setCurrentIndex(kFilterNavigationPage); }

void FilterPane::SetPanelState(FilterPanelState state) {
  panelFont_ = state.font;
  filterPanel_->setEnabled(state.enabled);
  filterPanel_->setStyleSheet(
      QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(PanelColourName(state.font))));
}

void FilterPane::SetEditTexts(const Texts& texts) {
  const QSignalBlocker quietDomain(domainEdit_);
  const QSignalBlocker quietDevice(deviceEdit_);
  const QSignalBlocker quietUser(userEdit_);
  domainEdit_->setText(QString::fromStdString(texts.domain));
  deviceEdit_->setText(QString::fromStdString(texts.device));
  userEdit_->setText(QString::fromStdString(texts.user));
}

FilterPane::Texts FilterPane::EditTexts() const {
  return {domainEdit_->text().toStdString(), deviceEdit_->text().toStdString(), userEdit_->text().toStdString()};
}

void FilterPane::SetDate(QDateEdit& edit, DateTime date) {
  const QSignalBlocker quiet(&edit);
  edit.setDate(QtDatePicker::ToQDate(date));
}

}  // namespace qv
