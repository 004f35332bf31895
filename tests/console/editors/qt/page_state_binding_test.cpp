// The pages' widget binding: what a page stores is what the next page
// loaded shows, spin and date edits included.
#include "console/editors/qt/page_state_binding.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QSpinBox>
#include <QWidget>

#include <set>
#include <string>

#include "console/editors/monitor_pages.h"

namespace qv {
namespace {

// The line edits inside spin, date and combo boxes are no values of their
// own: stored under their internal name, the last spin box's text came
// back into every spin box of the next page (a port shown as 1, a length
// as the occurrence count) and was saved from there.
TEST(PageStateBinding, ASpinBoxOfOnePageDoesNotLeakIntoTheNextPage) {
  QWidget trigger;
  Spin(&trigger, "Occurrences", 1, 99)->setValue(3);
  auto* when = new QDateEdit(&trigger);
  when->setObjectName(QStringLiteral("When"));
  auto* kind = new QComboBox(&trigger);
  kind->setObjectName(QStringLiteral("Kind"));
  kind->setEditable(true);
  kind->setEditText(QStringLiteral("port"));
  PageState state;
  StorePageState(trigger, state);
  std::set<std::string> names;
  for (const auto& [name, value] : state.Values()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"Kind", "Occurrences", "When"}));

  QWidget process;
  QSpinBox* length = Spin(&process, "Length", 0, 65535);
  QSpinBox* port = Spin(&process, "Port", 1, 65535);
  state.SetInt("Length", 512);
  state.SetInt("Port", 25);
  LoadPageState(process, state);
  EXPECT_EQ(length->value(), 512);
  EXPECT_EQ(port->value(), 25);
  StorePageState(process, state);
  EXPECT_EQ(state.Int("Length"), 512);
  EXPECT_EQ(state.Int("Port"), 25);
}

}  // namespace
}  // namespace qv
