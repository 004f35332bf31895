// qvdiag winrm-identify: asks a WS-Management service to identify itself
// without a login (the first check that a machine's WinRM listener answers).
//
//   qvdiag winrm-identify HOST [--port N] [--https] [--address A] [--ca FILE]
//
// The host's "\Interface\WinRM" values (address, transport, port, CA file,
// pinned key) are the starting point; the options override them. Without
// --https and without a transport of the host's own, port 5986 is tried
// first, then 5985 (as the provider's "auto"); --port alone means HTTP on
// that port. Prints
//   result=<HRESULT, signed> hr=0x........
//   vendor=<ProductVendor>
//   version=<ProductVersion>
//   protocol=<ProtocolVersion>
// and exits 1 when the service did not answer.
#include <cstdio>
#include <iostream>
#include <string>

#include "interface_library/providers/winrm_host_settings.h"
#include "interface_library/providers/winrm_transport.h"
#include "platform/ascii_chars.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = qv::AsciiLower(c);
  return text;
}

int WinrmIdentify(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string portText;
  const bool hasPort = reader.TakeOption("--port", portText);
  const bool https = reader.TakeFlag("--https");
  std::string address;
  const bool hasAddress = reader.TakeOption("--address", address);
  std::string caFile;
  const bool hasCa = reader.TakeOption("--ca", caFile);
  const std::string host = reader.Positional("HOST");
  reader.Done();
  long long port = 0;
  if (hasPort) {
    port = qvdiag::ParseInteger(portText, "--port");
    if (port <= 0 || port > 65535) throw qvdiag::UsageError{"--port is 1 to 65535"};
  }

  const qv::WinrmHostSettings settings = qv::ReadWinrmHostSettings();
  const auto configured = settings.hosts.find(Lower(host));
  qv::WinrmTarget target = configured != settings.hosts.end() ? configured->second : qv::WinrmTarget{};
  target.host = host;
  if (hasAddress) target.address = address;
  if (hasCa) target.caFile = caFile;
  if (https) {
    target.transport = qv::WinrmTransportKind::kHttps;
  } else if (hasPort && target.transport == qv::WinrmTransportKind::kAuto) {
    target.transport = qv::WinrmTransportKind::kHttp;
  }
  if (hasPort) target.port = static_cast<int>(port);

  qv::WinrmIdentity identity;
  std::string detail;
  const qv::HResult hr = qv::WinrmTransport::Identify(target, identity, detail);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
  qvdiag::FieldLine().Add("result", hr).Add("hr", hex).Print();
  if (hr != qv::kSOk) {
    std::cerr << "qvdiag winrm-identify: " << detail << "\n";
    return 1;
  }
  qvdiag::FieldLine().Add("vendor", identity.productVendor).Print();
  qvdiag::FieldLine().Add("version", identity.productVersion).Print();
  qvdiag::FieldLine().Add("protocol", identity.protocolVersion).Print();
  return 0;
}

QVDIAG_COMMAND("winrm-identify", "HOST [--port N] [--https] [--address A] [--ca FILE]", WinrmIdentify);

}  // namespace
