#pragma once

// Where the per-user files live, and the number forms that the plain-text
// files of the configuration folder share.
//
// The configuration folder follows the desktop's convention for per-user
// configuration: $XDG_CONFIG_HOME when set to an absolute path, else
// ~/.config, each holding a folder "wendle" (or "wendle-NAME" for a named
// instance). Its inner layout is the same everywhere.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_ui::config {

/// Longest instance name, in bytes.
inline constexpr size_t INSTANCE_NAME_MAX = 32;

/// Makes this process a named instance, with a configuration folder of its
/// own. The name must be 1 to 32 ASCII letters, digits, "-" and "_". Gives
/// true when this call stored the name; false when the name breaks the rule
/// or a name was stored before (the earlier one stays for the process's life).
/// Safe to call from several threads: exactly one name is ever stored.
bool run_as(std::string_view name);

/// The instance name stored by run_as, if any.
std::optional<std::string> instance();

/// The configuration folder of the current instance: "$XDG_CONFIG_HOME/wendle"
/// when that variable holds an absolute path, else "$HOME/.config/wendle"
/// ("wendle-NAME" for a named instance). None when neither is known. The
/// environment is read afresh on every call; nothing is created or examined.
std::optional<std::filesystem::path> config_dir();

/// The folder "Notes" in the home folder ($HOME, else $USERPROFILE), made
/// with any missing parents when it does not exist; an existing folder is
/// left as it is. None when no home folder is known or the folder can't be
/// made.
std::optional<std::filesystem::path> default_vault();

/// The shortest decimal text that reads back as the same single-precision
/// value, never with an exponent and without a point for whole numbers
/// ("16", "740", "0.25", "280.5").
std::string format_float(float value);

/// Reads a decimal number (an optional sign, digits with an optional point
/// and fraction, an optional exponent) that must fill the whole text; nothing
/// is trimmed. None for anything else and for results that are not finite
/// ("inf", "nan", 1e39).
std::optional<float> parse_float(std::string_view text);

/// Reads an unsigned index: an optional "+" and then decimal digits only,
/// within 64 bits; none for anything else.
std::optional<uint64_t> parse_index(std::string_view text);

/// How many carriage returns a line loses at its end when read.
enum class TrailingCr { One, All };

/// Cuts text into lines at each LF, dropping the line's final CR (or all its
/// final CRs); calls `each` with every line that is valid UTF-8 and skips the
/// others, so that a damaged byte costs only its own line. A final line
/// without its LF counts.
template<typename Each> void for_each_line(std::string_view text, TrailingCr crs, Each&& each);

namespace detail {
    std::string_view without_trailing_cr(std::string_view line, TrailingCr crs);
    bool is_valid_utf8(std::string_view line);
} // namespace detail

template<typename Each> void for_each_line(std::string_view text, TrailingCr crs, Each&& each)
{
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = detail::without_trailing_cr(line, crs);
        if (detail::is_valid_utf8(line))
            each(line);
    }
}

} // namespace wendle_ui::config
