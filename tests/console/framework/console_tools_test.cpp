#include "console/framework/console_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(ConsoleToolsTest, HostNamesAndAddresses) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"Server01", true},      {"srv-01.corp.example", true}, {"10.0.0.1", true},  {"my_host", true},
      {"[fe80::1]", true},     {"[2001:db8::a:b]", true},     {"", false},         {"-admin", false},
      {"/v:evil", false},      {"srv 01", false},             {"srv;rm", false},   {"a/b", false},
      {"[fe80::1", false},     {"[]", false},                 {"[zz::1]", false},  {"srv\n", false},
      {"+srv", false},         {"host$", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHostNameOrAddress(c.text), c.accepted) << c.text;
}

TEST(ConsoleToolsTest, WebAddressesOpenOnlyForWebAndMail) {
  for (const char* good : {"http://example.com/", "HTTPS://example.com/news", "mailto:admin@example.com"}) {
    EXPECT_TRUE(IsOpenableWebAddress(good)) << good;
  }
  for (const char* bad : {"file:///etc/passwd", "/usr/bin/xterm", "smb://host/c$", "javascript:alert(1)",
                          "http:", "mailto:", "ftp://example.com", "", "https:example.com"}) {
    EXPECT_FALSE(IsOpenableWebAddress(bad)) << bad;
  }
}

TEST(ConsoleToolsTest, MailAddressIsPercentEncoded) {
  EXPECT_EQ(MailtoAddress("anna.b@corp.example"), "mailto:anna.b@corp.example");
  EXPECT_EQ(MailtoAddress(""), "mailto:");
  // A directory text cannot add a subject, recipients or an attachment.
  EXPECT_EQ(MailtoAddress("a@b?attach=/etc/passwd&cc=x@y"), "mailto:a@b%3Fattach%3D%2Fetc%2Fpasswd%26cc%3Dx@y");
  EXPECT_EQ(MailtoAddress("a@b\r\nBcc: c@d %"), "mailto:a@b%0D%0ABcc%3A%20c@d%20%25");
}

TEST(ConsoleToolsTest, AdminShareAddressChecksHostAndLetter) {
  EXPECT_EQ(AdminShareAddress("Server01", 'C'), "smb://Server01/C$");
  EXPECT_EQ(AdminShareAddress("[fe80::1]", 'd'), "smb://[fe80::1]/d$");
  EXPECT_FALSE(AdminShareAddress("evil/../x", 'C'));
  EXPECT_FALSE(AdminShareAddress("Server01", '/'));
  EXPECT_FALSE(AdminShareAddress("", 'C'));
}

TEST(ConsoleToolsTest, CommandsAreDefaultsOrTheAdministratorsValues) {
  const ToolValues none;
  EXPECT_EQ(ToolCommandFor(40, none)->program, "x-terminal-emulator");
  EXPECT_FALSE(ToolCommandFor(41, none));
  EXPECT_FALSE(ToolCommandFor(46, none));

  const auto session = RemoteDesktopCommand(kRemoteSessionTool, "Server01", none);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->program, "xfreerdp");
  EXPECT_EQ(session->arguments, std::vector<std::string>{"/v:Server01"});
  const auto console = RemoteDesktopCommand(kRemoteConsoleTool, "10.0.0.5", none);
  EXPECT_EQ(console->arguments, (std::vector<std::string>{"/v:10.0.0.5", "/admin"}));

  const ToolValues configured = {{49, {"remmina", "-c", "rdp://{target}", "{target}"}}, {41, {"virt-manager"}},
                                 {47, {""}}};
  const auto own = RemoteDesktopCommand(kRemoteSessionTool, "h", configured);
  EXPECT_EQ(own->program, "remmina");
  EXPECT_EQ(own->arguments, (std::vector<std::string>{"-c", "rdp://h", "h"}));
  EXPECT_EQ(ToolCommandFor(41, configured)->program, "virt-manager");
  EXPECT_FALSE(ToolCommandFor(47, configured));  // an empty program is no command
}

TEST(ConsoleToolsTest, MenuShowsFoundProgramsAndHeadingsWithShownItems) {
  const ToolValues configured = {{41, {"virt-manager"}}, {45, {"missing-tool"}}};
  const std::set<std::string> installed = {"x-terminal-emulator", "virt-manager"};
  const auto menu = ExternalToolMenu(configured, [&](const std::string& p) { return installed.count(p) > 0; });
  std::vector<std::string> shown;
  for (const ToolMenuItem& item : menu) {
    if (item.shown) shown.push_back(item.caption);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"--- Command line ---", "Prompt", "--- Management ---",
                                             "Computer Management"}));
  // Every tool of the menu appears, shown or not.
  std::vector<int32_t> tags;
  for (const ToolMenuItem& item : menu) {
    if (item.tag != 0) tags.push_back(item.tag);
  }
  EXPECT_EQ(tags, (std::vector<int32_t>{40, 45, 46, 41, 47, 48, 43, 49, 50}));
}

TEST(ConsoleToolsTest, ProgramLookupNeedsAnExecutableFile) {
  test::TempHome home;
  const std::filesystem::path folder = home.Path();
  const std::filesystem::path tool = folder / "tool";
  std::ofstream(tool) << "#!/bin/sh\n";
  EXPECT_FALSE(ProgramOnPath(tool.string()));
  std::filesystem::permissions(tool, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  EXPECT_TRUE(ProgramOnPath(tool.string()));
  EXPECT_TRUE(ProgramOnPath("sh"));
  EXPECT_FALSE(ProgramOnPath("no-such-program-here"));
  EXPECT_FALSE(ProgramOnPath(folder.string()));  // a folder is no program
  EXPECT_FALSE(ProgramOnPath(""));
}

}  // namespace
}  // namespace qv
