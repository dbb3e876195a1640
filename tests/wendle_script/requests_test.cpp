// The application's requests a script's worker serves beyond events: which
// callback each reaches with which arguments, what goes back, and the one
// failure text of each. Callbacks are put straight into the Host; most of
// them fail with their arguments, so the failure text shows what they got.

#include "runner_fixture.hpp"

#include "wendle_script/handles.hpp"
#include "wendle_script/host/templates.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace wendle_script::worker {
namespace requests_tests {

    using testing::RunnerTest;
    using Value = wendle_plugin::store::Value;

    // Which helper a test picks decides what it can see. An args function fails with its arguments
    // as a list, so "open" and "a1" come back as ["open","a1"]; an opt function does the same but
    // turns an empty optional into "none", so a callback handed None can be told from one handed a
    // value. fine and nothing return no value at all, while none returns an empty optional. The
    // runner treats these two differently in some requests, so they can't be swapped.
    constexpr char const* SCRIPT = R"(
fn opt(p) { match p { Some(x) => x, None => "none" } }
pub fn args0() { Err("called") }
pub fn args1(a) { Err([a]) }
pub fn args2(a, b) { Err([a, b]) }
pub fn args3(a, b, c) { Err([a, b, c]) }
pub fn opt1(a) { Err(opt(a)) }
pub fn opt2(a, b) { Err([a, opt(b)]) }
pub fn opt3(a, b, c) { Err([a, b, opt(c)]) }
pub fn step(n) { [`step ${n}`] }
pub fn note(n) { match n { Some(x) => [x.path(), x.text()], None => ["no note"] } }
pub fn bare() { ["bare"] }
pub fn nothing() { }
pub fn none(a) { None }
pub fn some(a) { Some([1]) }
pub fn number(a, b) { 42 }
pub fn svg(source, options) { `<svg>${source}${options.size}</svg>` }
pub fn text(a) { "made" }
pub fn spin() { loop {} }
pub fn command_id(c) { Err(c.id()) }
pub fn socket(h) { Err([h.says, h.bytes.len()]) }
pub fn ok(a) { Ok(a) }
pub fn result(r) { match r { Ok(v) => Err(["ok", v]), Err(e) => Err(["err", e]) } }
pub fn fine(a) { }
pub fn busy(a) { let n = 0; while n < 300000 { n = n + 1; } [n] }
pub fn busy2(a, b) { busy(a) }
)";

    /// The requests' fixture: a vault at /v and the script above.
    class Requests : public RunnerTest {
    protected:
        // With the vault at /v, paths under it reach callbacks relative to it:
        // "/v/Boards/k.canvas" arrives as "Boards/k.canvas". A path outside, such as
        // "/elsewhere/b.md", arrives whole.
        void adjust(wendle_script::Setup& setup) override { setup.vault = "/v"; }

        // Takes a pointer to the member, so the one helper fills any of the Host's keyed lists.
        // The function is looked up by name in the loaded script, so load must have run first.
        void put(host::Keyed host::Host::*list, std::string key, std::string_view function)
        {
            host::put(list, std::move(key), fn(function));
        }

        /// What the script sent, answers and failures alike, in order.
        std::vector<FromScript> said()
        {
            // Empties the channel, so a second call returns just what was sent since the first.
            // Tests also call it, or view below, merely to clear messages before the next check.
            std::vector<FromScript> out;
            while (auto got = m_from_script->try_receive())
                out.push_back(std::move(*got));
            return out;
        }

        /// The one View the request answered with.
        from_script::View view()
        {
            std::vector<FromScript> got = said();
            // An EXPECT, since an ASSERT can't be used in a function that returns a value. When
            // the message is absent or of another type an empty View is returned, and the caller's
            // comparison fails instead of the program crashing. Because exactly one message is
            // demanded, every answer has to be read before the next request is made.
            EXPECT_EQ(got.size(), 1u);
            auto const* found = got.empty() ? nullptr : std::get_if<from_script::View>(&got.front());
            return found ? *found : from_script::View {};
        }
    };

    // Lists nest by nesting calls: list({ Value("a"), list({ Value("b") }) }) is a list whose
    // second item is itself a list.
    Value list(std::initializer_list<Value> items)
    {
        return Value::List(items);
    }

    TEST_F(Requests, ARenderCallsTheRendererItsViewNamesWithTheStepTheNoteOrNothing)
    {
        // The right to read notes is what lets the "note" function receive a path and text here;
        // the next test loads the same script without it.
        load(SCRIPT, "notes.read");
        put(&host::Host::renderers, "wizard/setup", "step");
        put(&host::Host::renderers, "wizard/setup/two", "note");
        put(&host::Host::renderers, "dialog/x", "bare");
        put(&host::Host::renderers, "panel/p", "note");
        // The path is absolute, as the application sends it. The script sees "Projects/Plan.md",
        // while the answer carries this full path back.
        std::pair<std::string, std::string> const note { "/v/Projects/Plan.md", "# Plan" };
        struct Row {
            char const* view;
            Value content;
        };
        // The part after the last "/" counts as a step when it reads as a whole number, sign
        // included: "wizard/setup/-1" calls the renderer kept under "wizard/setup" with -1, and
        // "+7" gives 7. Any other ending leaves the id whole for the lookup. A view that has no
        // renderer still gets an answer, the "empty" table of the last row, and isn't a failure.
        Row const rows[] = {
            { "wizard/setup/2", list({ Value("step 2") }) },
            { "wizard/setup/-1", list({ Value("step -1") }) },
            { "wizard/setup/+7", list({ Value("step 7") }) },
            // Not a step: the whole id's renderer, given the note.
            { "wizard/setup/two", list({ Value("Projects/Plan.md"), Value("# Plan") }) },
            { "dialog/x", list({ Value("bare") }) },
            { "panel/p", list({ Value("Projects/Plan.md"), Value("# Plan") }) },
            { "panel/none",
                worker::table({ { "kind", "empty" }, { "icon", "plugin" }, { "title", "Nothing here yet" },
                    { "body", "Its script hasn't said what this shows." } }) },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.view);
            // render returns the failure text, or nothing when it went well; the view itself
            // travels through the channel and is read by view().
            EXPECT_EQ(m_runner->render({ 9, row.view, note }), std::nullopt);
            from_script::View const answered = view();
            EXPECT_EQ(answered, (from_script::View { 9, row.view, note.first, row.content }));
        }
        // A step too large for 64 bits isn't one.
        put(&host::Host::renderers, "wizard/setup/99999999999999999999", "note");
        // The number has 20 digits, and the largest signed 64-bit value, 9223372036854775807, has
        // 19. The lookup therefore falls back to the whole id, whose renderer is called with None
        // because this request has no note, and answers "no note".
        EXPECT_EQ(m_runner->render({ std::nullopt, "wizard/setup/99999999999999999999", std::nullopt }), std::nullopt);
        EXPECT_EQ(view().content, list({ Value("no note") }));
    }

    TEST_F(Requests, ARenderWithoutTheRightToReadNotesGetsNoNoteButItsAnswerKeepsThePath)
    {
        load(SCRIPT);
        put(&host::Host::renderers, "panel/p", "note");
        // The script is handed None in place of the note, so its text can't leak into the view.
        // The request itself still succeeds.
        EXPECT_EQ(m_runner->render({ 1, "panel/p", std::pair { "/v/a.md", "text" } }), std::nullopt);
        EXPECT_EQ(view(), (from_script::View { 1, "panel/p", "/v/a.md", list({ Value("no note") }) }));
    }

    TEST_F(Requests, AFailedRenderShowsItsReasonAndReportsItAfterTheAnswer)
    {
        load(SCRIPT);
        // The function returns no value, which can't be shown as a view, so the render fails
        // without the script raising an error of its own.
        put(&host::Host::renderers, "panel/empty", "nothing");
        std::optional<std::string> const failure = m_runner->render({ 3, "panel/empty", std::nullopt });
        ASSERT_TRUE(failure);
        ASSERT_TRUE(failure->starts_with("panel/empty: ")) << *failure;
        // The returned text is the view's id, ": " and the reason. Cutting off those first 13
        // characters leaves the reason, which must be the same one that the error view shows.
        std::string const reason = failure->substr(std::string_view("panel/empty: ").size());
        EXPECT_EQ(
            view().content, worker::table({ { "kind", "error" }, { "text", "This couldn't be shown: " + reason } }));

        // Through the loop, the answer goes before the failure report.
        EXPECT_TRUE(m_runner->handle(to_script::Render { 3, "panel/empty", std::nullopt }));
        std::vector<FromScript> const got = said();
        // An ASSERT, because the lines below index both messages and would read past the end of a
        // shorter list. The direct render call above sent one message; handle adds the second by
        // sending the returned failure on.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<from_script::View>(got[0]));
        EXPECT_EQ(got[1], FromScript(from_script::Failed { *failure }));
    }

    TEST_F(Requests, ClicksAndChangesReachTheirViewsCallbackWithWhatItsKindOfViewTakes)
    {
        // Each function takes exactly as many arguments as its kind of view passes: a board click
        // passes the target and the card, a wizard or dialog click the target alone, a panel click
        // the target and an optional path. A change adds the new value after the target.
        load(SCRIPT);
        put(&host::Host::clickers, "board/kanban", "args2");
        put(&host::Host::clickers, "wizard/setup", "args1");
        put(&host::Host::clickers, "dialog/d", "args1");
        put(&host::Host::clickers, "panel/p", "opt2");
        put(&host::Host::changers, "board/kanban", "args3");
        put(&host::Host::changers, "wizard/setup", "args2");
        put(&host::Host::changers, "panel/p", "opt3");
        struct Row {
            ToScript request;
            std::optional<std::string> failure;
        };
        // Not const, since each request is moved into serve. For boards, "board/kanban/a1" is cut
        // into the key "board/kanban" and the card id "a1"; with no card the id is "", and with no
        // path the card has no "path" entry at all, where a panel gets an empty optional. A view
        // without a callback is passed over without a failure.
        Row rows[] = {
            { to_script::Click { "board/kanban/a1", "open", "/v/Boards/k.canvas" },
                R"(board/kanban/a1: ["open",{"id":"a1","path":"Boards/k.canvas"}])" },
            { to_script::Click { "board/kanban", "open", std::nullopt }, R"(board/kanban: ["open",{"id":""}])" },
            // Clicks cut at the last "/" whatever follows it.
            { to_script::Click { "wizard/setup/two", "next", "/v/a.md" }, R"(wizard/setup/two: ["next"])" },
            { to_script::Click { "dialog/d", "ok", "/v/a.md" }, R"(dialog/d: ["ok"])" },
            { to_script::Click { "panel/p", "row", "/v/Notes/a.md" }, R"(panel/p: ["row","Notes/a.md"])" },
            { to_script::Click { "panel/p", "row", std::nullopt }, R"(panel/p: ["row","none"])" },
            { to_script::Click { "panel/other", "row", std::nullopt }, std::nullopt },
            { to_script::Change { "board/kanban/a1", "done", "/v/k.canvas", Value(true) },
                R"(board/kanban/a1: ["done",true,{"id":"a1","path":"k.canvas"}])" },
            { to_script::Change { "wizard/setup/3", "name", std::nullopt, Value("x") },
                R"(wizard/setup/3: ["name","x"])" },
            { to_script::Change { "panel/p", "level", "/elsewhere/b.md", Value(std::int64_t { 3 }) },
                R"(panel/p: ["level",3,"/elsewhere/b.md"])" },
            { to_script::Change { "panel/other", "level", std::nullopt, Value(std::int64_t { 3 }) }, std::nullopt },
        };
        for (Row& row : rows) {
            SCOPED_TRACE(row.failure.value_or("nothing called"));
            EXPECT_EQ(m_runner->serve(std::move(row.request)), row.failure);
            // serve hands the failure back to its caller and sends nothing itself, so a click or
            // change leaves the channel empty even when its callback fails.
            EXPECT_TRUE(said().empty());
        }
    }

    TEST_F(Requests, SuggestionsCardsAndBoardCards)
    {
        load(SCRIPT);
        // The settings page is kept under "@settings" but named "settings" in the failure text.
        // Its suggester gets the field and the typed text only, though the request carries a path;
        // a panel's suggester gets the path as a third, optional argument.
        put(&host::Host::suggesters, "@settings", "args2");
        put(&host::Host::suggesters, "panel/p", "opt3");
        EXPECT_EQ(m_runner->suggest({ "@settings", "folder", "Pro", "/v/a.md" }), R"(settings: ["folder","Pro"])");
        EXPECT_EQ(m_runner->suggest({ "panel/p", "tag", "#", std::nullopt }), R"(panel/p: ["tag","#","none"])");
        EXPECT_EQ(m_runner->suggest({ "panel/q", "tag", "#", std::nullopt }), std::nullopt);

        // Cards: nothing or an empty optional is an empty card; a failure
        // shows in its place.
        EXPECT_EQ(m_runner->card({ 1, "none", "footer", "/v/a.md" }), std::nullopt);
        // No carder is kept under "none" at this point, and the answer is an empty list instead of
        // an error. The view is named "card/" and the key, and keeps the absolute path.
        EXPECT_EQ(view(), (from_script::View { 1, "card/none", "/v/a.md", Value::List {} }));
        put(&host::Host::carders, "empty", "none");
        EXPECT_EQ(m_runner->card({ 2, "empty", "footer", "/v/a.md" }), std::nullopt);
        EXPECT_EQ(view().content, Value(Value::List {}));
        // A present optional is converted as it is, and can't be kept.
        put(&host::Host::carders, "full", "some");
        // Only an empty optional is unwrapped into an empty card. Some([1]) is converted as an
        // Option, which is refused. The error view it sends is read and dropped below, so that the
        // next view() finds a single message.
        std::optional<std::string> const kept = m_runner->card({ 2, "full", "footer", "/v/a.md" });
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->starts_with("card full: a Option can't be kept")) << *kept;
        (void)view();
        put(&host::Host::carders, "args", "args1");
        EXPECT_EQ(
            m_runner->card({ 2, "args", "footer", "/v/n/a.md" }), R"(card args: [{"path":"n/a.md","place":"footer"}])");
        // The one reason goes two ways: to the caller with the "card args: " prefix, and to the
        // view without it.
        EXPECT_EQ(view().content,
            worker::table({ { "kind", "error" },
                { "text", R"(This couldn't be shown: [{"path":"n/a.md","place":"footer"}])" } }));

        // Board cards: the node gets its board's path; one that isn't a table
        // goes as it is; nothing returned is a failure.
        Value const node = worker::table({ { "id", "c7" }, { "path", "old" } });
        // The node's own "path" of "old" must not reach the script: the args1 call below shows it
        // replaced by "b.canvas". Its "id" completes the name of the view, so c7 of the board
        // cards "none" becomes "board/none/c7".
        EXPECT_EQ(m_runner->board_card({ 4, "none", "/v/b.canvas", node }), std::nullopt);
        EXPECT_EQ(view(), (from_script::View { 4, "board/none/c7", "/v/b.canvas", Value::List {} }));
        put(&host::Host::board_carders, "args", "args1");
        EXPECT_EQ(m_runner->board_card({ 4, "args", "/v/b.canvas", node }),
            R"(board card args: [{"id":"c7","path":"b.canvas"}])");
        EXPECT_EQ(view().view, "board/args/c7");
        EXPECT_EQ(m_runner->board_card({ 4, "args", "/v/b.canvas", Value("plain") }), R"(board card args: ["plain"])");
        // A plain text node has no id to take, so the view's name ends in the bare "/".
        EXPECT_EQ(view().view, "board/args/");
        // "fine" returns no value. A missing carder gives an empty card, but a carder that is
        // there and returns nothing gives an error view as well as a failure.
        put(&host::Host::board_carders, "nothing", "fine");
        std::optional<std::string> const failure = m_runner->board_card({ 4, "nothing", "/v/b.canvas", node });
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->starts_with("board card nothing: ")) << *failure;
        EXPECT_EQ(std::get<std::string>(std::get<Value::Table>(view().content.value).at("kind").value), "error");
    }

    TEST_F(Requests, ADrawRepliesOnItsOwnChannel)
    {
        load(SCRIPT);
        // Each call makes its own channel and moves the sending end into the request. The reply
        // has to be there by the time draw returns, so try_receive suffices and nothing waits. The
        // result pairs what draw returned with what the requester was told.
        auto const drawn = [&](std::string language) -> std::pair<std::optional<std::string>, Drawn> {
            auto [reply, answer] = wendle_shared::channel::make<Drawn>();
            std::optional<std::string> failure
                = m_runner->draw({ std::move(reply), std::move(language), "<g/>", worker::table({ { "size", "9" } }) });
            std::optional<Drawn> got = answer.try_receive();
            EXPECT_TRUE(got);
            return { failure, got ? std::move(*got) : Drawn {} };
        };
        // A language without a drawer is told to the requester alone: draw returns no failure, so
        // nothing is reported as the script's fault.
        EXPECT_EQ(drawn("plot"),
            (std::pair<std::optional<std::string>, Drawn> {
                std::nullopt, Failure { "its script hasn't said how to draw ```plot blocks" } }));
        put(&host::Host::drawers, "plot", "svg");
        EXPECT_EQ(drawn("plot"),
            (std::pair<std::optional<std::string>, Drawn> { std::nullopt, std::string("<svg><g/>9</svg>") }));
        // A drawer that returns 42 instead of text fails both ways: the requester gets the bare
        // reason, the caller the same reason with the language in front.
        put(&host::Host::drawers, "num", "number");
        EXPECT_EQ(drawn("num"),
            (std::pair<std::optional<std::string>, Drawn> {
                "```num: a block is drawn as SVG text", Failure { "a block is drawn as SVG text" } }));

        // A requester that gave up doesn't keep the script from going on.
        auto [reply, answer] = wendle_shared::channel::make<Drawn>();
        {
            // Moving the receiver into this inner scope destroys it at the closing brace, before
            // draw is called, so the reply has nowhere to go. Without the block it would live to
            // the end of the test and the case wouldn't be reached.
            auto const gone = std::move(answer);
        }
        EXPECT_EQ(m_runner->draw({ std::move(reply), "plot", "", worker::table({ { "size", "1" } }) }), std::nullopt);
    }

    TEST_F(Requests, ADrawerOnAnotherThreadGetsTheScriptsDrawing)
    {
        load(SCRIPT);
        put(&host::Host::drawers, "plot", "svg");
        // The test plays the worker's loop: it takes the request from this channel and hands it to
        // the runner itself, so the script runs on the test's thread while the drawer waits on the
        // other.
        auto [to_script, requests] = wendle_shared::channel::make<ToScript>();
        Drawer drawer(std::move(to_script));
        Drawn drawn;
        // draw blocks until its answer comes, so calling it on this thread would leave nobody to
        // serve it. The ten minutes are a limit for a hung test, not a time anything is expected
        // to take.
        std::thread asking([&] {
            drawn = drawer.draw("plot", "<g/>", worker::table({ { "size", "2" } }), std::chrono::minutes(10));
        });
        std::optional<ToScript> request = requests.receive_for(std::chrono::minutes(10));
        // An EXPECT and an if, not an ASSERT: returning from here would destroy a thread that
        // hasn't been joined, which ends the whole program.
        EXPECT_TRUE(request);
        if (request) {
            EXPECT_TRUE(m_runner->handle(std::move(*request)));
        }
        // The other thread writes drawn, so it may be read only after the join.
        asking.join();
        EXPECT_EQ(drawn, Drawn(std::string("<svg><g/>2</svg>")));
    }

    TEST_F(Requests, ShowingRunsUnderTheRenderBudgetAndAClickUnderTheCallBudget)
    {
        load(SCRIPT);
        // Between the two default budgets.
        put(&host::Host::renderers, "panel/busy", "busy");
        // busy2 runs the same loop of 300000 rounds as busy, but takes two arguments because a
        // panel's click passes the target and the path. The work being equal, only the budget can
        // make the render succeed and the click halt.
        put(&host::Host::clickers, "panel/busy", "busy2");
        EXPECT_EQ(m_runner->render({ 1, "panel/busy", std::nullopt }), std::nullopt);
        EXPECT_EQ(view().content, list({ Value(std::int64_t { 300000 }) }));
        EXPECT_EQ(m_runner->click({ "panel/busy", "x", std::nullopt }),
            "panel/busy: it ran too long and was halted (its instruction budget ran out)");
    }

    TEST_F(Requests, CommandsPreviewsAndMenus)
    {
        load(SCRIPT, "commands");
        // A command without a handler is passed over in silence, unlike a preview without one,
        // which fails with a hint below.
        EXPECT_EQ(m_runner->command({ "new-task" }), std::nullopt);
        put(&host::Host::commands, "new-task", "command_id");
        // The handler is given an object whose id() is the full id, "plugin.a.b.new-task", while
        // the failure text is headed by the short one from the request.
        EXPECT_EQ(m_runner->command({ "new-task" }), "new-task: plugin.a.b.new-task");

        EXPECT_EQ(m_runner->preview({ "chart" }), "preview chart: its script didn't say what it shows (preview::on)");
        put(&host::Host::previewers, "chart", "args0");
        EXPECT_EQ(m_runner->preview({ "chart" }), "preview chart: called");

        Value const context = worker::table({ { "path", "a.md" } });
        EXPECT_EQ(m_runner->menu({ "note", "tidy", context }), std::nullopt);
        // Menu items are kept under the place, "/" and the item's name: "note" and "tidy" give
        // "note/tidy". The callback for a note gets the context table, and its failure begins with
        // "menu ".
        put(&host::Host::menu_items, "note/tidy", "args1");
        EXPECT_EQ(m_runner->menu({ "note", "tidy", context }), R"(menu tidy: [{"path":"a.md"}])");
        // In these places the item is called without the context, which args0 shows by taking no
        // arguments, and the failure text has the item's name without "menu ". A place may itself
        // contain "/", so "zone/left" gives the key "zone/left/go".
        for (std::string const place : { "header/h", "heading/h", "button/b", "panel/p", "titlebar/t", "zone/left" }) {
            put(&host::Host::menu_items, place + "/go", "args0");
            EXPECT_EQ(m_runner->menu({ place, "go", context }), "go: called") << place;
        }
    }

    /// A plugin whose plugin.toml lists the previews "board" and "list".
    class Previews : public RunnerTest {
    protected:
        void adjust(wendle_script::Setup& setup) override
        {
            // The names are put straight into the manifest, before the script gets it. preview::on
            // checks against this list, so the test's "board" and "list" are accepted because of
            // this line.
            setup.manifest.previews = { { "board", "Its tasks on a board" }, { "list", "Its tasks in a list" } };
        }
    };

    TEST_F(Previews, OnlyListedNamesAreKeptAndTheLastHandlerOfANameShowsIt)
    {
        load(R"(
pub fn ready() {
    wendle::preview::on("board", || wendle::notices::info("first board"));
    wendle::preview::on("board", || wendle::notices::info("board shown"));
    wendle::preview::on("list", || Err("no list today"));
}
pub fn unlisted(name) { wendle::preview::on(name, || 1) }
)",
            "notify");
        // Names are compared exactly: a capital letter or a trailing space is enough for a
        // refusal, and so is an empty name.
        for (char const* name : { "Board", "grid", "", "board " }) {
            SCOPED_TRACE(name);
            Outcome const refused = m_runner->call(fn("unlisted"), { rune::Value::string(name).value() }, CALL_BUDGET);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(),
                fmt::format("Panicked: there's no preview “{}” in its plugin.toml ([[previews]])", name));
        }
        // Checked before ready runs, so that the count of 2 further down comes from ready alone.
        EXPECT_EQ(host::with([](host::Host& h) { return h.previewers.size(); }), 0u) << "a refused name keeps nothing";
        EXPECT_EQ(m_runner->preview({ "board" }), "preview board: its script didn't say what it shows (preview::on)");

        Outcome const ready = m_runner->call(fn("ready"), {}, CALL_BUDGET);
        ASSERT_TRUE(ready) << ready.error();
        // ready calls preview::on three times for two names; the second "board" replaces the first
        // instead of standing beside it.
        EXPECT_EQ(host::with([](host::Host& h) { return h.previewers.size(); }), 2u) << "one handler a name";
        EXPECT_EQ(m_runner->preview({ "board" }), std::nullopt);
        std::vector<FromScript> expected;
        // The whole list of messages is compared, so a notice from the replaced handler would show
        // up as "first board" and fail the test.
        expected.emplace_back(from_script::Notice { "board shown", 0 });
        std::vector<FromScript> got;
        while (auto message = m_from_script->try_receive())
            got.push_back(std::move(*message));
        EXPECT_EQ(got, expected) << "only the later handler runs";
        EXPECT_EQ(m_runner->preview({ "list" }), "preview list: no list today");
    }

    TEST_F(Requests, DialogAndWizardAnswersEachEndTheirWaitOnce)
    {
        load(SCRIPT);
        using W = handles::Waiting;
        // Puts a waiting entry straight into the Host, as if a dialog had been opened, so that an
        // answer can be tried against any kind of entry, including one it doesn't fit.
        auto const wait = [&](std::uint64_t id, W waiting) {
            host::with([&](host::Host& h) { h.waiting.emplace_back(id, std::move(waiting)); });
        };
        // A dialog's button handler is kept under the dialog's name, a wizard's two under
        // "wizard/", its name, and "/done" or "/close". Finishing takes args0 because no page is
        // passed; closing takes args1 for the page.
        put(&host::Host::dialog_buttons, "colour", "args1");
        put(&host::Host::dialog_buttons, "wizard/setup/done", "args0");
        put(&host::Host::dialog_buttons, "wizard/setup/close", "args1");
        struct Row {
            char const* name;
            std::optional<W> waiting;
            ToScript answer;
            std::optional<std::string> failure;
        };
        // Button 0 is the one that agrees. A confirmation passes true for it and false for another
        // button or none, and a prompt passes its text for it alone, so "Ann" with button 1
        // becomes None. With buttons, the index picks the label: 1 of "Red" and "Blue" is "Blue",
        // and 1 of a single "Red" calls nothing.
        Row rows[] = {
            { "confirm, first button", W { W::Confirm { fn("args1") } }, to_script::DialogAnswer { 0, {}, 1 },
                "dialog: [true]" },
            { "confirm, second button", W { W::Confirm { fn("args1") } }, to_script::DialogAnswer { 1, {}, 1 },
                "dialog: [false]" },
            { "confirm, closed", W { W::Confirm { fn("args1") } }, to_script::DialogAnswer { {}, {}, 1 },
                "dialog: [false]" },
            { "prompt, first button", W { W::Prompt { fn("opt1") } }, to_script::DialogAnswer { 0, "Ann", 1 },
                "dialog: Ann" },
            { "prompt, second button", W { W::Prompt { fn("opt1") } }, to_script::DialogAnswer { 1, "Ann", 1 },
                "dialog: none" },
            { "buttons", W { W::Buttons { "colour", { "Red", "Blue" } } }, to_script::DialogAnswer { 1, {}, 1 },
                R"(dialog: ["Blue"])" },
            { "buttons, past the last", W { W::Buttons { "colour", { "Red" } } }, to_script::DialogAnswer { 1, {}, 1 },
                std::nullopt },
            { "a dialog answer for a wizard", W { W::Wizard { "setup" } }, to_script::DialogAnswer { 0, {}, 1 },
                std::nullopt },
            { "wizard finished", W { W::Wizard { "setup" } }, to_script::WizardAnswer { 1, 4, true },
                "wizard: called" },
            { "wizard closed", W { W::Wizard { "setup" } }, to_script::WizardAnswer { 1, 2, false }, "wizard: [2]" },
            { "a wizard answer for a dialog", W { W::Confirm { fn("args1") } }, to_script::WizardAnswer { 1, 2, false },
                std::nullopt },
            { "nothing waiting", std::nullopt, to_script::DialogAnswer { 0, {}, 1 }, std::nullopt },
        };
        for (Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The last row puts nothing in, to show that an answer nobody waits for is ignored.
            // All rows can use the id 1, as each answer removes the entry, even one meant for the
            // other kind.
            if (row.waiting)
                wait(1, std::move(*row.waiting));
            EXPECT_EQ(m_runner->serve(std::move(row.answer)), row.failure);
            // Whatever the answer did, nothing waits under its id any more.
            EXPECT_FALSE(host::take_dialog(1));
        }
    }

    /// A plugin that asks through the real modules; each answer function
    /// fails with what it heard, so the failure text shows it.
    constexpr char const* ASKING = R"(
use wendle::dialogs;
use wendle::wizards;
use wendle::boards;
fn opt(p) { match p { Some(x) => x, None => "none" } }
pub fn confirm() { dialogs::confirm("Sure?", |yes| Err([yes])); }
pub fn prompt() { dialogs::prompt("Name", |text| Err(opt(text))); }
pub fn open() {
    let d = dialogs::open("ask", #{ title: "Now?", buttons: ["Yes", "No", "Later"] }, |n| 1);
    d.on_button(|label| Err([label]));
}
pub fn closed() { let d = dialogs::open("gone", "Gone", |n| 1); d.on_button(|label| Err(["late"])); d.close(); }
pub fn wizard() {
    let w = wizards::open("setup", #{ pages: 3 }, |page| [`page ${page}`]);
    w.on_done(|| Err("through"));
    w.on_close(|page| Err([page]));
}
pub fn kind() { boards::card("tasks", "Tasks", |card| [card.id]).on_click(|target, card| Err([target, card])); }
)";

    TEST_F(Requests, AnswersReachTheScriptsOwnDialogsWizardsAndCardsOnce)
    {
        // PluginFolder puts a single pair of quotes around its permissions text. The quotes inside
        // this string close and reopen them, so the manifest lists two permissions, "ui" and
        // "notes.read".
        load(ASKING, "ui\", \"notes.read");
        // The id the call's dialog waits under, from what it sent.
        auto const asked = [&](char const* function) -> std::uint64_t {
            Outcome const called = m_runner->call(fn(function), {}, CALL_BUDGET);
            EXPECT_TRUE(called) << called.error();
            // Stays 0 when no dialog was shown, which the check below reports with the function's
            // name. Reading all messages here also clears the channel for the next call.
            std::uint64_t id = 0;
            for (FromScript const& message : said()) {
                if (auto const* shown = std::get_if<from_script::ShowDialog>(&message))
                    id = shown->id;
            }
            EXPECT_NE(id, 0u) << function;
            return id;
        };
        struct Row {
            char const* function;
            std::optional<std::size_t> button;
            std::optional<std::string> text;
            std::optional<std::string> failure;
        };
        // "open" has three buttons, so index 2 is "Later" and index 3 lies past the end and calls
        // nothing. "closed" shuts its dialog in the same call that opens it; its id is still found
        // among the messages, but the late answer must not run its handler.
        Row const rows[] = {
            { "confirm", 0, std::nullopt, "dialog: [true]" },
            { "confirm", 1, std::nullopt, "dialog: [false]" },
            { "confirm", std::nullopt, std::nullopt, "dialog: [false]" },
            { "prompt", 0, "abc", "dialog: abc" },
            { "prompt", 1, "abc", "dialog: none" },
            { "open", 2, std::nullopt, R"(dialog: ["Later"])" },
            { "open", 3, std::nullopt, std::nullopt },
            { "closed", 0, std::nullopt, std::nullopt },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(fmt::format("{} {}", row.function, row.button ? std::to_string(*row.button) : "none"));
            // Every row asks anew, because an answer uses up the dialog it was for.
            std::uint64_t const id = asked(row.function);
            EXPECT_EQ(m_runner->serve(to_script::DialogAnswer { row.button, row.text, id }), row.failure);
            // A second answer, as one crossing a close would, calls nothing.
            EXPECT_EQ(m_runner->serve(to_script::DialogAnswer { row.button, row.text, id }), std::nullopt);
        }

        // The wizard is opened twice since it can end only once: finishing runs on_done without
        // the page, and closing runs on_close with it.
        std::uint64_t const through = asked("wizard");
        EXPECT_EQ(m_runner->serve(to_script::WizardAnswer { through, 2, true }), "wizard: through");
        std::uint64_t const closed = asked("wizard");
        EXPECT_EQ(m_runner->serve(to_script::WizardAnswer { closed, 1, false }), "wizard: [1]");
        EXPECT_EQ(m_runner->serve(to_script::WizardAnswer { closed, 1, false }), std::nullopt);

        // The card's click handler is registered through boards::card here, not put into the Host,
        // and is found by the same cutting of "board/tasks/a1" into the board's name and the
        // card's id.
        Outcome const kind = m_runner->call(fn("kind"), {}, CALL_BUDGET);
        ASSERT_TRUE(kind) << kind.error();
        (void)said();
        EXPECT_EQ(m_runner->serve(to_script::Click { "board/tasks/a1", "open", "/v/Boards/plan.canvas" }),
            R"(board/tasks/a1: ["open",{"id":"a1","path":"Boards/plan.canvas"}])");
    }

    TEST_F(Requests, TemplateFunctionsAnswerWithTextNowLaterOrWithoutTextOnFailure)
    {
        load(SCRIPT);
        // Tells two outcomes apart that look alike: no message at all gives an empty optional,
        // while an answer without text gives a TemplateText whose text is empty.
        auto const answered = [&]() -> std::optional<from_script::TemplateText> {
            std::vector<FromScript> got = said();
            if (got.empty())
                return std::nullopt;
            EXPECT_EQ(got.size(), 1u);
            return std::get<from_script::TemplateText>(got.front());
        };
        // An unknown function is answered at once, without text, so whoever waits for number 5
        // isn't left waiting; it isn't reported as a failure.
        EXPECT_EQ(m_runner->template_call({ "missing", Value("x"), 5 }), std::nullopt);
        EXPECT_EQ(answered(), (from_script::TemplateText { std::nullopt, 5 }));
        // Returning no value means the text comes later, so nothing is sent now. Answering here
        // would end the wait too early.
        put(&host::Host::templaters, "later", "fine");
        EXPECT_EQ(m_runner->template_call({ "later", Value("x"), 6 }), std::nullopt);
        EXPECT_EQ(answered(), std::nullopt);
        put(&host::Host::templaters, "made", "text");
        EXPECT_EQ(m_runner->template_call({ "made", Value("x"), 7 }), std::nullopt);
        EXPECT_EQ(answered(), (from_script::TemplateText { "made", 7 }));
        // The script's Ok is unwrapped before its value is turned into text, and the list's items
        // are joined with ", ", giving "a, 2".
        put(&host::Host::templaters, "ok", "ok");
        EXPECT_EQ(m_runner->template_call({ "ok", list({ Value("a"), Value(std::int64_t { 2 }) }), 8 }), std::nullopt);
        EXPECT_EQ(answered(), (from_script::TemplateText { "a, 2", 8 }));
        put(&host::Host::templaters, "fails", "args1");
        // A failing function does both: the reason goes to the caller, and the requester still
        // gets its answer, without text.
        EXPECT_EQ(m_runner->template_call({ "fails", Value("x"), 9 }), R"(templates::add("fails"): ["x"])");
        EXPECT_EQ(answered(), (from_script::TemplateText { std::nullopt, 9 }));
    }

    TEST(TemplateText, EachKindOfValueBecomesTheTextItPutsInANote)
    {
        struct Row {
            Value value;
            std::string text;
        };
        // Numbers use the fewest digits that read back as the same double, so 0.1 + 0.2 shows its
        // 4 at the end and 3.0 loses its point, while -0.0 keeps its sign. Nested lists are
        // flattened into one joined line. A table has no text, yet still counts as an item, which
        // is why the second-last row ends in a separator.
        Row const rows[] = {
            { Value(true), "true" },
            { Value(std::int64_t { -12 }), "-12" },
            { Value(3.0), "3" },
            { Value(-0.0), "-0" },
            { Value(2.5), "2.5" },
            { Value(1e15), "1000000000000000" },
            { Value(1e-7), "0.0000001" },
            { Value(std::numeric_limits<double>::infinity()), "inf" },
            { Value(std::nan("")), "NaN" },
            { Value(0.1 + 0.2), "0.30000000000000004" },
            { Value(1e16), "10000000000000000" },
            // Fixed notation, never an exponent: the double's own digits,
            // as python3 prints '%.0f' % 1e300.
            { Value(1e300),
                "100000000000000005250476025520442024870446858110815915491585411551180245798890819578637137508044786404"
                "370444383288387817694252323536043057564479218478"
                "670698284838720092657580373783023379478809005936895323497079994508111903896764088007465274278014249457"
                "9258788820056842838115669472196386865459400540160" },
            { Value(-2.5e-5), "-0.000025" },
            { Value("words"), "words" },
            { list({ Value("a"), list({ Value(std::int64_t { 1 }), Value(false) }) }), "a, 1, false" },
            { Value::List {}, "" },
            { list({ Value(std::int64_t { 1 }), list({ Value(std::int64_t { 2 }), Value("x") }),
                  Value(Value::Table {}) }),
                "1, 2, x, " },
            { worker::table({ { "a", "b" } }), "" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(host::template_text(row.value), row.text) << row.text;
    }

    TEST_F(Requests, LinkTitlesSocketsAndBackgroundAnswers)
    {
        load(SCRIPT, "", { wendle_plugin::permission::Permission::Ipc });
        EXPECT_EQ(m_runner->link_title({ "https://a.example", 3 }), std::nullopt);
        // The handler gets the number first and the address second, the reverse of their order in
        // the request. Before this line there is no handler, and the same request is passed over.
        host::with([&](host::Host& h) { h.title_handler = fn("args2"); });
        EXPECT_EQ(m_runner->link_title({ "https://a.example", 3 }), R"(links::on_title: [3,"https://a.example"])");

        // A closed socket is forgotten even though its handler failed.
        host::with([&](host::Host& h) { h.socket_handlers.emplace_back(4, fn("socket")); });
        // The handler gets one object: says names what happened and bytes holds the data, so three
        // bytes arrive as "data" and a length of 3. A close gives its cause, "idle", and no bytes.
        EXPECT_EQ(m_runner->socket({ ipc::happened::Bytes { { 1, 2, 3 } }, 4 }), R"(ipc::connect: ["data",3])");
        EXPECT_EQ(m_runner->socket({ ipc::happened::Closed { handles::SocketClosed::Idle }, 4 }),
            R"(ipc::connect: ["idle",0])");
        EXPECT_FALSE(host::socket_handler(4));
        // The handler was dropped with the close, so a later event for socket 4 calls nothing. Had
        // it been kept, this would return a failure like the two above.
        EXPECT_EQ(m_runner->socket({ ipc::happened::Opened {}, 4 }), std::nullopt);

        // A background request is answered once, as a result value.
        auto const started = [&] { return *host::start(fn("result")); };
        std::uint64_t const fetched = started();
        // The callback takes a single result: a value arrives as Ok and a Failure as Err, which
        // the "result" function tells apart with its match. The failure text has no prefix here,
        // as the request goes by a number and not a name.
        EXPECT_EQ(m_runner->finished({ Value("page"), fetched }), R"(["ok","page"])");
        EXPECT_EQ(m_runner->finished({ Value("page"), fetched }), std::nullopt);
        std::uint64_t const refused = started();
        EXPECT_EQ(m_runner->finished({ Failure { "offline" }, refused }), R"(["err","offline"])");
    }

    TEST_F(Requests, ChannelsAndSharedEventsStopAtTheFirstFailingCallback)
    {
        load(SCRIPT);
        // The order of the entries matters: "fine" first shows that a callback that succeeds lets
        // the next one run, and "args1" then stops the round. Hearers are kept under the pair of
        // the sending plugin and the event's name.
        host::with([&](host::Host& h) {
            h.channel_waiting = 1;
            h.listeners.emplace_back("ticks", fn("fine"));
            h.listeners.emplace_back("ticks", fn("args1"));
            h.listeners.emplace_back("ticks", fn("spin"));
            h.hearers.emplace_back(std::pair { "acme.other", "saved" }, fn("fine"));
            h.hearers.emplace_back(std::pair { "acme.other", "saved" }, fn("args1"));
        });
        // The third listener would spin out its budget: it is never called.
        EXPECT_EQ(m_runner->channel({ "ticks", Value(std::int64_t { 1 }) }), "channel ticks: [1]");
        // The waiting count goes down although a listener failed; otherwise a failing listener
        // would leave its message counted as waiting for good.
        EXPECT_EQ(host::with([](host::Host& h) { return h.channel_waiting; }), 0u);
        EXPECT_EQ(m_runner->channel({ "quiet", Value(std::int64_t { 1 }) }), std::nullopt);
        // With the count already at 0 it stays there instead of dropping below, and a channel
        // nobody listens to causes no failure.
        EXPECT_EQ(host::with([](host::Host& h) { return h.channel_waiting; }), 0u);
        EXPECT_EQ(m_runner->heard({ "acme.other", "saved", Value("x") }), R"(acme.other's saved: ["x"])");
        // The event's name matches but the plugin doesn't, so neither hearer is called: both parts
        // of the pair must be equal.
        EXPECT_EQ(m_runner->heard({ "acme.else", "saved", Value("x") }), std::nullopt);
    }

} // namespace requests_tests
} // namespace wendle_script::worker
