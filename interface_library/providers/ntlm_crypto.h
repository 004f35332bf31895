// The digests and the cipher of NTLM: MD4 (RFC 1320) and RC4, which
// OpenSSL 3 keeps only in its legacy provider, as small routines of our own;
// MD5 and HMAC-MD5 through OpenSSL. Known-answer tests hold the first two to
// their RFC vectors.
//
// Rc4 keeps its running state: NTLM sealing encrypts every message of one
// direction with one continuing key stream. Functions are stateless and safe
// from any thread; an Rc4 object is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

using Bytes = std::vector<std::uint8_t>;
using Digest16 = std::array<std::uint8_t, 16>;

Digest16 Md4(std::span<const std::uint8_t> data);
Digest16 Md5(std::span<const std::uint8_t> data);
Digest16 HmacMd5(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

class Rc4 {
 public:
  explicit Rc4(std::span<const std::uint8_t> key);
  // Encrypts (or decrypts) in place, advancing the key stream.
  void Apply(std::span<std::uint8_t> data);
  Bytes Transform(std::span<const std::uint8_t> data);

 private:
  std::array<std::uint8_t, 256> state_{};
  std::uint8_t i_ = 0;
  std::uint8_t j_ = 0;
};

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace qv
