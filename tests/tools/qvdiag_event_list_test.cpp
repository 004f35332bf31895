#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagEventList, ListsTheFeedInEachOrder) {
  test::TempHome home;
  const auto path = (home.Path() / "q.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "3", "--users", "2", "--history", "4"}).exitCode, 0);

  auto r = Qvdiag({"event-list", path, "--order", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "total"), "4") << r.out;
  EXPECT_EQ(Field(r.out, "shown"), "4");
  EXPECT_NE(r.out.find("status=4 items. 4 shown\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("head= row=Information, "), std::string::npos) << r.out;
  // Each row prints its three columns: type, device and the entry's text.
  const size_t row = r.out.find("row=");
  ASSERT_NE(row, std::string::npos);
  const std::string line = r.out.substr(row, r.out.find('\n', row) - row);
  const size_t bar = line.find('|');
  ASSERT_NE(bar, std::string::npos) << line;
  EXPECT_EQ(line.substr(line.find('|', bar + 1) + 1).rfind("Scan completed (", 0), 0u) << line;

  r = Qvdiag({"event-list", path, "--order", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("head=[None] row=Information|"), std::string::npos) << r.out;

  // Kind 1 masked out: counted, not shown, and the filter is noted.
  r = Qvdiag({"event-list", path, "--mask", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("status=4 items. 0 shown (4 not shown). Filter applied\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("row="), std::string::npos);
}

TEST(QvdiagEventList, RefusesBadArgumentsAndMissingDatabases) {
  test::TempHome home;
  EXPECT_EQ(Qvdiag({"event-list"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"event-list", "x.ydb", "--order", "4"}).exitCode, 2);
  const auto r = Qvdiag({"event-list", (home.Path() / "none.ydb").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("could not be mounted"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv
