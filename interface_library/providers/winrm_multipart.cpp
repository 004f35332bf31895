#include "interface_library/providers/winrm_multipart.h"

#include <cstring>

namespace qv {
namespace {

constexpr std::string_view kBoundary = "--Encrypted Boundary\r\n";
constexpr std::string_view kFirstPart =
    "\tContent-Type: application/HTTP-SPNEGO-session-encrypted\r\n"
    "\tOriginalContent: type=application/soap+xml;charset=UTF-8;Length=";
constexpr std::string_view kSecondPart = "\tContent-Type: application/octet-stream\r\n";
constexpr std::string_view kEnd = "--Encrypted Boundary--\r\n";

Status Damaged(std::string detail) { return Status(StatusCode::kDamaged, "sealed body", std::move(detail)); }

}  // namespace

std::string FrameSealedBody(std::span<const std::uint8_t, 16> signature, std::span<const std::uint8_t> sealed) {
  std::string body;
  body.reserve(sealed.size() + 256);
  body += kBoundary;
  body += kFirstPart;
  body += std::to_string(sealed.size());
  body += "\r\n";
  body += kBoundary;
  body += kSecondPart;
  body += std::string("\x10\0\0\0", 4);
  body.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  body.append(reinterpret_cast<const char*>(sealed.data()), sealed.size());
  body += kEnd;
  return body;
}

Result<SealedPart> ParseSealedBody(std::string_view body, size_t maxLength) {
  if (!body.starts_with(kBoundary)) return Damaged("it does not begin with the boundary");
  body.remove_prefix(kBoundary.size());
  // Header lines of the first part, in any order, with or without the tab.
  const size_t partEnd = body.find(kBoundary);
  if (partEnd == std::string_view::npos || partEnd > 4096) return Damaged("it has no second part");
  const std::string_view headers = body.substr(0, partEnd);
  const size_t lengthAt = headers.find("Length=");
  if (headers.find("application/HTTP-SPNEGO-session-encrypted") == std::string_view::npos ||
      lengthAt == std::string_view::npos) {
    return Damaged("its first part names no sealed SOAP and its length");
  }
  size_t length = 0;
  size_t at = lengthAt + 7;
  int digits = 0;
  while (at < headers.size() && headers[at] >= '0' && headers[at] <= '9') {
    if (++digits > 12) return Damaged("its length is too long");
    length = length * 10 + static_cast<size_t>(headers[at++] - '0');
  }
  if (digits == 0) return Damaged("its length is no number");
  if (length > maxLength) return Damaged("its length of " + std::to_string(length) + " is over the limit");
  body.remove_prefix(partEnd + kBoundary.size());
  const size_t typeEnd = body.find("application/octet-stream");
  if (typeEnd == std::string_view::npos || typeEnd > 256) return Damaged("its second part is not binary");
  const size_t lineEnd = body.find("\r\n", typeEnd);
  if (lineEnd == std::string_view::npos) return Damaged("its second part has no header end");
  body.remove_prefix(lineEnd + 2);
  if (body.size() < 20 || body.substr(0, 4) != std::string_view("\x10\0\0\0", 4)) {
    return Damaged("its signature length is not 16");
  }
  if (body.size() - 20 < length) return Damaged("it is shorter than its length");
  SealedPart part;
  std::memcpy(part.signature.data(), body.data() + 4, 16);
  part.sealed.assign(body.begin() + 20, body.begin() + 20 + static_cast<std::ptrdiff_t>(length));
  const std::string_view rest = body.substr(20 + length);
  if (!rest.starts_with("--Encrypted Boundary")) return Damaged("its end boundary is missing");
  return part;
}

}  // namespace qv
