// A save cut short by the process being killed leaves the note whole: each of
// many children saves a 1 MB note over and over, at once or through the
// background writer, and is killed at a random moment once its first save has
// landed; the file then holds exactly one of the texts the child saved, and
// never an older one than a save that had landed. Each child is this binary
// started afresh: a bare fork of it copies whatever lock another test's
// leftover thread held at that moment (the allocator's, say), and such a
// child waits on it for ever.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "opened.hpp"
#include "support/child_env.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"

namespace saving_kill_tests {

namespace fs = std::filesystem;
using wendle_test::read_file;

/// The note's body below its first line: a little over 1 MB of numbered lines.
std::string const& body()
{
    static std::string const text = [] {
        std::string out;
        for (int line = 0; out.size() < (1u << 20); ++line)
            out += fmt::format("line {:06} of a note saved over and over\n", line);
        return out;
    }();
    return text;
}

std::string head(std::uint64_t version)
{
    return fmt::format("version {}", version);
}

/// Which saved text the bytes are; none when they are no whole one.
std::optional<std::uint64_t> whole_version(std::string const& bytes)
{
    std::size_t const end = bytes.find('\n');
    if (end == std::string::npos || bytes.compare(end + 1, std::string::npos, body()) != 0)
        return std::nullopt;
    std::string_view const first = std::string_view(bytes).substr(0, end);
    if (!first.starts_with("version "))
        return std::nullopt;
    std::uint64_t version = 0;
    for (char c : first.substr(8)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        version = version * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return head(version) == first ? std::optional(version) : std::nullopt;
}

/// The child's life: open the vault and the note, then save new texts until
/// killed, saying so once the first of them is on the disk: the parent's
/// moments are then spent saving however slow the machine is to start.
[[noreturn]] void save_until_killed(fs::path const& root, bool now, int ready)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    wendle_app::app::WendleApp app { wendle_app::Launch {} };
    wendle_test::unfilled(app);
    app.open_vault(root, std::make_shared<wendle_fs::disk::DiskFs>(root));
    app.open_looking(root / "Big.md", true);
    wendle_app::app::Tab* tab = app.front_tab_mut();
    if (!tab)
        ::_exit(3);
    wendle_core::document::Document& doc = tab->editor->document;
    bool told = false;
    for (std::uint64_t version = 1;; ++version) {
        // A new first line each time, so every save writes the whole note
        // with a text of its own.
        (void)doc.replace_range(0, head(version - 1).size(), head(version));
        (void)app.save_tab(0, now, static_cast<double>(version));
        if (!now)
            app.take_written(static_cast<double>(version));
        if (!told && whole_version(read_file(root / "Big.md")).value_or(0) >= 1) {
            char const go = 'r';
            if (::write(ready, &go, 1) != 1)
                ::_exit(4);
            told = true;
        }
    }
}

// The saving child, when this binary is started by the test below with the
// vault, the kind of save and the pipe to tell on; run any other way it
// does nothing.
TEST(SaveKill, TheSavingChild)
{
    char const* root = std::getenv("WENDLE_SAVE_KILL_ROOT");
    char const* now = std::getenv("WENDLE_SAVE_KILL_NOW");
    char const* ready = std::getenv("WENDLE_SAVE_KILL_READY");
    if (!root || !now || !ready)
        return;
    save_until_killed(root, std::string_view(now) == "1", std::atoi(ready));
}

struct Child {
    pid_t pid = -1;
    int ready = -1;
    fs::path root;
};

/// Starts the saving child on `root`, telling on `ready`; its pid, or -1.
pid_t start_saving(fs::path const& root, bool now, int ready)
{
    wendle_test::CopyEnvironment env({ "WENDLE_SAVE_KILL_ROOT=" + root.string(),
        std::string("WENDLE_SAVE_KILL_NOW=") + (now ? "1" : "0"), "WENDLE_SAVE_KILL_READY=" + std::to_string(ready) });
    std::string const self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SaveKill.TheSavingChild";
    std::vector<char*> argv { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.envp()) != 0)
        return -1;
    return pid;
}

TEST(SaveKill, AKilledSaveLeavesOneWholeTextItSaved)
{
    constexpr int MOMENTS = 100; // per mode
    constexpr int AT_ONCE = 8;
    std::mt19937 rng(98);
    std::uniform_int_distribution<int> moment_ms(0, 250);
    for (bool const now : { true, false }) {
        SCOPED_TRACE(now ? "immediate saves" : "background saves");
        for (int done = 0; done < MOMENTS; done += AT_ONCE) {
            wendle_test::TempDir dir;
            std::vector<Child> children;
            for (int i = 0; i < AT_ONCE && done + i < MOMENTS; ++i) {
                Child child;
                child.root = dir / ("vault" + std::to_string(i));
                (void)dir.write("vault" + std::to_string(i) + "/Big.md", head(0) + "\n" + body());
                int pipe[2];
                ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
                // Only the end the child tells on reaches it.
                int const tell = ::dup(pipe[1]);
                ASSERT_GE(tell, 0);
                ::close(pipe[1]);
                std::fflush(nullptr);
                child.pid = start_saving(child.root, now, tell);
                ::close(tell);
                ASSERT_GT(child.pid, 0);
                child.ready = pipe[0];
                children.push_back(std::move(child));
            }
            for (Child& child : children) {
                pollfd wait_for { child.ready, POLLIN, 0 };
                bool const started = ::poll(&wait_for, 1, 60'000) == 1;
                char got = 0;
                EXPECT_TRUE(started && ::read(child.ready, &got, 1) == 1) << "the child didn't get to its saves";
                ::close(child.ready);
            }
            // Each child dies at its own moment while it saves.
            std::vector<int> moments;
            for (std::size_t i = 0; i < children.size(); ++i)
                moments.push_back(moment_ms(rng));
            auto const start = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < children.size(); ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(moments[i]));
                ::kill(children[i].pid, SIGKILL);
            }
            for (Child const& child : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
                std::optional<std::uint64_t> const version = whole_version(read_file(child.root / "Big.md"));
                ASSERT_TRUE(version) << "a torn note in " << child.root;
                EXPECT_GE(*version, 1u) << "a killed save took back one that had landed, in " << child.root;
            }
        }
    }
}

} // namespace saving_kill_tests
