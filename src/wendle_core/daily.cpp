/*
 * Turns dates into note paths and note paths back into dates, both through one strftime pattern
 * translated from the user's tokens. Writing goes from the pattern through `to_strftime` and
 * `format_date` to `path_for`, which adds the folder and checks each path piece. Reading goes the
 * other way: `StrictReader` collects fields from the text, `fixed_date` settles on one date, and
 * `date_of` accepts it only if `path_for` writes the same path again. The reader may therefore be
 * lenient, but a change to how paths are written also changes which existing notes are recognised.
 * No state is kept between calls.
 */
#include "wendle_core/daily.hpp"

#include "wendle_core/time.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace wendle_core::daily {

namespace {

    using std::chrono::days;
    using std::chrono::sys_days;

    struct Token {
        std::string_view token;
        std::string_view strftime;
    };

    // Tried in order at every position, so a longer token always comes before
    // its shorter forms.
    constexpr std::array<Token, 22> TOKENS { {
        { "GGGG", "%G" },
        { "YYYY", "%Y" },
        { "YY", "%y" },
        { "MMMM", "%B" },
        { "MMM", "%b" },
        { "MM", "%m" },
        { "M", "%-m" },
        { "DDDD", "%j" },
        { "DD", "%d" },
        { "D", "%-d" },
        { "dddd", "%A" },
        { "ddd", "%a" },
        { "WW", "%V" },
        { "W", "%-V" },
        { "HH", "%H" },
        { "H", "%-H" },
        { "hh", "%I" },
        { "h", "%-I" },
        { "mm", "%M" },
        { "ss", "%S" },
        { "A", "%p" },
        { "a", "%P" },
    } };

    // The position is the month number less one, so a match from `name` needs 1 added.
    constexpr std::array<std::string_view, 12> MONTHS { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    // Starts with Sunday because the position is stored directly as `ReadFields::weekday`, where
    // Sunday is 0.
    constexpr std::array<std::string_view, 7> WEEKDAYS { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
        "Friday", "Saturday" };

    // Returns a view into `text`, so the result lives only as long as the text it came from.
    std::string_view strip_chars(std::string_view text, std::string_view chars)
    {
        while (!text.empty() && chars.find(text.front()) != std::string_view::npos)
            text.remove_prefix(1);
        while (!text.empty() && chars.find(text.back()) != std::string_view::npos)
            text.remove_suffix(1);
        return text;
    }

    // The pattern as paths use it: a leading or trailing "/" and a final
    // ".md" belong to the path, not to the date.
    std::string_view path_pattern(std::string_view pattern)
    {
        // Blanks go first, or they would hide the slashes; slashes go before the ".md" test, so
        // "YYYY-MM-DD.md/" also ends as "YYYY-MM-DD".
        pattern = strip_chars(wendle_shared::utf8::trim(pattern), "/");
        if (pattern.ends_with(".md"))
            pattern.remove_suffix(3);
        return pattern;
    }

    std::string_view folder_part(std::string_view folder)
    {
        return strip_chars(wendle_shared::utf8::trim(folder), "/");
    }

    bool is_ascii_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    bool is_blank(std::string_view text)
    {
        return wendle_shared::utf8::trim(text).empty();
    }

    // What a strict read of a formatted date found; each field stays unset
    // until a conversion reads it.
    struct ReadFields {
        // `century` serves both two-digit years, the calendar one and the ISO one; `fixed_date`
        // joins them after the whole text is read, so their order in the pattern does not matter.
        std::optional<int> year;
        std::optional<int> century;
        std::optional<int> year_of_century;
        std::optional<int> month;
        std::optional<int> day;
        std::optional<int> day_of_year;
        std::optional<int> iso_year;
        std::optional<int> iso_year_of_century;
        std::optional<int> iso_week;
        // 0 for Sunday to 6 for Saturday.
        std::optional<int> weekday;
    };

    // Reads one date written with a strftime pattern. It accepts what the
    // formatter writes and a little more; `date_of` compares the date read
    // with a fresh formatting, which is what makes the whole check exact.
    class StrictReader {
    public:
        // Keeps a view only: the text must outlive the reader.
        explicit StrictReader(std::string_view text)
            : m_text(text)
        {
        }

        // Walks the pattern's items and the text side by side, moving `m_at` past what each item
        // matches. A failure does not rewind, so a reader that returned false is of no further
        // use. Success says nothing about text left over; the caller asks `at_end` for that.
        bool read(std::string_view pattern, int depth = 0)
        {
            auto const items = time::format_items(pattern);
            if (!items)
                return false;
            for (time::FormatItem const& item : *items) {
                if (!(item.conversion ? conversion(item, depth) : literal(item.text)))
                    return false;
            }
            return true;
        }

        bool at_end() const { return m_at == m_text.size(); }
        ReadFields const& fields() const { return m_fields; }

    private:
        bool literal(std::string_view text)
        {
            // `m_at` never passes the end, so the first substr cannot throw; text that is too
            // short gives a shorter slice, which compares unequal.
            if (m_text.substr(m_at).substr(0, text.size()) != text)
                return false;
            m_at += text.size();
            return true;
        }

        // Takes at most `max_digits` digits, which lets unseparated fields be read: "20240305"
        // with widths 4, 2 and 2 gives 2024, 3 and 5. Fewer digits are accepted, and none at all
        // is a failure. The callers ask for four digits at most, so `value` cannot overflow.
        std::optional<int> number(std::string_view flags, size_t max_digits, bool space_padded = false)
        {
            // Space padding is skipped only where the pattern can produce it: under the "_" flag,
            // or for %e.
            if (space_padded || flags.find('_') != std::string_view::npos) {
                while (m_at < m_text.size() && m_text[m_at] == ' ')
                    ++m_at;
            }
            int value = 0;
            size_t digits = 0;
            while (digits < max_digits && m_at < m_text.size() && is_ascii_digit(m_text[m_at])) {
                value = value * 10 + (m_text[m_at] - '0');
                ++m_at;
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            return value;
        }

        // The index of the English name (full or three-letter) found here,
        // in any letter case.
        template<size_t N> std::optional<int> name(std::array<std::string_view, N> const& names)
        {
            // All full names are tried before any short form; otherwise "March" would match as
            // "Mar" and leave "ch" to break the next item.
            for (size_t length : { size_t { 0 }, size_t { 3 } }) {
                for (size_t i = 0; i < N; ++i) {
                    std::string_view const full = names[i];
                    std::string_view const wanted = length == 0 ? full : full.substr(0, length);
                    std::string_view const here = m_text.substr(m_at).substr(0, wanted.size());
                    if (wendle_shared::ascii::equals_ignoring_case(here, wanted)) {
                        m_at += wanted.size();
                        return static_cast<int>(i);
                    }
                }
            }
            return std::nullopt;
        }

        // Stores and reports success in one step. A field read twice keeps the later value; a
        // contradiction between the two shows up when `date_of` writes the path again.
        static bool store(std::optional<int>& field, std::optional<int> value)
        {
            field = value;
            return value.has_value();
        }

        bool conversion(time::FormatItem const& item, int depth)
        {
            std::string_view const flags = item.flags;
            switch (item.specifier) {
            case 'Y':
                return store(m_fields.year, number(flags, 4));
            case 'C':
                return store(m_fields.century, number(flags, 2));
            case 'y':
                return store(m_fields.year_of_century, number(flags, 2));
            case 'G':
                return store(m_fields.iso_year, number(flags, 4));
            case 'g':
                return store(m_fields.iso_year_of_century, number(flags, 2));
            case 'm':
                return store(m_fields.month, number(flags, 2));
            case 'd':
                return store(m_fields.day, number(flags, 2));
            case 'e':
                return store(m_fields.day, number(flags, 2, true));
            case 'j':
                return store(m_fields.day_of_year, number(flags, 3));
            case 'V':
                return store(m_fields.iso_week, number(flags, 2));
            case 'w':
                return store(m_fields.weekday, number(flags, 1));
            case 'u': {
                auto const iso = number(flags, 1);
                // ISO counts Monday as 1 to Sunday as 7; the remainder turns 7 into 0 and leaves
                // the other days as they are.
                return store(m_fields.weekday, iso ? std::optional(*iso % 7) : std::nullopt);
            }
            case 'B':
            case 'b':
            case 'h': {
                auto const index = name(MONTHS);
                return store(m_fields.month, index ? std::optional(*index + 1) : std::nullopt);
            }
            case 'A':
            case 'a':
                return store(m_fields.weekday, name(WEEKDAYS));
            case 'n':
            case 't':
                // As in strptime, white space in the pattern matches any run of it in the text,
                // even an empty one.
                while (m_at < m_text.size() && (m_text[m_at] == ' ' || (m_text[m_at] >= '\t' && m_text[m_at] <= '\r')))
                    ++m_at;
                return true;
            case '%':
                return literal("%");
            case 'F':
                // Composite conversions are read through their expansion, one level deep; `depth`
                // stops an expansion from expanding again.
                return depth == 0 && read("%Y-%m-%d", depth + 1);
            case 'D':
            case 'x':
                return depth == 0 && read("%m/%d/%y", depth + 1);
            default:
                // Times of day, zones and Sunday- or Monday-based week numbers
                // never name a daily note.
                return false;
            }
        }

        std::string_view m_text;
        size_t m_at = 0;
        ReadFields m_fields;
    };

    // The POSIX reading of a two-digit year: 69 to 99 are 1969 to 1999.
    int full_year(std::optional<int> century, int year_of_century)
    {
        // A century that was read wins over the POSIX split: 19 with 24 gives 1924, while 24 alone
        // gives 2024. Alone, 68 gives 2068 and 69 gives 1969.
        if (century)
            return *century * 100 + year_of_century;
        return year_of_century < 69 ? 2000 + year_of_century : 1900 + year_of_century;
    }

    std::optional<Date> valid(Date date)
    {
        return is_valid(date) ? std::optional(date) : std::nullopt;
    }

    // The one date the fields fix: a year with a month and day, a year with a
    // day of the year, or an ISO week-based year with its week and a weekday.
    std::optional<Date> fixed_date(ReadFields const& f)
    {
        // The forms are tried in this order and the first complete one decides. A pattern giving
        // only a year and month, or only an ISO year and week, completes none of them and so
        // yields no date.
        std::optional<int> year = f.year;
        if (!year && f.year_of_century)
            year = full_year(f.century, *f.year_of_century);
        if (year && f.month && f.day) {
            return valid(Date { std::chrono::year { *year }, std::chrono::month { static_cast<unsigned>(*f.month) },
                std::chrono::day { static_cast<unsigned>(*f.day) } });
        }
        // Day 60 of 2024 is January 1 plus 59 days, February 29. Day 366 of a common year runs
        // into the next January 1; `date_of` then rejects it, as the path written for that date
        // differs.
        if (year && f.day_of_year && *f.day_of_year >= 1) {
            auto const first = Date { std::chrono::year { *year }, std::chrono::January, std::chrono::day { 1 } };
            if (!is_valid(first))
                return std::nullopt;
            return add_days(first, *f.day_of_year - 1);
        }
        std::optional<int> iso_year = f.iso_year;
        if (!iso_year && f.iso_year_of_century)
            iso_year = full_year(f.century, *f.iso_year_of_century);
        // January 4 lies in ISO week 1 of its year, so its week's Monday is the base to count
        // from. For week 10 of 2024 and a Tuesday: January 4 is a Thursday, 3 days after Monday; 9
        // weeks add 63 and Tuesday adds 1, so the move is 61 days, to March 5.
        if (iso_year && f.iso_week && f.weekday && *f.iso_week >= 1) {
            auto const january_4
                = Date { std::chrono::year { *iso_year }, std::chrono::January, std::chrono::day { 4 } };
            if (!is_valid(january_4))
                return std::nullopt;
            sys_days const anchor { january_4 };
            int64_t const from_monday = (std::chrono::weekday { anchor }.iso_encoding() - 1);
            // Renumbers the weekday to count from Monday: Sunday 0 becomes 6, Monday 1 becomes 0.
            int64_t const wanted = (*f.weekday + 6) % 7;
            return add_days(january_4, -from_monday + (*f.iso_week - 1) * 7 + wanted);
        }
        return std::nullopt;
    }

} // namespace

// "YYYY-[W]WW" becomes "%Y-W%V". Plain words need the brackets, since their letters can be tokens:
// "Daily" would become "%-d%Pily".
std::string to_strftime(std::string_view pattern)
{
    // One "%" anywhere switches the translation off for the whole pattern, brackets included.
    if (pattern.find('%') != std::string_view::npos)
        return std::string(pattern);
    std::string out;
    size_t at = 0;
    while (at < pattern.size()) {
        if (pattern[at] == '[') {
            size_t const close = pattern.find(']', at + 1);
            // Without a closing bracket, everything after "[" is taken as literal text and only
            // the bracket is lost.
            if (close == std::string_view::npos) {
                out += pattern.substr(at + 1);
                break;
            }
            out += pattern.substr(at + 1, close - at - 1);
            at = close + 1;
            continue;
        }
        std::string_view const rest = pattern.substr(at);
        // The first match in table order wins, so a new token must be placed before any token that
        // is a prefix of it.
        auto const token
            = std::find_if(TOKENS.begin(), TOKENS.end(), [&](Token const& t) { return rest.starts_with(t.token); });
        if (token != TOKENS.end()) {
            out += token->strftime;
            at += token->token.size();
            continue;
        }
        out += pattern[at];
        ++at;
    }
    return out;
}

bool is_valid(Date date)
{
    return date.ok();
}

// Works on day counts since 1970, so month lengths and leap years need no handling here. An
// invalid `date` gives none as well.
std::optional<Date> add_days(Date date, int64_t count)
{
    if (!is_valid(date))
        return std::nullopt;
    constexpr Date FIRST { std::chrono::year::min(), std::chrono::January, std::chrono::day { 1 } };
    constexpr Date LAST { std::chrono::year::max(), std::chrono::December, std::chrono::day { 31 } };
    int64_t const from = sys_days { date }.time_since_epoch().count();
    int64_t const first = sys_days { FIRST }.time_since_epoch().count();
    int64_t const last = sys_days { LAST }.time_since_epoch().count();
    // Checked before adding: the day counts of the range are small, so only
    // the count can be out of reach.
    if (count < first - from || count > last - from)
        return std::nullopt;
    return Date { sys_days { days { from + count } } };
}

std::tm fields_of(Date date, int64_t second_of_day)
{
    sys_days const day { date };
    // Day of the year is the distance from January 1, counted from 0: March 1, 2024 gives 60.
    sys_days const new_year { Date { date.year(), std::chrono::January, std::chrono::day { 1 } } };
    std::tm fields {};
    fields.tm_year = static_cast<int>(date.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    fields.tm_wday = static_cast<int>(std::chrono::weekday { day }.c_encoding());
    fields.tm_yday = static_cast<int>((day - new_year).count());
    fields.tm_hour = static_cast<int>(second_of_day / 3600);
    fields.tm_min = static_cast<int>(second_of_day / 60 % 60);
    fields.tm_sec = static_cast<int>(second_of_day % 60);
    // Negative means that daylight saving is unknown, as a bare date has no zone to tell it.
    fields.tm_isdst = -1;
    return fields;
}

std::optional<std::string> format_date(Date date, std::string_view pattern)
{
    std::string const strftime = to_strftime(pattern);
    auto const needs = time::pattern_needs(strftime);
    // `needs` is tested before it is read, and the date is checked here because `fields_of`
    // requires a valid one.
    if (!needs || needs->time_of_day || needs->zone || !is_valid(date))
        return std::nullopt;
    return time::format_fields(fields_of(date), strftime);
}

Date today()
{
    return today_at(static_cast<int64_t>(time::now_secs()));
}

Date today_at(int64_t secs)
{
    auto const moment = static_cast<time_t>(secs);
    std::tm local {};
    // The empty date returned on failure has month 0 and day 0, so `is_valid` is false for it and
    // `path_for` gives none.
    if (localtime_r(&moment, &local) == nullptr)
        return Date {};
    return Date { std::chrono::year { local.tm_year + 1900 },
        std::chrono::month { static_cast<unsigned>(local.tm_mon + 1) },
        std::chrono::day { static_cast<unsigned>(local.tm_mday) } };
}

// Folder "Journal", pattern "YYYY/MM-DD" and March 5, 2024 give "Journal/2024/03-05.md".
std::optional<std::string> path_for(std::string_view folder, std::string_view pattern, Date date)
{
    auto const formatted = format_date(date, path_pattern(pattern));
    if (!formatted)
        return std::nullopt;
    std::string_view const base = folder_part(folder);
    std::string const joined = base.empty() ? *formatted : std::string(base) + "/" + *formatted;
    // Separators at the ends are dropped, but a doubled one inside leaves an empty piece, which
    // the loop rejects.
    std::string_view rest = strip_chars(wendle_shared::utf8::trim(joined), "/\\");
    std::string out;
    while (true) {
        // Both slashes split, so a backslash in the folder or pattern cannot hide a ".." piece;
        // the output has only "/".
        size_t const cut = rest.find_first_of("/\\");
        std::string_view const piece = rest.substr(0, cut);
        // Each piece becomes a folder or file name: none may climb out of the
        // vault or name nothing.
        if (is_blank(piece) || piece == "." || piece == "..")
            return std::nullopt;
        out += piece;
        if (cut == std::string_view::npos)
            break;
        out += '/';
        rest.remove_prefix(cut + 1);
    }
    return out + ".md";
}

std::optional<Date> date_of(std::string_view note_path, std::string_view folder, std::string_view pattern)
{
    // A copy, because separators are rewritten; `rest` and the reader view into it, and the final
    // comparison needs it whole.
    std::string path(note_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string_view rest = path;
    std::string_view const base = folder_part(folder);
    if (!base.empty()) {
        // The "/" right after the folder keeps "Journals/x.md" out of "Journal". The size test
        // comes first, so the index stays in range and at least one character follows the slash.
        if (!rest.starts_with(base) || rest.size() <= base.size() + 1 || rest[base.size()] != '/')
            return std::nullopt;
        rest.remove_prefix(base.size() + 1);
    }
    if (rest.ends_with(".md"))
        rest.remove_suffix(3);
    StrictReader reader(rest);
    if (!reader.read(to_strftime(path_pattern(pattern))) || !reader.at_end())
        return std::nullopt;
    auto const date = fixed_date(reader.fields());
    // The round trip makes the match exact: with "YYYY-MM-DD", "2024-3-05" reads as March 5 but is
    // written "2024-03-05", so it is refused. A missing ".md" is caught here too, since the
    // removal above is optional.
    if (!date || path_for(folder, pattern, *date) != path)
        return std::nullopt;
    return date;
}

std::filesystem::path template_path(std::filesystem::path const& vault_root, std::string_view setting)
{
    std::string_view rest = wendle_shared::utf8::trim(setting);
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        size_t const cut = rest.find('/');
        std::string_view const part = rest.substr(0, cut);
        // ".." is dropped rather than resolved: "/Templates/../Daily" gives "Templates/Daily.md"
        // under the root.
        if (!part.empty() && part != "." && part != "..")
            parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    std::filesystem::path path = vault_root;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name(parts[i]);
        // The search starts at the second character, so a leading dot is no extension: ".daily"
        // becomes ".daily.md", while "daily.txt" stays.
        if (i + 1 == parts.size() && name.find('.', 1) == std::string::npos)
            name += ".md";
        path /= name;
    }
    return path;
}

} // namespace wendle_core::daily
