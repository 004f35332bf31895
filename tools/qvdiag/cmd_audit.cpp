// The audit commands.
//
// qvdiag audit: audits a machine through InterfaceAudit of libpernsoll.so,
// bound with BindAuditInterface as the engine binds it, and prints
// "result=N progress=N mac=XX-XX-XX-XX-XX-XX version=0x........
// edition=0x.... cpus=N sockets=N memoryMB=N" (mac=none for all ones), one
// "NAME=N" count per list, and unless --summary every field of the result
// and of its nodes ("common.NAME=...", "CLASS[i].FIELD=..."). --text adds
// the result text as "text=" lines; --items FILE writes the result's item
// list (whose selection word holds switch n in bit n, n 0 to 8). After the
// counts a "totalSizeMB=N totalFreeSpaceMB=N" line gives the space totals.
// --list NAME (a list's name as counted, e.g. Services) prints that list's
// rows instead of the dump: "row=N" and its "FIELD=VALUE" pairs, coded
// fields as their texts (audit_texts.h), e.g. startMode="Auto".
//   --target HOST    the machine (its name also for the remote registry);
//                    none: this machine
//   --ip A.B.C.D     the machine's IPv4 address
//   --switches all|N,N,...  the switches 0 to 10 set (all: 0 to 8); none: 0
//   --user U --password-file F  credentials; the password is the file's
//                    first line, never taken from the command line
//   --recorded DIR   the recorded-machines folder (QUORVANTIS_WMI_RECORDED)
// Exits 0 when the result is 1, else 1.
//
// qvdiag audit-items FILE: rebuilds a result from an item list and prints
// the same lines ("result=" the number of items read, "damaged=0|1").
//
// qvdiag audit-text FUNCTION CODE: "text=..." of a code text function
// (LanguageName, DeviceBusTypeName, ...; CODE decimal or 0x hex), or
// "code=N" of ServiceStartModeCode and ServiceStateCode (CODE a text).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/audit_code_texts.h"
#include "common/base/audit_texts.h"
#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/audit_item_list.h"
#include "common/records/audit_records.h"
#include "common/records/audit_summary.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

// The coded fields of the lists and the functions that name their codes.
struct CodedField {
  const char* field;  // "LIST.field"
  std::string (*text)(int32_t);
};
constexpr CodedField kCodedFields[] = {
    {"CacheData.associativity", qv::CacheAssociativityName},
    {"CacheData.cacheType", qv::CacheTypeName},
    {"CacheData.level", qv::CacheLevelName},
    {"CacheData.writePolicy", qv::CacheWritePolicyName},
    {"Hardware.bus", qv::DeviceBusTypeName},
    {"SystemSlots.currentUsage", qv::SlotUsageName},
    {"SystemSlots.maxDataWidth", qv::SlotDataWidthName},
    {"NetworkAdapter.connectionStatus", qv::NetConnectionStatusName},
    {"NetworkAdapter.adapterType", qv::NetworkAdapterTypeName},
    {"Shares.type", qv::ShareTypeName},
    {"HDData.interfaceBus", qv::DeviceBusTypeName},
    {"MemoryBlocks.formFactor", qv::MemoryFormFactorName},
    {"CPU.upgradeMethod", qv::ProcessorUpgradeMethodName},
    {"LogicalDisks.driveType", qv::DriveTypeName},
    {"Services.errorControl", qv::ServiceErrorControlName},
    {"Services.startMode", qv::ServiceStartModeName},
    {"Sound.bus", qv::DeviceBusTypeName},
    {"Keyboard.bus", qv::DeviceBusTypeName},
    {"PointingDevice.bus", qv::DeviceBusTypeName},
    {"PortConnector.portType", qv::PortConnectorTypeName},
};

// "NAME[i].FIELD=VALUE" dump lines of one list as rows of pairs.
void PrintList(const qv::PK_WMI_Common& result, const std::string& name) {
  const std::string prefix = name + "[";
  std::string row;
  qvdiag::FieldLine line;
  const auto flush = [&] {
    if (!line.Text().empty()) line.Print();
    line = qvdiag::FieldLine();
  };
  for (const std::string& dump : qv::AuditDumpLines(result)) {
    if (dump.rfind(prefix, 0) != 0) continue;
    const size_t close = dump.find("].", prefix.size());
    const size_t equals = dump.find('=', close);
    if (close == std::string::npos || equals == std::string::npos) continue;
    const std::string index = dump.substr(prefix.size(), close - prefix.size());
    const std::string field = dump.substr(close + 2, equals - close - 2);
    std::string value = dump.substr(equals + 1);
    if (index != row) {
      flush();
      row = index;
      line.Add("row", index);
    }
    const std::string qualified = name + "." + field;
    for (const CodedField& coded : kCodedFields) {
      if (qualified == coded.field) {
        const auto code = static_cast<int32_t>(static_cast<uint32_t>(std::stoull(value)));
        value = "\"" + coded.text(code) + "\"";
      }
    }
    if (field == "macAddress") {
      const uint64_t mac = std::stoull(value);
      char text[18];
      std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", unsigned(mac >> 40) & 0xFF,
                    unsigned(mac >> 32) & 0xFF, unsigned(mac >> 24) & 0xFF, unsigned(mac >> 16) & 0xFF,
                    unsigned(mac >> 8) & 0xFF, unsigned(mac) & 0xFF);
      value = text;
    }
    line.Add(field, value);
  }
  flush();
}

// The first line begins with `head`.
void PrintResult(qvdiag::FieldLine head, const qv::PK_WMI_Common& result, bool summaryOnly,
                 const std::optional<std::string>& list = {}) {
  head.AddText(qv::AuditSummaryLine(result)).Print();
  for (const std::string& line : qv::AuditListCounts(result)) qvdiag::PrintTextLine(line);
  qvdiag::FieldLine().Add("totalSizeMB", result.totalSizeMB).Add("totalFreeSpaceMB", result.totalFreeSpaceMB).Print();
  if (list) {
    PrintList(result, *list);
    return;
  }
  if (summaryOnly) return;
  for (const std::string& line : qv::AuditDumpLines(result)) qvdiag::PrintTextLine(line);
}

uint32_t ParseIpv4(const std::string& text) {
  uint32_t address = 0;
  std::istringstream in(text);
  for (int part = 0; part < 4; ++part) {
    unsigned value = 0;
    char dot = '.';
    if (part > 0 && (!(in >> dot) || dot != '.')) throw qvdiag::UsageError{"--ip wants A.B.C.D: " + text};
    if (!(in >> value) || value > 255) throw qvdiag::UsageError{"--ip wants A.B.C.D: " + text};
    address = (address << 8) | value;
  }
  if (in.peek() != std::char_traits<char>::eof()) throw qvdiag::UsageError{"--ip wants A.B.C.D: " + text};
  return address;
}

int Audit(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string recorded, target, ip, switches, user, passwordFile, itemsFile, listName;
  if (reader.TakeOption("--recorded", recorded)) ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
  const bool hasTarget = reader.TakeOption("--target", target);
  const bool hasIp = reader.TakeOption("--ip", ip);
  const bool hasSwitches = reader.TakeOption("--switches", switches);
  const bool hasUser = reader.TakeOption("--user", user);
  const bool hasPasswordFile = reader.TakeOption("--password-file", passwordFile);
  const bool summaryOnly = reader.TakeFlag("--summary");
  const bool printText = reader.TakeFlag("--text");
  const bool hasItems = reader.TakeOption("--items", itemsFile);
  std::optional<std::string> list;
  if (reader.TakeOption("--list", listName)) list = listName;
  reader.Done();
  if (hasUser != hasPasswordFile) throw qvdiag::UsageError{"--user and --password-file go together"};

  qv::WMI_AuditInterface request{};
  std::u16string wideTarget, wideUser, widePassword;
  if (hasTarget) {
    wideTarget = qv::Utf8ToUtf16(target);
    request.target = wideTarget.c_str();
    request.computerName = wideTarget.c_str();
  }
  if (hasIp) request.ipv4 = ParseIpv4(ip);
  if (hasSwitches) {
    if (switches == "all") {
      for (int n = 0; n <= qv::kAuditSwitchSoftware; ++n) request.switches[n] = 1;
    } else {
      std::istringstream list(switches);
      for (std::string item; std::getline(list, item, ',');) {
        const long long n = qvdiag::ParseInteger(item, "--switches");
        if (n < 0 || n >= qv::kAuditSwitchCount) throw qvdiag::UsageError{"--switches takes 0 to 10: " + item};
        request.switches[n] = 1;
      }
    }
  }
  if (hasUser) {
    std::ifstream in(passwordFile);
    std::string password;
    if (!in || !std::getline(in, password)) {
      std::cerr << "qvdiag audit: cannot read a password from " << passwordFile << "\n";
      return 1;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    wideUser = qv::Utf8ToUtf16(user);
    widePassword = qv::Utf8ToUtf16(password);
    request.user = wideUser.c_str();
    request.password = widePassword.c_str();
  }

  qv::InterfaceAuditFn audit = nullptr;
  qv::InterfaceCleanAuditFn clean = nullptr;
  qv::LibraryHandle handle = qv::BindAuditInterface(&audit, &clean);
  if (handle == nullptr) {
    std::cerr << "qvdiag audit: the interface library could not be bound\n";
    return 1;
  }
  const int32_t result = audit(&request);
  qvdiag::FieldLine head;
  head.Add("result", result);
  if (request.result != nullptr) {
    PrintResult(head, *request.result, summaryOnly, list);
  } else {
    head.Add("progress", "none").Print();
  }
  if (printText) {
    std::istringstream lines(qv::Utf16ToUtf8(qv::WideTextView(request.resultText)));
    for (std::string line; std::getline(lines, line);) qvdiag::FieldLine().Add("text", line).Print();
  }
  bool written = true;
  if (hasItems && request.result != nullptr) {
    uint32_t selection = 0;
    for (int n = 0; n <= qv::kAuditSwitchSoftware; ++n) selection |= request.switches[n] != 0 ? 1u << n : 0u;
    const std::vector<uint8_t> bytes = qv::EncodeAuditItemList(*request.result, selection);
    std::ofstream out(itemsFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    written = static_cast<bool>(out.flush());
    if (!written) std::cerr << "qvdiag audit: cannot write " << itemsFile << "\n";
  }
  clean(&request);
  qv::UnbindAuditInterface(handle);
  return result == 1 && written ? 0 : 1;
}

int AuditItems(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool summaryOnly = reader.TakeFlag("--summary");
  const std::string path = reader.Positional("FILE");
  reader.Done();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "qvdiag audit-items: cannot read " << path << "\n";
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const qv::AuditItemListRead read = qv::ReadAuditItemList(bytes);
  PrintResult(qvdiag::FieldLine().Add("result", read.items).Add("damaged", read.damaged ? 1 : 0), *read.common,
              summaryOnly);
  return 0;
}

int AuditText(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string function = reader.Positional("FUNCTION");
  const std::string argument = reader.Positional("CODE");
  reader.Done();
  if (function == "ServiceStartModeCode" || function == "ServiceStateCode") {
    const uint8_t code = function == "ServiceStartModeCode" ? qv::ServiceStartModeCode(argument) : qv::ServiceStateCode(argument);
    qvdiag::FieldLine().Add("code", static_cast<int>(code)).Print();
    return 0;
  }
  const long long code = qvdiag::ParseInteger(argument, "CODE");
  for (const qv::AuditTextFunction& each : qv::AuditTextFunctions()) {
    if (function == each.name) {
      qvdiag::FieldLine().Add("text", each.text(static_cast<int32_t>(static_cast<uint32_t>(code)))).Print();
      return 0;
    }
  }
  throw qvdiag::UsageError{"no such function: " + function};
}

QVDIAG_COMMAND("audit",
               "[--recorded DIR] [--target HOST] [--ip A.B.C.D] [--switches all|N,N...] "
               "[--user U --password-file F] [--summary] [--list NAME] [--text] [--items FILE]",
               Audit);
QVDIAG_COMMAND("audit-text", "FUNCTION CODE", AuditText);
QVDIAG_COMMAND("audit-items", "[--summary] FILE", AuditItems);

}  // namespace
