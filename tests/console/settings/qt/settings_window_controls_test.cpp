// The settings window's controls doing what they show, through the window:
// the field chooser's "Devices *" / "Users *" mark follows the set being
// edited and its rows carry their hints; the ignore list says why a name is
// refused (not what an earlier refusal said); the service installation
// page clears "Please wait" once an action has ended and shows the account
// the engine service runs as (its status tree: settings_window_trees_test).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "common/connectors/service_information.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/field_chooser.h"
#include "console/settings/qt/settings_tree_list.h"
#include "console/settings/qt/settings_window.h"
#include "console/settings/service_page.h"
#include "tests/connectors/service_test_support.h"
#include "tests/console/settings/qt/settings_window_fixture.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

class SettingsWindowControlsTest : public SettingsWindowFixture {};

TEST_F(SettingsWindowControlsTest, TheFieldChoosersMarkFollowsTheSetAndItsRowsCarryHints) {
  MountWritable();
  settings->Choosers().devices.AddOrUpdate(9001, 1, FieldChooserElement::kNotShown, 80, "QvTestColumn",
                                           "The test column");
  settings->Choosers().users.AddOrUpdate(9002, 1, 1, 80, "QvTestUserColumn", "The user test column");
  Open(6);
  auto* devices = Find<QPushButton>("FieldDevices");
  auto* users = Find<QPushButton>("FieldUsers");
  auto* available = Find<SettingsTreeList>("FieldListAvailable");
  auto* selected = Find<SettingsTreeList>("FieldListSelected");
  ASSERT_TRUE(devices && users && available && selected);
  EXPECT_EQ(devices->text(), "Devices *") << "the device set is shown first";
  EXPECT_EQ(users->text(), "Users");
  const QModelIndexList mine = available->model()->match(available->model()->index(0, 0), Qt::DisplayRole,
                                                         "QvTestColumn", 1, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].data(Qt::ToolTipRole).toString(), "Information\\QvTestColumn\n\nThe test column");
  const QModelIndexList category = available->model()->match(available->model()->index(0, 0), Qt::DisplayRole,
                                                             "Information", 1, Qt::MatchExactly);
  ASSERT_EQ(category.size(), 1);
  EXPECT_EQ(category[0].data(Qt::ToolTipRole).toString(), "") << "a category row has no hint";

  users->click();
  EXPECT_EQ(users->text(), "Users *");
  EXPECT_EQ(devices->text(), "Devices");
  const QModelIndexList chosen = selected->model()->match(selected->model()->index(0, 0), Qt::DisplayRole,
                                                          "QvTestUserColumn", 1, Qt::MatchExactly);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0].siblingAtColumn(1).data().toString(), "Information");
  EXPECT_EQ(chosen[0].data(Qt::ToolTipRole).toString(), "Information\\QvTestUserColumn\n\nThe user test column");

  devices->click();
  EXPECT_EQ(devices->text(), "Devices *");
  EXPECT_EQ(users->text(), "Users");
}

TEST_F(SettingsWindowControlsTest, ARefusedIgnoreNameSaysWhyAndAnAddedOneClearsIt) {
  MountWritable();
  Open(309);
  auto* name = Find<QComboBox>("IgnoreName");
  auto* add = Find<QPushButton>("AddToIgnore");
  auto* list = Find<QListWidget>("IgnoreBox");
  ASSERT_TRUE(name && add && list);
  struct Case {
    const char* typed;
    const char* status;
  } cases[] = {
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Not added: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is longer than "
                                                  "32 bytes"},
      {"printer,2", "Not added: 'printer,2' holds ','; a computer name holds none of , ; \\ / % &"},
      {"printer-1", ""},
      {"PRINTER-1", "Not added: 'PRINTER-1' is already in the list"},
      {"", "Not added: no name was given"},
      {"printer-2", ""},
  };
  for (const Case& c : cases) {
    TypeInto(*name, c.typed);
    if (name->lineEdit()->text() != c.typed) name->lineEdit()->setText(c.typed);
    add->click();
    EXPECT_EQ(window->StatusText().toStdString(), c.status) << c.typed;
  }
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "printer-1");
  EXPECT_EQ(list->item(1)->text(), "printer-2");
}

// The page over the real interface library and the plain runner with
// stand-in programs, no database mounted.
class ServicePageWindowTest : public SettingsWindowFixture {
 protected:
  ServicePageWindowTest() {
    options.programFolder = sandbox.programFolder;
    options.servicePolling = true;
    options.services.sync.library = LibraryAt(QV_PERNSOLL_PATH);
    options.services.sync.round = 20ms;
    settings = std::make_unique<ClientSetupData>(nullptr, options);
    Open(302);
  }
  ~ServicePageWindowTest() override {
    // The window, then the console settings with their service pollers,
    // go before the sandbox (the services' store) does.
    window->SetBusy(false);
    window.reset();
    settings.reset();
  }
  // Both services polled after the last action, then the window's refresh.
  void Settle() {
    ASSERT_TRUE(SettleServices(settings->Services()));
    TickRefresh(*window);
  }

  ServiceSandbox sandbox;
};

TEST_F(ServicePageWindowTest, TheAccountShownIsTheOneTheEngineServiceRunsAs) {
  auto* user = Find<QLineEdit>("Run_Username");
  auto* specified = Find<QCheckBox>("InstallOption2");
  ASSERT_TRUE(user && specified);
  Settle();
  EXPECT_EQ(user->text(), "quorvantis") << "nothing installed: the default account";

  // Installed elsewhere (another console, the setup wizard) under root.
  ServiceInformation& information = settings->Services();
  information.InstallServices(-1, "root", ServicePage::kPlaceholderPassword, false);
  Settle();
  EXPECT_EQ(user->text(), "root");
  EXPECT_TRUE(specified->isChecked());

  // What the user types stays across the refreshes.
  user->selectAll();
  QTest::keyClicks(user, "daemon");
  Settle();
  EXPECT_EQ(user->text(), "daemon");
  // Shown again, the page shows the service's account again.
  Open(302);
  TickRefresh(*window);
  EXPECT_EQ(user->text(), "root");
}

TEST_F(ServicePageWindowTest, PleaseWaitShowsWhileAnActionRunsAndClearsWhenItEnds) {
  auto* start = Find<QPushButton>("StartControl");
  ASSERT_NE(start, nullptr);
  // Right after the page was chosen (its hint standing) and later alike.
  for (const std::chrono::seconds later : {0s, 10s}) {
    recording.clock.Advance(later);
    start->click();  // nothing installed: the action fails, and ends
    EXPECT_EQ(window->StatusText(), "Please wait");
    TickRefresh(*window);
    EXPECT_EQ(window->StatusText(), "") << "the action has ended";
    TickRefresh(*window);
    EXPECT_EQ(window->StatusText(), "");
  }
}

}  // namespace
}  // namespace qv::test
