// Plugins' scripts acting on what the user writes, end to end: real script
// threads in a window on a vault, reading and changing the note in front,
// taking the keys typed into it, opening addresses and naming the pages of
// links, and answering note templates' calls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installed_plugin.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_app/app/titles.hpp"
#include "wendle_app/script_blocks.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/net.hpp"
#include "wendle_script/script.hpp"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator hooks, declared here: the compiler ships no
// header of them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*)(void const volatile*, std::size_t), void (*)(void const volatile*));
extern "C" std::size_t __sanitizer_get_allocated_size(void const volatile*);
#endif

namespace front_note_app_tests {

namespace fs = std::filesystem;
namespace input = gui::input;
using wendle_test::Files;

/// One line of a plugin's log.
struct Line {
    std::string plugin;
    std::int64_t level = 0;
    std::string text;
};

/// A vault in a window whose plugins run their real scripts, each line of
/// their logs kept for the test.
struct Front : wendle_test::Screen {
    std::vector<Line> lines;
    /// How far the frame clock moves a frame while the test waits for a script.
    double step = 0.01;
    /// The log's own clock, a second on at each line, so that its rate limit
    /// never leaves out the line a test waits for: the window writes a line
    /// of its own for every edit a script makes, and on the real clock a
    /// script's many edits would use up its share and drop its last word.
    std::chrono::steady_clock::time_point log_now {};

    explicit Front(Files const& files)
        : Screen(files)
    {
        app->plugins_mut().log_clock = [this] { return log_now += std::chrono::seconds(1); };
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t level, std::string_view text) {
            lines.push_back({ std::string(plugin), level, std::string(text) });
        };
    }

    /// Installs and starts `id` with `script`, once its script said "loaded".
    bool start(std::string const& id, std::string const& script, std::string const& permissions)
    {
        app->start_plugin(wendle_test::install_plugin(*this, id, id, script, permissions));
        return said(id, "loaded").has_value();
    }

    /// Waits, frame by frame, for the plugin's log to hold a line starting
    /// with `prefix`; takes that line out.
    std::optional<std::string> said(std::string const& plugin, std::string_view prefix)
    {
        std::optional<std::string> got;
        bool const came = wendle_test::eventually(
            [&] {
                for (auto at = lines.begin(); at != lines.end(); ++at) {
                    if (at->plugin == plugin && at->text.starts_with(prefix)) {
                        got = std::move(at->text);
                        lines.erase(at);
                        return true;
                    }
                }
                // A script that stopped says nothing more.
                return !app->plugins().scripts->running.contains(plugin);
            },
            [&] { frame({}, step); });
        if (!came || !got) {
            ADD_FAILURE() << plugin << " didn't say " << prefix << "; its log: " << all(plugin);
            return std::nullopt;
        }
        return got;
    }

    std::string all(std::string const& plugin) const
    {
        std::string out;
        for (Line const& line : lines) {
            if (line.plugin == plugin)
                out += "\n  " + std::to_string(line.level) + " " + line.text;
        }
        return out;
    }

    /// Runs the script's command `key`; what it said, its line starting "{key}:".
    std::string run(std::string const& plugin, std::string const& key)
    {
        if (!app->plugins_mut().to_script(plugin, wendle_script::to_script::Command { key }))
            return "not running";
        return said(plugin, key + ":").value_or("nothing said");
    }

    /// How many lines of the plugin's log are `text` at `level`.
    std::size_t logged(std::string const& plugin, std::int64_t level, std::string_view text) const
    {
        return static_cast<std::size_t>(std::ranges::count_if(lines,
            [&](Line const& line) { return line.plugin == plugin && line.level == level && line.text == text; }));
    }

    wendle_core::document::Document& document() { return app->front_tab_mut()->editor->document; }
    std::string text() { return document().text().to_string(); }
};

// ---------------------------------------------------------------------------
// The note in front.

constexpr char const* PEN = "acme.pen";

constexpr char const* EDITOR_SCRIPT = R"(
use wendle::commands;
use wendle::editor;
use wendle::log;

pub fn load() {
    commands::add("read", #{ title: "Read" }, read);
    commands::add("select", #{ title: "Select" }, choose);
    commands::add("hello", #{ title: "Hello" }, hello);
    commands::add("insert", #{ title: "Insert" }, insert);
    commands::add("replace", #{ title: "Replace" }, replace);
    commands::add("snippet", #{ title: "Snippet" }, snippet);
    commands::add("link", #{ title: "Link" }, link);
    log::info("loaded");
}

fn shown(value) {
    match value { Some(v) => `${v}`, None => "none" }
}

fn selected() {
    match editor::selection() { Some(s) => `${s.start}..${s.end} “${s.text}”`, None => "none" }
}

fn read(command) {
    let note = match editor::note() { Some(n) => `${n.path()} ${n.text()}`, None => "none" };
    log::info(`read: ${shown(editor::path())} | ${shown(editor::text())} | ${selected()} | ${note}`);
}

fn choose(command) {
    editor::set_selection(0, 1000);
    let all = selected();
    editor::set_selection(1, 2);
    let second = selected();
    editor::set_selection(-5, 3);
    let negative = selected();
    editor::set_selection(10, 2);
    log::info(`select: ${all} | ${second} | ${negative} | ${selected()}`);
}

fn hello(command) {
    editor::replace(1, 2, "e");
    log::info(`hello: ${shown(editor::text())}`);
}

fn insert(command) {
    editor::insert("!");
    log::info(`insert: ${shown(editor::text())}`);
}

fn replace(command) {
    editor::replace(8, 3, "t");
    log::info(`replace: ${shown(editor::text())}`);
}

fn snippet(command) {
    editor::insert_snippet("a$0b");
    log::info(`snippet: ${selected()}`);
}

fn link(command) {
    editor::insert_snippet("[[");
    log::info("link: done");
}
)";

constexpr char const* EDITOR_PERMISSIONS = "\"commands\", \"editor\"";

/// Python's count of the characters of the text of `file` and where `part`
/// begins in it, as "{length} {index}".
std::string python_positions(fs::path const& file, std::string const& part)
{
    std::string const command = "python3 -c \"import sys; t = open(sys.argv[1], encoding='utf-8').read(); "
                                "print(len(t), t.index(sys.argv[2]))\" '"
        + file.string() + "' '" + part + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return "no python3";
    std::string out;
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(FrontNoteScripts, WithoutANoteInFrontReadersGetNoneAndChangesFail)
{
    Front f(Files { { "Projects/Plan.md", "Plan the week ahead." }, { "Plan.canvas", R"({"nodes":[],"edges":[]})" } });
    ASSERT_TRUE(f.start(PEN, EDITOR_SCRIPT, EDITOR_PERMISSIONS));
    ASSERT_FALSE(f.app->front_tab());
    EXPECT_EQ(f.run(PEN, "read"), "read: none | none | none | none");
    EXPECT_EQ(f.run(PEN, "insert"), "insert: Panicked: there's no note in front");

    // A board in front is no note either.
    f.app->open_looking(f.notes / "Plan.canvas", true);
    ASSERT_FALSE(f.app->tabs().boards.empty());
    EXPECT_EQ(f.run(PEN, "read"), "read: none | none | none | none");
    EXPECT_EQ(f.logged(PEN, 3, "Typed into the note in front"), 0u);
}

TEST(FrontNoteScripts, PositionsCountCharactersAndAreClampedToTheNote)
{
    Front f(Files {
        { "Projects/Plan.md", "Plan the week ahead." }, { "Hello.md", "h\u00e9llo" }, { "Emoji.md", "a\U0001F600b" } });
    ASSERT_TRUE(f.start(PEN, EDITOR_SCRIPT, EDITOR_PERMISSIONS));

    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    EXPECT_EQ(f.run(PEN, "select"), "select: 0..20 “Plan the week ahead.” | 1..2 “l” | 0..3 “Pla” | 2..10 “an the w”");
    auto const& caret = f.document().selections().at(f.document().primary());
    EXPECT_EQ(caret.anchor, 10u) << "the start the script gave stays the anchor";
    EXPECT_EQ(caret.head, 2u);
    EXPECT_EQ(f.run(PEN, "read"),
        "read: Projects/Plan.md | Plan the week ahead. | 2..10 “an the w” | Projects/Plan.md Plan the week ahead.");

    f.app->open_looking(f.notes / "Hello.md", true);
    f.frame();
    EXPECT_EQ(f.run(PEN, "hello"), "hello: hello");

    // The emoji is one character, as Python counts them.
    f.app->open_looking(f.notes / "Emoji.md", true);
    f.frame();
    EXPECT_EQ(python_positions(f.notes / "Emoji.md", "\U0001F600"), "3 1");
    EXPECT_EQ(f.run(PEN, "select"), "select: 0..3 “a\U0001F600b” | 1..2 “\U0001F600” | 0..3 “a\U0001F600b” | 2..3 “b”");
}

TEST(FrontNoteScripts, AnInsertAtTwoCaretsIsOneUndoStepAndSaysSoAtDebugLevel)
{
    Front f(Files { { "Projects/Plan.md", "ab cd" } });
    ASSERT_TRUE(f.start(PEN, EDITOR_SCRIPT, EDITOR_PERMISSIONS));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    f.document().set_selections(
        { wendle_core::document::Selection::caret(2), wendle_core::document::Selection::caret(5) });
    EXPECT_EQ(f.run(PEN, "insert"), "insert: ab! cd!");
    EXPECT_EQ(f.logged(PEN, 3, "Typed into the note in front"), 1u);
    ASSERT_TRUE(f.document().undo());
    EXPECT_EQ(f.text(), "ab cd") << "one undo takes both back";

    // Start and end in either order: the characters between.
    EXPECT_EQ(f.run(PEN, "replace"), "replace: ab t");
    EXPECT_EQ(f.logged(PEN, 3, "Typed into the note in front"), 2u);
}

constexpr char const* MANY_EDITS_SCRIPT = R"(
use wendle::commands;
use wendle::editor;
use wendle::log;

pub fn load() {
    commands::add("many", #{ title: "Many" }, many);
    commands::add("lots", #{ title: "Lots" }, lots);
    commands::add("paragraphs", #{ title: "Paragraphs" }, paragraphs);
    log::info("loaded");
}

fn lots(command) {
    for _ in 0..2000 {
        editor::insert("a word ");
    }
    log::info("lots: done");
}

fn paragraphs(command) {
    let lines = "";
    for i in 0..20 {
        lines += `A line of typing, number ${i}, to lay out.\n`;
    }
    for _ in 0..150 {
        editor::insert(lines);
    }
    log::info("paragraphs: done");
}

fn many(command) {
    for _ in 0..1000 {
        editor::insert("x");
    }
    let text = editor::text().unwrap();
    log::info(`many: ${text.len()}`);
}
)";

TEST(FrontNoteScripts, ACommandOfAThousandEditsFinishesAndTheNoteHoldsThemAll)
{
    Front f(Files { { "Projects/Plan.md", "" } });
    ASSERT_TRUE(f.start(PEN, MANY_EDITS_SCRIPT, EDITOR_PERMISSIONS));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    EXPECT_EQ(f.run(PEN, "many"), "many: 1000");
    EXPECT_EQ(f.text(), std::string(1000, 'x'));
}

#if defined(__SANITIZE_ADDRESS__)
// Only AddressSanitizer's allocator counts the bytes held, and the suite
// always runs under it.

/// The bytes every block allocated and not yet freed holds, counted by the
/// allocator's own hooks from the process's start. AddressSanitizer's own
/// running total leaves out a thread's counts while the thread ends, and a
/// plugin's thread winding down moved it by megabytes on a busy machine.
std::atomic<std::int64_t> LIVE { 0 };

void allocated(void const volatile*, std::size_t size)
{
    LIVE.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
}

void freed(void const volatile* block)
{
    if (block)
        LIVE.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

[[maybe_unused]] int const HOOKED = __sanitizer_install_malloc_and_free_hooks(allocated, freed);

std::size_t live_bytes()
{
    return static_cast<std::size_t>(std::max<std::int64_t>(LIVE.load(), 0));
}

TEST(FrontNoteScripts, WhatAPluginsEditsTookIsGivenBackWhenTheTabClosesAndThePluginStops)
{
    Front f(Files { { "Projects/Plan.md", "" } });
    f.frame();
    f.frame();
    std::size_t const before = live_bytes();

    ASSERT_TRUE(f.start(PEN, MANY_EDITS_SCRIPT, EDITOR_PERMISSIONS));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    ASSERT_EQ(f.run(PEN, "lots"), "lots: done");
    // Thousands of edits more grow the note to 12,000 lines, each command
    // followed by a pause in which the note is saved, as in a window left
    // to a plugin that types.
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(f.run(PEN, "paragraphs"), "paragraphs: done");
        ASSERT_TRUE(wendle_test::eventually([&] { return !f.app->front_tab()->dirty(); }, [&] { f.frame({}, 3.0); }))
            << "the note was saved in the pause";
    }
    ASSERT_EQ(f.text().size(), 2000u * 7u + 4u * 150u * 810u);

    f.app->close(0, f.clock);
    f.app->stop_plugin(PEN);
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return !f.app->plugins().scripts->running.contains(PEN); }, [&] { f.frame({}, f.step); }));
    for (int i = 0; i < 3; ++i)
        f.frame();
    // A stopped plugin's thread winds down on its own, after the window let
    // go of it: what its script held is given back as it ends.
    ASSERT_TRUE(wendle_script::wait_for_ended(std::chrono::minutes(1))) << "the plugin's thread ended";
    // The saves woke the vault's walk, which reads the note again on a
    // worker and holds its parse for as long as that takes.
    ASSERT_TRUE(wendle_test::eventually([&] { return !f.app->rescanning(); }, [&] { f.frame(); }));
    f.lines.clear();
    f.lines.shrink_to_fit();
    // What was handed to the background writer is held until it is on the
    // disk: the last save's text and its undo steps.
    (void)wendle_core::later::wait();

    std::size_t const after = live_bytes();
    constexpr std::size_t ROOM = 5u << 20u;
    EXPECT_LE(after, before + ROOM) << "held after: " << (after - std::min(after, before)) / 1024 << " KiB";
}
#endif

TEST(FrontNoteScripts, ASnippetLeavesTheCaretAtItsMarkAndTwoBracketsOpenTheLinkMenu)
{
    Front f(Files { { "Projects/Plan.md", "" }, { "Other.md", "" } });
    ASSERT_TRUE(f.start(PEN, EDITOR_SCRIPT, EDITOR_PERMISSIONS));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    EXPECT_EQ(f.run(PEN, "snippet"), "snippet: 1..1 “”");
    EXPECT_EQ(f.text(), "ab");

    f.document().set_selection(wendle_core::document::Selection::caret(2));
    EXPECT_EQ(f.run(PEN, "link"), "link: done");
    EXPECT_EQ(f.text(), "ab[[");
    EXPECT_TRUE(f.app->front_tab()->editor->link_menu.has_value()) << "the link menu is open";
}

TEST(FrontNoteScripts, ANoteOnlyToReadRefusesChangesButTakesASelection)
{
    Front f(Files { { "Projects/Plan.md", "Plan the week ahead." } });
    ASSERT_TRUE(f.start(PEN, EDITOR_SCRIPT, EDITOR_PERMISSIONS));
    f.app->open_looking(f.notes / "Projects/Plan.md", true, wendle_app::app::OpenOptions { std::nullopt, true });
    f.frame();
    ASSERT_TRUE(f.app->front_tab()->read_only);
    EXPECT_EQ(f.run(PEN, "insert"), "insert: Panicked: the note in front is only to read");
    EXPECT_EQ(f.run(PEN, "replace"), "replace: Panicked: the note in front is only to read");
    EXPECT_EQ(f.run(PEN, "select"), "select: 0..20 “Plan the week ahead.” | 1..2 “l” | 0..3 “Pla” | 2..10 “an the w”");
    EXPECT_EQ(f.text(), "Plan the week ahead.");
    EXPECT_EQ(f.logged(PEN, 3, "Typed into the note in front"), 0u);
}

// ---------------------------------------------------------------------------
// Taking the keys.

constexpr char const* KEYS_SCRIPT = R"(
use wendle::commands;
use wendle::editor;
use wendle::events;
use wendle::log;

pub fn load() {
    events::on("key.down", |e| log::info(`down: ${e.key} ${e.taken}`));
    commands::add("take", #{ title: "Take" }, |c| { editor::take_keys(true); log::info("take: done"); });
    commands::add("give", #{ title: "Give" }, |c| { editor::take_keys(false); log::info("give: done"); });
    log::info("loaded");
}
)";

/// The key's press, the text it types, and its release, as the window's
/// events bring them.
std::vector<input::Event> typed(std::string_view letters)
{
    std::vector<input::Event> out;
    for (char const letter : letters) {
        auto const key = static_cast<input::Key>(static_cast<int>(input::Key::A) + (letter - 'a'));
        out.push_back(input::KeyEvent { key, true, false, {} });
        out.push_back(input::TextEvent { std::string(1, letter) });
        out.push_back(input::KeyEvent { key, false, false, {} });
    }
    return out;
}

std::vector<input::Event> undo_keys()
{
    input::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    return { input::KeyEvent { input::Key::Z, true, false, ctrl },
        input::KeyEvent { input::Key::Z, false, false, ctrl } };
}

TEST(FrontNoteScripts, TakenKeysAreHeardButKeptFromTheNoteWhileCommandShortcutsStillWork)
{
    Front f(Files { { "Projects/Plan.md", "Plan" } });
    ASSERT_TRUE(f.start(PEN, KEYS_SCRIPT, "\"commands\", \"editor\", \"keys\", \"keys.take\", \"keys.which\""));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    f.frame(typed("x"));
    ASSERT_EQ(f.said(PEN, "down:"), "down: x false");
    std::string const typed_in = f.text();
    ASSERT_NE(typed_in, "Plan") << "typing reaches the note";
    f.document().close_undo_step();

    ASSERT_EQ(f.run(PEN, "take"), "take: done");
    ASSERT_EQ(f.app->plugins().key_taker, std::optional<std::string>(PEN));
    f.frame(typed("abc"));
    for (char const* heard : { "down: a true", "down: b true", "down: c true" })
        EXPECT_EQ(f.said(PEN, "down:"), heard);
    EXPECT_EQ(f.text(), typed_in) << "the taken keys are kept from the note";
    f.frame(undo_keys());
    f.frame();
    EXPECT_EQ(f.text(), "Plan") << "Ctrl+Z still reaches the editor";
    EXPECT_EQ(f.said(PEN, "down:"), "down: z false");

    ASSERT_EQ(f.run(PEN, "give"), "give: done");
    EXPECT_EQ(f.app->plugins().key_taker, std::nullopt);
    f.frame(typed("abc"));
    f.frame();
    EXPECT_NE(f.text().find("abc"), std::string::npos) << "given back, typing reaches the note: " << f.text();
}

TEST(FrontNoteScripts, APluginThatMayntKnowWhichKeysTakesNone)
{
    Front f(Files { { "Projects/Plan.md", "Plan" } });
    ASSERT_TRUE(f.start(PEN, KEYS_SCRIPT, "\"commands\", \"editor\", \"keys\", \"keys.take\""));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    ASSERT_EQ(f.run(PEN, "take"), "take: done");
    EXPECT_EQ(f.app->plugins().key_taker, std::nullopt);
    f.frame(typed("abc"));
    f.frame();
    EXPECT_NE(f.text().find("abc"), std::string::npos) << f.text();
}

TEST(FrontNoteScripts, KeysTakenByAPluginThatDoesntListenAreKeptFromTheNoteAllTheSame)
{
    Front f(Files { { "Projects/Plan.md", "Plan" } });
    ASSERT_TRUE(f.start(PEN, R"(
use wendle::editor;
use wendle::log;
pub fn load() {
    editor::take_keys(true);
    log::info("loaded");
}
)",
        "\"editor\", \"keys\", \"keys.take\", \"keys.which\""));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    ASSERT_EQ(f.app->plugins().key_taker, std::optional<std::string>(PEN));
    f.frame(typed("abc"));
    f.frame();
    EXPECT_EQ(f.text(), "Plan");
}

// ---------------------------------------------------------------------------
// Addresses and the titles of pages.

constexpr char const* LINKS = "acme.links";

TEST(FrontNoteScripts, AnOpenedAddressIsTrimmedHandedToTheSystemAndLogged)
{
    Front f(Files { { "Projects/Plan.md", "" } });
    std::vector<std::string> opened;
    f.app->plugins_mut().open_link = [&](std::string_view address) { opened.emplace_back(address); };
    ASSERT_TRUE(f.start(LINKS, R"(
use wendle::links;
use wendle::log;
pub fn load() {
    links::open(" https://example.org/a?b ");
    links::open("mailto:a");
    log::info("loaded");
}
)",
        "\"links.open\""));
    EXPECT_EQ(f.said(LINKS, "Opened"), "Opened example.org");
    EXPECT_EQ(f.said(LINKS, "Opened"), "Opened a mail address");
    EXPECT_EQ(opened, (std::vector<std::string> { "https://example.org/a?b", "mailto:a" }));
}

/// The page-title server of the script tests: its port, then pages until
/// its input closes.
class TitleServer {
public:
    TitleServer()
    {
        int in[2];
        int out[2];
        // Closed on exec, or a program the application starts meanwhile
        // would hold the server's input open and it would never end.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::string const script = (wendle_test::source_root() / "tests/wendle_script/title_server.py").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        port = std::atoi(line.c_str());
    }
    ~TitleServer()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    TitleServer(TitleServer const&) = delete;
    TitleServer& operator=(TitleServer const&) = delete;

    std::string at(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
    }

    int port = 0;

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
};

// Silent on "/title", its own title for "/named", none for "/untitled".
constexpr char const* TITLES_SCRIPT = R"(
use wendle::links;
use wendle::log;
pub fn load() {
    links::on_title(|id, link| {
        log::info(`asked: ${link}`);
        if link.ends_with("/named") {
            links::title(id, "  Named by a plugin \r\nsecond line");
        } else if link.ends_with("/untitled") {
            links::title(id, "   ");
        }
    });
    log::info("loaded");
}
)";

TEST(FrontNoteScripts, APluginNamesPagesItMayReachAndASilentOneIsTakenOverAfterTenSeconds)
{
    TitleServer server;
    ASSERT_GT(server.port, 0) << "the test server didn't start";
    Front f(Files { { "Projects/Plan.md", "" } });
    // The built-in fetch as it is, allowed to reach this computer's server.
    auto reach = std::make_shared<wendle_script::net::Reach>();
    reach->loopback = true;
    f.app->set_page_fetch(wendle_app::app::network_titles(reach, nullptr));
    // Naming hosts in [net] is what asks for "net": the table after the
    // permissions' list.
    std::string const hosts = "]\n[net]\nhosts = [\"127.0.0.1:" + std::to_string(server.port) + "\"";
    ASSERT_TRUE(f.start(LINKS, TITLES_SCRIPT, hosts));
    ASSERT_EQ(f.app->titles().providers.size(), 1u) << "it offered to name pages";
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    std::uint64_t const tab = f.app->front_tab()->id;
    auto const ask_for = [&](std::string const& address) {
        f.document().set_selection(wendle_core::document::Selection::caret(0));
        f.document().insert(address + " ");
        f.app->fetch_title(tab, 0, address, false);
    };
    auto const linked = [&](std::string const& link) {
        return wendle_test::eventually(
            [&] { return f.text().find(link) != std::string::npos; }, [&] { f.frame({}, f.step); });
    };

    std::string const named = server.at("/named");
    ask_for(named);
    EXPECT_EQ(f.said(LINKS, "asked:"), "asked: " + named);
    EXPECT_TRUE(linked("[Named by a plugin](" + named + ")")) << f.text();

    // No title from it: the page's own, fetched at once.
    std::string const untitled = server.at("/untitled");
    ask_for(untitled);
    EXPECT_EQ(f.said(LINKS, "asked:"), "asked: " + untitled);
    EXPECT_TRUE(wendle_test::eventually([&] { return f.app->titles().waiting.empty(); }, [&] { f.frame({}, f.step); }));

    // Silent: nothing for ten seconds of the frame clock, then the page's own.
    std::string const silent = server.at("/title");
    double const asked_at = f.clock;
    ask_for(silent);
    EXPECT_EQ(f.said(LINKS, "asked:"), "asked: " + silent);
    ASSERT_EQ(f.app->titles().waiting.size(), 1u);
    ASSERT_LT(f.clock, asked_at + 9.9);
    f.frame({}, asked_at + 9.9 - f.clock);
    EXPECT_EQ(f.app->titles().waiting.size(), 1u) << "still its to answer";
    f.frame({}, 0.2);
    EXPECT_TRUE(f.app->titles().waiting.empty());
    EXPECT_TRUE(linked("[Kettle, accepting")) << f.text();

    // Stopped, it names no more pages.
    f.app->stop_plugin(LINKS);
    EXPECT_TRUE(f.app->titles().providers.empty());
}

TEST(FrontNoteScripts, APluginThatMayntReachThePageIsPassedOver)
{
    TitleServer server;
    ASSERT_GT(server.port, 0) << "the test server didn't start";
    Front f(Files { { "Projects/Plan.md", "" } });
    std::vector<std::string> fetched;
    f.app->set_page_fetch(
        [&](wendle_app::app::TitleAsk ask, wendle_app::app::TitleSender) { fetched.push_back(ask.address); });
    ASSERT_TRUE(f.start(LINKS, TITLES_SCRIPT, "]\n[net]\nhosts = [\"example.org\""));
    f.app->open_looking(f.notes / "Projects/Plan.md", true);
    f.frame();
    f.app->fetch_title(f.app->front_tab()->id, 0, server.at("/named"), false);
    EXPECT_EQ(fetched, (std::vector<std::string> { server.at("/named") })) << "fetched at once, not asked";
    EXPECT_TRUE(f.app->titles().waiting.empty());
}

// ---------------------------------------------------------------------------
// Math macros.

TEST(FrontNoteScripts, AScriptsMathMacrosReachEveryFormulaUpToSixtyFour)
{
    Front f(Files { { "Projects/Plan.md", "$x \\in \\RR$" } });
    ASSERT_TRUE(f.start("acme.math", R"(
use wendle::log;
use wendle::tex;
pub fn load() {
    tex::define("\\RR", "\\mathbb{Q}");
    tex::define("RR", "\\mathbb{R}");
    let name = String::from("m");
    for n in 0..64 {
        name.push_str("x");
        tex::define(name, "x");
    }
    log::info("loaded");
}
)",
        ""));
    std::string const refused = "Math macro m" + std::string(64, 'x') + ": a script defines 64 at most";
    EXPECT_EQ(f.logged("acme.math", 1, refused), 1u) << f.all("acme.math");
    auto const& looks = f.app->plugins().looks;
    EXPECT_EQ(looks.script_macros.at("acme.math").size(), 64u);
    std::string const& preamble = looks.math_macros;
    EXPECT_NE(preamble.find("\\def\\RR{\\mathbb{R}}"), std::string::npos) << "with or without its backslash, one macro";
    EXPECT_EQ(preamble.find("\\mathbb{Q}"), std::string::npos);

    f.app->stop_plugin("acme.math");
    EXPECT_EQ(f.app->plugins().looks.math_macros.find("\\RR"), std::string::npos) << "gone with its script";
}

// ---------------------------------------------------------------------------
// Code blocks a script draws.

constexpr char const* CHARTS = "acme.charts";

constexpr char const* CHARTS_SCRIPT = R"(
use wendle::blocks;
use wendle::commands;
use wendle::editor;
use wendle::log;

pub fn load() {
    // Shared by every drawing, so each says how many came before it.
    let drawn = #{ count: 0 };
    blocks::on("chart", |code, context| {
        // A block that waits on the application: it is answered only in a frame.
        if code.trim() == "slow" { editor::text(); }
        drawn.count += 1;
        log::info(`drew: ${code.trim()} ${drawn.count}`);
        `<svg xmlns="http://www.w3.org/2000/svg" width="60" height="20"><rect width="60" height="20" fill="${context.colors.accent}"/></svg>`
    });
    commands::add("refresh", #{ title: "Refresh" }, |c| {
        blocks::refresh("chart");
        log::info("refresh: asked");
    });
    log::info("loaded");
}
)";

/// Starts acme.charts, drawing ```chart blocks, once its script said "loaded".
bool start_charts(Front& f)
{
    fs::path const manifest = f.home.config() / "plugins" / CHARTS / "plugin.toml";
    (void)wendle_test::install_plugin(f, CHARTS, "Charts", CHARTS_SCRIPT, "\"commands\", \"editor\"");
    wendle_test::write_file(manifest, wendle_test::read_file(manifest) + "\n[contributes]\nblocks = [\"chart\"]\n");
    wendle_app::app::Plugins& plugins = f.app->plugins_mut();
    plugins.installed = wendle_plugin::installed::installed(f.home.config());
    wendle_plugin::installed::Installed const* installed = plugins.find(CHARTS);
    if (!installed || !installed->manifest)
        return false;
    plugins.grants.approve(*installed->manifest);
    f.app->start_plugin(*installed->manifest);
    return f.said(CHARTS, "loaded").has_value();
}

TEST(FrontNoteScripts, ARefreshDrawsEveryBlockOfTheLanguageAgain)
{
    Front f(Files { { "Chart.md", "# Chart\n\n```chart\na\n```\n\nBetween.\n\n```chart\nb\n```\n" } });
    ASSERT_TRUE(start_charts(f));
    (void)f.open("Chart.md");
    // The registry's worker asks the script for each block as the note is drawn.
    std::vector<std::string> first { f.said(CHARTS, "drew: ").value_or(""), f.said(CHARTS, "drew: ").value_or("") };
    std::ranges::sort(first);
    EXPECT_EQ(first, (std::vector<std::string> { "drew: a 1", "drew: b 2" })) << f.all(CHARTS);
    for (int i = 0; i < 20; ++i)
        f.frame({}, f.step);
    EXPECT_EQ(std::ranges::count_if(f.lines, [](Line const& line) { return line.text.starts_with("drew: "); }), 0)
        << "a drawn block is kept, not asked for again: " << f.all(CHARTS);

    EXPECT_EQ(f.run(CHARTS, "refresh"), "refresh: asked");
    std::vector<std::string> again { f.said(CHARTS, "drew: ").value_or(""), f.said(CHARTS, "drew: ").value_or("") };
    std::ranges::sort(again);
    EXPECT_EQ(again, (std::vector<std::string> { "drew: a 3", "drew: b 4" })) << f.all(CHARTS);
}

TEST(FrontNoteScripts, AScriptSlowerThanTheWaitFailsTheBlockAndIsAskedAgainOnceFree)
{
    Front f(Files { { "Chart.md", "# Chart\n" } });
    ASSERT_TRUE(start_charts(f));
    // A renderer like the registered one, on the same script, with a short
    // wait: no frame runs while it waits, so the script's question stays
    // unanswered and the drawing can't come in time.
    auto const drawing = std::make_shared<wendle_app::script_blocks::Drawing>();
    wendle_app::script_blocks::ScriptBlock const block(
        CHARTS, "chart", f.app->plugins().scripts->running.at(CHARTS).drawer(), drawing, std::chrono::milliseconds(50));
    EXPECT_EQ(block.render("slow", {}),
        wendle_ui::diagrams::Rendered(tl::unexpected(std::string("its script didn't draw it in time"))));
    EXPECT_EQ(block.render("a", {}),
        wendle_ui::diagrams::Rendered(tl::unexpected(std::string("its script is still drawing another block"))));

    // Frames answer the question; the late drawing is done with and the
    // block turned away is worth asking for again.
    EXPECT_EQ(f.said(CHARTS, "drew: slow"), "drew: slow 1");
    EXPECT_TRUE(wendle_test::eventually([&] { return drawing->take_retry(); }, [&] { f.frame({}, f.step); }));
}

// ---------------------------------------------------------------------------
// Templates.

constexpr char const* TEMPLATES_SCRIPT = R"(
use wendle::commands;
use wendle::log;
use wendle::store;
use wendle::templates;

pub fn load() {
    templates::add("count", |call| {
        let out = String::new();
        for i in 0..call.args[0] { out.push_str(call.args[1]); }
        out
    });
    templates::add("later", |call| { store::set("waiting", call.id); });
    commands::add("answer", #{ title: "Answer" }, |c| {
        templates::answer(store::get("waiting").unwrap(), "late");
        log::info("answer: sent");
    });
    log::info("loaded");
}
)";

TEST(FrontNoteScripts, ATemplatesCallIsAnsweredByItsScriptAndALateAnswerIsDropped)
{
    Front f(Files { { "Templates/Count.md", "<% tp.tasks.count(3, \"x\") %>|<% tp.tasks.later() %>|" } });
    ASSERT_TRUE(f.start("a.tasks", TEMPLATES_SCRIPT, "\"commands\", \"templates\""));
    ASSERT_TRUE(wendle_test::eventually(
        [&] {
            auto const& spaces = f.app->plugins().template_spaces;
            auto const found = spaces.find("tasks");
            return found != spaces.end() && found->second.functions.size() == 2;
        },
        [&] { f.frame({}, f.step); }));

    fs::path const made = f.notes / "Made.md";
    f.app->run_template(f.notes / "Templates/Count.md", wendle_app::app::template_target::NewNote { made, true },
        std::nullopt, f.clock);
    ASSERT_EQ(f.app->template_runs().runs.size(), 1u) << "waiting for the script";
    double const started = f.clock;
    // Small steps of the frame clock while the script answers the first call.
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return f.app->template_runs().runs.at(0).waiting.size() == 1; }, [&] { f.frame({}, 0.001); }));
    f.frame({}, 3.9 - (f.clock - started));
    ASSERT_EQ(f.app->template_runs().runs.size(), 1u) << "the second call may still come";
    f.frame({}, 0.2);
    ASSERT_TRUE(f.app->template_runs().runs.empty()) << "done at its deadline";
    ASSERT_NE(f.tab("Made.md"), nullptr);
    std::string const filled = f.tab("Made.md")->editor->document.text().to_string();
    EXPECT_TRUE(filled.ends_with("xxx||")) << filled;

    // The answer after the four seconds finds nothing waiting.
    EXPECT_EQ(f.run("a.tasks", "answer"), "answer: sent");
    f.frame();
    EXPECT_EQ(f.tab("Made.md")->editor->document.text().to_string(), filled);
}

TEST(FrontNoteScripts, ATemplateNamespaceIsTheFirstPluginsAndTheOtherIsTold)
{
    Front f(Files { { "Projects/Plan.md", "" } });
    ASSERT_TRUE(f.start("a.tasks", TEMPLATES_SCRIPT, "\"commands\", \"templates\""));
    ASSERT_TRUE(f.start("b.tasks", TEMPLATES_SCRIPT, "\"commands\", \"templates\""));
    EXPECT_EQ(f.said("b.tasks", "tp.tasks"), "tp.tasks is a.tasks's: its templates::add(\"count\") isn't added");
    EXPECT_EQ(f.said("b.tasks", "tp.tasks"), "tp.tasks is a.tasks's: its templates::add(\"later\") isn't added");
    EXPECT_EQ(f.app->plugins().template_spaces.at("tasks").plugin, "a.tasks");
}

} // namespace front_note_app_tests
