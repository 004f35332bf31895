// Every question asked before a delete names what it deletes, in every
// window that deletes a record: the box alone tells the administrator which
// record goes, whatever the window shows behind it. "No" deletes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/port_mappings.h"
#include "console/domains/qt/domain_window.h"
#include "console/editors/qt/monitor_editor_window.h"
#include "console/editors/qt/response_editor_window.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/settings/qt/settings_window.h"
#include "console/tools/qt/port_editor.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class DeleteQuestionsTest : public test::MainWindowFixture {
 protected:
  DeleteQuestionsTest() : MainWindowFixture("delete-questions-test") {
    programFinder = [](const std::string&) { return true; };
  }

  // Posts `order` through the main record and answers the one window of its
  // group that took it.
  template <typename Window>
  Window* Open(TQuorvantis& window, TovaOrderItem order) {
    window.Core().MainRecord().Post(order.group, order.command, order.data, order.extra);
    window.Tick();
    window.Tick();
    const std::vector<Window*> open = OpenWindowsOf<Window>(window, order.group);
    EXPECT_EQ(open.size(), 1u) << order.group;
    return open.empty() ? nullptr : open.front();
  }
};

TEST_F(DeleteQuestionsTest, EveryDeleteQuestionNamesWhatItDeletes) {
  const auto window = MountedWithRecordsOfEveryKind();
  const EngineData& model = *window->Setup().Model();
  const struct {
    const char* what;
    std::function<void()> deleteIt;  // opens the window and asks for the delete
    const char* named;
    std::function<bool()> stillThere;
  } deletes[] = {
      {"a monitor",
       [&] {
         auto* editor = Open<TMonitorEditor>(*window, {12, 1, 0, 0});
         ASSERT_TRUE(editor != nullptr && editor->SelectMonitor(2));
         editor->DeleteClick();
       },
       "Web ping", [&] { return model.FindMonitor(2, false, false, true) != nullptr; }},
      {"a response",
       [&] {
         auto* editor = Open<TResponseEditor>(*window, {13, 1, 0, 0});
         ASSERT_TRUE(editor != nullptr && editor->SelectResponse(5));
         editor->DeleteClick();
       },
       "Page the admins", [&] { return model.FindResponse(5, true) != nullptr; }},
      {"a device",
       [&] {
         auto* device = Open<TovaWindowBase>(*window, {1, 1, 1, 0});
         ASSERT_NE(device, nullptr);
         device->findChild<QAction*>(QStringLiteral("DeleteDevice"))->trigger();
       },
       "pc-01", [&] { return window->Setup().ModelRef().FindNode(nullptr, 1, false) != nullptr; }},
      {"a user",
       [&] {
         auto* user = Open<TovaWindowBase>(*window, {2, 1, 4, 0});
         ASSERT_NE(user, nullptr);
         user->findChild<QAction*>(QStringLiteral("Delete1"))->trigger();
       },
       "anna", [&] { return window->Setup().ModelRef().FindNode(nullptr, 4, true) != nullptr; }},
      {"a login",
       [&] {
         auto* preferences = Open<TPreferences>(*window, {TPreferences::kKind, 1310, 0, 0});
         ASSERT_NE(preferences, nullptr);
         auto* logins = preferences->findChild<QListWidget*>(QStringLiteral("SecItems"));
         ASSERT_TRUE(logins != nullptr && logins->count() == 1);
         logins->setCurrentRow(0);
         preferences->findChild<QPushButton*>(QStringLiteral("SecDelete"))->click();
       },
       "ops", [&] { return model.FindSecurityObject(9) != nullptr; }},
      {"a domain",
       [&] {
         auto* domains = Open<TDomainGUI>(*window, {17, 1, 7, 0});
         ASSERT_NE(domains, nullptr);
         domains->Delete1Click();
       },
       "shop", [&] { return window->Setup().ModelRef().FindDomain(7) != nullptr; }},
      {"a port",
       [&] {
         auto* ports = Open<TTCPPortEditor>(*window, {21, 1, 0, 0});
         ASSERT_TRUE(ports != nullptr && ports->SelectPort(443));
         ports->DeleteSelectedPort();
       },
       "443 (https)", [&] { return model.PortTable(kPortMapTcpPorts)->FindKey(443).name == "https"; }},
  };
  for (const auto& c : deletes) {
    SCOPED_TRACE(c.what);
    services.messages.shown.clear();
    services.messages.answers = {MessageResult::kNo};
    c.deleteIt();
    ASSERT_EQ(services.messages.shown.size(), 1u) << "one question";
    const std::string& question = services.messages.shown[0].text;
    EXPECT_NE(question.find(c.named), std::string::npos) << question;
    EXPECT_EQ(services.messages.shown[0].buttons, MessageButtons::kYesNo);
    EXPECT_TRUE(c.stillThere()) << "\"No\" deletes nothing";
    for (TovaActiveEditor* entry : window->Core().OpenWindows()) {
      if (auto* open = dynamic_cast<TovaWindowBase*>(entry->window)) open->CloseDone();
    }
    window->Tick();
    window->Tick();
  }
}

}  // namespace
}  // namespace qv
