// The plain form of a settings page: one widget per control, named as the
// control, showing the page's values and states, and handing edits and
// clicks back by control name.
#include "console/settings/qt/settings_page_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "console/settings/settings_channels.h"

namespace qv {
namespace {

class FormPage : public SettingsPage {
 public:
  FormPage() : SettingsPage(7, "Form", "", SettingsPageKind::kConsole) {
    Add({.name = "Name", .caption = "Name", .kind = SettingsControlKind::kText, .value = "a & b"});
    Add({.name = "Count",
         .caption = "Count",
         .kind = SettingsControlKind::kNumber,
         .value = "3",
         .minimum = 1,
         .maximum = 9});
    Add({.name = "On", .caption = "On", .kind = SettingsControlKind::kCheck, .value = "1"});
    Add({.name = "Note", .caption = "Note", .kind = SettingsControlKind::kLabel, .value = "<b>plain</b>"});
    Add({.name = "Go", .caption = "Go", .kind = SettingsControlKind::kButton});
  }
  using SettingsPage::At;

 protected:
  void DoLoad(SettingsChannels&) override {}
  void DoApply(SettingsChannels&) override {}
};

// Input that records what the form hands back.
SettingsPageInput Recording(std::vector<std::pair<std::string, std::string>>& sets, std::vector<std::string>& presses) {
  return {[&sets](const std::string& name, const std::string& value) { sets.emplace_back(name, value); },
          [&presses](const std::string& name) { presses.push_back(name); }};
}

class BoxedFormPage : public SettingsPage {
 public:
  BoxedFormPage() : SettingsPage(8, "Boxed", "", SettingsPageKind::kConsole) {
    Add(NumberControl("Timeout", "Timeout (ms)", 0, 9, 1)).box = "Ping";
    Add(NoteControl("PingNote", "Applies to every device.", "Ping"));
    Add(NumberControl("Threads", "Threads", 1, 9, 4)).box = "Workers";
    Add(CheckControl("Loose", "Outside any box", false));
  }
  using SettingsPage::At;

 protected:
  void DoLoad(SettingsChannels&) override {}
  void DoApply(SettingsChannels&) override {}
};

// Controls that name a box are drawn inside a framed box of that caption,
// and still shown by their names; a note is a line of its own.
TEST(SettingsFormWidget, DrawsEachBoxAroundTheControlsThatNameIt) {
  BoxedFormPage page;
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::string> presses;
  QWidget parent;
  SettingsFormWidget form;
  QWidget* built = form.Build(page, &parent, Recording(sets, presses));
  page.At("Threads").value = "7";
  page.At("Timeout").visible = false;
  form.Show(page);
  const auto boxOf = [built](const char* name) {
    auto* widget = built->findChild<QWidget*>(QString::fromLatin1(name));
    auto* box = widget != nullptr ? qobject_cast<QGroupBox*>(widget->parentWidget()) : nullptr;
    return box != nullptr ? box->title().toStdString() : std::string("(none)");
  };
  EXPECT_EQ(boxOf("Timeout"), "Ping");
  EXPECT_EQ(boxOf("PingNote"), "Ping");
  EXPECT_EQ(boxOf("Threads"), "Workers");
  EXPECT_EQ(boxOf("Loose"), "(none)");
  EXPECT_EQ(built->findChild<QSpinBox*>("Threads")->value(), 7);
  auto* note = built->findChild<QLabel*>("PingNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "Applies to every device.");
  EXPECT_TRUE(note->wordWrap());
  // A hidden control hides its caption too, inside its box.
  for (QLabel* label : built->findChildren<QLabel*>()) {
    if (label->text() == "Timeout (ms)") EXPECT_TRUE(label->isHidden());
  }
}

TEST(SettingsFormWidget, ShowsThePageAndHandsInputBackByControlName) {
  FormPage page;
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::string> presses;
  QWidget parent;
  SettingsFormWidget form;
  QWidget* built = form.Build(page, &parent, Recording(sets, presses));
  page.At("Count").enabled = false;
  form.Show(page);
  EXPECT_TRUE(sets.empty()) << "showing is no input";

  auto* name = built->findChild<QLineEdit*>("Name");
  auto* count = built->findChild<QSpinBox*>("Count");
  auto* on = built->findChild<QCheckBox*>("On");
  auto* note = built->findChild<QLabel*>("Note");
  auto* go = built->findChild<QPushButton*>("Go");
  ASSERT_TRUE(name && count && on && note && go);
  EXPECT_EQ(name->text(), "a & b");
  EXPECT_EQ(count->value(), 3);
  EXPECT_FALSE(count->isEnabled());
  EXPECT_TRUE(on->isChecked());
  EXPECT_EQ(note->textFormat(), Qt::PlainText);

  QTest::keyClicks(name, "c");
  on->click();
  go->click();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0], (std::pair<std::string, std::string>{"Name", "a & bc"}));
  EXPECT_EQ(sets[1], (std::pair<std::string, std::string>{"On", "0"}));
  EXPECT_EQ(presses, std::vector<std::string>{"Go"});
}

TEST(SettingsFormWidget, AListShowsItsSelectedRowAndHandsBackSelectionAndDoubleClicks) {
  FormPage page;
  page.At("Name").visible = false;
  SettingsControl& rows = page.At("Note");  // reused as a list
  rows.kind = SettingsControlKind::kList;
  rows.choices = {"first", "second", "third"};
  rows.value = "1";
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::string> presses;
  QWidget parent;
  SettingsFormWidget form;
  QWidget* built = form.Build(page, &parent, Recording(sets, presses));
  form.Show(page);
  auto* list = built->findChild<QListWidget*>("Note");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(sets.empty()) << "showing is no input";
  list->setCurrentRow(2);
  emit list->itemDoubleClicked(list->item(2));
  EXPECT_EQ(sets, (std::vector<std::pair<std::string, std::string>>{{"Note", "2"}}));
  EXPECT_EQ(presses, std::vector<std::string>{"Note"});
  // The page takes a row in range, or none.
  EXPECT_TRUE(page.Set("Note", "0"));
  EXPECT_TRUE(page.Set("Note", ""));
  EXPECT_FALSE(page.Set("Note", "3"));
  EXPECT_FALSE(page.Set("Note", "x"));
}

TEST(SettingsFormWidget, EveryTagWithoutItsOwnWidgetsGetsThePlainForm) {
  EXPECT_NE(dynamic_cast<SettingsFormWidget*>(MakeSettingsPageWidget(4711).get()), nullptr);
}

}  // namespace
}  // namespace qv
