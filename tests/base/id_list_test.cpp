#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "common/base/id_list.h"

namespace qv {
namespace {

template <std::size_t N>
std::array<std::int16_t, N> List(std::initializer_list<std::int16_t> ids) {
  std::array<std::int16_t, N> list{};
  std::size_t i = 0;
  for (auto id : ids) list[i++] = id;
  return list;
}

TEST(EditIdList, AnswersItsCodesAndPositions) {
  struct Case {
    const char* what;
    std::array<std::int16_t, 4> before;
    std::int16_t id;
    bool remove;
    int result;
    int position;
    std::array<std::int16_t, 4> after;
  };
  const Case cases[] = {
      {"add to empty", {0, 0, 0, 0}, 7, false, 2, 0, {7, 0, 0, 0}},
      {"add after others", {5, 6, 0, 0}, 7, false, 2, 2, {5, 6, 7, 0}},
      {"add present", {5, 7, 0, 0}, 7, false, -1, 1, {5, 7, 0, 0}},
      {"add to full", {1, 2, 3, 4}, 7, false, 0, -1, {1, 2, 3, 4}},
      {"remove first keeps order", {5, 6, 7, 0}, 5, true, 1, 0, {6, 7, 0, 0}},
      {"remove last of full", {1, 2, 3, 4}, 4, true, 1, 3, {1, 2, 3, 0}},
      {"remove from full middle", {1, 2, 3, 4}, 2, true, 1, 1, {1, 3, 4, 0}},
      {"remove absent", {5, 6, 0, 0}, 7, true, 0, -1, {5, 6, 0, 0}},
      {"id behind a gap is not seen", {5, 0, 7, 0}, 7, true, 0, -1, {5, 0, 7, 0}},
      {"negative ids are ids", {0, 0, 0, 0}, -3, false, 2, 0, {-3, 0, 0, 0}},
      {"adding 0 does nothing", {5, 0, 0, 0}, 0, false, 0, -1, {5, 0, 0, 0}},
      {"removing 0 does nothing", {5, 0, 0, 0}, 0, true, 0, -1, {5, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto list = c.before;
    int position = 99;
    EXPECT_EQ(EditIdList(list.data(), 4, c.id, c.remove, &position), c.result) << c.what;
    EXPECT_EQ(position, c.position) << c.what;
    EXPECT_EQ(list, c.after) << c.what;
  }
}

TEST(EditIdList, NeverWritesPastTheCapacity) {
  // The list sits inside a larger array; the neighbour must stay untouched.
  std::array<std::int16_t, 5> storage = {1, 2, 3, 0, 99};
  EXPECT_EQ(EditIdList(storage.data(), 3, 4, false), 0);
  EXPECT_EQ(EditIdList(storage.data(), 3, 1, true), 1);
  EXPECT_EQ(storage, (std::array<std::int16_t, 5>{2, 3, 0, 0, 99}));
}

TEST(IdList, CountAndContains) {
  const auto list = List<6>({4, 9, 0, 3});
  EXPECT_EQ(IdListCount(list.data(), 6), 2);
  EXPECT_TRUE(IdListContains(list.data(), 6, 9));
  EXPECT_TRUE(IdListContains(list.data(), 6, 3));  // anywhere in the list
  EXPECT_FALSE(IdListContains(list.data(), 6, 0));
  const auto full = List<3>({1, 2, 3});
  EXPECT_EQ(IdListCount(full.data(), 3), 3);
}

}  // namespace
}  // namespace qv
