// The search's hits checked against ripgrep over a generated vault on disk:
// a note is a hit when it holds the word in any ASCII case or its name holds
// it, and its match count is what ripgrep counts, capped at 50.

#include "wendle_core/search/search.hpp"

#include "support/temp_dir.hpp"
#include "wendle_fs/disk.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace differential_tests {

namespace fs = std::filesystem;
using namespace wendle_core::search;

/// What the program printed, or none when it could not be started or
/// failed (ripgrep exits with 1 when nothing matched, which is no failure).
std::optional<std::string> output_of(std::vector<std::string> arguments)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    ::posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int const started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    std::string out;
    char buffer[65536];
    for (ssize_t got; started == 0 && (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    ::close(pipe_ends[0]);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return out;
}

/// ripgrep's count of matches per file holding the word.
std::optional<std::map<fs::path, size_t>> ripgrep_counts(fs::path const& root, std::string const& word)
{
    auto out = output_of({ "rg", "-i", "-F", "--count-matches", "--no-ignore", "--", word, root.string() });
    if (!out)
        return std::nullopt;
    std::map<fs::path, size_t> counts;
    std::string_view rest = *out;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto const line = rest.substr(0, end);
        auto const colon = line.rfind(':');
        counts.emplace(fs::path(line.substr(0, colon)), std::stoul(std::string(line.substr(colon + 1))));
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
    }
    return counts;
}

/// ripgrep's list of files holding the word, or matching it as a pattern.
std::optional<std::set<fs::path>> ripgrep_files(fs::path const& root, std::string const& word, bool pattern = false)
{
    std::vector<std::string> arguments = { "rg", "-i", "-l", "--no-ignore", "--", word, root.string() };
    if (!pattern)
        arguments.insert(arguments.begin() + 1, "-F");
    auto out = output_of(arguments);
    if (!out)
        return std::nullopt;
    std::set<fs::path> files;
    std::string_view rest = *out;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        files.emplace(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
    }
    return files;
}

/// About 1,000 notes of ASCII prose in 20 folders. "quokka" stands in about
/// one note in a hundred (in any case, in one note 60 times), "river" in
/// nearly all, "ledger" only in names, and "big plan" here and there.
void generate(wendle_test::TempDir const& vault)
{
    std::mt19937 random(20240611);
    std::vector<std::string> const vocabulary
        = { "the", "river", "stone", "light", "garden", "window", "paper", "morning", "quiet", "letter", "plan", "big",
              "road", "Tree", "HOUSE", "a", "of", "and", "# heading", "- item", "\n", "\n\n" };
    for (int number = 0; number < 1000; ++number) {
        std::string text;
        size_t const words = 20 + random() % 600;
        for (size_t each = 0; each < words; ++each) {
            text += vocabulary[random() % vocabulary.size()];
            text += random() % 7 == 0 ? "\n" : " ";
        }
        if (number % 97 == 3)
            text += number % 2 ? " QuoKKa " : "\nquokka, ";
        if (number == 500) {
            for (int each = 0; each < 60; ++each)
                text += "Quokka ";
        }
        if (number % 13 == 0)
            text += " BIG PLAN ";
        std::string name = number % 50 == 7 ? "Ledger " + std::to_string(number) : "note-" + std::to_string(number);
        if (number == 42)
            name = "Quokka notes";
        vault.write("folder-" + std::to_string(number % 20) + "/" + name + ".md", text);
    }
}

TEST(SearchDifferential, HitsAndCountsMatchRipgrep)
{
    wendle_test::TempDir vault;
    generate(vault);
    wendle_fs::disk::DiskFs disk(vault.path());
    Corpus corpus;
    corpus.refresh_in(disk, wendle_core::vault::scan_in(disk).tree);
    ASSERT_EQ(corpus.docs().size(), 1000U);

    struct Case {
        char const* query;
        std::string word;
        size_t least_hits;
    };
    Case const cases[] = {
        { "quokka", "quokka", 10 },
        { "river", "river", 900 },
        { "ledger", "ledger", 20 },
        { "zyzzyva", "zyzzyva", 0 },
        { "\"big plan\"", "big plan", 70 },
        { "HOUSE", "house", 900 },
    };
    for (auto const& c : cases) {
        auto const files = ripgrep_files(vault.path(), c.word);
        auto const counts = ripgrep_counts(vault.path(), c.word);
        ASSERT_TRUE(files && counts) << "ripgrep could not be run: scripts/setup installs it";
        std::set<fs::path> expected = *files;
        for (auto const& [path, doc] : corpus.docs()) {
            if (doc.name.find(c.word) != std::string::npos)
                expected.insert(*path);
        }
        auto const hits = corpus.search_with(vault.path(), c.query, 100'000);
        std::set<fs::path> found;
        for (auto const& hit : hits) {
            found.insert(hit.path);
            auto const counted = counts->find(hit.path);
            size_t const want = counted == counts->end() ? 0 : std::min<size_t>(counted->second, 50);
            EXPECT_EQ(hit.matches, want) << c.query << " in " << hit.path;
        }
        EXPECT_EQ(found, expected) << c.query;
        EXPECT_GE(found.size(), c.least_hits) << c.query;
    }
}

// A pattern is sieved on the literals it requires before it runs: the notes
// it finds must still be every note ripgrep finds, among them notes that
// spell an s or a k as the long s or the Kelvin sign, which fold to them.
TEST(SearchDifferential, PatternsFindWhatRipgrepFinds)
{
    wendle_test::TempDir vault;
    std::mt19937 random(20260101);
    std::vector<std::string> const vocabulary
        = { "the", "river", "stone", "big", "plan", "a", "of", "mist", "ask", "\n", "- item", "# heading" };
    std::vector<std::string> const planted = { "zstd", "ZST", "Zst", "quokka", "QUOKKA", "kestrel" };
    std::vector<std::string> const rare
        = { "z\u017Ftd", "\u212Aestrel", "quo\u212Aka", "mi\u017Ft", "zs\u017F", "\u00C4rger", "\u00E4rger" };
    for (int number = 0; number < 400; ++number) {
        std::string text;
        for (size_t each = 0, words = 5 + random() % 300; each < words; ++each)
            text += vocabulary[random() % vocabulary.size()] + (random() % 9 == 0 ? "\n" : " ");
        if (number % 7 == 1)
            text += " " + planted[random() % planted.size()] + " ";
        if (number % 23 == 4)
            text += " " + rare[random() % rare.size()] + " ";
        vault.write("folder-" + std::to_string(number % 9) + "/note-" + std::to_string(number) + ".md", text);
    }
    wendle_fs::disk::DiskFs disk(vault.path());
    Corpus corpus;
    corpus.refresh_in(disk, wendle_core::vault::scan_in(disk).tree);
    ASSERT_EQ(corpus.docs().size(), 400U);

    char const* const patterns[] = { "\\bzst", "zstd", "zs[t]d", "kestrel|quokka", "mist\\b", "ask", "z.td",
        "\\bqu(o|i)kka\\b", "big\\x20+plan", "rger", "\u00E4rger", "(?:zs|zz)t", "s+t+d", "[a-c]" };
    for (std::string const pattern : patterns) {
        auto const files = ripgrep_files(vault.path(), pattern, true);
        ASSERT_TRUE(files) << "ripgrep could not be run: scripts/setup installs it";
        std::set<fs::path> found;
        for (auto const& hit : corpus.search_with(vault.path(), "/" + pattern + "/", 100'000))
            found.insert(hit.path);
        std::vector<fs::path> missed;
        std::vector<fs::path> extra;
        std::ranges::set_difference(*files, found, std::back_inserter(missed));
        std::ranges::set_difference(found, *files, std::back_inserter(extra));
        EXPECT_EQ(missed, std::vector<fs::path> {}) << pattern;
        EXPECT_EQ(extra, std::vector<fs::path> {}) << pattern;
    }
    // The sieve spares most notes the pattern's run.
    corpus.pointed_at_by({});
    EXPECT_LT(corpus.candidates(parse("/\\bzstd/")).size(), 200U);
}

} // namespace differential_tests
