/*
 * Turns a parsed template into text by visiting its parts in order and appending to one string; a
 * field or call that yields no value is written back as its raw source. Answers to questions and
 * plugin calls are matched by position, so they must be in the order of their tags. Dates go
 * through at, which joins a given day to the clock's time of day, and offsets in calls go through
 * moved. The clock is read once for a whole fill, so the times in it agree.
 */
#include "wendle_core/templates/fill.hpp"

#include "wendle_core/time.hpp"
#include "wendle_shared/utf8.hpp"

#include <charconv>
#include <cmath>

namespace wendle_core::templates {

namespace {

    // Exclusive bound for counts of days and months, checked before any sign is applied.
    constexpr int64_t LIMIT_31 = int64_t { 1 } << 31;
    // 306783378 weeks is the most whose days stay below 2^31.
    constexpr uint64_t MAX_WEEKS = 306783378;
    constexpr std::string_view DATE_FORMAT = "YYYY-MM-DD";
    constexpr std::string_view TIME_FORMAT = "HH:mm";
    constexpr std::string_view STAMP_FORMAT = "YYYY-MM-DD HH:mm";

    // Division that rounds down where C++ rounds toward zero: -1 by 12 gives -1, not 0. Month
    // arithmetic needs this to put months before year 0 in the right year.
    int64_t floor_div(int64_t a, int64_t b)
    {
        int64_t q = a / b;
        if (a % b != 0 && (a < 0) != (b < 0))
            --q;
        return q;
    }

    std::optional<daily::Date> add_months(daily::Date date, int64_t months)
    {
        if (!daily::is_valid(date))
            return std::nullopt;
        // Counts months from January of year 0. For 31 January 2024 plus one month the total is
        // 24289, which gives year 2024 and month 24289 - 24288 + 1 = 2; the day is then cut to 29.
        int64_t const total
            = int64_t { static_cast<int>(date.year()) } * 12 + static_cast<unsigned>(date.month()) - 1 + months;
        int64_t const year = floor_div(total, 12);
        // Checked while still 64 bits wide, because a year outside the range of std::chrono::year
        // can't be held by it.
        if (year < static_cast<int>(std::chrono::year::min()) || year > static_cast<int>(std::chrono::year::max()))
            return std::nullopt;
        std::chrono::year const y { static_cast<int>(year) };
        std::chrono::month const m { static_cast<unsigned>(total - year * 12 + 1) };
        std::chrono::day const last = std::chrono::year_month_day_last { y, std::chrono::month_day_last { m } }.day();
        return daily::Date { y, m, std::min(date.day(), last) };
    }

    // The count and unit of a "P<count><unit>" offset, read strictly: no
    // locale, no white space inside, a count that fits 32 bits.
    std::optional<daily::Date> moved_by_text(daily::Date date, std::string_view text)
    {
        text = wendle_shared::utf8::trim(text);
        bool const back = text.starts_with('-');
        if (back)
            text.remove_prefix(1);
        if (!text.starts_with('P'))
            return std::nullopt;
        text.remove_prefix(1);
        // A plus sign is allowed after the P, so "P+7D" equals "P7D"; from_chars would refuse it.
        if (text.starts_with('+'))
            text.remove_prefix(1);
        // Needs at least one digit and a unit. This also keeps the size() - 1 below from wrapping
        // on an empty text, and refuses a second sign as in "P+-3D".
        if (text.size() < 2 || text.front() < '0' || text.front() > '9')
            return std::nullopt;
        uint32_t count = 0;
        std::string_view const digits = text.substr(0, text.size() - 1);
        auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        // Fails on a count above 4294967295 and on anything between the digits and the unit, as in
        // "P1 D".
        if (error != std::errc {} || end != digits.data() + digits.size())
            return std::nullopt;
        // The 64-bit sign widens the unsigned count, so "-P1W" gives -1 * 1 * 7 = -7 days instead
        // of wrapping.
        int64_t const sign = back ? -1 : 1;
        switch (text.back()) {
        case 'D':
            if (count >= LIMIT_31)
                return std::nullopt;
            return daily::add_days(date, sign * count);
        case 'W':
            if (count > MAX_WEEKS)
                return std::nullopt;
            return daily::add_days(date, sign * count * 7);
        case 'M':
            if (count >= LIMIT_31)
                return std::nullopt;
            return add_months(date, sign * count);
        case 'Y':
            // Widened before multiplying, as 32 bits could wrap and slip under the limit. The
            // largest count let through is 178956970, which makes 2147483640 months.
            if (uint64_t { count } * 12 >= LIMIT_31)
                return std::nullopt;
            return add_months(date, sign * count * 12);
        default:
            return std::nullopt;
        }
    }

    // "Work/Plans" gives "Plans"; a folder without a slash is returned whole.
    std::string last_part(std::string const& folder)
    {
        size_t const slash = folder.rfind('/');
        return slash == std::string::npos ? folder : folder.substr(slash + 1);
    }

    // Serves a single run: the output is moved out at the end and the answer counters are never
    // reset. It keeps references to the context and the answers, so both must outlive it.
    class Filler {
    public:
        Filler(Context const& context, Answers const& answers, int64_t now)
            : m_context(context)
            , m_answers(answers)
            , m_now(now)
        {
        }

        Filled run(Template const& tmpl)
        {
            // The order matters: the caret is measured from the text written so far, and the
            // counters number the tags as they are met.
            for (Part const& part : tmpl.parts)
                std::visit([this](auto const& p) { write(p); }, part);
            return { std::move(m_out), m_cursor };
        }

    private:
        void write(Literal const& literal) { m_out += literal.text; }

        void write(Field const& field) { m_out += field_value(field).value_or(field.raw); }

        void write(CallTag const& tag)
        {
            Role const found = role(tag.call);
            if (std::holds_alternative<Cursor>(found)) {
                caret();
            } else if (auto const* ask = std::get_if<Ask>(&found)) {
                // With two questions and one answer, the first takes the answer and the second its
                // default. The counter advances either way, which keeps later questions aligned.
                m_out += m_question < m_answers.answers.size() ? m_answers.answers[m_question] : ask->default_answer();
                ++m_question;
            } else if (std::holds_alternative<PluginCall>(found)) {
                // A plugin slot can be missing or empty; the raw tag then stays in the text, and
                // the slot still counts as used.
                bool const answered = m_plugin < m_answers.plugins.size() && m_answers.plugins[m_plugin].has_value();
                m_out += answered ? *m_answers.plugins[m_plugin] : tag.raw;
                ++m_plugin;
            } else if (std::holds_alternative<BuiltIn>(found)) {
                m_out += built_in(tag.call).value_or(tag.raw);
            } else {
                m_out += tag.raw;
            }
        }

        void caret()
        {
            // The first cursor wins and later ones change nothing. The position counts chars, not
            // bytes, of the output before it.
            if (!m_cursor)
                m_cursor = wendle_shared::utf8::count_chars(m_out);
        }

        // Takes an optional date so that a failed date calculation passes straight through as no
        // value, which leaves the raw tag in place.
        std::optional<std::string> date_at(std::optional<daily::Date> date, std::string_view pattern) const
        {
            if (!date)
                return std::nullopt;
            return at(*date, pattern, m_now);
        }

        std::optional<std::string> field_value(Field const& field)
        {
            std::string const& name = field.name;
            if (name == "cursor") {
                caret();
                // An empty text rather than no value, which would write the raw field into the
                // output.
                return std::string();
            }
            if (auto const* text = context_text(name))
                return *text;
            // A format given in the field is used even when it is empty, unlike in value, where an
            // empty text gives the fallback.
            auto const format
                = [&](std::string_view fallback) { return field.format ? std::string_view(*field.format) : fallback; };
            if (name == "date")
                return date_at(m_context.date, format(DATE_FORMAT));
            if (name == "time")
                return date_at(m_context.date, format(TIME_FORMAT));
            if (name == "tomorrow")
                return date_at(daily::add_days(m_context.date, 1), format(DATE_FORMAT));
            if (name == "yesterday")
                return date_at(daily::add_days(m_context.date, -1), format(DATE_FORMAT));
            return std::nullopt;
        }

        std::string const* context_text(std::string_view name) const
        {
            if (name == "title")
                return &m_context.title;
            if (name == "folder")
                return &m_context.folder;
            if (name == "path")
                return &m_context.path;
            if (name == "selection")
                return &m_context.selection;
            if (name == "clipboard")
                return &m_context.clipboard;
            return nullptr;
        }

        // Needs a call path of at least three parts: the second picks the group and the third the
        // function in it.
        std::optional<std::string> built_in(Call const& call) const
        {
            std::string const& group = call.path[1];
            std::string const& name = call.path[2];
            if (group == "date")
                return date_call(call, name);
            if (group == "file")
                return file_call(call, name);
            if (group == "system" && name == "clipboard")
                return m_context.clipboard;
            return std::nullopt;
        }

        std::optional<std::string> date_call(Call const& call, std::string_view name) const
        {
            // Stands in for a missing argument list, so the size checks below cover both cases; it
            // has to live as long as the reference to it.
            std::vector<Arg> const no_args;
            std::vector<Arg> const& args = call.args ? *call.args : no_args;
            std::string const format = value(call, DATE_FORMAT);
            if (name == "now" || name == "today") {
                std::optional<daily::Date> date = m_context.date;
                // The format is the first argument, so the offset is the second. An offset that
                // can't be read gives no date, and the tag stays raw instead of showing the
                // unmoved day.
                if (args.size() >= 2)
                    date = moved(m_context.date, args[1]);
                return date_at(date, format);
            }
            if (name == "tomorrow")
                return date_at(daily::add_days(m_context.date, 1), format);
            if (name == "yesterday")
                return date_at(daily::add_days(m_context.date, -1), format);
            if (name == "weekday")
                return date_at(weekday(args), format);
            return std::nullopt;
        }

        // The day n days after the Sunday on or before the run's date.
        std::optional<daily::Date> weekday(std::vector<Arg> const& args) const
        {
            // A missing second argument, or one that isn't a number, means 0, the Sunday itself.
            // Fractions are cut toward zero.
            double n = 0;
            if (args.size() >= 2) {
                if (auto const* number = std::get_if<double>(&args[1].value))
                    n = std::trunc(*number);
            }
            // Also refuses NaN, which no comparison lets through.
            if (!(n > -LIMIT_31 && n < LIMIT_31) || !daily::is_valid(m_context.date))
                return std::nullopt;
            // Sunday is 0 and Saturday 6. For Wednesday 15 May 2024 this is 3, so the Sunday is 12
            // May; n = 1 then gives Monday 13 May and n = -7 gives 5 May.
            auto const since_sunday = std::chrono::weekday { std::chrono::sys_days { m_context.date } }.c_encoding();
            // Converted to a signed type before negating, as the encoding is unsigned and would
            // wrap.
            auto const sunday = daily::add_days(m_context.date, -int64_t { since_sunday });
            if (!sunday)
                return std::nullopt;
            return daily::add_days(*sunday, static_cast<int64_t>(n));
        }

        std::optional<std::string> file_call(Call const& call, std::string_view name) const
        {
            if (name == "title")
                return m_context.title;
            if (name == "path")
                return m_context.path;
            if (name == "selection")
                return m_context.selection;
            if (name == "folder") {
                // Only a first argument of true gives the full folder; a missing one, false or a
                // text gives just the last part.
                bool const absolute = call.args && !call.args->empty() && call.args->front() == Arg { true };
                return absolute ? m_context.folder : last_part(m_context.folder);
            }
            // Both names write the context's date with the clock's time of day.
            if (name == "creation_date" || name == "last_modified_date")
                return date_at(m_context.date, value(call, STAMP_FORMAT));
            return std::nullopt;
        }

        Context const& m_context;
        Answers const& m_answers;
        int64_t m_now;
        std::string m_out;
        std::optional<size_t> m_cursor;
        // Questions and plugin calls are numbered apart, so one kind never shifts the answers of
        // the other.
        size_t m_question = 0;
        size_t m_plugin = 0;
    };

} // namespace

std::optional<std::string> at(daily::Date date, std::string_view pattern)
{
    return at(date, pattern, static_cast<int64_t>(time::now_secs()));
}

std::optional<std::string> at(daily::Date date, std::string_view pattern, int64_t now)
{
    std::string const strftime = daily::to_strftime(pattern);
    auto const needs = time::pattern_needs(strftime);
    // The date and time written carry no zone, so a zone item has nothing to show.
    if (!needs || needs->zone || !daily::is_valid(date))
        return std::nullopt;
    // Only the time of day is taken from the clock, the day being the caller's: 14:30:05 gives
    // 52205 seconds. If the local time can't be found, it stays at midnight.
    auto const moment = static_cast<time_t>(now);
    std::tm local {};
    int64_t second_of_day = 0;
    if (localtime_r(&moment, &local) != nullptr)
        second_of_day = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return time::format_fields(daily::fields_of(date, second_of_day), strftime);
}

std::optional<daily::Date> moved(daily::Date date, Arg const& offset)
{
    if (auto const* number = std::get_if<double>(&offset.value)) {
        if (std::isnan(*number))
            return std::nullopt;
        // Works on the size without its sign, so -2.7 becomes 2 and then -2 days. The limit is
        // tested before the cast because converting a double too large for int64_t, infinity
        // included, is undefined.
        double const magnitude = std::min(std::trunc(std::abs(*number)), 4294967295.0);
        if (magnitude >= static_cast<double>(LIMIT_31))
            return std::nullopt;
        auto const days = static_cast<int64_t>(magnitude);
        return daily::add_days(date, *number < 0 ? -days : days);
    }
    if (auto const* text = std::get_if<std::string>(&offset.value))
        return moved_by_text(date, *text);
    return std::nullopt;
}

std::string value(Call const& call, std::string_view fallback)
{
    if (call.args && !call.args->empty()) {
        // An empty text counts as not given, so a call with "" and 1 keeps the default format and
        // still moves the date by a day.
        if (auto const* text = std::get_if<std::string>(&call.args->front().value); text && !text->empty())
            return *text;
    }
    return std::string(fallback);
}

Filled Template::fill(Context const& context, Answers const& answers) const
{
    return fill(context, answers, static_cast<int64_t>(time::now_secs()));
}

Filled Template::fill(Context const& context, Answers const& answers, int64_t now) const
{
    // A new Filler each time starts the counters and the output afresh, so one template can be
    // filled repeatedly.
    return Filler(context, answers, now).run(*this);
}

} // namespace wendle_core::templates
