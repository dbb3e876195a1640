#pragma once

#include <string>

namespace rune {

/// Appends a float as a template shows it: the shortest digits that read
/// back to the same number, as decimals between 1e-5 and 1e16 (always with
/// a fraction: `1.0`), in exponent form (`1e16`, `1.5e20`, `1e-7`) outside,
/// `NaN`, `inf`, `-inf`.
void format_float(double value, std::string& out);

} // namespace rune
