// Reading and writing the settings file's lines.

#include "wendle_shared/ascii.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <variant>

namespace wendle_ui::settings {

namespace {

    using wendle_shared::utf8::trim;

    /// A switch written as "zooms" (set) or "pans" (unset).
    struct WheelWords {
        // Wrapped in a type of its own because the variant picks its branch by type: a bare bool
        // member pointer would be handled as an ordinary switch and written as "true" or "false".
        bool Settings::*member;
    };

    using Field = std::variant<float Settings::*, bool Settings::*, std::string Settings::*, images::Play Settings::*,
        FormattingBar Settings::*, Motion Settings::*, Mode Settings::*, Renderer Settings::*, LogDetail Settings::*,
        WheelWords>;

    // One row ties a key to a member of the record. read_line and write_plain both walk the same
    // table, so a setting added here is read and written without further code.
    struct Plain {
        // Matched whole and with case on reading. A line under a key that no row and no branch of
        // read_special knows goes to keep_line instead of a member.
        std::string_view key;
        Field field;
    };

    // The settings every file holds one line of, in the order they are written.
    // Numbers here are clamped once all lines are read.
    Plain const PLAIN[] = {
        { "font_size", &Settings::font_size },
        { "text_font", &Settings::text_font },
        { "code_font", &Settings::code_font },
        { "code_ligatures", &Settings::code_ligatures },
        { "backdrop", &Settings::backdrop },
        { "see_through_window", &Settings::see_through_window },
        { "play_sounds", &Settings::play_sounds },
        { "scroll_speed", &Settings::scroll_speed },
        { "line_width", &Settings::line_width },
        { "rule_width", &Settings::rule_width },
        { "autosave_delay", &Settings::autosave_delay },
        { "live_preview", &Settings::live_preview },
        { "draw_math", &Settings::draw_math },
        { "math_single_dollar", &Settings::math_single_dollar },
        { "caret_blink", &Settings::caret_blink },
        { "indent_spaces", &Settings::indent_spaces },
        { "screen_reader", &Settings::screen_reader },
        { "spell_check", &Settings::spell_check },
        { "spell_language", &Settings::spell_language },
        { "animate_pictures", &Settings::animate_pictures },
        { "link_titles", &Settings::link_titles },
        { "welcome_seen", &Settings::welcome_seen },
        { "show_front_matter", &Settings::show_front_matter },
        { "plain_front_matter", &Settings::plain_front_matter },
        { "minimap", &Settings::minimap },
        { "formatting_bar", &Settings::formatting_bar },
        { "wheel", WheelWords { &Settings::wheel } },
        { "quiet_notices", &Settings::quiet_notices },
        { "show_hidden", &Settings::show_hidden },
        { "motion", &Settings::motion },
        { "mode", &Settings::mode },
        { "dark_theme", &Settings::dark_theme },
        { "light_theme", &Settings::light_theme },
        { "icon_pack", &Settings::icon_pack },
        { "link_attachments", &Settings::link_attachments },
        { "attachment_folder", &Settings::attachment_folder },
        { "webp_images", &Settings::webp_images },
        { "force_x11", &Settings::force_x11 },
        { "renderer", &Settings::renderer },
        { "timestamp_format", &Settings::timestamp_format },
        { "greeting", &Settings::greeting },
        { "daily_folder", &Settings::daily_folder },
        { "daily_template", &Settings::daily_template },
        { "weekly_folder", &Settings::weekly_folder },
        { "weekly_template", &Settings::weekly_template },
        { "monthly_folder", &Settings::monthly_folder },
        { "monthly_template", &Settings::monthly_template },
        { "templates_folder", &Settings::templates_folder },
        { "log_detail", &Settings::log_detail },
        { "developer", &Settings::developer },
        { "check_updates", &Settings::check_updates },
        { "update_channel", &Settings::update_channel },
    };

    // Stops the build when a row is added or dropped without changing this number. It counts rows
    // and does not notice a key listed twice, where read_line would stop at the first.
    static_assert(std::size(PLAIN) == 52);

    /// The surfaces of the opacity lines, in the order they are written.
    constexpr std::array<std::string_view, 7> SURFACES { "page", "sidebar", "bars", "panel", "cards", "fields",
        "code" };

    // Joins several lambdas into one callable for std::visit. Where a plain lambda and the
    // templated one both fit exactly, the plain one wins, so float, bool and string members get
    // their own branch and the enum-like types fall to the template.
    template<class... Ts> struct Overloaded : Ts... {
        using Ts::operator()...;
    };
    template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

    // None for text that is no number. Most callers then leave the setting as it was, so a damaged
    // line costs no more than itself.
    std::optional<float> number(std::string_view value)
    {
        return config::parse_float(trim(value));
    }

    // Exact lower-case words, with blanks around them allowed: " true " is read, while "True" and
    // "1" give none.
    std::optional<bool> switch_value(std::string_view value)
    {
        auto word = trim(value);
        if (word == "true")
            return true;
        if (word == "false")
            return false;
        return std::nullopt;
    }

    /// A signed 32-bit decimal: an optional sign and digits, nothing trimmed.
    std::optional<int32_t> version_number(std::string_view value)
    {
        // Checked without its sign, while `value` keeps the sign for the conversion below. Text
        // such as "+-3" fails here, as a second sign is no digit.
        auto digits = value;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // std::from_chars takes a leading minus but no plus, so "+3" has to become "3" first.
        if (!value.empty() && value.front() == '+')
            value.remove_prefix(1);
        int32_t version = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), version);
        // Catches overflow: "2147483648" is all digits but one past the largest int32_t, and gives
        // none.
        if (error != std::errc() || end != value.data() + value.size())
            return std::nullopt;
        return version;
    }

    // Stores the value through the member pointer, in the form its type calls for. Text that is no
    // number or no switch word leaves the member at its default or at what an earlier line set;
    // when a key is repeated, the last readable line wins. Strings are taken untrimmed, blanks and
    // emptiness included.
    void read_plain(Settings& settings, Field const& field, std::string_view value)
    {
        std::visit(Overloaded {
                       [&](float Settings::*member) {
                           if (auto read = number(value))
                               settings.*member = *read;
                       },
                       [&](bool Settings::*member) {
                           if (auto read = switch_value(value))
                               settings.*member = *read;
                       },
                       [&](std::string Settings::*member) { settings.*member = std::string(value); },
                       [&](WheelWords wheel) {
                           // Any word but these two leaves the setting alone.
                           auto word = trim(value);
                           if (word == "zooms")
                               settings.*wheel.member = true;
                           else if (word == "pans")
                               settings.*wheel.member = false;
                       },
                       [&]<typename T>(T Settings::*member) { Kept<T>::read(settings.*member, value); },
                   },
            field);
    }

    // The counterpart of read_plain, and the two must agree on the words used. std::visit needs
    // one return type from its branches, hence the explicit std::string around the literals.
    // Strings go through clean, since a tab or line break inside one would cut the line in the
    // wrong place.
    std::string write_value(Settings const& settings, Field const& field)
    {
        return std::visit(
            Overloaded {
                [&](float Settings::*member) { return config::format_float(settings.*member); },
                [&](bool Settings::*member) { return std::string(settings.*member ? "true" : "false"); },
                [&](std::string Settings::*member) { return clean(settings.*member); },
                [&](WheelWords wheel) { return std::string(settings.*wheel.member ? "zooms" : "pans"); },
                [&]<typename T>(T Settings::*member) { return std::string(Kept<T>::word(settings.*member)); },
            },
            field);
    }

    // Splits at commas and drops empty pieces: "a,,b," gives "a" and "b", and an empty value gives
    // an empty list. Blanks are kept, so "a, b" gives "a" and " b".
    std::vector<std::string> comma_list(std::string_view value)
    {
        std::vector<std::string> pieces;
        while (true) {
            auto comma = value.find(',');
            auto piece = value.substr(0, comma);
            if (!piece.empty())
                pieces.emplace_back(piece);
            // The last piece was taken above, as substr with npos runs to the end of the text.
            if (comma == std::string_view::npos)
                return pieces;
            value.remove_prefix(comma + 1);
        }
    }

    // Reads "800x580" as 800 by 580. Since number trims, "800 x 580" reads the same; "800" and
    // "0x580" give none.
    std::optional<Size> size_value(std::string_view value)
    {
        auto x = value.find('x');
        if (x == std::string_view::npos)
            return std::nullopt;
        auto width = number(value.substr(0, x));
        auto height = number(value.substr(x + 1));
        if (!width || !height || *width <= 0 || *height <= 0)
            return std::nullopt;
        return Size { *width, *height };
    }

    /// One line cut into its first three fields; a missing field is none.
    struct Line {
        // The three fields are views into the text handed to cut, so a Line must not outlive that
        // text.
        std::string_view key;
        // None and empty differ: "greeting" without a tab has no value and is skipped by
        // read_line, while "greeting" with a tab and nothing after it sets an empty string.
        std::optional<std::string_view> value;
        std::optional<std::string_view> third;
    };

    // Text after a third tab is dropped: of a line with the fields "open_with", "a", "b" and "c",
    // the last is not seen. A plain setting uses the second field alone.
    Line cut(std::string_view line)
    {
        Line cut_line;
        auto tab = line.find('\t');
        // Without a tab this is npos, and substr then takes the whole line as the key.
        cut_line.key = line.substr(0, tab);
        if (tab == std::string_view::npos)
            return cut_line;
        auto rest = line.substr(tab + 1);
        tab = rest.find('\t');
        cut_line.value = rest.substr(0, tab);
        if (tab == std::string_view::npos)
            return cut_line;
        rest.remove_prefix(tab + 1);
        cut_line.third = rest.substr(0, rest.find('\t'));
        return cut_line;
    }

    /// What reading keeps beside the record until every line is in.
    struct Reading {
        Settings settings;
        // Stays 1 when the text has no "defaults" line or an unreadable one, so migrate treats
        // such a text as the oldest.
        int32_t version = 1;
    };

    /// Applies the keys that are not plain settings; false for a key that
    /// is none of them.
    bool read_special(Reading& reading, Line const& line)
    {
        auto& settings = reading.settings;
        auto key = line.key;
        // Needs a value to be there; read_line turns lines without one away before calling.
        auto value = *line.value;
        if (key == "defaults") {
            // Noted for finish rather than acted on here, because the suggested properties may
            // come on a later line.
            if (auto version = version_number(value))
                reading.version = *version;
        } else if (key == "open_with") {
            // Needs both the kind and what opens it. A later line for the same kind replaces the
            // earlier one.
            if (!value.empty() && line.third && !line.third->empty())
                settings.open_with.insert_or_assign(std::string(value), std::string(*line.third));
        } else if (key == "backdrop_opacity") {
            // Clamped on the spot, unlike the numbers of PLAIN: "0.1" becomes 0.3 and "1.5"
            // becomes 1.
            if (auto read = number(value))
                settings.backdrop_opacity = std::clamp(*read, 0.3f, 1.0f);
        } else if (key.starts_with("opacity_")
            && std::find(SURFACES.begin(), SURFACES.end(), key.substr(8)) != SURFACES.end()) {
            // Dropping the 8 characters of "opacity_" leaves the surface, so "opacity_page" sets
            // "page". A surface not in SURFACES fails the test above and its line ends up in
            // keep_line. The parsed number is passed on as an optional, none included.
            settings.opacity.set(key.substr(8), number(value));
        } else if (key == "window_opacity") {
            // Another key for the page's opacity; to_text writes the value as "opacity_page". If
            // both lines are present, the later one counts.
            settings.opacity.set("page", number(value));
        } else if (key == "sound_volume") {
            if (auto read = number(value))
                settings.sound_volume = std::clamp(*read, 0.0f, 1.0f);
        } else if (key == "indent_width") {
            // Out of range means ignored here, not clamped: "8.4" rounds to 8 and is taken, while
            // "12" and "0.4" leave the width as it was.
            if (auto read = number(value); read && std::round(*read) >= 1 && std::round(*read) <= 8)
                settings.indent_width = std::round(*read);
        } else if (key == "decode_threads") {
            // Stored raw; finish rounds and clamps it.
            if (auto read = number(value))
                settings.decode_threads = *read;
        } else if (key == "suggested_properties") {
            settings.suggested_properties = schema::parse_specs(value);
        } else if (key == "daily_format" || key == "weekly_format" || key == "monthly_format") {
            auto& format = key == "daily_format" ? settings.daily_format
                : key == "weekly_format"         ? settings.weekly_format
                                                 : settings.monthly_format;
            // A blank format is passed over, so the default or an earlier line stands. Otherwise
            // the text is kept with its blanks.
            if (!trim(value).empty())
                format = std::string(value);
        } else if (key == "daily_pattern") {
            // Sets two settings at once: the folder is emptied and the value becomes the format.
            // Line order matters, as a "daily_folder" line further down fills the folder again.
            // to_text writes the result under those two keys.
            settings.daily_folder.clear();
            settings.daily_format = std::string(value);
        } else if (key == "pinned_panels") {
            settings.pinned_panels = comma_list(value);
        } else if (key == "settings_size") {
            // Assigned even when it can't be read, so a bad line clears a size set by an earlier
            // one.
            settings.settings_size = size_value(value);
        } else if (key == "bind") {
            settings.keymap.apply_line(value, line.third.value_or(std::string_view()));
        } else if (key != "plugin") {
            // Tells read_line to keep the line. A "plugin" line doesn't get here: it counts as
            // known though nothing is read from it, so it is not written back.
            return false;
        }
        return true;
    }

    // Holds on to a line with an unknown key so that to_text can write it back unchanged. The
    // first line of a key is the one kept, the reverse of the known settings, where a later line
    // replaces the earlier.
    void keep_line(Settings& settings, std::string_view key, std::string_view whole)
    {
        // A line that starts with a tab has no key to keep it under.
        if (key.empty())
            return;
        for (auto const& kept : settings.kept_lines) {
            if (std::string_view(kept).substr(0, kept.find('\t')) == key)
                return;
        }
        settings.kept_lines.emplace_back(whole);
    }

    void read_line(Reading& reading, std::string_view whole)
    {
        auto line = cut(whole);
        // Drops lines without a tab, blank ones among them, before they could be kept as unknown.
        if (!line.value)
            return;
        for (auto const& plain : PLAIN) {
            if (plain.key == line.key) {
                read_plain(reading.settings, plain.field, *line.value);
                return;
            }
        }
        // Tried after the table, so a key listed in PLAIN never reaches these branches.
        if (!read_special(reading, line))
            keep_line(reading.settings, line.key, whole);
    }

    // Ignores case, so a property called "Title" stops migrate from adding a second "title".
    bool names(std::vector<schema::PropertySpec> const& specs, std::string_view name)
    {
        return std::any_of(specs.begin(), specs.end(), [&](schema::PropertySpec const& spec) {
            return wendle_shared::ascii::equals_ignoring_case(spec.name, name);
        });
    }

    /// Brings the suggested properties of an older file up to what later
    /// versions added by default.
    void migrate(std::vector<schema::PropertySpec>& specs, int32_t version)
    {
        // Works on the version alone: a version 1 list of "status" and "color" becomes "title",
        // "status", "color", "icon"; version 2 can gain just the icon; from version 3 on, a
        // property taken out of the list stays out.
        if (version <= 1 && !names(specs, "title"))
            specs.insert(specs.begin(), schema::PropertySpec("title", "text"));
        if (version < 3 && !names(specs, "icon")) {
            // Searched after the insertion above, which would make an earlier iterator invalid.
            auto color = std::find_if(specs.begin(), specs.end(), [](schema::PropertySpec const& spec) {
                return wendle_shared::ascii::equals_ignoring_case(spec.name, "color");
            });
            // Right after "color", or at the end if there is none; stepping past end() is not
            // allowed, hence the two cases.
            specs.insert(color == specs.end() ? color : color + 1, schema::PropertySpec("icon", "icon"));
        }
    }

    // Runs once the last line is in, because the version and the list that migrate needs may come
    // in either order. The clamps apply to values no line touched as well.
    void finish(Reading& reading)
    {
        auto& settings = reading.settings;
        settings.line_width = std::clamp(settings.line_width, 520.0f, 1200.0f);
        settings.rule_width = std::clamp(settings.rule_width, 1.0f, 6.0f);
        settings.font_size = std::clamp(settings.font_size, 12.0f, 24.0f);
        settings.autosave_delay = std::clamp(settings.autosave_delay, 1.0f, 30.0f);
        settings.scroll_speed = std::clamp(settings.scroll_speed, 0.25f, 3.0f);
        // Rounded before clamping, so the result is a whole number from 1 to 8: "2.6" gives 3 and
        // "0.2" gives 1.
        settings.decode_threads = std::clamp(std::round(settings.decode_threads), 1.0f, 8.0f);
        migrate(settings.suggested_properties, reading.version);
    }

    // Puts the separator between pieces, not after the last; an empty list gives empty text, which
    // comma_list reads back as an empty list.
    std::string joined(std::vector<std::string> const& pieces, std::string_view separator)
    {
        std::string text;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                text += separator;
            text += pieces[i];
        }
        return text;
    }

    // Adds neither cleaning nor a line end: free text must go through clean before it comes here,
    // and to_text ends the lines.
    std::string line_of(std::string_view key, std::string_view value)
    {
        std::string line(key);
        line += '\t';
        line += value;
        return line;
    }

} // namespace

// Makes text fit for one field of a line by turning tabs and line breaks into spaces, one for one,
// so the length stays the same. Going byte by byte is fine for UTF-8, whose multi-byte characters
// never contain these values.
std::string clean(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

Settings Settings::parse(std::string_view text)
{
    Reading reading;
    // Set before the lines are read: a text without a "welcome_seen" line counts as seen, and a
    // line that says "false" still wins.
    reading.settings.welcome_seen = true;
    config::for_each_line(text, config::TrailingCr::All, [&](std::string_view line) { read_line(reading, line); });
    finish(reading);
    // A member of a local is not moved by itself on return; without std::move the whole record
    // would be copied.
    return std::move(reading.settings);
}

void Settings::write_plain(std::vector<std::string>& lines) const
{
    for (auto const& plain : PLAIN)
        lines.push_back(line_of(plain.key, write_value(*this, plain.field)));
}

// Gathers the lines first and joins them at the end, ending each with a line break. Fields of free
// text are cleaned one at a time, so that the tabs between them stay the only ones.
std::string Settings::to_text() const
{
    std::vector<std::string> lines;
    // Writes the current format's number, not the one that was read, because parse has already
    // brought the record up to date.
    lines.push_back(line_of("defaults", std::to_string(FORMAT_VERSION)));
    write_plain(lines);
    for (auto const& [kind, where] : open_with)
        lines.push_back("open_with\t" + clean(kind) + "\t" + clean(where));
    lines.push_back(line_of("backdrop_opacity", config::format_float(backdrop_opacity)));
    for (auto surface : SURFACES) {
        // A surface without a value gets no line, so it is still unset when the text is read
        // again.
        if (auto value = opacity.get(surface))
            lines.push_back("opacity_" + std::string(surface) + "\t" + config::format_float(*value));
    }
    lines.push_back(line_of("sound_volume", config::format_float(sound_volume)));
    lines.push_back(line_of("indent_width", config::format_float(indent_width)));
    lines.push_back(line_of("decode_threads", config::format_float(decode_threads)));
    lines.push_back(line_of("suggested_properties", clean(schema::format_specs(suggested_properties))));
    lines.push_back(line_of("daily_format", clean(daily_format)));
    lines.push_back(line_of("weekly_format", clean(weekly_format)));
    lines.push_back(line_of("monthly_format", clean(monthly_format)));
    lines.push_back(line_of("pinned_panels", clean(joined(pinned_panels, ","))));
    if (settings_size) {
        lines.push_back(line_of("settings_size",
            config::format_float(settings_size->width) + "x" + config::format_float(settings_size->height)));
    }
    for (auto& line : keymap.to_lines())
        lines.push_back(std::move(line));
    // Written last, in the order they were read, and without cleaning: each came in as a single
    // line.
    for (auto const& kept : kept_lines)
        lines.push_back(kept);

    std::string text;
    for (auto const& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace wendle_ui::settings
