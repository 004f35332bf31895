// NTLM (MS-NLMP) as the WS-Management client of the sealed HTTP transport
// uses it: NTLMv2 with extended session security, key exchange, signing,
// sealing and 128-bit keys.
//
//   NEGOTIATE     BuildNtlmNegotiate
//   CHALLENGE     ParseNtlmChallenge (server challenge, flags, target info)
//   AUTHENTICATE  BuildNtlmAuthenticate: the NTLMv2 response over the
//                 challenge's target info, the session key encrypted with
//                 the key-exchange key, and the MIC when the challenge
//                 carries a timestamp
//
// After the handshake an NtlmSealing per connection seals what one side
// sends and unseals what it receives: SIGNKEY and SEALKEY per direction
// (MD5 over the exported session key and the magic texts), one running RC4
// state per direction, HMAC-MD5 signatures over the sequence number and the
// message whose checksum is encrypted with the same RC4 state.
//
// The pieces (NTOWFv2, the NTLMv2 response, the session keys) are public so
// that the known-answer data of MS-NLMP can check each of them, and so that
// the tests' server can compute its side. Input is untrusted: a challenge
// whose fields point outside the message is refused. Functions are
// stateless; an NtlmSealing is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "interface_library/providers/ntlm_crypto.h"
#include "platform/status.h"

namespace qv {

inline constexpr std::uint32_t kNtlmNegotiateUnicode = 0x00000001;
inline constexpr std::uint32_t kNtlmRequestTarget = 0x00000004;
inline constexpr std::uint32_t kNtlmNegotiateSign = 0x00000010;
inline constexpr std::uint32_t kNtlmNegotiateSeal = 0x00000020;
inline constexpr std::uint32_t kNtlmNegotiateNtlm = 0x00000200;
inline constexpr std::uint32_t kNtlmAlwaysSign = 0x00008000;
inline constexpr std::uint32_t kNtlmExtendedSessionSecurity = 0x00080000;
inline constexpr std::uint32_t kNtlmTargetInfo = 0x00800000;
inline constexpr std::uint32_t kNtlmVersion = 0x02000000;
inline constexpr std::uint32_t kNtlm128 = 0x20000000;
inline constexpr std::uint32_t kNtlmKeyExchange = 0x40000000;
inline constexpr std::uint32_t kNtlm56 = 0x80000000;
// What the client asks for and needs back (sealing is refused without all).
inline constexpr std::uint32_t kNtlmClientFlags = kNtlm56 | kNtlmKeyExchange | kNtlm128 | kNtlmVersion |
                                                  kNtlmTargetInfo | kNtlmExtendedSessionSecurity | kNtlmAlwaysSign |
                                                  kNtlmNegotiateNtlm | kNtlmNegotiateSeal | kNtlmNegotiateSign |
                                                  kNtlmRequestTarget | kNtlmNegotiateUnicode;
inline constexpr std::uint32_t kNtlmRequiredFlags = kNtlmKeyExchange | kNtlm128 | kNtlmExtendedSessionSecurity |
                                                    kNtlmNegotiateSeal | kNtlmNegotiateSign | kNtlmNegotiateUnicode;

// Target-info pair ids.
inline constexpr std::uint16_t kMsvAvEol = 0;
inline constexpr std::uint16_t kMsvAvNbComputerName = 1;
inline constexpr std::uint16_t kMsvAvNbDomainName = 2;
inline constexpr std::uint16_t kMsvAvFlags = 6;
inline constexpr std::uint16_t kMsvAvTimestamp = 7;

struct NtlmChallenge {
  std::uint32_t flags = 0;
  std::array<std::uint8_t, 8> serverChallenge{};
  Bytes targetInfo;
  std::optional<std::uint64_t> timestamp;  // MsvAvTimestamp, a FILETIME
  std::string computerName;                // MsvAvNbComputerName, UTF-8
};

// A user name as NTLM sends it: "DOMAIN\user" -> DOMAIN and user,
// "user@domain" -> the whole name and no domain, ".\user" -> the target's
// computer name and user, "user" -> no domain.
struct NtlmUser {
  std::string user;
  std::string domain;
};
NtlmUser SplitNtlmUser(std::string_view name, std::string_view targetComputer);

Bytes Utf16Le(std::string_view utf8);
std::string Utf8FromUtf16Le(std::span<const std::uint8_t> bytes);

Bytes BuildNtlmNegotiate();
Result<NtlmChallenge> ParseNtlmChallenge(std::span<const std::uint8_t> message);

// NTOWFv2: HMAC-MD5 keyed with MD4 of the password over the upper-cased
// user and the domain (UTF-16LE).
Digest16 NtOwfV2(std::string_view password, std::string_view user, std::string_view domain);
// The client's blob: 0x01 0x01, zeros, time, client challenge, zeros, target
// info, zeros.
Bytes NtlmV2ClientBlob(std::uint64_t time, std::span<const std::uint8_t> clientChallenge,
                       std::span<const std::uint8_t> targetInfo);
// NTProofStr = HMAC-MD5(key, server challenge + blob).
Digest16 NtlmV2ProofStr(const Digest16& responseKeyNt, std::span<const std::uint8_t> serverChallenge,
                        std::span<const std::uint8_t> blob);
Digest16 NtlmSignKey(const Digest16& exportedSessionKey, bool clientToServer);
Digest16 NtlmSealKey(const Digest16& exportedSessionKey, bool clientToServer);

struct NtlmAuthenticateInput {
  std::string user;  // as given: "DOMAIN\user", "user@domain", ".\user", "user"
  std::string password;
  std::string workstation;
  std::array<std::uint8_t, 8> clientChallenge{};
  Digest16 exportedSessionKey{};  // random, chosen by the caller
  std::uint64_t time = 0;         // FILETIME used when the challenge has no timestamp
};

// The AUTHENTICATE message; refused when the challenge lacks a flag that
// sealing needs.
Result<Bytes> BuildNtlmAuthenticate(std::span<const std::uint8_t> negotiate, std::span<const std::uint8_t> challenge,
                                    const NtlmAuthenticateInput& input);

// The current time as a FILETIME (100 ns since 1601).
std::uint64_t NtlmFileTimeNow();

class NtlmSealing {
 public:
  // `isClient`: seals with the client-to-server keys and unseals with the
  // server-to-client ones (the server the other way round).
  NtlmSealing(const Digest16& exportedSessionKey, bool isClient);

  // Seals `message` (in place) and answers its 16-byte signature.
  std::array<std::uint8_t, 16> Seal(std::span<std::uint8_t> message);
  // Unseals in place; false when the signature does not match (the message
  // is then not to be trusted).
  bool Unseal(std::span<std::uint8_t> message, std::span<const std::uint8_t> signature);

 private:
  std::array<std::uint8_t, 16> Signature(const Digest16& signKey, std::uint32_t sequence,
                                         std::span<const std::uint8_t> plain, Rc4& handle);
  Digest16 sendSign_;
  Digest16 receiveSign_;
  Rc4 sendSeal_;
  Rc4 receiveSeal_;
  std::uint32_t sendSequence_ = 0;
  std::uint32_t receiveSequence_ = 0;
};

}  // namespace qv
