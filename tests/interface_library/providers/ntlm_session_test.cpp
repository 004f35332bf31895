#include "interface_library/providers/ntlm_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/hex_text.h"

namespace qv {
namespace {

using test::HexText;

Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Digest16 Key16(std::string_view hex) {
  Digest16 key{};
  const Bytes bytes = FromHex(hex);
  std::memcpy(key.data(), bytes.data(), 16);
  return key;
}

// MS-NLMP 4.2.4: user "User", domain "Domain", password "Password", server
// challenge 0123456789abcdef, client challenge aa x 8, random session key
// 55 x 16, time 0, target info: NetBIOS domain "Domain", NetBIOS server
// "Server".
constexpr std::string_view kServerChallenge = "0123456789abcdef";
constexpr std::string_view kTargetInfo =
    "02000c0044006f006d00610069006e00"
    "01000c005300650072007600650072000000"
    "0000";

TEST(NtlmSession, MatchesTheNtlmV2ExampleOfMsNlmp) {
  const Digest16 responseKey = NtOwfV2("Password", "User", "Domain");
  EXPECT_EQ(HexText(responseKey), "0c868a403bfd7a93a3001ef22ef02e3f");

  const Bytes clientChallenge(8, 0xaa);
  const Bytes blob = NtlmV2ClientBlob(0, clientChallenge, FromHex(kTargetInfo));
  const Digest16 proof = NtlmV2ProofStr(responseKey, FromHex(kServerChallenge), blob);
  EXPECT_EQ(HexText(proof), "68cd0ab851e51c96aabc927bebef6a1c");

  const Digest16 sessionBaseKey = HmacMd5(responseKey, proof);
  EXPECT_EQ(HexText(sessionBaseKey), "8de40ccadbc14a82f15cb0ad0de95ca3");

  const Digest16 exported = Key16("55555555555555555555555555555555");
  Rc4 keyExchange(sessionBaseKey);
  EXPECT_EQ(HexText(keyExchange.Transform(exported)), "c5dad2544fc9799094ce1ce90bc9d03e");

  EXPECT_EQ(HexText(NtlmSealKey(exported, true)), "59f600973cc4960a25480a7c196e4c58");
  EXPECT_EQ(HexText(NtlmSignKey(exported, true)), "4788dc861b4782f35d43fd98fe1a2d39");

  // GSS_WrapEx of "Plaintext" in UTF-16LE, the first message of the client.
  NtlmSealing client(exported, true);
  Bytes message = Utf16Le("Plaintext");
  const std::array<std::uint8_t, 16> signature = client.Seal(message);
  EXPECT_EQ(HexText(message), "54e50165bf1936dc996020c1811b0f06fb5f");
  EXPECT_EQ(HexText(signature), "010000007fb38ec5c55d497600000000");

  // The server's side unseals it and refuses it once a byte has changed.
  NtlmSealing server(exported, false);
  NtlmSealing serverAgain(exported, false);
  Bytes received = message;
  ASSERT_TRUE(server.Unseal(received, signature));
  EXPECT_EQ(received, Utf16Le("Plaintext"));
  Bytes tampered = message;
  tampered[3] ^= 1;
  EXPECT_FALSE(serverAgain.Unseal(tampered, signature));
}

TEST(NtlmSession, EachDirectionKeepsItsOwnStreamAndSequence) {
  const Digest16 exported = Key16("00112233445566778899aabbccddeeff");
  NtlmSealing client(exported, true);
  NtlmSealing server(exported, false);
  for (int round = 0; round < 3; ++round) {
    Bytes request = Utf16Le("request " + std::to_string(round));
    const auto requestSignature = client.Seal(request);
    EXPECT_EQ(requestSignature[12], round);  // the sequence number
    ASSERT_TRUE(server.Unseal(request, requestSignature));
    EXPECT_EQ(request, Utf16Le("request " + std::to_string(round)));
    Bytes reply = Utf16Le("reply " + std::to_string(round));
    const auto replySignature = server.Seal(reply);
    ASSERT_TRUE(client.Unseal(reply, replySignature));
    EXPECT_EQ(reply, Utf16Le("reply " + std::to_string(round)));
  }
  // A message replayed out of order fails its signature.
  Bytes first = Utf16Le("again");
  const auto firstSignature = client.Seal(first);
  Bytes second = Utf16Le("again");
  client.Seal(second);
  NtlmSealing late(exported, false);
  EXPECT_FALSE(late.Unseal(second, firstSignature));
}

TEST(NtlmSession, UserNamesSplitIntoUserAndDomain) {
  struct Case {
    const char* given;
    const char* user;
    const char* domain;
  } cases[] = {
      {"CORP\\alice", "alice", "CORP"},
      {"alice@corp.example", "alice@corp.example", ""},
      {".\\admin", "admin", "WINPC"},
      {"bob", "bob", ""},
  };
  for (const Case& c : cases) {
    const NtlmUser split = SplitNtlmUser(c.given, "WINPC");
    EXPECT_EQ(split.user, c.user) << c.given;
    EXPECT_EQ(split.domain, c.domain) << c.given;
  }
}

Bytes Challenge(std::uint32_t flags, const Bytes& info, bool cut = false) {
  Bytes m = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 2, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0};
  for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(flags >> (8 * i)));
  const Bytes challenge = FromHex(kServerChallenge);
  m.insert(m.end(), challenge.begin(), challenge.end());
  m.insert(m.end(), 8, 0);
  const auto length = static_cast<std::uint16_t>(info.size() + (cut ? 40 : 0));
  m.insert(m.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                     static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 56, 0, 0, 0});
  m.insert(m.end(), 8, 0);
  m.insert(m.end(), info.begin(), info.end());
  return m;
}

TEST(NtlmSession, ReadsChallengesAndRefusesDamagedOnes) {
  Bytes info = FromHex("07000800");
  info.insert(info.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  const Bytes name = Utf16Le("WINPC");
  info.insert(info.end(), {1, 0, static_cast<std::uint8_t>(name.size()), 0});
  info.insert(info.end(), name.begin(), name.end());
  info.insert(info.end(), {0, 0, 0, 0});
  Result<NtlmChallenge> read = ParseNtlmChallenge(Challenge(kNtlmClientFlags, info));
  ASSERT_TRUE(read) << read.GetStatus().Text();
  EXPECT_EQ(read->timestamp, 0x0807060504030201ull);
  EXPECT_EQ(read->computerName, "WINPC");
  EXPECT_EQ(HexText(read->serverChallenge), kServerChallenge);

  EXPECT_FALSE(ParseNtlmChallenge(Challenge(kNtlmClientFlags, info, true)));  // info beyond the end
  EXPECT_FALSE(ParseNtlmChallenge(Bytes(20, 0)));
  Bytes damagedPair = info;
  damagedPair[2] = 0xff;  // the timestamp claims 255 bytes
  EXPECT_FALSE(ParseNtlmChallenge(Challenge(kNtlmClientFlags, damagedPair)));

  // Without key exchange there is no sealing: the client refuses.
  NtlmAuthenticateInput input{"WINPC\\auditor", "pw", "", {}, {}, 0};
  EXPECT_FALSE(BuildNtlmAuthenticate(BuildNtlmNegotiate(), Challenge(kNtlmClientFlags & ~kNtlmKeyExchange, info), input));
  Result<Bytes> authenticate = BuildNtlmAuthenticate(BuildNtlmNegotiate(), Challenge(kNtlmClientFlags, info), input);
  ASSERT_TRUE(authenticate);
  // A MIC is set when the challenge has a timestamp.
  EXPECT_NE(HexText(std::span(*authenticate).subspan(72, 16)), std::string(32, '0'));
}

}  // namespace
}  // namespace qv
