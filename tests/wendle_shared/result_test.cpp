/*
 * Checks how errors travel through Result and WENDLE_TRY, and how errno numbers become error
 * kinds. Small helper functions each return a Result, and others call them through WENDLE_TRY, so
 * the tests can compare what comes out at the top with what was made at the bottom. The last test
 * covers the matchers' own failure text, on which the other tests' messages depend.
 */
#include "wendle_shared/result.hpp"

#include "support/result_matchers.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace result_tests {

using wendle_shared::Error;
using wendle_shared::ErrorKind;
using wendle_shared::Result;
using wendle_test::FailedWith;
using wendle_test::HoldsValue;
using wendle_test::IsOk;

Result<int> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return wendle_shared::fail(ErrorKind::InvalidData, std::string("'") + c + "' isn't a digit");
    // The digits '0' to '9' are contiguous in C++, so the subtraction gives the value: '7' - '0'
    // is 7.
    return c - '0';
}

Result<int> sum_two(char a, char b)
{
    // A failure here is what sum_two returns, so 'x' and '1' yield the message about 'x' and the
    // sum is never reached.
    int first = WENDLE_TRY(parse_digit(a));
    int second = WENDLE_TRY(parse_digit(b));
    return first + second;
}

Result<void> check(bool good)
{
    if (!good)
        return wendle_shared::fail(Error::from_errno(ENOENT, "there's nothing at a.md"));
    return wendle_shared::ok();
}

Result<std::string> after_check(bool good)
{
    // Here WENDLE_TRY stands as a statement on a Result<void>, and the error crosses into a Result
    // of another value type, std::string.
    WENDLE_TRY(check(good));
    return std::string("done");
}

Result<std::unique_ptr<int>> make_box(int value)
{
    return std::make_unique<int>(value);
}

Result<int> unbox(int value)
{
    // A unique_ptr can't be copied, so this compiles only if WENDLE_TRY moves the value out of the
    // Result.
    std::unique_ptr<int> box = WENDLE_TRY(make_box(value));
    return *box;
}

TEST(Result, TryPassesValuesThrough)
{
    EXPECT_THAT(sum_two('3', '4'), HoldsValue(7));
    EXPECT_THAT(unbox(42), HoldsValue(42));
    EXPECT_THAT(after_check(true), HoldsValue(std::string("done")));
}

TEST(Result, TryPassesKindAndTextUnchanged)
{
    struct Case {
        char a, b;
        std::string text;
    };
    // One row fails in the first operand and one in the second, so both uses of WENDLE_TRY in
    // sum_two are exercised.
    for (auto const& c : { Case { 'x', '1', "'x' isn't a digit" }, Case { '1', '?', "'?' isn't a digit" } }) {
        EXPECT_THAT(sum_two(c.a, c.b), FailedWith(ErrorKind::InvalidData, c.text));
    }
    auto failed = after_check(false);
    // This must be an ASSERT: the lines below read error(), which has meaning only for a failed
    // Result.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(failed.error().message(), "there's nothing at a.md");
    EXPECT_EQ(failed.error().os_error(), ENOENT);
}

TEST(Error, FromErrnoMapsKindsAndKeepsTheNumber)
{
    struct Case {
        int os_error;
        ErrorKind kind;
    };
    // 12345 stands for a number without a mapping: it falls to Other, yet os_error() must still
    // return it and the message mustn't be empty.
    for (auto const& c : { Case { ENOENT, ErrorKind::NotFound }, Case { EACCES, ErrorKind::PermissionDenied },
             Case { EEXIST, ErrorKind::AlreadyExists }, Case { ENOTEMPTY, ErrorKind::DirectoryNotEmpty },
             Case { EISDIR, ErrorKind::IsADirectory }, Case { ENOSPC, ErrorKind::StorageFull },
             Case { EXDEV, ErrorKind::CrossesDevices }, Case { 12345, ErrorKind::Other } }) {
        Error error = Error::from_errno(c.os_error);
        EXPECT_EQ(error.kind(), c.kind) << c.os_error;
        EXPECT_EQ(error.os_error(), c.os_error);
        EXPECT_FALSE(error.message().empty());
    }
    // Without a text of its own the error takes the system's wording; check() above passes one,
    // and that replaces it.
    EXPECT_EQ(Error::from_errno(ENOENT).message(), "No such file or directory");
}

TEST(Result, MatchersExplainFailures)
{
    testing::StringMatchResultListener listener;
    // The match is meant to fail, and the listener collects the explanation that a failing
    // EXPECT_THAT would print.
    EXPECT_FALSE(testing::ExplainMatchResult(IsOk(), parse_digit('z'), &listener));
    EXPECT_EQ(listener.str(), "failed with invalid data: \"'z' isn't a digit\"");
}

} // namespace result_tests
