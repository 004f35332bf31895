#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using test::Qvdiag;

fs::path Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(QvdiagNews, ReportsReleaseItemsAndPortList) {
  test::TempFolder folder;
  const fs::path news = Write(folder.Path() / "kxsoftware.xml",
                              "<KX><quorvantis><News><Date>46000</Date><Headline>Out now</Headline></News>"
                              "<VersionMajor>7</VersionMajor><VersionMinor>22</VersionMinor>"
                              "<ReleaseNotes>abc</ReleaseNotes>"
                              "<PortFile>http://127.0.0.1/p.xml<PortRelease>4</PortRelease></PortFile>"
                              "</quorvantis></KX>");
  const auto r = Qvdiag({"news", "--key", "Quor Vantis", news.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "root=KX\n"
            "key=QuorVantis release=7.22 update=1\n"
            "item_date=2025-12-09 link=\n"
            "item=Out now\n"
            "items=1\n"
            "notes_bytes=3\n"
            "portrelease=4 portfile=http://127.0.0.1/p.xml\n");

  const fs::path ports = Write(folder.Path() / "p.xml",
                               "<L><Port>8080<Name>Proxy</Name></Port><Port>25</Port><port>1<Name>x</Name></port></L>");
  const auto p = Qvdiag({"news-ports", ports.string()});
  EXPECT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(p.out, "port=8080 name=Proxy\nports=1\n");
}

TEST(QvdiagNews, BrokenFilesAndUsage) {
  test::TempFolder folder;
  const fs::path broken = Write(folder.Path() / "broken.xml", "<KX><Quorvantis>");
  const auto r = Qvdiag({"news", broken.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not well-formed XML"), std::string::npos) << r.err;
  EXPECT_EQ(Qvdiag({"news", (folder.Path() / "absent.xml").string()}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"news"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"news-ports", "a", "b"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
