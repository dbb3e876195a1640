// Handing things to the desktop: which texts are addresses, which files run
// code, titles made into file names, the programs started for opening and
// revealing (stubs on the search path record what they were given), and the
// clipboard read for scripts through the window's thread.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app/system.hpp"

namespace system_tests {

using namespace wendle_app::app;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wendle_script::Answer;

TEST(IsUrl, Cases)
{
    struct Case {
        char const* text;
        bool url;
    };
    Case const cases[] = {
        { "ab:c", true },
        { "x-y.z+w:q", true },
        { "MAILTO:a@b", true },
        { "https://example.com/a b", true },
        { "a:b", false },
        { "C:\\notes", false },
        { "ab:", false },
        { "1a:b", false },
        { "-ab:c", false },
        { "a_b:c", false },
        { "plain", false },
        { "", false },
        { ":ab", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_url(c.text), c.url) << c.text;
}

TEST(RunsCode, ByNameOrByExecuteBits)
{
    wendle_test::TempDir dir;
    auto const make = [&](std::string const& name, mode_t mode) {
        fs::path const path = dir.write(name, "x");
        ::chmod(path.c_str(), mode);
        return path;
    };
    fs::create_directories(dir / "tool.d");
    fs::create_directories(dir / "run.sh");
    ::chmod((dir / "tool.d").c_str(), 0755);

    struct Case {
        fs::path path;
        bool runs;
    };
    Case const cases[] = {
        { make("A.PY", 0644), true }, { make("setup.AppImage", 0644), true }, { make("x.desktop", 0644), true },
        { make("notes.md", 0644), false }, { make(".sh", 0644), false }, // its only dot is its first character
        { make("script", 0755), true }, { make("group-only", 0610), true },
        { make(std::string("long.") + std::string(16, 's'), 0644), false }, { dir / "missing.txt", false },
        { dir / "tool.d", false }, // a folder, even with execute bits
        { dir / "run.sh", true }, // by its name alone
    };
    for (auto const& c : cases)
        EXPECT_EQ(runs_code(c.path), c.runs) << c.path;

    // The same dotted name turns code once it may be executed, through a link.
    fs::path const dotted = make(".sh", 0644);
    ::chmod(dotted.c_str(), 0744);
    EXPECT_TRUE(runs_code(dotted));
    fs::create_symlink(dotted, dir / "link");
    EXPECT_TRUE(runs_code(dir / "link"));
}

TEST(Sanitize, Cases)
{
    std::string const letters(300, 'a');
    std::string const split_e = std::string(199, 'a') + "é";
    struct Case {
        std::string title;
        std::string name;
    };
    Case const cases[] = {
        { "  ..a:b/c?d  ", "abcd" },
        { "Plan \"#*<>[]\\^| v2", "Plan  v2" },
        { letters, std::string(200, 'a') },
        { split_e, std::string(199, 'a') },
        { "...", "" },
        { ":/?", "" },
        { "tab\there\x7f and \xc2\x85\xc2\x9f end", "tabhere and  end" },
        { "\xe3\x80\x80 wide space \xe3\x80\x80", "wide space" },
        { "Ünïcödé ✓", "Ünïcödé ✓" },
        { std::string(199, 'a') + " b", std::string(199, 'a') },
    };
    for (auto const& c : cases)
        EXPECT_EQ(sanitize(c.title), c.name) << c.title;

    struct Link {
        char const* target;
        char const* path;
    };
    Link const links[] = {
        { "a//b/../c", "a/b/c" },
        { "../../etc/x", "etc/x" },
        { "notes/Plan?", "notes/Plan" },
        { "/abs", "abs" },
        { "a/", "a/" },
    };
    for (auto const& l : links)
        EXPECT_EQ(sanitized_link_path(l.target), l.path) << l.target;
}

// A folder of stub programs put first on the search path; each writes its
// arguments, one per line, into a file of its own name and a counter.
class Stubs {
public:
    Stubs()
    {
        m_old_path = std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
        char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus)
            m_old_bus = bus;
        // Only the stubs: the system's own programs must not run.
        setenv("PATH", m_dir.path().c_str(), 1);
        stub("xdg-open", "");
        // Without a session bus the real program fails; so does this one.
        stub("dbus-send", "[ -n \"$DBUS_SESSION_BUS_ADDRESS\" ] || exit 1\n");
    }
    ~Stubs()
    {
        if (m_old_path)
            setenv("PATH", m_old_path->c_str(), 1);
        if (m_old_bus)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_old_bus->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    Stubs(Stubs const&) = delete;
    Stubs& operator=(Stubs const&) = delete;

    void stub(std::string const& name, std::string const& after)
    {
        fs::path const script = m_dir.write(name,
            "#!/bin/sh\nout=\"" + (m_dir / "calls").string() + "\"\nprintf '%s\\n' \"" + name
                + "\" \"$#\" \"$@\" >> \"$out\"\n" + after);
        ::chmod(script.c_str(), 0755);
    }
    void remove(std::string const& name) { fs::remove(m_dir / name); }

    /// The calls so far: each the program's name and its arguments.
    std::vector<std::vector<std::string>> calls() const
    {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(m_dir / "calls");
        std::string name;
        while (std::getline(in, name)) {
            std::string count;
            std::getline(in, count);
            std::vector<std::string> call { name };
            if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
                break;
            for (int i = 0; i < std::stoi(count); ++i) {
                std::string arg;
                std::getline(in, arg);
                call.push_back(arg);
            }
            out.push_back(std::move(call));
        }
        return out;
    }

    /// Waits (bounded) until `count` calls were recorded.
    std::vector<std::vector<std::string>> wait_for(std::size_t count) const
    {
        (void)wendle_test::eventually([&] { return calls().size() >= count; });
        return calls();
    }

private:
    wendle_test::TempDir m_dir;
    std::optional<std::string> m_old_path;
    std::optional<std::string> m_old_bus;
};

using Calls = std::vector<std::vector<std::string>>;

TEST(Launcher, OpensAndRevealsWithoutAShell)
{
    Stubs stubs;
    open_url("https://x y");
    EXPECT_EQ(stubs.wait_for(1), (Calls { { "xdg-open", "https://x y" } })) << "one argument, nothing split";
    std::uint64_t const started = launch::started();
    open_url("plain");
    open_url("$(touch /tmp/never)");
    EXPECT_EQ(launch::started(), started) << "no address, no program";

    open_path("/tmp/a b;c");
    stubs.wait_for(2); // programs started together may record in either order
    open_path("-rf");
    EXPECT_EQ(stubs.wait_for(3),
        (Calls { { "xdg-open", "https://x y" }, { "xdg-open", "/tmp/a b;c" }, { "xdg-open", "./-rf" } }));
}

TEST(Launcher, RevealAsksTheFileManagerElseOpensTheFolder)
{
    Stubs stubs;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere", 1);
    reveal("/home/u/My notes/#1 plan.md");
    Calls const asked = stubs.wait_for(1);
    ASSERT_EQ(asked.size(), 1u);
    std::vector<std::string> const expected { "dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
        "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1.ShowItems", "array:string:file:///home/u/My%20notes/%231%20plan.md", "string:" };
    EXPECT_EQ(asked[0], expected);

    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    reveal("/home/u/My notes/a,b.md");
    Calls const calls = stubs.wait_for(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1][8], "array:string:file:///home/u/My%20notes/a%2Cb.md") << "a comma would split dbus-send's list";
    EXPECT_EQ(calls[2], (std::vector<std::string> { "xdg-open", "/home/u/My notes" }));

    // No dbus-send at all: the folder opens; no xdg-open either: nothing, quietly.
    stubs.remove("dbus-send");
    reveal("/srv/x.md");
    EXPECT_EQ(stubs.wait_for(4).back(), (std::vector<std::string> { "xdg-open", "/srv" }));
    stubs.remove("xdg-open");
    std::uint64_t const before = launch::started();
    open_url("https://gone");
    reveal("/srv/y.md");
    EXPECT_FALSE(launch::start({ "no-such-program-anywhere" }));
    EXPECT_EQ(launch::started(), before) << "nothing there to start";
    EXPECT_EQ(stubs.calls().size(), 4u);
}

// The opener's children of this process that have exited but were never
// waited for. Only the stub's: a helper another test of this process left
// (a formula renderer that found nothing to run) isn't the launcher's.
int zombies()
{
    std::string const command
        = "ps --ppid " + std::to_string(::getpid()) + " -o stat=,comm= | grep -c '^Z.* xdg-open$' || true";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[32] = {};
    std::string out;
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    ::pclose(pipe);
    return out.empty() ? 0 : std::stoi(out);
}

TEST(Launcher, LeavesNoZombies)
{
    {
        Stubs stubs;
        for (int i = 0; i < 100; ++i)
            open_url("https://example.com/" + std::to_string(i));
        ASSERT_EQ(stubs.wait_for(100).size(), 100u);
    }
    int left = -1;
    (void)wendle_test::eventually([&] { return (left = zombies()) == 0; });
    EXPECT_EQ(left, 0);

    // The exit status reaches whoever asked for it.
    std::promise<int> status;
    ASSERT_TRUE(launch::start({ "/bin/sh", "-c", "exit 3" }, [&](int code) { status.set_value(code); }));
    auto told = status.get_future();
    ASSERT_EQ(told.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(told.get(), 3);
}

TEST(Clipboard, AnswersForScripts)
{
    struct Case {
        ClipboardText read;
        Answer answer;
    };
    Case const cases[] = {
        { std::string("copied"), Answer::value("copied") },
        { ClipboardError { ClipboardFault::NoContent, "it holds no text" }, Answer::done() },
        { ClipboardError { ClipboardFault::NotSupported, "no window" },
            Answer::failed("the clipboard can't be read: no window") },
        { ClipboardError { ClipboardFault::Other, "busy" }, Answer::failed("the clipboard can't be read: busy") },
    };
    for (auto const& c : cases)
        EXPECT_EQ(clipboard_answer(c.read), c.answer);
}

TEST(Clipboard, AWorkerReadsThroughTheWindowsThreadOrGivesUp)
{
    ClipboardDesk desk;
    int woken = 0;
    desk.on_question([&] { ++woken; });
    EXPECT_FALSE(desk.serve([] { return ClipboardText { std::string("x") }; })) << "nobody asked";

    std::thread::id const window = std::this_thread::get_id();
    std::optional<std::thread::id> read_on;
    std::optional<ClipboardText> answer;
    std::thread worker([&] { answer = desk.ask(std::chrono::steady_clock::now() + 10s); });
    // The window's frames come round until the question is there.
    bool served = false;
    (void)wendle_test::eventually([&] {
        return served = desk.serve([&] {
            read_on = std::this_thread::get_id();
            return ClipboardText { std::string("from the window") };
        });
    });
    worker.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(read_on, window);
    EXPECT_EQ(answer, ClipboardText { std::string("from the window") });
    EXPECT_EQ(woken, 1);

    // Nobody serves: the worker gives up at its deadline, and a later frame
    // finds nothing left waiting.
    auto const started = std::chrono::steady_clock::now();
    ClipboardText const late = desk.ask(started + 50ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
    ASSERT_TRUE(std::holds_alternative<ClipboardError>(late));
    EXPECT_EQ(clipboard_answer(late), Answer::failed("the clipboard can't be read: the window didn't answer in time"));
    EXPECT_FALSE(desk.serve([] { return ClipboardText { std::string("x") }; }));
}

} // namespace system_tests
