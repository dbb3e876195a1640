#include "wendle_core/later.hpp"

#include "support/eventually.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace later_tests {

namespace later = wendle_core::later;
using namespace std::chrono_literals;

// The order in which jobs ran, by the ids the test gave them.
class Record {
public:
    void add(int id)
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
    }
    std::vector<int> ids() const
    {
        std::lock_guard lock(m_mutex);
        return m_ids;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_ids;
};

// Occupies the writer with a job on `path` until released, so that everything
// handed over meanwhile queues up. The latches are shared with the job, which
// may still be leaving `wait` when the test is done with them.
class HeldWriter {
public:
    HeldWriter(std::string path, Record& record, int id = 0)
    {
        EXPECT_TRUE(later::wait());
        later::write(std::move(path), [latches = m_latches, &record, id] {
            record.add(id);
            latches->started.count_down();
            latches->release.wait();
        });
        m_latches->started.wait();
    }
    ~HeldWriter() { release(); }

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_latches->release.count_down();
        }
    }

private:
    struct Latches {
        std::latch started { 1 };
        std::latch release { 1 };
    };
    std::shared_ptr<Latches> m_latches = std::make_shared<Latches>();
    bool m_released = false;
};

// A forked child's bounds: it dies with the test's process, and a child that
// hangs is ended once HUNG has passed. A forked sanitized process on a busy
// machine may take many seconds to write its first version, so the bound is
// one only a hung child reaches.
void end_with_the_test()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(static_cast<unsigned>(wendle_test::HUNG.count()));
}

// Runs `body` in a forked child, which starts with a fresh writer of its own,
// and gives what the child wrote to the pipe; the child's exit status must be 0.
std::string in_child(void (*body)(int out))
{
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    pid_t const child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        end_with_the_test();
        body(pipe_ends[1]);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return output;
}

void say(int out, std::string const& text)
{
    [[maybe_unused]] ssize_t ignored = ::write(out, text.data(), text.size());
}

struct Handed {
    later::Mark mark;
    char const* path;
    int id;
};

struct OrderCase {
    char const* name;
    std::vector<Handed> handed;
    std::vector<int> ran; // after the held job 0 on "/v/held"
};

class Ordering : public testing::TestWithParam<OrderCase> { };

TEST_P(Ordering, RunsJobsInQueueOrder)
{
    Record record;
    {
        HeldWriter held("/v/held", record);
        for (Handed const& handed : GetParam().handed)
            later::put(handed.path, handed.mark, [&record, id = handed.id] { record.add(id); });
    }
    ASSERT_TRUE(later::wait());
    std::vector<int> expected { 0 };
    expected.insert(expected.end(), GetParam().ran.begin(), GetParam().ran.end());
    EXPECT_EQ(record.ids(), expected);
}

constexpr auto O = later::Mark::Ordinary;
constexpr auto F = later::Mark::First;

INSTANTIATE_TEST_SUITE_P(Later, Ordering,
    testing::Values(OrderCase { "second_write_of_a_path_runs_at_the_first_ones_place",
                        { { O, "/v/a", 1 }, { O, "/v/b", 2 }, { O, "/v/a", 3 } }, { 3, 2 } },
        OrderCase { "first_job_runs_behind_earlier_first_jobs_ahead_of_ordinary_ones",
            { { O, "/v/a", 1 }, { O, "/v/b", 2 }, { O, "/v/c", 3 }, { F, "/v/f", 4 }, { F, "/v/g", 5 } },
            { 4, 5, 1, 2, 3 } },
        OrderCase { "first_job_replacing_an_ordinary_one_keeps_its_place_and_mark",
            { { O, "/v/a", 1 }, { O, "/v/b", 2 }, { F, "/v/a", 3 }, { F, "/v/c", 4 } }, { 4, 3, 2 } },
        OrderCase { "ordinary_job_replacing_a_first_one_keeps_it_first",
            { { F, "/v/a", 1 }, { O, "/v/b", 2 }, { O, "/v/a", 3 }, { F, "/v/c", 4 } }, { 3, 4, 2 } },
        OrderCase { "job_for_the_running_path_waits_behind_it", { { O, "/v/held", 1 } }, { 1 } },
        OrderCase { "separators_and_dot_components_make_no_difference",
            { { O, "/v/a/b", 1 }, { O, "/v//a/./b/", 2 }, { O, "/v/./held/", 3 } }, { 2, 3 } },
        OrderCase {
            "case_and_dot_dot_are_kept", { { O, "/v/A", 1 }, { O, "/v/a", 2 }, { O, "/v/x/../a", 3 } }, { 1, 2, 3 } }),
    [](testing::TestParamInfo<OrderCase> const& info) { return info.param.name; });

TEST(Later, NormalisesKeys)
{
    struct Case {
        char const* path;
        char const* key;
    };
    for (Case const& c : { Case { "/v//a/./b/", "/v/a/b" }, Case { "/v/a/b", "/v/a/b" }, Case { "//v///", "/v" },
             Case { "/", "/" }, Case { "/v/../a", "/v/../a" }, Case { "./v/./", "v" }, Case { "/V/A", "/V/A" } })
        EXPECT_EQ(later::normalise_key(c.path).native(), c.key) << c.path;
}

TEST(Later, CoalescesManyWritesToTheNewestOfEachPath)
{
    Record record;
    {
        HeldWriter held("/v/held", record, -1);
        for (int i = 0; i < 10'000; ++i)
            later::write("/v/note" + std::to_string(i % 100), [&record, i] { record.add(i); });
    }
    ASSERT_TRUE(later::wait());
    std::vector<int> expected { -1 };
    for (int path = 0; path < 100; ++path)
        expected.push_back(9'900 + path);
    EXPECT_EQ(record.ids(), expected);
}

TEST(Later, ThreadsHandingOverAtOnceLoseNoNewestWrite)
{
    // Each thread owns its paths, so the newest job of every path is known;
    // whatever the interleaving, that job must be the last one of its path to run.
    constexpr int THREADS = 4;
    constexpr int PATHS = 8;
    constexpr int WRITES = 1'000;
    std::mutex mutex;
    std::vector<int> last(THREADS * PATHS, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &mutex, &last] {
            for (int i = 0; i < WRITES; ++i) {
                int const slot = t * PATHS + i % PATHS;
                later::write("/v/t" + std::to_string(slot), [slot, i, &mutex, &last] {
                    std::lock_guard lock(mutex);
                    last[static_cast<size_t>(slot)] = i;
                });
                if (i % 97 == 0)
                    later::wait(std::chrono::steady_clock::now() + 1ms);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(later::wait());
    for (int slot = 0; slot < THREADS * PATHS; ++slot)
        EXPECT_EQ(last[static_cast<size_t>(slot)], WRITES - PATHS + slot % PATHS) << "path " << slot;
}

TEST(Later, WaitGivesTrueAtOnceInsideAJob)
{
    std::atomic<int> answer { -1 };
    later::write("/v/inner", [&answer] { answer = later::wait() ? 1 : 0; });
    ASSERT_TRUE(later::wait());
    EXPECT_EQ(answer.load(), 1);
}

TEST(Later, WaitWithADeadlineGivesFalseWhileAJobRuns)
{
    Record record;
    HeldWriter held("/v/held", record);
    EXPECT_FALSE(later::wait(std::chrono::steady_clock::now() - 1s));
    EXPECT_FALSE(later::wait(std::chrono::steady_clock::now() + 20ms));
    held.release();
    EXPECT_TRUE(later::wait(std::chrono::steady_clock::now() + wendle_test::HUNG));
}

TEST(Later, AFailingJobStopsNeitherLaterJobsNorWait)
{
    Record record;
    {
        HeldWriter held("/v/held", record);
        later::write("/v/bad", [] { throw std::runtime_error("disk full"); });
        later::write("/v/good", [&record] { record.add(1); });
    }
    ASSERT_TRUE(later::wait());
    later::write("/v/after", [&record] { record.add(2); });
    ASSERT_TRUE(later::wait());
    EXPECT_EQ(record.ids(), (std::vector<int> { 0, 1, 2 }));
}

TEST(Later, JobsOwnMoveOnlyData)
{
    std::atomic<int> seen { 0 };
    auto payload = std::make_unique<int>(42);
    later::write("/v/owned", [payload = std::move(payload), &seen] { seen = *payload; });
    ASSERT_TRUE(later::wait());
    EXPECT_EQ(seen.load(), 42);
}

TEST(Later, WaitBeforeAnyPutGivesTrue)
{
    std::string const answer = in_child([](int out) {
        bool const first = later::wait();
        bool const with_deadline = later::wait(std::chrono::steady_clock::now() - 1s);
        say(out, first && with_deadline ? "true" : "false");
    });
    EXPECT_EQ(answer, "true");
}

TEST(Later, RunsJobsInlineWhenTheThreadCannotStart)
{
    std::string const answer = in_child([](int out) {
        later::testing::refuse_thread_start();
        auto const caller = std::this_thread::get_id();
        std::string ran;
        auto job = [&ran, caller](char id) {
            return [&ran, caller, id] {
                ran += std::this_thread::get_id() == caller ? id : '?';
                ran += later::wait() ? "" : "!";
            };
        };
        later::write("/v/a", job('1'));
        later::write_first("/v/b", job('2'));
        later::write("/v/a", job('3'));
        later::write("/v/c", [] { throw std::runtime_error("refused"); });
        later::write_first("/v/a", job('4'));
        say(out, ran + (later::wait() ? " waited" : " stuck"));
    });
    EXPECT_EQ(answer, "1234 waited");
}

// The note's versions are 1 MB each and tell their number at both ends and in
// every filler byte, so a torn or mixed file is recognisable.
constexpr size_t NOTE_SIZE = 1 << 20;

// Fills `text` in place: large allocations are slow in a forked sanitized process.
void note_version(int number, std::string& text)
{
    std::string const head = "version " + std::to_string(number) + "\n";
    std::string const tail = "\nend " + std::to_string(number) + "\n";
    text.assign(head);
    text.append(NOTE_SIZE - head.size() - tail.size(), static_cast<char>('a' + number % 26));
    text += tail;
}

// The version a note holds, or -1 when it is not exactly one complete version.
int version_of(std::string const& text)
{
    if (text.size() != NOTE_SIZE || text.rfind("version ", 0) != 0)
        return -1;
    int const number = std::atoi(text.c_str() + 8);
    std::string const head = "version " + std::to_string(number) + "\n";
    std::string const tail = "\nend " + std::to_string(number) + "\n";
    char const filler = static_cast<char>('a' + number % 26);
    bool const whole = text.compare(0, head.size(), head) == 0
        && text.compare(NOTE_SIZE - tail.size(), tail.size(), tail) == 0
        && text.find_first_not_of(filler, head.size()) == NOTE_SIZE - tail.size();
    return whole ? number : -1;
}

bool replace_atomically(std::string const& path, std::string const& bytes)
{
    std::string const temporary = path + ".tmp";
    int const file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const wrote = ::write(file, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ::close(file);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    bool const synced = ::fsync(file) == 0;
    ::close(file);
    return synced && std::rename(temporary.c_str(), path.c_str()) == 0;
}

void read_file(std::string const& path, std::string& text)
{
    text.clear();
    int const file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    char buffer[1 << 16];
    ssize_t got;
    while ((got = ::read(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(file);
}

// A folder in memory where the system has one: the kills test the writer and
// the atomic replace, not the disk, and an fsync on a busy disk can take
// seconds.
class MemoryFolder {
public:
    MemoryFolder()
    {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "wendle-later-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~MemoryFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The child's side: hands version after version of the note to the writer
// until it is killed. Tells `ready` once the first version is on disk (which
// version that is depends on how the writes were merged).
[[noreturn]] void keep_writing(std::string const& note, int round, int ready)
{
    end_with_the_test();
    bool told = false; // touched by the writer thread only
    for (int k = 0;; ++k) {
        later::write(note, [note, number = round * 100'000 + k, ready, &told] {
            // Each job writes its own 1 MB version; the bytes are made on the
            // writer thread into one reused buffer.
            thread_local std::string text;
            note_version(number, text);
            replace_atomically(note, text);
            if (!std::exchange(told, true))
                say(ready, "!");
        });
        // Two writes in a row let the second merge into the first now and
        // then; the wait keeps the child from burning the CPU the writer needs.
        if (k % 2 == 1)
            later::wait();
    }
}

TEST(Later, KilledWriterLeavesOneCompleteVersion)
{
    MemoryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // Several notes are written at once, each by a child of its own, and each
    // child is killed at its own random moment after its first write: forking
    // and starting a thread are slow in a sanitized process, and the rounds of
    // different notes are independent.
    constexpr int LANES = 4;
    constexpr int ROUNDS = 50;
    using Clock = std::chrono::steady_clock;
    struct Lane {
        std::string note;
        pid_t child = -1;
        int ready = -1;
        std::optional<Clock::time_point> kill_at;
        int round = 0;
    };
    std::string text;
    note_version(0, text);
    std::vector<Lane> lanes(LANES);
    for (int lane = 0; lane < LANES; ++lane) {
        lanes[lane].note = (folder.path() / ("note" + std::to_string(lane) + ".md")).string();
        ASSERT_TRUE(replace_atomically(lanes[lane].note, text));
    }
    int next_round = 1;
    auto start = [&next_round](Lane& lane) {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        lane.round = next_round++;
        lane.child = fork();
        if (lane.child == 0) {
            close(ready[0]);
            keep_writing(lane.note, lane.round, ready[1]);
        }
        close(ready[1]);
        lane.ready = ready[0];
        lane.kill_at.reset();
        return lane.child > 0;
    };
    for (Lane& lane : lanes)
        ASSERT_TRUE(start(lane));

    std::mt19937 random(20261217);
    int running = LANES;
    while (running > 0) {
        Clock::time_point const now = Clock::now();
        std::optional<Clock::time_point> soonest;
        for (Lane& lane : lanes) {
            if (lane.child <= 0 || !lane.kill_at)
                continue;
            if (*lane.kill_at > now) {
                soonest = soonest ? std::min(*soonest, *lane.kill_at) : *lane.kill_at;
                continue;
            }
            ASSERT_EQ(kill(lane.child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(waitpid(lane.child, &status, 0), lane.child);
            ASSERT_TRUE(WIFSIGNALED(status));
            read_file(lane.note, text);
            int const version = version_of(text);
            ASSERT_NE(version, -1) << "round " << lane.round << ": the note is torn";
            ASSERT_EQ(version / 100'000, lane.round) << "round " << lane.round << " holds " << version;
            lane.child = -1;
            if (next_round <= ROUNDS) {
                ASSERT_TRUE(start(lane));
            } else {
                --running;
            }
        }
        std::vector<pollfd> waiting;
        for (Lane const& lane : lanes) {
            if (lane.child > 0 && !lane.kill_at)
                waiting.push_back({ lane.ready, POLLIN, 0 });
        }
        if (waiting.empty() && !soonest)
            continue;
        auto const left
            = soonest ? std::max(*soonest - Clock::now(), Clock::duration::zero()) : std::chrono::seconds(30);
        auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec const timeout { seconds.count(), (left - seconds) / std::chrono::nanoseconds(1) };
        ASSERT_GE(ppoll(waiting.data(), waiting.size(), &timeout, nullptr), 0);
        for (pollfd const& each : waiting) {
            if (each.revents == 0)
                continue;
            Lane& lane = *std::find_if(lanes.begin(), lanes.end(), [&](Lane const& l) { return l.ready == each.fd; });
            char byte;
            if (read(lane.ready, &byte, 1) != 1) {
                // The child ended before its first version was on disk: say how.
                int status = 0;
                waitpid(lane.child, &status, 0);
                FAIL() << "round " << lane.round << " never wrote: "
                       << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                               : "exit status " + std::to_string(WEXITSTATUS(status)));
            }
            close(lane.ready);
            lane.ready = -1;
            lane.kill_at = Clock::now() + std::chrono::microseconds(random() % 8'000);
        }
    }
}

} // namespace later_tests
