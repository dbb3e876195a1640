#pragma once

#include <tl/expected.hpp>

#include <utility>

namespace rune {

/// A value or the error that stopped it. Marked [[nodiscard]]: dropping one
/// unread loses an error, so the build refuses it.
template<typename T, typename E> class [[nodiscard]] Result : public tl::expected<T, E> {
public:
    using Base = tl::expected<T, E>;
    using Base::Base;
    Result(Base base)
        : Base(std::move(base))
    {
    }
};

/// The failure half of a Result, convertible to any Result<T, E>.
template<typename E> tl::unexpected<E> fail(E error)
{
    return tl::unexpected<E>(std::move(error));
}

} // namespace rune
