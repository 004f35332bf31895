#include "platform/syslog_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/syslog_receiver.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(SyslogWriter, SendsOneDatagramALineInTheLocalForm) {
  test::TempFolder folder;
  test::SyslogReceiver receiver(folder.Path());
  SyslogWriter writer("mosswick", receiver.Path());
  EXPECT_TRUE(writer.Write(SyslogSeverity::kError, "first\nline"));
  EXPECT_TRUE(writer.Write(SyslogSeverity::kInfo, std::string(3000, 'x')));
  const auto lines = receiver.Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string head = "mosswick[" + std::to_string(getpid()) + "]: ";
  EXPECT_EQ(lines[0], "<27>" + head + "first line");  // daemon (3) * 8 + error (3); control characters as blanks
  EXPECT_EQ(lines[1], "<30>" + head + std::string(1900, 'x'));
}

TEST(SyslogWriter, TheEnvironmentNamesTheSocketAndAMissingOneLosesTheLine) {
  test::TempFolder folder;
  const std::string missing = (folder.Path() / "none.sock").string();
  setenv("QUORVANTIS_SYSLOG_SOCKET", missing.c_str(), 1);
  SyslogWriter writer("mosswick");
  unsetenv("QUORVANTIS_SYSLOG_SOCKET");
  EXPECT_EQ(writer.SocketPath(), missing);
  EXPECT_FALSE(writer.Write(SyslogSeverity::kNotice, "lost"));
  EXPECT_EQ(SyslogWriter("x").SocketPath(), "/dev/log");
}

}  // namespace
}  // namespace qv
