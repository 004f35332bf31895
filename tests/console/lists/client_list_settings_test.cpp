#include "console/lists/client_list_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/framework/client_setup_data.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(ClientListSettings, ReadsTheConsoleSettings) {
  test::TempHome home;
  ClientSetupOptions options;
  options.servicePolling = false;
  auto setup = std::make_unique<ClientSetupData>(nullptr, options);
  ClientListSettings settings(*setup, nullptr);
  EXPECT_EQ(settings.Model(), nullptr);  // nothing mounted
  setup->highlightServers = true;
  setup->showDashboardDetails = false;
  setup->groupingDevice = 3;
  setup->groupingUser = 99;
  EXPECT_TRUE(settings.HighlightServers());
  EXPECT_FALSE(settings.ShowDashboardDetails());
  EXPECT_EQ(settings.GroupingMode(false), 3);
  EXPECT_EQ(settings.GroupingMode(true), 99);
  setup->Choosers().devices.AddOrUpdate(13, 5, 1, 80, "Memory", "Installed memory");
  const std::optional<ListColumnElement> element = settings.ColumnElement(true, 13);
  ASSERT_TRUE(element.has_value());
  EXPECT_EQ(element->name, "Memory");
  EXPECT_EQ(element->description, "Installed memory");
  setup->Shutdown(true);
}

}  // namespace
}  // namespace qv
