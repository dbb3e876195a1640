/*
 * Checks the two steps between a plugin's manifest and a usable setting. RawSetting::check turns a
 * loosely filled entry into a SettingSpec or names the first rule it breaks, and
 * SettingSpec::check turns a given value into the form that is kept or refuses it. check_all runs
 * the first step over a plugin's entries and adds the rules that need them together: repeated keys
 * and what visible_if names. Many of the tests are tables of cases compared with exact messages,
 * so a change of wording or of the order of the rules shows up here.
 */
#include "wendle_plugin/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace settings_tests {

using namespace wendle_plugin::settings;
using wendle_plugin::store::Value;
using Problems = std::vector<std::string>;

// The messages put names in the curly quotes U+201C and U+201D, not in plain ones.
std::string curly(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// Value keeps integers and floats apart, so the 64-bit type is spelled out where a case is about
// an integer.
Value integer(std::int64_t n)
{
    return Value(n);
}

Value list(std::vector<Value> items)
{
    return Value(Value::List(std::move(items)));
}

// The least that passes for a type without required fields: a key, a type and a label. A choice or
// multichoice also needs options, so such an entry fails as it comes from here.
RawSetting entry(std::string type, std::string key = "k")
{
    RawSetting raw;
    raw.key = std::move(key);
    raw.type = std::move(type);
    raw.label = "Label";
    return raw;
}

// Each value becomes a bare option, without the label and description that a RawChoice carries, so
// its label is derived from the value.
std::vector<RawOption> options(std::vector<Value> values)
{
    std::vector<RawOption> out;
    for (Value& value : values)
        out.push_back({ std::move(value) });
    return out;
}

// A gtest ASSERT needs a function returning void, so this one records the failure and returns an
// empty spec. The caller can go on without reading a result that isn't there.
SettingSpec checked(RawSetting const& raw)
{
    auto spec = raw.check();
    EXPECT_TRUE(spec) << (spec ? "" : spec.error().message());
    return spec ? std::move(*spec) : SettingSpec {};
}

// The counterpart of checked, for entries that must fail. An unexpected success gives an empty
// string, which then differs from the expected problem too.
std::string problem_of(RawSetting const& raw)
{
    auto spec = raw.check();
    EXPECT_FALSE(spec) << raw.key;
    return spec ? std::string() : spec.error().message();
}

TEST(PluginSettingEntries, FirstFailingRuleIsTheProblem)
{
    auto problem = [](std::string_view key, std::string_view message) {
        return "setting " + curly(key) + ": " + std::string(message);
    };
    std::string const key_rule = "its key takes letters, digits, _, - and .";
    struct Case {
        RawSetting raw;
        std::string problem;
    };
    // Takes the entry by value, changes the copy and hands it back, so that each case below stays
    // a single expression.
    auto with = [](RawSetting raw, auto change) {
        change(raw);
        return raw;
    };
    // One character over the longest key; the 128 that still pass are checked at the end of the
    // test.
    std::string const long_key(129, 'k');
    std::vector<Case> const cases {
        { entry("switch", long_key), problem(long_key, key_rule) },
        { entry("switch", ""), problem("", key_rule) },
        { entry("switch", "a b"), problem("a b", key_rule) },
        { entry("switch", "caf\u00e9"), problem("caf\u00e9", key_rule) },
        // The key comes before everything else.
        { with(entry("Switch", "a b"), [](RawSetting& r) { r.label = " "; }), problem("a b", key_rule) },
        { with(entry("switch"), [](RawSetting& r) { r.label = " \t"; }), problem("k", "its label is empty") },
        { entry("Switch"),
            problem("k",
                "there's no type \u201cSwitch\u201d: switch, number, text, choice, multichoice, list, color, note or "
                "folder") },
        { with(entry("switch"), [](RawSetting& r) { r.min = 1.0; }),
            problem("k", "\u201cmin\u201d doesn't go with a switch") },
        // Of several, the earlier in the fixed order; presence counts, not the value.
        { with(entry("switch"),
              [](RawSetting& r) {
                  r.unit = "px";
                  r.min = 1.0;
              }),
            problem("k", "\u201cmin\u201d doesn't go with a switch") },
        { with(entry("switch"), [](RawSetting& r) { r.options = std::vector<RawOption> {}; }),
            problem("k", "\u201coptions\u201d doesn't go with a switch") },
        { with(entry("text"), [](RawSetting& r) { r.integer = false; }),
            problem("k", "\u201cinteger\u201d doesn't go with a text") },
        { with(entry("list"), [](RawSetting& r) { r.max_length = 5; }),
            problem("k", "\u201cmax_length\u201d doesn't go with a list") },
        { with(entry("choice"),
              [](RawSetting& r) {
                  // An integer and a float of equal worth count as the same value, as same() has
                  // it, so 1 and 1.0 can't both be options.
                  r.options = options({ integer(1), Value(1.0) });
              }),
            problem("k", "two options have the same value") },
        { with(entry("choice"), [](RawSetting& r) { r.options = options({ list({}) }); }),
            problem("k", "an option's value is text, a number, or true or false") },
        { with(entry("choice"), [](RawSetting& r) { r.options = std::vector<RawOption> {}; }),
            problem("k", "it needs at least one option") },
        { entry("choice"), problem("k", "a choice needs its options") },
        { entry("multichoice"), problem("k", "a multichoice needs its options") },
        { with(entry("choice"),
              [](RawSetting& r) {
                  r.options = options({ "a", "b", "c", "d", "e", "f" });
                  // Six options are one too many for this style; the limit is for segmented alone.
                  r.style = "segmented";
              }),
            problem("k", "a segmented choice has at most 5 options; use a dropdown") },
        { with(entry("choice"),
              [](RawSetting& r) {
                  r.options = options({ "a" });
                  // Style names are matched with their case, so "Dropdown" is as unknown as any
                  // other word.
                  r.style = "Dropdown";
              }),
            problem("k", "a choice's style is dropdown or segmented, not \u201cDropdown\u201d") },
        { with(entry("number"), [](RawSetting& r) { r.style = "knob"; }),
            problem("k", "a number's style is stepper, slider or field, not \u201cknob\u201d") },
        { with(entry("multichoice"),
              [](RawSetting& r) {
                  // Three ways not to fit three options: a maximum of 0, a minimum of 3 above a
                  // maximum of 2, and a maximum of 4 that is more than there are.
                  r.options = options({ "a", "b", "c" });
                  r.max_selected = 0;
              }),
            problem("k", "min_selected and max_selected have to fit its 3 options") },
        { with(entry("multichoice"),
              [](RawSetting& r) {
                  r.options = options({ "a", "b", "c" });
                  r.min_selected = 3;
                  r.max_selected = 2;
              }),
            problem("k", "min_selected and max_selected have to fit its 3 options") },
        { with(entry("multichoice"),
              [](RawSetting& r) {
                  r.options = options({ "a", "b", "c" });
                  r.max_selected = 4;
              }),
            problem("k", "min_selected and max_selected have to fit its 3 options") },
        { with(entry("color"), [](RawSetting& r) { r.default_value = Value("#88c0d080"); }),
            problem("k", "its default doesn't fit: \u201ck\u201d takes a color like #88c0d0") },
        { with(entry("switch"),
              [](RawSetting& r) {
                  // A table is neither true nor false. What follows "doesn't fit" is the same text
                  // a value given to the switch would be refused with.
                  r.default_value = Value(Value::Table { { "$__toml_private_datetime", Value("1979-05-27") } });
              }),
            problem("k", "its default doesn't fit: \u201ck\u201d takes on or off (true or false)") },
    };
    for (Case const& c : cases)
        EXPECT_EQ(problem_of(c.raw), c.problem);

    // The edges that pass: a key of exactly 128 characters, and one that uses each sort of allowed
    // character.
    std::string const longest(128, 'k');
    EXPECT_EQ(checked(entry("switch", longest)).key, longest);
    EXPECT_EQ(checked(entry("switch", "Az09_-.")).key, "Az09_-.");
}

TEST(PluginSettingEntries, NumberBounds)
{
    std::string const bounds = "setting \u201ck\u201d: min has to be below max, and step above 0";
    // Applies when integer is on: a step or a min of 0.5 is refused then, while the same step
    // passes for a number that may have fractions.
    std::string const whole = "setting \u201ck\u201d: a whole number's min, max and step are whole numbers too";
    // Infinity and NaN get the same message as a reversed range. NaN compares false with every
    // number, so a check written as min >= max would let it through.
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        // An unset bound means that the entry leaves the field out. Without a problem, fallback is
        // the default the check picks when the entry gives none.
        std::optional<double> min, max, step;
        bool integer;
        std::optional<std::string> problem;
        Value fallback;
    };
    // The picked default is 0 when the range holds it and otherwise the min, not the bound nearest
    // to 0: -20 to -10 gives -20, and 10 to 20 gives 10. With integer on it is an integer.
    std::vector<Case> const cases {
        { {}, {}, {}, false, {}, Value(0.0) },
        { {}, {}, {}, true, {}, integer(0) },
        { 10.0, 20.0, {}, false, {}, Value(10.0) },
        { -20.0, -10.0, {}, false, {}, Value(-20.0) },
        { -20.0, -10.0, {}, true, {}, integer(-20) },
        // A float beyond the integers saturates rather than overflowing.
        { -1e300, -1e299, {}, true, {}, integer(std::numeric_limits<std::int64_t>::min()) },
        { -1e300, 0.0, {}, true, {}, integer(0) },
        { 5.0, 5.0, {}, false, bounds, {} },
        { {}, {}, 0.0, false, bounds, {} },
        { {}, {}, -1.0, false, bounds, {} },
        { {}, inf, {}, false, bounds, {} },
        { std::nan(""), {}, {}, false, bounds, {} },
        { {}, {}, 0.5, true, whole, {} },
        { 0.5, {}, {}, true, whole, {} },
        { {}, {}, 0.5, false, {}, Value(0.0) },
    };
    for (Case const& c : cases) {
        RawSetting raw = entry("number");
        raw.min = c.min;
        raw.max = c.max;
        raw.step = c.step;
        // Set in each case, even to false. That is fine for a number, whereas on a text the mere
        // presence of the field is refused.
        raw.integer = c.integer;
        auto spec = raw.check();
        // Labels a failure with the case's min, an unset one showing as 0, until this turn of the
        // loop ends.
        SCOPED_TRACE(c.min.value_or(0.0));
        if (c.problem) {
            ASSERT_FALSE(spec);
            EXPECT_EQ(spec.error().message(), *c.problem);
            continue;
        }
        ASSERT_TRUE(spec) << spec.error().message();
        EXPECT_EQ(spec->default_value, c.fallback);
    }
    // Copied and not bound by reference, because the spec it comes from is a temporary that is
    // gone after this statement. The next line pins what omitted fields become: 0 to 1000000 in
    // steps of 1, as a stepper.
    SettingKind::Number const omitted = *checked(entry("number")).kind.as<SettingKind::Number>();
    EXPECT_EQ(omitted, (SettingKind::Number { "", 0.0, 1000000.0, 1.0, false, NumberStyle::Stepper }));
}

TEST(PluginSettingEntries, KindsTakeTheirFieldsAndDefaults)
{
    RawSetting text = entry("text");
    // Above the highest limit, so it is lowered to 10000 rather than refused.
    text.max_length = 50000;
    text.secret = true;
    text.placeholder = "Token";
    // The trailing U+00A0 is a no-break space. Trimming has to take it off along with the plain
    // spaces.
    text.label = "  Token\u00a0";
    text.description = " What it is ";
    text.group = " Sign-in ";
    SettingSpec const token = checked(text);
    EXPECT_EQ(token.kind, SettingKind(SettingKind::Text { "Token", 10000, false, true }));
    EXPECT_EQ(token.label, "Token");
    EXPECT_EQ(token.description, "What it is");
    EXPECT_EQ(token.group, "Sign-in");
    EXPECT_EQ(token.default_value, Value(""));
    EXPECT_TRUE(token.is_secret_text());
    // 0 is a limit of its own and must not be taken for a field left out.
    text.max_length = 0;
    EXPECT_EQ(checked(text).kind.as<SettingKind::Text>()->max_length, 0u);

    RawSetting items = entry("list");
    items.suggest = true;
    SettingSpec const listed = checked(items);
    // 100 is what an omitted max_items becomes; the 5000 further down is lowered to 1000.
    EXPECT_EQ(listed.kind, SettingKind(SettingKind::List { "", 100 }));
    EXPECT_TRUE(listed.suggest);
    EXPECT_EQ(listed.default_value, list({}));
    items.max_items = 5000;
    EXPECT_EQ(checked(items).kind.as<SettingKind::List>()->max_items, 1000u);

    // Types with no default given still get one that they would accept themselves, such as a
    // middle gray for a color.
    EXPECT_EQ(checked(entry("switch")).default_value, Value(false));
    EXPECT_EQ(checked(entry("color")).default_value, Value("#808080"));
    EXPECT_EQ(checked(entry("note")).default_value, Value(""));
    EXPECT_EQ(checked(entry("folder")).kind.word(), "folder");

    // Labels: the given one trimmed, else the value's own text.
    RawSetting choice = entry("choice");
    // The derived labels: true becomes Yes, 2.0 loses its point, and 1e21 is written out in full
    // without an exponent. The number 2.0 and the text "2" both read "2", which is allowed because
    // it is the values that have to differ.
    choice.options = options({ Value(true), Value(false), Value(2.0), Value(2.5), Value(1e21), integer(-3), "2" });
    // A label of nothing but spaces counts as none, so this one falls back to the value's own "3".
    // Its description is trimmed as well.
    choice.options->push_back({ RawChoice { integer(3), "  ", " About three " } });
    choice.options->push_back({ RawChoice { integer(4), " Four ", "" } });
    SettingSpec const picked = checked(choice);
    auto const& choices = picked.kind.as<SettingKind::Choice>()->choices;
    std::vector<std::string> labels;
    for (Choice const& c : choices)
        labels.push_back(c.label);
    EXPECT_EQ(labels,
        (std::vector<std::string> { "Yes", "No", "2", "2.5", "1000000000000000000000", "-3", "2", "3", "Four" }));
    // Seven options came from the helper, so the first one pushed after them is at index 7.
    EXPECT_EQ(choices[7].description, "About three");
    // Without a default of its own, a choice starts at its first option.
    EXPECT_EQ(picked.default_value, Value(true));
    choice.options = options({ "a", "b", "c", "d", "e" });
    // Five options are the most a segmented choice takes.
    choice.style = "segmented";
    EXPECT_EQ(checked(choice).kind.as<SettingKind::Choice>()->style, ChoiceStyle::Segmented);

    RawSetting multi = entry("multichoice");
    multi.options = options({ "a", "b", "c" });
    // The default has to satisfy this minimum, so it is made of the first two options. The omitted
    // maximum becomes the number of options, 3.
    multi.min_selected = 2;
    SettingSpec const several = checked(multi);
    EXPECT_EQ(several.kind.as<SettingKind::Multichoice>()->max_selected, 3u);
    EXPECT_EQ(several.default_value, list({ "a", "b" }));

    // A given default is kept in the setting's own form.
    RawSetting shade = entry("color");
    // A default passes through the same check as a given value, which puts colors in lower case.
    shade.default_value = Value("#88C0D0");
    EXPECT_EQ(checked(shade).default_value, Value("#88c0d0"));
}

TEST(PluginSettingEntries, AllOfOnePlugin)
{
    RawSetting broken = entry("switch", "dup");
    broken.label = "";
    RawSetting shown = entry("number", "size");
    shown.visible_if = "dup";
    RawSetting self = entry("switch", "self");
    self.visible_if = "self";
    // "size" exists and passes, but it is a number, and only a switch can decide what is visible.
    RawSetting on_number = entry("text", "t");
    on_number.visible_if = "size";
    RawSetting on_missing = entry("text", "u");
    on_missing.visible_if = "nowhere";
    // This names a switch that fails its own check, so by the time the name is looked up there is
    // no such setting.
    RawSetting on_failed = entry("text", "v");
    on_failed.visible_if = "bad key";
    std::vector<RawSetting> const entries { broken, entry("switch", "dup"), entry("number", "dup"), shown, self,
        on_number, on_missing, entry("switch", "bad key"), on_failed };
    // A setting whose visible_if is wrong is reported but still kept: self, t, u and v are all
    // among the specs. One that fails its own check or repeats a taken key is left out.
    Checked const all = check_all(entries);
    std::vector<std::string> keys;
    for (SettingSpec const& spec : all.specs)
        keys.push_back(spec.key);
    // The first "dup" failed its own check, so the second is the one taken.
    EXPECT_EQ(keys, (std::vector<std::string> { "dup", "size", "self", "t", "u", "v" }));
    // Of the two later entries called "dup" one is a switch and one a number, so the kind shows
    // which was taken.
    EXPECT_TRUE(all.specs[0].kind.as<SettingKind::Switch>());
    auto visible = [](std::string_view key, std::string_view named) {
        return "setting " + curly(key) + ": visible_if names " + curly(named) + ", which isn't one of its switches";
    };
    // The order matters. Problems of single entries and repeated keys come first, and the
    // visible_if ones after them: "bad key" stands eighth among the entries, yet it is reported
    // before the fifth, "self".
    EXPECT_EQ(all.problems,
        (Problems { "setting \u201cdup\u201d: its label is empty", "there are two settings called \u201cdup\u201d",
            "setting \u201cbad key\u201d: its key takes letters, digits, _, - and .", visible("self", "self"),
            visible("t", "size"), visible("u", "nowhere"), visible("v", "bad key") }));
    EXPECT_TRUE(check_all({}).problems.empty());
}

// Carries a key and a kind and no more, which is enough for checking values. The key "k" is the
// name quoted in the refusals.
SettingSpec spec_of(SettingKind kind)
{
    SettingSpec spec;
    spec.key = "k";
    spec.kind = std::move(kind);
    return spec;
}

// Takes text and floats only: any value that isn't text is read as a double, and std::get throws
// for another type, an integer included.
std::vector<Choice> choices_of(std::vector<Value> values)
{
    std::vector<Choice> out;
    for (Value& value : values) {
        std::string label = std::holds_alternative<std::string>(value.value) ? std::get<std::string>(value.value)
                                                                             : decimal(std::get<double>(value.value));
        out.push_back({ std::move(label), "", std::move(value) });
    }
    return out;
}

TEST(PluginSettingValues, EachKindKeepsWhatFits)
{
    double const nan = std::nan("");
    double const inf = std::numeric_limits<double>::infinity();
    // whole and real differ in the integer flag alone, so any difference in their cases comes from
    // it.
    SettingKind const whole = SettingKind::Number { "", 0.0, 10.0, 1.0, true, NumberStyle::Stepper };
    SettingKind const real = SettingKind::Number { "", 0.0, 10.0, 1.0, false, NumberStyle::Stepper };
    SettingKind const half = SettingKind::Number { "", 0.0, 0.5, 0.1, false, NumberStyle::Slider };
    // The range reaches far below the 64-bit integers, so -1e300 passes the bounds and the
    // conversion has to cope with it. It ends at the smallest integer.
    SettingKind const huge = SettingKind::Number { "", -1e300, 0.0, 1.0, true, NumberStyle::Field };
    // The limit counts characters, not bytes: "cafés" has five characters in six UTF-8 bytes and
    // fits.
    SettingKind const line = SettingKind::Text { "", 5, false, false };
    // With several lines allowed a line break still counts: "a\nbcde" is six characters and is
    // refused.
    SettingKind const lines = SettingKind::Text { "", 5, true, false };
    SettingKind const empty_text = SettingKind::Text { "", 0, false, false };
    SettingKind const choice = SettingKind::Choice { choices_of({ Value(1.0), Value(2.0), Value(3.0) }) };
    SettingKind const multi = SettingKind::Multichoice { choices_of({ "a", "b", "c" }), 1, 2 };
    SettingKind const items = SettingKind::List { "", 3 };
    // Without alpha a color has three or six hex digits after the #. With it eight are allowed
    // too, but the four of "#abcd" fit neither.
    SettingKind const opaque = SettingKind::Color { false };
    SettingKind const alpha = SettingKind::Color { true };
    std::string const on_off = "\u201ck\u201d takes on or off (true or false)";
    std::string const whole_text = "\u201ck\u201d takes a whole number from 0 to 10";
    std::string const real_text = "\u201ck\u201d takes a number from 0 to 10";
    std::string const line_text = "\u201ck\u201d takes one line of text, up to 5 characters";
    std::string const choice_text = "\u201ck\u201d takes one of: 1, 2, 3";
    std::string const multi_text = "\u201ck\u201d takes 1 to 2 of: a, b, c";
    std::string const list_text = "\u201ck\u201d takes up to 3 lines of text";
    std::string const color_text = "\u201ck\u201d takes a color like #88c0d0";
    std::string const note_text = "\u201ck\u201d takes a note's path in the vault";
    // kind is a reference, so each kind has to be a named constant that outlives the table; a
    // temporary written into a case would be gone before the loop reads it.
    struct Case {
        SettingKind const& kind;
        Value given;
        // Kept value, or the refusal.
        std::variant<Value, std::string> outcome;
    };
    SettingKind const toggle = SettingKind::Switch {};
    // Paths are relative and use single forward slashes: "..", a leading or doubled slash, a
    // backslash and a colon are each refused. Empty text is accepted.
    SettingKind const note = SettingKind::Note {};
    SettingKind const folder = SettingKind::Folder {};
    // The longest line a list takes; one more character is refused. Spaces around an item are
    // kept, but an item of nothing but spaces is not accepted.
    std::string const two_hundred(200, 'x');
    // The kept value is not always the given one. A whole number turns 10.0 into the integer 10,
    // while a real one leaves the integer 3 alone. A choice returns the option's own value, so the
    // integer 2 comes back as 2.0. A multichoice keeps the order it was given and refuses repeats.
    std::vector<Case> const cases {
        { toggle, Value(true), Value(true) },
        { toggle, Value("true"), on_off },
        { toggle, integer(1), on_off },
        { whole, integer(10), integer(10) },
        { whole, Value(10.0), integer(10) },
        { whole, Value(10.5), whole_text },
        { whole, integer(11), whole_text },
        { whole, Value(nan), whole_text },
        { whole, Value(-0.5), whole_text },
        { whole, Value("3"), whole_text },
        { real, Value(10.0), Value(10.0) },
        { real, integer(3), integer(3) },
        { real, Value(inf), real_text },
        { real, Value(nan), real_text },
        { half, Value(0.6), std::string("\u201ck\u201d takes a number from 0 to 0.5") },
        { huge, Value(-1e300), integer(std::numeric_limits<std::int64_t>::min()) },
        { line, Value("caf\u00e9s"), Value("caf\u00e9s") },
        { line, Value("sixsix"), line_text },
        { line, Value("a\nb"), line_text },
        { line, Value("a\rb"), Value("a\rb") },
        { lines, Value("a\nb"), Value("a\nb") },
        { lines, Value("a\nbcde"), std::string("\u201ck\u201d takes text, up to 5 characters") },
        { empty_text, Value(""), Value("") },
        { empty_text, Value("a"), std::string("\u201ck\u201d takes one line of text, up to 0 characters") },
        { choice, integer(2), Value(2.0) },
        { choice, Value(3.0), Value(3.0) },
        { choice, Value("2"), choice_text },
        { choice, Value(nan), choice_text },
        { multi, list({ "a" }), list({ "a" }) },
        { multi, list({ "c", "a" }), list({ "c", "a" }) },
        { multi, list({}), multi_text },
        { multi, list({ "a", "a" }), multi_text },
        { multi, list({ "a", "b", "c" }), multi_text },
        { multi, list({ "d" }), multi_text },
        { multi, Value("a"), multi_text },
        { items, list({ "a", " b ", two_hundred }), list({ "a", " b ", two_hundred }) },
        { items, list({ "a", "b", "c", "d" }), list_text },
        { items, list({ "  " }), list_text },
        { items, list({ two_hundred + "x" }), list_text },
        { items, list({ "a\nb" }), list_text },
        { items, list({ integer(1) }), list_text },
        { opaque, Value("#88C0D0"), Value("#88c0d0") },
        { opaque, Value("#ABC"), Value("#abc") },
        { opaque, Value("#88c0d080"), color_text },
        { alpha, Value("#88C0D080"), Value("#88c0d080") },
        { opaque, Value("88c0d0"), color_text },
        { opaque, Value("#88c0d"), color_text },
        { opaque, Value("#abcd"), color_text },
        { alpha, Value("#abcd"), std::string("\u201ck\u201d takes a color like #88c0d0 or #88c0d080") },
        { opaque, Value("#88c0dg"), color_text },
        { opaque, Value("#88c0d0 "), color_text },
        { opaque, Value(1.0), color_text },
        { note, Value(""), Value("") },
        { note, Value("a/b.md"), Value("a/b.md") },
        { note, Value("../x"), note_text },
        { note, Value("/x"), note_text },
        { note, Value("a//b"), note_text },
        { note, Value("a\\b"), note_text },
        { note, Value("c:x"), note_text },
        { folder, Value("a\\b"), std::string("\u201ck\u201d takes a folder's path in the vault") },
    };
    for (Case const& c : cases) {
        SettingSpec const spec = spec_of(c.kind);
        auto got = spec.check(c.given);
        // Names a failing case by its kind and by the index of the given value's type, since many
        // cases share a kind.
        SCOPED_TRACE(testing::Message() << c.kind.word() << ' ' << c.given.value.index());
        // The type held in outcome decides what is expected: a Value means accepted, a string is
        // the refusal's text.
        if (auto const* kept = std::get_if<Value>(&c.outcome)) {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(*got, *kept);
            // The kind of the kept value matters: 2 and 2.0 differ here.
            EXPECT_EQ(got->value.index(), kept->value.index());
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), std::get<std::string>(c.outcome));
            EXPECT_EQ(got.error().kind(), wendle_shared::ErrorKind::InvalidInput);
        }
    }
}

TEST(PluginSettingValues, SamenessAndDecimals)
{
    // Numbers are compared across integer and float, but true is not 1 and the text "1" is not the
    // number 1. The options of a choice are matched by the same rule.
    EXPECT_TRUE(same(integer(1), Value(1.0)));
    // NaN equals nothing, itself included, so it can't match an option of a choice.
    EXPECT_FALSE(same(Value(std::nan("")), Value(std::nan(""))));
    EXPECT_FALSE(same(Value("1"), integer(1)));
    EXPECT_FALSE(same(Value(true), integer(1)));
    EXPECT_TRUE(same(Value("a"), Value("a")));
    struct Case {
        double x;
        char const* text;
    };
    // Whole numbers lose their point, fractions get no needless digits, and no exponent is used at
    // either end: 1e21 and 1e-7 are both written out in full. These texts end up in labels and
    // refusals.
    Case const cases[] = { { 0.0, "0" }, { 1000000.0, "1000000" }, { 0.5, "0.5" }, { 2.0, "2" }, { -2.5, "-2.5" },
        { 0.1, "0.1" }, { 1e21, "1000000000000000000000" }, { 1e-7, "0.0000001" } };
    for (Case const& c : cases)
        EXPECT_EQ(decimal(c.x), c.text);
}

} // namespace settings_tests
