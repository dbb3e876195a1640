#pragma once

#include <cstdint>
#include <string>

namespace wendle_core::words {

/// The count in decimal with a "," before every group of three digits from
/// the right: 1234567 → "1,234,567".
std::string grouped(uint64_t count);

} // namespace wendle_core::words
