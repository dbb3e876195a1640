#pragma once

#include "wendle_shared/error.hpp"

#include <tl/expected.hpp>

#include <utility>

namespace wendle_shared {

/// A value or the Error that stopped it. Marked [[nodiscard]]: the build fails
/// where a Result is dropped unread.
template<typename T> class [[nodiscard]] Result : public tl::expected<T, Error> {
public:
    using Base = tl::expected<T, Error>;
    using Base::Base;
    Result(Base base)
        : Base(std::move(base))
    {
    }
};

/// The failure half of a Result, convertible to any Result<T>.
inline tl::unexpected<Error> fail(ErrorKind kind, std::string message)
{
    return tl::unexpected<Error>(Error(kind, std::move(message)));
}

inline tl::unexpected<Error> fail(Error error)
{
    return tl::unexpected<Error>(std::move(error));
}

/// The Result of an operation that gives nothing back on success.
inline Result<void> ok()
{
    return {};
}

namespace detail {

    template<typename T> T take_value(tl::expected<T, Error>& result)
    {
        return std::move(*result);
    }

    inline void take_value(tl::expected<void, Error>&) { }

} // namespace detail

} // namespace wendle_shared

/// Evaluates a Result; on failure returns its Error from the enclosing function
/// unchanged, otherwise yields the value.
#define WENDLE_TRY(expression)                                                                                         \
    __extension__({                                                                                                    \
        auto&& wendle_try_result_ = (expression);                                                                      \
        if (!wendle_try_result_) [[unlikely]]                                                                          \
            return ::tl::unexpected<::wendle_shared::Error>(std::move(wendle_try_result_).error());                    \
        ::wendle_shared::detail::take_value(wendle_try_result_);                                                       \
    })
