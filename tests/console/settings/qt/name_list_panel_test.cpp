// The name boxes of "_Discovery" (IgnoreName) and "_Access control"
// (SearchForPC) as the window shows them: the devices' names read from the
// model's chain (a rename shows without a reload), a take-over of new
// chains or an unmount never reading what was freed, the rows renewed by
// data changed (32766), and Add taking the chosen or the typed name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "tests/console/settings/qt/settings_window_fixture.h"

namespace qv::test {
namespace {

class NameListPanelTest : public SettingsWindowFixture {
 protected:
  void AddDevice(std::uint32_t id, const std::string& name) {
    auto node = std::make_unique<DynamicData>(1);
    node->recordId = id;
    node->SetName(name);
    Model().AppendNode(std::move(node));
  }
  static QStringList Texts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
    return texts;
  }
};

// A page with a name box: its tag and the box.
struct NameBoxPage {
  int32_t tag;
  const char* box;
};
void PrintTo(const NameBoxPage& page, std::ostream* out) { *out << page.tag << " " << page.box; }

class NameBoxTakeOverTest : public NameListPanelTest, public ::testing::WithParamInterface<NameBoxPage> {};

TEST_P(NameBoxTakeOverTest, TheNameBoxReadsTheChainAndARenewedOneAfterATakeOver) {
  const NameBoxPage page = GetParam();
  MountWritable();
  AddDevice(100, "Router-2");
  AddDevice(101, "ap-1");
  Open(page.tag);
  auto* box = Find<QComboBox>(page.box);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Texts(*box), (QStringList{"ap-1", "pc-01", "Router-2"})) << "sorted, ignoring case";
  EXPECT_EQ(box->itemData(0).toLongLong(), 101) << "the record id travels with the name";
  EXPECT_EQ(box->currentText(), ".");

  Model().FindNode(nullptr, 101, false)->SetName("ap-renamed");
  EXPECT_EQ(box->itemText(0), "ap-renamed") << "read from the chain, not a copy";

  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "typed");
  // The console takes over new chains and frees the old ones; until the
  // data-changed order the rows read the new chain by id (ASan would
  // fail a read of the old one).
  auto [devices, users] = Model().TakeNodeChains();
  DynamicData::FreeChain(std::move(devices));
  DynamicData::FreeChain(std::move(users));
  AddDevice(101, "ap-new");
  AddDevice(200, "zeta");
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(Texts(*box), (QStringList{"ap-new", "", ""}));

  window->HandleOrder({0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(Texts(*box), (QStringList{"ap-new", "zeta"})) << "renewed";
  EXPECT_EQ(box->currentText(), "typed") << "what the user typed stays";

  // An unmount frees the whole model; until the window closes, the rows
  // read the empty one that replaced it.
  settings->UnmountDatabase();
  EXPECT_EQ(Texts(*box), (QStringList{"", ""}));
}

INSTANTIATE_TEST_SUITE_P(Pages, NameBoxTakeOverTest,
                         ::testing::Values(NameBoxPage{309, "IgnoreName"}, NameBoxPage{1304, "SearchForPC"}),
                         [](const ::testing::TestParamInfo<NameBoxPage>& info) { return std::string(info.param.box); });

TEST_F(NameListPanelTest, AddTakesTheChosenOrTheTypedName) {
  MountWritable();
  AddDevice(100, "Router-2");
  Open(309);
  auto* box = Find<QComboBox>("IgnoreName");
  auto* list = Find<QListWidget>("IgnoreBox");
  auto* add = Find<QPushButton>("AddToIgnore");
  ASSERT_TRUE(box && list && add);
  box->setCurrentIndex(box->findText("Router-2"));
  add->click();
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "printer-9");
  add->click();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "printer-9");
  EXPECT_EQ(list->item(1)->text(), "Router-2");
  window->ApplyClick();
  EXPECT_EQ(CommitsOf("PortMap_1").size(), 2u);
}

}  // namespace
}  // namespace qv::test
