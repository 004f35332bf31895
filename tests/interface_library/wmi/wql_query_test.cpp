#include "interface_library/wmi/wql_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_library/wmi/wmi_schema.h"

namespace qv {
namespace {

using V = WmiValue;

// Four services as the recorded machines hold them (typed by the schema).
std::vector<WmiObject> Services() {
  struct Row {
    const char* name;
    const char* state;
    const char* startMode;
    bool started;
    std::int64_t processId;  // -1: null
    const char* description;  // null: null
  };
  const Row rows[] = {
      {"Spooler", "Running", "Auto", true, 1200, "Print Spooler"},
      {"wuauserv", "Stopped", "Manual", false, 0, "Windows Update"},
      {"QuorvantisEngine2", "Stopped", "Manual", false, -1, nullptr},
      {"Dhcp", "Running", "Auto", true, 4000000000, "DHCP [client]"},
  };
  std::vector<WmiObject> objects;
  for (const Row& row : rows) {
    WmiObject object = WmiSchema::Standard().Find("Win32_Service")->SpawnInstance();
    EXPECT_EQ(object.Put("Name", V::Text(row.name)), 0);
    EXPECT_EQ(object.Put("State", V::Text(row.state)), 0);
    EXPECT_EQ(object.Put("StartMode", V::Text(row.startMode)), 0);
    EXPECT_EQ(object.Put("Started", V::Boolean(row.started)), 0);
    if (row.processId >= 0) {
      EXPECT_EQ(object.Put("ProcessId", V::Signed(row.processId)), 0);
    }
    if (row.description) {
      EXPECT_EQ(object.Put("Description", V::Text(row.description)), 0);
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

std::string Matching(const WqlQuery& query, const std::vector<WmiObject>& objects) {
  std::string names;
  for (const WmiObject& object : objects) {
    if (!query.Matches(object)) continue;
    if (!names.empty()) names += ",";
    names += object.Get("Name")->AsText();
  }
  return names;
}

TEST(WqlQuery, SelectsTheObjectsItsConditionHolds) {
  struct Case {
    std::string where;
    std::string names;
  };
  const std::vector<Case> cases = {
      {"", "Spooler,wuauserv,QuorvantisEngine2,Dhcp"},
      {"WHERE Name = 'spooler'", "Spooler"},  // texts ignore case
      {"where name=\"SPOOLER\"", "Spooler"},
      {"WHERE State <> 'Running'", "wuauserv,QuorvantisEngine2"},
      {"WHERE State != 'running'", "wuauserv,QuorvantisEngine2"},
      {"WHERE Name < 'E'", "Dhcp"},
      {"WHERE Name >= 'S'", "Spooler,wuauserv"},
      {"WHERE 'S' <= Name", "Spooler,wuauserv"},  // a literal on the left
      {"WHERE ProcessId > 1000", "Spooler,Dhcp"},
      {"WHERE ProcessId <= 0", "wuauserv"},
      {"WHERE ProcessId = 4000000000", "Dhcp"},
      {"WHERE ProcessId < 4000000001.5", "Spooler,wuauserv,Dhcp"},
      {"WHERE ProcessId = '1200'", "Spooler"},     // a text that is a number
      {"WHERE ProcessId = 'twelve'", ""},
      {"WHERE ProcessId <> 5", "Spooler,wuauserv,Dhcp"},  // null compares false, also under <>
      {"WHERE Description <> 'x'", "Spooler,wuauserv,Dhcp"},
      {"WHERE Started = TRUE", "Spooler,Dhcp"},
      {"WHERE Started = 0", "wuauserv,QuorvantisEngine2"},
      {"WHERE Started = 'true'", "Spooler,Dhcp"},
      {"WHERE ProcessId IS NULL", "QuorvantisEngine2"},
      {"WHERE Description is not null", "Spooler,wuauserv,Dhcp"},
      {"WHERE NoSuchProperty IS NULL", "Spooler,wuauserv,QuorvantisEngine2,Dhcp"},
      {"WHERE NoSuchProperty = 1", ""},
      {"WHERE State = 'Running' AND StartMode = 'Auto' AND ProcessId > 2000", "Dhcp"},
      {"WHERE State = 'Running' OR Name = 'wuauserv'", "Spooler,wuauserv,Dhcp"},
      {"WHERE Name = 'a' OR Name = 'Dhcp' AND Started = FALSE", ""},  // AND binds first
      {"WHERE (Name = 'a' OR Name = 'Dhcp') AND Started = TRUE", "Dhcp"},
      {"WHERE NOT State = 'Running'", "wuauserv,QuorvantisEngine2"},
      {"WHERE NOT (State = 'Running' OR ProcessId IS NULL)", "wuauserv"},
      {"WHERE NOT NOT Name = 'Dhcp'", "Dhcp"},
      {"WHERE Name LIKE 'Quorvantis%'", "QuorvantisEngine2"},
      {"WHERE Description LIKE '%[[]client]'", "Dhcp"},
      {"WHERE ProcessId LIKE '1%'", ""},  // LIKE reads texts only
      {"WHERE Name = \"Sp\\'ooler\" OR Name = 'Sp\\'ooler'", ""},
  };
  const std::vector<WmiObject> services = Services();
  for (const Case& c : cases) {
    const Result<WqlQuery> query = WqlQuery::Parse("SELECT * FROM Win32_Service " + c.where);
    ASSERT_TRUE(query) << c.where << ": " << query.GetStatus().Text();
    EXPECT_EQ(Matching(*query, services), c.names) << c.where;
  }
}

TEST(WqlQuery, LikeMatchesRunsCharactersAndSets) {
  struct Case {
    std::string pattern, text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"%", "", true},
      {"%", "anything", true},
      {"a%", "ABC", true},
      {"%c", "abc", true},
      {"%b%", "abc", true},
      {"a_c", "abc", true},
      {"a_c", "ac", false},
      {"a__", "ab", false},
      {"abc", "abcd", false},
      {"%%%", "x", true},
      {"%a%a%a%b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false},
      {"[abc]x", "Bx", true},
      {"[a-c]x", "dx", false},
      {"[a-c]x", "Bx", true},   // a range holds both cases of its letters
      {"[^a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},
      {"[%]", "%", true},
      {"[%]", "a", false},
      {"[_]", "_", true},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"C:\\%", "c:\\windows", true},
  };
  for (const Case& c : cases) {
    std::string literal;
    for (char ch : c.pattern) {
      if (ch == '\'' || ch == '\\') literal += '\\';
      literal += ch;
    }
    const Result<WqlQuery> query = WqlQuery::Parse("SELECT * FROM X WHERE P LIKE '" + literal + "'");
    ASSERT_TRUE(query) << c.pattern << ": " << query.GetStatus().Text();
    WmiObject object("X");
    object.Add({"P", CimType::kString, false, V::Text(c.text)});
    EXPECT_EQ(query->Matches(object), c.matches) << c.pattern << " / " << c.text;
  }
}

TEST(WqlQuery, DamagedQueriesAreInvalidWithAReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"", "does not begin with SELECT"},
      {"DELETE FROM X", "does not begin with SELECT"},
      {"SELECT FROM X", "a property name or * is expected"},
      {"SELECT Name, FROM X", "a property name or * is expected"},
      {"SELECT *, Name FROM X", "FROM is expected"},
      {"SELECT * X", "FROM is expected"},
      {"SELECT * FROM", "a class name is expected"},
      {"SELECT * FROM WHERE", "a class name is expected"},
      {"SELECT * FROM X Y", "unexpected \"Y\""},
      {"SELECT * FROM X WHERE", "a property name or a value is expected"},
      {"SELECT * FROM X WHERE Name", "a comparison operator, LIKE or IS is expected"},
      {"SELECT * FROM X WHERE Name = ", "a property name or a value is expected"},
      {"SELECT * FROM X WHERE Name = Caption", "two properties cannot be compared"},
      {"SELECT * FROM X WHERE 1 = 1", "a comparison needs a property"},
      {"SELECT * FROM X WHERE Name == 'a'", "a property name or a value is expected"},
      {"SELECT * FROM X WHERE Name = 'a", "no closing quote"},
      {"SELECT * FROM X WHERE Name = 'a\\", "ends in a backslash"},
      {"SELECT * FROM X WHERE Name IS 'a'", "NULL is expected after IS"},
      {"SELECT * FROM X WHERE 'a' IS NULL", "IS NULL needs a property"},
      {"SELECT * FROM X WHERE Name LIKE 5", "LIKE needs a text pattern"},
      {"SELECT * FROM X WHERE Name LIKE '[ab'", "without \"]\""},
      {"SELECT * FROM X WHERE Name LIKE '[z-a]'", "runs backwards"},
      {"SELECT * FROM X WHERE (Name = 'a'", "\")\" is expected"},
      {"SELECT * FROM X WHERE Name = 'a')", "unexpected \")\""},
      {"SELECT * FROM X WHERE Name = 'a' AND", "a property name or a value is expected"},
      {"SELECT * FROM X WHERE Name = 1.2.3", "is not a number"},
      {"SELECT * FROM X WHERE Name = 1e999", "is not a number"},
      {"SELECT * FROM X WHERE Name = NULL", "a property name or a value is expected"},
      {"SELECT * FROM X WHERE Name = 'a' GROUP BY Name", "unexpected \"GROUP\""},
      {"SELECT * FROM X WHERE Name ~ 'a'", "unexpected character \"~\""},
      {"ASSOCIATORS OF {X.Name='a'}", "unexpected character \"{\""},
      {"SELECT * FROM X WHERE " + std::string(101, '(') + "Name = 'a'" + std::string(101, ')'), "nested more than 100"},
      {"SELECT * FROM X WHERE " + [] {
         std::string nots;
         for (int i = 0; i < 200; ++i) nots += "NOT ";
         return nots;
       }() + "Name = 'a'",
       "nested more than 100"},
  };
  for (const Case& c : cases) {
    const Result<WqlQuery> query = WqlQuery::Parse(c.text);
    ASSERT_FALSE(query) << c.text;
    EXPECT_EQ(query.GetStatus().Code(), StatusCode::kInvalid);
    EXPECT_NE(query.GetStatus().Reason().find(c.reason), std::string::npos) << c.text << ": " << query.GetStatus().Text();
    EXPECT_NE(query.GetStatus().Reason().find("(column "), std::string::npos) << query.GetStatus().Text();
  }
}

TEST(WqlQuery, LongConditionChainsNeitherNestNorOverflow) {
  std::string where = "Name = 'x0'";
  for (int i = 1; i < 20000; ++i) where += (i % 2 ? " OR Name = 'x" : " AND Name <> 'x") + std::to_string(i) + "'";
  const Result<WqlQuery> query = WqlQuery::Parse("SELECT * FROM Win32_Service WHERE " + where);
  ASSERT_TRUE(query) << query.GetStatus().Text();
  EXPECT_EQ(Matching(*query, Services()), "");
}

TEST(WqlQuery, ProjectsTheSelectedPropertiesInTheObjectsOrder) {
  const std::vector<WmiObject> services = Services();
  const Result<WqlQuery> query = WqlQuery::Parse("select state, NAME, startmode, State from Win32_Service");
  ASSERT_TRUE(query);
  EXPECT_FALSE(query->SelectsAll());
  EXPECT_EQ(query->SelectedProperties(), (std::vector<std::string>{"state", "NAME", "startmode", "State"}));
  const WmiObject projected = query->Project(services[0]);
  EXPECT_EQ(projected.ClassName(), "Win32_Service");
  std::vector<std::string> names;
  for (const WmiProperty& property : projected.Properties()) names.push_back(property.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "StartMode", "State"}));
  EXPECT_EQ(*projected.Get("State"), V::Text("Running"));

  const Result<WqlQuery> all = WqlQuery::Parse("SELECT * FROM Win32_Service");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->SelectsAll());
  EXPECT_EQ(all->Project(services[0]), services[0]);
}

TEST(WqlQuery, ChecksItsNamesAgainstTheClass) {
  const WmiClassDefinition& service = *WmiSchema::Standard().Find("Win32_Service");
  EXPECT_TRUE(WqlQuery::Parse("SELECT StartName, State FROM Win32_Service WHERE Name = \"x\"")->CheckAgainst(service));
  const Status unknownSelect = WqlQuery::Parse("SELECT Nonsense FROM Win32_Service")->CheckAgainst(service);
  EXPECT_FALSE(unknownSelect);
  EXPECT_NE(unknownSelect.Reason().find("no property Nonsense"), std::string::npos);
  EXPECT_FALSE(WqlQuery::Parse("SELECT * FROM Win32_Service WHERE NOT (Nonsense IS NULL)")->CheckAgainst(service));
}

TEST(WqlQuery, AClassEnumerationIsSelectAll) {
  const Result<WqlQuery> query = WqlQuery::ForClass("Win32_Share");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->Text(), "SELECT * FROM Win32_Share");
  EXPECT_EQ(query->ClassName(), "Win32_Share");
  EXPECT_TRUE(query->SelectsAll());
  EXPECT_FALSE(query->HasCondition());
  for (const std::string bad : {"", "Win32_Share WHERE 1=1", "1Share", "Win32 Share", "Share;"}) {
    EXPECT_FALSE(WqlQuery::ForClass(bad)) << bad;
  }
}

// The queries the audit, the service poll and the console's searches send.
TEST(WqlQuery, ParsesTheQueriesTheSystemSends) {
  for (const std::string text : {
           "SELECT * FROM Win32_LogicalDisk WHERE DriveType > 0 AND DriveType <> 4",
           "SELECT PNPDeviceID, Name, Manufacturer, Service FROM Win32_PnPEntity where Status <> \"Degraded\" and "
           "Manufacturer <> \"(Standard system devices)\"",
           "SELECT AccountType, Description, FullName, PasswordChangeable, PasswordExpires, PasswordRequired FROM "
           "Win32_useraccount where localaccount = 1 and name = 'o\\'brien'",
           "SELECT StartName, State, StartMode FROM Win32_Service WHERE Name=\"QuorvantisEngine2\"",
           "Select * from win32_share",
           "SELECT * FROM Win32_NetworkAdapter WHERE NetConnectionStatus >= 0",
           "select caption from win32_process where caption = 'explorer.exe'",
           "SELECT Name,FileSize FROM CIM_DataFile WHERE FileType<>\"File Folder\" AND FileSize <= 2147483648 AND "
           "Path LIKE \"%\\\\temp\\\\%\" AND Drive = \"c:\" AND (Name LIKE '%x%' OR Hidden = TRUE)",
           "SELECT * FROM Win32_Process WHERE Priority>=8",
       }) {
    const Result<WqlQuery> query = WqlQuery::Parse(text);
    EXPECT_TRUE(query) << text << ": " << query.GetStatus().Text();
  }
  const Result<WqlQuery> account = WqlQuery::Parse(
      "SELECT FullName FROM Win32_useraccount where localaccount = 1 and name = 'o\\'brien'");
  WmiObject user = WmiSchema::Standard().Find("Win32_UserAccount")->SpawnInstance();
  ASSERT_EQ(user.Put("LocalAccount", V::Boolean(true)), 0);
  ASSERT_EQ(user.Put("Name", V::Text("O'Brien")), 0);
  EXPECT_TRUE(account->Matches(user));
}

}  // namespace
}  // namespace qv
