// The modules that act on what the user writes, against a fake
// application: the editor's questions and what the script makes of each
// answer, the links' checks and cuts, math macros, previews, code blocks
// and template functions, each by the message it sends.

#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wendle_script::host {
namespace front_note_modules_tests {

    using namespace fixture;
    using wendle_plugin::permission::Permission;
    using wendle_plugin::store::Value;

    // The functions take no arguments, so the odd ranges (-5 to 3, 10 to 2, 8 to 3) are fixed here
    // and each table row needs only a name. note() turns Some into a two-item list and None into
    // an empty one, which shows both cases as plain lists.
    constexpr char const* EDITOR = R"(
pub fn path() { wendle::editor::path() }
pub fn text() { wendle::editor::text() }
pub fn selection() { wendle::editor::selection() }
pub fn note() { match wendle::editor::note() { Some(n) => [n.path(), n.text()], None => [] } }
pub fn insert() { wendle::editor::insert("x") }
pub fn select_negative() { wendle::editor::set_selection(-5, 3) }
pub fn select_backwards() { wendle::editor::set_selection(10, 2) }
pub fn replace_backwards() { wendle::editor::replace(8, 3, "t") }
pub fn replace_negative() { wendle::editor::replace(-1, 0, "") }
pub fn snippet() { wendle::editor::insert_snippet("[[") }
)";

    // A separate script, because it is loaded with KeysTake beside Editor, while the tests on
    // EDITOR load with Editor alone.
    constexpr char const* TAKING = R"(
pub fn take() { wendle::editor::take_keys(true) }
pub fn give_back() { wendle::editor::take_keys(false) }
)";

    /// A one-way call: the message it sends (none: it sends nothing) and
    /// what the script gets back.
    struct Sends {
        char const* function;
        // Texts only: run() makes each one a script string, so a number or a list has to be
        // written in the script's own source, as title's 7 is.
        std::vector<std::string> args;
        std::optional<FromScript> message;
        // The value as the script would show it, "()" when a call gives nothing back, or
        // "Panicked: " and the reason.
        std::string outcome;
    };

    /// Runs `function` with text arguments, the application answering its
    /// questions in turn with `answers`; gives the outcome and every message
    /// the script sent.
    class FrontNote : public HostTest {
    protected:
        // Queues the answers, makes the call, then collects what was sent. The order matters: a
        // question waits for its answer inside the call, so an answer queued afterwards would come
        // too late.
        std::pair<std::string, std::vector<FromScript>> run(Loaded& script, char const* function,
            std::vector<std::string> const& texts = {}, std::vector<Answer> const& answers = {})
        {
            // Answers are matched by question number, so they are numbered on from the last
            // question the host asked. With last_question at 4, two answers go out as 5 and 6, for
            // the first and second question of this call.
            std::uint64_t id = with([](Host& host) { return host.last_question; });
            for (Answer const& answer : answers)
                EXPECT_TRUE(m_answers->send({ ++id, answer }));
            std::vector<rune::Value> args;
            for (std::string const& text : texts)
                args.push_back(rune::Value::string(text).value());
            auto result = script.call(function, std::move(args));
            // Items in braces are evaluated from left to right, and the call itself is already
            // over, so sent() holds what this call sent. It also empties the list, which keeps one
            // row's messages out of the next.
            return { result ? rune::testkit::show(*result) : result.error().describe(), sent() };
        }

        // Picks the questions out of the messages in the order they were asked. Each is moved, not
        // copied, so the Ask entries left in the caller's list are hollow afterwards: compare or
        // count whole messages before calling this.
        static std::vector<Question> asked(std::vector<FromScript>& messages)
        {
            std::vector<Question> out;
            for (FromScript& message : messages) {
                if (auto* ask = std::get_if<from_script::Ask>(&message))
                    out.push_back(std::move(ask->question));
            }
            return out;
        }

        // Runs the rows in order against one script and one host, with no reset between them, so
        // callbacks kept by a row are still there for the checks after the table. A failed ASSERT
        // returns from this helper alone: later rows are skipped, but the calling test goes on.
        void expect_sends(Loaded& script, std::span<Sends const> rows)
        {
            for (Sends const& row : rows) {
                SCOPED_TRACE(std::string(row.function) + (row.args.empty() ? "" : " " + row.args[0]));
                auto [outcome, messages] = run(script, row.function, row.args);
                EXPECT_EQ(outcome, row.outcome);
                // A row without a message demands silence, not just the right outcome, so a
                // refused call that still told the application something would fail here.
                if (row.message) {
                    ASSERT_EQ(messages.size(), 1u);
                    EXPECT_EQ(messages[0], *row.message);
                } else {
                    EXPECT_TRUE(messages.empty());
                }
            }
        }

        // Replaces the whole gate, so anything withheld earlier is gone too. The id and name given
        // here are the ones that come back in texts: "A B wasn't given permission" is built on
        // this name.
        void grant(wendle_plugin::permission::Set granted)
        {
            with([&](Host& host) { host.gate = wendle_plugin::grants::Gate("a.b", "A B", {}, {}, granted, {}); });
        }
    };

    // Each row queues one answer and expects one message, which must be a question. This covers
    // both directions: what the script's arguments become on the way out, and what the answer
    // becomes on the way back.
    TEST_F(FrontNote, EachEditorFunctionAsksOnceAndTurnsTheAnswer)
    {
        namespace q = question;
        Loaded script(EDITOR, { Permission::Editor });
        // The keys are given as start, end, text, but the script shows them sorted, which is why
        // the expected outcome begins with "end".
        Value const selected(Value::Table {
            { "start", Value(std::int64_t { 2 }) }, { "end", Value(std::int64_t { 10 }) }, { "text", Value("ab") } });
        struct Row {
            char const* function;
            Answer answer;
            Question expected;
            char const* outcome;
        };
        // A backwards replace is swapped, 8 to 3 going out as 3 to 8, while a backwards selection
        // stays 10 to 2. A done answer reads as None where a value is wanted and as "()" where
        // none is. In the last row the refusal is the application's answer, so the question is
        // still sent.
        Row const rows[] = {
            { "path", Answer::value(Value("Projects/Plan.md")), q::EditorPath {}, R"(Some("Projects/Plan.md"))" },
            { "path", Answer::done(), q::EditorPath {}, "None" },
            { "text", Answer::value(Value("# Plan")), q::EditorText {}, R"(Some("# Plan"))" },
            { "text", Answer::done(), q::EditorText {}, "None" },
            { "selection", Answer::value(selected), q::EditorSelection {},
                R"(Some(#{"end": 10, "start": 2, "text": "ab"}))" },
            { "selection", Answer::done(), q::EditorSelection {}, "None" },
            // Negatives are 0 here; the order is the caller's, and clamping
            // past the end is the application's.
            { "select_negative", Answer::done(), q::SetSelection { 0, 3 }, "()" },
            { "select_backwards", Answer::done(), q::SetSelection { 10, 2 }, "()" },
            { "replace_backwards", Answer::done(), q::ReplaceRange { 3, 8, "t" }, "()" },
            { "replace_negative", Answer::done(), q::ReplaceRange { 0, 0, "" }, "()" },
            { "insert", Answer::done(), q::InsertText { "x" }, "()" },
            { "insert", Answer::value(Value("ignored")), q::InsertText { "x" }, "()" },
            { "insert", Answer::failed("there's no note in front"), q::InsertText { "x" },
                "Panicked: there's no note in front" },
            { "snippet", Answer::failed("the note in front is only to read"), q::InsertSnippet { "[[" },
                "Panicked: the note in front is only to read" },
            { "path", Answer::failed("A B wasn't given permission to: read and change the note you're editing"),
                q::EditorPath {}, "Panicked: A B wasn't given permission to: read and change the note you're editing" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.function);
            auto [outcome, messages] = run(script, row.function, {}, { row.answer });
            EXPECT_EQ(outcome, row.outcome);
            ASSERT_EQ(messages.size(), 1u);
            std::vector<Question> const questions = asked(messages);
            // Guards the index below, and shows that the single message was a question and not a
            // one-way message.
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0], row.expected);
        }
    }

    // note() asks for the path, the text, and the path again, and gives the note only when both
    // paths agree. Two separate questions can't be answered in one instant, so the second path is
    // what shows that the text belongs to the first.
    TEST_F(FrontNote, NoteIsNoneUnlessOneNoteAnswersPathAndText)
    {
        Loaded script(EDITOR, { Permission::Editor });
        Answer const plan = Answer::value(Value("Projects/Plan.md"));
        struct Row {
            char const* what;
            std::vector<Answer> answers;
            char const* outcome;
        };
        // Each row lists exactly the answers that should be used. A row with one answer therefore
        // also says that note() stops after its first question, and the full three are needed only
        // when path and text both arrive.
        Row const rows[] = {
            { "one note throughout", { plan, Answer::value(Value("# Plan")), plan },
                R"(["Projects/Plan.md", "# Plan"])" },
            { "no note in front", { Answer::done() }, "[]" },
            { "a path that isn't text", { Answer::value(Value(std::int64_t { 5 })) }, "[]" },
            { "the note closed before its text", { plan, Answer::done() }, "[]" },
            // A tab switch between the questions: the text may be the other
            // note's, so neither is given.
            { "another note came to the front",
                { plan, Answer::value(Value("# Other")), Answer::value(Value("Other.md")) }, "[]" },
            { "the path refused", { Answer::failed("it isn't allowed to run") }, "Panicked: it isn't allowed to run" },
            { "the text refused", { plan, Answer::failed("wendle didn't answer in time") },
                "Panicked: wendle didn't answer in time" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.what);
            auto [outcome, messages] = run(script, "note", {}, row.answers);
            EXPECT_EQ(outcome, row.outcome);
            std::vector<Question> const questions = asked(messages);
            // Ties the questions asked to the answers queued: a question too few would leave an
            // answer unused, and one too many would find none waiting.
            ASSERT_EQ(questions.size(), row.answers.size());
            EXPECT_EQ(questions[0], Question(question::EditorPath {}));
            // Rows differ in how far they get, from one question to three, so each later question
            // is checked only when it was asked.
            if (questions.size() > 1) {
                EXPECT_EQ(questions[1], Question(question::EditorText {}));
            }
            if (questions.size() > 2) {
                EXPECT_EQ(questions[2], Question(question::EditorPath {}));
            }
        }
    }

    // The message goes out as a TakeKeys, not as an Ask, so it carries no question number and
    // there is nothing to wait for. Taking and giving back differ only in the flag.
    TEST_F(FrontNote, TakingKeysSendsOneMessageAndWaitsForNothing)
    {
        Loaded script(TAKING, { Permission::Editor, Permission::KeysTake });
        // No answer is ready: a call that waited would take the whole limit
        // and then fail.
        for (bool const on : { true, false }) {
            auto [outcome, messages] = run(script, on ? "take" : "give_back");
            EXPECT_EQ(outcome, "()");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], FromScript(from_script::TakeKeys { on }));
        }
    }

    // The ids are fixed in the script: 7 for a title, and -3 to show that a negative id goes
    // through unchanged. The callback given to on_title is kept but isn't run by this test.
    constexpr char const* LINKS = R"(
pub fn open(address) { wendle::links::open(address) }
pub fn title(text) { wendle::links::title(7, text) }
pub fn no_title() { wendle::links::no_title(-3) }
pub fn supply() { wendle::links::on_title(|id, link| wendle::links::no_title(id)) }
)";

    TEST_F(FrontNote, LinksOpenOnlyPagesAndMailAndCutTitles)
    {
        Loaded script(LINKS, { Permission::LinksOpen, Permission::Net });
        // Loading with a permission and passing the gate are two separate things. The script needs
        // the first for its modules and the second for the call to go through; the next test loads
        // with LinksOpen alone and is refused.
        grant({ Permission::LinksOpen, Permission::Net });
        // The address is quoted after trimming, so an address of two blanks is reported as an
        // empty pair of quotes.
        auto const refused = [](std::string const& address) {
            return "Panicked: \u201c" + address + "\u201d isn't a web page or a mail address";
        };
        // 300 letters of two bytes each make 600 bytes. The expected title is the first 400 bytes,
        // which is 200 whole letters: the cut counts characters, and a cut at 200 bytes would fail
        // here.
        std::string long_title;
        for (int i = 0; i < 300; ++i)
            long_title += "\u00e9";
        Sends const rows[] = {
            { "open", { " https://example.org/a?b " }, from_script::OpenLink { "https://example.org/a?b" }, "()" },
            { "open", { "HTTPS://X.ORG" }, from_script::OpenLink { "HTTPS://X.ORG" }, "()" },
            { "open", { "http://x" }, from_script::OpenLink { "http://x" }, "()" },
            { "open", { "mailto:a" }, from_script::OpenLink { "mailto:a" }, "()" },
            { "open", { "\u3000mailto:a@b.org\n" }, from_script::OpenLink { "mailto:a@b.org" }, "()" },
            { "open", { "https://" }, std::nullopt, refused("https://") },
            { "open", { "http://" }, std::nullopt, refused("http://") },
            { "open", { "mailto:" }, std::nullopt, refused("mailto:") },
            { "open", { "ftp://x" }, std::nullopt, refused("ftp://x") },
            { "open", { "file:///etc/passwd" }, std::nullopt, refused("file:///etc/passwd") },
            { "open", { "https://a b" }, std::nullopt, refused("https://a b") },
            { "open", { "https://a\u0085b" }, std::nullopt, refused("https://a\u0085b") },
            { "open", { "https://a\tb" }, std::nullopt, refused("https://a\tb") },
            { "open", { "https://a\x7f" }, std::nullopt, refused("https://a\x7f") },
            { "open", { "  " }, std::nullopt, refused("") },
            { "title", { "A\r\nB" }, from_script::Title { "A", 7 }, "()" },
            { "title", { "  Page  \nmore" }, from_script::Title { "Page", 7 }, "()" },
            { "title", { long_title }, from_script::Title { long_title.substr(0, 400), 7 }, "()" },
            { "title", { "   " }, from_script::Title { std::nullopt, 7 }, "()" },
            { "title", { "\nsecond line" }, from_script::Title { std::nullopt, 7 }, "()" },
            { "title", { "" }, from_script::Title { std::nullopt, 7 }, "()" },
            { "no_title", {}, from_script::Title { std::nullopt, -3 }, "()" },
            { "supply", {}, from_script::ProvideTitles {}, "()" },
        };
        expect_sends(script, rows);
        // The last row, "supply", put the callback there. This relies on the rows sharing one
        // host.
        EXPECT_TRUE(titler().has_value());
    }

    // Two refusals with two texts: a permission that wasn't given, and one that was given but is
    // withheld in a preview. Neither may let the address out.
    TEST_F(FrontNote, OpeningALinkWithoutItsPermissionSendsNothing)
    {
        Loaded script("pub fn open(address) { wendle::links::open(address) }\n", { Permission::LinksOpen });
        auto [refused, none] = run(script, "open", { "https://example.org" });
        EXPECT_EQ(refused, "Panicked: A B wasn't given permission to: open web pages in your browser");
        EXPECT_TRUE(none.empty());

        grant({ Permission::LinksOpen });
        // The grant has to come first, since it replaces the gate and would undo the withholding.
        with([](Host& host) { host.gate.withhold({ Permission::LinksOpen }); });
        auto [held, still_none] = run(script, "open", { "https://example.org" });
        EXPECT_EQ(
            held, "Panicked: A B can't open web pages in your browser in a preview (wendle preview --trust lets it)");
        EXPECT_TRUE(still_none.empty());
    }

    // Names come in as arguments so that the tables can vary them. The callbacks do next to
    // nothing, because these tests look at whether one is kept, not at what it returns.
    constexpr char const* DRAWN = R"(
pub fn define(name, body) { wendle::tex::define(name, body) }
pub fn remove(name) { wendle::tex::remove(name) }
pub fn preview(name) { wendle::preview::on(name, || ()) }
pub fn blocks(language) { wendle::blocks::on(language, |source, options| "<svg/>") }
pub fn refresh(language) { wendle::blocks::refresh(language) }
)";

    TEST_F(FrontNote, MacrosPreviewsAndBlocksAreCheckedBeforeAnythingIsKept)
    {
        Loaded script(DRAWN, { Permission::Markdown });
        // Exactly the longest body allowed. The same body with one more x, 513 characters, is the
        // refused row.
        std::string const body(512, 'x');
        // Both endings begin with the closing quote, so a row writes the opening quote and the
        // name as the caller gave it, backslashes included.
        std::string const letters_only = "\u201d: a name is letters only, like \\R";
        std::string const too_long = "\u201d must stand for 1 to 512 characters";
        // define drops one leading backslash, so \R and R are the same macro, and \\R is refused
        // because a backslash remains. remove drops both, and sends its message even for a name
        // that wasn't defined. A preview is kept without a message, so "tour" expects none
        // although it succeeds.
        Sends const rows[] = {
            { "define", { "\\R", "\\mathbb{R}" }, from_script::TexMacro { "R", "\\mathbb{R}" }, "()" },
            { "define", { "R", "\\mathbb{R}" }, from_script::TexMacro { "R", "\\mathbb{R}" }, "()" },
            // The body goes as written; only its check trims it.
            { "define", { "RR", " x " }, from_script::TexMacro { "RR", " x " }, "()" },
            { "define", { "R", body }, from_script::TexMacro { "R", body }, "()" },
            { "define", { "R2", "x" }, std::nullopt, "Panicked: math macro \u201cR2" + letters_only },
            { "define", { "\\\\R", "x" }, std::nullopt, "Panicked: math macro \u201c\\\\R" + letters_only },
            { "define", { "", "x" }, std::nullopt, "Panicked: math macro \u201c" + letters_only },
            { "define", { "\\", "x" }, std::nullopt, "Panicked: math macro \u201c\\" + letters_only },
            { "define", { "R", body + "x" }, std::nullopt, "Panicked: math macro \u201cR" + too_long },
            { "define", { "R", "  \t" }, std::nullopt, "Panicked: math macro \u201cR" + too_long },
            { "remove", { "\\\\R" }, from_script::TexMacro { "R", std::nullopt }, "()" },
            { "remove", { "never" }, from_script::TexMacro { "never", std::nullopt }, "()" },
            { "preview", { "tour" }, std::nullopt, "()" },
            { "preview", { "Tour" }, std::nullopt,
                "Panicked: there's no preview \u201cTour\u201d in its plugin.toml ([[previews]])" },
            { "blocks", { "chart" }, from_script::DrawBlocks { "chart" }, "()" },
            { "blocks", { "Chart" }, std::nullopt,
                "Panicked: its manifest doesn't say it draws ```Chart blocks ([contributes] blocks)" },
            { "refresh", { "plot" }, from_script::RefreshBlocks { "plot" }, "()" },
            { "refresh", { "map" }, std::nullopt,
                "Panicked: its manifest doesn't say it draws ```map blocks ([contributes] blocks)" },
        };
        expect_sends(script, rows);
        // Only what passed was kept.
        EXPECT_TRUE(previewer("tour").has_value());
        // Names are matched with their case: "Tour" isn't the preview "tour", and "Chart" below
        // isn't the language "chart".
        EXPECT_FALSE(previewer("Tour").has_value());
        EXPECT_TRUE(drawer("chart").has_value());
        EXPECT_FALSE(drawer("Chart").has_value());
        // "plot" is a language the plugin may draw, so its refresh was sent, but refreshing
        // doesn't register a drawer.
        EXPECT_FALSE(drawer("plot").has_value());
    }

    // Each answer function has its id and value fixed in the source, because the values that
    // matter here (a nested list, a sum, a unit) can't be passed as text.
    constexpr char const* TEMPLATES = R"(
pub fn add(name) { wendle::templates::add(name, |call| "made") }
pub fn answer_text() { wendle::templates::answer(5, "done") }
pub fn answer_made_up() { wendle::templates::answer(-1, "x") }
pub fn answer_nested() { wendle::templates::answer(6, [1, [2, "x"], #{}]) }
pub fn answer_sum() { wendle::templates::answer(7, 0.1 + 0.2) }
pub fn answer_unit() { wendle::templates::answer(8, ()) }
)";

    TEST_F(FrontNote, TemplateFunctionsHaveNamesATemplateCanCall)
    {
        Loaded script(TEMPLATES, { Permission::Templates });
        std::string const refused_tail
            = "\u201d can't be called in a template: letters, digits and _ only, not starting with a digit";
        // An id of -1 is sent as 18446744073709551615, which is 2^64 - 1: the same 64 bits read
        // without a sign. The nested answer is flattened and joined with ", ", and its empty
        // object adds an empty text, hence the trailing comma and blank. The sum keeps all the
        // digits needed to read the same double back.
        Sends const rows[] = {
            { "add", { "_total" }, from_script::AddTemplate { "_total" }, "()" },
            { "add", { "Total2" }, from_script::AddTemplate { "Total2" }, "()" },
            { "add", { "2total" }, std::nullopt, "Panicked: templates::add: \u201c2total" + refused_tail },
            { "add", { "a-b" }, std::nullopt, "Panicked: templates::add: \u201ca-b" + refused_tail },
            { "add", { "caf\u00e9" }, std::nullopt, "Panicked: templates::add: \u201ccaf\u00e9" + refused_tail },
            { "add", { "" }, std::nullopt, "Panicked: templates::add: \u201c" + refused_tail },
            { "answer_text", {}, from_script::TemplateText { "done", 5 }, "()" },
            { "answer_made_up", {}, from_script::TemplateText { "x", 18446744073709551615u }, "()" },
            { "answer_nested", {}, from_script::TemplateText { "1, 2, x, ", 6 }, "()" },
            { "answer_sum", {}, from_script::TemplateText { "0.30000000000000004", 7 }, "()" },
        };
        expect_sends(script, rows);
        EXPECT_TRUE(templater("_total").has_value());
        EXPECT_FALSE(templater("a-b").has_value());

        // A unit has no text form to send. It is run apart from the table because only the start
        // of the message is pinned down, while a row compares the whole outcome.
        auto [unit, none] = run(script, "answer_unit");
        EXPECT_TRUE(unit.starts_with("Panicked: templates::answer: ")) << unit;
        EXPECT_TRUE(none.empty());
    }

} // namespace front_note_modules_tests
} // namespace wendle_script::host
