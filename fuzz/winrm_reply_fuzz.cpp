// A WS-Management reply made of the input, read as the WinRM provider reads
// what a machine answers: as a fault, as an Enumerate or Pull page, as a
// Get's instance, as a method's output, as an Identify answer; and the same
// bytes as a sealed multipart body and as an NTLM challenge. Replies are
// untrusted: every reader answers a code, never a crash, within its caps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interface_library/providers/ntlm_session.h"
#include "interface_library/providers/winrm_multipart.h"
#include "interface_library/providers/winrm_reply.h"
#include "interface_library/wmi/wmi_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::string detail;
  qv::ReadWinrmFault(xml, detail);
  qv::WinrmEnumerationPage page;
  qv::ReadEnumerationReply(xml, "Win32_Service", page, detail);
  qv::WmiObject object;
  qv::ReadGetReply(xml, object, detail);
  const qv::WmiClassDefinition* registry = qv::WmiSchema::Standard().Find("StdRegProv");
  if (registry != nullptr) {
    if (const qv::WmiMethodDefinition* method = registry->FindMethod("EnumValues")) {
      qv::ReadInvokeReply(xml, *method, object, detail);
    }
  }
  qv::WinrmIdentity identity;
  qv::ReadIdentifyReply(xml, identity, detail);
  qv::ParseSealedBody(xml, 1u << 20);
  qv::ParseNtlmChallenge(std::span<const std::uint8_t>(data, size));
  return 0;
}
