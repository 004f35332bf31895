#include "common/connectors/snmp_connector.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/base/oid_text.h"
#include "common/connectors/snmp_library.h"
#include "platform/inet_address.h"
#include "platform/name_resolver.h"

namespace qv {
namespace {

// net-snmp set up once per process for sessions: the shared set-up (no
// configuration files, no MIB modules) plus no state files written or read.
void EnsureSessions() {
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureSnmpLibrary();
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_OID_OUTPUT_FORMAT, NETSNMP_OID_OUTPUT_NUMERIC);
    // The library's own one-time initialisation runs inside the first
    // snmp_sess_init; do it here, once, rather than racing on two threads.
    netsnmp_session scratch;
    snmp_sess_init(&scratch);
  });
}

// Parses a normalised identifier text (".1.3.6.1...") into sub-identifiers.
bool ParseNumericOid(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  if (text.empty() || text.front() != '.') return false;
  size_t i = 1;
  while (i <= text.size()) {
    const size_t end = std::min(text.find('.', i), text.size());
    if (end == i || end - i > 10) return false;
    uint64_t value = 0;
    for (size_t k = i; k < end; ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
      value = value * 10 + static_cast<uint64_t>(text[k] - '0');
    }
    if (value > 0xFFFFFFFFu) return false;
    out.push_back(static_cast<uint32_t>(value));
    i = end + 1;
  }
  return out.size() >= 2 && out.size() <= MAX_OID_LEN;
}

bool NormalOid(const std::string& text, std::vector<uint32_t>& out) {
  const std::string normal = SystemTools::NormalizeOid(text, true);
  return !normal.empty() && ParseNumericOid(normal, out);
}

std::vector<oid> ToLibraryOid(const std::vector<uint32_t>& parts) { return {parts.begin(), parts.end()}; }

std::string DottedText(const oid* name, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += '.';
    text += std::to_string(static_cast<unsigned long>(name[i]));
  }
  return text;
}

bool ValidHostName(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

}  // namespace

SNMPConnector::SNMPConnector() = default;

SNMPConnector::~SNMPConnector() { Close(); }

std::string SNMPConnector::PeerName(const std::string& agent, std::string* reason) {
  const auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return std::string();
  };
  std::string host;
  std::string port;
  bool bracketed = false;
  if (!agent.empty() && agent.front() == '[') {
    const size_t close = agent.find(']');
    if (close == std::string::npos) return fail("Invalid agent address: missing \"]\"");
    host = agent.substr(1, close - 1);
    const std::string rest = agent.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return fail("Invalid agent address: text after \"]\"");
      port = rest.substr(1);
      if (port.empty()) return fail("Invalid agent address: empty port");
    }
    bracketed = true;
  } else if (std::count(agent.begin(), agent.end(), ':') >= 2) {
    host = agent;  // an IPv6 literal without a port
  } else if (const size_t colon = agent.find(':'); colon != std::string::npos) {
    host = agent.substr(0, colon);
    port = agent.substr(colon + 1);
    if (port.empty()) return fail("Invalid agent address: empty port");
  } else {
    host = agent;
  }
  int portNumber = kDefaultPort;
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return fail("Invalid agent port: " + port);
    }
    portNumber = std::stoi(port);
    if (portNumber < 1 || portNumber > 65535) return fail("Invalid agent port: " + port);
  }
  if (host.empty()) return fail("No agent address");
  InetAddress address = InetAddress::FromText(host);
  if (bracketed && !address.IsV6()) return fail("Invalid IPv6 address: " + host);
  if (address.family == AF_UNSPEC) {
    if (!ValidHostName(host)) return fail("Invalid agent name: " + host);
    std::vector<InetAddress> answers;
    const int rc = DefaultNameResolver().Resolve(host, answers);
    if (rc != 0) return fail("Cannot resolve " + host + ": " + ResolverErrorText(rc));
    address = answers.front();
  }
  if (address.IsV4()) return "udp:" + address.Text() + ":" + std::to_string(portNumber);
  std::string text = address.Text();
  if (address.scopeId != 0) text += "%" + std::to_string(address.scopeId);
  return "udp6:[" + text + "]:" + std::to_string(portNumber);
}

int SNMPConnector::Open(const std::string& agent, const std::string& community, int timeoutMs, int retries) {
  Close();
  EnsureSessions();
  std::string reason;
  std::string peer = PeerName(agent, &reason);
  if (peer.empty()) {
    errorText_ = reason;
    return -1;
  }
  std::string communityCopy = community;
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_1;
  settings.peername = peer.data();
  settings.community = reinterpret_cast<u_char*>(communityCopy.data());
  settings.community_len = communityCopy.size();
  settings.timeout = static_cast<long>(std::max(timeoutMs, 0)) * 1000L;
  settings.retries = std::max(retries, 0);
  session_ = snmp_sess_open(&settings);  // copies the peer name and community
  if (session_ == nullptr) {
    errorText_ = snmp_api_errstring(settings.s_snmp_errno);
    return -1;
  }
  return 1;
}

int SNMPConnector::Close() {
  if (oidHeld_) {
    currentOid_.clear();
    oidHeld_ = false;
  }
  if (session_ == nullptr) return -1;
  snmp_sess_close(session_);
  session_ = nullptr;
  return 1;
}

int SNMPConnector::SetOid(const std::string& text) {
  currentOid_.clear();
  oidHeld_ = NormalOid(text, currentOid_);
  if (!oidHeld_) currentOid_.clear();
  return oidHeld_ ? 1 : 0;
}

void SNMPConnector::SetErrorText(int status) {
  switch (status) {
    case 0: errorText_ = "Success"; break;
    case 1: errorText_ = "SNMP result too big to fit"; break;
    case 2: errorText_ = "Unknown variable"; break;
    case 3: errorText_ = "Bad value"; break;
    case 4: errorText_ = "Read only"; break;
    case 6: errorText_ = "Access denied"; break;
    default: errorText_ = "Unknown error (code:" + std::to_string(status) + ")"; break;
  }
}

// A request that got no answer has no error status: the text comes from
// the transport ("Timeout", a send error).
void SNMPConnector::SetTransportError(int status) {
  if (status == STAT_TIMEOUT) {
    errorText_ = "Timeout";
    return;
  }
  int systemError = 0;
  int libraryError = 0;
  char* text = nullptr;
  snmp_sess_error(session_, &systemError, &libraryError, &text);
  errorText_ = text != nullptr && *text != '\0' ? text : "Request failed";
  free(text);
}

int SNMPConnector::ValueText(const variable_list* value, SNMP_Entry& entry) {
  if (value == nullptr) return -1;
  const size_t length = value->val_len;
  switch (value->type) {
    case ASN_INTEGER:
      if (value->val.integer == nullptr) return -1;
      entry.value = std::to_string(static_cast<int32_t>(*value->val.integer));
      return 1;
    case ASN_OCTET_STR: {
      const char* bytes = reinterpret_cast<const char*>(value->val.string);
      entry.value = bytes != nullptr ? std::string(bytes, strnlen(bytes, length)) : std::string();
      return 1;
    }
    case ASN_OBJECT_ID: {
      const size_t count = length / sizeof(oid);
      if (count == 0 || value->val.objid == nullptr) return -1;
      entry.value = DottedText(value->val.objid, count).substr(1);
      return 1;
    }
    case ASN_IPADDRESS: {
      if (length == 0 || value->val.string == nullptr) return -1;
      std::string text;
      for (size_t i = 0; i < length; ++i) {
        if (i != 0) text += '.';
        text += std::to_string(value->val.string[i]);
      }
      entry.value = text;
      return 1;
    }
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
      if (value->val.integer == nullptr) return -1;
      entry.value = std::to_string(static_cast<uint32_t>(*value->val.integer));
      return 1;
    case ASN_OPAQUE: {
      if (length == 0 || value->val.string == nullptr) return -1;
      const char* bytes = reinterpret_cast<const char*>(value->val.string);
      entry.value = std::string(bytes, strnlen(bytes, length - 1));
      return 1;
    }
    default:
      return -1;  // sequence, bits, null, 64-bit counter, unsigned
  }
}

netsnmp_pdu* SNMPConnector::Exchange(netsnmp_pdu* request) {
  netsnmp_pdu* response = nullptr;
  const int status = snmp_sess_synch_response(session_, request, &response);
  if (status != STAT_SUCCESS || response == nullptr) {
    SetTransportError(status);
    if (response != nullptr) snmp_free_pdu(response);
    return nullptr;
  }
  return response;
}

int SNMPConnector::Get(SNMP_Entry& entry) {
  if (session_ == nullptr) return -1;
  if (SetOid(entry.identifier) == 0) return -2;
  const std::vector<oid> name = ToLibraryOid(currentOid_);
  netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
  snmp_add_null_var(request, name.data(), name.size());
  netsnmp_pdu* response = Exchange(request);
  if (response == nullptr) return -3;
  if (response->errstat > 0) {
    SetErrorText(static_cast<int>(response->errstat));
    snmp_free_pdu(response);
    return -4;
  }
  const variable_list* answer = response->variables;
  if (answer == nullptr) {
    errorText_ = "The agent answered without a value";
    snmp_free_pdu(response);
    return -3;
  }
  ValueText(answer, entry);
  entry.type = answer->type;
  if ((entry.flags & SNMP_Entry::kResolveNames) != 0) {
    entry.name = SnmpOidName(entry.identifier);
    entry.flags |= SNMP_Entry::kNameResolved;
  }
  snmp_free_pdu(response);
  return 1;
}

int SNMPConnector::Read(SNMP_Entry& entry) {
  if (session_ == nullptr) return -1;
  if (SetOid(entry.identifier) == 0) return -2;
  errorText_.clear();
  const std::vector<oid> name = ToLibraryOid(currentOid_);
  netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
  snmp_add_null_var(request, name.data(), name.size());
  // No answer at all: a walk would only wait as long again.
  netsnmp_pdu* response = Exchange(request);
  if (response == nullptr) return -3;
  // An instance is what the agent answers a value for, under the very
  // identifier asked for; an error status (no such name) or an exception
  // (no such object or instance) says the identifier names none.
  const variable_list* answer = response->variables;
  const bool instance = response->errstat == SNMP_ERR_NOERROR && answer != nullptr &&
                        answer->type != SNMP_NOSUCHOBJECT && answer->type != SNMP_NOSUCHINSTANCE &&
                        answer->type != SNMP_ENDOFMIBVIEW &&
                        snmp_oid_compare(answer->name, answer->name_length, name.data(), name.size()) == 0;
  if (instance) AddWalkedValue(entry, answer);
  snmp_free_pdu(response);
  if (instance) return 1;
  return Walk(entry);
}

void SNMPConnector::AddWalkedValue(SNMP_Entry& start, const variable_list* answer) {
  auto* value = new SNMP_Entry;
  ValueText(answer, *value);
  value->type = answer->type;
  const std::string dotted = DottedText(answer->name, answer->name_length);
  const size_t last = dotted.rfind('.');
  value->index = dotted.substr(last);
  value->identifier = dotted.substr(0, last);
  value->flags = static_cast<uint16_t>((start.flags & SNMP_Entry::kResolveNames) | SNMP_Entry::kWalked);
  if ((value->flags & SNMP_Entry::kResolveNames) != 0) {
    value->name = SnmpOidName(value->identifier);
    value->flags |= SNMP_Entry::kNameResolved;
  }
  if (!SNMP_Entry::Insert(&start, value)) delete value;
}

int SNMPConnector::GetText(const std::string& oid, std::string& text) {
  if (session_ == nullptr) return -1;
  SNMP_Entry entry(oid, 17);
  const int got = Get(entry);
  if (got < 0) return got;
  text = entry.value;
  return 1;
}

int SNMPConnector::WalkToList(const std::string& oid, std::vector<std::string>& lines) {
  if (session_ == nullptr) return -1;
  SNMP_Entry entry(oid);
  const int walked = Read(entry);
  if (walked < 0) return walked;
  AppendTreeLines(&entry, lines);
  return 1;
}

void SNMPConnector::AppendTreeLines(const SNMP_Entry* entry, std::vector<std::string>& lines) {
  // Depth first without recursion. A walk attaches each entry before its
  // siblings, so a sibling list runs newest first: it goes on the stack
  // head first, and its oldest entry (the agent's first) comes off first.
  std::vector<const SNMP_Entry*> pending;
  const auto pushSiblings = [&pending](const SNMP_Entry* first) {
    for (const SNMP_Entry* at = first; at != nullptr; at = at->Next()) pending.push_back(at);
  };
  pushSiblings(entry);
  while (!pending.empty()) {
    const SNMP_Entry* current = pending.back();
    pending.pop_back();
    if (!current->value.empty() && (current->type & 0x80) == 0) {
      const bool walked = (current->flags & SNMP_Entry::kGroup) == 0 && (current->flags & SNMP_Entry::kWalked) != 0;
      lines.push_back("[" + current->identifier + (walked ? current->index : std::string()) + "]|" + current->value);
    }
    pushSiblings(current->FirstChild());
  }
}

int SNMPConnector::Walk(SNMP_Entry& entry) {
  if (session_ == nullptr) return -1;
  if (SetOid(entry.identifier) == 0) return -2;
  const std::vector<oid> start = ToLibraryOid(currentOid_);
  std::vector<oid> current = start;
  size_t collected = 0;
  for (;;) {
    if (collected >= kWalkLimit) {
      errorText_ = "Walk stopped after " + std::to_string(kWalkLimit) + " values";
      return 1;
    }
    netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GETNEXT);
    snmp_add_null_var(request, current.data(), current.size());
    netsnmp_pdu* response = Exchange(request);
    if (response == nullptr) return -3;
    const variable_list* answer = response->variables;
    if (response->errstat == SNMP_ERR_NOSUCHNAME) {  // the end of the agent's view
      snmp_free_pdu(response);
      return 1;
    }
    if (response->errstat > 0) {
      SetErrorText(static_cast<int>(response->errstat));
      snmp_free_pdu(response);
      return 1;
    }
    if (answer == nullptr) {
      errorText_ = "The agent answered without a value";
      snmp_free_pdu(response);
      return -3;
    }
    if (answer->name_length < start.size() ||
        snmp_oid_ncompare(answer->name, answer->name_length, start.data(), start.size(), start.size()) != 0) {
      snmp_free_pdu(response);
      return 1;
    }
    if (snmp_oid_compare(answer->name, answer->name_length, current.data(), current.size()) <= 0) {
      errorText_ = "Walk stopped: the agent answered " + DottedText(answer->name, answer->name_length) +
                   ", which does not follow " + DottedText(current.data(), current.size());
      snmp_free_pdu(response);
      return 1;
    }
    AddWalkedValue(entry, answer);
    ++collected;
    current.assign(answer->name, answer->name + answer->name_length);
    snmp_free_pdu(response);
  }
}

std::string SnmpTypeText(int type) {
  switch (type) {
    case 2: return "32-bit signed integer";
    case 3: return "Named bits.";
    case 4: return "Octet";
    case 6: return "OID";
    case 48: return "ASN sequence";
    case 64: return "IP address";
    case 65: return "32 bit counter";
    case 66: return "32 bit gauge";
    case 67: return "Timetick";
    case 68: return "Opaque";
    case 70: return "64 bit counter";
    case 71: return "32-bit unsigned integer";
    default: return "Unknown";
  }
}

std::string SnmpNoSuchObjectText(const std::string& oid) { return "No such object (" + oid + ")"; }

std::string SnmpFailureLine(const std::string& errorText, const std::string& oid) {
  if (errorText.empty()) return "Error: " + SnmpNoSuchObjectText(oid);
  if (errorText == "Timeout") {
    return "Error: The agent did not answer (time-out; an agent does not answer a wrong community)";
  }
  return "Error: " + errorText;
}

std::string SnmpOidName(const std::string& text) {
  std::vector<uint32_t> parts;
  if (!NormalOid(text, parts)) return text;
  EnsureSnmpLibrary();
  std::lock_guard lock(SnmpLibraryLock());
  // The deepest node of the loaded MIB tree on the identifier's path; the
  // roots alone (iso, ...) do not name anything.
  tree* level = get_tree_head();
  tree* deepest = nullptr;
  size_t depth = 0;
  for (size_t i = 0; i < parts.size() && level != nullptr; ++i) {
    tree* match = nullptr;
    for (tree* t = level; t != nullptr; t = t->next_peer) {
      if (t->subid == parts[i]) {
        match = t;
        break;
      }
    }
    if (match == nullptr) break;
    deepest = match;
    depth = i + 1;
    level = match->child_list;
  }
  if (deepest == nullptr || depth < 2 || deepest->label == nullptr) return text;
  std::string name;
  char module[256] = {};
  if (deepest->modid >= 0 && module_name(deepest->modid, module) != nullptr && module[0] != '#' &&
      std::strcmp(module, "") != 0) {
    name = std::string(module) + "::";
  }
  name += deepest->label;
  for (size_t i = depth; i < parts.size(); ++i) {
    name += '.';
    name += std::to_string(parts[i]);
  }
  return name;
}

}  // namespace qv
