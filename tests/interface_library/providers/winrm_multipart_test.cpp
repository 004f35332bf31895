#include "interface_library/providers/winrm_multipart.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string Framed(std::string_view sealed) {
  std::array<std::uint8_t, 16> signature{};
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<std::uint8_t>(0xA0 + i);
  return FrameSealedBody(signature, AsBytes(sealed));
}

TEST(WinrmMultipart, SealedBodiesRoundTrip) {
  // Binary content, including the boundary's own text and line breaks.
  const std::string sealed = std::string("\0\x01\r\n--Encrypted Boundary\r\n\xff", 28) + std::string(3000, 'x');
  const std::string body = Framed(sealed);
  EXPECT_TRUE(body.starts_with("--Encrypted Boundary\r\n\tContent-Type: application/HTTP-SPNEGO-session-encrypted\r\n"
                               "\tOriginalContent: type=application/soap+xml;charset=UTF-8;Length=3028\r\n"
                               "--Encrypted Boundary\r\n\tContent-Type: application/octet-stream\r\n"));
  EXPECT_TRUE(body.ends_with("--Encrypted Boundary--\r\n"));
  Result<SealedPart> part = ParseSealedBody(body, 1u << 20);
  ASSERT_TRUE(part) << part.GetStatus().Text();
  EXPECT_EQ(std::string(part->sealed.begin(), part->sealed.end()), sealed);
  EXPECT_EQ(part->signature[0], 0xA0);
  EXPECT_EQ(part->signature[15], 0xAF);

  Result<SealedPart> empty = ParseSealedBody(Framed(""), 100);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->sealed.empty());
}

TEST(WinrmMultipart, DamagedBodiesAreRefused) {
  const std::string good = Framed("sealed soap");
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string body = good;
    body.replace(body.find(from), from.size(), to);
    return body;
  };
  const std::pair<std::string, const char*> cases[] = {
      {"", "boundary"},
      {good.substr(1), "boundary"},
      {replaced("Length=11", "Length=12"), "end boundary"},
      {replaced("Length=11", "Length=99"), "shorter"},
      {replaced("Length=11", "Length=999999999999999"), "too long"},
      {replaced("Length=11", "Length=x"), "no number"},
      {replaced("HTTP-SPNEGO-session-encrypted", "something-else"), "first part"},
      {replaced("application/octet-stream", "text/plain"), "not binary"},
      {replaced(std::string("\x10\0\0\0", 4), std::string("\x11\0\0\0", 4)), "signature length"},
      {good.substr(0, good.size() - 24), "end boundary"},
      {good.substr(0, good.size() - 30), "shorter"},
  };
  for (const auto& [body, reason] : cases) {
    Result<SealedPart> part = ParseSealedBody(body, 1u << 20);
    ASSERT_FALSE(part) << reason;
    EXPECT_NE(part.GetStatus().Text().find(reason), std::string::npos) << reason << ": " << part.GetStatus().Text();
  }
  EXPECT_FALSE(ParseSealedBody(good, 10));  // over the caller's limit
}

}  // namespace
}  // namespace qv
