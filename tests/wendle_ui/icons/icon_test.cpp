/*
 * Checks the built-in icons against a list typed out by hand, the process-wide table of names made
 * at run time, and the letter that can be drawn in place of a picture. The list and Icon::ALL are
 * compared by position, so adding, moving or renaming a built-in icon needs the same edit in both.
 * Names stay in the table after a test ends, so the tests compare its count with one taken at
 * their own start. The letter test runs a frame and reads the text shapes it leaves.
 */
#include "wendle_ui/icons/glyph.hpp"
#include "wendle_ui/icons/icon.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/galley.hpp"

namespace icon_tests {

using wendle_ui::icons::Icon;
using wendle_ui::icons::Named;
namespace names = wendle_ui::icons::names;

// The ids as the rest of the system and every user file writes them, in order.
constexpr std::string_view IDS[] = {
    "plus",
    "minus",
    "arrow-up",
    "arrow-down",
    "sun",
    "moon",
    "grip",
    "pin",
    "panel-right",
    "close",
    "chevron-right",
    "chevron-down",
    "sidebar",
    "search",
    "new-note",
    "vault",
    "lock",
    "file",
    "folder",
    "folder-open",
    "new-folder",
    "rename",
    "trash",
    "copy",
    "link",
    "image",
    "attachment",
    "list",
    "tag",
    "calendar",
    "number",
    "check",
    "clock",
    "reveal",
    "settings",
    "reset",
    "general",
    "appearance",
    "keyboard",
    "text",
    "width",
    "eye",
    "eye-off",
    "caret",
    "info",
    "arrow-left",
    "arrow-right",
    "minimize",
    "maximize",
    "fit",
    "fit-out",
    "restore",
    "alert",
    "bell",
    "bell-off",
    "star",
    "star-on",
    "help",
    "bulb",
    "quote",
    "plugin",
    "canvas",
    "align-left",
    "align-center",
    "align-right",
    "sort",
    "pointer",
    "pan",
    "type",
    "group",
    "connector",
    "replace",
    "replace-all",
    "bold",
    "italic",
    "strikethrough",
    "highlight",
    "code",
    "code-block",
    "heading",
    "bullet-list",
    "numbered-list",
    "task",
    "table",
    "divider",
    "undo",
    "redo",
    "cut",
    "paste",
    "select-all",
    "print",
    "graph",
    "rectangle",
    "diamond",
    "ellipse",
    "pen",
    "eraser",
    "play",
    "pause",
    "film",
    "music",
    "shapes",
    "text-color",
    "cloud",
    "file-code",
    "file-shell",
    "file-data",
    "file-text",
    "file-archive",
};

// Turns an id into its variant name: the start of the text and each hyphen make the next letter a
// capital, so "arrow-up" becomes "ArrowUp". The capital is plain ASCII arithmetic, so each word
// has to begin with a letter from a to z, as all those in IDS do.
std::string capitalised(std::string_view id)
{
    std::string out;
    bool start = true;
    for (char c : id) {
        if (c == '-') {
            start = true;
            continue;
        }
        out.push_back(start ? static_cast<char>(c - 'a' + 'A') : c);
        start = false;
    }
    return out;
}

TEST(IconCatalogue, HoldsTheIdsInOrderWithVariantNamesFromThem)
{
    // Fails the build when the two lists differ in length, so the loop can't read past the end of
    // IDS.
    static_assert(std::size(IDS) == Icon::BUILTIN_COUNT);
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < Icon::BUILTIN_COUNT; ++i) {
        Icon icon = Icon::ALL[i];
        EXPECT_EQ(icon.name(), IDS[i]) << i;
        EXPECT_EQ(icon.debug_text(), capitalised(IDS[i]));
        EXPECT_EQ(icon.builtin(), static_cast<Icon::Builtin>(i));
        EXPECT_EQ(Icon::find(IDS[i]), icon);
        EXPECT_TRUE(seen.insert(icon.name()).second) << icon.name();
    }
    EXPECT_EQ(Icon::ArrowUp.debug_text(), "ArrowUp");
    EXPECT_EQ(Icon::TextColor.name(), "text-color");
    EXPECT_EQ(Icon::ALL.back(), Icon::FileArchive);
}

struct LookupCase {
    char const* what;
    std::optional<Icon> (*lookup)(std::string_view);
    std::string_view text;
    std::optional<Icon> expected;
};

TEST(IconCatalogue, FindIsExactAndByNameForgivesHowPeopleWrite)
{
    std::size_t names_before = names::count();
    // find takes the id as it is, while by_name trims, lowers the letters and reads spaces and
    // underscores as hyphens: " Arrow_Up " becomes "arrow-up". The trimming covers Unicode spaces
    // such as U+00A0 too. A missing hyphen isn't forgiven, so "arrowup" finds nothing.
    LookupCase const cases[] = {
        { "find", Icon::find, "Plus", std::nullopt },
        { "find", Icon::find, "plus", Icon::Plus },
        { "find", Icon::find, " plus", std::nullopt },
        { "find", Icon::find, "", std::nullopt },
        { "by_name", Icon::by_name, " Arrow_Up ", Icon::ArrowUp },
        { "by_name", Icon::by_name, "Select All", Icon::SelectAll },
        { "by_name", Icon::by_name, "\u00a0\u2003eye_off\u3000", Icon::EyeOff },
        { "by_name", Icon::by_name, "arrowup", std::nullopt },
        { "by_name", Icon::by_name, "", std::nullopt },
        { "by_name", Icon::by_name, "   \t\n", std::nullopt },
        { "by_name", Icon::by_name, "ÄRROW-UP", std::nullopt },
        { "by_name", Icon::by_name, "never-created-by-lookup", std::nullopt },
    };
    for (LookupCase const& c : cases)
        EXPECT_EQ(c.lookup(c.text), c.expected) << c.what << "(\"" << c.text << "\")";
    EXPECT_EQ(names::count(), names_before) << "lookups never create names";
}

TEST(IconNames, NamedCreatesOnceKeepsTheLatestBuiltinFallbackAndNeverShadowsBuiltins)
{
    // Names live as long as the process: each run of this test makes its own.
    static int runs = 0;
    std::string const run = std::to_string(runs++);
    std::string const one = "test.catalogue-one-" + run;
    std::string const two = "test.catalogue-two-" + run;
    std::size_t names_before = names::count();
    EXPECT_EQ(Icon::named("plus", Icon::Star), Icon::Plus);
    EXPECT_EQ(names::count(), names_before) << "a built-in id adds no name";

    Icon first = Icon::named(one, Icon::Star);
    Icon again = Icon::named(one, Icon::Pin);
    ASSERT_TRUE(first.as_named());
    EXPECT_EQ(first, again);
    EXPECT_EQ(names::count(), names_before + 1);
    EXPECT_EQ(first.as_named()->fallback(), Icon::Pin) << "the second fallback replaces the first";
    EXPECT_EQ(first.name(), one);
    EXPECT_EQ(first.as_named()->name(), one);

    // first falls back to Pin by now, so the new name takes Pin directly and its fallback is one
    // step away, not a chain of names.
    Icon second = Icon::named(two, first);
    EXPECT_EQ(second.as_named()->fallback(), Icon::Pin) << "a named fallback is stored as its own fallback";
    EXPECT_NE(first, second);

    EXPECT_EQ(Icon::find(two), second);
    // Trimmed, lowered and with hyphens for underscores this is "test.catalogue-two-0" on the
    // first run, the very name stored. With spaces in place of the dot and hyphens it would become
    // "test-catalogue-two-0", which is another name.
    EXPECT_EQ(Icon::by_name(" Test.Catalogue_Two_" + run + " "), second);
    EXPECT_EQ(Icon::by_name("test catalogue two " + run), std::nullopt) << "dots stay dots";

    std::ostringstream debug;
    debug << Icon(Named { 3 }) << ' ' << Icon::ArrowUp;
    EXPECT_EQ(debug.str(), "Named(Named(3)) ArrowUp");
}

TEST(IconNames, NamesStayValidAsTheTableGrows)
{
    // A view into the table, not a copy. The text is short enough for common std::string
    // implementations to keep inside the object, so a table that moved its strings while growing
    // would leave this view dangling.
    std::string_view early = Icon::named("test.grow-0", Icon::Star).name();
    for (int i = 1; i < 2000; ++i)
        Icon::named("test.grow-" + std::to_string(i), Icon::Star);
    EXPECT_EQ(early, "test.grow-0");
    EXPECT_EQ(Icon::find("test.grow-1999")->name(), "test.grow-1999");
}

TEST(IconNames, BuiltinLookupsDoNotWaitForTheTableLock)
{
    auto held = names::lock();
    // std::launch::async forces another thread; with a deferred task wait_for would report
    // deferred at once and the lookups wouldn't have run.
    auto lookup = std::async(std::launch::async, [] {
        return std::pair { Icon::find("plus"), std::string(Icon::FileArchive.name()) };
    });
    ASSERT_EQ(lookup.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Released only after the result is ready, which shows that both lookups finished while the
    // lock was held.
    held.unlock();
    auto [found, name] = lookup.get();
    EXPECT_EQ(found, Icon::Plus);
    EXPECT_EQ(name, "file-archive");
}

struct GlyphCase {
    gui::math::Rect rect;
    float size;
    float offset;
};

TEST(LetterIcons, DrawTheLetterThreeTimesAroundTheCentre)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // The letter is 0.8 of the shorter side, at most 16, and the offset 0.03 of that, at least
    // 0.3. So 16 by 16 gives 12.8 and 0.384, while 8 by 8 gives 6.4 and an offset raised from
    // 0.192 to 0.3. With a NaN width the height of 18 decides: 14.4 and 0.432.
    GlyphCase const cases[] = {
        { gui::math::Rect::from_min_size({ 10, 10 }, { 16, 16 }), 12.8f, 0.384f },
        { gui::math::Rect::from_min_size({ 0, 0 }, { 40, 30 }), 16.0f, 0.48f },
        { gui::math::Rect::from_min_size({ 5, 5 }, { 8, 8 }), 6.4f, 0.3f },
        { gui::math::Rect::from_min_size({ 0, 0 }, { 100, 100 }), 16.0f, 0.48f },
        { gui::math::Rect { { 0, 0 }, { NaN, 18 } }, 14.4f, 0.432f },
    };
    for (GlyphCase const& c : cases) {
        gui::Context ctx;
        gui::output::FullOutput out = ctx.run(gui::input::RawInput {}, [&](gui::Context& cx) {
            gui::Painter painter = cx.layer_painter(gui::LayerId::background());
            wendle_ui::icons::glyph(painter, c.rect, gui::Color32::RED, "B");
        });
        std::vector<gui::shape::TextShape const*> texts;
        for (gui::ClippedShape const& clipped : out.shapes) {
            if (auto const* text = std::get_if<gui::shape::TextShape>(&clipped.shape.value))
                texts.push_back(text);
        }
        ASSERT_EQ(texts.size(), 3u);
        // pos is the upper left corner of the text, so half its size is added to compare centres.
        gui::math::Vec2 half = texts[0]->galley->size() * 0.5f;
        float centre_x = std::isnan(c.rect.width()) ? c.rect.min.x : c.rect.center().x;
        float expected_x[] = { centre_x - c.offset, centre_x + c.offset, centre_x };
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[i]->galley->job.text, "B");
            EXPECT_FLOAT_EQ(texts[i]->galley->job.sections.at(0).format.font_id.size, c.size);
            EXPECT_EQ(texts[i]->fallback_color, gui::Color32::RED);
            if (!std::isnan(c.rect.width())) {
                EXPECT_NEAR(texts[i]->pos.x + half.x, expected_x[i], 1e-4f) << i;
            }
            EXPECT_NEAR(texts[i]->pos.y + half.y, c.rect.center().y, 1e-4f);
        }
    }
}

} // namespace icon_tests
