// The session and workspace files: their text forms, reading rules, and
// writes through the background writer.

#include "wendle_ui/config.hpp"

#include "support/temp_dir.hpp"
#include "wendle_core/later.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <cstdlib>
#include <fstream>
#include <functional>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace config_files_tests {

namespace config = wendle_ui::config;
using config::SavedGroup;
using config::SavedTab;
using config::Session;
using config::WindowPlace;
using config::Workspace;

// Reads the bytes untranslated. A file that cannot be opened gives an empty string, not an error,
// so a missing golden file shows up as a plain mismatch.
std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> lines_of(std::string_view text)
{
    // A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and text
    // without a last newline still gives its last piece.
    std::vector<std::string> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // Without the npos case, end + 1 would wrap round to 0, nothing would be removed and the
        // loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

/// For every cut of `text`, the lines complete before the cut are among the
/// lines that reading the cut text and writing it again gives.
void expect_cuts_keep_complete_lines(std::string const& text, std::function<std::string(std::string_view)> const& again)
{
    // The bound is inclusive, so the whole text is tried as well as the empty one. Cuts fall on
    // bytes, so some split a character such as ë in two.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        auto prefix = std::string_view(text).substr(0, cut);
        auto written = lines_of(again(prefix));
        // Only membership counts, so the rewritten text may hold lines the cut text lacked, such
        // as a header or what became of the torn last line.
        std::set<std::string> const kept(written.begin(), written.end());
        // Whatever follows the last newline is the torn line, and nothing is asked of it. For
        // "a\tb\nc" only "a\tb" must survive; with no newline at all the substring is empty and
        // there is nothing to check.
        auto last_end = prefix.rfind('\n');
        for (auto const& line : lines_of(prefix.substr(0, last_end == std::string_view::npos ? 0 : last_end)))
            ASSERT_TRUE(kept.contains(line)) << "cut at " << cut << " lost \"" << line << "\"";
    }
}

/// Points the configuration folder at a folder of the test's own.
class ConfigHere {
public:
    // The variable belongs to the whole process, so two of these must nest and not overlap. The
    // tests declare it after their TempDir, so the old value is back before the folder goes.
    explicit ConfigHere(std::filesystem::path const& base)
    {
        // The value is copied into a string before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        if (char const* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    }
    ~ConfigHere()
    {
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    // Empty when the variable was not set at all, which the destructor restores with unsetenv; a
    // variable set to "" is kept as a value of its own.
    std::optional<std::string> m_old;
};

/// Counts files renamed into a folder (every atomic replace ends with one).
class Arrivals {
public:
    // Non-blocking, so that take() can read until the queue is empty and return instead of
    // hanging. The folder must already exist, and only renames after this point are seen.
    explicit Arrivals(std::filesystem::path const& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO);
    }
    ~Arrivals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Worth asserting before counting: without a descriptor, take() gives an empty list, which
    // looks the same as nothing having arrived.
    bool works() const { return m_fd >= 0; }

    /// The names that arrived since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> names;
        // The buffer is aligned for the event struct, since records are read in place through a
        // cast. It is far larger than one event with the longest file name, so a read can take at
        // least one.
        alignas(inotify_event) char buffer[4096];
        while (true) {
            auto got = ::read(m_fd, buffer, sizeof buffer);
            // An empty queue ends here too: the non-blocking read then gives -1 with EAGAIN.
            if (got <= 0)
                return names;
            // One read can return several records of different lengths, packed one after the
            // other.
            for (ssize_t at = 0; at < got;) {
                auto const* event = reinterpret_cast<inotify_event const*>(buffer + at);
                // Events about the watched folder itself carry no name and are not arrivals.
                if (event->len > 0)
                    names.emplace_back(event->name);
                // len includes the NUL padding after the name, so this step lands exactly on the
                // next record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

/// Holds the background writer in a job of its own until released.
class WriterHeld {
public:
    // Returns only once the job is running. Saves made after that must queue behind it, which lets
    // a test line up several before any is written.
    WriterHeld()
    {
        wendle_core::later::write("/wendle-test/held", [this] {
            m_started.count_down();
            m_release.wait();
        });
        m_started.wait();
    }
    ~WriterHeld() { release(); }
    // May be called early and again by the destructor. The flag guards the latch, which must not
    // be counted below zero. The wait at the end matters twice: the job uses this object's latches
    // and must be done before they go, and the tests read the saved files as soon as the scope
    // closes.
    void release()
    {
        if (!m_released)
            m_release.count_down();
        m_released = true;
        wendle_core::later::wait();
    }

private:
    // The writer's job counts this one down and the test waits on it; with m_release it is the
    // other way round.
    std::latch m_started { 1 };
    std::latch m_release { 1 };
    bool m_released = false;
};

// Holds the awkward values on purpose: non-ASCII paths, a path with a space, view data with a
// backslash, tab and newline, a group with no tabs, and a window without a position. A field added
// to Session needs a value here, or the golden file and the cut test will not cover it.
Session full_session()
{
    Session s;
    s.vault = "/home/zoë/Notes";
    s.tabs = { "/home/zoë/Notes/old.md", "/home/zoë/Notes/older.md" };
    s.groups = {
        SavedGroup { 1, { SavedTab::file("/home/zoë/Notes/a.md"), SavedTab::view("graph", "back\\slash\ttab\nline") } },
        SavedGroup { std::nullopt, {} },
    };
    s.layout = "split(h,0.5,[0],[1])";
    s.focus = 1;
    s.active = 0;
    s.sidebar_width = 280.5f;
    s.sidebar_visible = true;
    s.panel_width = 340;
    s.sidebar_collapsed = { "Archive", "Journal/2024" };
    s.window = WindowPlace { 1280, 800.5f, std::nullopt, false };
    s.recent_vaults = { "/home/zoë/Notes", "/srv/Team Vault" };
    return s;
}

// Set WENDLE_REBASELINE=1 to write the golden files again after a deliberate change.
TEST(SessionFile, FullSessionMatchesTheGoldenFile)
{
    std::filesystem::path const golden = wendle_test::source_path("tests/wendle_ui/golden/session_full");
    auto text = full_session().to_text();
    if (std::getenv("WENDLE_REBASELINE")) {
        std::ofstream(golden, std::ios::binary) << text;
        WENDLE_CANNOT(Rebaselined);
    }
    // The two checks need each other. A round trip alone would still pass if writer and reader
    // changed their form together; the golden bytes catch that, and the parse shows that the form
    // can be read.
    EXPECT_EQ(text, read_file(golden));
    EXPECT_EQ(Session::parse(text), full_session());
}

TEST(SessionFile, ReadsEachLineByItsRule)
{
    struct Case {
        char const* label;
        std::string text;
        // Applied to a default Session, so an empty function means that the text must leave no
        // trace.
        std::function<void(Session&)> expect;
    };
    auto window = [](float w, float h, std::optional<WindowPlace::Position> at, bool maximized) {
        return std::optional<WindowPlace>(WindowPlace { w, h, at, maximized });
    };
    // Two kinds of key are told apart here. For a single value the last line wins even when it is
    // bad: "focus\t2" followed by "focus\tx" leaves no focus. The keys recent_vault and tab add an
    // entry for each line, in file order. Numbers may carry a plus sign, but blanks around a value
    // are not trimmed.
    std::vector<Case> const cases {
        { "empty", "", [](Session&) {} },
        { "blank lines", "\n\n  \n", [](Session&) {} },
        { "unknown keys and tab-less lines", "colour\tred\nVault\t/x\nprose\n", [](Session&) {} },
        { "visible exactly true", "sidebar_visible\ttrue", [](Session& s) { s.sidebar_visible = true; } },
        { "visible in capitals", "sidebar_visible\tTrue", [](Session&) {} },
        { "visible with a blank", "sidebar_visible\ttrue ", [](Session&) {} },
        { "visible cleared by a bad line", "sidebar_visible\tfalse\nsidebar_visible\tno", [](Session&) {} },
        { "focus with a plus", "focus\t+3", [](Session& s) { s.focus = 3; } },
        { "focus negative", "focus\t-1", [](Session&) {} },
        { "focus fraction", "focus\t1.5", [](Session&) {} },
        { "focus empty", "focus\t", [](Session&) {} },
        { "focus a plus alone", "focus\t+", [](Session&) {} },
        { "focus of 21 digits", "focus\t123456789012345678901", [](Session&) {} },
        { "bad later focus clears", "focus\t2\nfocus\tx", [](Session&) {} },
        { "active", "active\t4", [](Session& s) { s.active = 4; } },
        { "window of four fields", "window\t800\t600\t1\t2", [](Session&) {} },
        { "window of six fields", "window\t800\t600\t1\t2\ttrue\tx", [](Session&) {} },
        { "window width not a number", "window\twide\t600\t1\t2\ttrue", [](Session&) {} },
        { "window without position", "window\t800\t600\t-\t-\tfalse",
            [&](Session& s) { s.window = window(800, 600, std::nullopt, false); } },
        { "window maximised in capitals", "window\t800\t600\t10\t-20.5\tTRUE",
            [&](Session& s) {
                // Only the exact word "true" maximises. Any other fifth field reads as false and
                // the line still counts, whereas a bad width or height drops the whole window. A
                // position needs two finite numbers: with x or y missing, infinite or NaN, the
                // size is kept and the position is dropped.
                s.window = window(800, 600, WindowPlace::Position { 10, -20.5f }, false);
            } },
        { "window maximised", "window\t800\t600\t-\t-\ttrue",
            [&](Session& s) { s.window = window(800, 600, std::nullopt, true); } },
        { "window only x", "window\t800\t600\t10\t-\ttrue",
            [&](Session& s) { s.window = window(800, 600, std::nullopt, true); } },
        { "window width NaN", "window\tnan\t600\t-\t-\tfalse", [](Session&) {} },
        { "window height infinite", "window\t800\tinf\t-\t-\tfalse", [](Session&) {} },
        { "window height zero", "window\t800\t0\t-\t-\tfalse", [](Session&) {} },
        { "window width negative", "window\t-800\t600\t-\t-\tfalse", [](Session&) {} },
        { "window width huge", "window\t1e30\t600\t-\t-\tfalse",
            [&](Session& s) { s.window = window(1e30f, 600, std::nullopt, false); } },
        { "window x infinite", "window\t800\t600\tinf\t5\tfalse",
            [&](Session& s) { s.window = window(800, 600, std::nullopt, false); } },
        { "window y NaN", "window\t800\t600\t5\tnan\tfalse",
            [&](Session& s) { s.window = window(800, 600, std::nullopt, false); } },
        { "widths", "sidebar_width\t+280\npanel_width\t1e3",
            [](Session& s) {
                s.sidebar_width = 280;
                s.panel_width = 1000;
            } },
        { "widths not finite", "sidebar_width\tinf\npanel_width\tNaN", [](Session&) {} },
        { "width untrimmed", "sidebar_width\t 280", [](Session&) {} },
        { "width cleared by a bad line", "panel_width\t300\npanel_width\t", [](Session&) {} },
        { "two vault lines", "vault\t/a\nvault\t/b", [](Session& s) { s.vault = "/b"; } },
        { "two recent vaults", "recent_vault\t/b\nrecent_vault\t/a",
            [](Session& s) {
                s.recent_vaults = { "/b", "/a" };
            } },
        { "value keeps further tabs", "vault\t/a\tb\nlayout\tx\ty",
            [](Session& s) {
                // The value is everything after the first tab, so "vault\t/a\tb" gives the path
                // "/a\tb" and not just "/a".
                s.vault = "/a\tb";
                s.layout = "x\ty";
            } },
        { "older tab lines", "tab\t/a.md\ntab\t\nactive\t0",
            [](Session& s) {
                // An empty tab line still takes a place in the list, so the indexes of tabs after
                // it do not shift.
                s.tabs = { "/a.md", "" };
                s.active = 0;
            } },
        { "bad UTF-8 costs its line only", "vault\t/zo\xc3\nrecent_vault\t/b",
            [](Session& s) { s.recent_vaults = { "/b" }; } },
    };
    for (auto const& c : cases) {
        Session expected;
        c.expect(expected);
        EXPECT_EQ(Session::parse(c.text), expected) << c.label;
        // Each case runs again with CR LF ends, plus one more at the close so that a last line
        // without a newline gets one too. "sidebar_visible\ttrue\r" must still count as exactly
        // "true", so the CR has to go before the value is judged.
        std::string crlf;
        for (char ch : c.text)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(Session::parse(crlf + "\r\n"), expected) << c.label << ", with CR LF line ends";
    }
}

TEST(SavedTabs, TextFormsReadBack)
{
    struct Case {
        char const* text;
        SavedTab tab;
    };
    // A view needs both the "view:" prefix and an "="; otherwise the whole text is a file path, as
    // with "view:abc". The first "=" ends the kind, so "a=b" stays whole as data. Escapes are
    // undone in the data but not in the kind, an unknown escape such as \q gives the bare letter,
    // and a lone backslash at the end is kept.
    Case const cases[] = {
        { "view:graph=back\\\\slash\\ttab\\nline", SavedTab::view("graph", "back\\slash\ttab\nline") },
        { "view:abc", SavedTab::file("view:abc") },
        { "view:", SavedTab::file("view:") },
        { "view", SavedTab::file("view") },
        { "", SavedTab::file("") },
        { "view:k=ends\\", SavedTab::view("k", "ends\\") },
        { "view:k=\\q\\=\\\\t", SavedTab::view("k", "q=\\t") },
        { "view:k\\t=a=b", SavedTab::view("k\\t", "a=b") },
        { "view:=x", SavedTab::view("", "x") },
        { "/notes/a b.md", SavedTab::file("/notes/a b.md") },
    };
    for (auto const& c : cases)
        EXPECT_EQ(SavedTab::parse(c.text), c.tab) << c.text;
    // These mix real tabs and newlines with backslashes followed by t or n. They come back right
    // only if the backslash itself is escaped when written.
    for (auto const& data : { "back\\slash\ttab\nline", "\\", "\\\\t\\n", "\t\n", "plain", "" }) {
        auto tab = SavedTab::view("kind", data);
        EXPECT_EQ(SavedTab::parse(tab.encode()), tab) << tab.encode();
    }
}

TEST(SavedTabs, GroupFieldsSplitAtEveryTab)
{
    struct Case {
        char const* value;
        SavedGroup group;
    };
    // The first field is the active index and the rest are tabs. Empty fields are skipped and the
    // index counts the tabs that remain: in "1\ta.md\t\tb.md\t" index 1 is b.md, though it is the
    // third tab field. An escaped tab inside view data does not split the field.
    Case const cases[] = {
        { "-\t", { std::nullopt, {} } },
        // An index past the tabs names none of them.
        { "0\t", { std::nullopt, {} } },
        { "1", { std::nullopt, {} } },
        { "", { std::nullopt, {} } },
        { "+0\ta.md", { 0, { SavedTab::file("a.md") } } },
        { "2\ta.md\tb.md", { std::nullopt, { SavedTab::file("a.md"), SavedTab::file("b.md") } } },
        { "x\ta.md", { std::nullopt, { SavedTab::file("a.md") } } },
        { "1\ta.md\t\tb.md\t", { 1, { SavedTab::file("a.md"), SavedTab::file("b.md") } } },
        { "0\tview:k=a\\tb", { 0, { SavedTab::view("k", "a\tb") } } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(config::parse_group(c.value), c.group) << c.value;
    // A group with no tabs keeps its line, so the group numbers used by the layout and the focus
    // still fit after reading.
    EXPECT_EQ(config::group_line({ std::nullopt, {} }), "group\t-\t\n");
    EXPECT_EQ(
        config::group_line({ 0, { SavedTab::file("a"), SavedTab::view("k", "\n") } }), "group\t0\ta\tview:k=\\n\n");

    // Files no field can hold are left out, the active index following its
    // tab, so the line never reads back as other tabs.
    struct Written {
        SavedGroup group;
        std::string_view line;
    };
    // In the first case a\tb.md is left out, so active index 2 becomes 1 and still names d.md. In
    // the other two the active tab is itself left out, which gives "-". A CR inside a name is
    // kept, but a name ending in CR is left out, since a CR at the end of a line is read as part
    // of the line end.
    Written const written[] = {
        { { 2, { SavedTab::file("a\tb.md"), SavedTab::file("c.md"), SavedTab::file("d.md") } },
            "group\t1\tc.md\td.md\n" },
        { { 0, { SavedTab::file("a\nb.md"), SavedTab::file("c\rd.md") } }, "group\t-\tc\rd.md\n" },
        { { 1, { SavedTab::file(""), SavedTab::file("c.md\r"), SavedTab::view("k", "\t") } },
            "group\t-\tview:k=\\t\n" },
    };
    for (auto const& c : written) {
        EXPECT_EQ(config::group_line(c.group), c.line);
        // Takes off the six characters of "group\t" and the final newline, seven in all, because
        // parse_group expects the value alone.
        std::string_view const value = c.line.substr(6, c.line.size() - 7);
        EXPECT_EQ(config::group_line(config::parse_group(value)), c.line) << "reads back as written";
    }
}

TEST(SessionFile, EveryCutKeepsTheLinesBeforeIt)
{
    expect_cuts_keep_complete_lines(
        full_session().to_text(), [](std::string_view text) { return Session::parse(text).to_text(); });
}

TEST(SessionFile, SavesThroughTheWriterAndReadsBackWhatWasSaved)
{
    wendle_test::TempDir base;
    // Must come before the first load or save, so that neither touches the user's real
    // configuration.
    ConfigHere here(base.path());
    auto const folder = base / "wendle";
    EXPECT_EQ(config::load(), Session {}) << "no file yet";

    // Made by hand here because the inotify watch can only be put on a folder that exists.
    std::filesystem::create_directories(folder);
    Arrivals arrivals(folder);
    ASSERT_TRUE(arrivals.works());
    Session first;
    first.vault = "/first";
    auto second = full_session();
    {
        // Both saves are queued while the writer is busy, so the second replaces the first.
        // Without the hold, the writer could finish the first before the second came, and two
        // arrivals would be counted.
        WriterHeld held;
        config::save(first);
        config::save(second);
    }
    EXPECT_EQ(arrivals.take(), std::vector<std::string> { "session" }) << "only the second save is written";
    EXPECT_EQ(read_file(folder / "session"), second.to_text());

    config::save(first);
    EXPECT_EQ(config::load(), first) << "load waits for the writer";

    auto const kept = read_file(folder / "session");
    // A folder standing at the temporary file's name makes the write fail before the rename, so
    // the old session is never touched.
    std::filesystem::create_directory(folder / ".session.wendle-tmp");
    config::save(second);
    EXPECT_EQ(config::load(), first) << "a failing write leaves the old file";
    EXPECT_EQ(read_file(folder / "session"), kept);
}

TEST(SessionFile, RestartBringsBackTheWindowAndSidebar)
{
    wendle_test::TempDir base;
    ConfigHere here(base.path());
    // What the application saves after the user moved and resized the
    // window and collapsed two folders, then quits.
    Session before;
    before.vault = "/home/zoë/Notes";
    before.sidebar_width = 244;
    before.sidebar_visible = true;
    before.panel_width = 360;
    before.sidebar_collapsed = { "Archive", "Projects/Old" };
    // Sets a position, which full_session() leaves out, so both forms of the window line make the
    // trip through a real file.
    before.window = WindowPlace { 1111.5f, 777, WindowPlace::Position { 42, 64 }, false };
    before.recent_vaults = { "/home/zoë/Notes", "/srv/Team" };
    config::save(before);
    EXPECT_EQ(config::load(), before);

    std::filesystem::remove_all(base / "wendle");
    // With one field changed, the expected session differs from the one saved before, so an old
    // copy could not pass for the new save.
    before.sidebar_visible = false;
    config::save(before);
    EXPECT_EQ(config::load(), before) << "the next save makes the deleted folder again";
}

// Only a name for turning places into text and back; the tests that use it never open this folder.
std::filesystem::path const ROOT = "/v";

/// A workspace of the vault at `root` with a tab outside it, last in the
/// first group.
Workspace full_workspace(std::filesystem::path const& root = ROOT)
{
    auto in_vault = [&](char const* place) { return SavedTab::file((root / place).string()); };
    Workspace w;
    w.groups = {
        { 0,
            { in_vault("Daily/2024-05-01.md"), in_vault("Projekte/Übersicht.md"),
                SavedTab::file("/elsewhere/outside.md") } },
        { std::nullopt, { SavedTab::view("board", "canvas\ttext") } },
        { 2, { in_vault("a.md"), SavedTab::view("graph", ""), in_vault("b.md") } },
    };
    w.layout = "split(v,0.4,[0],split(h,0.5,[1],[2]))";
    w.focus = 2;
    return w;
}

TEST(WorkspaceFile, FullWorkspaceMatchesTheGoldenFile)
{
    std::filesystem::path const golden = wendle_test::source_path("tests/wendle_ui/golden/workspace_full");
    auto text = full_workspace().to_text(ROOT);
    if (std::getenv("WENDLE_REBASELINE")) {
        std::ofstream(golden, std::ios::binary) << text;
        WENDLE_CANNOT(Rebaselined);
    }
    EXPECT_EQ(text, read_file(golden));
    EXPECT_EQ(config::WORKSPACE_HEADER.size(), 83u);
    EXPECT_EQ(config::WORKSPACE_GITIGNORE.size(), 86u);
    EXPECT_EQ(config::WORKSPACE_GITIGNORE,
        "# The tabs wendle had open: they change as you work, so git leaves them be.\nworkspace\n");

    // The outside tab is in the written text but is dropped on reading. Being last in its group,
    // it moves no other tab, so the active index 0 stays as it was.
    auto outside_dropped = full_workspace();
    outside_dropped.groups[0].tabs.pop_back();
    EXPECT_EQ(Workspace::parse(text, ROOT), outside_dropped) << "the tab outside the vault is not restored";
}

TEST(WorkspaceFile, ReadingDropsPlacesOutsideTheVault)
{
    std::string const header(config::WORKSPACE_HEADER);
    struct Case {
        char const* label;
        std::string text;
        std::vector<SavedGroup> groups;
    };
    auto file = [](char const* path) { return SavedTab::file(path); };
    // Any ".." part drops a place, even "a/../b.md", which would end up inside the vault. A
    // leading "./" drops it too, while a "." further in is kept as written. The active index moves
    // down by the dropped tabs before it: in "2\ta.md\t../x.md\tc.md" it becomes 1. It is followed
    // by position and not by comparing paths, or x//a.md and x/a.md could be mixed up.
    std::vector<Case> const cases {
        { "header only", header, {} },
        { "absolute and parent places dropped, views kept", "group\t1\t/etc/passwd\t../up.md\tview:k=d\ta.md",
            { { std::nullopt, { SavedTab::view("k", "d"), file("/v/a.md") } } } },
        { "active follows its tab", "group\t2\ta.md\t../x.md\tc.md", { { 1, { file("/v/a.md"), file("/v/c.md") } } } },
        { "active one past the end", "group\t2\ta.md\tb.md",
            { { std::nullopt, { file("/v/a.md"), file("/v/b.md") } } } },
        { "active view found again", "group\t1\t/x.md\tview:k=d", { { 0, { SavedTab::view("k", "d") } } } },
        { "dot and dot-dot parts", "group\t-\t./a.md\ta/../b.md\tsub/..\t..\ta/./c.md\t.hidden/d.md\tsub/e.md",
            { { std::nullopt, { file("/v/a/./c.md"), file("/v/.hidden/d.md"), file("/v/sub/e.md") } } } },
        { "active follows its place, not its file", "group\t2\tx//a.md\t/abs\tx/a.md",
            { { 1, { file("/v/x//a.md"), file("/v/x/a.md") } } } },
        { "one file in two tabs, the second active", "group\t1\ta.md\ta.md",
            { { 1, { file("/v/a.md"), file("/v/a.md") } } } },
        { "tab and active lines ignored", "tab\ta.md\nactive\t0\nvault\t/v", {} },
    };
    for (auto const& c : cases) {
        auto workspace = Workspace::parse(header + c.text + "\n", ROOT);
        EXPECT_EQ(workspace.groups, c.groups) << c.label;
        EXPECT_EQ(workspace.layout, std::nullopt) << c.label;
        EXPECT_EQ(workspace.focus, std::nullopt) << c.label;
    }
    auto read = Workspace::parse("layout\tL1\nfocus\t3\nlayout\tL2\r\nfocus\tx\n", ROOT);
    EXPECT_EQ(read.layout, "L2");
    EXPECT_EQ(read.focus, std::nullopt) << "a bad later focus clears an earlier one";
}

TEST(WorkspaceFile, OnlyPathsUnderTheRootBecomeRelative)
{
    Workspace w;
    // "/v2/a.md" begins with the letters of the root but lies in another folder, so the match must
    // be by whole path parts. Paths outside the root and relative ones are written unchanged, and
    // those inside lose doubled slashes and "." parts.
    w.groups = { { 0,
        { SavedTab::file("/v2/a.md"), SavedTab::file("/v/b.md"), SavedTab::file("/v//c/./d.md"),
            SavedTab::file("/other/e.md"), SavedTab::file("rel.md") } } };
    // The root is given with a trailing slash here, which must make no difference.
    EXPECT_EQ(w.to_text("/v/"),
        std::string(config::WORKSPACE_HEADER) + "group\t0\t/v2/a.md\tb.md\tc/d.md\t/other/e.md\trel.md\n");
}

// A synced vault's ids of the file tabs' items: lines of their own, which
// an older reader passes by, places inside the vault and plain ids only.
TEST(WorkspaceFile, PageIdsAreLinesOfTheirOwn)
{
    std::string const header(config::WORKSPACE_HEADER);
    Workspace w;
    w.groups = { { 0, { SavedTab::file("/v/a.md"), SavedTab::file("/v/Archive/b.md") } } };
    // The last two entries are not written: one place lies outside the vault, and the id "n/4"
    // contains a slash. The others come out in byte order, so "Archive/b.md" stands before "a.md".
    w.pages = { { "/v/a.md", "n-1" }, { "/v/Archive/b.md", "N_2" }, { "/elsewhere/c.md", "n3" }, { "/v/d.md", "n/4" } };
    std::string const text = w.to_text(ROOT);
    EXPECT_EQ(text, header + "group\t0\ta.md\tArchive/b.md\npage\tArchive/b.md\tN_2\npage\ta.md\tn-1\n");
    Workspace back = Workspace::parse(text, ROOT);
    EXPECT_EQ(back.groups, w.groups);
    EXPECT_EQ(back.pages, (std::map<std::string, std::string> { { "/v/a.md", "n-1" }, { "/v/Archive/b.md", "N_2" } }));
    // Places written in their plain form come in that form's order: read
    // and written again, the file is the same.
    Workspace folded;
    // As raw keys these sort b, c, a, because "." and "/" come before letters. The lines must be
    // sorted by the folded place instead, giving a, b, c; otherwise reading and saving again would
    // reorder the file and count as a change.
    folded.pages = { { "/v/./b.md", "n1" }, { "/v//c.md", "n2" }, { "/v/a.md", "n3" } };
    std::string const once = folded.to_text(ROOT);
    EXPECT_EQ(once, header + "page\ta.md\tn3\npage\tb.md\tn1\npage\tc.md\tn2\n");
    EXPECT_EQ(Workspace::parse(once, ROOT).to_text(ROOT), once);

    struct Case {
        char const* label;
        char const* line;
    };
    for (Case const& c :
        { Case { "a parent place", "page\t../x.md\tn1" }, Case { "an absolute place", "page\t/etc/x\tn1" },
            Case { "an id that could name a path", "page\ta.md\tn/1" }, Case { "no id", "page\ta.md\t" },
            Case { "no place", "page\tn1" }, Case { "an empty place", "page\t\tn1" } }) {
        Workspace const read = Workspace::parse(header + c.line + "\n", ROOT);
        EXPECT_TRUE(read.pages.empty()) << c.label;
    }
}

TEST(WorkspaceFile, EveryCutKeepsTheLinesBeforeIt)
{
    // Without the tab outside the vault, whose line reading changes on purpose.
    auto workspace = full_workspace();
    // Reading drops that tab, so its group line would come back shorter and the check for complete
    // lines would fail.
    workspace.groups[0].tabs.pop_back();
    expect_cuts_keep_complete_lines(
        workspace.to_text(ROOT), [](std::string_view text) { return Workspace::parse(text, ROOT).to_text(ROOT); });
}

/// A vault's storage of either kind, with a count of the files written into
/// its metadata folder.
struct Vault {
    // Declared first and so destroyed last, after the storage and the watch that use the folder.
    wendle_test::TempDir dir;
    std::shared_ptr<wendle_fs::Fs> fs;
    // Set only for the disk kind; writes() tells the two kinds apart by it.
    std::unique_ptr<Arrivals> arrivals;
    // Shared with the fault hook, which keeps its own reference and so does not depend on this
    // struct staying alive or in place.
    std::shared_ptr<int> mem_writes = std::make_shared<int>(0);

    explicit Vault(bool on_disk)
    {
        if (on_disk) {
            // The folder is made first because the watch needs it; the memory storage starts out
            // with no files.
            std::filesystem::create_directories(dir / ".wendle");
            arrivals = std::make_unique<Arrivals>(dir / ".wendle");
            fs = std::make_shared<wendle_fs::disk::DiskFs>(dir.path());
            return;
        }
        auto mem = std::shared_ptr<wendle_fs::mem::MemFs>(wendle_fs::mem::MemFs::holding(dir.path(), {}));
        mem->set_fault_hook_for_testing([count = mem_writes](std::string_view operation) {
            if (operation == "write")
                ++*count;
        });
        fs = mem;
    }

    /// Files written since the last call.
    int writes()
    {
        // Both ways of counting empty themselves when read, so a call also serves to discard what
        // came before. On disk a write shows as one rename into the folder, in memory as one
        // "write" operation.
        if (arrivals)
            return static_cast<int>(arrivals->take().size());
        return std::exchange(*mem_writes, 0);
    }

    // The path must be a valid VPath, since the parse result is used unchecked. Any failed read
    // gives nullopt, which is how the tests see that a file is missing.
    std::optional<std::string> read(std::string_view path) const
    {
        auto bytes = fs->read(*wendle_fs::VPath::parse(path));
        if (!bytes)
            return std::nullopt;
        return *bytes;
    }

    std::optional<wendle_fs::Time> modified(std::string_view path) const
    {
        auto facts = fs->metadata(*wendle_fs::VPath::parse(path));
        return facts ? facts->modified : std::nullopt;
    }
};

TEST(WorkspaceFile, WritesOnlyChangesAndNeverAUsersGitignore)
{
    for (bool on_disk : { false, true }) {
        SCOPED_TRACE(on_disk ? "disk" : "memory");
        Vault vault(on_disk);
        // Taken from the storage itself, so the tabs' paths lie under the very root that saving
        // and loading work with.
        auto const root = vault.fs->root();
        Workspace first;
        first.focus = 0;
        auto const second = full_workspace(root);
        auto inside = second;
        inside.groups[0].tabs.pop_back();
        {
            WriterHeld held;
            config::save_workspace_in(vault.fs, first);
            config::save_workspace_in(vault.fs, second);
        }
        EXPECT_EQ(vault.writes(), 2) << "only the second save, and the .gitignore";
        EXPECT_EQ(vault.read(".wendle/workspace"), second.to_text(root));
        EXPECT_EQ(vault.read(".wendle/.gitignore"), std::string(config::WORKSPACE_GITIGNORE));
        EXPECT_EQ(config::load_workspace_in(vault.fs), inside)
            << "load waits for the writer; the tab outside the vault stays behind";

        auto const when = vault.modified(".wendle/workspace");
        // Removing the file shows that .gitignore is only looked after when the workspace itself
        // is written: saving the same content again must leave it missing.
        ASSERT_TRUE(vault.fs->remove(*wendle_fs::VPath::parse(".wendle/.gitignore")));
        config::save_workspace_in(vault.fs, second);
        // Saving only queues the work, so the count and the files mean nothing until the writer is
        // done.
        wendle_core::later::wait();
        EXPECT_EQ(vault.writes(), 0) << "an unchanged workspace is not written";
        EXPECT_EQ(vault.modified(".wendle/workspace"), when);
        EXPECT_EQ(vault.read(".wendle/.gitignore"), std::nullopt) << "nor is a deleted .gitignore brought back";

        config::save_workspace_in(vault.fs, first);
        wendle_core::later::wait();
        // Changed content is written, and the missing .gitignore comes back along with it.
        EXPECT_EQ(vault.writes(), 2);
        EXPECT_EQ(vault.read(".wendle/.gitignore"), std::string(config::WORKSPACE_GITIGNORE));

        ASSERT_TRUE(vault.fs->write(*wendle_fs::VPath::parse(".wendle/.gitignore"), "mine\n"));
        // Throws away the count of the test's own write just above, so the next count covers the
        // save alone.
        vault.writes();
        config::save_workspace_in(vault.fs, inside);
        wendle_core::later::wait();
        EXPECT_EQ(vault.writes(), 1);
        EXPECT_EQ(vault.read(".wendle/.gitignore"), "mine\n");
        EXPECT_EQ(config::load_workspace_in(vault.fs), inside);
    }
}

TEST(WorkspaceFile, MissingFileGivesNoneAndAFailingWriteKeepsTheOldOne)
{
    Vault vault(true);
    // A missing workspace gives nullopt, unlike the session, where load() gives a default one.
    EXPECT_EQ(config::load_workspace_in(vault.fs), std::nullopt);
    auto const workspace = full_workspace(vault.fs->root());
    config::save_workspace_in(vault.fs, workspace);
    // The later checks compare with what was loaded, not with what was saved, because loading has
    // already dropped the tab outside the vault. The load also waits for the save.
    auto const old = config::load_workspace_in(vault.fs);
    ASSERT_TRUE(old);
    auto const bytes = vault.read(".wendle/workspace");

    std::filesystem::create_directory(vault.dir / ".wendle/.workspace.wendle-tmp");
    Workspace changed;
    changed.layout = "other";
    config::save_workspace_in(vault.fs, changed);
    EXPECT_EQ(config::load_workspace_in(vault.fs), old);
    EXPECT_EQ(vault.read(".wendle/workspace"), bytes);

    // Clears the way again, so that the damaged file can be written.
    std::filesystem::remove(vault.dir / ".wendle/.workspace.wendle-tmp");
    // The added line stops after the first byte of a two-byte character and has no newline, like a
    // file cut short. If it were accepted, a fourth group would appear.
    auto const damaged = *bytes + "group\t0\tcut in a characte\xc3";
    ASSERT_TRUE(vault.fs->write(*wendle_fs::VPath::parse(".wendle/workspace"), damaged));
    EXPECT_EQ(config::load_workspace_in(vault.fs), old) << "only the damaged line is lost";
}

} // namespace config_files_tests
