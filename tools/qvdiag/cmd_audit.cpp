// The audit commands.
//
// qvdiag audit: audits a machine through InterfaceAudit of libpernsoll.so,
// bound with BindAuditInterface as the engine binds it, and prints
// "result=N progress=N mac=XX-XX-XX-XX-XX-XX version=0x........
// edition=0x.... cpus=N sockets=N memoryMB=N" (mac=none for all ones), one
// "NAME=N" count per list, and unless --summary every field of the result
// and of its nodes ("common.NAME=...", "CLASS[i].FIELD=..."). --text adds
// the result text as "text=" lines; --items FILE writes the result's item
// list (whose selection word holds switch n in bit n, n 0 to 8).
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
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/audit_item_list.h"
#include "common/records/audit_records.h"
#include "common/records/audit_summary.h"
#include "tools/qvdiag/command_registry.h"

namespace {

void PrintResult(const qv::PK_WMI_Common& result, bool summaryOnly) {
  std::cout << qv::AuditSummaryLine(result) << "\n";
  for (const std::string& line : qv::AuditListCounts(result)) std::cout << line << "\n";
  if (summaryOnly) return;
  for (const std::string& line : qv::AuditDumpLines(result)) std::cout << line << "\n";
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
  std::string recorded, target, ip, switches, user, passwordFile, itemsFile;
  if (reader.TakeOption("--recorded", recorded)) ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
  const bool hasTarget = reader.TakeOption("--target", target);
  const bool hasIp = reader.TakeOption("--ip", ip);
  const bool hasSwitches = reader.TakeOption("--switches", switches);
  const bool hasUser = reader.TakeOption("--user", user);
  const bool hasPasswordFile = reader.TakeOption("--password-file", passwordFile);
  const bool summaryOnly = reader.TakeFlag("--summary");
  const bool printText = reader.TakeFlag("--text");
  const bool hasItems = reader.TakeOption("--items", itemsFile);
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
      for (int n = 0; n <= qv::kAuditSoftware; ++n) request.switches[n] = 1;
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
  std::cout << "result=" << result << " ";
  if (request.result != nullptr) {
    PrintResult(*request.result, summaryOnly);
  } else {
    std::cout << "progress=none\n";
  }
  if (printText) {
    std::istringstream lines(qv::Utf16ToUtf8(qv::WideTextView(request.resultText)));
    for (std::string line; std::getline(lines, line);) std::cout << "text=" << line << "\n";
  }
  bool written = true;
  if (hasItems && request.result != nullptr) {
    uint32_t selection = 0;
    for (int n = 0; n <= qv::kAuditSoftware; ++n) selection |= request.switches[n] != 0 ? 1u << n : 0u;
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
  std::cout << "result=" << read.items << " damaged=" << (read.damaged ? 1 : 0) << " ";
  PrintResult(*read.common, summaryOnly);
  return 0;
}

QVDIAG_COMMAND("audit",
               "[--recorded DIR] [--target HOST] [--ip A.B.C.D] [--switches all|N,N...] "
               "[--user U --password-file F] [--summary] [--text] [--items FILE]",
               Audit);
QVDIAG_COMMAND("audit-items", "[--summary] FILE", AuditItems);

}  // namespace
