// qvdiag domain-tree, domain-apply, devlist-folder, devlist-save and
// track-address over databases that ydb-create writes (domains, monitors,
// responses, daily identity history) and folders of list files, the way an
// administrator drives the domain tools without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Qvdiag;
using test::Lines;
using test::LinesOf;

class QvdiagDomainTools : public ::testing::Test {
 protected:
  // Two devices... in [default], two workgroups (ids 1 and 2), two
  // monitors (3, 4) and two responses (5, 6); with `tracking` days of
  // identity history.
  std::string Create(int tracking = 0) {
    const std::string db = (home_.Path() / "net.ydb").string();
    std::vector<std::string> args = {"ydb-create", db,          "--devices",   "3", "--users", "2",
                                     "--domains",  "2",         "--monitors",  "2", "--responses", "2"};
    if (tracking > 0) {
      args.push_back("--tracking");
      args.push_back(std::to_string(tracking));
    }
    const auto r = Qvdiag(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return db;
  }
  std::string CommitFile() const { return (home_.Path() / "net_commit.bdat").string(); }
  std::string Decoded() {
    const auto r = Qvdiag({"commit-list", CommitFile(), "--decode"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  fs::path Lists() {
    const fs::path folder = home_.Path() / "lists";
    fs::create_directories(folder);
    return folder;
  }
  void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

  test::TempHome home_;
};

TEST_F(QvdiagDomainTools, DomainTreeRowsMaskAndSelection) {
  const std::string db = Create();
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> rows;
    std::string summary;
  };
  const Case cases[] = {
      {{},
       {"depth=0 id=0x40000 flags=0x1011 caption=Default domains (2)", "depth=1 id=-1 flags=0x0000 caption=[default]",
        "depth=1 id=-2 flags=0x0000 caption=[local users]", "depth=0 id=0x10000 flags=0x1011 caption=Workgroups (2)",
        "depth=1 id=1 flags=0x0000 caption=domain1", "depth=1 id=2 flags=0x0000 caption=domain2"},
       "groupbox=Domains (4) selected=-1"},
      {{"--select", "2"}, {}, "groupbox=Domains (4) selected=2"},
      {{"--mask", "0"}, {"none"}, "groupbox=Domains (0) - Filter active selected=none"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"domain-tree", db};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = Qvdiag(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.summary);
    if (c.rows == std::vector<std::string>{"none"}) {
      EXPECT_EQ(lines.size(), 1u);
    } else if (!c.rows.empty()) {
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), c.rows);
    }
  }
  EXPECT_EQ(Qvdiag({"domain-tree", db, "--select", "70000"}).exitCode, 2);
}

TEST_F(QvdiagDomainTools, ApplyWritesBothPayloadsAndRefusalsShowTheCode) {
  const std::string db = Create();
  // ydb-create's database denies this console's writes: the refusal shows.
  auto r = Qvdiag({"domain-apply", db, "--domain", "1", "--set", "spreadMinutes=20"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LinesOf(r.out, "result="), (std::vector<std::string>{"result=-4 message=Write failure!: -4"}));
  r = Qvdiag({"domain-apply", db, "--domain", "1", "--set", "spreadMinutes=20", "--set", "suffix=x.example",
              "--allow"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "commit "), (std::vector<std::string>{"commit kind=DWG_Values n=80 result=1",
                                                                 "commit kind=DWG_Suffix n=68 result=2"}));
  const std::string decoded = Decoded();
  EXPECT_NE(decoded.find("spreadMinutes=20"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("kind=DWG_Suffix"), std::string::npos) << decoded;
}

TEST_F(QvdiagDomainTools, ApplyUsageErrors) {
  const std::string db = Create();
  const std::vector<std::vector<std::string>> cases = {
      {"domain-apply", db, "--domain", "1", "--set", "bogus=1", "--allow"},
      {"domain-apply", db, "--domain", "1", "--delete", "--merge", "2"},
      {"domain-apply", db, "--domain", "1", "--pairs", "3:5"},
  };
  for (const auto& args : cases) EXPECT_EQ(Qvdiag(args).exitCode, 2) << args[4];
  // A domain the database does not have.
  EXPECT_EQ(Qvdiag({"domain-apply", db, "--domain", "9", "--delete", "--allow"}).exitCode, 1);
}

TEST_F(QvdiagDomainTools, DeleteRefusesTheDefaultsAndMergeWritesItsRecord) {
  const std::string db = Create();
  for (const char* id : {"-1", "-2"}) {
    const auto r = Qvdiag({"domain-apply", db, "--domain", id, "--delete", "--allow"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LinesOf(r.out, "result="),
              (std::vector<std::string>{"result=-1 message=The domain could not be deleted%0A%0AThe default domains "
                                        "hold every device and user that no other domain holds; they cannot be "
                                        "deleted."}));
  }
  EXPECT_FALSE(fs::exists(CommitFile()) && Decoded().find("kind=DWG_Values") != std::string::npos);
  auto r = Qvdiag({"domain-apply", db, "--domain", "2", "--delete", "--allow"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "commit "), (std::vector<std::string>{"commit kind=DWG_Values n=80 result=1"}));
  r = Qvdiag({"domain-apply", db, "--domain", "1", "--merge", "2", "--allow"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "commit "), (std::vector<std::string>{"commit kind=Merge n=12 result=1"}));
  const std::string decoded = Decoded();
  EXPECT_NE(decoded.find("keptId=1"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("mergedId=2"), std::string::npos) << decoded;
}

TEST_F(QvdiagDomainTools, AssignmentKeepsTheChosenIdsAndCommitsThePairings) {
  const std::string db = Create();
  const auto r = Qvdiag({"domain-apply", db, "--domain", "1", "--monitors", "3,4", "--responses", "5",
                         "--pairs", "3:5,4:6", "--allow"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> commits = LinesOf(r.out, "commit ");
  ASSERT_GE(commits.size(), 2u);
  EXPECT_EQ(commits[0], "commit kind=DWG_Monitor n=68 result=1");
  const std::string decoded = Decoded();
  EXPECT_NE(decoded.find("monitorIds=3,4"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("responseIds=5"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("kind=MonResPair"), std::string::npos) << decoded;
}

TEST_F(QvdiagDomainTools, DeviceListFolderLogsEveryFileAndMatchesTheDatabase) {
  const std::string db = Create();
  const fs::path lists = Lists();
  auto r = Qvdiag({"devlist-save", lists.string(), "--name", "Lab", "--domain", "labs", "--type", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "saved=Lab_QV.xml\n");
  const std::string text = "[Quorvantis device List] = t\r\n?device1 = one\r\n?nothere = two\r\n";
  Write(lists / "qv2_pc_mixed.txt", text);
  fs::copy_file(lists / "Lab_QV.xml", lists / "Other_qV.XmL");  // the XML kind ignores case
  Write(lists / "QV2_PC_upper.TXT", text);  // found, but not read as a text list (its kind is by exact prefix)
  Write(lists / "broken_QV.xml", "<not xml");
  std::string wide = "\xff\xfe";  // UTF-16LE with its byte order mark
  for (const char c : text) wide += std::string{c, '\0'};
  Write(lists / "qv2_net_wide.txt", wide);
  Write(lists / "notes.txt", text);
  r = Qvdiag({"devlist-folder", lists.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "lists="), (std::vector<std::string>{"lists=4 legacy=2"}));
  EXPECT_EQ(LinesOf(r.out, "log="),
            (std::vector<std::string>{"log=+Lab_QV.xml", "log=+Other_qV.XmL", "log=-broken_QV.xml",
                                      "log=+qv2_net_wide.txt", "log=-QV2_PC_upper.TXT", "log=+qv2_pc_mixed.txt"}));
  EXPECT_EQ(LinesOf(r.out, "list "),
            (std::vector<std::string>{"list caption={labs} file=Lab_QV.xml kind=xml",
                                      "list caption={labs} file=Other_qV.XmL kind=xml",
                                      "list caption={net_wide} file=qv2_net_wide.txt kind=network",
                                      "list caption={pc_mixed} file=qv2_pc_mixed.txt kind=computer"}));
  EXPECT_TRUE(LinesOf(r.out, "entry ").empty());
  r = Qvdiag({"devlist-folder", lists.string(), "--db", db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> entries = LinesOf(r.out, "entry ");
  // The UTF-16 list is listed (its load reads no entries, which is no
  // failure) but shows none.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].rfind("entry name=device1 domain=[default] flags=0x0100 condition=Added ", 0), 0u)
      << entries[0];
  EXPECT_EQ(entries[1],
            "entry name=nothere domain= flags=0x0000 condition=Note: The device will not be added to the database "
            "before it's found");
  r = Qvdiag({"devlist-folder", (lists / "missing").string()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "lists=0 legacy=0\n");
}

TEST_F(QvdiagDomainTools, DeviceListSaveChecks) {
  const fs::path lists = Lists();
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    std::string out;
  };
  const std::string name62(62, 'n');
  const Case cases[] = {
      {{"--name", "Lab", "--domain", "labs", "--type", "1"}, 0, "saved=Lab_QV.xml"},
      {{"--name", "old", "--domain", "oldies", "--computer"}, 0, "saved=qv2_pc_old.txt"},
      {{"--name", "long", "--domain", name62, "--type", "1"}, 0, "saved=long_QV.xml"},
      {{"--name", "short", "--domain", "abc", "--type", "1"}, 1, "error=Please specify a valid Domain name"},
      {{"--name", "toolong", "--domain", name62 + "n", "--type", "1"}, 1, "error=Please specify a valid Domain name"},
      {{"--name", "", "--domain", "abcd", "--type", "1"}, 1, "error=Please specify a List name"},
      {{"--name", "../x", "--domain", "abcd", "--type", "1"}, 1, "error=Please specify a List name"},
      {{"--name", "a\\b", "--domain", "abcd", "--type", "1"}, 1, "error=Please specify a List name"},
      {{"--name", "notype", "--domain", "abcd"}, 1, "error=Please specify a default device type"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"devlist-save", lists.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = Qvdiag(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.out << r.err;
    EXPECT_EQ(r.out, c.out + "\n");
  }
  EXPECT_FALSE(fs::exists(lists.parent_path() / "x_QV.xml"));
  EXPECT_EQ(Qvdiag({"devlist-save", lists.string(), "--name", "a", "--domain", "abcd", "--network", "--computer"})
                .exitCode,
            2);
}

TEST_F(QvdiagDomainTools, TrackAddressWalksTheIdentityChains) {
  // Device i (1-3) held 10.1.k.i on day k of two days and holds 10.1.2.i;
  // each is an online computer (image 59, as the window shows it).
  const std::string db = Create(2);
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> rows;
    std::string status;
  };
  const Case cases[] = {
      {{"10.1.1.2", "--ip", "--no-audit"},
       {"address=10.1.1.2 devices=1", "device id=4 name=device2 flags=0x0100 image=59"},
       "status=1 devices returned a positive match total=1"},
      {{"10.1.*.3", "--ip", "--no-audit"},
       {"address=10.1.2.3 devices=1", "device id=5 name=device3 flags=0x0100 image=59", "address=10.1.1.3 devices=1",
        "device id=5 name=device3 flags=0x0100 image=59", "address=10.1.0.3 devices=1",
        "device id=5 name=device3 flags=0x0100 image=59"},
       "status=3 devices returned a positive match total=3"},
      {{"10.9.*.*", "--ip"}, {}, "status=Nothing found total=0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"track-address", db};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--from", "2000-01-01"});
    const auto r = Qvdiag(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.status) << c.options[0];
    lines.pop_back();
    EXPECT_EQ(lines, c.rows) << c.options[0];
  }
  // Texts that are no address: the error and exit 1; usage errors exit 2.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"10.1.2.300", "--ip"}, "error='IP Address' is not correct"},
      {{"zz:zz", "--mac"}, "error='MAC Address' is not correct"},
  };
  for (const auto& [options, error] : bad) {
    std::vector<std::string> args = {"track-address", db};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--from", "2000-01-01"});
    const auto r = Qvdiag(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, error + "\n");
  }
  EXPECT_EQ(Qvdiag({"track-address", db, "10.1.1.2", "--from", "2000-01-01"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"track-address", db, "10.1.1.2", "--ip", "--from", "yesterday"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
