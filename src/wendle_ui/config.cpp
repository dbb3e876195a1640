/*
 * Works out the per-user folders and reads and writes the number and line forms of the plain-text
 * files. The one shared state is the process's instance name: run_as() fills it at most once and
 * config_dir() looks it up on each call, so run_as() has to come before the first path is taken.
 * The parsers keep no state.
 */
#include "wendle_ui/config.hpp"

#include "wendle_shared/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>

namespace wendle_ui::config {

namespace {

    struct InstanceCell {
        std::mutex lock;
        std::optional<std::string> name;
    };

    InstanceCell& instance_cell()
    {
        static InstanceCell cell;
        return cell;
    }

    bool is_name_byte(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    }

    // The allowed bytes leave out "/" and ".", so the name stays part of a single folder name when
    // config_dir() appends it to "wendle-".
    bool is_instance_name(std::string_view name)
    {
        if (name.empty() || name.size() > INSTANCE_NAME_MAX)
            return false;
        for (char c : name) {
            if (!is_name_byte(c))
                return false;
        }
        return true;
    }

    /// An environment variable that is set to something; an empty value
    /// would turn every path built on it into one relative to wherever the
    /// process happened to start.
    std::optional<std::filesystem::path> env_path(char const* name)
    {
        char const* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            return std::nullopt;
        return std::filesystem::path(value);
    }

} // namespace

bool run_as(std::string_view name)
{
    if (!is_instance_name(name))
        return false;
    auto& cell = instance_cell();
    // Test and store happen under one lock, so of two racing calls just one finds the cell empty.
    std::lock_guard guard(cell.lock);
    if (cell.name)
        return false;
    cell.name = std::string(name);
    return true;
}

std::optional<std::string> instance()
{
    auto& cell = instance_cell();
    std::lock_guard guard(cell.lock);
    return cell.name;
}

std::optional<std::filesystem::path> config_dir()
{
    std::optional<std::filesystem::path> base;
    // A relative XDG_CONFIG_HOME counts as unset: with "conf" there and HOME "/home/u", the folder
    // is "/home/u/.config/wendle".
    if (auto xdg = env_path("XDG_CONFIG_HOME"); xdg && xdg->is_absolute())
        base = std::move(xdg);
    else if (auto home = env_path("HOME"))
        base = *home / ".config";
    if (!base)
        return std::nullopt;
    auto name = instance();
    return *base / (name ? "wendle-" + *name : std::string("wendle"));
}

std::optional<std::filesystem::path> default_vault()
{
    auto home = env_path("HOME");
    if (!home)
        home = env_path("USERPROFILE");
    if (!home)
        return std::nullopt;
    auto folder = *home / "Notes";
    std::error_code error;
    // A folder that exists already is no error here; a plain file named "Notes" fails the check
    // below and gives none.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return std::nullopt;
    return folder;
}

std::string format_float(float value)
{
    char buffer[128];
    // to_chars ignores the locale, so the decimal point can't become a comma.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

std::optional<float> parse_float(std::string_view text)
{
    // from_chars takes "-" but not "+", so the plus is cut off by hand; without the second test
    // "+-5" would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    auto const* first = text.data();
    auto const* last = text.data() + text.size();
    float value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // from_chars reports where the number ended even when it is out of range, so this test can go
    // first; it turns away "1.5x".
    if (end != last)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small for a float is zero (or a subnormal); too large is no
        // number at all. The wider type tells the two apart.
        double wide = 0;
        auto [wide_end, wide_error] = std::from_chars(first, last, wide);
        // 1e39 fits a double but exceeds the float maximum, so it gives none; 1e-50 passes and
        // becomes zero in the cast.
        if (wide_error != std::errc() || wide_end != last
            || std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max()))
            return std::nullopt;
        value = static_cast<float>(wide);
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    // from_chars also reads "inf" and "nan"; they are dropped here.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<uint64_t> parse_index(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 18446744073709551615 is the largest index that reads; one more is out of range and gives
    // none.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

namespace detail {

    std::string_view without_trailing_cr(std::string_view line, TrailingCr crs)
    {
        // With One, "a\r\r" becomes "a\r"; with All it becomes "a".
        if (crs == TrailingCr::One) {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return line;
        }
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    // Lets the for_each_line template check its lines without config.hpp including the UTF-8
    // header.
    bool is_valid_utf8(std::string_view line)
    {
        return wendle_shared::utf8::is_valid(line);
    }

} // namespace detail

} // namespace wendle_ui::config
