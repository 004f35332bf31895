#include "console/tools/ping_scan_results.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "common/records/port_mappings.h"
#include "console/framework/row_tree.h"

namespace qv {
namespace {

constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, first octet lowest

// A ping job's result row: a reply of `ms` milliseconds, or a time-out.
std::vector<uint32_t> PingWords(bool reply, uint32_t ms, uint32_t address = kLoopback) {
  return {reply ? (ms << 16) + 2 : 1u, address, 0xFFFFFFFFu, 0, 0, 0};
}

class PingScanResultsTest : public ::testing::Test {
 protected:
  void StartPing(const std::vector<std::string>& targets) {
    job.Targets = targets;
    job.ProbeList = PingProbeList(1000, 255, 32);
    results.Start(true, targets, job.ProbeList, nullptr);
  }
  // One pass: every target's words, then a poll.
  void Pass(int pass, const std::vector<std::vector<uint32_t>>& rows) {
    job.Results.clear();
    for (const auto& row : rows) job.Results.insert(job.Results.end(), row.begin(), row.end());
    job.LastChange = DateTime(1000.0 + pass);
    job.JobStatus = kJobFinished;
    results.ShowResults(job, pass, DateTime(45000.0 + pass / 86400.0 * 3));
  }
  // Every row as "depth icon value caption|texts".
  std::vector<std::string> Rows() {
    RowTree tree;
    results.Render(tree);
    std::vector<std::string> rows;
    for (TreeRowTree::RowId id : tree.AllRows()) {
      const TreeRowRecord& r = *tree.Row(id);
      std::string line = std::to_string(tree.Level(id)) + " " + std::to_string(r.imageIndex) + " " +
                         std::to_string(r.id) + " " + r.caption;
      if (r.strings) {
        for (size_t i = 0; i < r.strings->size(); ++i) line += (i == 0 ? "" : "|") + (*r.strings)[i];
      }
      rows.push_back(line);
    }
    return rows;
  }

  BatchQuery job;
  PingScanResults results;
};

TEST_F(PingScanResultsTest, StatisticsFromPassTwoArchiveFromPassFour) {
  StartPing({"pc-1"});
  Pass(1, {PingWords(true, 10)});
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Rows()[1].substr(0, 23), "1 8 0 127.0.0.1|10ms|IP");
  Pass(2, {PingWords(false, 0)});
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  // The average is over the replies: one reply of 10 ms and a time-out read
  // 10 ms, not 5.
  EXPECT_EQ(rows[1], "1 6 1 2 requests. Average: 10 ms. Success rate: 50.00 %");
  EXPECT_EQ(rows[2].substr(0, 32), "1 9 65536 127.0.0.1|Timeout|IPv4");
  Pass(3, {PingWords(true, 20)});
  Pass(4, {PingWords(true, 30)});
  rows = Rows();
  // Statistics, the three newest passes, the archive with the first one.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1], "1 6 1 4 requests. Average: 20 ms. Success rate: 75.00 %");
  EXPECT_EQ(rows[2].substr(0, 22), "1 8 0 127.0.0.1|30ms|I");
  EXPECT_EQ(rows[5], "1 21 0 Archive");
  EXPECT_EQ(rows[6].substr(0, 22), "2 8 0 127.0.0.1|10ms|I");
  Pass(5, {PingWords(true, 40)});
  EXPECT_EQ(Rows()[1], "1 6 1 5 requests. Average: 25 ms. Success rate: 80.00 %");
  EXPECT_EQ(Rows().size(), 8u);
}

TEST_F(PingScanResultsTest, AddressForms) {
  StartPing({"v4", "unresolved", "v6"});
  std::vector<uint32_t> v6 = {(3u << 16) + 2, 0, 0x20010db8, 0, 0, 1};
  Pass(1, {PingWords(true, 5), PingWords(false, 0, 0xFFFFFFFFu), v6});
  const auto rows = Rows();
  EXPECT_NE(rows[1].find("|IPv4|"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[3].substr(0, 27), "1 9 65536 ---|Timeout|<n/a>");
  EXPECT_EQ(rows[5].substr(0, 27), "1 8 0 2001:db8::1|3ms|IPv6|");
}

// A name that did not resolve: the device takes the failure icon (never
// the done icon) and one row saying why, in a ping run and in a scan, with
// no time-outs, average or port failures for probes never sent; the
// passes and ports still count as failed for a monitor test's event.
TEST_F(PingScanResultsTest, ANameThatDidNotResolveShowsOneRowWithItsReason) {
  const std::string reason = "could not resolve nohost: Name or service not known";
  StartPing({"nohost", "pc-1"});
  job.ResultTexts = {reason, std::nullopt};
  for (int pass = 1; pass <= 3; ++pass) Pass(pass, {PingWords(false, 0, 0), PingWords(true, 4)});
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], "0 5 3 nohost");
  EXPECT_EQ(rows[1], "1 5 0 " + reason);
  EXPECT_EQ(rows[2], "0 4 3 pc-1");
  EXPECT_EQ(rows[3], "1 6 0 3 requests. Average: 4 ms. Success rate: 100.00 %");
  for (const std::string& row : rows) EXPECT_EQ(row.find("Timeout"), std::string::npos) << row;
  EXPECT_EQ(results.FailureWords(), (std::vector<uint32_t>(3, kPingValueFailed)));

  BatchQuery scan;
  scan.Targets = {"nohost", "127.0.0.1"};
  scan.ProbeList = PortListProbeList({80, 81});
  results.Start(false, scan.Targets, scan.ProbeList, nullptr);
  scan.Results = {(80u << 16) | 3, (81u << 16) | 3, (80u << 16) | 1, (81u << 16) | 1};
  scan.ResultTexts = {reason, std::nullopt};
  // While the job runs its texts are not read yet.
  scan.JobStatus = kJobProcessing;
  scan.LastChange = DateTime(1.0);
  results.ShowResults(scan, 1, DateTime(45000.0));
  EXPECT_EQ(Rows()[0], "0 8 0 nohost");
  scan.JobStatus = kJobFinished;
  results.ShowResults(scan, 1, DateTime(45000.0));
  rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "0 5 0 nohost");
  EXPECT_EQ(rows[1], "1 5 0 " + reason);
  EXPECT_EQ(rows[2], "0 8 0 127.0.0.1");
  EXPECT_EQ(rows[3].rfind("1 8 80 |80|Success|", 0), 0u) << rows[3];
  EXPECT_EQ(results.FailureWords(), (std::vector<uint32_t>{0x10000 | 80, 0x10000 | 81}));
}

TEST_F(PingScanResultsTest, APassIsShownOncePerDeviceAndMissingWordsWait) {
  StartPing({"pc-1", "pc-2"});
  job.Results.assign(12, 0);  // nothing yet
  job.LastChange = DateTime(1.0);
  job.JobStatus = kJobProcessing;
  EXPECT_TRUE(results.ShowResults(job, 1, DateTime(2.0)));
  EXPECT_FALSE(results.ShowResults(job, 1, DateTime(2.0)));  // LastChange did not move
  EXPECT_EQ(Rows().size(), 2u);
  Pass(1, {PingWords(true, 1), PingWords(true, 2)});
  Pass(1, {PingWords(true, 1), PingWords(true, 2)});
  EXPECT_EQ(Rows().size(), 4u);
  EXPECT_TRUE(results.AnyReply());
}

TEST_F(PingScanResultsTest, EveryPassKeepsItsOwnTime) {
  StartPing({"a", "b"});
  job.Results = PingWords(true, 1);
  auto b = PingWords(true, 2);
  job.Results.insert(job.Results.end(), b.begin(), b.end());
  job.JobStatus = kJobFinished;
  job.LastChange = DateTime(1.0);
  results.ShowResults(job, 1, DateTime(45000.5));
  job.LastChange = DateTime(2.0);
  results.ShowResults(job, 2, DateTime(45000.75));
  for (const auto& device : results.Devices()) {
    ASSERT_EQ(device.passes.size(), 2u);
    EXPECT_EQ(device.passes[0].time, DateTime(45000.75));
    EXPECT_EQ(device.passes[1].time, DateTime(45000.5));
  }
}

TEST_F(PingScanResultsTest, PortRowsSuccessFailureAndNotScanned) {
  PortItems labels;
  labels.AddPortItem(80, "http");
  job.Targets = {"pc-1"};
  job.ProbeList = PortRangeProbeList(82, 80);  // swapped: 80..82
  ASSERT_EQ(job.ProbeList, (std::vector<uint32_t>{3, 80, 81, 82}));
  results.Start(false, job.Targets, job.ProbeList, &labels);
  EXPECT_EQ(Rows()[1], "1 4 80 80");
  job.Results = {(80u << 16) | 1, (81u << 16) | 3, 0};
  job.LastChange = DateTime(1.0);
  job.JobStatus = kJobProcessing;
  results.ShowResults(job, 1, DateTime(45000.0));
  auto rows = Rows();
  EXPECT_EQ(rows[1].substr(0, 30), "1 8 80 |http [80]|Success|2023");
  EXPECT_EQ(rows[2].substr(0, 25), "1 9 65617 |81|Failure|202");
  EXPECT_EQ(rows[3], "1 4 82 82");
  EXPECT_EQ(rows[0].substr(0, 4), "0 4 ");
  // The job ends (an abort): the port without a word is not scanned.
  job.JobStatus = kJobFinished;
  results.ShowResults(job, 1, DateTime(45000.0));
  rows = Rows();
  EXPECT_EQ(rows[3], "1 5 131154 |82|- Not scanned -");
  EXPECT_EQ(rows[0].substr(0, 4), "0 8 ");
  EXPECT_EQ(results.FailureWords(), (std::vector<uint32_t>{0x10000 | 81, 0x20000 | 82}));
}

// Ports answered in different polls keep the time of their own poll, also
// past rows without a time; the names come from the port table as it was
// when the run started.
TEST_F(PingScanResultsTest, PortRowsKeepTheirPollsTimeAndTheTableNames) {
  auto labels = std::make_unique<PortItems>();
  PortMappings table(kPortMapTcpPorts);
  table.Add({22, "ssh", false, false}, false);
  table.Add({8080, "Intranet proxy", false, false}, false);
  labels->AddTable(&table);
  job.Targets = {"pc-1", "pc-2"};
  job.ProbeList = PortListProbeList({22, 25, 8080});
  results.Start(false, job.Targets, job.ProbeList, labels.get());
  labels.reset();  // read at the start only
  const DateTime first(45000.25);   // 06:00:00
  const DateTime second(45000.5);   // 12:00:00
  job.JobStatus = kJobProcessing;
  job.Results = {(22u << 16) | 1, 0, 0, (22u << 16) | 3, 0, 0};
  job.LastChange = DateTime(1.0);
  results.ShowResults(job, 1, first);
  job.Results = {(22u << 16) | 1, 0, (8080u << 16) | 1, (22u << 16) | 3, (25u << 16) | 1, (8080u << 16) | 3};
  job.LastChange = DateTime(2.0);
  job.JobStatus = kJobFinished;  // pc-1's port 25 was never answered
  results.ShowResults(job, 1, second);
  const std::string t1 = PingScanTimeText(first);
  const std::string t2 = PingScanTimeText(second);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "0 8 0 pc-1",
                        "1 8 22 |ssh [22]|Success|" + t1,
                        "1 5 131097 |25|- Not scanned -",
                        "1 8 8080 |Intranet proxy [8080]|Success|" + t2,
                        "0 8 0 pc-2",
                        "1 9 65558 |ssh [22]|Failure|" + t1,
                        "1 8 25 |25|Success|" + t2,
                        "1 9 73616 |Intranet proxy [8080]|Failure|" + t2,
                    }));
}

TEST(PortTestTargets, RangeFilterTargetAndPorts) {
  MonitorImage monitor{};
  EXPECT_EQ(PortTestFilter(monitor, ""), ".") << "no range, no target: this workstation";
  // 300 addresses, 10.0.0.0 on: the first and the 256th are excluded. Only
  // 256 addresses have a flag byte; the port slots behind the flags (443's
  // low byte is odd) never exclude the addresses past them.
  monitor.ports.firstAddress = 0x0A000000;
  monitor.ports.lastAddress = 0x0A000000 + 299;
  monitor.ports.rangeFlags[0] = 1;
  monitor.ports.rangeFlags[255] = 1;
  monitor.ports.ports[0] = 443;
  monitor.ports.portOptions[0] = 1;
  monitor.ports.ports[1] = 0;
  monitor.ports.portOptions[1] = 1;  // a checked empty slot ends the list
  monitor.ports.ports[2] = 80;
  monitor.ports.portOptions[2] = 1;
  const std::string filter = PortTestFilter(monitor, "");
  std::vector<std::string> addresses;
  for (size_t start = 0; start <= filter.size();) {
    const size_t comma = std::min(filter.find(',', start), filter.size());
    addresses.push_back(filter.substr(start, comma - start));
    start = comma + 1;
  }
  ASSERT_EQ(addresses.size(), 298u);
  EXPECT_EQ(addresses.front(), "10.0.0.1");
  EXPECT_EQ(addresses[253], "10.0.0.254");
  EXPECT_EQ(addresses[254], "10.0.1.0");
  EXPECT_EQ(addresses.back(), "10.0.1.43");
  EXPECT_EQ(PortTestFilter(monitor, "pc-01"), "pc-01") << "the editor's target wins";
  EXPECT_EQ(PortTestPorts(monitor), (std::vector<uint32_t>{443}));
  monitor.ports.portOptions[0] = 0;
  EXPECT_TRUE(PortTestPorts(monitor).empty()) << "no checked port: the test pings";
}

TEST(PingScanProbeLists, Shapes) {
  EXPECT_EQ(PingProbeList(1000, 255, 32), (std::vector<uint32_t>{6, 0x1FFFF, 1000, 255, 32}));
  EXPECT_TRUE(PortListProbeList({}).empty());
  EXPECT_EQ(PortListProbeList({22, 80}), (std::vector<uint32_t>{2, 22, 80}));
  EXPECT_EQ(PortRangeProbeList(80, 80), (std::vector<uint32_t>{1, 80}));
  // Port 0 is no port to connect to: a range reaching it is refused, in
  // either order; so is one past 65535.
  EXPECT_TRUE(PortRangeProbeList(0, 5).empty());
  EXPECT_TRUE(PortRangeProbeList(5, 0).empty());
  EXPECT_TRUE(PortRangeProbeList(65535, 65536).empty());
  EXPECT_EQ(PortRangeProbeList(1, 2), (std::vector<uint32_t>{2, 1, 2}));
  // The window's words for a range it refuses.
  EXPECT_EQ(PortRangeRefusal(0, 80), "Port 0 is no port to connect to: a range starts at port 1");
  EXPECT_EQ(PortRangeRefusal(80, 0), PortRangeRefusal(0, 80));
  EXPECT_EQ(PortRangeRefusal(1, 65535), "");
  EXPECT_EQ(PingScanTimeText(DateTime(0)), "1899-12-30, 00:00:00");
}

TEST(PortItemsTest, NamesNumbersAndChecks) {
  PortItems items;
  items.AddPortItem(8080, "");
  items.AddPortItem(80, "http");
  items.AddPortItem(8080, "proxy");
  items.AddPortItem(80, "");  // an empty name keeps the old one
  EXPECT_EQ(items.PortLabel(80), "http [80]");
  EXPECT_EQ(items.PortLabel(8080), "proxy [8080]");
  EXPECT_EQ(items.PortLabel(22), "22");
  items.CheckPort(8080);
  items.CheckPort(443);  // a monitor's port the list lacked
  EXPECT_EQ(items.CheckedPorts(), (std::vector<uint32_t>{443, 8080}));
  ASSERT_EQ(items.Items().size(), 3u);
}

}  // namespace
}  // namespace qv
