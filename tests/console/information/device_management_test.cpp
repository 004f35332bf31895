// The live labels of the management page, from the page's values alone.
#include "console/information/device_management.h"

#include <gtest/gtest.h>

#include "common/records/audit_information.h"
#include "console/information/device_settings.h"
#include "tests/support/audit_builder.h"

namespace qv {
namespace {

DateTime At(int year, int month, int day) { return *DateTime::FromDate(year, month, day); }

TEST(DeviceManagementLabels, WarrantyAndCurrentValueFollowTheControls) {
  const DateTime today = At(2026, 3, 20);
  DeviceSettingsForm form;
  form.purchaseDate = today;
  form.guaranteePeriod = 0;
  form.purchaseValue = 1200;
  ManagementLabels labels = ManagementLabelsOf(form, today, "EUR");
  EXPECT_EQ(labels.warranty, "n/a");
  EXPECT_FALSE(labels.warrantyBold);
  EXPECT_EQ(labels.currentValue.rfind("Current value: ", 0), 0u);
  EXPECT_EQ(labels.currentValue.substr(labels.currentValue.size() - 4), " EUR");

  form.guaranteePeriod = 12;
  labels = ManagementLabelsOf(form, today, "EUR");
  EXPECT_EQ(labels.warranty, "Yes, until 2027-03-20");
  EXPECT_TRUE(labels.warrantyBold);
  labels = ManagementLabelsOf(form, At(2027, 3, 22), "EUR");
  EXPECT_EQ(labels.warranty, "No, ended 2027-03-20");
  EXPECT_FALSE(labels.warrantyBold);

  // 100 % a year: nothing left after one calendar year; the amount field
  // does not count in percentage mode.
  form.isPercentage = true;
  form.writeOffPercentage = 100;
  form.writeOffValue = 1;
  EXPECT_FALSE(ManagementLabelsOf(form, today, "").currentValue.empty());
  EXPECT_TRUE(ManagementLabelsOf(form, At(2027, 1, 2), "").currentValue.empty());
  form.isPercentage = false;
  EXPECT_FALSE(ManagementLabelsOf(form, At(2027, 1, 2), "").currentValue.empty());
}

TEST(DeviceManagementLabels, SummaryNamesTheAuditedMachine) {
  EXPECT_EQ(ManagementSummaryText("pc-7", nullptr), "pc-7\n\n");
  const auto audit = test::MakeAudit();
  EXPECT_EQ(ManagementSummaryText("pc-7", audit.get()), "pc-7\n\nVendor: Dell Inc.\nModel: OptiPlex 7010\nID: SN-42");
}

}  // namespace
}  // namespace qv
