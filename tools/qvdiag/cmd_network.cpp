// qvdiag ping, snmp-get, snmp-walk: the network functions and the SNMP
// connector from the command line.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/base/ipv4_pattern.h"
#include "common/base/oid_text.h"
#include "common/connectors/net_functions.h"
#include "common/connectors/snmp_connector.h"
#include "common/records/ping_result.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int IntOption(qvdiag::ArgReader& reader, const std::string& name, int fallback, int low, int high) {
  std::string text;
  if (!reader.TakeOption(name, text)) return fallback;
  const long long value = qvdiag::ParseInteger(text, name);
  if (value < low || value > high) {
    throw qvdiag::UsageError{name + " must be between " + std::to_string(low) + " and " + std::to_string(high)};
  }
  return static_cast<int>(value);
}

// Quoted, with quotes, backslashes and bytes outside printable ASCII escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string LogText(const std::string& log) {
  std::string text = log;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int Ping(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const int attempts = IntOption(reader, "--attempts", 1, 1, 7);
  const int timeout = IntOption(reader, "--timeout", 1000, 0, 600000);
  const bool preferIPv6 = reader.TakeFlag("--prefer-ipv6");
  const std::string host = reader.Positional("HOST");
  reader.Done();

  qv::NetFunctions net;
  uint16_t word = 0;
  net.Ping(host, timeout, &word, preferIPv6, attempts);
  const uint32_t v4 = net.LastIPv4();
  std::string ipv4 = "none";
  if (v4 == qv::NetFunctions::kUnresolvedIPv4) {
    ipv4 = "unresolvable";
  } else if (v4 != 0) {
    ipv4 = qv::FormatIPv4(ntohl(v4));
  }
  char wordText[8];
  std::snprintf(wordText, sizeof wordText, "0x%04x", word);
  const bool online = qv::PingIsOnline(word);
  qvdiag::FieldLine()
      .Add("online", (online ? 1 : 0))
      .Add("ms", qv::PingMilliseconds(word))
      .Add("attempts", qv::PingAttempts(word))
      .Add("word", wordText)
      .Add("ipv4", ipv4)
      .Add("ipv6", (net.LastIPv6().empty() ? "none" : net.LastIPv6()))
      .Print();
  if (!online && !net.ErrorLog().empty()) std::cerr << "qvdiag ping: " << LogText(net.ErrorLog()) << "\n";
  // The log keeps the numbers it always held ("ERROR - 22"); this line says
  // in words why the last request got no answer.
  if (!online && !net.LastEchoFailure().IsOk()) std::cerr << "qvdiag ping: " << net.LastEchoFailure().Text() << "\n";
  return online ? 0 : 1;
}

struct SnmpCommand {
  std::string agent, community, oid;
  int timeout = 1000;
  int retries = 3;
};

SnmpCommand ReadSnmpArgs(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  SnmpCommand c;
  c.timeout = IntOption(reader, "--timeout", 1000, 1, 600000);
  c.retries = IntOption(reader, "--retries", 3, 0, 20);
  c.agent = reader.Positional("AGENT");
  c.community = reader.Positional("COMMUNITY");
  c.oid = reader.Positional("OID");
  reader.Done();
  return c;
}

void PrintValue(const std::string& oid, const qv::SNMP_Entry& e) {
  qvdiag::FieldLine()
      .Add("oid", oid)
      .Add("type", Quoted(qv::SnmpTypeText(e.type)))
      .Add("value", Quoted(e.value))
      .Print();
}

int SnmpGet(const qvdiag::Args& args) {
  const SnmpCommand c = ReadSnmpArgs(args);
  qv::SNMPConnector snmp;
  if (snmp.Open(c.agent, c.community, c.timeout, c.retries) != 1) {
    std::cerr << "qvdiag snmp-get: " << snmp.ErrorText() << "\n";
    return 1;
  }
  qv::SNMP_Entry entry(c.oid);
  const int rc = snmp.Get(entry);
  if (rc == -2) {
    std::cerr << "qvdiag snmp-get: not an object identifier: " << c.oid << ": "
              << qv::SystemTools::OidTextProblem(c.oid) << "\n";
    return 1;
  }
  if (rc != 1) {
    std::cerr << "qvdiag snmp-get: " << snmp.ErrorText() << "\n";
    return 1;
  }
  PrintValue(qv::SystemTools::NormalizeOid(c.oid, false), entry);
  return 0;
}

std::vector<uint32_t> Numbers(const std::string& dotted) {
  std::vector<uint32_t> out;
  size_t i = 1;
  while (i < dotted.size()) {
    const size_t end = std::min(dotted.find('.', i), dotted.size());
    out.push_back(static_cast<uint32_t>(std::stoul(dotted.substr(i, end - i))));
    i = end + 1;
  }
  return out;
}

int SnmpWalk(const qvdiag::Args& args) {
  const SnmpCommand c = ReadSnmpArgs(args);
  qv::SNMPConnector snmp;
  if (snmp.Open(c.agent, c.community, c.timeout, c.retries) != 1) {
    std::cerr << "qvdiag snmp-walk: " << snmp.ErrorText() << "\n";
    return 1;
  }
  // As the SNMP browser and the monitors read: an OID of an instance gives
  // its value, any other the subtree below it.
  qv::SNMP_Entry start(c.oid);
  const int rc = snmp.Read(start);
  if (rc == -2) {
    std::cerr << "qvdiag snmp-walk: not an object identifier: " << c.oid << ": "
              << qv::SystemTools::OidTextProblem(c.oid) << "\n";
    return 1;
  }
  // The tree holds the values newest first; print them in identifier order.
  struct Row {
    std::vector<uint32_t> key;
    std::string oid;
    const qv::SNMP_Entry* entry;
  };
  std::vector<Row> rows;
  std::vector<const qv::SNMP_Entry*> pending;
  if (start.FirstChild() != nullptr) pending.push_back(start.FirstChild());
  while (!pending.empty()) {
    const qv::SNMP_Entry* e = pending.back();
    pending.pop_back();
    if (e->Next() != nullptr) pending.push_back(e->Next());
    if (e->FirstChild() != nullptr) pending.push_back(e->FirstChild());
    if ((e->flags & qv::SNMP_Entry::kGroup) == 0) {
      const std::string oid = e->identifier + e->index;
      rows.push_back({Numbers(oid), oid, e});
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  for (const Row& r : rows) PrintValue(r.oid, *r.entry);
  if (rc != 1) {
    std::cerr << "qvdiag snmp-walk: " << snmp.ErrorText() << "\n";
    return 1;
  }
  if (!snmp.ErrorText().empty()) std::cerr << "qvdiag snmp-walk: " << snmp.ErrorText() << "\n";
  return 0;
}

QVDIAG_COMMAND("ping", "HOST [--attempts N] [--timeout MS] [--prefer-ipv6]", Ping);
QVDIAG_COMMAND("snmp-get", "AGENT COMMUNITY OID [--timeout MS] [--retries N]", SnmpGet);
QVDIAG_COMMAND("snmp-walk", "AGENT COMMUNITY OID [--timeout MS] [--retries N]", SnmpWalk);

}  // namespace
