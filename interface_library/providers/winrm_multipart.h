// The body of a sealed WS-Management message (MS-WSMV's
// "multipart/encrypted" with the protocol
// "application/HTTP-SPNEGO-session-encrypted"):
//
//   --Encrypted Boundary\r\n
//   \tContent-Type: application/HTTP-SPNEGO-session-encrypted\r\n
//   \tOriginalContent: type=application/soap+xml;charset=UTF-8;Length=<plain length>\r\n
//   --Encrypted Boundary\r\n
//   \tContent-Type: application/octet-stream\r\n
//   <signature length, 4 bytes little-endian: 16><signature, 16 bytes><sealed SOAP>
//   --Encrypted Boundary--\r\n
//
// The sealed SOAP has the plain length (RC4 keeps lengths). Bodies are
// untrusted: ParseSealedBody refuses any other form, a length beyond the
// body or beyond `maxLength`. Stateless, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interface_library/providers/ntlm_crypto.h"
#include "platform/status.h"

namespace qv {

inline constexpr std::string_view kSealedContentType =
    "multipart/encrypted;protocol=\"application/HTTP-SPNEGO-session-encrypted\";boundary=\"Encrypted Boundary\"";

struct SealedPart {
  std::array<std::uint8_t, 16> signature{};
  Bytes sealed;
};

std::string FrameSealedBody(std::span<const std::uint8_t, 16> signature, std::span<const std::uint8_t> sealed);
Result<SealedPart> ParseSealedBody(std::string_view body, size_t maxLength);

}  // namespace qv
