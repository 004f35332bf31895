// The shipped WMI templates run where their namespace says: each is read by
// the monitor file reader, its namespace placed by the one rule the engine,
// the WMI browser and the monitor test use, and its query run on the
// interface library's local provider (this machine). A namespace the rule
// got wrong is refused there (kWbemEInvalidNamespace), which every assigned
// device would report as an event each scan.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "common/base/wmi_namespace.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "console/editors/monitor_file.h"
#include "interface_library/providers/local_wmi_provider.h"
#include "tests/console/editors/editor_fixture.h"

namespace qv {
namespace {

TEST(ShippedWmiTemplates, EachConnectsToItsNamespaceAndRunsItsQueryOnTheLocalProvider) {
  test::EditorModel data;
  test::FakeEditorHost host{data};
  ASSERT_EQ(InstallMonitorTemplates(host, std::string(QV_TEST_SOURCE_DIR) + "/console/Templates"), 10);
  LocalWmiProvider provider;
  int wmiTemplates = 0;
  for (const MonitorObject* m = data.model.FirstMonitor(); m != nullptr; m = m->Next()) {
    if (m->Kind() != kMonitorKindWmi) continue;
    ++wmiTemplates;
    SCOPED_TRACE(m->GetName() + ": " + m->Location());
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    ASSERT_EQ(provider.ConnectServer(WmiNamespacePath(".", m->Location()), std::nullopt, std::nullopt,
                                     kWbemFlagConnectUseMaxWait, connection, detail),
              kWbemSNoError)
        << detail;
    std::unique_ptr<WmiEnumerator> objects;
    ASSERT_EQ(connection->ExecQuery("WQL", m->QueryText(), kWbemFlagForwardOnly | kWbemFlagReturnImmediately, objects),
              kWbemSNoError);
    WmiObject object;
    HResult step = kWbemSNoError;
    while ((step = objects->Next(object)) == kWbemSNoError) {
    }
    EXPECT_EQ(step, kWbemSFalse) << objects->FailureDetail();
  }
  EXPECT_EQ(wmiTemplates, 3);
}

}  // namespace
}  // namespace qv
