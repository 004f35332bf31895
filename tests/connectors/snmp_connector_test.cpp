#include "common/connectors/snmp_connector.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "tests/support/fake_snmp_agent.h"
#include "tests/support/snmpd_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::FakeSnmpAgent;
using test::SnmpdServer;

size_t CountValues(const SNMP_Entry* n) {
  size_t count = 0;
  for (; n != nullptr; n = n->Next()) {
    if ((n->flags & SNMP_Entry::kGroup) == 0) ++count;
    count += CountValues(n->FirstChild());
  }
  return count;
}

class SnmpConnectorAgent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SnmpdServer();
    std::string error;
    if (!server_->Start(&error)) {
      startError_ = error;
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server_, nullptr) << startError_;
    ASSERT_EQ(snmp.Open(server_->Agent(), "public", 2000, 1), 1) << snmp.ErrorText();
  }

  static SnmpdServer* server_;
  static std::string startError_;
  SNMPConnector snmp;
};

SnmpdServer* SnmpConnectorAgent::server_ = nullptr;
std::string SnmpConnectorAgent::startError_;

TEST_F(SnmpConnectorAgent, GetEachValueType) {
  struct Case {
    std::string oid;
    int type;
    std::string value;  // empty: only checked to be not empty
  };
  const std::vector<Case> cases = {
      {".1.3.6.1.2.1.1.1.0", 4, "Quorvantis test agent"},
      {"1.6.0", 4, "Loopback rack 7"},
      {"1.7.0", 2, "72"},
      {"1.2.0", 6, "1.3.6.1.4.1.8072.3.2.10"},
      {"1.3.0", 67, ""},
      {".1.3.6.1.4.1.99999.1.1.3.7", 65, "7000"},
      {".1.3.6.1.4.1.99999.1.1.2.12", 4, "row-12"},
      {".1.3.6.1.2.1.4.20.1.1.127.0.0.1", 64, "127.0.0.1"},
      {".1.3.6.1.2.1.2.2.1.5.1", 66, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oid);
    SNMP_Entry entry(c.oid);
    ASSERT_EQ(snmp.Get(entry), 1) << snmp.ErrorText();
    EXPECT_EQ(entry.type, c.type);
    if (c.value.empty()) {
      EXPECT_FALSE(entry.value.empty());
    } else {
      EXPECT_EQ(entry.value, c.value);
    }
    EXPECT_EQ(entry.identifier, c.oid);  // a GET keeps the text asked for
    EXPECT_EQ(entry.flags & SNMP_Entry::kNameResolved, 0);
  }
}

TEST_F(SnmpConnectorAgent, RelativeAndAbsoluteTexts) {
  SNMP_Entry relative("1.1.0");
  SNMP_Entry absolute(".1.3.6.1.2.1.1.1.0");
  ASSERT_EQ(snmp.Get(relative), 1);
  ASSERT_EQ(snmp.Get(absolute), 1);
  EXPECT_EQ(relative.value, absolute.value);
  // A full identifier typed without its leading dot is read as it stands.
  SNMP_Entry undotted("1.3.6.1.2.1.1.1.0");
  ASSERT_EQ(snmp.Get(undotted), 1) << snmp.ErrorText();
  EXPECT_EQ(undotted.value, absolute.value);
  EXPECT_EQ(snmp.CurrentOid().size(), 9u);
}

TEST_F(SnmpConnectorAgent, NoSuchName) {
  SNMP_Entry entry(".1.3.6.1.2.1.1.99.0");
  entry.value = "kept";
  EXPECT_EQ(snmp.Get(entry), -4);
  EXPECT_EQ(snmp.ErrorText(), "Unknown variable");
  EXPECT_EQ(entry.value, "kept");
}

TEST_F(SnmpConnectorAgent, NamesWhenAsked) {
  SNMP_Entry entry(".1.3.6.1.2.1.1.5.0", SNMP_Entry::kResolveNames);
  ASSERT_EQ(snmp.Get(entry), 1);
  EXPECT_EQ(entry.flags, SNMP_Entry::kResolveNames | SNMP_Entry::kNameResolved);
  EXPECT_EQ(entry.name, ".1.3.6.1.2.1.1.5.0");  // no MIB module names it here
}

TEST_F(SnmpConnectorAgent, WalkOfOneScalar) {
  SNMP_Entry start(".1.3.6.1.2.1.1.1");
  ASSERT_EQ(snmp.Walk(start), 1);
  const SNMP_Entry* group = start.FirstChild();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Next(), nullptr);
  EXPECT_EQ(group->flags, 0x8010);
  EXPECT_EQ(group->index, ".0");
  const SNMP_Entry* value = group->FirstChild();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->identifier, ".1.3.6.1.2.1.1.1");
  EXPECT_EQ(value->index, ".0");
  EXPECT_EQ(value->value, "Quorvantis test agent");
  EXPECT_EQ(value->type, 4);
  EXPECT_EQ(value->flags, SNMP_Entry::kWalked);
  EXPECT_EQ(value->Next(), nullptr);
}

TEST_F(SnmpConnectorAgent, WalkOfATableGroupsByRow) {
  SNMP_Entry start(SnmpdServer::kTableOid, SNMP_Entry::kResolveNames);
  ASSERT_EQ(snmp.Walk(start), 1) << snmp.ErrorText();
  EXPECT_EQ(CountValues(start.FirstChild()), 3000u);
  std::map<std::string, const SNMP_Entry*> groups;
  for (const SNMP_Entry* g = start.FirstChild(); g != nullptr; g = g->Next()) groups[g->index] = g;
  EXPECT_EQ(groups.size(), 1000u);
  EXPECT_EQ(start.FirstChild()->index, ".1000");  // newest first
  const SNMP_Entry* row5 = groups.at(".5");
  std::vector<std::string> texts;
  for (const SNMP_Entry* v = row5->FirstChild(); v != nullptr; v = v->Next()) {
    texts.push_back(v->identifier + "=" + v->value);
    EXPECT_EQ(v->flags, SNMP_Entry::kWalked | SNMP_Entry::kResolveNames | SNMP_Entry::kNameResolved);
    EXPECT_EQ(v->name, v->identifier);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{".1.3.6.1.4.1.99999.1.1.3=5000", ".1.3.6.1.4.1.99999.1.1.2=row-5",
                                             ".1.3.6.1.4.1.99999.1.1.1=5"}));
}

TEST_F(SnmpConnectorAgent, WalkEnds) {
  // The first answer already lies outside the subtree.
  SNMP_Entry outside(".1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(snmp.Walk(outside), 1);
  EXPECT_EQ(outside.FirstChild(), nullptr);
  // The end of the agent's view: no such name ends the walk quietly.
  SNMP_Entry last(".1.3.6.1.4.1.99999.1.1.3.999");
  EXPECT_EQ(snmp.Walk(last), 1);
  EXPECT_EQ(CountValues(last.FirstChild()), 0u);
  SNMP_Entry tail(".1.3.6.1.4.1.99999");
  EXPECT_EQ(snmp.Walk(tail), 1);
  EXPECT_EQ(CountValues(tail.FirstChild()), 3000u);
}

// Read: an identifier of an instance gives that value, placed as a walk of
// its parent places it; any other identifier is walked.
TEST_F(SnmpConnectorAgent, ReadGivesAnInstanceItsValueAndWalksAnyOtherIdentifier) {
  struct Case {
    std::string oid;
    std::string identifier;  // of the one value entry
    std::string index;
    std::string value;
  };
  const std::vector<Case> instances = {
      {".1.3.6.1.2.1.1.6.0", ".1.3.6.1.2.1.1.6", ".0", "Loopback rack 7"},
      {"1.6.0", ".1.3.6.1.2.1.1.6", ".0", "Loopback rack 7"},
      {"1.3.6.1.2.1.1.6.0", ".1.3.6.1.2.1.1.6", ".0", "Loopback rack 7"},
      {".1.3.6.1.4.1.99999.1.1.2.12", ".1.3.6.1.4.1.99999.1.1.2", ".12", "row-12"},
  };
  for (const Case& c : instances) {
    SCOPED_TRACE(c.oid);
    SNMP_Entry start(c.oid, SNMP_Entry::kResolveNames);
    ASSERT_EQ(snmp.Read(start), 1) << snmp.ErrorText();
    EXPECT_EQ(start.value, "");
    const SNMP_Entry* group = start.FirstChild();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Next(), nullptr);
    EXPECT_EQ(group->flags, SNMP_Entry::kGroupFlags);
    EXPECT_EQ(group->index, c.index);
    const SNMP_Entry* value = group->FirstChild();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Next(), nullptr);
    EXPECT_EQ(value->FirstChild(), nullptr);
    EXPECT_EQ(value->identifier, c.identifier);
    EXPECT_EQ(value->index, c.index);
    EXPECT_EQ(value->value, c.value);
    EXPECT_EQ(value->type, 4);
    EXPECT_EQ(value->flags, SNMP_Entry::kWalked | SNMP_Entry::kResolveNames | SNMP_Entry::kNameResolved);
    EXPECT_EQ(value->name, c.identifier);
    EXPECT_EQ(snmp.ErrorText(), "");
  }
  // A group is walked, as Walk would.
  SNMP_Entry group(".1.3.6.1.2.1.1");
  SNMP_Entry walked(".1.3.6.1.2.1.1");
  ASSERT_EQ(snmp.Read(group), 1) << snmp.ErrorText();
  ASSERT_EQ(snmp.Walk(walked), 1);
  EXPECT_GE(CountValues(group.FirstChild()), 7u);
  EXPECT_EQ(CountValues(group.FirstChild()), CountValues(walked.FirstChild()));
  EXPECT_EQ(snmp.ErrorText(), "") << "the GET's no such name is not left behind";
  SNMP_Entry scalar(".1.3.6.1.2.1.1.1");
  ASSERT_EQ(snmp.Read(scalar), 1);
  ASSERT_NE(scalar.FirstChild(), nullptr);
  EXPECT_EQ(scalar.FirstChild()->FirstChild()->value, "Quorvantis test agent");
  // Neither an instance nor anything below it: nothing, and no failure.
  SNMP_Entry none(".1.3.6.1.2.1.1.99.0");
  EXPECT_EQ(snmp.Read(none), 1);
  EXPECT_EQ(none.FirstChild(), nullptr);
  // The lines the scan's monitors judge name the instance.
  std::vector<std::string> lines;
  ASSERT_EQ(snmp.WalkToList(".1.3.6.1.2.1.1.6.0", lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"[.1.3.6.1.2.1.1.6.0]|Loopback rack 7"}));
}

TEST_F(SnmpConnectorAgent, ConnectorsOnSeveralThreads) {
  std::vector<size_t> counts(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < counts.size(); ++t) {
    threads.emplace_back([&, t] {
      SNMPConnector own;
      if (own.Open(server_->Agent(), "public", 2000, 1) != 1) return;
      SNMP_Entry start(SnmpdServer::kTableOid);
      if (own.Walk(start) == 1) counts[t] = CountValues(start.FirstChild());
    });
  }
  for (auto& th : threads) th.join();
  for (const size_t c : counts) EXPECT_EQ(c, 3000u);
}

TEST_F(SnmpConnectorAgent, OverIPv6) {
  SNMPConnector v6;
  ASSERT_EQ(v6.Open(server_->AgentIPv6(), "public", 2000, 1), 1) << v6.ErrorText();
  SNMP_Entry entry("1.1.0");
  ASSERT_EQ(v6.Get(entry), 1) << v6.ErrorText();
  EXPECT_EQ(entry.value, "Quorvantis test agent");
}

TEST_F(SnmpConnectorAgent, WrongCommunityTimesOut) {
  SNMPConnector other;
  ASSERT_EQ(other.Open(server_->Agent(), "not-the-community", 300, 0), 1);
  SNMP_Entry entry("1.1.0");
  EXPECT_EQ(other.Get(entry), -3);
  EXPECT_EQ(other.ErrorText(), "Timeout");
}

TEST(SnmpConnector, WithoutSession) {
  SNMPConnector snmp;
  SNMP_Entry entry("1.1.0");
  EXPECT_EQ(snmp.Get(entry), -1);
  EXPECT_EQ(snmp.Walk(entry), -1);
  EXPECT_EQ(snmp.Read(entry), -1);
  EXPECT_EQ(snmp.Close(), -1);
  EXPECT_EQ(snmp.SetOid("1.1.0"), 1);
  EXPECT_EQ(snmp.CurrentOid(), (std::vector<uint32_t>{1, 3, 6, 1, 2, 1, 1, 1, 0}));
  EXPECT_EQ(snmp.Close(), -1);
  EXPECT_TRUE(snmp.CurrentOid().empty());
  EXPECT_EQ(snmp.SetOid("1.x"), 0);
}

TEST(SnmpConnector, AgentTexts) {
  const std::vector<std::pair<std::string, std::string>> good = {
      {"127.0.0.1", "udp:127.0.0.1:161"},   {"127.0.0.1:1161", "udp:127.0.0.1:1161"},
      {"[::1]:1161", "udp6:[::1]:1161"},    {"[::1]", "udp6:[::1]:161"},
      {"::1", "udp6:[::1]:161"},            {"localhost:162", ""},
  };
  for (const auto& [agent, peer] : good) {
    std::string reason;
    const std::string made = SNMPConnector::PeerName(agent, &reason);
    if (peer.empty()) {
      EXPECT_FALSE(made.empty()) << agent << ": " << reason;
    } else {
      EXPECT_EQ(made, peer) << agent;
    }
  }
  for (const std::string bad : {"", "tcp:127.0.0.1:161", "unix:/tmp/x", "127.0.0.1:0", "127.0.0.1:65536",
                                "127.0.0.1:", "[::1", "[127.0.0.1]:161", "[::1]x", "a b", "-x", "127.0.0.1:16x"}) {
    std::string reason;
    EXPECT_EQ(SNMPConnector::PeerName(bad, &reason), "") << bad;
    EXPECT_FALSE(reason.empty()) << bad;
    SNMPConnector snmp;
    EXPECT_EQ(snmp.Open(bad, "public", 100, 0), -1) << bad;
    EXPECT_FALSE(snmp.IsOpen());
  }
}

// Agents that misbehave, played on a UDP socket.
std::vector<uint32_t> Oid(std::initializer_list<uint32_t> parts) { return parts; }

TEST(SnmpConnectorFakeAgent, BadOidSendsNothing) {
  FakeSnmpAgent agent([](const FakeSnmpAgent::Request& r) { return FakeSnmpAgent::Integer(r.oid, 1); });
  ASSERT_TRUE(agent.Start());
  SNMPConnector snmp;
  ASSERT_EQ(snmp.Open(agent.Agent(), "public", 500, 0), 1);
  for (const std::string bad : {"1.3.abc", ".1..3", "", ".", "1.3.6.99999999999"}) {
    SNMP_Entry entry(bad);
    EXPECT_EQ(snmp.Get(entry), -2) << bad;
    EXPECT_EQ(snmp.Walk(entry), -2) << bad;
    EXPECT_EQ(snmp.Read(entry), -2) << bad;
  }
  EXPECT_EQ(agent.Requests(), 0);
  SNMP_Entry good("1.1.0");
  EXPECT_EQ(snmp.Get(good), 1);
  EXPECT_EQ(agent.Requests(), 1);
}

TEST(SnmpConnectorFakeAgent, TimeoutHasATransportText) {
  FakeSnmpAgent agent([](const FakeSnmpAgent::Request&) {
    FakeSnmpAgent::Answer silent;
    silent.send = false;
    return silent;
  });
  ASSERT_TRUE(agent.Start());
  SNMPConnector snmp;
  ASSERT_EQ(snmp.Open(agent.Agent(), "public", 200, 1), 1);
  SNMP_Entry entry("1.1.0");
  EXPECT_EQ(snmp.Get(entry), -3);
  EXPECT_EQ(snmp.ErrorText(), "Timeout");
  EXPECT_EQ(agent.Requests(), 2);  // the request and one retry
  SNMP_Entry start("1.1");
  EXPECT_EQ(snmp.Walk(start), -3);
  EXPECT_EQ(snmp.ErrorText(), "Timeout");
  // Read stops after its GET: a walk would only wait as long again.
  const long before = agent.Requests();
  SNMP_Entry instance(".1.3.6.1.2.1.1.6.0");
  EXPECT_EQ(snmp.Read(instance), -3);
  EXPECT_EQ(snmp.ErrorText(), "Timeout");
  EXPECT_EQ(agent.Requests() - before, 2);
}

// Read's first GET: an exception value or a value under another identifier
// names no instance, so the identifier is walked.
TEST(SnmpConnectorFakeAgent, ReadWalksWhenTheGetNamesNoInstance) {
  const std::vector<uint32_t> asked = {1, 3, 6, 1, 4, 1, 99999, 1};
  const std::vector<uint32_t> below = {1, 3, 6, 1, 4, 1, 99999, 1, 7};
  for (const uint8_t getAnswer : {uint8_t{0x80}, uint8_t{0x81}, uint8_t{0x04}}) {
    SCOPED_TRACE(static_cast<int>(getAnswer));
    FakeSnmpAgent agent([&](const FakeSnmpAgent::Request& r) {
      if (r.pduType == 0xA0) {
        if (getAnswer == 0x04) return FakeSnmpAgent::OctetString(below, "elsewhere");  // not the OID asked for
        FakeSnmpAgent::Answer exception;
        exception.oid = r.oid;
        exception.valueTag = getAnswer;
        return exception;
      }
      if (r.oid == asked) return FakeSnmpAgent::OctetString(below, "walked");
      return FakeSnmpAgent::OctetString(Oid({1, 3, 6, 1, 4, 1, 99999, 2, 0}), "outside");
    });
    ASSERT_TRUE(agent.Start());
    SNMPConnector snmp;
    ASSERT_EQ(snmp.Open(agent.Agent(), "public", 500, 0), 1);
    SNMP_Entry start(".1.3.6.1.4.1.99999.1");
    ASSERT_EQ(snmp.Read(start), 1) << snmp.ErrorText();
    EXPECT_EQ(agent.Requests(), 3);  // the GET, then two GET-NEXT
    ASSERT_EQ(CountValues(start.FirstChild()), 1u);
    EXPECT_EQ(start.FirstChild()->FirstChild()->value, "walked");
  }
}

TEST(SnmpConnectorFakeAgent, NonIncreasingAnswerStopsTheWalk) {
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards);
    FakeSnmpAgent agent([&](const FakeSnmpAgent::Request& r) {
      // The first answer advances; later ones repeat it or go back.
      if (r.oid == Oid({1, 3, 6, 1, 4, 1, 99999})) {
        return FakeSnmpAgent::OctetString(Oid({1, 3, 6, 1, 4, 1, 99999, 5, 0}), "first");
      }
      return FakeSnmpAgent::OctetString(backwards ? Oid({1, 3, 6, 1, 4, 1, 99999, 1, 0}) : r.oid, "again");
    });
    ASSERT_TRUE(agent.Start());
    SNMPConnector snmp;
    ASSERT_EQ(snmp.Open(agent.Agent(), "public", 500, 0), 1);
    SNMP_Entry start(".1.3.6.1.4.1.99999");
    EXPECT_EQ(snmp.Walk(start), 1);
    EXPECT_EQ(CountValues(start.FirstChild()), 1u);
    EXPECT_EQ(agent.Requests(), 2);
    EXPECT_NE(snmp.ErrorText().find("does not follow .1.3.6.1.4.1.99999.5.0"), std::string::npos)
        << snmp.ErrorText();
  }
}

TEST(SnmpConnectorFakeAgent, OtherErrorStatusEndsTheWalkWithItsText) {
  FakeSnmpAgent agent([](const FakeSnmpAgent::Request& r) {
    if (r.oid.size() == 7) return FakeSnmpAgent::Integer(Oid({1, 3, 6, 1, 4, 1, 99999, 1, 0}), -5);
    FakeSnmpAgent::Answer error = FakeSnmpAgent::Integer(r.oid, 0);
    error.errorStatus = 5;
    error.errorIndex = 1;
    return error;
  });
  ASSERT_TRUE(agent.Start());
  SNMPConnector snmp;
  ASSERT_EQ(snmp.Open(agent.Agent(), "public", 500, 0), 1);
  SNMP_Entry start(".1.3.6.1.4.1.99999");
  EXPECT_EQ(snmp.Walk(start), 1);
  EXPECT_EQ(snmp.ErrorText(), "Unknown error (code:5)");
  ASSERT_EQ(CountValues(start.FirstChild()), 1u);
  EXPECT_EQ(start.FirstChild()->FirstChild()->value, "-5");
}

TEST(SnmpConnectorFakeAgent, EndlessSubtreeIsCapped) {
  FakeSnmpAgent agent([](const FakeSnmpAgent::Request& r) {
    // Always the next instance, for ever.
    uint32_t next = r.oid.size() == 9 ? r.oid[8] + 1 : 1;
    return FakeSnmpAgent::Integer(Oid({1, 3, 6, 1, 4, 1, 99999, 2, next}), next);
  });
  ASSERT_TRUE(agent.Start());
  SNMPConnector snmp;
  ASSERT_EQ(snmp.Open(agent.Agent(), "public", 2000, 1), 1);
  SNMP_Entry start(".1.3.6.1.4.1.99999");
  EXPECT_EQ(snmp.Walk(start), 1);
  EXPECT_EQ(snmp.ErrorText(), "Walk stopped after 100000 values");
  EXPECT_EQ(agent.Requests(), 100000);
  EXPECT_EQ(CountValues(start.FirstChild()), 100000u);
}

// ValueText over variable bindings built by hand, for the types a test
// agent does not send.
TEST(SnmpConnectorValues, ValueTextByType) {
  struct Case {
    u_char type;
    std::string bytes;  // for string-like types
    long number;        // for integer-like types
    int answer;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ASN_INTEGER, "", -42, 1, "-42"},
      {ASN_OCTET_STR, std::string("ab\0cd", 5), 0, 1, "ab"},
      {ASN_OCTET_STR, "", 0, 1, ""},
      {ASN_IPADDRESS, std::string("\x7f\x00\x00\x01", 4), 0, 1, "127.0.0.1"},
      {ASN_IPADDRESS, "", 0, -1, "unchanged"},
      {ASN_COUNTER, "", 4294967295L, 1, "4294967295"},
      {ASN_GAUGE, "", 10, 1, "10"},
      {ASN_TIMETICKS, "", 123456, 1, "123456"},
      {ASN_OPAQUE, std::string("abc", 3), 0, 1, "ab"},
      {ASN_OPAQUE, std::string("a\0bc", 4), 0, 1, "a"},
      {ASN_OPAQUE, "", 0, -1, "unchanged"},
      {ASN_NULL, "", 0, -1, "unchanged"},
      {ASN_BIT_STR, "x", 0, -1, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    netsnmp_variable_list var{};
    const bool number = c.type == ASN_INTEGER || c.type == ASN_COUNTER || c.type == ASN_GAUGE ||
                        c.type == ASN_TIMETICKS;
    if (number) {
      snmp_set_var_typed_value(&var, c.type, &c.number, sizeof c.number);
    } else {
      snmp_set_var_typed_value(&var, c.type, c.bytes.data(), c.bytes.size());
    }
    SNMP_Entry entry;
    entry.value = "unchanged";
    EXPECT_EQ(SNMPConnector::ValueText(&var, entry), c.answer);
    EXPECT_EQ(entry.value, c.text);
    snmp_free_var_internals(&var);
  }
  // Object identifiers: no leading dot; an empty one has no text.
  netsnmp_variable_list var{};
  const oid sys[] = {1, 3, 6, 1, 2, 1, 1};
  snmp_set_var_typed_value(&var, ASN_OBJECT_ID, sys, sizeof sys);
  SNMP_Entry entry;
  EXPECT_EQ(SNMPConnector::ValueText(&var, entry), 1);
  EXPECT_EQ(entry.value, "1.3.6.1.2.1.1");
  snmp_free_var_internals(&var);
  netsnmp_variable_list empty{};
  empty.type = ASN_OBJECT_ID;
  EXPECT_EQ(SNMPConnector::ValueText(&empty, entry), -1);
  EXPECT_EQ(SNMPConnector::ValueText(nullptr, entry), -1);
}

TEST(SnmpConnectorValues, TypeAndStatusTexts) {
  const std::vector<std::pair<int, std::string>> types = {
      {2, "32-bit signed integer"}, {3, "Named bits."},     {4, "Octet"},          {6, "OID"},
      {48, "ASN sequence"},         {64, "IP address"},     {65, "32 bit counter"}, {66, "32 bit gauge"},
      {67, "Timetick"},             {68, "Opaque"},         {70, "64 bit counter"}, {71, "32-bit unsigned integer"},
      {5, "Unknown"},               {0, "Unknown"}};
  for (const auto& [type, text] : types) EXPECT_EQ(SnmpTypeText(type), text) << type;
  SNMPConnector snmp;
  const std::vector<std::pair<int, std::string>> statuses = {
      {0, "Success"},   {1, "SNMP result too big to fit"}, {2, "Unknown variable"}, {3, "Bad value"},
      {4, "Read only"}, {5, "Unknown error (code:5)"},     {6, "Access denied"},    {-1, "Unknown error (code:-1)"}};
  for (const auto& [status, text] : statuses) {
    snmp.SetErrorText(status);
    EXPECT_EQ(snmp.ErrorText(), text) << status;
  }
}

TEST(SnmpConnectorValues, OidNames) {
  EXPECT_EQ(SnmpOidName("1.1.0"), "1.1.0");  // no name known: the text itself
  EXPECT_EQ(SnmpOidName("not an oid"), "not an oid");
  // A small MIB module of our own names part of mib-2.
  test::TempFolder folder;
  const auto path = folder.Path() / "QV-TEST-MIB.txt";
  std::ofstream(path) << "QV-TEST-MIB DEFINITIONS ::= BEGIN\n"
                         "org OBJECT IDENTIFIER ::= { iso 3 }\n"
                         "dod OBJECT IDENTIFIER ::= { org 6 }\n"
                         "internet OBJECT IDENTIFIER ::= { dod 1 }\n"
                         "mgmt OBJECT IDENTIFIER ::= { internet 2 }\n"
                         "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }\n"
                         "system OBJECT IDENTIFIER ::= { mib-2 1 }\n"
                         "sysDescr OBJECT IDENTIFIER ::= { system 1 }\n"
                         "END\n";
  SnmpOidName("1.1");  // the library is set up on first use
  ASSERT_NE(read_mib(path.c_str()), nullptr);
  EXPECT_EQ(SnmpOidName("1.1.0"), "QV-TEST-MIB::sysDescr.0");
  EXPECT_EQ(SnmpOidName(".1.3.6.1.2.1.1.1"), "QV-TEST-MIB::sysDescr");
  EXPECT_EQ(SnmpOidName(".1.3.6.1.2.1.1.9.1"), "QV-TEST-MIB::system.9.1");
  EXPECT_EQ(SnmpOidName(".1.0.8802"), ".1.0.8802");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(SnmpConnectorAgent, GetTextCopiesTheValueOrLeavesTheTextAlone) {
  std::string text = "before";
  EXPECT_EQ(snmp.GetText(".1.3.6.1.2.1.1.1.0", text), 1);
  EXPECT_EQ(text, "Quorvantis test agent");
  text = "kept";
  EXPECT_LT(snmp.GetText(".1.3.6.1.2.1.1.99.0", text), 0);
  EXPECT_EQ(text, "kept");
  SNMPConnector closed;
  EXPECT_EQ(closed.GetText(".1.3.6.1.2.1.1.1.0", text), -1);
  std::vector<std::string> lines;
  EXPECT_EQ(closed.WalkToList(SnmpdServer::kTableOid, lines), -1);
}

// Row by row (the walk groups values by instance), rows and columns in the
// order the agent sent them.
TEST_F(SnmpConnectorAgent, WalkToListGivesOneLinePerValueRowByRowInTheAgentsOrder) {
  std::vector<std::string> lines;
  ASSERT_EQ(snmp.WalkToList(SnmpdServer::kTableOid, lines), 1) << snmp.ErrorText();
  ASSERT_EQ(lines.size(), 3000u);
  EXPECT_EQ(lines[0], "[.1.3.6.1.4.1.99999.1.1.1.1]|1");
  EXPECT_EQ(lines[1], "[.1.3.6.1.4.1.99999.1.1.2.1]|row-1");
  EXPECT_EQ(lines[2], "[.1.3.6.1.4.1.99999.1.1.3.1]|1000");
  EXPECT_EQ(lines[3], "[.1.3.6.1.4.1.99999.1.1.1.2]|2");
  EXPECT_EQ(lines[2999], "[.1.3.6.1.4.1.99999.1.1.3.1000]|1000000");
}

TEST(SnmpConnectorLines, TreeLinesAreDepthFirstInTheAgentsOrderAndSkipEmptyAndExceptionValues) {
  SNMP_Entry start(".1.3.6.1.4.1.5");
  auto walked = [](const char* identifier, const char* index, const char* value, uint16_t type) {
    auto* entry = new SNMP_Entry(identifier, SNMP_Entry::kWalked);
    entry->index = index;
    entry->value = value;
    entry->type = type;
    return entry;
  };
  ASSERT_TRUE(SNMP_Entry::Insert(&start, walked(".1.3.6.1.4.1.5.1", ".1", "a", 4)));
  ASSERT_TRUE(SNMP_Entry::Insert(&start, walked(".1.3.6.1.4.1.5.2", ".2", "", 4)));           // no value
  ASSERT_TRUE(SNMP_Entry::Insert(&start, walked(".1.3.6.1.4.1.5.2.7", ".2", "nested", 4)));  // under the one before
  ASSERT_TRUE(SNMP_Entry::Insert(&start, walked(".1.3.6.1.4.1.5.3", ".2", "gone", 0x81)));   // no such instance
  ASSERT_TRUE(SNMP_Entry::Insert(&start, walked(".1.3.6.1.4.1.5.4", ".2", "d", 2)));
  std::vector<std::string> lines = {"kept"};
  SNMPConnector::AppendTreeLines(&start, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"kept", "[.1.3.6.1.4.1.5.1.1]|a", "[.1.3.6.1.4.1.5.2.7.2]|nested",
                                             "[.1.3.6.1.4.1.5.4.2]|d"}));
}

}  // namespace
}  // namespace qv
