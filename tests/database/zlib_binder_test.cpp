#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/database/zlib_binder.h"

namespace qv {
namespace {

TEST(ZlibBinder, RoundTripAndMissingPieces) {
  SetZlibLibraryName("libz.so.1");
  std::vector<uint8_t> text(5000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("abcabd"[i % 6]);
  std::vector<uint8_t> packed(6000);
  uint64_t packedLength = packed.size();
  ASSERT_EQ(ZlibCall(true, text.size(), text.data(), packed.data(), packedLength), 0);
  EXPECT_LT(packedLength, 200u);
  std::vector<uint8_t> back(5000);
  uint64_t backLength = back.size();
  ASSERT_EQ(ZlibCall(false, packedLength, packed.data(), back.data(), backLength), 0);
  EXPECT_EQ(backLength, 5000u);
  EXPECT_EQ(back, text);
  uint64_t tooSmall = 10;
  EXPECT_EQ(ZlibCall(false, packedLength, packed.data(), back.data(), tooSmall), -5);  // Z_BUF_ERROR
  EXPECT_EQ(UnloadZlib(), 0);

  SetZlibLibraryName("/nonexistent/libz.so.1");
  backLength = back.size();
  EXPECT_EQ(ZlibCall(false, packedLength, packed.data(), back.data(), backLength), -1);
  SetZlibLibraryName(QV_TEST_ZLIB_PARTIAL_PATH);
  EXPECT_EQ(ZlibCall(false, packedLength, packed.data(), back.data(), backLength), -1) << "no uncompress";
  EXPECT_EQ(ZlibCall(true, text.size(), text.data(), packed.data(), packedLength), -2) << "its compress2 answers";
  SetZlibLibraryName("libz.so.1");
  backLength = back.size();
  EXPECT_EQ(ZlibCall(false, packedLength, packed.data(), back.data(), backLength), 0);
}

}  // namespace
}  // namespace qv
