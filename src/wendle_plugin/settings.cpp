/*
 * Turns raw setting entries into checked specs, and judges values against those specs. An entry
 * passes through its key, label, type and extra keys, then its options, its kind and finally its
 * default; the first problem found ends that entry. Defaults and later values go through the same
 * fitting step, which also brings a value into its kept form. Nothing is shared between calls, and
 * refusals come back as messages meant to be read by people.
 */
#include "wendle_plugin/settings.hpp"

#include "wendle_plugin/paths.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace wendle_plugin::settings {

using store::Value;
using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // Both the default and the ceiling for a text's max_length.
    constexpr std::uint64_t MAX_TEXT_LENGTH = 10000;
    // A ceiling only; a list that doesn't give max_items gets 100.
    constexpr std::uint64_t MAX_LIST_ITEMS = 1000;
    constexpr std::size_t MAX_SEGMENTS = 5;
    // Counted in characters, not bytes, so accented text isn't cut short.
    constexpr std::size_t MAX_ITEM_CHARS = 200;

    // A float cast to an integer it doesn't fit in is undefined, so the
    // ends are taken by hand.
    std::int64_t saturated(double x)
    {
        // Exact as a double. The largest int64, 2^63 - 1, isn't: it would round up to this very
        // number, so the test below has to be >= against 2^63.
        constexpr double LIMIT = 9223372036854775808.0; // 2^63
        if (std::isnan(x))
            return 0;
        x = std::trunc(x);
        if (x >= LIMIT)
            return std::numeric_limits<std::int64_t>::max();
        // Strictly below, because -2^63 itself fits. In between, the fraction is dropped: -2.7
        // gives -2.
        if (x < -LIMIT)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(x);
    }

    // Whole and real numbers meet here as doubles. A bool is no number, so true is not taken for
    // 1.
    std::optional<double> number_of(Value const& value)
    {
        if (auto const* whole = std::get_if<std::int64_t>(&value.value))
            return static_cast<double>(*whole);
        if (auto const* real = std::get_if<double>(&value.value))
            return *real;
        return std::nullopt;
    }

    bool is_scalar(Value const& value)
    {
        return !std::holds_alternative<Value::List>(value.value) && !std::holds_alternative<Value::Table>(value.value);
    }

    // The text an option without a label of its own is shown by.
    std::string label_of(Value const& value)
    {
        if (auto const* flag = std::get_if<bool>(&value.value))
            return *flag ? "Yes" : "No";
        if (auto const* whole = std::get_if<std::int64_t>(&value.value))
            return std::to_string(*whole);
        if (auto const* real = std::get_if<double>(&value.value))
            return decimal(*real);
        if (auto const* text = std::get_if<std::string>(&value.value))
            return *text;
        // Reached by neither a bool, a number nor a text; choices_of has refused lists and tables
        // before it asks for a label.
        return {};
    }

    std::string labels(std::vector<Choice> const& choices)
    {
        std::string out;
        for (Choice const& choice : choices) {
            if (!out.empty())
                out += ", ";
            out += choice.label;
        }
        return out;
    }

    // What fits the kind, as its refusal tells it.
    std::string fits(SettingKind const& kind)
    {
        // The last branch takes whatever the others don't name, which is meant for a folder. A new
        // kind needs a branch of its own above it, or its refusals will talk about folders.
        return std::visit(
            [](auto const& k) -> std::string {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, SettingKind::Switch>) {
                    return "on or off (true or false)";
                } else if constexpr (std::is_same_v<K, SettingKind::Number>) {
                    // For a whole number from 1 to 10 this reads "a whole number from 1 to 10",
                    // since decimal() writes 10.0 without a fraction.
                    return std::string(k.integer ? "a whole number" : "a number") + " from " + decimal(k.min) + " to "
                        + decimal(k.max);
                } else if constexpr (std::is_same_v<K, SettingKind::Text>) {
                    return std::string(k.multiline ? "text" : "one line of text") + ", up to "
                        + std::to_string(k.max_length) + " characters";
                } else if constexpr (std::is_same_v<K, SettingKind::Choice>) {
                    return "one of: " + labels(k.choices);
                } else if constexpr (std::is_same_v<K, SettingKind::Multichoice>) {
                    return std::to_string(k.min_selected) + " to " + std::to_string(k.max_selected)
                        + " of: " + labels(k.choices);
                } else if constexpr (std::is_same_v<K, SettingKind::List>) {
                    return "up to " + std::to_string(k.max_items) + " lines of text";
                } else if constexpr (std::is_same_v<K, SettingKind::Color>) {
                    return k.alpha ? "a color like #88c0d0 or #88c0d080" : "a color like #88c0d0";
                } else if constexpr (std::is_same_v<K, SettingKind::Note>) {
                    return "a note's path in the vault";
                } else {
                    return "a folder's path in the vault";
                }
            },
            kind.kind);
    }

    // The pointer leads into `choices` and lasts as long as that vector is left unchanged.
    Choice const* matching(std::vector<Choice> const& choices, Value const& value)
    {
        auto const found = std::find_if(
            choices.begin(), choices.end(), [&](Choice const& choice) { return same(choice.value, value); });
        return found == choices.end() ? nullptr : &*found;
    }

    // Trimming serves the blank test alone: "  " is refused, while " a " passes and keeps its
    // spaces.
    bool is_list_item(Value const& item)
    {
        auto const* text = std::get_if<std::string>(&item.value);
        return text && !wendle_shared::utf8::trim(*text).empty()
            && wendle_shared::utf8::count_chars(*text) <= MAX_ITEM_CHARS && text->find('\n') == std::string::npos;
    }

    // The kept value, or none when the value doesn't fit.
    std::optional<Value> kept(SettingKind const& kind, Value const& value)
    {
        // Null when the value is of another type, so the branches below test these before using
        // them.
        auto const* text = std::get_if<std::string>(&value.value);
        auto const* list = std::get_if<Value::List>(&value.value);
        if (kind.as<SettingKind::Switch>()) {
            if (std::holds_alternative<bool>(value.value))
                return value;
        } else if (auto const* number = kind.as<SettingKind::Number>()) {
            std::optional<double> const x = number_of(value);
            // Both ends belong to the range. The step isn't looked at: with min 0, max 10 and step
            // 5, a 7 passes.
            if (!x || !std::isfinite(*x) || *x < number->min || *x > number->max)
                return std::nullopt;
            // A real-number setting keeps a whole value as the whole number it came as.
            if (!number->integer)
                return value;
            if (*x != std::trunc(*x))
                return std::nullopt;
            // Stored as an integer whichever way it was written: 3.0 becomes 3, while 3.5 was
            // refused above.
            return Value(saturated(*x));
        } else if (auto const* of_text = kind.as<SettingKind::Text>()) {
            if (text && wendle_shared::utf8::count_chars(*text) <= of_text->max_length
                && (of_text->multiline || text->find('\n') == std::string::npos))
                return value;
        } else if (auto const* choice = kind.as<SettingKind::Choice>()) {
            if (Choice const* found = matching(choice->choices, value))
                return found->value;
        } else if (auto const* multi = kind.as<SettingKind::Multichoice>()) {
            // The bounds count elements as given. Repeats are refused further down, so the count
            // is also the number of different options picked.
            if (!list || list->size() < multi->min_selected || list->size() > multi->max_selected)
                return std::nullopt;
            Value::List picked;
            for (Value const& element : *list) {
                Choice const* found = matching(multi->choices, element);
                if (!found)
                    return std::nullopt;
                // Compared after matching, so [1, 1.0] picks one option twice and is refused. The
                // order of the picks is kept.
                if (std::any_of(picked.begin(), picked.end(),
                        [&](Value const& earlier) { return same(earlier, found->value); }))
                    return std::nullopt;
                picked.push_back(found->value);
            }
            return Value(std::move(picked));
        } else if (auto const* of_list = kind.as<SettingKind::List>()) {
            if (list && list->size() <= of_list->max_items && std::all_of(list->begin(), list->end(), is_list_item))
                return value;
        } else if (auto const* color = kind.as<SettingKind::Color>()) {
            if (!text || !text->starts_with('#'))
                return std::nullopt;
            // Lengths include the #: 4 is #rgb, 7 is #rrggbb, and 9 adds two digits of alpha,
            // which passes only where the kind allows it.
            if (text->size() != 4 && text->size() != 7 && !(color->alpha && text->size() == 9))
                return std::nullopt;
            if (!wendle_shared::color::parse_hex(std::string_view(*text).substr(1)))
                return std::nullopt;
            // Lowercased so that one spelling is stored: "#88C0D0" is kept as "#88c0d0".
            return Value(wendle_shared::ascii::lower(*text));
        } else if (text && (text->empty() || inside(*text))) {
            // A note or a folder: nothing chosen, or a place inside the vault.
            return value;
        }
        // Branches that found no fit without returning end up here.
        return std::nullopt;
    }

    // One row of the table below. Rows with fewer than six keys are padded with empty views, which
    // match none of the names extras() gives.
    struct Taken {
        std::string_view kind;
        std::array<std::string_view, 6> keys;
    };

    // The kind-specific keys each kind takes; the rest are refused.
    constexpr std::array<Taken, 6> TAKEN { {
        { "number", { "min", "max", "step", "integer", "unit", "style" } },
        { "text", { "placeholder", "multiline", "max_length", "secret" } },
        { "choice", { "options", "style" } },
        { "multichoice", { "options", "min_selected", "max_selected" } },
        { "list", { "placeholder", "max_items", "suggest" } },
        { "color", { "alpha" } },
    } };

    bool takes(std::string_view kind, std::string_view key)
    {
        for (Taken const& taken : TAKEN) {
            if (taken.kind == kind)
                return std::find(taken.keys.begin(), taken.keys.end(), key) != taken.keys.end();
        }
        // A switch, a note and a folder have no row, so they take no extra keys at all.
        return false;
    }

    // Reads options written either as a bare value or as a table with a value, label and
    // description, and gives each a label to show. The first bad option refuses the whole list.
    Result<std::vector<Choice>> choices_of(std::vector<RawOption> const& options)
    {
        std::vector<Choice> choices;
        for (RawOption const& option : options) {
            RawChoice const* table = std::get_if<RawChoice>(&option.option);
            // Both arms refer to a Value inside the option, so nothing is copied until the choice
            // is pushed.
            Value const& value = table ? table->value : std::get<Value>(option.option);
            if (!is_scalar(value))
                return fail(ErrorKind::InvalidInput, "an option's value is text, a number, or true or false");
            // Uses same(), as matching() does: options 1 and 1.0 would both answer to the same
            // value, and the second could not be picked.
            if (std::any_of(
                    choices.begin(), choices.end(), [&](Choice const& earlier) { return same(earlier.value, value); }))
                return fail(ErrorKind::InvalidInput, "two options have the same value");
            std::string label
                = table && table->label ? std::string(wendle_shared::utf8::trim(*table->label)) : std::string();
            // A label that is missing or blank falls back to the value's own text, so an option of
            // true shows as "Yes".
            if (label.empty())
                label = label_of(value);
            std::string description
                = table ? std::string(wendle_shared::utf8::trim(table->description)) : std::string();
            choices.push_back({ std::move(label), std::move(description), value });
        }
        // An empty options list stops here, which lets own_default take the first choice without
        // asking.
        if (choices.empty())
            return fail(ErrorKind::InvalidInput, "it needs at least one option");
        return choices;
    }

    // Fields the entry leaves out keep the defaults of SettingKind::Number, and the checks run on
    // the merged result. Giving only a min can therefore fail against the default max.
    Result<SettingKind> number_kind(RawSetting const& raw)
    {
        SettingKind::Number number;
        number.min = raw.min.value_or(number.min);
        number.max = raw.max.value_or(number.max);
        number.step = raw.step.value_or(number.step);
        number.integer = raw.integer.value_or(false);
        // Equal ends are refused as well: min 5 with max 5 leaves nothing to choose.
        if (!std::isfinite(number.min) || !std::isfinite(number.max) || !(number.max > number.min)
            || !std::isfinite(number.step) || !(number.step > 0.0))
            return fail(ErrorKind::InvalidInput, "min has to be below max, and step above 0");
        auto const whole = [](double x) { return x == std::trunc(x); };
        // With whole ends, the default taken from them in own_default is whole too, and loses
        // nothing when it becomes an integer.
        if (number.integer && !(whole(number.min) && whole(number.max) && whole(number.step)))
            return fail(ErrorKind::InvalidInput, "a whole number's min, max and step are whole numbers too");
        std::string const style = raw.style.value_or("stepper");
        if (style == "stepper")
            number.style = NumberStyle::Stepper;
        else if (style == "slider")
            number.style = NumberStyle::Slider;
        else if (style == "field")
            number.style = NumberStyle::Field;
        else
            return fail(ErrorKind::InvalidInput, "a number's style is stepper, slider or field, not " + curly(style));
        number.unit = raw.unit.value_or("");
        return SettingKind(std::move(number));
    }

    // Builds the kind from an entry whose type and extra keys RawSetting::check has already
    // passed. `choices` is empty exactly when the entry gave no options, because choices_of
    // refuses an empty list.
    Result<SettingKind> kind_of(RawSetting const& raw, std::vector<Choice> choices)
    {
        std::string_view const type = raw.type;
        if (type == "switch")
            return SettingKind(SettingKind::Switch {});
        if (type == "note")
            return SettingKind(SettingKind::Note {});
        if (type == "folder")
            return SettingKind(SettingKind::Folder {});
        if (type == "number")
            return number_kind(raw);
        if (type == "text") {
            // A max_length above the ceiling is lowered without a complaint: 50000 becomes 10000.
            return SettingKind(SettingKind::Text { raw.placeholder.value_or(""),
                std::min(raw.max_length.value_or(MAX_TEXT_LENGTH), MAX_TEXT_LENGTH), raw.multiline.value_or(false),
                raw.secret.value_or(false) });
        }
        if (type == "choice") {
            if (!raw.options)
                return fail(ErrorKind::InvalidInput, "a choice needs its options");
            std::string const style = raw.style.value_or("dropdown");
            if (style == "segmented") {
                if (choices.size() > MAX_SEGMENTS) {
                    return fail(ErrorKind::InvalidInput,
                        "a segmented choice has at most " + std::to_string(MAX_SEGMENTS) + " options; use a dropdown");
                }
                return SettingKind(SettingKind::Choice { std::move(choices), ChoiceStyle::Segmented });
            }
            if (style != "dropdown")
                return fail(ErrorKind::InvalidInput, "a choice's style is dropdown or segmented, not " + curly(style));
            return SettingKind(SettingKind::Choice { std::move(choices), ChoiceStyle::Dropdown });
        }
        if (type == "multichoice") {
            if (!raw.options)
                return fail(ErrorKind::InvalidInput, "a multichoice needs its options");
            // Taken before `choices` is moved into the kind below.
            std::uint64_t const count = choices.size();
            std::uint64_t const least = raw.min_selected.value_or(0);
            std::uint64_t const most = raw.max_selected.value_or(count);
            // For three options, the defaults are 0 and 3. A min of 2 with a max of 1 is refused,
            // as is a max of 0 or 4. The upper bound also lets own_default index the first
            // min_selected choices.
            if (!(least <= most && most >= 1 && most <= count)) {
                return fail(ErrorKind::InvalidInput,
                    "min_selected and max_selected have to fit its " + std::to_string(count) + " options");
            }
            return SettingKind(SettingKind::Multichoice { std::move(choices), least, most });
        }
        if (type == "list") {
            return SettingKind(SettingKind::List {
                raw.placeholder.value_or(""), std::min(raw.max_items.value_or(100), MAX_LIST_ITEMS) });
        }
        // What remains is "color": the caller has checked the type against KIND_WORDS. A new type
        // needs its own branch before this line.
        return SettingKind(SettingKind::Color { raw.alpha.value_or(false) });
    }

    // What a setting holds while nothing is stored and the entry gave no default.
    Value own_default(SettingKind const& kind)
    {
        if (kind.as<SettingKind::Switch>())
            return Value(false);
        if (auto const* number = kind.as<SettingKind::Number>()) {
            // Zero where the range holds it, else the lower end: -5 to 5 starts at 0, 1 to 10 at
            // 1, and -10 to -1 at -10.
            double const x = number->min <= 0.0 && number->max >= 0.0 ? 0.0 : number->min;
            return number->integer ? Value(saturated(x)) : Value(x);
        }
        if (auto const* choice = kind.as<SettingKind::Choice>())
            return choice->choices.front().value;
        if (auto const* multi = kind.as<SettingKind::Multichoice>()) {
            Value::List first;
            // The fewest choices that fit, taken from the front; with min_selected 0 the list is
            // empty.
            for (std::size_t i = 0; i < multi->min_selected; ++i)
                first.push_back(multi->choices[i].value);
            return Value(std::move(first));
        }
        if (kind.as<SettingKind::List>())
            return Value(Value::List {});
        if (kind.as<SettingKind::Color>())
            return Value("#808080");
        // A text, note or folder starts out empty, which kept() accepts for all three.
        return Value(std::string());
    }

} // namespace

bool is_key(std::string_view key)
{
    return !key.empty() && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    });
}

std::string decimal(double x)
{
    // Fixed notation without a precision is the shortest that reads back.
    std::array<char, 400> buffer {};
    // Fixed notation can get long: the largest double has 309 digits before the point, and the
    // smallest needs 324 places after it. The buffer of 400 holds both, so the error code isn't
    // consulted.
    auto const written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed);
    return std::string(buffer.data(), written.ptr);
}

// Equality as settings mean it: 1 and 1.0 are the same, while 1 and "1" are not.
bool same(Value const& a, Value const& b)
{
    std::optional<double> const x = number_of(a);
    std::optional<double> const y = number_of(b);
    // When just one side is a number, they differ; falling through to == is for two values that
    // are both something else.
    if (x || y)
        return x && y && *x == *y;
    return a == b;
}

std::string_view SettingKind::word() const
{
    // The position of the held alternative picks the word, so KIND_WORDS has to list the kinds in
    // the variant's order.
    return KIND_WORDS[kind.index()];
}

// Names the kind-specific keys the entry gave. Being present is what counts: alpha = false on a
// switch is still listed, and so refused. A new key has to be added here and to its kind's row in
// TAKEN, or it is either ignored or refused.
std::vector<std::string_view> RawSetting::extras() const
{
    std::vector<std::string_view> given;
    auto note = [&](bool present, std::string_view name) {
        if (present)
            given.push_back(name);
    };
    note(min.has_value(), "min");
    note(max.has_value(), "max");
    note(step.has_value(), "step");
    note(integer.has_value(), "integer");
    note(unit.has_value(), "unit");
    note(style.has_value(), "style");
    note(placeholder.has_value(), "placeholder");
    note(multiline.has_value(), "multiline");
    note(max_length.has_value(), "max_length");
    note(secret.has_value(), "secret");
    note(options.has_value(), "options");
    note(min_selected.has_value(), "min_selected");
    note(max_selected.has_value(), "max_selected");
    note(max_items.has_value(), "max_items");
    note(alpha.has_value(), "alpha");
    note(suggest.has_value(), "suggest");
    return given;
}

Result<SettingSpec> RawSetting::check() const
{
    // Puts the setting's key in front of the message, so the helpers can report a problem without
    // knowing which entry they serve.
    auto problem = [&](std::string_view message) {
        return fail(ErrorKind::InvalidInput, "setting " + curly(key) + ": " + std::string(message));
    };
    if (!is_key(key))
        return problem("its key takes letters, digits, _, - and .");
    std::string_view const trimmed_label = wendle_shared::utf8::trim(label);
    if (trimmed_label.empty())
        return problem("its label is empty");
    if (std::find(std::begin(KIND_WORDS), std::end(KIND_WORDS), type) == std::end(KIND_WORDS)) {
        return problem("there's no type " + curly(type)
            + ": switch, number, text, choice, multichoice, list, color, note or folder");
    }
    // Before the kind is built, because kind_of passes over fields its type has no use for; a min
    // on a switch would go unnoticed there.
    for (std::string_view extra : extras()) {
        if (!takes(type, extra))
            return problem(curly(extra) + " doesn't go with a " + type);
    }
    std::vector<Choice> choices;
    if (options) {
        Result<std::vector<Choice>> read = choices_of(*options);
        if (!read)
            return problem(read.error().message());
        choices = std::move(*read);
    }
    Result<SettingKind> kind = kind_of(*this, std::move(choices));
    if (!kind)
        return problem(kind.error().message());
    SettingSpec spec { key, std::string(trimmed_label), std::string(wendle_shared::utf8::trim(description)),
        std::string(wendle_shared::utf8::trim(group)), visible_if, std::move(*kind), {}, suggest.value_or(false) };
    // Set once the kind is in the spec, as the default depends on its range or choices. It stands
    // when the entry gives none.
    spec.default_value = own_default(spec.kind);
    if (default_value) {
        // The default goes through the check that later values meet, so it is stored in kept form:
        // "#FFF" becomes "#fff". One that doesn't fit refuses the entry rather than falling back
        // to the kind's own.
        Result<Value> fitted = spec.check(*default_value);
        if (!fitted)
            return problem("its default doesn't fit: " + fitted.error().message());
        spec.default_value = std::move(*fitted);
    }
    return spec;
}

Result<Value> SettingSpec::check(Value const& value) const
{
    if (std::optional<Value> fitted = kept(kind, value))
        return std::move(*fitted);
    // Tells what would fit and leaves out what was given, so a refused secret text doesn't end up
    // in the message.
    return fail(ErrorKind::InvalidInput, curly(key) + " takes " + fits(kind));
}

// Collects rather than stops: a refused entry adds one problem and is left out, and the others
// still come through in their order.
Checked check_all(std::span<RawSetting const> entries)
{
    Checked checked;
    for (RawSetting const& entry : entries) {
        Result<SettingSpec> spec = entry.check();
        if (!spec) {
            checked.problems.push_back(spec.error().message());
            continue;
        }
        // The first good entry with a key wins. An earlier one that failed its own check isn't in
        // `specs`, so it doesn't block a later one of the same key.
        bool const repeated = std::any_of(checked.specs.begin(), checked.specs.end(),
            [&](SettingSpec const& earlier) { return earlier.key == spec->key; });
        if (repeated) {
            checked.problems.push_back("there are two settings called " + curly(spec->key));
            continue;
        }
        checked.specs.push_back(std::move(*spec));
    }
    // A second pass, once the specs are complete, so visible_if can name a switch that is declared
    // further down.
    for (SettingSpec const& spec : checked.specs) {
        if (!spec.visible_if)
            continue;
        std::string const& named = *spec.visible_if;
        bool const switch_of_its_own = named != spec.key
            && std::any_of(checked.specs.begin(), checked.specs.end(),
                [&](SettingSpec const& other) { return other.key == named && other.kind.as<SettingKind::Switch>(); });
        // Naming itself, a setting of another kind, or a switch refused above all end here. The
        // setting stays in `specs`, with the problem noted beside it.
        if (!switch_of_its_own) {
            checked.problems.push_back("setting " + curly(spec.key) + ": visible_if names " + curly(named)
                + ", which isn't one of its switches");
        }
    }
    return checked;
}

} // namespace wendle_plugin::settings
