#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(Status, ErrorNumbersMapToCodes) {
  const struct {
    int errorNumber;
    StatusCode code;
  } cases[] = {
      {ENOENT, StatusCode::kNotFound},   {ENOTDIR, StatusCode::kNotFound},     {EEXIST, StatusCode::kExists},
      {EACCES, StatusCode::kPermission}, {EROFS, StatusCode::kPermission},     {EAGAIN, StatusCode::kBusy},
      {EISDIR, StatusCode::kNotRegularFile}, {ELOOP, StatusCode::kNotRegularFile}, {EINVAL, StatusCode::kInvalid},
      {ENAMETOOLONG, StatusCode::kInvalid}, {EFBIG, StatusCode::kTooLarge},   {ENOSPC, StatusCode::kNoSpace},
      {EDQUOT, StatusCode::kNoSpace},    {ETIMEDOUT, StatusCode::kTimedOut},   {ECONNREFUSED, StatusCode::kUnreachable},
      {EHOSTUNREACH, StatusCode::kUnreachable}, {EIO, StatusCode::kIo},        {EPIPE, StatusCode::kIo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorNumber);
    EXPECT_EQ(StatusCodeFromErrno(c.errorNumber), c.code);
    const Status s = Status::FromErrno(c.errorNumber, "/x");
    EXPECT_FALSE(s.IsOk());
    EXPECT_EQ(s.Code(), c.code);
    EXPECT_EQ(s.SystemError(), c.errorNumber);
  }
  // A failed call whose errno was lost is still a failure.
  EXPECT_EQ(Status::FromErrno(0, "/x").Code(), StatusCode::kIo);
}

TEST(Status, TextNamesWhatWhereAndWhy) {
  EXPECT_EQ(Status().Text(), "");
  EXPECT_TRUE(Status::Ok().IsOk());
  EXPECT_EQ(Status::FromErrno(ENOENT, "/data/x.ydb", "cannot open").Text(),
            "cannot open /data/x.ydb: No such file or directory");
  EXPECT_EQ(Status(StatusCode::kDamaged, "/data/x.ydb", "cannot read").Text(), "cannot read /data/x.ydb: damaged");
  EXPECT_EQ(Status(StatusCode::kBusy, "", "the lock").Text(), "the lock: busy");
  EXPECT_EQ(Status(StatusCode::kTimedOut, "").Text(), "timed out");
  const Status pipe = Status(StatusCode::kNotRegularFile, "/tmp/p", "cannot open").WithReason("it is a named pipe");
  EXPECT_EQ(pipe.Text(), "cannot open /tmp/p: it is a named pipe");
  EXPECT_EQ(pipe.Context("mounting").Text(), "mounting: cannot open /tmp/p: it is a named pipe");
  EXPECT_EQ(Status().Context("mounting").Text(), "");
}

TEST(Result, HoldsAValueOrAFailure) {
  Result<std::vector<int>> good(std::vector<int>{1, 2});
  ASSERT_TRUE(good.IsOk());
  EXPECT_EQ(good->size(), 2u);
  EXPECT_TRUE(good.GetStatus().IsOk());
  std::vector<int> moved = std::move(good).Value();
  EXPECT_EQ(moved.size(), 2u);

  Result<int> bad(Status::FromErrno(EACCES, "/y"));
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.GetStatus().Code(), StatusCode::kPermission);

  // An ok status has no value to carry: it reads as a failure, never as ok.
  Result<int> confused{Status()};
  EXPECT_FALSE(confused.IsOk());
  EXPECT_EQ(confused.GetStatus().Code(), StatusCode::kInvalid);
}

}  // namespace
}  // namespace qv
