#pragma once

#include "wendle_shared/result.hpp"

#include <gmock/gmock.h>

#include <ostream>

namespace wendle_shared {

inline void PrintTo(Error const& error, std::ostream* out)
{
    *out << "Error(" << kind_name(error.kind()) << ", \"" << error.message() << "\")";
}

template<typename T> void PrintTo(Result<T> const& result, std::ostream* out)
{
    if (result)
        *out << "a value";
    else
        PrintTo(result.error(), out);
}

} // namespace wendle_shared

namespace wendle_test {

/// Matches a Result that holds a value.
MATCHER(IsOk, negation ? "failed" : "holds a value")
{
    if (arg)
        return true;
    *result_listener << "failed with " << wendle_shared::kind_name(arg.error().kind()) << ": \""
                     << arg.error().message() << "\"";
    return false;
}

/// Matches a Result that holds a value equal to `expected`.
MATCHER_P(HoldsValue, expected, "holds " + testing::PrintToString(expected))
{
    if (!arg) {
        *result_listener << "failed with " << wendle_shared::kind_name(arg.error().kind()) << ": \""
                         << arg.error().message() << "\"";
        return false;
    }
    return testing::ExplainMatchResult(testing::Eq(expected), *arg, result_listener);
}

/// Matches a failed Result of the given kind.
MATCHER_P(FailedWithKind, kind, std::string("failed with ") + std::string(wendle_shared::kind_name(kind)))
{
    if (arg) {
        *result_listener << "holds a value";
        return false;
    }
    *result_listener << "failed with " << wendle_shared::kind_name(arg.error().kind()) << ": \""
                     << arg.error().message() << "\"";
    return arg.error().kind() == kind;
}

/// Matches a failed Result of the given kind and exact message text.
MATCHER_P2(FailedWith, kind, text,
    std::string("failed with ") + std::string(wendle_shared::kind_name(kind)) + ": \"" + std::string(text) + "\"")
{
    if (arg) {
        *result_listener << "holds a value";
        return false;
    }
    *result_listener << "failed with " << wendle_shared::kind_name(arg.error().kind()) << ": \""
                     << arg.error().message() << "\"";
    return arg.error().kind() == kind && arg.error().message() == std::string(text);
}

} // namespace wendle_test
