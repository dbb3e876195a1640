// A computer killed (SIGKILL) while it sends 50 new notes and then edits
// them: this test binary started again as the writing computer, killed
// after a random number of its writes returned, then the vault opened again
// here and flushed. The server must hold every note whose write had
// returned, each once, with the text its last returned write gave it (or
// the one in flight at the kill): never an edit twice. The seed of each run
// is printed; WENDLE_KILL_SEED repeats one.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scripted_vault.hpp"
#include "support/child_env.hpp"
#include "support/remote_server/service.hpp"
#include "support/temp_dir.hpp"

namespace kill_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
namespace client = wendle_remote::client;
using wendle_fs::path::VPath;

constexpr int NOTES = 50;
// After the notes are made, each write adds a line to one of the first ten.
constexpr int EDITS = 50;
constexpr int WRITES = NOTES + EDITS;

std::string note_name(int i)
{
    return fmt::format("note {:02}.md", i);
}
std::string note_text(int i)
{
    return fmt::format("# Note {}\n\nWritten before the kill, {} times over: {}\n", i, i, std::string(i, 'x'));
}
// Write `w` (0 to WRITES - 1): the note it writes and the text it leaves.
int note_of(int w)
{
    return w < NOTES ? w : (w - NOTES) % 10;
}
std::string text_after(int w)
{
    int const note = note_of(w);
    std::string text = note_text(note);
    for (int e = NOTES + note; e <= w; e += 10)
        text += fmt::format("Edit {} while it was sent.\n", e);
    return text;
}

std::shared_ptr<client::Client> signed_in(std::string const& address, std::string const& device)
{
    auto c = std::make_shared<client::Client>(address, std::make_shared<wendle_test::QuietKeep>());
    EXPECT_TRUE(c->sign_in("ann", "pw", { device, device }));
    return c;
}

// The writing computer, when this binary is started by the test below: it
// writes the notes one by one into the vault open with its threads
// running, telling each write that returned, then waits to be killed. Run
// any other way it does nothing.
TEST(KilledWhilePushing, TheWritingComputer)
{
    char const* record = std::getenv("WENDLE_KILL_RECORD");
    char const* address = std::getenv("WENDLE_KILL_SERVER");
    if (!record || !address)
        return;
    auto opened = RemoteFs::open(record, signed_in(address, "killed"));
    ASSERT_TRUE(opened);
    for (int i = 0; i < WRITES; ++i) {
        ASSERT_TRUE((*opened)->write(*VPath::parse(note_name(note_of(i))), text_after(i)));
        std::printf("wrote %d\n", i);
        std::fflush(stdout);
    }
    char any;
    while (::read(STDIN_FILENO, &any, 1) > 0) { }
}

struct Child {
    pid_t pid = 0;
    FILE* out = nullptr;
};

Child start_writing(fs::path const& record, std::string const& address)
{
    int pipe_out[2];
    int pipe_in[2];
    if (::pipe(pipe_out) != 0 || ::pipe(pipe_in) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_out[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_in[1]);
    wendle_test::CopyEnvironment env({ "WENDLE_KILL_RECORD=" + record.string(), "WENDLE_KILL_SERVER=" + address });
    std::string const self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KilledWhilePushing.TheWritingComputer";
    std::vector<char*> argv { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    Child child;
    if (posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv.data(), env.envp()) != 0)
        child.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_out[1]);
    ::close(pipe_in[0]);
    // The child's stdin stays open (and the child waiting) until it is killed.
    child.out = ::fdopen(pipe_out[0], "r");
    return child;
}

TEST(KilledWhilePushing, EveryNoteWrittenReachesTheServerOnce)
{
    wendle_test::RemoteService service;
    service.add_person("ann", "pw");
    std::vector<uint32_t> seeds;
    if (char const* fixed = std::getenv("WENDLE_KILL_SEED")) {
        seeds.push_back(static_cast<uint32_t>(std::stoul(fixed)));
    } else {
        std::random_device random;
        for (int run = 0; run < 10; ++run)
            seeds.push_back(random());
    }
    for (uint32_t const seed : seeds) {
        SCOPED_TRACE(fmt::format("WENDLE_KILL_SEED={}", seed));
        std::printf("kill run with WENDLE_KILL_SEED=%u\n", seed);
        std::mt19937 random(seed);
        // Killed after 0 to 100 writes returned, and some of the child's own
        // output lines later (its push thread running meanwhile).
        int const kill_after = static_cast<int>(random() % (WRITES + 1));
        std::string const vault = service.add_vault(fmt::format("Team {}", seed), "", "editor");
        wendle_test::TempDir dir;
        fs::path const record = dir.path() / "h" / vault / "Team.wremote";
        ASSERT_TRUE((Remote { service.address(), vault, "Team", "" }.write(record)));

        Child child = start_writing(record, service.address());
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(child.out);
        int returned = 0;
        char line[4096];
        while (returned < kill_after && std::fgets(line, sizeof line, child.out)) {
            int i = -1;
            if (std::sscanf(line, "wrote %d", &i) == 1 && i == returned)
                ++returned;
        }
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        // Lines written before the kill count too: those writes returned.
        while (std::fgets(line, sizeof line, child.out)) {
            int i = -1;
            if (std::sscanf(line, "wrote %d", &i) == 1 && i == returned)
                ++returned;
        }
        std::fclose(child.out);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writing computer ended before it was killed";
        std::printf("killed after %d writes returned\n", returned);

        {
            auto again = RemoteFs::open(record, signed_in(service.address(), "restarted"));
            ASSERT_TRUE(again);
            EXPECT_TRUE((*again)->flush(std::chrono::seconds(120))) << "everything waiting is sent";
        }

        auto reader = signed_in(service.address(), "reader");
        auto listing = reader->changes(vault, 0, std::chrono::seconds(0));
        ASSERT_TRUE(listing);
        std::map<std::string, std::vector<std::string>> by_name;
        for (proto::Node const& node : listing->nodes)
            if (!node.deleted)
                by_name[node.name].push_back(node.id);
        // Each note's last returned write, and the write in flight at the
        // kill: the mirror may hold either.
        std::map<int, std::vector<std::string>> may_read;
        for (int w = 0; w < returned; ++w)
            may_read[note_of(w)] = { text_after(w) };
        if (returned < WRITES && may_read.contains(note_of(returned)))
            may_read[note_of(returned)].push_back(text_after(returned));
        for (auto const& [note, texts] : may_read) {
            SCOPED_TRACE(note_name(note));
            auto const& ids = by_name[note_name(note)];
            ASSERT_EQ(ids.size(), 1u) << "on the server once";
            auto bytes = reader->page(vault, ids.front(), std::nullopt);
            ASSERT_TRUE(bytes);
            wendle_remote::page::Page page;
            ASSERT_TRUE(page.import(*bytes));
            EXPECT_TRUE(std::ranges::find(texts, page.text()) != texts.end()) << page.text();
        }
        // Nothing but the notes: no copy beside one of them.
        for (auto const& [name, ids] : by_name) {
            bool const a_note = name.starts_with("note ") && name.ends_with(".md") && name.size() == 10;
            EXPECT_TRUE(a_note && ids.size() == 1) << name << " on the server " << ids.size() << " times";
        }
    }
}

} // namespace kill_tests
