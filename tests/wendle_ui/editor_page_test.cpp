// The Editor page, drawn headless: the steppers' ranges, rows that follow
// another row in the same frame, the spelling rows, the choices, and the
// font rows' entries, selection, warning and picks.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "settings_page_screen.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/settings_page/editor.hpp"

namespace editor_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
namespace settings = wendle_ui::settings;
using gui::Rect;
using page_test::Actions;
using wendle_ui::fonts::ListedFamily;

// Ids are rebuilt from the row's title, so a title reworded on the page has to be reworded in
// these tests as well, or the lookup no longer finds the row.
gui::Id switch_id(std::string_view title)
{
    return gui::id::child(gui::id::make("switch-row"), title);
}
// This is the id of the whole row. Its two buttons are children of it, named "less" and "more",
// which the tests add themselves.
gui::Id stepper_id(std::string_view title)
{
    return gui::id::child(gui::id::make("stepper-row"), title);
}
// The two font rows are told apart by a number and not by a title: 1 for the code font, 0 for the
// text font.
gui::Id font_id(bool code)
{
    return gui::id::child(gui::id::make("font"), code ? 1 : 0);
}

// The flag marks a monospaced family. Monospaced and other families alternate, so the code row's
// grouping (B, D, A, C) can't be mistaken for the listed order A, B, C, D that the text row keeps.
std::vector<ListedFamily> const FAMILIES { { "A", false }, { "B", true }, { "C", false }, { "D", true } };

// A page on a headless screen, with two lists that its environment is filled from. A test that
// changes one of the lists assigns it to env again, as the constructor does.
struct Screen : page_test::PageScreen {
    sp::EditorPage page;
    std::vector<ListedFamily> families = FAMILIES;
    std::vector<std::pair<std::string, std::string>> languages { { "en_GB", "English (UK)" }, { "de_DE", "German" } };
    Screen()
    {
        env.font_families = families;
        env.spell_languages = languages;
        // The lambda holds this, so a Screen has to stay where it was built: the body of a copy
        // would still draw the first one's page.
        body = [this](gui::Ui& ui, sp::PageContext& context) { page.show(ui, context); };
    }
    // Clicks every given control in a single run and returns the actions that run left behind. All
    // positions are looked up before any event is sent, so the ids must all be on screen at the
    // start, and a click that moves rows doesn't shift the later ones.
    Actions click(std::vector<gui::Id> const& ids)
    {
        std::vector<gui::Pos2> at;
        for (gui::Id id : ids) {
            Rect const r = bounds(id);
            // EXPECT is used since gtest's ASSERT macros return without a value and can't stand in
            // a function that returns one. A failure here is recorded and the click still goes
            // ahead.
            EXPECT_GT(r.width(), 0.0f) << "a control not drawn";
            at.push_back(r.center());
        }
        std::vector<gui::input::Event> events;
        for (gui::Pos2 p : at)
            for (auto const& e : gui_test::click_at(p))
                events.push_back(e);
        run(std::move(events));
        return actions;
    }
};

// Takes every stepper to both ends of its range. Line width, for example, starts at 520, where
// "less" does nothing and "more" gives 540; it is then set to 1200, where "more" does nothing and
// "less" gives 1180.
TEST(EditorPage, SteppersKeepTheirRangeAndStep)
{
    struct Case {
        char const* title;
        // A pointer to member lets one loop read and write a different setting for each case.
        float settings::Settings::*field;
        float least;
        float most;
        float step;
        // The value as the row writes it at its lower end, unit included. For the indent width
        // this is also the case that needs the singular, "1 space".
        char const* shown_at_least;
    };
    Case const cases[] = {
        { "Font size", &settings::Settings::font_size, 12, 24, 1, "12 pt" },
        { "Line width", &settings::Settings::line_width, 520, 1200, 20, "520 px" },
        { "Horizontal rule thickness", &settings::Settings::rule_width, 1, 6, 1, "1 px" },
        { "Scroll speed", &settings::Settings::scroll_speed, 0.25f, 3, 0.25f, "0.25×" },
        { "Autosave delay", &settings::Settings::autosave_delay, 1, 30, 1, "1 s" },
        { "Indent width", &settings::Settings::indent_width, 1, 8, 1, "1 space" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.title);
        Screen p;
        gui::Id const less = gui::id::child(stepper_id(c.title), "less");
        gui::Id const more = gui::id::child(stepper_id(c.title), "more");
        p.settings.*c.field = c.least;
        EXPECT_TRUE(p.shown(c.shown_at_least));
        // The empty list matters as much as the value: a step that is held back at the end of the
        // range must not be reported as a change.
        EXPECT_EQ(p.click({ less }), Actions {}) << "stops at the least";
        EXPECT_EQ(p.settings.*c.field, c.least);
        EXPECT_EQ(p.click({ more }), (Actions { sa::Changed {} }));
        // The stepped value comes from float arithmetic, so it is compared with a small tolerance.
        // The checks at the ends are exact, because there the value must not have been touched.
        EXPECT_FLOAT_EQ(p.settings.*c.field, c.least + c.step);
        p.settings.*c.field = c.most;
        EXPECT_EQ(p.click({ more }), Actions {}) << "stops at the most";
        EXPECT_EQ(p.settings.*c.field, c.most);
        EXPECT_EQ(p.click({ less }), (Actions { sa::Changed {} }));
        EXPECT_FLOAT_EQ(p.settings.*c.field, c.most - c.step);
    }
}

TEST(EditorPage, RowsThatFollowAnotherChangeInTheSameFrame)
{
    Screen p;
    char const* const single = "Single $ for inline math";
    EXPECT_TRUE(p.shown(single));
    // The output checked is that of the run that received the click. A page that read the switch
    // before handling its click would still draw the dependent row here and fail.
    gui::FullOutput const& off = p.run(gui_test::click_at(p.bounds(switch_id("Draw math")).center()));
    EXPECT_FALSE(kit_test::text_starting(off, single)) << "hidden in the frame of the flip";
    EXPECT_FALSE(p.settings.draw_math);
    gui::FullOutput const& on = p.run(gui_test::click_at(p.bounds(switch_id("Draw math")).center()));
    EXPECT_TRUE(kit_test::text_starting(on, single));

    // This wording belongs to the switch being off, which is how a new screen starts; the click
    // below turns it on and must bring the other wording at once.
    EXPECT_TRUE(p.shown("How many spaces Shift+Tab takes back from a line indented with spaces."));
    gui::FullOutput const& spaces = p.run(gui_test::click_at(p.bounds(switch_id("Indent with spaces")).center()));
    EXPECT_TRUE(kit_test::text_starting(spaces, "How many spaces Tab puts in, and Shift+Tab takes back."));
}

TEST(EditorPage, TheSpellingRowsFollowTheSwitchAndTheLanguages)
{
    char const* const language = "Spelling language";
    char const* const own_help = "Words spelled wrong are underlined, by this computer's own dictionary";
    Screen p;
    p.env.spell_status = "Words spelled wrong are underlined, by this computer's English (UK) dictionary (hunspell).";
    EXPECT_TRUE(p.shown(language));
    EXPECT_TRUE(p.shown(p.env.spell_status));
    EXPECT_FALSE(p.shown(own_help));
    EXPECT_EQ(kit_test::node(p.run(), gui::id::make("spell-language")).value, "Automatic");

    // The entry is picked by its label while the setting takes the code paired with it: "German"
    // stores "de_DE".
    p.pick(gui::id::make("spell-language"), "German");
    EXPECT_EQ(p.settings.spell_language, "de_DE");
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    EXPECT_EQ(kit_test::node(p.run(), gui::id::make("spell-language")).value, "German");
    p.pick(gui::id::make("spell-language"), "Automatic");
    EXPECT_EQ(p.settings.spell_language, "");

    // A stored code no language has shows Automatic and is kept.
    p.settings.spell_language = "fr_FR";
    EXPECT_EQ(kit_test::node(p.run(), gui::id::make("spell-language")).value, "Automatic");
    // Checked after the row has been drawn: a dropdown that wrote back the entry it shows would
    // lose the stored code.
    EXPECT_EQ(p.settings.spell_language, "fr_FR");

    gui::FullOutput const& off = p.run(gui_test::click_at(p.bounds(switch_id("Check spelling")).center()));
    EXPECT_FALSE(kit_test::text_starting(off, language)) << "hidden in the frame of the flip";
    // The environment still holds its status text at this point, so the row has to look at the
    // switch too, and not just at whether there is a status.
    EXPECT_TRUE(p.shown(own_help)) << "the status is for spelling that's on";

    Screen one;
    // Takes German away and leaves English (UK) alone in the list.
    one.languages.pop_back();
    one.env.spell_languages = one.languages;
    EXPECT_FALSE(one.shown(language)) << "one language leaves nothing to choose";
}

TEST(EditorPage, ChangesOfAFrameGiveOneChangeAfterTheLastRow)
{
    Screen p;
    // Three switches and a stepper are clicked in one frame. A page that reported each row by
    // itself would return four changes where one is expected.
    EXPECT_EQ(p.click({ switch_id("Live preview"), switch_id("Minimap"), switch_id("Blinking cursor"),
                  gui::id::child(stepper_id("Font size"), "more") }),
        (Actions { sa::Changed {} }));
    EXPECT_FALSE(p.settings.live_preview);
    EXPECT_FALSE(p.settings.minimap);
    EXPECT_FALSE(p.settings.caret_blink);
    // One step of 1 up from the starting size of 16.
    EXPECT_EQ(p.settings.font_size, 17.0f);
}

TEST(EditorPage, ChoicesStoreTheEntrysValue)
{
    Screen p;
    p.pick(gui::id::make("animate-pictures"), "On hover");
    EXPECT_EQ(p.settings.animate_pictures, wendle_ui::images::Play::Hover);
    EXPECT_TRUE(p.shown("Only the picture the pointer's over plays"));
    p.pick(gui::id::make("formatting-bar"), "Not while typing");
    EXPECT_EQ(p.settings.formatting_bar, settings::FormattingBar::WhileIdle);
    EXPECT_TRUE(p.shown("The formatting bar steps out of the way while you type"));
    p.pick(gui::id::make("formatting-bar"), "Never");
    EXPECT_EQ(p.settings.formatting_bar, settings::FormattingBar::Never);
    // Several picks were made by now, yet a single change is expected: the list holds what the
    // latest pick gave and doesn't add up.
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));

    EXPECT_TRUE(p.shown("The wheel moves around the canvas, and zooms with Ctrl held."));
    p.pick(gui::id::make("canvas-wheel"), "Zooms the canvas");
    EXPECT_TRUE(p.settings.wheel);
    EXPECT_TRUE(p.shown("The wheel zooms the canvas, and moves around it with Ctrl held."));
    // The wheel's choice reaches 50 past the row's control area on the left.
    EXPECT_NEAR(p.bounds(gui::id::make("canvas-wheel")).width(), 210.0f, 0.01f);
}

// A row's description wraps before its control: a wide dropdown must not be
// drawn over the end of the words beside it.
TEST(EditorPage, NoDropdownCoversItsRowsDescription)
{
    struct Case {
        // The id names the dropdown, and the description is only the beginning of the row's text,
        // enough to find it by.
        char const* id;
        char const* description;
    };
    Case const cases[] = {
        { "canvas-wheel", "The wheel moves around the canvas" },
        { "animate-pictures", "GIFs and other moving pictures" },
        { "formatting-bar", "The formatting bar" },
        { "spell-language", "Automatic is the language" },
    };
    // The narrower page leaves the words less room beside the control, so the wrapping is tried at
    // two widths.
    for (float width : { 520.0f, 700.0f }) {
        Screen p;
        // Without spell checking the language row isn't drawn, and its case would find no
        // dropdown.
        p.settings.spell_check = true;
        p.env.spell_status.clear();
        p.width = width;
        gui::FullOutput const& out = p.run();
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(width));
            Rect const pill = kit_test::node(out, gui::id::make(c.id)).bounds;
            // A dropdown that wasn't drawn could pass the overlap check below without proving
            // anything, so the test stops here instead.
            ASSERT_GT(pill.width(), 0.0f) << "no dropdown";
            std::optional<gui::shape::TextShape> const text = kit_test::text_starting(out, c.description);
            // The optional is dereferenced next, so the test must not go on without a text.
            ASSERT_TRUE(text) << "no description";
            Rect const words = kit_test::text_rect(*text);
            EXPECT_FALSE(words.intersects(pill))
                << "the words end at " << words.max.x << ", the dropdown starts at " << pill.min.x;
        }
    }
}

// One call of font_choices and what it should give. The labels and monospaced flags are parallel,
// one per entry in order, and selected is an index into that same list.
struct FontCase {
    char const* what;
    std::vector<ListedFamily> families;
    std::string setting;
    bool code;
    std::vector<std::string> labels;
    std::vector<bool> monospaced;
    std::size_t selected;
    bool missing;
};

TEST(EditorPage, FontChoicesOfEachKindOfSetting)
{
    // Automatic and the file entry come first, at 0 and 1. With "D" stored, the code row puts B
    // and D ahead of the rest, so D is at 3; the text row keeps the listed order, so D is at 5,
    // and marks no entry as monospaced. A stored font that isn't listed gets an entry of its own
    // at 2 and pushes the families down. It counts as missing only when there is a list to judge
    // by. A path is labelled by its last part, or whole if it has none, and a byte that isn't
    // valid UTF-8 becomes U+FFFD.
    std::vector<FontCase> const cases {
        { "code, automatic", FAMILIES, "", true, { "Automatic", "Font file…", "B", "D", "A", "C" },
            { false, false, true, true, false, false }, 0, false },
        { "code, a family", FAMILIES, "D", true, { "Automatic", "Font file…", "B", "D", "A", "C" },
            { false, false, true, true, false, false }, 3, false },
        { "text, a family", FAMILIES, "D", false, { "Automatic", "Font file…", "A", "B", "C", "D" },
            { false, false, false, false, false, false }, 5, false },
        { "a family not here", FAMILIES, "Zed", true, { "Automatic", "Font file…", "Zed", "B", "D", "A", "C" },
            { false, false, false, true, true, false, false }, 2, true },
        { "no list yet", {}, "D", true, { "Automatic", "Font file…", "D" }, { false, false, false }, 2, false },
        { "no list yet, automatic", {}, "", false, { "Automatic", "Font file…" }, { false, false }, 0, false },
        { "no list yet, a file", {}, "/nowhere/Gone.ttf", false, { "Automatic", "Font file…", "Gone.ttf" },
            { false, false, false }, 2, false },
        { "a file not there", FAMILIES, "/nowhere/Gone.ttf", false,
            { "Automatic", "Font file…", "Gone.ttf", "A", "B", "C", "D" },
            { false, false, false, false, false, false, false }, 2, true },
        { "a name of no file", FAMILIES, "/", false, { "Automatic", "Font file…", "/", "A", "B", "C", "D" },
            { false, false, false, false, false, false, false }, 2, true },
        { "bytes not UTF-8", {}, "/x/F\xffnt.otf", false, { "Automatic", "Font file…", "F\xEF\xBF\xBDnt.otf" },
            { false, false, false }, 2, false },
    };
    for (FontCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // The function is called directly, without a screen, so these cases test the entries apart
        // from how they are drawn.
        sp::FontChoices const got = sp::font_choices(c.families, c.setting, c.code);
        std::vector<std::string> labels;
        std::vector<bool> monospaced;
        for (auto const& e : got.entries) {
            labels.push_back(e.label);
            monospaced.push_back(e.monospaced);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(monospaced, c.monospaced);
        EXPECT_EQ(got.selected, c.selected);
        EXPECT_EQ(got.missing, c.missing);
    }
}

TEST(EditorPage, AFontFileIsShownByItsNameAndWarnedOfOnceGone)
{
    wendle_test::TempDir dir;
    std::filesystem::path const file = dir.path() / "Fancy Serif.ttf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the page is drawn. Its content is no font, which shows that the row's warning depends
    // on the file being there and not on what it holds.
    std::ofstream(file) << "not really a font";
    Screen p;
    p.settings.text_font = file.string();
    gui::FullOutput const& there = p.run();
    EXPECT_EQ(kit_test::node(there, font_id(false)).value, "Fancy Serif.ttf");
    EXPECT_TRUE(kit_test::text_starting(there, "The words of a note."));

    // Nothing else changes between the two runs, so the page has to notice by itself that the file
    // has gone.
    std::filesystem::remove(file);
    gui::FullOutput const& gone = p.run();
    EXPECT_TRUE(kit_test::text_starting(gone, "Fancy Serif.ttf isn't on this computer, so wendle's own is used."));
    EXPECT_EQ(kit_test::node(gone, font_id(false)).value, "Fancy Serif.ttf") << "still what is stored";
    EXPECT_EQ(p.settings.text_font, file.string());

    // Before the list is read nothing is said to be missing.
    p.env.font_families = {};
    // The file is still gone, so it is the empty family list alone that silences the warning.
    EXPECT_FALSE(p.shown("Fancy Serif.ttf isn't on this computer"));
    p.settings.code_font = "Nowhere Mono";
    EXPECT_FALSE(p.shown("Nowhere Mono isn't on this computer"));
    p.env.font_families = p.families;
    EXPECT_TRUE(p.shown("Nowhere Mono isn't on this computer, so wendle's own is used."));
}

TEST(EditorPage, PicksOfAFontRow)
{
    for (bool code : { false, true }) {
        SCOPED_TRACE(code ? "code" : "text");
        Screen p;
        // A reference into the screen's settings, so each check below reads the value as the
        // latest pick left it.
        std::string& setting = code ? p.settings.code_font : p.settings.text_font;
        p.pick(font_id(code), "Font file…");
        // Choosing the file entry only asks for a font to be picked, and says for which row. The
        // setting stays as it was, so no change is reported with it.
        EXPECT_EQ(p.actions, (Actions { sa::PickFont { code } })) << "and no change";
        EXPECT_EQ(setting, "");
        p.pick(font_id(code), "D");
        EXPECT_EQ(setting, "D");
        EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
        p.pick(font_id(code), "Automatic");
        EXPECT_EQ(setting, "");
        EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    }
    // The stored entry of a missing font is picked to no effect.
    Screen p;
    p.settings.code_font = "Zed";
    // "Zed" is in none of the families, but as the stored font it has an entry of its own, already
    // selected. Picking it alters nothing and so must report nothing.
    p.pick(font_id(true), "Zed");
    EXPECT_EQ(p.actions, Actions {});
    EXPECT_EQ(p.settings.code_font, "Zed");
}

TEST(EditorPage, TypingNarrowsTheFontListAndEnterPicks)
{
    Screen p;
    // These names replace the one-letter families so that a typed word can match some of them and
    // not others.
    p.families = { { "Alpha", false }, { "Beta Mono", true }, { "Gamma", false }, { "Delta Mono", true } };
    p.env.font_families = p.families;
    // The click opens the row's list, and the text that follows goes to it as a filter.
    p.run(gui_test::click_at(p.bounds(font_id(true)).center()));
    p.run({ gui::input::TextEvent { "mono" } });
    gui::FullOutput const& narrowed = p.run();
    // The accessibility output is optional and is dereferenced in the loop below.
    ASSERT_TRUE(narrowed.accessibility);
    std::vector<std::string> rows;
    for (auto const& n : narrowed.accessibility->nodes)
        for (char const* name : { "Alpha", "Beta Mono", "Gamma", "Delta Mono", "Automatic" })
            if (n.label == name && n.id.value != font_id(true).value && n.bounds.width() > 0.0f)
                rows.push_back(name);
    // Lower-case "mono" finds both "Mono" families, so case is ignored, and Automatic is filtered
    // out like any other entry that doesn't match.
    EXPECT_EQ(rows, (std::vector<std::string> { "Beta Mono", "Delta Mono" }));
    p.run({ gui_test::key(gui::Key::Enter) });
    // Enter takes the first row left by the filter, with no arrow key pressed before it.
    EXPECT_EQ(p.settings.code_font, "Beta Mono");
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
}

} // namespace editor_page_tests
