/*
 * Resolves icon names to small Icon values and back. Built-in icons come from a table fixed at
 * compile time and checked there; other names are registered at run time in one process-wide table
 * behind a mutex. A lookup tries the built-in ids first and takes the lock only when they don't
 * match, so a registered name can't replace a built-in one. Both kinds of Icon hold just an index
 * into their table, which is why entries are not removed or reordered.
 */
#include "wendle_ui/icons/icon.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <deque>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_ui::icons {

namespace {

    struct BuiltinText {
        std::string_view variant;
        std::string_view id;
    };

    // The order matters: an icon's position here is its Builtin value. `find_builtin` casts the
    // position to the enum, and `Icon::name` indexes this table with it.
    constexpr std::array<BuiltinText, Icon::BUILTIN_COUNT> BUILTINS { {
#define WENDLE_ICON_TEXT(variant, id) { #variant, id },
        WENDLE_ICON_BUILTINS(WENDLE_ICON_TEXT)
#undef WENDLE_ICON_TEXT
    } };

    constexpr bool is_upper(char c)
    {
        return c >= 'A' && c <= 'Z';
    }
    constexpr bool is_lower(char c)
    {
        return c >= 'a' && c <= 'z';
    }

    // "arrow-up" gives "ArrowUp": each hyphen-separated word capitalised.
    constexpr bool variant_follows_id(BuiltinText const& builtin)
    {
        std::string_view id = builtin.id;
        std::string_view variant = builtin.variant;
        if (id.empty() || id.front() == '-' || id.back() == '-')
            return false;
        std::size_t v = 0;
        bool word_start = true;
        for (char c : id) {
            if (c == '-') {
                if (word_start)
                    return false; // two hyphens in a row
                word_start = true;
                continue;
            }
            if (!is_lower(c))
                return false;
            // Only the first letter of a word is raised. For "arrow-up" the walk expects 'A', then
            // "rrow", skips the hyphen, then expects 'U' and 'p'. `v` counts variant letters, so a
            // variant with letters left over fails at the end.
            char expected = word_start ? static_cast<char>(c - 'a' + 'A') : c;
            if (v >= variant.size() || variant[v] != expected)
                return false;
            ++v;
            word_start = false;
        }
        return v == variant.size() && is_upper(variant.front());
    }

    // Compares each id with all earlier ones, which costs nothing at run time because the
    // static_assert below is its use.
    constexpr bool ids_are_well_formed()
    {
        for (std::size_t i = 0; i < BUILTINS.size(); ++i) {
            if (!variant_follows_id(BUILTINS[i]))
                return false;
            for (std::size_t j = 0; j < i; ++j) {
                if (BUILTINS[i].id == BUILTINS[j].id)
                    return false;
            }
        }
        return true;
    }

    static_assert(ids_are_well_formed(),
        "icon ids must be unique lower-case words joined by single hyphens, "
        "and each variant its id capitalised word by word");

    struct SortedId {
        std::string_view id;
        // One byte holds positions 0 to 255; a table of more than 256 icons would need a wider
        // type here and in the cast below.
        std::uint8_t position;
    };

    // Ids are unique, so a search in id order finds what a walk in declaration
    // order would, in a handful of comparisons.
    constexpr std::array<SortedId, Icon::BUILTIN_COUNT> sorted_ids()
    {
        std::array<SortedId, Icon::BUILTIN_COUNT> out {};
        for (std::size_t i = 0; i < BUILTINS.size(); ++i)
            out[i] = { BUILTINS[i].id, static_cast<std::uint8_t>(i) };
        std::sort(out.begin(), out.end(), [](SortedId a, SortedId b) { return a.id < b.id; });
        return out;
    }

    constexpr std::array<SortedId, Icon::BUILTIN_COUNT> SORTED_IDS = sorted_ids();

    std::optional<Icon> find_builtin(std::string_view text)
    {
        auto it = std::lower_bound(
            SORTED_IDS.begin(), SORTED_IDS.end(), text, [](SortedId a, std::string_view t) { return a.id < t; });
        // lower_bound gives the first id not less than the text, which may be a different id or
        // the end, so equality is still to be checked.
        if (it == SORTED_IDS.end() || it->id != text)
            return std::nullopt;
        return Icon(static_cast<Icon::Builtin>(it->position));
    }

    struct Entry {
        std::string_view name;
        Icon fallback;
    };

    // Names are only ever added. Their texts sit in a deque, whose elements
    // never move, so views of them stay valid for the process's life.
    struct Names {
        std::mutex mutex;
        std::deque<std::string> texts;
        std::vector<Entry> entries;
        // The keys are views into `texts`, not into what callers passed. The mutex guards all
        // three containers.
        std::unordered_map<std::string_view, std::uint32_t> index;
    };

    Names& table()
    {
        // Never destroyed: names are handed out as text that never goes away,
        // also to code that runs while the process exits.
        static Names* names = new Names;
        return *names;
    }

    std::optional<Icon> find_name(std::string_view text)
    {
        Names& names = table();
        std::lock_guard lock(names.mutex);
        auto it = names.index.find(text);
        if (it == names.index.end())
            return std::nullopt;
        return Icon(Named { it->second });
    }

} // namespace

std::string_view Named::name() const
{
    Names& names = table();
    std::lock_guard lock(names.mutex);
    assert(index < names.entries.size() && "a Named index that the name table never gave out");
    // The assert is gone when NDEBUG is defined, so the range is tested again and a bad index
    // gives an empty name.
    if (index >= names.entries.size())
        return {};
    return names.entries[index].name;
}

Icon Named::fallback() const
{
    Names& names = table();
    std::lock_guard lock(names.mutex);
    assert(index < names.entries.size() && "a Named index that the name table never gave out");
    if (index >= names.entries.size())
        return Icon::Attachment;
    return names.entries[index].fallback;
}

std::string_view Icon::name() const
{
    if (m_is_named)
        return Named { m_index }.name();
    return BUILTINS[m_index].id;
}

std::string Icon::debug_text() const
{
    if (m_is_named)
        return "Named(Named(" + std::to_string(m_index) + "))";
    return std::string(BUILTINS[m_index].variant);
}

std::optional<Icon> Icon::find(std::string_view text)
{
    if (auto builtin = find_builtin(text))
        return builtin;
    return find_name(text);
}

std::optional<Icon> Icon::by_name(std::string_view text)
{
    std::string_view trimmed = wendle_shared::utf8::trim(text);
    if (trimmed.empty())
        return std::nullopt;
    // The exact spelling goes first, because registered names are kept as given and may hold
    // capitals or spaces, which the folding below would lose. "Arrow Up" misses here and is found
    // as "arrow-up".
    if (auto icon = find(trimmed))
        return icon;
    std::string folded = wendle_shared::ascii::lower(trimmed);
    std::replace_if(
        folded.begin(), folded.end(), [](char c) { return c == ' ' || c == '_'; }, '-');
    return find(folded);
}

Icon Icon::named(std::string_view name, Icon fallback)
{
    if (auto builtin = find_builtin(name))
        return *builtin;
    // A registered fallback is replaced by its own fallback, so stored fallbacks are built-in and
    // can't form chains or loops. This must come before the lock: `Named::fallback` takes the same
    // mutex, which a thread can't lock twice.
    if (auto named = fallback.as_named())
        fallback = named->fallback();
    Names& names = table();
    std::lock_guard lock(names.mutex);
    auto it = names.index.find(name);
    if (it != names.index.end()) {
        // Registering a name again keeps its index and changes the fallback, also for Icons
        // already handed out.
        names.entries[it->second].fallback = fallback;
        return Icon(Named { it->second });
    }
    auto index = static_cast<std::uint32_t>(names.entries.size());
    // Views the stored copy, as the caller's text may not outlive this call.
    std::string_view kept = names.texts.emplace_back(name);
    names.entries.push_back({ kept, fallback });
    names.index.emplace(kept, index);
    return Icon(Named { index });
}

std::ostream& operator<<(std::ostream& out, Icon icon)
{
    return out << icon.debug_text();
}

} // namespace wendle_ui::icons

namespace wendle_ui::icons::names {

std::size_t count()
{
    Names& names = table();
    std::lock_guard lock(names.mutex);
    return names.entries.size();
}

// While the returned lock is held, the same thread must not call `count`, `Icon::named` or
// anything else here that locks the table, or it will deadlock.
std::unique_lock<std::mutex> lock()
{
    return std::unique_lock(table().mutex);
}

} // namespace wendle_ui::icons::names
