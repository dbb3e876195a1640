// What a script asks the user and the cards it adds to boards: confirmations,
// prompts, dialogs of its own view, wizards and board card kinds. Each call
// is checked whole, in its order, before anything is kept or sent; at most
// three wait on the user, and a refused one leaves what is on screen alone.

#include "host_fixture.hpp"
#include "support/script.hpp"

#include "wendle_script/from_script.hpp"
#include "wendle_script/handles.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dialogs_tests {

using namespace wendle_script;
using namespace wendle_script::host::fixture;
using wendle_plugin::permission::Permission;
using wendle_plugin::store::Value;

using Dialogs = HostTest;

// The script functions that the table bodies and the longer scripts below pass as callbacks.
// `render` returns 1 and `other` returns 2, so calling a kept builder tells which of the two was
// registered. The text ends in a newline so that further functions can be appended to it directly.
constexpr char const* PRELUDE = "use wendle::dialogs;\nuse wendle::wizards;\nuse wendle::boards;\n"
                                "fn render(n) { 1 }\nfn other(n) { 2 }\nfn answer(a) { 3 }\n";

/// One row of a table of calls: its body, what it came to, and what it
/// sent.
struct Row {
    // Becomes the body of a script function. Bodies that should succeed end in `; 0`, which makes
    // the outcome the plain text "0" rather than whatever the call itself returned.
    std::string body;
    std::string outcome;
    // Left empty for a refused call. An empty list also makes `check` require that the host kept
    // nothing for the row.
    std::vector<FromScript> said = {};
};

// Builds the outcome text of a script that panicked, so a row states just the message a script
// author would read.
std::string panicked(std::string_view text)
{
    return fmt::format("Panicked: {}", text);
}

// The expected id is fixed at 1. That holds in the tables because `check` sets `last_dialog` back
// to 0 before each row, so the dialog a row opens is the first one counted.
std::vector<FromScript> showing(DialogSpec spec)
{
    std::vector<FromScript> out;
    out.emplace_back(from_script::ShowDialog { std::move(spec), 1 });
    return out;
}

/// Runs each row's body as its own function, on a Host emptied of waiting
/// dialogs and callbacks before each, with `permissions` granted.
class Table {
public:
    // The script is built from the member `m_rows`, not from the parameter `rows`, which has
    // already been moved from by then.
    Table(std::vector<Row> rows, wendle_plugin::permission::Set permissions)
        : m_rows(std::move(rows))
        , m_script(source(m_rows), permissions)
    {
    }

    // Takes the fixture's `sent` as a callable because this class is not part of the fixture.
    // Reading the messages also empties them, so they are read once before a row's call to drop
    // leftovers and once after it to compare.
    template<typename Sent> void check(Sent sent)
    {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            SCOPED_TRACE(m_rows[i].body);
            // Without clearing `waiting`, the fourth row that shows a dialog would hit the limit
            // on waiting dialogs. Clearing the builders and card kinds lets the count of kept
            // entries below speak for this row alone.
            host::with([](host::Host& h) {
                h.waiting.clear();
                h.last_dialog = 0;
                h.renderers.clear();
                h.board_carders.clear();
            });
            (void)sent();
            // The outcome is taken first because that is what runs the call. The messages compared
            // on the next line are the ones it produced.
            EXPECT_EQ(m_script.outcome(fmt::format("case{}", i)), m_rows[i].outcome);
            EXPECT_EQ(sent(), m_rows[i].said);
            // A call that sent nothing kept nothing.
            std::size_t const kept = host::with(
                [](host::Host& h) { return h.waiting.size() + h.renderers.size() + h.board_carders.size(); });
            // Checked in one direction: a row that did send something is expected to have kept an
            // entry, but how many is left to the tests further down.
            if (m_rows[i].said.empty()) {
                EXPECT_EQ(kept, 0u);
            }
        }
    }

private:
    // Static because it runs while the object is still being constructed, to produce the text that
    // `m_script` is loaded from.
    static std::string source(std::vector<Row> const& rows)
    {
        std::string out = PRELUDE;
        // The index here has to match the one `check` uses to pick a function. Row 0 with the body
        // `dialogs::confirm("Sure?", answer); 0` becomes `pub fn case0() {
        // dialogs::confirm("Sure?", answer); 0 }`. A body is passed as an argument, not as part of
        // the format string, so its own braces need no doubling.
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += fmt::format("pub fn case{}() {{ {} }}\n", i, rows[i].body);
        return out;
    }

    // Must stay declared before `m_script`: members are initialised in declaration order, and the
    // script's source is made from these rows.
    std::vector<Row> m_rows;
    Loaded m_script;
};

// Sets just the title and buttons and leaves the other fields at their defaults. A test that
// expects a view, icon or note adds it to the result.
DialogSpec dialog(std::string title, std::vector<std::string> buttons)
{
    DialogSpec spec;
    spec.title = std::move(title);
    spec.buttons = std::move(buttons);
    return spec;
}

TEST_F(Dialogs, ConfirmPromptAndOpenOneTableOfWhatTheyShowAndRefuse)
{
    std::string const most = panicked("a dialog has at most 4 buttons");
    std::string const not_texts = panicked("its buttons is a list of text");
    // One expected dialog serves two rows: a bare title and an empty `buttons` list both end up
    // with the single button OK.
    DialogSpec hello = dialog("Hello", { "OK" });
    hello.view = "dialog/ask";
    // The title keeps its surrounding spaces. A title made of nothing but spaces is refused
    // further down, yet an accepted one is sent exactly as written.
    DialogSpec four = dialog(" Hi ", { "a", "b", "c", "d" });
    four.view = "dialog/ask";
    DialogSpec later = dialog("Now?", { "Yes", "No", "Later" });
    later.view = "dialog/ask";
    later.message = "m";
    later.icon = "star";
    later.danger = true;
    later.lines = { "one", "" };
    later.note = "n";
    // No view is set, here or in the other confirm and prompt specs, because those calls are given
    // an answer handler and no builder.
    DialogSpec sure = dialog("Sure?", { "OK", "Cancel" });
    DialogSpec remove = dialog("Remove it?", { "Remove", "Keep" });
    remove.message = "It goes for good.";
    remove.icon = "trash";
    remove.danger = true;
    remove.lines = { "a.md" };
    remove.note = "n";
    DialogSpec name = dialog("Name", { "Save", "Cancel" });
    // The first member is the starting value and the second the placeholder, matching `value: "x",
    // placeholder: "y"` in the row that uses it.
    name.prompt = DialogSpec::Prompt { "x", "y" };
    DialogSpec bare_prompt = dialog("Name", { "OK", "Cancel" });
    bare_prompt.prompt = DialogSpec::Prompt {};

    std::vector<Row> rows;
    // The trailing `render` is the builder, kept by the host under the view `dialog/ask`, which is
    // the key "ask" behind a `dialog/` prefix.
    rows.push_back({ R"(dialogs::open("ask", "Hello", render); 0)", "0", showing(hello) });
    rows.push_back({ R"(dialogs::open("ask", #{ title: "Hello", buttons: [] }, render); 0)", "0", showing(hello) });
    rows.push_back({ R"(dialogs::open("ask", #{ title: " Hi ", buttons: ["a", "b", "c", "d"] }, render); 0)", "0",
        showing(four) });
    // Five buttons is one past the limit; the row above shows that four are accepted.
    rows.push_back({ R"(dialogs::open("ask", #{ title: "T", buttons: ["a", "b", "c", "d", "e"] }, render))", most });
    // Items are tested before the count, and buttons before the title.
    rows.push_back({ R"(dialogs::open("ask", #{ title: "T", buttons: [1, "b", "c", "d", "e"] }, render))", not_texts });
    // Both options are wrong here, a blank title and a string where a list belongs, so the message
    // shows which one is looked at first.
    rows.push_back({ R"(dialogs::open("ask", #{ title: "  ", buttons: "OK" }, render))", not_texts });
    rows.push_back({ R"(dialogs::open("ask", #{ title: "  " }, render))", panicked("a dialog needs a title") });
    // `value` belongs to prompts. An option a call does not know is refused by name instead of
    // being ignored.
    rows.push_back({ R"(dialogs::open("ask", #{ title: "T", value: "x" }, render))",
        panicked("a dialog has no option \u201cvalue\u201d") });
    rows.push_back({ R"(dialogs::open("Ask", "T", render))",
        panicked("\u201cAsk\u201d can't name what it adds: use lowercase letters, digits, - _ and ., starting with a "
                 "letter") });
    // The line break falls between two items of the script's list, where it is mere white space.
    // The empty string in `lines` is kept as a line of its own.
    rows.push_back({ R"(dialogs::open("ask", #{ title: "Now?", message: "m", icon: "star", buttons: ["Yes", "No",
        "Later"], danger: true, lines: ["one", ""], note: "n" }, render); 0)",
        "0", showing(later) });
    rows.push_back({ R"(dialogs::open("ask", #{ title: "T", note: 1 }, render))", panicked("its note is text") });
    rows.push_back({ R"(dialogs::confirm("Sure?", answer); 0)", "0", showing(sure) });
    rows.push_back({ R"(dialogs::confirm(#{ title: "Remove it?", message: "It goes for good.", icon: "trash",
        confirm: "Remove", cancel: "Keep", danger: true, lines: ["a.md"], note: "n" }, answer); 0)",
        "0", showing(remove) });
    // A confirmation has its two labels set through `confirm` and `cancel`, so the `buttons`
    // option that `open` accepts is unknown to it.
    rows.push_back({ R"(dialogs::confirm(#{ title: "T", buttons: ["a"] }, answer))",
        panicked("a dialog has no option \u201cbuttons\u201d") });
    rows.push_back({ R"(dialogs::confirm("  ", answer))", panicked("a dialog needs a title") });
    // The labels are read before danger.
    rows.push_back(
        { R"(dialogs::confirm(#{ title: "T", confirm: 1, danger: 1 }, answer))", panicked("its confirm is text") });
    rows.push_back(
        { R"(dialogs::confirm(#{ title: "T", danger: 1 }, answer))", panicked("its danger is true or false") });
    rows.push_back(
        { R"(dialogs::confirm(#{ title: "T", lines: "a" }, answer))", panicked("its lines is a list of text") });
    rows.push_back(
        { R"(dialogs::confirm(5, answer))", panicked("a dialog is given its title, or an object of options") });
    rows.push_back({ R"(dialogs::prompt(#{ title: "Name", value: "x", placeholder: "y", confirm: "Save" }, answer); 0)",
        "0", showing(name) });
    rows.push_back({ R"(dialogs::prompt("Name", answer); 0)", "0", showing(bare_prompt) });
    // `danger` is accepted by `open` and `confirm` but not by `prompt`, so the three calls do not
    // share one list of options.
    rows.push_back({ R"(dialogs::prompt(#{ title: "T", danger: true }, answer))",
        panicked("a dialog has no option \u201cdanger\u201d") });
    rows.push_back(
        { R"(dialogs::prompt(#{ title: "T", placeholder: 2 }, answer))", panicked("its placeholder is text") });
    rows.push_back({ R"(dialogs::prompt(#{ title: "T", cancel: [] }, answer))", panicked("its cancel is text") });
    Table(std::move(rows), { Permission::Ui }).check([this] { return sent(); });
}

TEST_F(Dialogs, WizardsOneTableOfPagesLabelsAndTheirOrder)
{
    std::string const no_pages = panicked("a wizard needs its pages: how many, from 1 to 12");
    // Builds the expected message for a wizard keyed "w". An empty `skip` means the wizard offers
    // no skip label, and `done` falls back to the label used when a script gives none.
    auto const wizard = [](std::uint32_t pages, std::optional<std::string> skip, std::string done = "Done") {
        DialogSpec spec;
        spec.view = "wizard/w";
        spec.wizard = WizardSpec { std::move(done), std::move(skip) };
        spec.pages = pages;
        return showing(std::move(spec));
    };
    // The helper has no parameter for an icon, so the icon is written into the finished message
    // afterwards.
    std::vector<FromScript> with_icon = wizard(3, "Skip", "Finish");
    std::get<from_script::ShowDialog>(with_icon.front()).spec.icon = "star";
    std::vector<Row> rows;
    rows.push_back({ R"(wizards::open("w", #{ pages: 1 }, render); 0)", "0", wizard(1, "Skip") });
    rows.push_back({ R"(wizards::open("w", #{ pages: 12 }, render); 0)", "0", wizard(12, "Skip") });
    // 0 and 13 sit just outside the range. 2.0 would be in range as a number but is refused for
    // not being an integer, and the string and the boolean get the same message as a bad count.
    for (char const* pages : { "0", "13", "-1", "2.0", "\"3\"", "true" })
        rows.push_back({ fmt::format(R"(wizards::open("w", #{{ pages: {} }}, render))", pages), no_pages });
    rows.push_back({ R"(wizards::open("w", #{}, render))", no_pages });
    rows.push_back({ R"(wizards::open("w", #{ done: "Go" }, render))", no_pages });
    // A bare string is shorthand for an object holding a title, and a wizard has no title option.
    // That is reported ahead of the missing page count.
    rows.push_back({ R"(wizards::open("w", "Setup", render))", panicked("a wizard has no option \u201ctitle\u201d") });
    // `false` removes the skip label, `true` gives the same "Skip" as leaving the option out, and
    // a text replaces it.
    rows.push_back({ R"(wizards::open("w", #{ pages: 3, skip: false }, render); 0)", "0", wizard(3, std::nullopt) });
    rows.push_back({ R"(wizards::open("w", #{ pages: 3, skip: true }, render); 0)", "0", wizard(3, "Skip") });
    rows.push_back({ R"(wizards::open("w", #{ pages: 3, skip: "Later" }, render); 0)", "0", wizard(3, "Later") });
    rows.push_back(
        { R"(wizards::open("w", #{ pages: 3, icon: "star", done: "Finish" }, render); 0)", "0", std::move(with_icon) });
    // Skip, then icon, then done.
    rows.push_back(
        { R"(wizards::open("w", #{ pages: 3, skip: 1, icon: 2, done: 3 }, render))", panicked("its skip is text") });
    // The row above with its first bad option taken away, so the next one in the order is
    // reported; the row after this drops one more.
    rows.push_back({ R"(wizards::open("w", #{ pages: 3, icon: 2, done: 3 }, render))", panicked("its icon is text") });
    rows.push_back({ R"(wizards::open("w", #{ pages: 3, done: 3 }, render))", panicked("its done is text") });
    // The pages come before the key's options are anything else.
    rows.push_back({ R"(wizards::open("w", #{ pages: 0, skip: 1 }, render))", no_pages });
    Table(std::move(rows), { Permission::Ui }).check([this] { return sent(); });
}

TEST_F(Dialogs, AFourthWaitingIsRefusedAndLeavesTheLiveContentAlone)
{
    // The three that fill the limit come from `open`, a wizard and a confirmation, which shows
    // they are counted together. The refused `open` and wizard reuse the keys "ask" and "w" with a
    // different builder, so a registration made too early would replace the first one.
    Loaded script(std::string(PRELUDE) + R"(
pub fn three() { dialogs::open("ask", "A", render); wizards::open("w", #{ pages: 2 }, render); dialogs::confirm("C", answer); 0 }
pub fn fourth_open() { dialogs::open("ask", "D", other) }
pub fn fourth_wizard() { wizards::open("w", #{ pages: 2 }, other) }
pub fn fourth_prompt() { dialogs::prompt("P", answer) }
)",
        { Permission::Ui });
    EXPECT_EQ(script.outcome("three"), "0");
    EXPECT_EQ(sent().size(), 3u);
    std::string const full = panicked("it has 3 dialogs waiting on the user already");
    // The calls run on the same script without a reset, so the three dialogs from above are still
    // waiting for every one of them.
    for (char const* call : { "fourth_open", "fourth_wizard", "fourth_prompt" }) {
        SCOPED_TRACE(call);
        EXPECT_EQ(script.outcome(call), full);
        EXPECT_TRUE(sent().empty());
    }
    // The builders on screen are still the first ones: `other` would give 2.
    for (char const* view : { "dialog/ask", "wizard/w" }) {
        SCOPED_TRACE(view);
        auto const builder = host::renderer(view);
        ASSERT_TRUE(builder);
        // `render` takes one parameter, so one argument is supplied. Its value has no effect on
        // the result.
        std::vector<rune::Value> args { rune::Value::integer(0) };
        auto const built = script.vm->call(*builder, args);
        ASSERT_TRUE(built);
        EXPECT_EQ(rune::testkit::show(*built), "1");
    }
    // Counts the waiting dialogs once more, to show that the refusals neither added an entry nor
    // dropped one.
    EXPECT_EQ(host::with([](host::Host& h) { return h.waiting.size(); }), 3u);
}

TEST_F(Dialogs, TheMembersKeepTheirHandlersUnderTheirKeysAndCloseEndsTheWait)
{
    // Both functions run in one script with no reset between them, so ids and handlers from the
    // first carry over into what is expected of the second.
    Loaded script(std::string(PRELUDE) + R"(
pub fn dialog() {
    let d = dialogs::open("ask", #{ title: "T", buttons: ["Yes", "No"] }, render);
    d.on_button(answer); d.on_click(answer); d.on_change(answer); d.refresh(); d.close(); d.close(); 0
}
pub fn wizard() {
    let w = wizards::open("w", #{ pages: 2 }, render);
    w.on_done(answer); w.on_close(answer); w.on_click(answer); w.on_change(answer); w.refresh(); w.close(); 0
}
)",
        { Permission::Ui });
    // Takes a pointer to one of the host's keyed lists, so the same helper reads the button, click
    // and change handlers.
    auto const keys = [](host::Keyed host::Host::*list) { return keys_of(list); };
    using Keys = std::vector<std::string>;
    EXPECT_EQ(script.outcome("dialog"), "0");
    DialogSpec yes_no = dialog("T", { "Yes", "No" });
    yes_no.view = "dialog/ask";
    // Registering handlers sends nothing. The messages are the dialog, one refresh and two closes,
    // because a second `close` on the same handle is sent again rather than dropped.
    std::vector<FromScript> expected;
    expected.emplace_back(from_script::ShowDialog { yes_no, 1 });
    expected.emplace_back(from_script::Refresh { "dialog/ask" });
    expected.emplace_back(from_script::CloseDialog { 1 });
    expected.emplace_back(from_script::CloseDialog { 1 });
    EXPECT_EQ(sent(), expected);
    // Button handlers are kept under the bare key "ask", while click and change handlers use the
    // full view key "dialog/ask". Code that looks one up must use the matching form.
    EXPECT_EQ(keys(&host::Host::dialog_buttons), Keys { "ask" });
    EXPECT_EQ(keys(&host::Host::clickers), Keys { "dialog/ask" });
    EXPECT_EQ(keys(&host::Host::changers), Keys { "dialog/ask" });
    // Closed: an answer crossing the close finds nothing to call.
    EXPECT_FALSE(host::take_dialog(1));

    EXPECT_EQ(script.outcome("wizard"), "0");
    std::vector<FromScript> const told = sent();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(std::get<from_script::ShowDialog>(told[0]).id, 2u) << "ids are never given twice";
    EXPECT_EQ(told[1], FromScript(from_script::Refresh { "wizard/w" }));
    EXPECT_EQ(told[2], FromScript(from_script::CloseDialog { 2 }));
    // A wizard's done and close handlers share the list with dialog buttons, told apart by a
    // suffix on the view key. The entry "ask" is still there, so closing a dialog ends its wait
    // without removing its handlers.
    EXPECT_EQ(keys(&host::Host::dialog_buttons), (Keys { "ask", "wizard/w/done", "wizard/w/close" }));
    EXPECT_EQ(keys(&host::Host::clickers), (Keys { "dialog/ask", "wizard/w" }));
    EXPECT_EQ(keys(&host::Host::changers), (Keys { "dialog/ask", "wizard/w" }));
    EXPECT_FALSE(host::take_dialog(2));
}

TEST_F(Dialogs, ATitleOfAHundredThousandCharactersIsSentWhole)
{
    // The title is handed over as an argument instead of being written into the source, so the
    // test measures the dialog call and not how a long literal is compiled.
    std::string const title(100'000, 'x');
    Loaded script(
        std::string(PRELUDE) + "pub fn long(t) { dialogs::open(\"ask\", t, render); 0 }\n", { Permission::Ui });
    std::vector<rune::Value> args { rune::Value::string(title).value() };
    auto const called = script.call("long", std::move(args));
    ASSERT_TRUE(called);
    std::vector<FromScript> const told = sent();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(std::get<from_script::ShowDialog>(told[0]).spec.title, title);
}

// The default size of 260 by 160 and the empty table are what a card kind gets when a script names
// just its title. The key is always "tasks", so the rows below use that key.
std::vector<FromScript> kind(std::string title, float width = 260, float height = 160, Value data = Value::Table {})
{
    BoardCardInfo info;
    info.title = std::move(title);
    info.width = width;
    info.height = height;
    info.data = std::move(data);
    std::vector<FromScript> out;
    out.emplace_back(from_script::AddBoardCard { "tasks", std::move(info) });
    return out;
}

TEST_F(Dialogs, BoardCardKindsOneTableOfSizesDataAndTheirOrder)
{
    std::string const range = panicked("its width and height are from 40 to 4000");
    std::vector<FromScript> with_icon = kind(" My tasks ");
    std::get<from_script::AddBoardCard>(with_icon.front()).info.icon = "list";
    std::vector<Row> rows;
    rows.push_back({ R"(boards::card("tasks", "Tasks", render); 0)", "0", kind("Tasks") });
    // Both ends of the range are accepted: 40 for the width and 4000 for the height.
    rows.push_back({ R"(boards::card("tasks", #{ title: "Tasks", width: 40, height: 4000 }, render); 0)", "0",
        kind("Tasks", 40, 4000) });
    // An integer and a floating-point number are both taken as sizes and arrive as the same float.
    rows.push_back({ R"(boards::card("tasks", #{ title: "Tasks", width: 300.0, height: 300 }, render); 0)", "0",
        kind("Tasks", 300, 300) });
    // The divisions yield NaN and the two infinities. NaN compares false with everything, so a
    // check written as "below 40 or above 4000" would let it through. 4000.5 is exact as a float
    // and stays out of range, whereas floats near 4000 are about 0.000244 apart, so 4000.0001
    // rounds to 4000.
    for (char const* size : { "width: 39.5", "width: 4000.5", "width: 5000", "height: 39", "height: 4001",
             "width: 0.0 / 0.0", "width: 1.0 / 0.0", "height: -1.0 / 0.0", "width: 1e300" })
        rows.push_back({ fmt::format(R"(boards::card("tasks", #{{ title: "Tasks", {} }}, render))", size), range });
    // Just past 4000 as a double is 4000 as a float, which is in range.
    rows.push_back(
        { R"(boards::card("tasks", #{ title: "Tasks", width: 4000.0001 }, render); 0)", "0", kind("Tasks", 4000) });
    rows.push_back(
        { R"(boards::card("tasks", #{ title: "Tasks", width: "300" }, render))", panicked("its width is a number") });
    rows.push_back(
        { R"(boards::card("tasks", #{ title: "Tasks", height: true }, render))", panicked("its height is a number") });
    // The sizes come before the title, and the title before the icon.
    rows.push_back({ R"(boards::card("tasks", #{ width: "x" }, render))", panicked("its width is a number") });
    // The width is a number but too small, and the title is blank; the range message shows that
    // the sizes are fully checked before the title is.
    rows.push_back({ R"(boards::card("tasks", #{ width: 1, title: "  " }, render))", range });
    rows.push_back(
        { R"(boards::card("tasks", #{ title: "  ", icon: 3 }, render))", panicked("a board card needs a title") });
    rows.push_back({ R"(boards::card("tasks", #{ title: "T", icon: 3 }, render))", panicked("its icon is text") });
    rows.push_back(
        { R"(boards::card("tasks", #{ title: " My tasks ", icon: "list" }, render); 0)", "0", std::move(with_icon) });
    rows.push_back({ R"(boards::card("tasks", #{ title: "Tasks", size: 1 }, render))",
        panicked("a board card has no option \u201csize\u201d") });
    // `data` need not be a table. A plain number is carried as it is, and the next row carries a
    // list with a table nested inside it.
    rows.push_back({ R"(boards::card("tasks", #{ title: "Tasks", data: 5 }, render); 0)", "0",
        kind("Tasks", 260, 160, Value(std::int64_t { 5 })) });
    rows.push_back({ R"(boards::card("tasks", #{ title: "Tasks", data: ["a", #{ done: true }] }, render); 0)", "0",
        kind("Tasks", 260, 160, Value::List { Value("a"), Value::Table { { "done", Value(true) } } }) });
    rows.push_back({ R"(boards::card("Tasks", "Tasks", render))",
        panicked("\u201cTasks\u201d can't name what it adds: use lowercase letters, digits, - _ and ., starting "
                 "with a letter") });
    Table table(std::move(rows), { Permission::Ui, Permission::NotesRead });
    // Adding a card kind needs both permissions, so the gate is opened to both before the rows
    // run.
    gate({ Permission::Ui, Permission::NotesRead });
    table.check([this] { return sent(); });
}

TEST_F(Dialogs, ABoardCardKindTakesReadingNotesBeforeAnythingElse)
{
    std::string const refused
        = panicked("boards::card takes the notes.read permission too: a card is on a board in the vault");
    struct Case {
        char const* name;
        wendle_plugin::permission::Set granted;
        // Permissions that are granted but held back for now; the second case below shows that
        // this refuses the call just as a missing grant does.
        wendle_plugin::permission::Set withheld;
    };
    // Loaded once with both permissions, so the refusals come from the gate at the moment of the
    // call. `bad` has an invalid key and a title that is not text, either of which would be
    // refused by itself. Getting the permission message instead proves that check comes first.
    Loaded script(std::string(PRELUDE) + R"(
pub fn good() { boards::card("tasks", "Tasks", render); 0 }
pub fn bad() { boards::card("Bad/key", 5, render) }
)",
        { Permission::Ui, Permission::NotesRead });
    for (Case const& row : { Case { "not granted", { Permission::Ui }, {} },
             Case { "withheld in a preview", { Permission::Ui, Permission::NotesRead }, { Permission::NotesRead } } }) {
        SCOPED_TRACE(row.name);
        // Set anew for each case, after the script is loaded; the calls that follow are judged by
        // this gate.
        gate(row.granted, row.withheld);
        EXPECT_EQ(script.outcome("good"), refused);
        EXPECT_EQ(script.outcome("bad"), refused);
        EXPECT_TRUE(sent().empty());
        EXPECT_TRUE(host::with([](host::Host& h) { return h.board_carders.empty(); }));
    }
}

TEST_F(Dialogs, ABoardCardKindsMembersActOnItsViewKeyAndRemoveKeepsItsHandlers)
{
    gate({ Permission::Ui, Permission::NotesRead });
    Loaded script(std::string(PRELUDE) + R"(
pub fn kind() {
    let k = boards::card("tasks", "Tasks", render);
    k.on_click(answer); k.on_change(answer); k.refresh(); k.remove(); k.remove(); 0
}
)",
        { Permission::Ui, Permission::NotesRead });
    EXPECT_EQ(script.outcome("kind"), "0");
    // The refresh names the view "board/tasks", while the removal names the bare key "tasks".
    // Calling `remove` twice sends the message twice.
    std::vector<FromScript> expected = kind("Tasks");
    expected.emplace_back(from_script::Refresh { "board/tasks" });
    expected.emplace_back(from_script::RemoveBoardCard { "tasks" });
    expected.emplace_back(from_script::RemoveBoardCard { "tasks" });
    EXPECT_EQ(sent(), expected);
    // The list of card kinds is empty after the removal, yet the click and change handlers remain
    // under the view key. The size assertions guard the `front()` calls, and a failed one leaves
    // just this lambda, which must return nothing for `ASSERT_EQ` to compile.
    host::with([](host::Host& h) {
        EXPECT_TRUE(h.board_carders.empty());
        ASSERT_EQ(h.clickers.size(), 1u);
        EXPECT_EQ(h.clickers.front().first, "board/tasks");
        ASSERT_EQ(h.changers.size(), 1u);
        EXPECT_EQ(h.changers.front().first, "board/tasks");
    });
}

} // namespace dialogs_tests
