// The counter dialog: only "Ok" accepts (Cancel, Esc and Enter in the
// number field cancel), the default button restores the caller's value, and
// a value of 1000 shows whole and can be typed and reached.
#include "console/tools/qt/counter_dialog.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

namespace qv {
namespace {

// Runs the dialog modally and acts on it once its loop runs.
int RunWith(TCounterDialog& dialog, const std::function<void()>& act) {
  QTimer::singleShot(0, &dialog, act);
  return dialog.exec();
}

TEST(CounterDialog, OnlyOkAccepts) {
  TCounterDialog dialog;
  dialog.SetNumberMode(5, 1, 1000, "Select the number of remembered items", "Items", false);
  EXPECT_EQ(dialog.windowTitle(), "Select the number of remembered items");
  EXPECT_TRUE(dialog.DefaultButton().isHidden());
  const struct {
    const char* what;
    std::function<void()> act;
    int result;
  } cases[] = {
      {"Cancel", [&] { dialog.CancelButton().click(); }, QDialog::Rejected},
      {"Esc", [&] { QTest::keyClick(&dialog.SelectValue(), Qt::Key_Escape); }, QDialog::Rejected},
      {"Enter", [&] { QTest::keyClick(&dialog.SelectValue(), Qt::Key_Return); }, QDialog::Rejected},
      {"Ok", [&] { dialog.OkButton().click(); }, QDialog::Accepted},
  };
  for (const auto& c : cases) EXPECT_EQ(RunWith(dialog, c.act), c.result) << c.what;
  EXPECT_EQ(dialog.Value(), 5);
}

TEST(CounterDialog, DefaultButtonRestoresTheCallersValue) {
  TCounterDialog dialog;
  dialog.SetNumberMode(40, 1, 100, "Counter", "", true);
  EXPECT_FALSE(dialog.DefaultButton().isHidden());
  dialog.SelectValue().setValue(7);
  dialog.DefaultButton().click();
  EXPECT_EQ(dialog.Value(), 40);
}

TEST(CounterDialog, ThousandShowsWholeAndEveryValueIsReachable) {
  TCounterDialog dialog;
  dialog.SetNumberMode(1000, 1, 1000, "Counter", "", false);
  EXPECT_EQ(dialog.SelectValue().text(), "1000");
  dialog.SelectValue().stepDown();
  EXPECT_EQ(dialog.Value(), 999);
  dialog.SelectValue().stepBy(2);
  EXPECT_EQ(dialog.Value(), 1000) << "the top of the range holds";
  dialog.SelectValue().selectAll();
  QTest::keyClicks(&dialog.SelectValue(), QStringLiteral("750"));
  EXPECT_EQ(dialog.Value(), 750) << "three digits can be typed";
  dialog.SelectValue().setValue(1);
  dialog.SelectValue().stepDown();
  EXPECT_EQ(dialog.Value(), 1);
  // A value given outside the range is held to it.
  dialog.SetNumberMode(5000, 1, 1000, "Counter", "", false);
  EXPECT_EQ(dialog.Value(), 1000);
}

}  // namespace
}  // namespace qv
