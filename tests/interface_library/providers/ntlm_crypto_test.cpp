#include "interface_library/providers/ntlm_crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hex_text.h"

namespace qv {
namespace {

using test::HexText;

TEST(NtlmCrypto, Md4AnswersTheVectorsOfRfc1320) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(HexText(Md4(AsBytes(input))), digest) << '"' << input << '"';
}

TEST(NtlmCrypto, Md4PadsAcrossBlockBoundaries) {
  // 55, 56 and 64 bytes put the length into the first or a second block.
  for (const size_t size : {55u, 56u, 63u, 64u, 65u}) {
    const std::string input(size, 'x');
    const Digest16 once = Md4(AsBytes(input));
    EXPECT_EQ(once, Md4(AsBytes(input))) << size;
    EXPECT_NE(once, Md4(AsBytes(input + "x"))) << size;
  }
}

TEST(NtlmCrypto, Rc4AnswersTheVectorsOfRfc6229AndKeepsItsStream) {
  const std::uint8_t key[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  Rc4 rc4(key);
  Bytes stream(32, 0);
  // The key stream comes in two calls: the state runs on.
  rc4.Apply(std::span(stream).subspan(0, 16));
  rc4.Apply(std::span(stream).subspan(16, 16));
  EXPECT_EQ(HexText(std::span(stream).subspan(0, 16)), "b2396305f03dc027ccc3524a0a1118a8");
  EXPECT_EQ(HexText(std::span(stream).subspan(16, 16)), "6982944f18fc82d589c403a47a0d0919");

  const std::pair<std::string, std::string> classic[] = {
      {"Key", "Plaintext"}, {"Wiki", "pedia"}, {"Secret", "Attack at dawn"}};
  const std::string expected[] = {"bbf316e8d940af0ad3", "1021bf0420", "45a01f645fc35b383552544b9bf5"};
  for (size_t i = 0; i < 3; ++i) {
    Rc4 cipher(AsBytes(classic[i].first));
    const Bytes sealed = cipher.Transform(AsBytes(classic[i].second));
    EXPECT_EQ(HexText(sealed), expected[i]);
    Rc4 back(AsBytes(classic[i].first));
    EXPECT_EQ(back.Transform(sealed), Bytes(classic[i].second.begin(), classic[i].second.end()));
  }
}

TEST(NtlmCrypto, HmacMd5AnswersTheVectorOfRfc2104) {
  const Bytes key(16, 0x0b);
  EXPECT_EQ(HexText(HmacMd5(key, AsBytes("Hi There"))), "9294727a3638bb1c13f48ef8158bfc9d");
  EXPECT_EQ(HexText(Md5(AsBytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace qv
