#include "wendle_ui/schema.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    std::string const defaults
        = "title:text, tags:tags, aliases:list, color:color, icon:icon, status:text, created:created, updated:updated";
    EXPECT_EQ(format_specs(parse_specs(defaults)), defaults);
    EXPECT_EQ(format_specs({}), "");
    EXPECT_EQ(format_specs({ spec("title", "text"), spec("tags", "tags") }), "title:text, tags:tags");
    EXPECT_EQ(format_specs({ spec("a", "text", { "x" }) }), "a:text=x");
    EXPECT_EQ(format_specs({ spec("Status", "choice", { "low", "high" }) }), "Status:choice=low|high");
}

TEST(PropertySpecs, WellKnownNamesIgnoreCaseAndBlanks)
{
    EXPECT_EQ(wendle_ui::schema::well_known(" TAG "), "tags");
    EXPECT_EQ(wendle_ui::schema::well_known("CssClasses"), "list");
    EXPECT_EQ(wendle_ui::schema::well_known("title"), std::nullopt);
    EXPECT_EQ(wendle_ui::schema::well_known("  "), std::nullopt);
    EXPECT_EQ(PropertySpec::named("Alias"), spec("Alias", "list"));
}

} // namespace
