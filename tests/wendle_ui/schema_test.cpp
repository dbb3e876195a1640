/*
 * Checks how property specs are read from a settings line, written back and registered, and how a
 * property gets its type. Text goes through `parse_specs` into a list of `PropertySpec`, and
 * `format_specs` turns that list back into text that must parse to the same list. `resolve` then
 * takes a name, a value and such a list, and falls back from a matching spec to the well-known
 * names and last to `infer`, which judges the value alone. The date and number tests fix which
 * spellings the checks accept. The tests share no state; the registry one depends on the order of
 * its calls.
 */
#include "wendle_ui/schema.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace schema_tests {

namespace props = wendle_core::markdown::properties;
using wendle_ui::schema::format_specs;
using wendle_ui::schema::parse_specs;
using wendle_ui::schema::PropertySpec;

PropertySpec spec(std::string name, std::string kind, std::vector<std::string> options = {})
{
    return PropertySpec(std::move(name), std::move(kind)).with_options(std::move(options));
}

TEST(PropertySpecs, ParseEntriesLikeTheSettingsLine)
{
    struct Case {
        char const* text;
        std::vector<PropertySpec> specs;
    };
    // Entries without a name are dropped, and a repeated name, compared without case, keeps its
    // first entry. The first colon ends the name, so "a:b:text" has the kind "b:text", which is
    // not a valid kind and becomes "text". A missing kind falls back to the well-known one for the
    // name, as for "icon:", or to "text". Names keep their case while kinds are lowered; blank
    // options vanish.
    Case const cases[] = {
        { "", {} },
        { " , ,, ", {} },
        { "Tags", { spec("Tags", "tags") } },
        { "mood", { spec("mood", "text") } },
        { " Status : Choice = low |  | high ", { spec("Status", "choice", { "low", "high" }) } },
        { "due:", { spec("due", "text") } },
        { "due:Date Time", { spec("due", "text") } },
        { "icon:", { spec("icon", "icon") } },
        { ":text, x:DATE", { spec("x", "date") } },
        { ":x", {} },
        { "due: Date Time", { spec("due", "text") } },
        { "a!:x!", { spec("a!", "text") } },
        { "a:text, A:number", { spec("a", "text") } },
        { "a:text=x", { spec("a", "text", { "x" }) } },
        { "a:b:text", { spec("a", "text") } },
        { "tags:tags", { spec("tags", "tags") } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_specs(c.text), c.specs) << '"' << c.text << '"';
}

TEST(PropertySpecs, FormatReadsBack)
{
    // Already in the exact form the writer uses, a comma and a blank between entries and the kind
    // spelled out even for well-known names, so the text itself must come back unchanged.
    std::string const defaults
        = "title:text, tags:tags, aliases:list, color:color, icon:icon, status:text, created:created, updated:updated";
    EXPECT_EQ(format_specs(parse_specs(defaults)), defaults);
    EXPECT_EQ(format_specs({}), "");
    EXPECT_EQ(format_specs({ spec("title", "text"), spec("tags", "tags") }), "title:text, tags:tags");
    EXPECT_EQ(format_specs({ spec("a", "text", { "x" }) }), "a:text=x");
    EXPECT_EQ(format_specs({ spec("Status", "choice", { "low", "high" }) }), "Status:choice=low|high");
}

// Names and choices free of the separators and of outer blanks survive a
// write and a read.
TEST(PropertySpecs, FormattedSpecsParseBackToThemselves)
{
    // A fixed seed gives the same specs on each run, so a failure can be repeated.
    std::mt19937 random(138);
    // Leaves out the comma, colon, equals sign and bar, which the format uses as separators and
    // does not escape. Inner blanks are allowed.
    std::string const letters = "abcXYZ09 _-.#!";
    auto word = [&](std::size_t most) {
        std::string out;
        std::size_t const length = 1 + random() % most;
        for (std::size_t i = 0; i < length; ++i)
            out += letters[random() % letters.size()];
        // No outer blanks.
        while (!out.empty() && out.front() == ' ')
            out.erase(0, 1);
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        // A word made of blanks alone is trimmed to nothing, and an empty name or option would be
        // dropped by the parser.
        return out.empty() ? std::string("n") : out;
    };
    std::string const kinds[] = { "text", "choice", "date-time", "x.y_z", "9" };
    for (int round = 0; round < 200; ++round) {
        std::vector<PropertySpec> specs;
        std::size_t const count = random() % 5;
        for (std::size_t i = 0; i < count; ++i) {
            // The index as last character keeps names distinct. Without it two random names could
            // be equal apart from case, and the parser would keep just the first.
            std::string name = word(8) + std::to_string(i);
            std::vector<std::string> options;
            for (std::size_t k = random() % 3; k > 0; --k)
                options.push_back(word(6));
            specs.push_back(spec(std::move(name), kinds[random() % 5], std::move(options)));
        }
        std::string const text = format_specs(specs);
        EXPECT_EQ(parse_specs(text), specs) << text;
    }
}

TEST(PropertySpecs, WellKnownNamesIgnoreCaseAndBlanks)
{
    // A singular spelling maps to the same kind as the plural one. A name that isn't well known
    // gives no kind at all, not "text"; that fallback is left to the callers.
    EXPECT_EQ(wendle_ui::schema::well_known(" TAG "), "tags");
    EXPECT_EQ(wendle_ui::schema::well_known("CssClasses"), "list");
    EXPECT_EQ(wendle_ui::schema::well_known("title"), std::nullopt);
    EXPECT_EQ(wendle_ui::schema::well_known("  "), std::nullopt);
    EXPECT_EQ(PropertySpec::named("Alias"), spec("Alias", "list"));
}

TEST(PropertySpecs, InferredTypes)
{
    struct Case {
        props::Value value;
        std::string_view kind;
    };
    // Outer blanks are ignored, and dates are judged by shape, so "2024-02-30 25:99" is still a
    // datetime. Numbers are stricter than in `parses_as_number`: "inf" and "NaN" stay text here. A
    // URL needs just its lower-case prefix, and a list is a list even when empty.
    Case const cases[] = {
        { props::Text(" TRUE "), "checkbox" },
        { props::Text("false"), "checkbox" },
        { props::Text("2024-02-30"), "date" },
        { props::Text("2024-02-30 25:99"), "datetime" },
        { props::Text(" 2024-02-30T09:30:00+02:00 "), "datetime" },
        { props::Text("1e3"), "number" },
        { props::Text("+5"), "number" },
        { props::Text("-0.5"), "number" },
        { props::Text(".5"), "number" },
        { props::Text("1-2"), "text" },
        { props::Text("+-5"), "text" },
        { props::Text("1e"), "text" },
        { props::Text("inf"), "text" },
        { props::Text("NaN"), "text" },
        { props::Text("."), "text" },
        { props::Text("https://"), "url" },
        { props::Text("http://x.org"), "url" },
        { props::Text("HTTPS://x.org"), "text" },
        { props::Text("[[Note]]"), "link" },
        { props::Text("[[Note"), "text" },
        { props::Text(""), "text" },
        { props::Text("   "), "text" },
        { props::List {}, "list" },
        { props::List { "a" }, "list" },
        { props::Other {}, "text" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::schema::infer(c.value), c.kind) << wendle_ui::schema::infer(c.value);
}

TEST(PropertySpecs, DatesAndDateTimes)
{
    using wendle_ui::schema::is_date;
    using wendle_ui::schema::is_datetime;
    // The form is exactly four, two and two digits with hyphens and no blanks around it. Months
    // run from 01 to 12 and days from 01 to 31, but the day isn't checked against the month, so
    // "2024-02-31" passes below.
    for (char const* bad : { "2024-1-05", "2024-00-10", "2024-01-32", "20245-01-01", "2024-01-05 ", " 2024-01-05",
             "2024-01-05-01", "2024/01/05", "", "2024-0a-05" })
        EXPECT_FALSE(is_date(bad)) << bad;
    EXPECT_TRUE(is_date("0000-12-31"));
    EXPECT_TRUE(is_date("2024-02-31"));

    // After the date come a T or a blank and two-digit hours and minutes. Their range isn't
    // checked, and seconds or a zone may follow.
    for (char const* good :
        { "2024-05-01T09:30", "2024-05-01 09:30", "2024-05-01T09:30:00+02:00", "2024-05-01T99:99Z" })
        EXPECT_TRUE(is_datetime(good)) << good;
    for (char const* bad : { "2024-05-01", "2024-05-01T9:30", "2024-05-01T09:3", "2024-5-01T09:30", "T09:30" })
        EXPECT_FALSE(is_datetime(bad)) << bad;
}

TEST(PropertySpecs, NumbersReadAsTyped)
{
    using wendle_ui::schema::parses_as_number;
    // One sign at most, the words for infinity and not-a-number in any case, and exponents too
    // large for a double, such as "1e999", all pass. Blanks around the number do not.
    for (char const* good : { "1e3", "-0.5", "+7", "NaN", "inf", "-Infinity", "+nan", "5.", "1E-7", "1e999" })
        EXPECT_TRUE(parses_as_number(good)) << good;
    for (char const* bad : { "1,5", "12 kg", "", "+", "++1", "-+1", "0x10", " 1", "infinit", "1e", "e5", "nan(1)" })
        EXPECT_FALSE(parses_as_number(bad)) << bad;
}

TEST(PropertySpecs, ResolvingPicksSpecThenWellKnownThenValue)
{
    // "due" and "Due" differ just in case. Asking for "Due" yields the first one, so the order of
    // the list decides, not the exact spelling. The result points into this vector, which must
    // therefore outlive it.
    std::vector<PropertySpec> const specs { spec("due", "date"), spec("Due", "number"), spec("mood", "choice") };
    auto const by_spec = wendle_ui::schema::resolve("Due", props::Text("x"), specs);
    EXPECT_EQ(by_spec.kind, "date");
    EXPECT_EQ(by_spec.spec, &specs[0]);
    // The spec match does not trim; the well-known lookup does.
    auto const known = wendle_ui::schema::resolve(" tags ", props::Text("x"), {});
    EXPECT_EQ(known.kind, "tags");
    EXPECT_EQ(known.spec, nullptr);
    // The leading blank misses the "mood" spec, and the name isn't well known, so the type comes
    // from the value, which looks like a date.
    auto const blank = wendle_ui::schema::resolve(" mood", props::Text("2024-01-01"), specs);
    EXPECT_EQ(blank.kind, "date");
    EXPECT_EQ(blank.spec, nullptr);
    EXPECT_EQ(wendle_ui::schema::resolve("icon", props::Text("true"), specs).kind, "icon");
}

TEST(PropertySpecs, TheLastRegistrationOfANameWinsInPlace)
{
    wendle_ui::schema::PropertyRegistry registry;
    registry.register_("first", spec("Mood", "text"));
    registry.register_("other", spec("size", "number"));
    // Taken after the first two registrations so that the check below counts just the two that
    // follow.
    std::uint64_t const before = registry.revision();
    registry.register_("second", spec("mood", "choice"));
    // Repeating an identical registration still raises the revision, hence the 2 below.
    registry.register_("second", spec("mood", "choice"));
    EXPECT_EQ(registry.revision(), before + 2);
    // The replacement keeps the first slot but brings its own spelling and kind, "mood" for
    // "Mood". Owners run parallel to the specs, so the owner in that slot changes as well.
    EXPECT_EQ(registry.specs(), (std::vector<PropertySpec> { spec("mood", "choice"), spec("size", "number") }));
    EXPECT_EQ(registry.owners(), (std::vector<std::string> { "second", "other" }));
}

} // namespace schema_tests
