#include "console/settings/qt/about_page_widgets.h"

#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qv {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Shows `text` in a read-only memo unless it already does (keeps the
// scroll position through the window's refresh).
template <typename Memo>
void ShowMemo(Memo& memo, const QString& text) {
  if (memo.toPlainText() != text) memo.setPlainText(text);
}

}  // namespace

void AboutPageWidget::Lay(const SettingsPage& page, QWidget& root) {
  auto* outer = new QVBoxLayout(&root);
  auto* top = new QHBoxLayout;
  auto* picture = new QFrame(&root);
  picture->setFrameShape(QFrame::Panel);
  picture->setFrameShadow(QFrame::Sunken);
  picture->setFixedSize(150, 90);
  auto* pictureLayout = new QVBoxLayout(picture);
  QWidget* image = Plain(page, "Image1", picture);
  static_cast<QLabel*>(image)->setAlignment(Qt::AlignCenter);
  static_cast<QLabel*>(image)->setWordWrap(true);
  pictureLayout->addWidget(image);
  top->addWidget(picture);
  auto* identity = new QVBoxLayout;
  QWidget* name = Plain(page, "ProductName", &root);
  QFont large = name->font();
  large.setBold(true);
  large.setPointSizeF(large.pointSizeF() * 1.4);
  name->setFont(large);
  identity->addWidget(name);
  identity->addWidget(Plain(page, "Version", &root));
  auto* notice = new QGroupBox(&root);
  auto* noticeLayout = new QVBoxLayout(notice);
  auto* line = static_cast<QLabel*>(Plain(page, "Notice", notice));
  line->setWordWrap(true);
  noticeLayout->addWidget(line);
  identity->addWidget(notice);
  top->addLayout(identity, 1);
  outer->addLayout(top);

  auto* technology = new QGroupBox(QStringLiteral("Technology usage"), &root);
  auto* technologyLayout = new QVBoxLayout(technology);
  techUsage_ = new QPlainTextEdit(technology);
  techUsage_->setObjectName(QStringLiteral("TechUsage"));
  techUsage_->setReadOnly(true);
  technologyLayout->addWidget(techUsage_);
  outer->addWidget(technology, 1);

  auto* support = new QGroupBox(QStringLiteral("Support"), &root);
  auto* grid = new QGridLayout(support);
  grid->addWidget(new QLabel(QStringLiteral("Documentation"), support), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Contact"), support), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("General information"), support), 2, 0);
  const char* links[4][2] = {{"Label70", "0,1"}, {"Label23", "0,2"}, {"Label76", "1,1"}, {"Label78", "2,1"}};
  for (const auto& link : links) {
    auto* button = static_cast<QPushButton*>(Plain(page, link[0], support));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; text-align: left; }"
                                         "QPushButton:disabled { color: grey; text-decoration: none; }"));
    grid->addWidget(button, link[1][0] - '0', link[1][2] - '0');
  }
  grid->setColumnStretch(3, 1);
  outer->addWidget(support);
}

void AboutPageWidget::ShowMore(const SettingsPage& page) {
  ShowMemo(*techUsage_, Text(page.Value("TechUsage")));
  for (const char* link : {"Label70", "Label76", "Label78", "Label23"}) {
    auto* button = Root()->findChild<QPushButton*>(QString::fromLatin1(link));
    const SettingsControl* control = page.Control(link);
    if (button != nullptr && control != nullptr) button->setText(Text(control->caption));
  }
}

void OnlinePageWidget::Lay(const SettingsPage& page, QWidget& root) {
  auto* outer = new QVBoxLayout(&root);
  tabs_ = new QTabWidget(&root);
  tabs_->setObjectName(QStringLiteral("PageControl1"));
  outer->addWidget(tabs_);

  auto* newsTab = new QWidget(tabs_);
  auto* newsLayout = new QVBoxLayout(newsTab);
  news_ = new QTextEdit(newsTab);
  news_->setObjectName(QStringLiteral("NewsBox"));
  news_->setReadOnly(true);
  news_->setLineWrapMode(QTextEdit::NoWrap);
  newsLayout->addWidget(news_, 1);
  auto* filter = new QGroupBox(QStringLiteral("News filter"), newsTab);
  auto* filterLayout = new QHBoxLayout(filter);
  filterLayout->addWidget(Plain(page, "Filter_Latest", filter));
  newsLayout->addWidget(filter);
  tabs_->addTab(newsTab, QStringLiteral("News"));

  auto* notesTab = new QWidget(tabs_);
  auto* notesLayout = new QVBoxLayout(notesTab);
  notes_ = new QPlainTextEdit(notesTab);
  notes_->setObjectName(QStringLiteral("KXO_RelNotes"));
  notes_->setReadOnly(true);
  notesLayout->addWidget(notes_);
  tabs_->addTab(notesTab, QStringLiteral("Release notes"));

  auto* settingsTab = new QWidget(tabs_);
  auto* settingsLayout = new QVBoxLayout(settingsTab);
  settingsLayout->addWidget(Plain(page, "KXO_Enable", settingsTab));
  auto* panel = new QFrame(settingsTab);
  panel->setObjectName(QStringLiteral("Panel10"));
  auto* panelForm = new QFormLayout(panel);
  for (const char* name : {"KXO_SoftUpdate", "KXO_Interval", "KXO_Sync", "Label57", "CheckNow"}) {
    Row(*panelForm, page, name);
  }
  settingsLayout->addWidget(panel);
  settingsLayout->addStretch(1);
  tabs_->addTab(settingsTab, QStringLiteral("Settings"));

  const SettingsPageInput& input = Input();
  QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_,
                   [input](int index) { input.set("PageControl1", std::to_string(index)); });
}

void OnlinePageWidget::ShowMore(const SettingsPage& page) {
  {
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(std::stoi(page.Value("PageControl1")));
  }
  QStringList lines;
  for (const std::string& line : page.Control("NewsBox")->choices) lines << Text(line);
  ShowMemo(*news_, lines.join('\n'));
  ShowMemo(*notes_, Text(page.Value("KXO_RelNotes")));
}

std::unique_ptr<SettingsPageWidget> MakeAboutPageWidget() { return std::make_unique<AboutPageWidget>(); }
std::unique_ptr<SettingsPageWidget> MakeOnlinePageWidget() { return std::make_unique<OnlinePageWidget>(); }

}  // namespace qv
