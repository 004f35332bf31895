#include "console/tools/browse_results.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/connectors/snmp_entry.h"
#include "console/framework/row_tree.h"

namespace qv {
namespace {

// Adds a browse object for `target` to the job (the chain holds the last
// target first) and answers it.
WMIBrowseObject& AddObject(BatchQuery& job, const std::string& target, int32_t state) {
  auto object = std::make_unique<WMIBrowseObject>();
  object->TargetName = target;
  object->State = state;
  object->next = std::move(job.BrowseResults);
  job.BrowseResults = std::move(object);
  job.Targets.push_back(target);
  return *job.BrowseResults;
}

std::string ObjectText(const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string text = "instance of X\n{";
  for (const auto& [name, value] : properties) text += "\n\t" + name + " = " + value + ";";
  return text + "\n};";
}

std::vector<std::string> Rows(const BrowseResults& results) {
  RowTree tree;
  results.Render(tree);
  std::vector<std::string> rows;
  for (TreeRowTree::RowId id : tree.AllRows()) {
    const TreeRowRecord& r = *tree.Row(id);
    std::string line = std::to_string(tree.Level(id)) + " " + std::to_string(r.imageIndex) + " " + r.caption;
    if (r.strings) {
      for (size_t i = 0; i < r.strings->size(); ++i) line += (i == 0 ? "|" : "|") + (*r.strings)[i];
    }
    rows.push_back(line);
  }
  return rows;
}

TEST(BrowseResultsTest, WmiColumnsUniteAndCellsStayEmpty) {
  BatchQuery job;
  WMIBrowseObject& pc1 = AddObject(job, "PC1", 1);
  pc1.ResultLines = {ObjectText({{"Name", "\"C$\""}, {"Path", "\"C:\\\\\""}}),
                     ObjectText({{"Name", "\"IPC$\""}, {"Type", "3"}})};
  pc1.LoginUser = "lab\\admin";
  AddObject(job, "pc2", static_cast<int32_t>(0x80070005));  // access denied
  AddObject(job, "pc3", -2);                                // still running
  BrowseResults results;
  results.Start({"PC1", "pc2", "pc3"}, true);
  TestLines test;
  EXPECT_TRUE(results.ShowWmi(job, &test, "SELECT * FROM Win32_Share"));
  EXPECT_EQ(results.Columns(), (std::vector<std::string>{"Computer", "Name", "Path", "Type"}));
  const auto rows = Rows(results);
  ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[0], "0 8 pc1 (Login as 'lab\\admin')");
  EXPECT_EQ(rows[1], "1 0 ||C$|C:\\|");  // doubled backslashes collapse
  EXPECT_EQ(rows[2], "1 0 ||IPC$||3");
  EXPECT_EQ(rows[3], "0 5 pc2");
  EXPECT_EQ(rows[4], "1 24 Error: Access denied");
  EXPECT_EQ(rows[5], "0 4 pc3");
  EXPECT_EQ(results.SummaryText(),
            "Query done. 1 computer(s) responded with 2 item(s). 1 computer(s) failed to return data");
  // The test lines: the first responder's objects, then the error.
  ASSERT_EQ(test.size(), 3u);
  EXPECT_EQ(test[2], (std::pair<std::string, int32_t>{"Error: Access denied", static_cast<int32_t>(0x80070005)}));
  // A second look changes nothing: done rows are not read again.
  EXPECT_FALSE(results.ShowWmi(job, &test, "q"));
  EXPECT_EQ(test.size(), 3u);
}

TEST(BrowseResultsTest, WmiAnswerWithoutObjectsCountsAsRespondedWithAnEmptyRow) {
  BatchQuery job;
  AddObject(job, "pc1", 1);
  AddObject(job, "pc2", 0);  // nothing matched: never final
  BrowseResults results;
  results.Start({"pc1", "pc2"}, true);
  results.ShowWmi(job, nullptr, "");
  EXPECT_EQ(Rows(results), (std::vector<std::string>{"0 8 pc1", "1 0 |", "0 4 pc2"}));
  EXPECT_EQ(results.SummaryText(), "Query done. 1 computer(s) responded with 0 item(s). ");
}

TEST(BrowseResultsTest, SnmpValuesNestAndEmptyValuesPassTheirChildrenOn) {
  BatchQuery job;
  WMIBrowseObject& pc1 = AddObject(job, "pc1", 1);
  auto root = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.1");
  auto group = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.1.1", SNMP_Entry::kGroupFlags);
  group->index = ".0";
  auto descr = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.1.1", SNMP_Entry::kWalked);
  descr->index = ".0";
  descr->name = "sysDescr";
  descr->value = "Linux lab";
  ASSERT_TRUE(SNMP_Entry::Insert(root.get(), descr.release()));
  group.reset();
  pc1.SnmpResult = std::move(root);
  AddObject(job, "pc2", -1);
  BrowseResults results;
  results.Start({"pc1", "pc2"}, false);
  TestLines test;
  results.ShowSnmp(job, &test);
  const auto rows = Rows(results);
  ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[0], "0 8 pc1");
  // The grouping entry has no value: its value row hangs under the device.
  EXPECT_EQ(rows[1], "1 0 ||.1.3.6.1.2.1.1.1.0|sysDescr.0|Linux lab") << "the name carries the instance, as the OID does";
  EXPECT_EQ(rows[3], "1 24 Nothing found");
  EXPECT_EQ(test, (TestLines{{"[sysDescr.0]|Linux lab", 0}, {"Error: Nothing found", -1}}));
  EXPECT_EQ(results.SummaryText(),
            "Query done. 1 computer(s) responded with 1 item(s). 1 computer(s) failed to return data");
}

// A failed SNMP target says why, and names the device login that lent its
// community.
TEST(BrowseResultsTest, AFailedSnmpTargetGivesItsReasonAndItsLogin) {
  BatchQuery job;
  WMIBrowseObject& refused = AddObject(job, "router", -1);
  refused.FailText = "Timeout";
  refused.LoginUser = "Old routers";
  AddObject(job, "gone", -1).FailText = "Could not connect: Cannot resolve gone: Name or service not known";
  BrowseResults results;
  results.Start({"router", "gone"}, false);
  TestLines test;
  results.ShowSnmp(job, &test);
  EXPECT_EQ(Rows(results), (std::vector<std::string>{
                               "0 5 router (Login as 'Old routers')", "1 24 Nothing found: Timeout", "0 5 gone",
                               "1 24 Nothing found: Could not connect: Cannot resolve gone: Name or service not known"}));
  // The monitor editor's lines say why too: an agent that did not answer
  // (a wrong community gets no answer), a target that could not be reached.
  EXPECT_EQ(test, (TestLines{{"Error: The agent did not answer (time-out; an agent does not answer a wrong community)",
                              -1},
                             {"Error: Could not connect: Cannot resolve gone: Name or service not known", -1}}));
}

// An agent that answered without a value at or below the OID: the object
// does not exist there. The target failed, said as the monitor says it; the
// Test's line is the monitor's.
TEST(BrowseResultsTest, AnSnmpAnswerWithoutValuesSaysNoSuchObject) {
  BatchQuery job;
  job.QueryText = u".1.3.6.1.2.1.1.99.0";
  AddObject(job, "pc1", 1).SnmpResult = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.1.99.0");
  AddObject(job, "pc2", 1);  // no tree at all
  BrowseResults results;
  results.Start({"pc1", "pc2"}, false);
  TestLines test;
  results.ShowSnmp(job, &test);
  EXPECT_EQ(Rows(results), (std::vector<std::string>{"0 5 pc1", "1 24 No such object (.1.3.6.1.2.1.1.99.0)",
                                                     "0 5 pc2", "1 24 No such object (.1.3.6.1.2.1.1.99.0)"}));
  EXPECT_EQ(results.Responded(), 0);
  EXPECT_EQ(results.SummaryText(), "Query done. 2 computer(s) failed to return data");
  EXPECT_EQ(test, (TestLines{{"Error: No such object (.1.3.6.1.2.1.1.99.0)", 1},
                             {"Error: No such object (.1.3.6.1.2.1.1.99.0)", 1}}));
}

// A walked value of table column `column`, row `index`.
SNMP_Entry* Walked(const std::string& column, const std::string& index, const std::string& name,
                   const std::string& value) {
  auto* entry = new SNMP_Entry(".1.3.6.1.2.1.2.2.1." + column, SNMP_Entry::kWalked);
  entry->index = index;
  entry->name = name;
  entry->value = value;
  return entry;
}

// Rows of two agents' walks: an OID the agent sent twice nests under its
// first answer, a column whose OID extends another's nests under it, and a
// value-less entry adds nothing. Each device keeps its own rows.
TEST(BrowseResultsTest, SnmpWalksNestRepeatedAndExtendedOidsPerDevice) {
  BatchQuery job;
  const auto walk = [](std::vector<SNMP_Entry*> entries) {
    auto root = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.2.2");
    for (SNMP_Entry* entry : entries) {
      if (!SNMP_Entry::Insert(root.get(), entry)) delete entry;
    }
    return root;
  };
  AddObject(job, "pc1", 1).SnmpResult =
      walk({Walked("1", ".1", "ifIndex", "1"), Walked("2", ".1", "ifDescr", "lo"), Walked("1", ".1", "ifIndex", "1b"),
            Walked("10", ".1", "ifInOctets", "100"), Walked("1", ".2", "ifIndex", "2"),
            Walked("3", ".2", "ifType", "")});
  AddObject(job, "pc2", 1).SnmpResult = walk({Walked("2", ".7", "ifDescr", "eth0")});
  BrowseResults results;
  results.Start({"pc1", "pc2"}, false);
  TestLines test;
  results.ShowSnmp(job, &test);
  // The agent's order, where the nesting lets it stand: the walk tree holds
  // each list newest first.
  EXPECT_EQ(Rows(results), (std::vector<std::string>{
                               "0 8 pc1",
                               "1 0 ||.1.3.6.1.2.1.2.2.1.1.1|ifIndex.1|1",
                               "2 0 ||.1.3.6.1.2.1.2.2.1.1.1|ifIndex.1|1b",
                               "3 0 ||.1.3.6.1.2.1.2.2.1.10.1|ifInOctets.1|100",
                               "1 0 ||.1.3.6.1.2.1.2.2.1.2.1|ifDescr.1|lo",
                               "1 0 ||.1.3.6.1.2.1.2.2.1.1.2|ifIndex.2|2",
                               "0 8 pc2",
                               "1 0 ||.1.3.6.1.2.1.2.2.1.2.7|ifDescr.7|eth0",
                           }));
  EXPECT_EQ(results.Items(), 6);
  // The Test's lines name each object with its instance.
  EXPECT_EQ(test, (TestLines{{"[ifIndex.1]|1", 0},
                             {"[ifIndex.1]|1b", 0},
                             {"[ifInOctets.1]|100", 0},
                             {"[ifDescr.1]|lo", 0},
                             {"[ifIndex.2]|2", 0},
                             {"[ifDescr.7]|eth0", 0}}));
}

// The properties a query names that no returned object had, as the query
// spells them; "*" names none, and before any object came back nothing is
// said.
TEST(BrowseResultsTest, MissingColumnsAreThePropertiesNoObjectReturned) {
  BatchQuery job;
  WMIBrowseObject& pc1 = AddObject(job, "pc1", 1);
  pc1.ResultLines = {ObjectText({{"Name", "\"C$\""}, {"Path", "\"C:\\\\\""}})};
  BrowseResults results;
  results.Start({"pc1"}, true);
  ASSERT_TRUE(results.ShowWmi(job, nullptr, ""));
  const struct {
    const char* query;
    std::vector<std::string> missing;
  } cases[] = {
      {"SELECT Name, Bogus FROM Win32_Share", {"Bogus"}},
      {"  select name,  PATH ,Bogus, bogus from Win32_Share where Name = 'x'", {"Bogus"}},
      {"SELECT * FROM Win32_Share", {}},
      {"SELECT Name FROM Win32_Share", {}},
      {"SELECT Fromage\tFROM Win32_Share", {"Fromage"}},
      {"not a query", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(results.MissingColumns(c.query), c.missing) << c.query;

  BrowseResults none;
  none.Start({"pc1"}, true);
  EXPECT_TRUE(none.MissingColumns("SELECT Bogus FROM Win32_Share").empty());
}

}  // namespace
}  // namespace qv
