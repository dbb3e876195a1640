#pragma once

#include "script.hpp"

#include <gtest/gtest.h>

namespace rune::testkit {

/// One script and the outcome it must give (see `outcome`).
struct Row {
    char const* name;
    char const* source;
    char const* expected;
};

template<std::size_t N> void check_rows(Row const (&rows)[N])
{
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome(row.source), row.expected) << row.source;
    }
}

} // namespace rune::testkit
