// The palette's model: the fuzzy score and needle, modes, each mode's rows
// on a small vault, the row cache, and what rows and highlights ask for.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "wendle_ui/commands.hpp"
#include "wendle_ui/palette_fixture.hpp"
#include "wendle_ui/theme/color.hpp"

namespace palette_tests {

using namespace wendle_ui::palette;
using palette_test::at;
using palette_test::folder;
using palette_test::note;
using palette_test::Vault;

std::vector<std::string> names(std::vector<Item> const& rows)
{
    std::vector<std::string> out;
    for (Item const& row : rows) {
        if (auto const* n = std::get_if<item::Note>(&row))
            out.push_back(n->name);
        else if (auto const* c = std::get_if<item::Create>(&row))
            out.push_back("+" + c->text);
        else if (auto const* k = std::get_if<item::Command>(&row))
            out.push_back(k->id);
        else if (auto const* h = std::get_if<item::Hit>(&row))
            out.push_back(h->name);
        else if (auto const* ch = std::get_if<item::Choice>(&row))
            out.push_back(ch->value);
    }
    return out;
}

TEST(PaletteScore, FuzzyScoresAndNeedles)
{
    struct Case {
        char const* needle;
        char const* candidate;
        std::optional<std::int32_t> score;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "ab", "ab", 48 },               // 4 × (1+4 + 7)
        { "ab", "xa-b", 23 },             // 4 × (1 + 1+4) − 1
        { "", "abcdefgh", -2 },           // nothing to find: the length alone
        { "abc", "ab", std::nullopt },    // longer than the candidate
        { "ba", "ab", std::nullopt },     // order matters
        { "AB", "xAB", 32 },              // both sides lower-cased
        { "a b", "ab", 48 },              // blanks in the needle are dropped
        { "b", "a_b", 20 },               // "_" starts a word: 4 × (1+4) − 0
        { "é", "CAFÉ", 3 },               // 4 × 1 − 1
        { "δοσ", "ΟΔΟΣ", std::nullopt },  // the whole word lowers to a final sigma
        { "δος", "ΟΔΟΣ", 59 },            // 4 × (1 + 7 + 7) − 1
    };
    // clang-format on
    for (Case const& c : cases)
        EXPECT_EQ(score(c.needle, c.candidate), c.score) << c.needle << " / " << c.candidate;

    EXPECT_EQ(needle(" A\u00A0b\u3000C\t\u2003"), (std::vector<char32_t> { U'a', U'b', U'c' }));
    EXPECT_EQ(needle("İ"), (std::vector<char32_t> { U'i', U'\u0307' })) << "full lower-casing";
    EXPECT_EQ(needle("ΑΣ"), (std::vector<char32_t> { U'α', U'ς' })) << "of the whole string";
    EXPECT_TRUE(needle(" \u00A0\u3000").empty());
}

TEST(PaletteScore, ModesAndPickersOverrideThem)
{
    struct Case {
        char const* query;
        Mode mode;
    };
    std::vector<Case> const cases = { { "", Mode::Notes }, { "x", Mode::Notes }, { "é/", Mode::Notes },
        { "\u2215a", Mode::Notes }, { "/", Mode::Text }, { "/a", Mode::Text }, { "#", Mode::Tags },
        { ">x", Mode::Commands }, { " >x", Mode::Notes } };
    for (Case const& c : cases)
        EXPECT_EQ(mode_of(c.query), c.mode) << c.query;

    Vault v;
    palette_test::fill(v);
    Picker picker { "theme", "Themes", "Pick a theme…", { { "a", "Alpha", "", std::nullopt, false } },
        wendle_ui::icons::Icon::Appearance };
    for (char const* query : { ">", "#", "/", "" }) {
        Palette p = Palette::pick(picker);
        p.query = query;
        std::vector<Item> scratch;
        std::vector<Item> const& rows = wendle_ui::palette::rows(p, v.sources(), scratch);
        if (std::string_view(query).empty())
            EXPECT_EQ(names(rows), std::vector<std::string> { "a" });
        else
            EXPECT_TRUE(rows.empty()) << query << ": the prefix is part of the picker's search text";
    }
}

TEST(PaletteNotes, RecentsThenTreeOrderAndTheCreateRow)
{
    Vault v;
    palette_test::fill(v);
    // The second recent path names the note with a doubled separator.
    v.recent_files = { at("inbox.md"), "/v/work//budget.md", at("filler 03.md") };
    struct Case {
        char const* query;
        std::vector<std::string> rows;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "", { "Inbox", "budget", "filler 03", "Plän 1", "Plän 2", "Plän 3", "Plän 4", "Plän 5", "Plän 6", "Plän 7" } },
        { "   ", { "Inbox", "budget", "filler 03", "Plän 1", "Plän 2", "Plän 3", "Plän 4", "Plän 5", "Plän 6", "Plän 7" } },
        { "Plan", { "plan" } },                                       // ASCII case is ignored: no Create
        { "PLÄN", { "Plän 1", "Plän 2", "Plän 3", "Plän 4", "Plän 5", "Plän 6", "Plän 7", "Plän 8", "Plän 9",
                     "Plän 10", "+PLÄN" } },                           // other letters are not folded
        { "weekly", { "Weekly sync", "+weekly" } },                   // by title
        { " meeting ", { "Weekly sync", "+meeting" } },                // by file name, trimmed for Create
        { "δοσ", { "ΟΔΟΣ", "+δοσ" } },                                 // each character lowered alone
        { "zzz", { "+zzz" } },
    };
    // clang-format on
    for (Case const& c : cases) {
        std::vector<Item> rows = items(c.query, v.sources());
        EXPECT_EQ(names(rows), c.rows) << '"' << c.query << '"';
    }
}

TEST(PaletteNotes, HaystackBonusAndTies)
{
    // Hand-computed for "ab": "xab" scores 4 × (1 + 7) − 0 + 40 for the name;
    // "ab/zz" (folder and name) 4 × (1+4 + 7) − 1; "qq ab-c" (title, then the
    // file's shown name) the same 47, after it in tree order.
    Vault v;
    v.tree = { folder(at("ab"), { note(at("ab/zz.md")) }), note(at("ab-c.md")), note(at("xab.md")),
        note(at("nothing.md")) };
    v.facts(at("ab-c.md"), { "Qq", {}, std::nullopt });
    EXPECT_EQ(names(items("ab", v.sources())), (std::vector<std::string> { "xab", "zz", "Qq", "+ab" }));

    item::Note row = note_item(v.tree[0].children->front(), &v.root, v.index);
    EXPECT_EQ(row.detail, "ab");
    EXPECT_EQ(row.path, "/v/ab/zz.md");
}

TEST(PaletteNotes, TheExactNameLeadsAcrossLanguageFolders)
{
    // A manual's pages: each command under every language's platform
    // folder, the near names in shorter folders than the exact ones. The
    // folder in front of the name mustn't lend the match its letters
    // ("common" for "chmod", "pages" for "grep") nor cost the exact name
    // its place by its length.
    Vault v;
    std::vector<std::string> const languages { "pages", "pages.de", "pages.fr", "pages.es", "pages.it", "pages.ja",
        "pages.ko", "pages.nl", "pages.pl", "pages.pt_BR", "pages.ru", "pages.zh" };
    for (std::string const& language : languages) {
        std::vector<palette_test::Node> platforms;
        platforms.push_back(folder(at(language + "/common"),
            { note(at(language + "/common/chmod.md")), note(at(language + "/common/grep.md")),
                note(at(language + "/common/tar.md")), note(at(language + "/common/bzgrep.md")) }));
        platforms.push_back(folder(at(language + "/osx"),
            { note(at(language + "/osx/gchmod.md")), note(at(language + "/osx/ggrep.md")),
                note(at(language + "/osx/tart.md")) }));
        platforms.push_back(folder(at(language + "/linux"),
            { note(at(language + "/linux/egrep.md")), note(at(language + "/linux/fgrep.md")) }));
        v.tree.push_back(folder(at(language), std::move(platforms)));
    }
    for (char const* name : { "chmod", "grep", "tar" }) {
        std::vector<std::string> const rows = names(items(name, v.sources()));
        ASSERT_EQ(rows.size(), 10u) << name << ": the ten best, no Create row";
        EXPECT_EQ(rows, std::vector<std::string>(10, name)) << name;
    }
    // The folder still finds what the name alone doesn't.
    std::vector<Item> const german = items("de osx gchmod", v.sources());
    ASSERT_FALSE(german.empty());
    auto const* first = std::get_if<item::Note>(&german.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "gchmod");
    EXPECT_EQ(first->detail, "pages.de/osx");
}

TEST(PaletteNotes, RowsCarryTwoTagsAndTheColour)
{
    Vault v;
    palette_test::fill(v);
    struct Case {
        char const* query;
        std::vector<std::string> tags;
        std::optional<gui::Color32> color;
        char const* detail;
    };
    std::vector<Case> const cases = {
        { "budget", { "work", "work/plan" }, wendle_ui::theme::named_color("red"), "work" },
        { "weekly", { "work" }, wendle_ui::theme::parse_color("#00ff00"), "work" },
        { "plan-2024", { "work/plan" }, std::nullopt, "work" }, // an unreadable colour is none
        { "inbox", { "home" }, std::nullopt, "" },
    };
    for (Case const& c : cases) {
        std::vector<Item> rows = items(c.query, v.sources());
        ASSERT_FALSE(rows.empty()) << c.query;
        auto const& n = std::get<item::Note>(rows.front());
        EXPECT_EQ(n.tags, c.tags) << c.query;
        EXPECT_EQ(n.color, c.color) << c.query;
        EXPECT_EQ(n.detail, c.detail) << c.query;
    }

    // Outside the root the folder is shown as it is; a broken name is repaired.
    wendle_core::vault::NoteIndex none;
    EXPECT_EQ(
        place("/elsewhere/x/a.b.md", &v.root, none), (std::pair<std::string, std::string> { "a.b", "/elsewhere/x" }));
    EXPECT_EQ(place("/v/bad\xff.md", &v.root, none).first, "bad\uFFFD");
    EXPECT_EQ(place("/v/.hidden", nullptr, none), (std::pair<std::string, std::string> { ".hidden", "/v" }));
}

TEST(PaletteTags, SplitFilterAndSearch)
{
    Vault v;
    palette_test::fill(v);
    v.recent_files = { at("work/plan-2024.md") };
    auto const all = v.index.all();
    struct Split {
        char const* text;
        char const* tag;
        char const* rest;
    };
    // clang-format off
    std::vector<Split> const splits = {
        { "work/plan budget", "work/plan", "budget" },  // the longest tag that fits
        { "WORK   rest", "WORK", "rest" },               // as typed, rest trimmed
        { "work/planning", "work/planning", "" },         // no tag fits: up to the first space
        { "nosuch rest", "nosuch", "rest" },
        { "", "", "" },
        { " x", "", "x" },                                // no tag at all
    };
    // clang-format on
    for (Split const& s : splits) {
        auto [tag, rest] = split_tag(s.text, all);
        EXPECT_EQ(tag, s.tag) << s.text;
        EXPECT_EQ(rest, s.rest) << s.text;
    }

    struct Case {
        char const* query;
        std::vector<std::string> rows;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "#", { "plan", "Plän 1", "Plän 2", "Plän 3", "Plän 4", "Plän 5", "Plän 6", "Plän 7", "Plän 8", "Plän 9" } },
        { "#Work", { "plan", "budget", "Weekly sync" } },   // nested tags too; by recency
        { "#work/plan budget", { "budget" } },
        { "#work/plan nothing", {} },                       // never a Create row
        { "#work/planning", {} },
        { "#nosuch rest", {} },
    };
    // clang-format on
    for (Case const& c : cases)
        EXPECT_EQ(names(items(c.query, v.sources())), c.rows) << c.query;
}

TEST(PaletteCommands, RecencyLabelsAndTheCap)
{
    Vault v;
    for (char const* title :
        { "Open", "Close", "Zoom", "Alpha", "Beta", "Gamma", "Delta", "Theta", "Iota", "Kappa", "Lambda", "Mu" })
        v.commands.push_back({ std::string("c-") + title, "View", title, std::nullopt });
    v.commands.push_back({ "n-open-a", "Note", "Open A", "Cmd+O" });
    v.commands.push_back({ "n-open-b", "Note", "Open B", std::nullopt });
    v.recent_commands = { "c-Zoom", "c-Mu", "n-open-b" };
    struct Case {
        char const* query;
        std::vector<std::string> rows;
    };
    // clang-format off
    std::vector<Case> const cases = {
        // 1000, 990, 980, then labels in byte order, ten in all.
        { ">", { "c-Zoom", "c-Mu", "n-open-b", "n-open-a", "c-Alpha", "c-Beta", "c-Close", "c-Delta", "c-Gamma",
                 "c-Iota" } },
        // Equal scores: the recent one gains 980 ÷ 50 = 19 and leads.
        { "> note open ", { "n-open-b", "n-open-a" } },
        { ">open a", { "n-open-a" } },
        { ">nothing at all", {} },
    };
    // clang-format on
    for (Case const& c : cases)
        EXPECT_EQ(names(command_items(c.query, v.sources())), c.rows) << c.query;

    v.recent_commands.clear();
    EXPECT_EQ(names(command_items(">note open", v.sources())), (std::vector<std::string> { "n-open-a", "n-open-b" }))
        << "ties go by label";
    auto rows = command_items(">open a", v.sources());
    EXPECT_EQ(std::get<item::Command>(rows.at(0)), (item::Command { "n-open-a", "Note", "Open A", "Cmd+O" }));
}

TEST(PaletteCommands, TheBuiltInCommandsRankForNewNoteByTheirScores)
{
    // The application's own commands, as it lists them after ">".
    Vault v;
    wendle_ui::commands::CommandRegistry const registry = wendle_ui::commands::CommandRegistry::builtin();
    for (wendle_ui::commands::CommandSpec const& spec : registry.specs())
        if (spec.id != "command_palette")
            v.commands.push_back({ spec.id, spec.category, spec.title, std::nullopt });
    // Every command's label scored, highest first and ties by label: the
    // list must be that order's first ten.
    std::vector<std::pair<std::int32_t, std::string>> scored;
    std::map<std::string, std::string> id_of;
    for (auto const& c : v.commands) {
        std::string const label = c.category + ": " + c.title;
        if (std::optional<std::int32_t> const s = score("new note", label)) {
            scored.emplace_back(*s, label);
            id_of[label] = c.id;
        }
    }
    std::ranges::sort(scored,
        [](auto const& a, auto const& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::min<std::size_t>(scored.size(), 10); ++i)
        expected.push_back(id_of[scored[i].second]);
    std::vector<std::string> const rows = names(command_items(">new note", v.sources()));
    EXPECT_EQ(rows, expected);
    // The greedy, leftmost scoring gives "Open this week's note" the n of
    // "notes", two word starts and a longer run of letters in a row, so it
    // outscores the exact "New note", whose n is taken at "Note:".
    EXPECT_EQ(score("new note", "Daily notes: Open this week's note"), 140);
    EXPECT_EQ(score("new note", "Note: New note"), 129);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "open_this_week");
    EXPECT_EQ(rows[1], "new_note");
}

// A command is found by the words of its id too, after every command whose
// label matches: ">board" finds "New canvas", which makes a board.
TEST(PaletteCommands, TheIdsWordsFindACommandAfterTheLabels)
{
    Vault v;
    v.commands.push_back({ "board.new", "Canvas", "New canvas", std::nullopt });
    v.commands.push_back({ "board.export", "Board", "Export the board", std::nullopt });
    v.commands.push_back({ "view.zoom_in", "View", "Zoom in", std::nullopt });
    EXPECT_EQ(names(command_items(">board", v.sources())), (std::vector<std::string> { "board.export", "board.new" }));
    EXPECT_EQ(names(command_items(">new canvas", v.sources())), (std::vector<std::string> { "board.new" }));
    EXPECT_EQ(names(command_items(">zoom in", v.sources())), (std::vector<std::string> { "view.zoom_in" }));
    EXPECT_TRUE(command_items(">boardroom", v.sources()).empty());
}

TEST(PaletteText, SearchesOnlyWhenTheTextChanges)
{
    Vault v;
    palette_test::fill(v);
    using wendle_core::search::TakeStamp;
    v.corpus.update(at("work/budget.md"), "The budget for the year is tight.\n", TakeStamp::No);
    for (int i = 1; i <= 8; ++i)
        v.corpus.update(at("filler 0" + std::to_string(i) + ".md"), "common words\n", TakeStamp::No);

    std::optional<TextSearch> search;
    std::vector<Item> rows = hit_items("/budget", search, v.sources());
    ASSERT_EQ(rows.size(), 1u);
    auto const& hit = std::get<item::Hit>(rows[0]);
    EXPECT_EQ(hit.name, "budget");
    EXPECT_EQ(hit.detail, "work");
    EXPECT_EQ(hit.color, wendle_ui::theme::named_color("red"));
    ASSERT_TRUE(hit.snippet);
    ASSERT_FALSE(hit.ranges.empty());
    EXPECT_EQ(hit.snippet->substr(hit.ranges[0].first, hit.ranges[0].second - hit.ranges[0].first), "budget");
    EXPECT_EQ(action_of(rows[0], nullptr), Action(action::OpenAt { hit.at, "/v/work/budget.md" }));

    EXPECT_EQ(hit_items("/common", search, v.sources()).size(), 6u) << "at most six hits";
    EXPECT_EQ(search->text, "common");

    // The same trimmed text reuses the cache even though the corpus knows
    // better; a hit without a snippet opens the note plainly.
    search->hits = { wendle_core::search::Hit { at("inbox.md"), {}, 3 } };
    rows = hit_items("/  common ", search, v.sources());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<item::Hit>(rows[0]).matches, 3u);
    EXPECT_EQ(action_of(rows[0], nullptr), Action(action::Open { "/v/inbox.md" }));
    EXPECT_EQ(hit_items("/budget", search, v.sources()).size(), 1u);
}

Picker thirty()
{
    Picker p { "theme", "Themes", "Pick a theme…", {}, wendle_ui::icons::Icon::Appearance };
    for (int i = 1; i <= 30; ++i)
        p.choices.push_back({ "v" + std::to_string(i), "Choice " + std::to_string(i), "", std::nullopt, false });
    return p;
}

TEST(PalettePicker, LabelMatchesFirstStableAndUncapped)
{
    Picker picker { "theme", "Themes", "", {}, wendle_ui::icons::Icon::Appearance };
    picker.choices = { { "dark", "Dark", "built-in", std::nullopt, false },
        { "solar", "Solar", "dark variant", std::nullopt, false }, { "dusk", "Dusk", "", std::nullopt, true },
        { "light", "Light", "built-in", std::nullopt, false } };
    struct Case {
        char const* query;
        std::vector<std::string> rows;
    };
    std::vector<Case> const cases = {
        { "", { "dark", "solar", "dusk", "light" } },
        { "d", { "dark", "dusk", "solar" } }, // equal label scores keep their order, then the detail match
        { " dark ", { "dark", "solar" } },
        { "builtin", { "dark", "light" } },
        { "#d", {} },
    };
    for (Case const& c : cases)
        EXPECT_EQ(names(choice_items(c.query, picker)), c.rows) << c.query;
    EXPECT_EQ(choice_items("", thirty()).size(), 30u);

    Palette p = Palette::pick(picker);
    EXPECT_EQ(p.selected, 2u);
    EXPECT_EQ(p.previewed, "dusk");
    EXPECT_FALSE(p.preview_due);
    EXPECT_EQ(Palette::pick(thirty()).previewed, "v1") << "the first choice stands in for a current one";
    EXPECT_FALSE(Palette::pick(Picker {}).previewed);
}

TEST(PalettePicker, TopKeepsTenRowsAroundTheHighlight)
{
    struct Case {
        std::size_t top, selected, count, expected;
    };
    std::vector<Case> const cases = {
        { 0, 12, 30, 3 }, // pushed down by the highlight
        { 3, 8, 30, 3 }, // kept while the highlight is in view
        { 9, 2, 30, 2 }, // pulled up to it
        { 25, 29, 30, 20 }, // never past the last ten
        { 5, 3, 4, 0 }, // a short list shows from the start
    };
    for (Case const& c : cases)
        EXPECT_EQ(top_for(c.top, c.selected, c.count), c.expected) << c.top << " " << c.selected << " " << c.count;
}

TEST(PaletteCache, RebuildsOnAQueryGenerationOrRecentCount)
{
    Vault v;
    palette_test::fill(v);
    v.commands.push_back({ "a", "View", "Alpha", std::nullopt });
    Palette p;
    std::vector<Item> scratch;
    auto first = [&] { return names(rows(p, v.sources(), scratch)).at(0); };

    p.query = "weekly";
    EXPECT_EQ(first(), "Weekly sync");
    v.facts(at("work/meeting notes.md"), { "Monthly sync", {}, std::nullopt });
    EXPECT_EQ(first(), "Weekly sync") << "the same query, generation and recent count reuse the rows";
    v.generation++;
    EXPECT_EQ(first(), "+weekly");
    p.query = "monthly";
    EXPECT_EQ(first(), "Monthly sync");
    v.facts(at("work/meeting notes.md"), { "Yearly sync", {}, std::nullopt });
    p.query = "yearly";
    EXPECT_EQ(first(), "Yearly sync") << "the notes' kept search texts follow the index between rescans";

    p.query = "";
    EXPECT_EQ(first(), "Plän 1");
    v.recent_files = { at("inbox.md") };
    EXPECT_EQ(first(), "Inbox") << "a new recent count rebuilds";

    p.query = ">";
    EXPECT_EQ(first(), "a");
    v.commands.insert(v.commands.begin(), { "0", "App", "First", std::nullopt });
    EXPECT_EQ(first(), "a");
    p.query = "> ";
    EXPECT_EQ(first(), "0");

    // Picker rows follow the choices every frame.
    Palette picking = Palette::pick(thirty());
    EXPECT_EQ(names(rows(picking, v.sources(), scratch)).at(0), "v1");
    picking.picker->choices.erase(picking.picker->choices.begin());
    EXPECT_EQ(names(rows(picking, v.sources(), scratch)).at(0), "v2");
}

TEST(PaletteActions, RowsPicksAndPreviews)
{
    Picker picker = thirty();
    struct Case {
        Item row;
        Action action;
    };
    std::vector<Case> const cases = {
        { item::Note { "/v/a.md", "a", "", {}, std::nullopt }, action::Open { "/v/a.md" } },
        { item::Create { "New one" }, action::Create { "New one" } },
        { item::Command { "tabs.close", "Tabs", "Close", std::nullopt }, action::Run { "tabs.close" } },
        { item::Choice { "v3", "Choice 3", "", std::nullopt, false }, action::Pick { "theme", "v3" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(action_of(c.row, &picker), c.action);

    Palette p = Palette::pick(picker);
    std::vector<Item> const rows = choice_items("", *p.picker);
    EXPECT_FALSE(preview(p, rows)) << "not due";
    p.preview_due = true;
    EXPECT_FALSE(preview(p, rows)) << "the highlighted value was already previewed";
    p.selected = 1;
    EXPECT_EQ(preview(p, rows), Action(action::Preview { "theme", "v2" }));
    EXPECT_FALSE(preview(p, rows));
    p.selected = 40;
    EXPECT_FALSE(preview(p, rows));

    // A query matching nothing shows the choice in use again, once.
    p.selected = 0;
    EXPECT_EQ(preview(p, {}), Action(action::Preview { "theme", "v1" }));
    EXPECT_FALSE(preview(p, {}));
    p.picker->choices[2].current = true;
    p.previewed = "v2";
    EXPECT_EQ(preview(p, {}), Action(action::Preview { "theme", "v3" }));
}

} // namespace palette_tests
