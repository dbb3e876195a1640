#include "wendle_ui/plugins_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugins_page_tests {

using wendle_ui::widgets::Tone;

TEST(SitePills, OnePillForEachRuleInOrder)
{
    struct Case {
        std::string rule;
        Tone tone;
        std::optional<std::string> tip;
    };
    std::vector<Case> const cases {
        { "api.example.com", Tone::Plain, std::nullopt },
        { "*.example.org:443", Tone::Plain,
            "Any site under example.org, like www.example.org, but not example.org itself" },
        { "localhost:8080", Tone::Danger, "On this computer or your local network" },
        { "*.printer.local", Tone::Danger, "On this computer or your local network" },
        { "192.168.1.20", Tone::Danger, "On this computer or your local network" },
        { "unix:/run/app.sock", Tone::Plain, std::nullopt },
    };
    std::vector<std::string> rules;
    for (Case const& c : cases)
        rules.push_back(c.rule);
    auto const pills = wendle_ui::plugins_page::site_pills(rules);
    ASSERT_EQ(pills.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].rule);
        EXPECT_EQ(pills[i].text, cases[i].rule);
        EXPECT_EQ(pills[i].tone, cases[i].tone);
        EXPECT_EQ(pills[i].tip, cases[i].tip);
    }
    EXPECT_TRUE(wendle_ui::plugins_page::site_pills({}).empty());
}

} // namespace plugins_page_tests
