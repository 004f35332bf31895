// The device window stores only what the user changed: Apply from the
// editable pages, left as shown, commits the record as it was read (the
// payloads in the commit file and the model's record alike), each check box
// changes its own bits and nothing else, and the _Management page's dates
// stay unset until the user picks one. Driven off screen through the
// window's own controls over a written database and the real commit writer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/tova_core.h"
#include "console/information/device_pages.h"
#include "console/information/node_form.h"
#include "console/information/qt/device_details_page.h"
#include "console/information/qt/device_form_page.h"
#include "console/information/qt/device_info_window.h"
#include "tests/console/information/device_fixture.h"
#include "tests/console/information/qt/record_write_back.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

constexpr int16_t kOffice = 5;
constexpr int32_t kEditablePages[] = {kDevicePageSettings, kDevicePageMonitoring, kDevicePageAdvanced,
                                      kDevicePageTaskDeadline, kDevicePageManagement};

class DeviceWriteBackTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceWriteBackTest() {
    // The domain's audit settings differ from every device's own.
    DomainWorkGroup office("office", kOffice, nullptr);
    office.auditSelection = 0x01FF;
    office.serverAuditSelection = 0x01FF;
    office.auditInterval = 72;
    office.optionsA &= ~kDwgOptionAudit;
    builder.AddDomain(office);
    builder.AddNode(test::MakeNode(1, "pc-01", 1, kOffice));
    builder.AddNode(test::MakeNode(50, "anna", 0, 0xFFFE));
    builder.settings.engineOptions |= kEngineOptionPerNodeFolders;
    bundle = services.Bundle();
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(1, TDeviceInfo::Factory(bundle, *settings));
  }
  ~DeviceWriteBackTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  DynamicData& Stored() { return *settings->ModelRef().FindNode(nullptr, 1, false); }
  TDeviceInfo& Window() {
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == 1) return *dynamic_cast<TDeviceInfo*>(entry->window);
    }
    throw std::runtime_error("no device window");
  }
  DeviceFormPage& Page(int32_t tag) {
    EXPECT_TRUE(Window().SelectPage(tag));
    return *dynamic_cast<DeviceFormPage*>(Window().Page(tag));
  }
  // The record as `image` holds it, shown in the window afresh, with no
  // commit sent yet.
  void ShowRecord(const DynamicDataImage& image) {
    Stored() = image;
    std::filesystem::remove(CommitFile());
    ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  }
  void ClickApply() { QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton); }
  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  // The payloads of the value records sent, by kind.
  std::map<std::string, std::vector<uint8_t>> SentValues() {
    std::map<std::string, std::vector<uint8_t>> sent;
    // The payloads without the field mark after them.
    for (test::SentCommit& record : test::SentCommits(CommitFile())) sent[record.kind] = std::move(record.payload);
    return sent;
  }
  template <std::size_t N>
  static std::vector<uint8_t> Bytes(const std::array<uint8_t, N>& payload) {
    return {payload.begin(), payload.end()};
  }
  // The rows below "Per device logs" on the Details page, "key=value".
  std::vector<std::string> PerDeviceLogRows() {
    EXPECT_TRUE(Window().SelectPage(kDevicePageDetails));
    auto& details = *static_cast<DeviceDetailsPage*>(Window().Page(kDevicePageDetails));
    const QAbstractItemModel& rows = *details.View().model();
    std::vector<std::string> found;
    for (int r = 0; r < rows.rowCount(); ++r) {
      const QModelIndex group = rows.index(r, 0);
      if (group.data().toString() != QStringLiteral("Per device logs")) continue;
      for (int c = 0; c < rows.rowCount(group); ++c) {
        found.push_back(rows.index(c, 0, group).data().toString().toStdString() + "=" +
                        rows.index(c, 1, group).data().toString().toStdString());
      }
    }
    return found;
  }

  // Records to start from: the defaults a new device gets (option word B
  // 0xFFFF7FFF: bit 13 without bit 15), every word clear, every word set,
  // and records holding what the pages show only in part.
  std::vector<std::pair<std::string, DynamicData>> Starts() {
    const DynamicData defaults = Stored();
    std::vector<std::pair<std::string, DynamicData>> starts = test::BitStarts(defaults);
    starts[1].second.auditSelection = 0;
    starts[2].second.auditSelection = 0xFFFF;
    starts[2].second.maxDrive = 0xFF;
    DynamicData own = defaults;
    own.flags &= ~kDdInheritAudit;
    own.optionsB = kDdOptionBDeviceLog | kDdOptionBResponses;
    own.auditSelection = kAuditBase;
    starts.emplace_back("its own audit, logging on", own);
    DynamicData partial = defaults;
    partial.maxDrive = 0x05;                   // E, fixed
    partial.auditSelection = 0xFE02;           // server without base, bits of no box
    partial.purchaseDate.SetRaw(kTimeTagNotSetAlt);
    partial.slaEnd.SetRaw(kTimeTagNotSetAlt);
    partial.taskDeadline.SetRaw(kTimeTagNotSetAlt);
    partial.SetSlaNumber("SLA-7");
    partial.slaNumber[10] = 'x';                // bytes after the text's end
    partial.SetCustomerNumber("0123456789ABCDEF");  // all 16 characters
    partial.loginId = 7;                        // no login of that id: nothing selected
    partial.SetDevaluationPercent(12);
    partial.warrantyMonths = 36;
    partial.purchaseValue = 0x90000000u;        // beyond the spin box
    partial.SetDescription(std::string(150, 'd'));
    starts.emplace_back("values the pages show in part", partial);
    DynamicData inheriting = own;
    inheriting.flags |= kDdInheritAudit;
    inheriting.auditInterval = 5;
    inheriting.optionsA |= kDdOptionAudit;
    starts.emplace_back("taking the domain's audit", inheriting);
    return starts;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(DeviceWriteBackTest, ApplyWithNothingChangedCommitsTheRecordAsRead) {
  for (const auto& [what, start] : Starts()) {
    SCOPED_TRACE(what);
    ShowRecord(start);
    for (const int32_t tag : kEditablePages) Page(tag);
    ClickApply();
    EXPECT_EQ(Window().StatusText(2), kDeviceSettingsUpdated);
    const std::map<std::string, std::vector<uint8_t>> sent = SentValues();
    ASSERT_TRUE(sent.count("DD_Values"));
    EXPECT_EQ(sent.at("DD_Values"), Bytes(NodeValuesPayload(start)));
    if (sent.count("DD_Values2")) EXPECT_EQ(sent.at("DD_Values2"), Bytes(NodeValues2Payload(start)));
    if (sent.count("DD_SLA")) EXPECT_EQ(sent.at("DD_SLA"), Bytes(NodeSlaPayload(start)));
    test::ExpectSameRecordBytes(Stored(), start);
  }
}

// The fault as it was met: a changed guarantee period on a device with the
// defaults committed option word B as 0xFFFF5FFF, and Details then said
// "Per device logs: Disabled"; the unset dates were stored as today.
TEST_F(DeviceWriteBackTest, AChangedGuaranteePeriodKeepsTheEventFileBitAndTheUnsetDates) {
  ShowRecord(Stored());
  ASSERT_EQ(Stored().optionsB, kDdDefaultOptionsB);
  QSpinBox* period = Page(kDevicePageManagement).Control<QSpinBox>("GuaranteePeriod");
  QTest::keyClick(period, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(period, "12");
  ASSERT_EQ(period->value(), 12);
  ClickApply();
  const std::map<std::string, std::vector<uint8_t>> sent = SentValues();
  ASSERT_TRUE(sent.count("DD_Values"));
  uint32_t optionsB = 0;
  std::memcpy(&optionsB, sent.at("DD_Values").data() + 28, 4);
  EXPECT_EQ(optionsB, kDdDefaultOptionsB);
  EXPECT_EQ(Stored().optionsB, kDdDefaultOptionsB);
  EXPECT_EQ(Stored().warrantyMonths, 12);
  EXPECT_FALSE(Stored().purchaseDate.IsSet());
  EXPECT_FALSE(Stored().slaEnd.IsSet());
  const std::vector<std::string> logs = PerDeviceLogRows();
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.front(), "Disabled=") << "the event file bit (13) says the device has its folder";
  EXPECT_EQ(logs.front().rfind("Folder", 0), 0u) << logs.front();
}

// Each check box of the pages, clicked and applied, changes its own bits
// and nothing else, from every start where it is enabled.
TEST_F(DeviceWriteBackTest, EachCheckBoxChangesOnlyItsOwnBits) {
  using test::FlipBits;
  const std::vector<test::ControlChange> rows = {
      {kDevicePageSettings, "IgnoreDevice", FlipBits(&DynamicDataImage::flags, kDdIgnore)},
      {kDevicePageSettings, "Des_Auto", FlipBits(&DynamicDataImage::flags, kDdAutoDescription)},
      {kDevicePageSettings, "Enable_WMI", FlipBits(&DynamicDataImage::optionsA, kDdOptionWmi)},
      {kDevicePageSettings, "Enable_SNMP", FlipBits(&DynamicDataImage::optionsA, kDdOptionSnmp)},
      // Login ids 0: "Public" stands for bit 23, the login's own for none.
      {kDevicePageSettings, "SNMPUseDiffLogin", FlipBits(&DynamicDataImage::flags, kDdSnmpWithoutLogin)},
      {kDevicePageMonitoring, "InheritDomainAudit", FlipBits(&DynamicDataImage::flags, kDdInheritAudit)},
      {kDevicePageMonitoring, "EnableAudit", FlipBits(&DynamicDataImage::optionsA, kDdOptionAudit)},
      {kDevicePageMonitoring, "Audit_Hotfix",
       [](DynamicData& d) {
         const bool base = d.auditSelection != 0;  // what the base box showed
         d.auditSelection ^= kAuditHotfixes;
         if (base || (d.auditSelection & kAuditHotfixes) != 0) d.auditSelection |= kAuditBase;
       }},
      {kDevicePageMonitoring, "ForceAudit", FlipBits(&DynamicDataImage::flags, kDdAuditNextCycle)},
      {kDevicePageMonitoring, "Monitor_Enable", FlipBits(&DynamicDataImage::optionsA, kDdOptionMonitors)},
      {kDevicePageMonitoring, "Monitor_IsDomain", FlipBits(&DynamicDataImage::flags, kDdInheritMonitors)},
      {kDevicePageMonitoring, "Response_Enable", FlipBits(&DynamicDataImage::optionsB, kDdOptionBResponses)},
      {kDevicePageMonitoring, "Response_IsDomain", FlipBits(&DynamicDataImage::flags, kDdInheritResponses)},
      {kDevicePageAdvanced, "AlwaysScanDevice", FlipBits(&DynamicDataImage::flags, kDdAlwaysScan)},
      {kDevicePageAdvanced, "ScanOnPingFailure", FlipBits(&DynamicDataImage::flags, kDdScanWhenPingFails)},
      {kDevicePageAdvanced, "DisableNICLog", FlipBits(&DynamicDataImage::flags, kDdNoAdapterLog)},
      {kDevicePageAdvanced, "TrackCPUChange", FlipBits(&DynamicDataImage::flags, kDdTrackCpuLoad)},
      {kDevicePageAdvanced, "EnableGraphs", FlipBits(&DynamicDataImage::optionsB, kDdOptionBGraphs)},
      // "Obsolete after" stores the days its box shows, or 0 ("never").
      {kDevicePageAdvanced, "ObsoleteDevice",
       [](DynamicData& d) { d.obsoleteDays = d.obsoleteDays != 0 ? 0 : kObsoleteDaysMin; }},
      // Bit 13 goes with bit 15: kept as the box showed it when logging is
      // turned on, cleared when it is turned off.
      {kDevicePageAdvanced, "EnableLogging",
       [](DynamicData& d) {
         d.optionsB ^= kDdOptionBDeviceLog;
         if ((d.optionsB & kDdOptionBDeviceLog) == 0) d.optionsB &= ~kDdOptionBDeviceLogNotifications;
       }},
      {kDevicePageAdvanced, "EnableLoggingNotifications", FlipBits(&DynamicDataImage::optionsB, kDdOptionBDeviceLogNotifications)},
      {kDevicePageAdvanced, "MaxdriveLock",
       [](DynamicData& d) {
         const bool automatic = (d.maxDrive & 0x80) != 0 || d.maxDrive == 0;
         const int number = (d.maxDrive & 0x7F) == 0 ? 26 : std::clamp(d.maxDrive & 0x7F, 3, 26);
         d.SetMaxDrive(number);
         d.SetMaxDriveAuto(!automatic);
       }},
      {kDevicePageTaskDeadline, "TaskMail", FlipBits(&DynamicDataImage::flags, kDdTaskMessage)},
      {kDevicePageTaskDeadline, "IsDeadline", test::ToggleDeadlineToday()},
      // A devaluation of 0 in the other mode.
      {kDevicePageManagement, "IsPercentage", FlipBits(&DynamicDataImage::devaluation, kDevaluationPercentBit)},
  };
  std::set<std::string> exercised;
  for (const auto& [what, start] : Starts()) {
    if (start.loginId != 0 || start.snmpLoginId != 0 || start.devaluation != 0) continue;
    for (const test::ControlChange& row : rows) {
      SCOPED_TRACE(what + ", " + row.control);
      ShowRecord(start);
      auto* box = Page(row.page).Control<QCheckBox>(row.control);
      ASSERT_NE(box, nullptr);
      if (!box->isEnabled()) continue;
      QTest::keyClick(box, Qt::Key_Space);
      ClickApply();
      ASSERT_EQ(Window().StatusText(2), kDeviceSettingsUpdated);
      DynamicData expected = start;
      row.expect(expected);
      test::ExpectSameRecordBytes(Stored(), expected);
      exercised.insert(row.control);
    }
  }
  EXPECT_EQ(exercised.size(), rows.size()) << "every box was enabled from some start";
}

// An unset purchase date or SLA end is an empty control; Apply keeps it
// unset until the user picks a date, and then stores that date only.
TEST_F(DeviceWriteBackTest, UnsetDatesStayUnsetUntilADateIsPicked) {
  DynamicData start = Stored();
  start.firstSeen = TimeTag();  // never seen: "Insert found date" has nothing
  ShowRecord(start);
  DeviceFormPage& page = Page(kDevicePageManagement);
  QDateEdit* purchase = page.Control<QDateEdit>("PurchaseDate");
  QDateEdit* slaEnd = page.Control<QDateEdit>("SLAEndOfService");
  EXPECT_TRUE(purchase->text().trimmed().isEmpty()) << purchase->text().toStdString();
  EXPECT_TRUE(slaEnd->text().trimmed().isEmpty()) << slaEnd->text().toStdString();
  page.Control<QSpinBox>("GuaranteePeriod")->setValue(12);
  EXPECT_EQ(page.Control<QLabel>("Warranty")->text().toStdString(), "n/a") << "no purchase date, no warranty end";
  QTest::mouseClick(page.Control<QPushButton>("FoundDate"), Qt::LeftButton);
  EXPECT_TRUE(purchase->text().trimmed().isEmpty());
  // The calendar opens on today's month, and closing it picks nothing.
  purchase->calendarWidget()->setSelectedDate(purchase->minimumDate());
  QTest::mouseClick(purchase, Qt::LeftButton, {}, QPoint(purchase->width() - 6, purchase->height() / 2));
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr) << "the arrow opens the calendar";
  EXPECT_EQ(purchase->calendarWidget()->yearShown(), QDate::currentDate().year());
  EXPECT_EQ(purchase->calendarWidget()->monthShown(), QDate::currentDate().month());
  popup->close();
  EXPECT_TRUE(purchase->text().trimmed().isEmpty());
  ClickApply();
  EXPECT_FALSE(Stored().purchaseDate.IsSet());
  EXPECT_FALSE(Stored().slaEnd.IsSet());
  EXPECT_EQ(Stored().warrantyMonths, 12);

  // A step from the empty control starts at today.
  QTest::keyClick(purchase, Qt::Key_Up);
  EXPECT_EQ(purchase->date(), QDate::currentDate());
  const QString until = QStringLiteral("Yes, until ") + QDate::currentDate().addYears(1).toString(QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(page.Control<QLabel>("Warranty")->text(), until);
  ClickApply();
  ASSERT_TRUE(Stored().purchaseDate.IsSet());
  EXPECT_EQ(Stored().purchaseDate.Decode().DayNumber(), DateTime::Today().DayNumber());
  EXPECT_FALSE(Stored().slaEnd.IsSet()) << "the other date was not picked";
  EXPECT_TRUE(slaEnd->text().trimmed().isEmpty());
}

}  // namespace
}  // namespace qv
