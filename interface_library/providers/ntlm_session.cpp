#include "interface_library/providers/ntlm_session.h"

#include <chrono>
#include <cstring>

#include "common/base/fixed_text.h"

namespace qv {
namespace {

constexpr std::uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};

void Put16(Bytes& out, size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(Bytes& out, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Append16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
std::uint16_t Get16(std::span<const std::uint8_t> in, size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}
std::uint32_t Get32(std::span<const std::uint8_t> in, size_t at) {
  return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

// The version field: 10.0, build 17763, NTLM revision 15.
constexpr std::uint8_t kVersion[8] = {10, 0, 0x63, 0x45, 0, 0, 0, 15};

Digest16 KeyWithMagic(const Digest16& key, std::string_view magic) {
  Bytes data(key.begin(), key.end());
  data.insert(data.end(), magic.begin(), magic.end());
  data.push_back(0);
  return Md5(data);
}

// The target info with MsvAvFlags (MIC present) set when `withMic`.
Bytes ClientTargetInfo(std::span<const std::uint8_t> serverInfo, bool withMic) {
  Bytes out;
  bool flagsSet = false;
  size_t at = 0;
  while (at + 4 <= serverInfo.size()) {
    const std::uint16_t id = Get16(serverInfo, at);
    const std::uint16_t length = Get16(serverInfo, at + 2);
    if (id == kMsvAvEol || at + 4 + length > serverInfo.size()) break;
    if (id == kMsvAvFlags && length == 4 && withMic) {
      Append16(out, id);
      Append16(out, 4);
      const std::uint32_t flags = Get32(serverInfo, at + 4) | 0x2;
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(flags >> (8 * i)));
      flagsSet = true;
    } else {
      out.insert(out.end(), serverInfo.begin() + static_cast<std::ptrdiff_t>(at),
                 serverInfo.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
    }
    at += 4 + length;
  }
  if (withMic && !flagsSet) {
    Append16(out, kMsvAvFlags);
    Append16(out, 4);
    out.insert(out.end(), {0x02, 0, 0, 0});
  }
  Append16(out, kMsvAvEol);
  Append16(out, 0);
  return out;
}

}  // namespace

Bytes Utf16Le(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  Bytes out;
  out.reserve(wide.size() * 2);
  for (const char16_t c : wide) Append16(out, static_cast<std::uint16_t>(c));
  return out;
}

std::string Utf8FromUtf16Le(std::span<const std::uint8_t> bytes) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) wide += static_cast<char16_t>(Get16(bytes, i));
  return Utf16ToUtf8(wide);
}

NtlmUser SplitNtlmUser(std::string_view name, std::string_view targetComputer) {
  const size_t slash = name.find('\\');
  if (slash != std::string_view::npos) {
    const std::string_view domain = name.substr(0, slash);
    return {std::string(name.substr(slash + 1)), domain == "." ? std::string(targetComputer) : std::string(domain)};
  }
  return {std::string(name), ""};
}

Bytes BuildNtlmNegotiate() {
  Bytes out(40, 0);
  std::memcpy(out.data(), kSignature, 8);
  Put32(out, 8, 1);
  Put32(out, 12, kNtlmClientFlags);
  // Domain and workstation fields stay empty (offset at the payload's start).
  Put32(out, 20, 40);
  Put32(out, 28, 40);
  std::memcpy(out.data() + 32, kVersion, 8);
  return out;
}

Result<NtlmChallenge> ParseNtlmChallenge(std::span<const std::uint8_t> message) {
  if (message.size() < 48 || std::memcmp(message.data(), kSignature, 8) != 0 || Get32(message, 8) != 2) {
    return Status(StatusCode::kDamaged, "NTLM", "the NTLM challenge is damaged");
  }
  NtlmChallenge challenge;
  challenge.flags = Get32(message, 20);
  std::memcpy(challenge.serverChallenge.data(), message.data() + 24, 8);
  const std::uint16_t infoLength = Get16(message, 40);
  const std::uint32_t infoOffset = Get32(message, 44);
  if (static_cast<std::uint64_t>(infoOffset) + infoLength > message.size()) {
    return Status(StatusCode::kDamaged, "NTLM", "the NTLM challenge's target info lies outside it");
  }
  challenge.targetInfo.assign(message.begin() + infoOffset, message.begin() + infoOffset + infoLength);
  const std::span<const std::uint8_t> info(challenge.targetInfo);
  size_t at = 0;
  while (at + 4 <= info.size()) {
    const std::uint16_t id = Get16(info, at);
    const std::uint16_t length = Get16(info, at + 2);
    if (id == kMsvAvEol) break;
    if (at + 4 + length > info.size()) {
      return Status(StatusCode::kDamaged, "NTLM", "the NTLM challenge's target info is damaged");
    }
    if (id == kMsvAvTimestamp && length == 8) {
      std::uint64_t time = 0;
      for (int i = 7; i >= 0; --i) time = (time << 8) | info[at + 4 + static_cast<size_t>(i)];
      challenge.timestamp = time;
    } else if (id == kMsvAvNbComputerName) {
      challenge.computerName = Utf8FromUtf16Le(info.subspan(at + 4, length));
    }
    at += 4 + length;
  }
  return challenge;
}

Digest16 NtOwfV2(std::string_view password, std::string_view user, std::string_view domain) {
  const Digest16 ntHash = Md4(Utf16Le(password));
  std::string upper(user);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  Bytes identity = Utf16Le(upper);
  const Bytes domainBytes = Utf16Le(domain);
  identity.insert(identity.end(), domainBytes.begin(), domainBytes.end());
  return HmacMd5(ntHash, identity);
}

Bytes NtlmV2ClientBlob(std::uint64_t time, std::span<const std::uint8_t> clientChallenge,
                       std::span<const std::uint8_t> targetInfo) {
  Bytes blob = {1, 1, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) blob.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
  blob.insert(blob.end(), clientChallenge.begin(), clientChallenge.end());
  blob.insert(blob.end(), 4, 0);
  blob.insert(blob.end(), targetInfo.begin(), targetInfo.end());
  blob.insert(blob.end(), 4, 0);
  return blob;
}

Digest16 NtlmV2ProofStr(const Digest16& responseKeyNt, std::span<const std::uint8_t> serverChallenge,
                        std::span<const std::uint8_t> blob) {
  Bytes data(serverChallenge.begin(), serverChallenge.end());
  data.insert(data.end(), blob.begin(), blob.end());
  return HmacMd5(responseKeyNt, data);
}

Digest16 NtlmSignKey(const Digest16& key, bool clientToServer) {
  return KeyWithMagic(key, clientToServer ? "session key to client-to-server signing key magic constant"
                                          : "session key to server-to-client signing key magic constant");
}

Digest16 NtlmSealKey(const Digest16& key, bool clientToServer) {
  return KeyWithMagic(key, clientToServer ? "session key to client-to-server sealing key magic constant"
                                          : "session key to server-to-client sealing key magic constant");
}

std::uint64_t NtlmFileTimeNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return static_cast<std::uint64_t>(ticks) + 116444736000000000ull;
}

Result<Bytes> BuildNtlmAuthenticate(std::span<const std::uint8_t> negotiate, std::span<const std::uint8_t> challengeMessage,
                                    const NtlmAuthenticateInput& input) {
  Result<NtlmChallenge> challenge = ParseNtlmChallenge(challengeMessage);
  if (!challenge) return challenge.GetStatus();
  if ((challenge->flags & kNtlmRequiredFlags) != kNtlmRequiredFlags) {
    return Status(StatusCode::kInvalid, "NTLM",
                         "the server does not offer NTLMv2 sealing with key exchange and 128-bit keys");
  }
  const bool withMic = challenge->timestamp.has_value();
  const std::uint64_t time = withMic ? *challenge->timestamp : input.time;
  const NtlmUser user = SplitNtlmUser(input.user, challenge->computerName);
  const Digest16 responseKey = NtOwfV2(input.password, user.user, user.domain);
  const Bytes blob = NtlmV2ClientBlob(time, input.clientChallenge, ClientTargetInfo(challenge->targetInfo, withMic));
  const Digest16 proof = NtlmV2ProofStr(responseKey, challenge->serverChallenge, blob);
  Bytes ntResponse(proof.begin(), proof.end());
  ntResponse.insert(ntResponse.end(), blob.begin(), blob.end());
  Bytes lmResponse(24, 0);
  if (!withMic) {
    // LMv2: HMAC over both challenges, then the client challenge.
    Bytes data(challenge->serverChallenge.begin(), challenge->serverChallenge.end());
    data.insert(data.end(), input.clientChallenge.begin(), input.clientChallenge.end());
    const Digest16 lm = HmacMd5(responseKey, data);
    std::memcpy(lmResponse.data(), lm.data(), 16);
    std::memcpy(lmResponse.data() + 16, input.clientChallenge.data(), 8);
  }
  const Digest16 sessionBaseKey = HmacMd5(responseKey, proof);
  Rc4 keyExchange(sessionBaseKey);
  const Bytes encryptedKey = keyExchange.Transform(input.exportedSessionKey);

  const Bytes domain = Utf16Le(user.domain);
  const Bytes userName = Utf16Le(user.user);
  const Bytes workstation = Utf16Le(input.workstation);
  constexpr size_t kHeader = 88;
  Bytes out(kHeader, 0);
  std::memcpy(out.data(), kSignature, 8);
  Put32(out, 8, 3);
  size_t offset = kHeader;
  const auto field = [&](size_t at, const Bytes& payload) {
    Put16(out, at, static_cast<std::uint16_t>(payload.size()));
    Put16(out, at + 2, static_cast<std::uint16_t>(payload.size()));
    Put32(out, at + 4, static_cast<std::uint32_t>(offset));
    offset += payload.size();
  };
  field(12, lmResponse);
  field(20, ntResponse);
  field(28, domain);
  field(36, userName);
  field(44, workstation);
  field(52, encryptedKey);
  Put32(out, 60, kNtlmClientFlags & challenge->flags);
  std::memcpy(out.data() + 64, kVersion, 8);
  for (const Bytes* payload : std::initializer_list<const Bytes*>{&lmResponse, &ntResponse, &domain, &userName,
                                                                   &workstation, &encryptedKey}) {
    out.insert(out.end(), payload->begin(), payload->end());
  }
  if (ntResponse.size() > 0xFFFF) return Status(StatusCode::kDamaged, "NTLM", "the target info is too long");
  if (withMic) {
    Bytes all(negotiate.begin(), negotiate.end());
    all.insert(all.end(), challengeMessage.begin(), challengeMessage.end());
    all.insert(all.end(), out.begin(), out.end());
    const Digest16 mic = HmacMd5(input.exportedSessionKey, all);
    std::memcpy(out.data() + 72, mic.data(), 16);
  }
  return out;
}

NtlmSealing::NtlmSealing(const Digest16& key, bool isClient)
    : sendSign_(NtlmSignKey(key, isClient)),
      receiveSign_(NtlmSignKey(key, !isClient)),
      sendSeal_(NtlmSealKey(key, isClient)),
      receiveSeal_(NtlmSealKey(key, !isClient)) {}

std::array<std::uint8_t, 16> NtlmSealing::Signature(const Digest16& signKey, std::uint32_t sequence,
                                                    std::span<const std::uint8_t> plain, Rc4& handle) {
  Bytes data(4);
  Put32(data, 0, sequence);
  data.insert(data.end(), plain.begin(), plain.end());
  const Digest16 mac = HmacMd5(signKey, data);
  std::array<std::uint8_t, 16> signature{1, 0, 0, 0};
  std::memcpy(signature.data() + 4, mac.data(), 8);
  handle.Apply(std::span<std::uint8_t>(signature.data() + 4, 8));
  for (int i = 0; i < 4; ++i) signature[12 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return signature;
}

std::array<std::uint8_t, 16> NtlmSealing::Seal(std::span<std::uint8_t> message) {
  const Bytes plain(message.begin(), message.end());
  sendSeal_.Apply(message);
  return Signature(sendSign_, sendSequence_++, plain, sendSeal_);
}

bool NtlmSealing::Unseal(std::span<std::uint8_t> message, std::span<const std::uint8_t> signature) {
  receiveSeal_.Apply(message);
  const std::array<std::uint8_t, 16> expected = Signature(receiveSign_, receiveSequence_++, message, receiveSeal_);
  return signature.size() == 16 && std::memcmp(expected.data(), signature.data(), 16) == 0;
}

}  // namespace qv
