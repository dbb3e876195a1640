// The spine of what a plugin's script puts into the window: the key rule,
// options and their readers, the surfaces and dialogs its Host keeps, status
// items and formatting bar buttons, and menu items and buttons at the
// window's places and in plugins' own zones. Each call is checked in full
// before it keeps a callback, and keeps it before it sends its message.

#include "host_fixture.hpp"
#include "support/script.hpp"

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/handles/surfaces.hpp"
#include "wendle_script/handles/ui.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace handles_tests {

using namespace wendle_script;
using namespace wendle_script::host::fixture;
using handles::Options;
using wendle_plugin::permission::Permission;
using wendle_plugin::store::Value;

// The ending that key refusals share, kept in one place so that a change of wording is made once
// for the tables below.
std::string const KEY_TEXT
    = "can't name what it adds: use lowercase letters, digits, - _ and ., starting with a letter";

// The refusal without "Panicked: ", since handles::checked gives it bare. Tests that go through a
// script add that prefix themselves.
std::string refused_key(std::string const& key)
{
    return "\u201c" + key + "\u201d " + KEY_TEXT;
}

/// A script of the UI modules whose functions `case0` … are the given
/// bodies, and what each one's call came to: its value shown, or its error.
struct Cases {
    // The bodies become one script over one host, so whatever case0 adds is still there for case1
    // unless the test clears it. Only Ui is given at loading; other permissions are set through
    // gate().
    explicit Cases(std::vector<std::string> const& bodies, std::string const& more = "")
        : script(source(bodies, more), wendle_plugin::permission::Set { Permission::Ui })
    {
    }

    // Static, so it can run before the object exists, and so that the commands test can use the
    // same source under other permissions.
    static std::string source(std::vector<std::string> const& bodies, std::string const& more)
    {
        // render takes one argument and gives 1, run takes none and gives 2. Tests tell callbacks
        // apart by these results. `more` goes in before the cases, so it can bring in further
        // modules and functions for them to use.
        std::string out = "use wendle::views;\nuse wendle::status;\nuse wendle::tools;\nuse wendle::zones;\n"
                          "use wendle::Zone;\nuse wendle::Side;\nfn render(n) { 1 }\nfn run() { 2 }\n"
            + more;
        // Doubled braces are literal ones to fmt, so the body "0" at index 0 becomes "pub fn
        // case0() { 0 }". The function's number is the body's index, which lets a test find a
        // row's outcome by the row's own index.
        for (std::size_t i = 0; i < bodies.size(); ++i)
            out += fmt::format("pub fn case{}() {{ {} }}\n", i, bodies[i]);
        return out;
    }

    // Many bodies end in "; 0" so that success reads as "0" whatever the call itself returns. A
    // body without it either is expected to be refused or has its own value checked.
    std::string outcome(std::size_t i) { return script.outcome(fmt::format("case{}", i)); }

    // Open to the tests because some of them call a kept callback through script.vm, to see which
    // function it is.
    Loaded script;
};

using Handles = HostTest;

/// The keys the Host keeps menu items under, in order.
std::vector<std::string> menu_keys()
{
    // The keys are copied out while the host is held, so the list can be compared afterwards
    // without touching the host again.
    return host::with([](host::Host& h) {
        std::vector<std::string> out;
        for (auto const& [key, callback] : h.menu_items)
            out.push_back(key);
        return out;
    });
}

/// The messages, in order, as a move-only list is made.
template<typename... Messages> std::vector<FromScript> said(Messages... messages)
{
    // The fold over the comma adds the messages in the order they were passed, and moves each one
    // in. A braced list would have to copy its elements.
    std::vector<FromScript> out;
    (out.emplace_back(std::move(messages)), ...);
    return out;
}

// The rule is tested directly here, without a script: 40 characters pass and 41 don't, the first
// must be a lowercase letter, and the allowed signs may come only after it.
TEST(KeyRule, OneTableOfKeysAndTheirOutcomes)
{
    struct Row {
        std::string key;
        bool passes;
    };
    // The key with a zero byte is given its length, 3. Without it the string would end at the
    // zero, become "a", and pass.
    Row const rows[] = {
        { std::string(40, 'a'), true },
        { "a-b_c.d9", true },
        { "z", true },
        { std::string(41, 'a'), false },
        { "", false },
        { "1a", false },
        { "-a", false },
        { "_a", false },
        { ".a", false },
        { "Ab", false },
        { "aB", false },
        { "\u00e9", false },
        { "a\u00e9", false },
        { "a b", false },
        { "a/b", false },
        { "../x", false },
        { std::string("a\0b", 3), false },
        { std::string(10'000, 'k'), false },
    };
    for (Row const& row : rows) {
        // Cut to 50 characters, since one of the keys is 10,000 long and would fill the failure
        // output.
        SCOPED_TRACE(row.key.substr(0, 50));
        // The result is the complaint, so an empty optional means the key passes.
        std::optional<std::string> const got = handles::checked(row.key);
        if (row.passes)
            EXPECT_EQ(got, std::nullopt);
        else
            EXPECT_EQ(got, refused_key(row.key));
    }
}

// The noun passed in, "a panel", opens most refusals, so one reader can serve panels, tabs, cards
// and menu items, each in its own words.
TEST(Options, OneTableUnderTheNounAPanel)
{
    std::string const big(1'000'000, 't');
    struct Row {
        char const* name;
        Value options;
        std::string outcome;
    };
    // A plain text counts as the title. Of two unknown keys the alphabetically first, alpha, is
    // named, though zeta was given first. Blanks are looked for only to refuse a title made of
    // nothing else: " x " is kept with its blanks. A zero-width space doesn't count as one.
    Row const rows[] = {
        { "a number", Value(std::int64_t { 3 }), "a panel is given its title, or an object of options" },
        { "a flag", Value(true), "a panel is given its title, or an object of options" },
        { "a list", Value(Value::List { Value("Notes") }), "a panel is given its title, or an object of options" },
        { "an empty table", Value(Value::Table {}), "a panel needs a title" },
        { "a blank title", Value(Value::Table { { "title", "   " } }), "a panel needs a title" },
        { "a title of other blanks", Value(Value::Table { { "title", "\u3000\u00a0\t\u2029" } }),
            "a panel needs a title" },
        { "a number for a title", Value(Value::Table { { "title", std::int64_t { 42 } } }), "its title is text" },
        { "a title with blanks round it", Value(Value::Table { { "title", " x " } }), "title  x " },
        { "a text", Value("Notes"), "title Notes" },
        { "a zero-width space is no blank", Value("\u200b"), "title \u200b" },
        { "unknown keys", Value(Value::Table { { "zeta", true }, { "alpha", true }, { "title", "T" } }),
            "a panel has no option \u201calpha\u201d" },
        { "a tab's key on a panel", Value(Value::Table { { "title", "T" }, { "wide", true } }),
            "a panel has no option \u201cwide\u201d" },
        { "a title of 1 MB", Value(Value::Table { { "title", big } }), "title " + big },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Reading refuses wrong shapes and unknown keys; the title is checked afterwards by its
        // own call. "wide" is unknown here because the list of allowed names holds just title and
        // icon.
        auto read = Options::read_plain("a panel", row.options, { "title", "icon" });
        std::string got;
        // Folds three endings into one text: the reader's error, the title's error, or "title "
        // and the title. The prefix keeps a title from being mistaken for an error.
        if (!read)
            got = read.error();
        else if (auto title = read->title("a panel"); !title)
            got = title.error();
        else
            got = "title " + *title;
        EXPECT_EQ(got, row.outcome);
    }
}

TEST(Options, TextsFlagsAndListsOfTextEachWithTheirWords)
{
    // Reads a table that is expected to be well formed, then moves the options out. The values
    // inside may still be of the wrong kind, as that shows only when each one is asked for.
    auto const options = [](Value::Table table) {
        auto read = Options::read_plain("a dialog", Value(std::move(table)), { "title", "icon", "wide", "lines" });
        EXPECT_TRUE(read);
        return std::move(*read);
    };
    // Leaving an option out is no error. The star takes the result out of its error wrapper; what
    // remains is no text, false or an empty list.
    Options const absent = options({});
    EXPECT_EQ(*absent.text("icon"), std::nullopt);
    EXPECT_EQ(*absent.flag("wide"), false);
    EXPECT_EQ(*absent.texts(), std::vector<std::string> {});

    // An icon given as "" comes back as an empty text, not as an absent one, so a caller can tell
    // the two apart.
    Options const given = options({ { "icon", "" }, { "wide", true }, { "lines", Value::List { "a", "b" } } });
    EXPECT_EQ(*given.text("icon"), std::optional<std::string>(""));
    EXPECT_EQ(*given.flag("wide"), true);
    EXPECT_EQ(*given.texts(), (std::vector<std::string> { "a", "b" }));

    // Each option is of the wrong kind, and reading the table still succeeds: the complaint comes
    // from text(), flag() or texts(). One number in a list of texts is enough to refuse the list.
    Options const wrong = options({ { "icon", std::int64_t { 1 } }, { "wide", std::int64_t { 1 } },
        { "lines", Value::List { "a", std::int64_t { 1 } } } });
    EXPECT_EQ(wrong.text("icon").error(), "its icon is text");
    EXPECT_EQ(wrong.flag("wide").error(), "its wide is true or false");
    EXPECT_EQ(wrong.texts().error(), "its lines is a list of text");
    // A single text isn't taken as a list of one.
    EXPECT_EQ(options({ { "lines", "a" } }).texts().error(), "its lines is a list of text");
}

TEST(Options, WeightCountsBytesAndEightsForTheRest)
{
    struct Row {
        Value value;
        std::uint64_t weight;
    };
    // A text weighs its bytes, and everything else starts at 8. The list of "ab" and 1 is 8 + 2 +
    // 8 = 18. A table adds its keys as well, so { a: "bc" } is 8 + 1 + 2 = 11. The last row adds
    // up to 30, an empty list or table still being 8.
    Row const rows[] = {
        { Value(true), 8 },
        { Value(std::int64_t { 7 }), 8 },
        { Value(2.5), 8 },
        { Value("abc"), 3 },
        { Value(Value::List {}), 8 },
        { Value(Value::List { "ab", std::int64_t { 1 } }), 18 },
        { Value(Value::Table { { "a", "bc" } }), 11 },
        { Value(Value::Table {}), 8 },
        { Value(Value::Table { { "list", Value::List { Value::Table { { "k", "v" } } } } }), 8 + 4 + 8 + 8 + 1 + 1 },
    };
    for (Row const& row : rows)
        EXPECT_EQ(handles::weight(row.value), row.weight) << wendle_script::value_json(row.value).dump();

    // Deeper than any stack would take, one level a byte of its key.
    Value deep = "x";
    // Built from the inside out by moving, so a round wraps what is there without copying it.
    // Copying would walk the whole depth each time.
    for (int i = 0; i < 200'000; ++i) {
        Value::Table table;
        table.emplace("k", std::move(deep));
        deep = Value(std::move(table));
    }
    // Each of the 200,000 levels weighs 9, which is 8 for the table and 1 for its key "k", and the
    // text "x" at the bottom adds 1: 1,800,001 in all. A weight that called itself for each level
    // would run out of stack on the way.
    EXPECT_EQ(handles::weight(deep), 200'000u * 9 + 1);
}

// Works on the host directly, without a script, so that keys which differ by a single character
// can be set side by side.
TEST_F(Handles, TakingAwayASurfaceDropsItsCallbacksByPrefixWithTheSlash)
{
    // Each callback is just the integer 1, because this test compares keys and doesn't call any of
    // them.
    auto const keyed = [](std::initializer_list<char const*> keys) {
        host::Keyed out;
        for (char const* key : keys)
            out.emplace_back(key, rune::Value::integer(1));
        return out;
    };
    auto const names = [](host::Keyed const& list) {
        std::vector<std::string> out;
        for (auto const& [key, callback] : list)
            out.push_back(key);
        return out;
    };
    host::with([&](host::Host& h) {
        // The first four keys belong to the section "s": its items' menu, its heading's buttons,
        // its heading's menu and its drops. "section/st/a" starts with "section/s" too, and
        // survives only because the prefix is compared with its closing slash.
        h.menu_items = keyed({ "section/s/a", "header/own/s/b", "heading/own/s/c", "drop/s/drop", "section/st/a",
            "header/s/x", "panel/own/s/m", "note/s" });
        h.renderers = keyed({ "s", "p" });
        // One key stands for two kinds of surface, so a removal that looked at the key alone would
        // take the panel as well.
        h.surfaces = { { "s", Surface::Section }, { "s", Surface::Panel } };
    });
    handles::take_away(Surface::Section, "s");
    host::with([&](host::Host& h) {
        EXPECT_EQ(names(h.menu_items),
            (std::vector<std::string> { "section/st/a", "header/s/x", "panel/own/s/m", "note/s" }));
        // A section draws nothing through a render function, so the renderer under "s" belongs to
        // the panel and has to stay.
        EXPECT_EQ(names(h.renderers), (std::vector<std::string> { "s", "p" }));
        EXPECT_EQ(h.surfaces, (std::vector<std::pair<std::string, Surface>> { { "s", Surface::Panel } }));
    });
    // A second call finds nothing and still tells the application.
    handles::take_away(Surface::Section, "s");
    std::vector<FromScript> const told = sent();
    ASSERT_EQ(told.size(), 2u);
    // Both calls are told alike. The application hears of a removal even when the host had nothing
    // left to drop.
    for (FromScript const& message : told)
        EXPECT_EQ(message, FromScript(from_script::RemoveSurface { "s", Surface::Section }));

    // Handlers are kept under the bare key, with no slash to mark its end, so "s2" checks that
    // they are matched whole and not by how they begin.
    host::with([&](host::Host& h) { h.clickers = keyed({ "s", "s2" }); });
    handles::take_away(Surface::Panel, "s");
    host::with([&](host::Host& h) {
        // Now the panel's own menu item has gone too. "header/s/x" and "note/s" contain an "s",
        // but in places that aren't the panel's.
        EXPECT_EQ(names(h.menu_items), (std::vector<std::string> { "section/st/a", "header/s/x", "note/s" }));
        EXPECT_EQ(names(h.renderers), (std::vector<std::string> { "p" }));
        EXPECT_EQ(names(h.clickers), (std::vector<std::string> { "s2" }));
        EXPECT_TRUE(h.surfaces.empty());
    });
}

// ask() hands out a number for each dialog and refuses a fourth while three wait. A slot becomes
// free when a dialog is taken, but its number doesn't.
TEST_F(Handles, AtMostThreeDialogsWaitAndTheirIdsNeverComeAgain)
{
    // Numbers start at 1, so this depends on a host that hasn't asked anything before the test.
    for (std::uint64_t expected = 1; expected <= 3; ++expected)
        EXPECT_EQ(*handles::ask({ handles::Waiting::Wizard { "w" } }), expected);
    auto fourth = handles::ask({ handles::Waiting::Wizard { "w" } });
    ASSERT_FALSE(fourth);
    EXPECT_EQ(fourth.error(), "it has 3 dialogs waiting on the user already");
    EXPECT_TRUE(host::take_dialog(2));
    // A dialog can be taken once: the second try finds nothing, just as a number that was never
    // given out does.
    EXPECT_FALSE(host::take_dialog(2));
    EXPECT_FALSE(host::take_dialog(9));
    // The next number is 4, not 2 and not 5: the freed number isn't used again, and the refused
    // fourth call didn't use one up. A late answer to dialog 2 can't reach another dialog this
    // way.
    EXPECT_EQ(*handles::ask({ handles::Waiting::Wizard { "w" } }), 4u);
    EXPECT_EQ(host::with([](host::Host& h) { return h.waiting.size(); }), 3u);
    // ask() only records the dialog; telling the application is left to its caller.
    EXPECT_TRUE(sent().empty());
}

TEST_F(Handles, PanelsAndTabsKeepTheirRendererBeforeTheySayAndNeverClash)
{
    // The cases build on each other and must run in order. Case 0 puts up the panel "a" that case
    // 2 clashes with, and case 3 adds and removes the tab "b", which frees the key for the panel
    // in case 4.
    Cases cases({
        R"(views::panel("a", "Notes", render); 0)",
        R"(views::panel("a", #{ title: "Again", icon: "star" }, render); 0)",
        R"(views::tab("a", "Notes", render); 0)",
        R"(views::tab("b", #{ title: "B", wide: true }, render).remove(); 0)",
        R"(views::panel("b", "B", render); 0)",
        R"(views::tab("c", #{ title: "C", wide: 1 }, render); 0)",
        R"(views::panel("d", #{ title: "D", icon: 3 }, render); 0)",
    });
    EXPECT_EQ(cases.outcome(0), "0");
    EXPECT_EQ(cases.outcome(1), "0");
    EXPECT_EQ(cases.outcome(2), "Panicked: \u201ca\u201d names one of its panels already");
    EXPECT_EQ(cases.outcome(3), "0");
    EXPECT_EQ(cases.outcome(4), "0");
    EXPECT_EQ(cases.outcome(5), "Panicked: its wide is true or false");
    EXPECT_EQ(cases.outcome(6), "Panicked: its icon is text");
    using from_script::AddSurface;
    using from_script::RemoveSurface;
    // Read once, after all seven calls. The refused cases 2, 5 and 6 leave no trace in the list,
    // while putting "a" up a second time is announced again with its new title and icon.
    EXPECT_EQ(sent(),
        said(AddSurface { "a", "Notes", std::nullopt, false, Surface::Panel },
            AddSurface { "a", "Again", "star", false, Surface::Panel },
            AddSurface { "b", "B", std::nullopt, true, Surface::Tab }, RemoveSurface { "b", Surface::Tab },
            AddSurface { "b", "B", std::nullopt, false, Surface::Panel }));
    // Panel "a" was put up twice and is listed once. There are two renderers, one for "a" and one
    // for the panel "b", so the one of the tab "b" went when it was removed.
    host::with([](host::Host& h) {
        EXPECT_EQ(h.surfaces,
            (std::vector<std::pair<std::string, Surface>> { { "a", Surface::Panel }, { "b", Surface::Panel } }));
        EXPECT_EQ(h.renderers.size(), 2u);
    });
}

TEST_F(Handles, ARefusedPanelOrTabKeepsNoCallbackAndSaysNothing)
{
    struct Row {
        std::string body;
        /// What the script has up before the call.
        std::vector<std::pair<std::string, Surface>> up;
        std::string outcome;
    };
    // Unlike the test before, no row depends on another: what is already up is set by each row
    // itself. The two clash rows show that tabs and panels share one set of keys, in either order.
    std::vector<Row> const rows = {
        { R"(views::panel("p", #{ title: "P", wide: true }, render))", {},
            "Panicked: a panel has no option \u201cwide\u201d" },
        { R"(views::panel("p", "   ", render))", {}, "Panicked: a panel needs a title" },
        { R"(views::panel("p", #{ title: "P", icon: 5 }, render))", {}, "Panicked: its icon is text" },
        { R"(views::panel("p", 5, render))", {}, "Panicked: a panel is given its title, or an object of options" },
        { R"(views::panel("p", #{ title: 5 }, render))", {}, "Panicked: its title is text" },
        { R"(views::panel("P", "P", render))", {}, "Panicked: " + refused_key("P") },
        { R"(views::panel("p", "P", render))", { { "p", Surface::Tab } },
            "Panicked: \u201cp\u201d names one of its tabs already" },
        { R"(views::tab("p", "T", render))", { { "p", Surface::Panel } },
            "Panicked: \u201cp\u201d names one of its panels already" },
        { R"(views::tab("p", 5, render))", {}, "Panicked: a tab is given its title, or an object of options" },
        { R"(views::tab("p", #{ title: "T", wide: 1 }, render))", {}, "Panicked: its wide is true or false" },
        { R"(views::tab("p", #{ icon: "star" }, render))", {}, "Panicked: a tab needs a title" },
        { R"(views::tab("p", #{ title: "T", size: 2 }, render))", {},
            "Panicked: a tab has no option \u201csize\u201d" },
    };
    std::vector<std::string> bodies;
    for (Row const& row : rows)
        bodies.push_back(row.body);
    Cases cases(bodies);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].body);
        // Overwrites the list instead of adding to it, so nothing is left over from the row
        // before.
        host::with([&](host::Host& h) { h.surfaces = rows[i].up; });
        EXPECT_EQ(cases.outcome(i), rows[i].outcome);
        EXPECT_TRUE(sent().empty());
        // Goes through four of the host's callback lists by pointer to member. A callback left
        // behind by a refused call would be kept for a surface that the application never heard
        // of.
        for (host::Keyed host::Host::*list :
            { &host::Host::renderers, &host::Host::clickers, &host::Host::changers, &host::Host::suggesters })
            EXPECT_TRUE(keys_of(list).empty());
        // Also shows that a clash leaves the surface that was there first as it was.
        host::with([&](host::Host& h) { EXPECT_EQ(h.surfaces, rows[i].up); });
    }
}

TEST_F(Handles, ATabIsPutUpByItsTitleAndAPanelPutUpAgainKeepsItsHandlers)
{
    // The second case puts the same panel up twice, with a click handler added in between. What
    // comes later shows which parts are replaced and which are kept.
    Cases cases({ R"(views::tab("reading-list", "Reading list", render); 0)",
                    R"(let p = views::panel("a", "A", render); p.on_click(first);
                    views::panel("a", #{ title: "B", icon: "star" }, other); 0)" },
        "fn first(t, p) { 1 }\nfn other(n) { 2 }\n");
    using from_script::AddSurface;
    EXPECT_EQ(cases.outcome(0), "0");
    EXPECT_EQ(sent(), said(AddSurface { "reading-list", "Reading list", std::nullopt, false, Surface::Tab }));

    // Removes what the first case left, since the lists are compared whole below. It set no
    // handlers, so those lists need no clearing.
    host::with([](host::Host& h) {
        h.surfaces.clear();
        h.renderers.clear();
    });
    EXPECT_EQ(cases.outcome(1), "0");
    EXPECT_EQ(sent(),
        said(AddSurface { "a", "A", std::nullopt, false, Surface::Panel },
            AddSurface { "a", "B", "star", false, Surface::Panel }));
    host::with([](host::Host& h) {
        EXPECT_EQ(h.surfaces, (std::vector<std::pair<std::string, Surface>> { { "a", Surface::Panel } }));
    });
    EXPECT_EQ(keys_of(&host::Host::clickers), std::vector<std::string> { "a" }) << "its handler stays";
    ASSERT_EQ(keys_of(&host::Host::renderers), std::vector<std::string> { "a" });
    // The callback is copied out first and called after the host has been let go, so the script
    // isn't run while the host is held.
    rune::Value const render = host::with([](host::Host& h) { return h.renderers.front().second; });
    std::vector<rune::Value> arguments { rune::Value::unit() };
    auto rendered = cases.script.vm->call(render, arguments);
    ASSERT_TRUE(rendered);
    // render gives 1 and other gives 2, so the result tells which of them was kept.
    EXPECT_EQ(rune::testkit::show(*rendered), "2") << "the newer render function replaced the older";
}

// Panels and tabs hold nothing but their key, so their members still work after remove(): messages
// are sent again, and a handler given late is kept.
TEST_F(Handles, APanelsAndATabsMembersActOnTheirKeyEvenAfterTheyWentAway)
{
    Cases cases(
        {
            R"(let p = views::panel("p", "P", render); p.on_click(first); p.on_click(second); p.on_change(first);
            p.on_suggest(first); 0)",
            R"(let p = views::panel("p", "P", render); p.badge(3); p.badge(0); p.badge(-2); p.refresh();
            p.suggest("f", "x", ["a", #{ text: "b", detail: "d", value: "v" }]); p.menu("k", "K", run); p.remove();
            p.remove(); p.show(); p.refresh(); p.on_click(first); 0)",
            R"(let t = views::tab("t", "T", render); t.refresh(); t.open(); t.suggest("f", "x", 5); t.on_change(first);
            t.remove(); t.open(); 0)",
            R"(views::panel("q", "Q", render).suggest("f", "x", [run]))",
            R"(let items = []; for i in 0..60 { items.push(`s${i}`); } views::panel("r", "R", render).suggest("f", "",
            items); 0)",
        },
        "fn first(t, p) { 1 }\nfn second(t, p) { 2 }\n");
    // A shorter name for the shared helper; the lists are looked at many times below.
    auto const keys = [](host::Keyed host::Host::*list) { return keys_of(list); };
    using from_script::AddSurface;
    using from_script::RemoveSurface;
    using V = std::vector<std::string>;

    EXPECT_EQ(cases.outcome(0), "0");
    EXPECT_EQ(keys(&host::Host::clickers), V { "p" });
    EXPECT_EQ(keys(&host::Host::changers), V { "p" });
    EXPECT_EQ(keys(&host::Host::suggesters), V { "p" });
    rune::Value const clicker = host::with([](host::Host& h) { return h.clickers.front().second; });
    // first and second take two arguments, a target and a path, so two units are passed. The
    // handlers use neither.
    std::vector<rune::Value> arguments { rune::Value::unit(), rune::Value::unit() };
    auto clicked = cases.script.vm->call(clicker, arguments);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(rune::testkit::show(*clicked), "2") << "the newer handler replaced the older";
    (void)sent();

    EXPECT_EQ(cases.outcome(1), "0");
    Value const items(Value::List { "a", Value::Table { { "text", "b" }, { "detail", "d" }, { "value", "v" } } });
    // A badge of 0 and one of -2 both go out as no count. The menu item lands in the panel's own
    // place, "panel/own/p". After two removals, show and refresh are still sent, so it is left to
    // the application to ignore a panel that isn't there.
    EXPECT_EQ(sent(),
        said(AddSurface { "p", "P", std::nullopt, false, Surface::Panel }, from_script::Badge { 3, "p" },
            from_script::Badge { std::nullopt, "p" }, from_script::Badge { std::nullopt, "p" },
            from_script::Refresh { "p" }, from_script::Suggest { "p", "f", "x", items },
            from_script::AddMenuItem { "panel/own/p", "k", MenuInfo { "K", {}, {}, {}, {} } },
            RemoveSurface { "p", Surface::Panel }, RemoveSurface { "p", Surface::Panel },
            from_script::ShowPanel { "p" }, from_script::Refresh { "p" }));
    // Taken away with its menu item and handlers; the one given after is kept.
    EXPECT_TRUE(keys(&host::Host::menu_items).empty());
    EXPECT_TRUE(keys(&host::Host::renderers).empty());
    EXPECT_TRUE(keys(&host::Host::changers).empty());
    // This is the handler from the last on_click, given after the removal. The ones from case 0
    // went with the panel.
    EXPECT_EQ(keys(&host::Host::clickers), V { "p" });

    EXPECT_EQ(cases.outcome(2), "0");
    // What suggest is given isn't checked for being a list: a plain 5 is sent as it is. Opening
    // the tab after its removal is sent as well.
    EXPECT_EQ(sent(),
        said(AddSurface { "t", "T", std::nullopt, false, Surface::Tab }, from_script::Refresh { "t" },
            from_script::OpenTab { "t" }, from_script::Suggest { "t", "f", "x", Value(std::int64_t { 5 }) },
            RemoveSurface { "t", Surface::Tab }, from_script::OpenTab { "t" }));
    EXPECT_EQ(keys(&host::Host::changers), V {}) << "the tab's went with it";

    // Items are counted from 1. A function can't be turned into a value to send, so the whole
    // suggestion is refused, while the panel put up earlier in the same line remains.
    EXPECT_EQ(cases.outcome(3),
        "Panicked: item 1: a Function can't be kept: only true or false, numbers, text, and lists and objects of "
        "those");
    EXPECT_EQ(sent(), said(AddSurface { "q", "Q", std::nullopt, false, Surface::Panel })) << "no suggestions";

    EXPECT_EQ(cases.outcome(4), "0");
    std::vector<FromScript> const told = sent();
    // The panel's own message comes first, so the suggestion is the second. Both sizes are settled
    // before anything is indexed.
    ASSERT_EQ(told.size(), 2u);
    auto const* many = std::get_if<from_script::Suggest>(&told[1]);
    ASSERT_TRUE(many);
    auto const* list = std::get_if<Value::List>(&many->items.value);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 60u) << "sent whole: the application's reader keeps 50";
}

// The permission is looked at first, then the key and the options. A card is kept and announced
// only after all of them pass.
TEST_F(Handles, ACardTakesReadingNotesFirstThenShowsOnThePlacesItNames)
{
    using wendle_plugin::permission::Set;
    std::string const no_notes
        = "Panicked: cards::add takes the notes.read permission too: a card is about what's in the vault";
    // The places a card gets when it names none, in the order in which they are sent.
    std::vector<std::string> const all { "note", "file", "folder" };
    struct Row {
        std::string name;
        Set granted;
        Set withheld;
        std::string options;
        std::string outcome;
        std::vector<std::string> places;
    };
    Set const notes { Permission::NotesRead };
    // The first row has a bad key and a bad option as well, yet the permission is what gets
    // reported. Withholding it gives the same text as not granting it. A plain "Weather" is read
    // as a title, which a card doesn't have, so the refusal names an option that the caller didn't
    // write.
    std::vector<Row> const rows = {
        { "without notes.read, before the bad key", {}, {}, R"("Bad Key", 3)", no_notes, {} },
        { "withheld in a preview", notes, notes, R"("c", #{})", no_notes, {} },
        { "no on", notes, {}, R"("c", #{})", "0", all },
        { "one place", notes, {}, R"("c", #{ on: "folder" })", "0", { "folder" } },
        { "repeats kept", notes, {}, R"("c", #{ on: ["note", "note"] })", "0", { "note", "note" } },
        { "a capital", notes, {}, R"("c", #{ on: "Note" })",
            "Panicked: \u201cNote\u201d isn't a place it can be: note, file, folder", {} },
        { "a number in the list", notes, {}, R"("c", #{ on: [1] })", "Panicked: its on is a list of places", {} },
        { "a number", notes, {}, R"("c", #{ on: 1 })", "Panicked: its on is a place, or a list of them", {} },
        { "an empty list", notes, {}, R"("c", #{ on: [] })", "Panicked: its on names no place", {} },
        { "a plain text", notes, {}, R"("c", "Weather")", "Panicked: a card has no option \u201ctitle\u201d", {} },
        { "a title", notes, {}, R"("c", #{ on: "note", title: "W" })",
            "Panicked: a card has no option \u201ctitle\u201d", {} },
        { "a number as options", notes, {}, R"("c", 3)", "Panicked: a card is given its title, or an object of options",
            {} },
        { "a bad key", notes, {}, R"("Bad", #{})", "Panicked: " + refused_key("Bad"), {} },
    };
    std::vector<std::string> bodies;
    // A row's options text holds both the key and the options, so that a bad key can be put in the
    // same table.
    for (Row const& row : rows)
        bodies.push_back("views::card(" + row.options + ", render); 0");
    Cases cases(bodies);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row const& row = rows[i];
        SCOPED_TRACE(row.name);
        // The cases share one script, so the permission is changed at the gate before each call
        // and not by loading again.
        gate(row.granted, row.withheld);
        // Without this, a card kept by one row would still be counted in the next, and the rows
        // all but one use the same key.
        host::with([](host::Host& h) { h.carders.clear(); });
        EXPECT_EQ(cases.outcome(i), row.outcome);
        // Success is read from the outcome, and the two checks below follow from it: one card and
        // one message, or neither.
        bool const added = row.outcome == "0";
        EXPECT_EQ(host::with([](host::Host& h) { return h.carders.size(); }), added ? 1u : 0u);
        if (added)
            EXPECT_EQ(sent(), said(from_script::AddCard { "c", row.places }));
        else
            EXPECT_TRUE(sent().empty());
    }
}

// Cards live in a list of their own and refresh under "card/" and their key, so a card and a tab
// may both be called "w" without either touching the other.
TEST_F(Handles, ACardRefreshesUnderItsOwnViewKeyBesideATabOfTheSameKey)
{
    gate({ Permission::NotesRead, Permission::Ui });
    // a and c name the same card. The second call replaces the first, with a narrower choice of
    // places, and both are announced.
    Cases cases({ R"(let a = views::card("w", #{}, render); let c = views::card("w", #{ on: "note" }, other);
        let t = views::tab("w", "W", render); c.refresh(); t.refresh(); c.remove(); c.remove(); c.refresh(); 0)" },
        "fn other(item) { 2 }\n");
    EXPECT_EQ(cases.outcome(0), "0");
    std::vector<std::string> const all { "note", "file", "folder" };
    EXPECT_EQ(sent(),
        said(from_script::AddCard { "w", all }, from_script::AddCard { "w", { "note" } },
            from_script::AddSurface { "w", "W", std::nullopt, false, Surface::Tab }, from_script::Refresh { "card/w" },
            from_script::Refresh { "w" }, from_script::RemoveCard { "w" }, from_script::RemoveCard { "w" },
            from_script::Refresh { "card/w" }));
    // The card's function was kept with the cards and not with the renderers, so the one renderer
    // left is the tab's.
    host::with([](host::Host& h) {
        EXPECT_TRUE(h.carders.empty()) << "removed";
        EXPECT_EQ(h.surfaces, (std::vector<std::pair<std::string, Surface>> { { "w", Surface::Tab } }))
            << "a card is not a surface";
        EXPECT_EQ(h.renderers.size(), 1u);
    });
}

// A section's callbacks are all kept among the menu items, each under a place that says what it is
// for: "section/", "header/own/", "heading/own/" or "drop/". The table checks those keys beside
// the messages.
TEST_F(Handles, SectionsOneTableOfCallsWhatTheyKeepAndWhatTheySay)
{
    auto const refused = [](std::string const& name) {
        return "Panicked: a section can't take \u201c" + name
            + "\u201d: it takes items, notes, folders, files, images, or files by extension, like \".pdf\"";
    };
    std::string const not_names = "Panicked: what a section takes is a name, or a list of them";
    using from_script::AcceptDrops;
    using from_script::AddSurface;
    using from_script::SetSection;
    struct Row {
        std::string body;
        std::string outcome;
        /// The keys of `menu_items`, space-separated.
        std::string kept;
        // An empty list has two readings. With nothing kept it demands silence; with something
        // kept it leaves the messages unchecked, as the loop below decides.
        std::vector<FromScript> said;
    };
    // Nearly every row puts this section up first, so its message opens most expected lists, also
    // where the call after it is refused.
    AddSurface const up { "s", "Tasks", std::nullopt, false, Surface::Section };
    auto const accepted = [&](std::vector<std::string> names) {
        return said(up, AcceptDrops { "s", std::move(names) });
    };
    std::vector<Row> rows;
    rows.push_back({ R"(sections::add("s", "Tasks"); 0)", "0", "", said(up) });
    // Putting the same section up twice isn't a clash, and it is announced both times.
    rows.push_back(
        { R"(sections::add("s", #{ title: "Tasks" }); sections::add("s", "Tasks"); 0)", "0", "", said(up, up) });
    rows.push_back({ R"(sections::add("s", #{ title: "T", icon: "x" }))",
        "Panicked: a section has no option \u201cicon\u201d", "", {} });
    rows.push_back({ R"(sections::add("s", "   "))", "Panicked: a section needs a title", "", {} });
    rows.push_back(
        { R"(sections::add("s", 3))", "Panicked: a section is given its title, or an object of options", "", {} });
    rows.push_back({ R"(sections::add("S", "T"))", "Panicked: " + refused_key("S"), "", {} });
    // Setting an empty list is a real change and is sent, since it is how a section is emptied.
    rows.push_back(
        { R"(sections::add("s", "Tasks").set([]); 0)", "0", "", said(up, SetSection { "s", Value(Value::List {}) }) });
    // The items themselves aren't checked here: two bare numbers go out as they are, as long as
    // they come in a list.
    rows.push_back({ R"(sections::add("s", "Tasks").set([1, 2]); 0)", "0", "",
        said(up, SetSection { "s", Value(Value::List { std::int64_t { 1 }, std::int64_t { 2 } }) }) });
    // A single item, whether an object or a text, isn't taken as a list of one. The section stays
    // up, as it was added before set() refused.
    for (char const* items : { "#{ id: \"a\" }", "\"a\"" })
        rows.push_back({ std::string(R"(sections::add("s", "Tasks").set()") + items + ")",
            "Panicked: a section's items are a list", "", said(up) });
    rows.push_back(
        { R"(sections::add("s", "Tasks").on_drop("notes", run); 0)", "0", "drop/s/drop", accepted({ "notes" }) });
    rows.push_back(
        { R"(sections::add("s", "Tasks").on_drop(".pdf", run); 0)", "0", "drop/s/drop", accepted({ ".pdf" }) });
    // An extension may be in capitals and is sent as written, while a word such as "Notes" has to
    // match in its case, as the refusals below show.
    rows.push_back({ R"(sections::add("s", "Tasks").on_drop([".PDF", "items"], run); 0)", "0", "drop/s/drop",
        accepted({ ".PDF", "items" }) });
    // Accepting nothing isn't an error: the empty list is sent and the callback is kept.
    rows.push_back({ R"(sections::add("s", "Tasks").on_drop([], run); 0)", "0", "drop/s/drop", accepted({}) });
    // The drop has one fixed key, so the second callback takes the place of the first, although
    // both lists of names are sent.
    rows.push_back({ R"(let s = sections::add("s", "Tasks"); s.on_drop("notes", run); s.on_drop("files", run); 0)", "0",
        "drop/s/drop", said(up, AcceptDrops { "s", { "notes" } }, AcceptDrops { "s", { "files" } }) });
    // Extensions are one dot followed by plain letters, so "." alone, ".tar.gz", ".a-b" and an
    // accented letter are refused. Names aren't trimmed either: "images " fails for its blank.
    for (char const* name : { "Notes", "note", ".", "", ".tar.gz", ".a-b", ".\u00e9", "images " })
        rows.push_back({ std::string(R"(sections::add("s", "Tasks").on_drop(")") + name + R"(", run))", refused(name),
            "", said(up) });
    // One bad name refuses the whole list. The good name before it isn't sent, and no callback is
    // kept.
    rows.push_back({ R"(sections::add("s", "Tasks").on_drop(["notes", "bad"], run))", refused("bad"), "", said(up) });
    rows.push_back({ R"(sections::add("s", "Tasks").on_drop(["notes", 3], run))", not_names, "", said(up) });
    rows.push_back({ R"(sections::add("s", "Tasks").on_drop(3, run))", not_names, "", said(up) });
    // An action is a button, so it can have a menu, kept under "button/" followed by the button's
    // own place and key.
    rows.push_back({ R"(let s = sections::add("s", "Tasks"); s.menu("k", "K", run); s.action("a", "A", run).menu("m",
        "M", run); s.heading_menu("h", "H", run); 0)",
        "0", "section/s/k header/own/s/a button/header/own/s/a/m heading/own/s/h", {} });
    // menu() returns an entry that isn't a button, so the second menu() in the chain is refused.
    // The first item was already kept and stays.
    rows.push_back({ R"(sections::add("s", "Tasks").menu("k", "K", run).menu("m", "M", run))",
        "Panicked: only a button has a menu of its own: one zones::add put in a place that holds buttons, or a "
        "section's own action",
        "section/s/k", {} });
    // Puts one thing in each of the four places for "s", then a second section "st", whose key
    // begins with the same letter. After the removal, just the item of "st" may be left.
    rows.push_back({ R"(let s = sections::add("s", "Tasks"); s.menu("k", "K", run); s.on_drop("notes", run);
        s.action("a", "A", run); s.heading_menu("h", "H", run); sections::add("st", "St").menu("k", "K", run);
        s.remove(); s.remove(); 0)",
        "0", "section/st/k", {} });

    std::vector<std::string> bodies;
    for (Row const& row : rows)
        bodies.push_back(row.body);
    // The shared source doesn't bring in sections, so it is added here for these bodies.
    Cases cases(bodies, "use wendle::sections;\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].body);
        // Emptied before each row so that the kept keys below are that row's alone. After the last
        // row nothing is cleared, and the check after the loop relies on that.
        host::with([](host::Host& h) {
            h.menu_items.clear();
            h.surfaces.clear();
        });
        (void)sent();
        EXPECT_EQ(cases.outcome(i), rows[i].outcome);
        std::vector<std::string> const kept = menu_keys();
        EXPECT_EQ(fmt::format("{}", fmt::join(kept, " ")), rows[i].kept);
        std::vector<FromScript> const told = sent();
        // Menu items' own messages are the zones' tests'.
        if (!rows[i].said.empty() || kept.empty()) {
            // Skipped when a row keeps items but lists no messages. The messages were already read
            // above, so they can't leak into the next row in either case.
            EXPECT_EQ(told, rows[i].said);
        }
    }
    // The last row: taken away twice, told twice, the section "st" left.
    host::with([](host::Host& h) {
        EXPECT_EQ(h.surfaces, (std::vector<std::pair<std::string, Surface>> { { "st", Surface::Section } }));
    });
}

// Only the option names, the outer shape and the length of texts are checked on this side. Values
// of the wrong kind go through to the application, as the rows with numbers show.
TEST_F(Handles, StatusItemsAndFormattingBarButtonsAreCheckedForShapeAndKeysOnly)
{
    Cases cases({
        R"(status::add("sync"); 0)",
        R"(let s = status::add("sync"); s.set("Ready"); s.set(#{ text: "Synced", card: 1, icon_color: "red" }); 0)",
        R"(status::add("sync").set(#{ text: "x", colour: "red" }))",
        R"(status::add("sync").set(5))",
        R"(let s = status::add("sync"); s.remove(); s.remove(); 0)",
        R"(tools::add("bold").set("x"))",
        R"(tools::add("bold").set(#{}); 0)",
        R"(tools::add("bold").set(#{ icon: 1, text: 2, hint: 3, command: 4, zone: 5, group: 6, order: "7", on: 8,
            enabled: 9, color: 10 }); 0)",
        R"(tools::add("bold").set(#{ icon: "b", shortcut: "Ctrl+B" }))",
        R"(tools::add("bold").remove(); 0)",
        R"(status::add("Sync"))",
        R"(status::add("sync").set(")" + std::string(1000, 'w') + R"("); 0)",
    });
    EXPECT_EQ(cases.outcome(0), "0");
    EXPECT_TRUE(sent().empty()) << "add names an item and shows nothing";
    EXPECT_EQ(cases.outcome(1), "0");
    // A plain text is sent as a table with just its text, so the application reads one shape. The
    // card, a number here, isn't questioned.
    EXPECT_EQ(sent(),
        said(from_script::SetStatus { "sync", Value(Value::Table { { "text", "Ready" } }) },
            from_script::SetStatus { "sync",
                Value(
                    Value::Table { { "card", std::int64_t { 1 } }, { "icon_color", "red" }, { "text", "Synced" } }) }));
    EXPECT_EQ(cases.outcome(2), "Panicked: a status item has no option \u201ccolour\u201d");
    EXPECT_EQ(cases.outcome(3), "Panicked: a status item is text, or an object with its text");
    // Covers both refusals above, since nothing was read between them.
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(cases.outcome(4), "0");
    // Removing is a SetStatus without a value, and it is sent each time, whether or not anything
    // is showing.
    EXPECT_EQ(
        sent(), said(from_script::SetStatus { "sync", std::nullopt }, from_script::SetStatus { "sync", std::nullopt }));
    // Unlike a status item, a button can't be given as a plain text; the empty object in the next
    // case is enough.
    EXPECT_EQ(cases.outcome(5), "Panicked: a formatting bar button is an object with its icon and command");
    EXPECT_EQ(cases.outcome(6), "0");
    EXPECT_EQ(sent(), said(from_script::SetTool { "bold", Value(Value::Table {}) }));
    EXPECT_EQ(cases.outcome(7), "0");
    std::vector<FromScript> const ten = sent();
    ASSERT_EQ(ten.size(), 1u);
    // All ten options arrive although none has a fitting value, so nothing is dropped on the way.
    // std::get throws if the message or value is of another kind, which fails the test too.
    EXPECT_EQ(std::get<Value::Table>(std::get<from_script::SetTool>(ten[0]).look->value).size(), 10u);
    EXPECT_EQ(cases.outcome(8), "Panicked: a formatting bar button has no option \u201cshortcut\u201d");
    EXPECT_EQ(cases.outcome(9), "0");
    EXPECT_EQ(sent(), said(from_script::SetTool { "bold", std::nullopt }));
    EXPECT_EQ(cases.outcome(10), "Panicked: " + refused_key("Sync"));
    EXPECT_TRUE(sent().empty());
    // 1000 is the last length that passes. The refusal at 1001 is in the test of hostile calls.
    EXPECT_EQ(cases.outcome(11), "0") << "a text as long as the bound is kept";
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(Handles, EveryZoneAddsAtItsPlaceKey)
{
    // The window's places as scripts name them, with their place keys and
    // the ids a plain value takes.
    struct Place {
        // The three names of a place differ: scripts write TitlebarLeft, items are kept under
        // "titlebar/left", and as a plain value it is "titlebar-left".
        char const* zone;
        char const* place;
        char const* id;
    };
    // The order has to be that of names::ZoneName, because a row is compared with the zone of the
    // same index.
    Place const places[] = { { "NoteMenu", "note", "note" }, { "FileMenu", "file", "file" },
        { "FolderMenu", "folder", "folder" }, { "TabMenu", "tab", "tab" }, { "EditorMenu", "editor", "editor" },
        { "BoardMenu", "board", "board" }, { "BoardCardMenu", "board-card", "board-card" },
        { "BoardArrowMenu", "board-arrow", "board-arrow" }, { "NewNoteMenu", "new-note", "new-note" },
        { "TagMenu", "tag", "tag" }, { "TitlebarLeft", "titlebar/left", "titlebar-left" },
        { "TitlebarRight", "titlebar/right", "titlebar-right" }, { "BoardTray", "tray", "board-tray" },
        { "DrawingTray", "drawing-tray", "drawing-tray" }, { "NotesHeading", "header/notes", "notes-heading" },
        { "TagsHeading", "header/tags", "tags-heading" }, { "NotesHeadingMenu", "heading/notes", "notes-heading-menu" },
        { "TagsHeadingMenu", "heading/tags", "tags-heading-menu" } };
    // A zone added to the names without a row here fails at once, before the loop pairs rows with
    // zones.
    ASSERT_EQ(std::size(places), names::ZoneName::COUNT);
    std::vector<std::string> bodies;
    for (Place const& place : places)
        bodies.push_back(fmt::format(R"(zones::add(Zone::{}, "go", "Go", run); 0)", place.zone));
    Cases cases(bodies);
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].zone);
        auto const zone = *names::ZoneName::from_index(i);
        EXPECT_EQ(names::ZoneName::VARIANTS[i], places[i].zone);
        EXPECT_EQ(names::ZoneName::menu(zone), places[i].place);
        EXPECT_EQ(names::ZoneName::name(zone), places[i].id);
        EXPECT_EQ(cases.outcome(i), "0");
        // A plain title fills in just the title; the other four fields stay unset.
        EXPECT_EQ(sent(), said(from_script::AddMenuItem { places[i].place, "go", MenuInfo { "Go", {}, {}, {}, {} } }));
        // The kept key is the place, a slash and the item's key, so the first row's is "note/go".
        EXPECT_TRUE(host::menu_item(std::string(places[i].place) + "/go"));
    }
}

// Follows a call through its checks in order: first the place, then the key and the options. A
// refusal must keep nothing from the call that failed.
TEST_F(Handles, ZonesMenuItemsAndTheirOwnMenusOneTable)
{
    std::string const not_a_place
        = "isn't a place: a plugin's is its id, a slash, and its key, like acme.tasks/toolbar";
    std::string const no_zone = "zones::add takes one of wendle's places first (Zone::NoteMenu, Zone::TitlebarLeft "
                                "\u2026) or the name of a plugin's own, like \"acme.tasks/toolbar\"";
    std::string const no_menu = "only a button has a menu of its own: one zones::add put in a place that holds "
                                "buttons, or a section's own action";
    struct Row {
        std::string body;
        std::string outcome;
        /// The "{place}/{key}" of each callback kept, in order.
        std::string kept;
    };
    // Another plugin's place is kept under "zone/" and its name, which must be an id, one slash
    // and a key. With 3 as the place, the bad key and title after it go unmentioned, as the place
    // is checked first. The "up" row has no title, yet the side is what gets reported. Buttons
    // exist in the titlebar and the trays, so only there does menu() work; the entry it returns
    // isn't a button itself.
    std::vector<Row> const rows = {
        { R"(zones::add("acme.tasks/toolbar", "sync", "Sync", run); 0)", "0", "zone/acme.tasks/toolbar/sync" },
        { R"(zones::add("acme.tasks", "sync", "Sync", run))", "Panicked: \u201cacme.tasks\u201d " + not_a_place, "" },
        { R"(zones::add("acme.tasks/tool/bar", "sync", "Sync", run))",
            "Panicked: \u201cacme.tasks/tool/bar\u201d " + not_a_place, "" },
        { R"(zones::add("Acme/toolbar", "sync", "Sync", run))", "Panicked: \u201cAcme/toolbar\u201d " + not_a_place,
            "" },
        { R"(zones::add(3, "sync", "Sync", run))", "Panicked: " + no_zone, "" },
        { R"(zones::add(3, "Bad Key", 7, run))", "Panicked: " + no_zone, "" },
        { R"(zones::add(Zone::NoteMenu, "Bad", "Sync", run))", "Panicked: " + refused_key("Bad"), "" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ title: "S", card_at: Side::Left }, run); 0)", "0", "note/s" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ title: "S", card_at: "Left" }, run))",
            "Panicked: its card_at is a side: Side::Left, Side::Right, Side::Above or Side::Below, not "
            "\u201cLeft\u201d",
            "" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ title: "S", card_at: 1 }, run))", "Panicked: its card_at is text", "" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ card_at: "up" }, run))",
            "Panicked: its card_at is a side: Side::Left, Side::Right, Side::Above or Side::Below, not \u201cup\u201d",
            "" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ title: "  " }, run))", "Panicked: a menu item needs a title", "" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ title: "S", icon_color: 2 }, run))", "Panicked: its icon_color is text",
            "" },
        { R"(zones::add(Zone::NoteMenu, "s", #{ title: "S", tip: "t" }, run))",
            "Panicked: a menu item has no option \u201ctip\u201d", "" },
        { R"(zones::add(Zone::TitlebarLeft, "sync", "Sync", run).menu("more", "More", run); 0)", "0",
            "titlebar/left/sync button/titlebar/left/sync/more" },
        { R"(zones::add(Zone::BoardTray, "t", "T", run).menu("more", "More", run); 0)", "0",
            "tray/t button/tray/t/more" },
        { R"(zones::add(Zone::NoteMenu, "n", "N", run).menu("more", "More", run))", "Panicked: " + no_menu, "note/n" },
        { R"(zones::add(Zone::NotesHeadingMenu, "n", "N", run).menu("more", "More", run))", "Panicked: " + no_menu,
            "heading/notes/n" },
        { R"(zones::add("acme.tasks/toolbar", "n", "N", run).menu("more", "More", run))", "Panicked: " + no_menu,
            "zone/acme.tasks/toolbar/n" },
        { R"(zones::add(Zone::TitlebarLeft, "sync", "Sync", run).menu("more", "More", run).menu("x", "X", run))",
            "Panicked: " + no_menu, "titlebar/left/sync button/titlebar/left/sync/more" },
        { R"(zones::open("toolbar", "Tools"); 0)", "0", "" },
        { R"(zones::open("toolbar", #{ title: 1 }))", "Panicked: its title is text", "" },
        { R"(zones::open("toolbar", #{}))", "Panicked: a place needs a title", "" },
        { R"(zones::open("Toolbar", "Tools"))", "Panicked: " + refused_key("Toolbar"), "" },
    };
    std::vector<std::string> bodies;
    for (Row const& row : rows)
        bodies.push_back(row.body);
    Cases cases(bodies);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].body);
        // The rows use the same few keys again and again, so items left from one would show up in
        // the next one's list.
        host::with([](host::Host& h) { h.menu_items.clear(); });
        (void)sent();
        EXPECT_EQ(cases.outcome(i), rows[i].outcome);
        std::vector<std::string> const kept = menu_keys();
        EXPECT_EQ(fmt::format("{}", fmt::join(kept, " ")), rows[i].kept);
        // One message for each item kept, and for an own zone opened.
        std::size_t const opened = rows[i].body.starts_with("zones::open") && rows[i].outcome == "0";
        // The comparison adds a flag, which counts as 0 or 1. A titlebar button with a menu item
        // keeps 2 and sends 2, a refused menu keeps and sends the 1 before it, and an opened place
        // keeps 0 and sends 1.
        EXPECT_EQ(sent().size(), kept.size() + opened);
    }
}

// An entry remembers its place and key, and removing it looks for exactly that name. The second
// removal finds nothing and is sent all the same.
TEST_F(Handles, AnEntryIsTakenOutByItsExactNameAndSaysSoEachTime)
{
    Cases cases({ R"(let e = zones::add(Zone::TitlebarLeft, "sync", #{ title: "Sync", icon: "", card: [1] }, run);
        e.menu("more", "More", run); e.remove(); e.remove(); 0)" });
    EXPECT_EQ(cases.outcome(0), "0");
    using from_script::AddMenuItem;
    using from_script::RemoveMenuItem;
    // An icon of "" is sent as an empty text, apart from the two options that weren't given. The
    // card is passed on as the list it was, without a look inside.
    EXPECT_EQ(sent(),
        said(AddMenuItem { "titlebar/left", "sync",
                 MenuInfo {
                     "Sync", std::string(), std::nullopt, std::nullopt, Value(Value::List { std::int64_t { 1 } }) } },
            AddMenuItem { "button/titlebar/left/sync", "more", MenuInfo { "More", {}, {}, {}, {} } },
            RemoveMenuItem { "titlebar/left", "sync" }, RemoveMenuItem { "titlebar/left", "sync" }));
    // Its own menu's items go with their own entries.
    EXPECT_FALSE(host::menu_item("titlebar/left/sync"));
    // The button's name is also part of this key, so a removal that matched by part of the name
    // would have taken the item too.
    EXPECT_TRUE(host::menu_item("button/titlebar/left/sync/more"));
}

TEST_F(Handles, AnOwnZoneAsksForItsEntriesAndSaysWhatItsOwnerPressed)
{
    Cases cases({ R"(let z = zones::open("toolbar", "Tools"); let got = z.entries(); z.run("b.x", "sync"); z.close();
        got)" });
    // Queued before the call, since entries() waits for it. It is numbered 1 because it answers
    // the first question this host asks.
    ASSERT_TRUE(m_answers->send({ 1,
        Answer::value(
            Value(Value::List { Value::Table { { "plugin", "b.x" }, { "key", "sync" }, { "title", "Sync" } } })) }));
    // The script gets the application's list as it came; only the keys are shown in sorted order.
    EXPECT_EQ(cases.outcome(0), R"([#{"key": "sync", "plugin": "b.x", "title": "Sync"}])");
    // Opening, running and closing are one-way messages. Just the request for entries is a
    // question, and it carries the number that its answer was given above.
    EXPECT_EQ(sent(),
        said(from_script::OpenZone { "toolbar", "Tools" }, from_script::Ask { question::ZoneEntries { "toolbar" }, 1 },
            from_script::RunEntry { "toolbar", "b.x", "sync" }, from_script::CloseZone { "toolbar" }));
    // The owner keeps nothing for its own place: the entries belong to other plugins, and it has
    // to ask for them.
    EXPECT_TRUE(host::with([](host::Host& h) { return h.menu_items.empty() && h.surfaces.empty(); }));
}

// None of the rows may leave anything behind, so the host isn't cleared between them and the
// checks find it empty each time.
TEST_F(Handles, HostileCallsAreRefusedKeepingAndSendingNothing)
{
    std::string nested = "1";
    // Puts 65 lists round the number, one inside the other, for the rows that pass a deep value as
    // an option.
    for (int i = 0; i < 65; ++i)
        nested = "[" + nested + "]";
    std::string const long_key(10'000, 'k');
    struct Row {
        std::string body;
        std::string outcome;
    };
    // An empty outcome means that only the "Panicked: " is asked for, not the words after it. The
    // keys try to climb or split a path, by "..", a slash or a zero byte, and are quoted back
    // whole in the refusal, even at 10,000 characters.
    std::vector<Row> const rows = {
        { R"(zones::add(Zone::NoteMenu, "../x", "X", run))", "Panicked: " + refused_key("../x") },
        { R"(zones::add(Zone::NoteMenu, "a/b", "X", run))", "Panicked: " + refused_key("a/b") },
        { R"(zones::add(Zone::NoteMenu, "a\0b", "X", run))", "Panicked: " + refused_key(std::string("a\0b", 3)) },
        { R"(status::add(")" + long_key + R"("))", "Panicked: " + refused_key(long_key) },
        { R"(views::panel(")" + long_key + R"(", "P", render))", "Panicked: " + refused_key(long_key) },
        { R"(zones::add("acme.tasks/../x", "k", "X", run))",
            "Panicked: \u201cacme.tasks/../x\u201d isn't a place: a plugin's is its id, a slash, and its key, like "
            "acme.tasks/toolbar" },
        { R"(zones::add("zone/x/y", "k", "X", run))",
            "Panicked: \u201czone/x/y\u201d isn't a place: a plugin's is its id, a slash, and its key, like "
            "acme.tasks/toolbar" },
        { R"(zones::add(Zone::NoteMenu, "k", #{ title: "X", card: )" + nested + R"( }, run))", "" },
        { R"(views::panel("p", #{ title: "X", icon: )" + nested + R"( }, render))", "" },
        { R"(status::add("s").set(#{ text: run }))", "" },
        // The bar has room for a line: a plugin's text past a bound is refused, not kept.
        { R"(status::add("s").set(")" + std::string(1001, 'w') + R"("))",
            "Panicked: a status item's text is at most 1000 characters; this one has 1001" },
        { R"(status::add("s").set(#{ text: ")" + std::string(100'000, 'w') + R"(" }))",
            "Panicked: a status item's text is at most 1000 characters; this one has 100000" },
        { R"(status::add("s").set(#{ text: "Synced", hint: ")" +
                [] {
                    // 1001 letters of two bytes each. The refusal speaks of 1001, so the bound
                    // counts characters and not the 2002 bytes.
                    std::string e;
                    for (int i = 0; i < 1001; ++i)
                        e += "\u00e9";
                    return e;
                }()
                + R"(" }))",
            "Panicked: a status item's hint is at most 1000 characters; this one has 1001" },
        { R"(views::panel("p", #{ title: render }, render))", "" },
    };
    std::vector<std::string> bodies;
    for (Row const& row : rows)
        bodies.push_back(row.body);
    Cases cases(bodies);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Some bodies run to thousands of characters; the first 80 are enough to tell the rows
        // apart.
        SCOPED_TRACE(rows[i].body.substr(0, 80));
        std::string const got = cases.outcome(i);
        if (rows[i].outcome.empty())
            EXPECT_TRUE(got.starts_with("Panicked: ")) << got;
        else
            EXPECT_EQ(got, rows[i].outcome);
        EXPECT_TRUE(sent().empty());
        host::with([](host::Host& h) {
            EXPECT_TRUE(h.menu_items.empty());
            EXPECT_TRUE(h.renderers.empty());
            EXPECT_TRUE(h.surfaces.empty());
        });
    }
}

// A title has no bound here, unlike a status item's text with its 1000 characters: neither the
// panel nor the menu item may cut it or refuse it.
TEST_F(Handles, ATitleOfAMegabyteIsKeptAndSentWhole)
{
    std::string const title(1'000'000, 'w');
    // The script puts the title together itself, one letter at a time, so the million characters
    // aren't part of its source.
    Cases cases({ R"(views::panel("p", title(), render); zones::add(Zone::NoteMenu, "k", title(), run); 0)" },
        "fn title() { let t = \"w\"; let out = \"\"; for i in 0..1000000 { out += t; } out }\n");
    EXPECT_EQ(cases.outcome(0), "0");
    std::vector<FromScript> const told = sent();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(std::get<from_script::AddSurface>(told[0]).title, title);
    EXPECT_EQ(std::get<from_script::AddMenuItem>(told[1]).info.title, title);
}

/// The script's module listing: each function and method with its
/// argument names and documentation.
std::vector<std::string> described(rune::Module const& module)
{
    // The first entry is the module's path and its types, like "wendle::status [Status]"; one line
    // for each function and method follows, in the order in which the module lists them.
    std::vector<std::string> out;
    // Names are shortened by this prefix's length, so "wendle::views::Panel::show" becomes
    // "Panel::show". It relies on each name starting with the module's own path.
    std::string const prefix = module.path().full_name() + "::";
    rune::ModuleMeta const meta = module.meta();
    std::string types;
    for (auto const& type : meta.types)
        types += (types.empty() ? "" : " ") + type.full_name.substr(prefix.size());
    out.push_back(module.path().text() + " [" + types + "]");
    for (auto const& function : meta.functions) {
        std::string line = function.full_name.substr(prefix.size());
        // A function without recorded argument names gets no brackets, which is why "add" stands
        // bare in the expected lists.
        if (!function.args.empty())
            line += "(" + fmt::format("{}", fmt::join(function.args, ", ")) + ")";
        // Each line of documentation is set off by " |", so the expected texts also fix where the
        // lines break. An empty line shows as two bars in a row.
        for (std::string const& doc : function.docs)
            line += " |" + doc;
        out.push_back(std::move(line));
    }
    return out;
}

/// What a panel and a tab say of `member` (on_change, on_suggest or
/// suggest), in the same words.
std::string shared_docs(std::string const& type, std::string_view member)
{
    // The type's name is the one part that changes, so a panel and a tab whose words drift apart
    // fail the comparison.
    if (member == "on_change")
        return type
            + "::on_change(self, handler) | `handler(target, value, path)` when a switch, box, field or choice in | "
              "it with a `target` changes.";
    if (member == "on_suggest")
        return type
            + "::on_suggest(self, handler) | `handler(target, text, path)` once typing pauses in a field of it that | "
              "asks for suggestions (`suggest: true`): it answers with `suggest`, | now or once it knows (after a "
              "fetch, say).";
    // Reached for any other member, so a new shared one needs its own branch above.
    return type
        + "::suggest(self, target, text, items) | What it suggests for `text` in its field `target`: a list of text, "
          "or | of `#{ text, detail, icon, value }`. Shown while that's what was last | typed; a pick reaches "
          "`on_change` with its `value` (its text, unless it has one).";
}

// Compares names, arguments and documentation word for word, in the order of registration.
// Rewording, adding or moving a function in these modules means changing the list here too.
TEST(UiModules, SevenModulesTypesThenFunctionsThenMethodsWithTheirWords)
{
    auto built = handles::ui_modules();
    ASSERT_TRUE(built);
    std::vector<std::vector<std::string>> got;
    for (rune::Module const& module : *built)
        got.push_back(described(module));
    // In each module the types come first, then the free functions, then the methods grouped by
    // type.
    std::vector<std::vector<std::string>> const expected = {
        { "wendle::views [Panel Tab Card]", "panel", "tab", "card",
            "Panel::refresh(self) | Builds it again wherever it shows: after what it shows changed.",
            "Panel::on_click(self, handler) | `handler(target, path)` when something in it with a `target` is "
            "clicked.",
            shared_docs("Panel", "on_change"), shared_docs("Panel", "on_suggest"), shared_docs("Panel", "suggest"),
            "Panel::remove(self) | Takes it away, with the command that shows and hides it.",
            "Panel::show(self) | Shows it in the side panel, as its command does (and doesn't hide it).",
            "Panel::badge(self, count) | Says how many things are waiting in it, for the count on its button: | "
            "`0` takes the count away.",
            "Panel::menu(self, key, options, run) | Adds an item to its button's right-click menu, and returns it: | "
            "`run()` when it's picked.",
            "Tab::refresh(self) | Builds it again wherever it shows: after what it shows changed.",
            "Tab::on_click(self, handler) | `handler(target, path)` when something in it with a `target` is | "
            "clicked. A tab's handlers are kept under its own key, as a panel's | are, so the two are told in the "
            "same words.",
            shared_docs("Tab", "on_change"), shared_docs("Tab", "on_suggest"), shared_docs("Tab", "suggest"),
            "Tab::open(self) | Opens it, in a tab.",
            "Tab::remove(self) | Takes it away, with the command that opens it.",
            "Card::refresh(self) | Builds it again for whatever it shows on: after the script's own data changed.",
            "Card::remove(self) | Takes it away." },
        { "wendle::sections [Section]", "add", "Section::set(self, items) | Replaces what it shows: a list of items.",
            "Section::remove(self) | Takes it away.",
            "Section::menu(self, key, options, run) | Adds an item to its items' right-click menu, and returns it: | "
            "`run(item)` gets the id of the item the menu was opened on.",
            "Section::on_drop(self, accept, run) | What can be dropped on it, and `run(drop)` when something is: | "
            "`accept` names what it takes, or lists them.",
            "Section::action(self, key, options, run) | Adds a button to its heading, and returns it: `run()` when "
            "it's "
            "clicked.",
            "Section::heading_menu(self, key, options, run) | Adds an item to its heading's right-click menu, and "
            "returns it: `run()` when it's picked." },
        { "wendle::status [Status]", "add",
            "Status::set(self, item) | Shows it, or changes it: its text, or `#{ text, icon, hint, command, side, "
            "order, color }`.",
            "Status::remove(self) | Hides it; `set` shows it again." },
        { "wendle::tools [Tool]", "add",
            "Tool::set(self, item) | Shows it, or changes it: `#{ icon, text, hint, command, zone, group, order, on, "
            "enabled, color }`. | | `command` is a command's id, wendle's own or the plugin's, run the way a "
            "shortcut runs it. `zone` is `left`, `center` or `right`, and `order` says where among the bar's own "
            "buttons it goes: wendle's leave a hundred between them, so 205 sits between bold and italic.",
            "Tool::remove(self) | Takes it out of the bar; `set` puts it back." },
        { "wendle::zones [Entry OwnZone]", "add", "open",
            "Entry::remove(self) | Takes it out of the place it was put in.",
            "Entry::menu(self, key, options, run) | On a button (one in a place that holds buttons, or a section's "
            "own): an item in the button's own right-click menu, which `run()` runs.",
            "OwnZone::entries(self) | What other plugins have put in it: a list of `#{ plugin, key, title, icon, "
            "icon_color }`, in the order they came. Empty while nobody has.",
            "OwnZone::run(self, plugin, entry) | Runs one of them: the plugin that put it there hears it, as it "
            "would hear one of wendle's own places. The owner decides what a press on what it drew means, so "
            "nothing runs behind its back.",
            "OwnZone::close(self) | Takes the place away, with whatever others put in it." },
        { "wendle::dialogs [Dialog]", "confirm", "prompt", "open",
            "Dialog::on_button(self, handler) | `handler(button)` when a button's picked, by its label: the last one "
            "for Esc or a click outside. Any button puts it away.",
            "Dialog::on_click(self, handler) | `handler(target)` when something in it with a `target` is clicked.",
            "Dialog::on_change(self, handler) | `handler(target, value)` when a switch, box, field or choice in it "
            "with a `target` changes; it's built again after.",
            "Dialog::refresh(self) | Builds it again: after what it shows changed.",
            "Dialog::close(self) | Puts it away, unanswered." },
        { "wendle::wizards [Wizard]", "open",
            "Wizard::on_done(self, handler) | `handler()` when it's gone through to its end and its last way on "
            "taken.",
            "Wizard::on_close(self, handler) | `handler(page)` when it's put away before its end (its skip, its "
            "\u00d7, | or Esc), on `page`, from 0.",
            "Wizard::on_click(self, handler) | `handler(target)` when something on a page with a `target` is "
            "clicked.",
            "Wizard::on_change(self, handler) | `handler(target, value)` when a switch, box, field or choice on a | "
            "page with a `target` changes; the page is built again after.",
            "Wizard::refresh(self) | Builds its pages again: after what they show changed.",
            "Wizard::close(self) | Puts it away, unanswered." },
    };
    EXPECT_EQ(got, expected);
}

TEST(UiModules, CommandsTheTypeThenAddAndRunThenTheMethodsWithTheirWords)
{
    // The commands come from a function of their own and aren't among the seven modules above.
    auto built = handles::commands_module();
    ASSERT_TRUE(built);
    EXPECT_EQ(described(*built),
        (std::vector<std::string> { "wendle::commands [Command]", "add", "run",
            "Command::id(self) | Its full id, `plugin.<plugin id>.<key>`: what a row's, a status item's or a "
            "section item's `command` takes.",
            "Command::remove(self) | Takes it out of the palette, the keybindings and the `/` menu." }));
}

TEST(UiModules, WithoutTheUiPermissionNoneOfThemExists)
{
    // The same source is built twice, and only the permission differs, so the result can't come
    // from anything else in it.
    for (bool const ui : { true, false }) {
        SCOPED_TRACE(ui ? "with ui" : "without");
        // Made anew in each round. Modules installed with the permission would otherwise still be
        // there in the round without it.
        rune::Context context = rune::Context::with_std();
        auto modules
            = host::modules(ui ? wendle_plugin::permission::Set { Permission::Ui } : wendle_plugin::permission::Set {});
        ASSERT_TRUE(modules);
        for (rune::Module const& module : *modules)
            ASSERT_TRUE(context.install(module));
        rune::Sources sources;
        sources.insert(rune::Source { "main.rn",
            "pub fn main() { wendle::views::panel(\"p\", \"P\", |n| 1); wendle::status::add(\"s\"); }", std::nullopt });
        rune::Diagnostics diagnostics;
        // Without the permission the modules aren't installed, so the names in the source lead
        // nowhere and the build itself fails. The script doesn't get as far as a refusal at the
        // call.
        EXPECT_EQ(bool(rune::build(sources, context, diagnostics, nullptr)), ui);
    }
}

// Checks a command in full before it is kept, and running one by name. The rows set the editor
// permission apart from the rest, since only a snippet needs it.
TEST_F(Handles, CommandsAreCheckedWholeBeforeTheyAreKeptAndRunsSendWhatTheyName)
{
    using from_script::AddCommand;
    using from_script::RunCommand;
    std::string const snippet_refused
        = "Panicked: a command's snippet types into the note: it takes the editor permission";
    std::string const not_a_command = "Panicked: commands::run takes a command: Command::NewNote, or a command's id";
    struct Row {
        std::string body;
        /// Whether the plugin holds `editor`.
        bool editor;
        std::string outcome;
        std::vector<FromScript> said;
    };
    CommandInfo archive;
    archive.title = "Archive";
    CommandInfo full;
    // The blanks around the title are kept, and so is the empty category below: options are passed
    // on as they were given.
    full.title = " Add a task ";
    full.keywords = "todo new";
    full.shortcut = "Ctrl+Shift+K";
    full.category = "";
    full.icon = "star";
    full.slash = "A task";
    full.snippet = "- [ ] ";
    full.block = true;
    std::vector<Row> rows;
    rows.push_back({ R"(commands::add("go", "Archive", run); 0)", false, "0", said(AddCommand { "go", archive }) });
    rows.push_back({ R"(commands::add("go", #{ title: " Add a task ", keywords: "todo new", shortcut: "Ctrl+Shift+K",
            category: "", icon: Icon::Star, slash: "A task", snippet: "- [ ] ", block: true }, run); 0)",
        true, "0", said(AddCommand { "go", full }) });
    // An empty snippet counts as none, so it needs no editor permission, and the message is the
    // same as for a plain title.
    rows.push_back({ R"(commands::add("go", #{ title: "Archive", snippet: "" }, run); 0)", false, "0",
        said(AddCommand { "go", archive }) });
    // The same kind of call as the full one above, refused here because the row doesn't hold the
    // editor permission.
    rows.push_back({ R"(commands::add("go", #{ title: "T", snippet: "x" }, run))", false, snippet_refused, {} });
    // The snippet is told before a wrong title.
    rows.push_back(
        { R"(commands::add("go", #{ title: 3, snippet: 4 }, run))", true, "Panicked: its snippet is text", {} });
    rows.push_back({ R"(commands::add("go", #{ title: "   " }, run))", true, "Panicked: a command needs a title", {} });
    rows.push_back(
        { R"(commands::add("go", #{ title: "T", shortcut: 5 }, run))", true, "Panicked: its shortcut is text", {} });
    rows.push_back(
        { R"(commands::add("go", #{ title: "T", block: 1 }, run))", true, "Panicked: its block is true or false", {} });
    rows.push_back(
        { R"(commands::add("go", #{ title: "T", keywords: [] }, run))", true, "Panicked: its keywords is text", {} });
    rows.push_back({ R"(commands::add("go", #{ title: "T", like: 1 }, run))", true,
        "Panicked: a command has no option \u201clike\u201d", {} });
    rows.push_back({ R"(commands::add("Go", "T", run))", true, "Panicked: " + refused_key("Go"), {} });
    rows.push_back({ R"(commands::add("x/../y", "T", run))", true, "Panicked: " + refused_key("x/../y"), {} });
    // One character past the longest key, as in the key table at the top.
    rows.push_back({ fmt::format(R"(commands::add("{}", "T", run))", std::string(41, 'k')), true,
        "Panicked: " + refused_key(std::string(41, 'k')), {} });
    // The id is "plugin.", the plugin's id "a.b", a dot and the key. It is what run() takes for
    // the plugin's own command in the next row.
    rows.push_back({ R"(commands::add("go", "Archive", run).id())", true, "\"plugin.a.b.go\"",
        said(AddCommand { "go", archive }) });
    // The enum is sent as "new_note". A text is sent as it stands, without a check that such a
    // command exists.
    rows.push_back(
        { R"(commands::run(Command::NewNote); commands::run("quick_open"); commands::run("plugin.a.b.go"); 0)", true,
            "0", said(RunCommand { "new_note" }, RunCommand { "quick_open" }, RunCommand { "plugin.a.b.go" }) });
    rows.push_back({ R"(commands::run(5))", true, not_a_command, {} });
    // run() doesn't take the object that add() returns, only its id. The command was added before
    // the refusal, so its message is still expected.
    rows.push_back({ R"(commands::run(commands::add("go", "Archive", run)))", true, not_a_command,
        said(AddCommand { "go", archive }) });
    std::vector<std::string> bodies;
    for (Row const& row : rows)
        bodies.push_back(row.body);
    // Shares the source but not the constructor of Cases, because the commands module needs the
    // Commands permission at loading.
    Loaded script(Cases::source(bodies, "use wendle::commands;\nuse wendle::Command;\nuse wendle::Icon;\n"),
        wendle_plugin::permission::Set { Permission::Ui, Permission::Commands });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].body);
        // Whether the editor permission is held is settled at the gate, row by row, while the
        // script stays loaded.
        gate(rows[i].editor ? wendle_plugin::permission::Set { Permission::Editor, Permission::Commands }
                            : wendle_plugin::permission::Set { Permission::Commands });
        host::with([](host::Host& h) { h.commands.clear(); });
        (void)sent();
        EXPECT_EQ(script.outcome(fmt::format("case{}", i)), rows[i].outcome);
        EXPECT_EQ(sent(), rows[i].said);
        std::size_t const kept = host::with([](host::Host& h) { return h.commands.size(); });
        // Works out how many commands should be kept from the messages: none when nothing was said
        // or when the first message is a run, and one when it is an addition. No row adds more
        // than one.
        EXPECT_EQ(kept, rows[i].said.empty() || std::holds_alternative<RunCommand>(rows[i].said.front()) ? 0u : 1u);
    }
}

TEST_F(Handles, ACommandAddedTwiceKeepsOnePairWithTheNewHandlerAndRemovingTakesOnlyItsKey)
{
    // The keys "go" and "go.on" are chosen so that one begins with the other, which would show a
    // removal or replacement that matched too much.
    Loaded script(R"(
use wendle::commands;
fn first(c) { 1 }
fn second(c) { 2 }
pub fn add() { commands::add("go", "Go", first); commands::add("go.on", "On", first); commands::add("go", "Go", second); 0 }
pub fn remove() { let c = commands::add("go", "Go", second); c.remove(); c.remove(); c.id() }
)",
        wendle_plugin::permission::Set { Permission::Commands });
    EXPECT_EQ(script.outcome("add"), "0");
    // Each addition is announced, also the one that replaces an earlier command.
    EXPECT_EQ(sent().size(), 3u);
    auto const keys = [] {
        return host::with([](host::Host& h) {
            std::vector<std::string> out;
            for (auto const& [key, callback] : h.commands)
                out.push_back(key);
            return out;
        });
    };
    // Adding "go" again doesn't leave it where it was: the old pair goes and the new one joins the
    // end, after "go.on".
    EXPECT_EQ(keys(), (std::vector<std::string> { "go.on", "go" }));
    auto const handler = host::command("go");
    ASSERT_TRUE(handler);
    std::vector<rune::Value> args { rune::Value::unit() };
    auto const called = script.vm->call(*handler, args);
    ASSERT_TRUE(called);
    // second gives 2 and first gives 1, so the kept handler is the newer one.
    EXPECT_EQ(rune::testkit::show(*called), "2");

    // The object still gives its id after both removals, since the id is made from the plugin and
    // the key, not from what is kept.
    EXPECT_EQ(script.outcome("remove"), "\"plugin.a.b.go\"");
    // Removing "go" leaves "go.on", so the key is compared whole.
    EXPECT_EQ(keys(), (std::vector<std::string> { "go.on" }));
    CommandInfo go;
    go.title = "Go";
    EXPECT_EQ(sent(),
        said(from_script::AddCommand { "go", go }, from_script::RemoveCommand { "go" },
            from_script::RemoveCommand { "go" }));
}

} // namespace handles_tests
