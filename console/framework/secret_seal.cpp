#include "console/framework/secret_seal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace qv {
namespace {

constexpr char kMagic[4] = {'Q', 'V', 'S', '1'};
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

std::array<uint8_t, 32> KeyFor(const std::filesystem::path& machineIdFile) {
  std::ifstream in(machineIdFile);
  std::stringstream text;
  text << in.rdbuf();
  std::string id = text.str();
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
  const std::string material = std::string("Quorvantis console secret") + '\0' + id;
  std::array<uint8_t, 32> key{};
  SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key.data());
  return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

std::vector<uint8_t> SealSecret(std::string_view secret, const std::filesystem::path& machineIdFile) {
  const auto key = KeyFor(machineIdFile);
  std::vector<uint8_t> out(sizeof kMagic + kNonceSize + secret.size() + kTagSize);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  uint8_t* nonce = out.data() + sizeof kMagic;
  uint8_t* cipher = nonce + kNonceSize;
  if (RAND_bytes(nonce, kNonceSize) != 1) return {};
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int length = 0;
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(context.get(), cipher, &length, reinterpret_cast<const unsigned char*>(secret.data()),
                        static_cast<int>(secret.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), cipher + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + secret.size()) != 1) {
    return {};
  }
  return out;
}

std::optional<std::string> UnsealSecret(std::span<const uint8_t> sealed, const std::filesystem::path& machineIdFile) {
  if (sealed.size() < sizeof kMagic + kNonceSize + kTagSize || std::memcmp(sealed.data(), kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  const auto key = KeyFor(machineIdFile);
  const uint8_t* nonce = sealed.data() + sizeof kMagic;
  const uint8_t* cipher = nonce + kNonceSize;
  const size_t cipherSize = sealed.size() - sizeof kMagic - kNonceSize - kTagSize;
  std::array<uint8_t, kTagSize> tag{};
  std::memcpy(tag.data(), cipher + cipherSize, kTagSize);
  std::string plain(cipherSize, '\0');
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int length = 0;
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, cipher,
                        static_cast<int>(cipherSize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) != 1) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace qv
