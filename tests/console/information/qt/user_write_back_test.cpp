// The user window stores only what the user changed: Apply from the
// editable pages, left as shown, commits the record as it was read, each
// check box and button changes its own bits and nothing else, and a mail
// address that is none is refused with its reason and kept as typed.
// Driven off screen through the window's own controls over a written
// database and the real commit writer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/tova_core.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/node_form.h"
#include "console/information/qt/user_settings_pages.h"
#include "console/information/user_pages.h"
#include "console/information/user_settings.h"
#include "tests/console/information/device_fixture.h"
#include "tests/console/information/qt/record_write_back.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

constexpr uint32_t kOfficeUser = 50;     // a domain without the directory
constexpr uint32_t kDirectoryUser = 51;  // a domain with it

class UserWriteBackTest : public test::DeviceDatabaseFixture {
 protected:
  UserWriteBackTest() {
    builder.AddDomain(DomainWorkGroup("office", 5, nullptr));
    DomainWorkGroup lab("lab", 6, nullptr);
    lab.flags |= kDwgDirectoryEnabled;
    builder.AddDomain(lab);
    builder.AddNode(test::MakeNode(kOfficeUser, "anna", 0, 5));
    builder.AddNode(test::MakeNode(kDirectoryUser, "bert", 0, 6));
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 5));
    bundle = services.Bundle();
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(2, TUserInformation::Factory(bundle, *settings));
  }
  ~UserWriteBackTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  DynamicData& Stored(uint32_t id) { return *settings->ModelRef().FindNode(nullptr, id, true); }
  TUserInformation& Window() {
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == 2) return *dynamic_cast<TUserInformation*>(entry->window);
    }
    throw std::runtime_error("no user window");
  }
  UserFormPage& Page(int32_t tag) {
    EXPECT_TRUE(Window().SelectPage(tag));
    return *dynamic_cast<UserFormPage*>(Window().Page(tag));
  }
  // The user's record as `image` holds it, shown afresh, no commit sent.
  void ShowUser(uint32_t id, const DynamicDataImage& image) {
    Stored(id) = image;
    std::filesystem::remove(CommitFile());
    ASSERT_EQ(core->Dispatch(2, {2, 1, static_cast<int32_t>(id), 0}), 1);
  }
  void ClickApply() { QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton); }
  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  std::vector<CommitRecordView> Sent(std::vector<uint8_t>& image) {
    if (!ReadCommitFile(CommitFile(), image)) return {};
    return test::SentRecords(image);
  }
  // A new user's defaults, every word clear, every word set, and a record
  // the pages show in part.
  std::vector<std::pair<std::string, DynamicData>> Starts(uint32_t id) {
    const DynamicData defaults = Stored(id);
    std::vector<std::pair<std::string, DynamicData>> starts = test::BitStarts(defaults);
    DynamicData partial = defaults;
    partial.taskDeadline.SetRaw(kTimeTagNotSetAlt);
    partial.flags &= ~kDdAutoDescription;
    partial.SetDescription(std::string(150, 'd'));
    partial.basic.watchCode = 3;
    partial.obsoleteDays = 40000;  // beyond the spin box
    starts.emplace_back("values the pages show in part", partial);
    return starts;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(UserWriteBackTest, ApplyWithNothingChangedCommitsTheRecordAsRead) {
  for (const uint32_t id : {kOfficeUser, kDirectoryUser}) {
    for (const auto& [what, start] : Starts(id)) {
      SCOPED_TRACE(what + " of user " + std::to_string(id));
      ShowUser(id, start);
      Page(kUserPageTaskDeadline);
      Page(kUserPageSettings);
      ClickApply();
      EXPECT_EQ(Window().StatusText(2), kUserSettingsUpdated);
      std::vector<uint8_t> image;
      bool values = false;
      for (const CommitRecordView& record : Sent(image)) {
        EXPECT_NE(record.head.Kind(), "Email") << "the address did not change";
        if (record.head.Kind() != "DD_Values") continue;
        values = true;
        const auto payload = NodeValuesPayload(start);
        ASSERT_GE(record.payload.size(), payload.size());
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), record.payload.begin()));
      }
      EXPECT_TRUE(values);
      test::ExpectSameRecordBytes(Stored(id), start);
    }
  }
}

TEST_F(UserWriteBackTest, EachControlChangesOnlyItsOwnBits) {
  using test::FlipBits;
  const std::vector<test::ControlChange> rows = {
      {kUserPageSettings, "IgnoreDevice", FlipBits(&DynamicDataImage::flags, kDdIgnore)},
      {kUserPageSettings, "Des_Auto", FlipBits(&DynamicDataImage::flags, kDdAutoDescription)},
      {kUserPageSettings, "Des_Assign", FlipBits(&DynamicDataImage::flags, kDdAutoDescription)},
      {kUserPageSettings, "DirectoryAccount", FlipBits(&DynamicDataImage::optionsA, kDdOptionDirectoryLookup)},
      {kUserPageSettings, "LocalAccount", FlipBits(&DynamicDataImage::optionsA, kDdOptionLocalAccounts)},
      {kUserPageSettings, "Monitor_Enable", FlipBits(&DynamicDataImage::optionsA, kDdOptionMonitors)},
      {kUserPageSettings, "Monitor_IsDomain", FlipBits(&DynamicDataImage::flags, kDdInheritMonitors)},
      {kUserPageSettings, "Response_Enable", FlipBits(&DynamicDataImage::optionsB, kDdOptionBResponses)},
      {kUserPageSettings, "Response_IsDomain", FlipBits(&DynamicDataImage::flags, kDdInheritResponses)},
      {kUserPageSettings, "AutoObsolete", FlipBits(&DynamicDataImage::flags, kDdObsoleteWhenNotInDirectory)},
      // "Auto obsolete" stores the days its box shows, or 0 ("never").
      {kUserPageSettings, "ObsoleteDevice",
       [](DynamicData& d) { d.obsoleteDays = d.obsoleteDays != 0 ? 0 : kObsoleteDaysMin; }},
      {kUserPageTaskDeadline, "TaskMail", FlipBits(&DynamicDataImage::flags, kDdTaskMessage)},
      {kUserPageTaskDeadline, "IsDeadline", test::ToggleDeadlineToday()},
  };
  std::set<std::string> exercised;
  for (const uint32_t id : {kOfficeUser, kDirectoryUser}) {
    for (const auto& [what, start] : Starts(id)) {
      for (const test::ControlChange& row : rows) {
        SCOPED_TRACE(what + " of user " + std::to_string(id) + ", " + row.control);
        ShowUser(id, start);
        auto* button = Page(row.page).Control<QAbstractButton>(row.control);
        ASSERT_NE(button, nullptr);
        // Hidden (the other kind of account), disabled, or a radio button
        // already chosen: nothing to click.
        if (!button->isVisible() || !button->isEnabled() || (button->autoExclusive() && button->isChecked())) continue;
        QTest::keyClick(button, Qt::Key_Space);
        ClickApply();
        ASSERT_EQ(Window().StatusText(2), kUserSettingsUpdated);
        DynamicData expected = start;
        row.expect(expected);
        test::ExpectSameRecordBytes(Stored(id), expected);
        exercised.insert(row.control);
      }
    }
  }
  EXPECT_EQ(exercised.size(), rows.size()) << "every control was clicked from some start";
}

// With no obsolete days stored (0, never), ticking "Auto obsolete" stores
// the days its box shows, and the days typed after it.
TEST_F(UserWriteBackTest, AutoObsoleteStoresTheDaysItsBoxShows) {
  DynamicData start = Stored(kOfficeUser);
  start.obsoleteDays = 0;
  ShowUser(kOfficeUser, start);
  UserFormPage& page = Page(kUserPageSettings);
  auto* box = page.Control<QAbstractButton>("ObsoleteDevice");
  auto* days = page.Control<QSpinBox>("ObsoleteDays");
  ASSERT_TRUE(box != nullptr && days != nullptr);
  EXPECT_FALSE(box->isChecked());
  QTest::keyClick(box, Qt::Key_Space);
  ASSERT_TRUE(box->isChecked() && days->isEnabled());
  const int shown = days->value();
  EXPECT_EQ(shown, kObsoleteDaysMin);
  ClickApply();
  ASSERT_EQ(Window().StatusText(2), kUserSettingsUpdated);
  EXPECT_EQ(Stored(kOfficeUser).obsoleteDays, shown);

  days->selectAll();
  QTest::keyClicks(days, "45");
  ClickApply();
  EXPECT_EQ(Stored(kOfficeUser).obsoleteDays, 45);
  QTest::keyClick(box, Qt::Key_Space);
  ClickApply();
  EXPECT_EQ(Stored(kOfficeUser).obsoleteDays, 0) << "unticked: never";
}

// A typed address without an "@" is refused on Apply as the mail server
// page refuses its sender: the reason is shown, nothing is committed, and
// the field keeps what was typed until it is corrected.
TEST_F(UserWriteBackTest, AnAddressThatIsNoneIsRefusedWithItsReasonAndKept) {
  ShowUser(kOfficeUser, Stored(kOfficeUser));
  UserFormPage& page = Page(kUserPageSettings);
  auto* address = page.Control<QLineEdit>("MailAddress");
  ASSERT_NE(address, nullptr);
  address->selectAll();
  QTest::keyClicks(address, "notanaddress");
  ClickApply();
  const std::string why =
      std::string(kMailAddressIllegalText) + ": 'notanaddress' it holds no \"@\"";
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, why);
  EXPECT_EQ(services.messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(Window().StatusText(2), why);
  EXPECT_EQ(address->text().toStdString(), "notanaddress");
  EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "nothing was committed";
  EXPECT_EQ(settings->ModelRef().NodeMailAddress(&Stored(kOfficeUser), false), "anna@office");

  address->selectAll();
  QTest::keyClicks(address, "anna.k@corp.example");
  ClickApply();
  EXPECT_EQ(Window().StatusText(2), kUserSettingsUpdated);
  std::vector<uint8_t> image;
  const std::vector<CommitRecordView> sent = Sent(image);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().head.Kind(), "Email");
  EXPECT_EQ(address->text().toStdString(), "anna.k@corp.example");
  EXPECT_EQ(settings->ModelRef().NodeMailAddress(&Stored(kOfficeUser), false), "anna.k@corp.example");
  EXPECT_EQ(services.messages.shown.size(), 1u);
}

}  // namespace
}  // namespace qv
