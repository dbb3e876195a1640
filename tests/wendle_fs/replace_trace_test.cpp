// Traces the system calls of one replace and checks that the temporary file
// is created exclusively, written, flushed and renamed, and that the folder is
// flushed after the rename; and of a batch of replaces, whose folders are
// each flushed once, after the last rename.
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace replace_trace_tests {

// The shell exits with a nonzero status when it can't find the program, so that case gives false
// too.
bool strace_available()
{
    return std::system("strace -V > /dev/null 2>&1") == 0;
}

std::string escaped(std::string const& text)
{
    static std::regex const special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// A file that can't be opened gives no lines, which the tests use to tell a trace that never began
// from a replace that failed.
std::vector<std::string> lines_of(std::filesystem::path const& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(AtomicReplaceTrace, CreateWriteFlushRenameThenFlushTheFolder)
{
    if (!strace_available())
        WENDLE_MISSING("strace", "package strace (scripts/setup)");
    wendle_test::TempDir dir;
    auto target = dir / "note.md";
    // The trace lies beside the folder under test, not in it, so it doesn't mix with the files of
    // the replace. It must be removed by hand once its lines are read.
    auto trace = dir.path().parent_path() / (dir.path().filename().native() + ".trace");
    // The leak checker can't run under ptrace; the replace itself is what is traced.
    std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + trace.native()
        + "' -e trace=open,openat,creat,write,fsync,fdatasync,rename,renameat,renameat2 '" WENDLE_FS_REPLACE_ONCE "' '"
        + target.native() + "' 'traced bytes' 2>/dev/null";
    int status = std::system(command.c_str());
    auto lines = lines_of(trace);
    std::filesystem::remove(trace);
    // A nonzero status with an empty trace means that tracing itself didn't work. With lines in
    // the trace, the same status counts as a failure of the replace and is caught by the assertion
    // below.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && lines.empty()))
        WENDLE_CANNOT(Tracing) << " (strace's status " << status << ")";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("note.md"), "traced bytes");

    std::string const temporary = escaped((dir / ".note.md.wendle-tmp").native());
    std::string const folder = escaped(dir.path().native());
    // Group 2 is the descriptor. A failed open returns -1, which the digits don't match, so just a
    // successful one counts. O_CREAT with O_EXCL makes the open fail if the name already exists.
    std::regex const create(R"(open(at)?\(.*")" + temporary + R"(".*O_CREAT.*O_EXCL.*\) = (\d+))");
    std::regex const folder_open(R"(open(at)?\(.*")" + folder + R"(".*O_DIRECTORY.*\) = (\d+))");
    std::regex const rename(
        R"(rename(at2?)?\(.*")" + temporary + R"(".*")" + escaped(target.native()) + R"(".*\) = 0)");

    // The position of each step in the trace, in the order they must come.
    enum Step { Create, Write, Flush, Rename, FolderOpen, FolderFlush, Count };
    // -1 marks a step not yet seen; Count is not a step but the number of them.
    std::vector<long> at(Count, -1);
    std::string file_fd, folder_fd;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string const& line = lines[i];
        std::smatch match;
        // The descriptor must be followed by a comma or a closing bracket, or a search for write(3
        // would also match write(31, and so on. An empty descriptor, from a step not yet seen,
        // matches nothing.
        auto call_on = [&](std::string_view call, std::string const& fd) {
            std::string head = std::string(call) + "(" + fd;
            return !fd.empty()
                && (line.find(head + ",") != std::string::npos || line.find(head + ")") != std::string::npos);
        };
        // Each step keeps the first line that fits. Write and flush are looked for on the
        // descriptor the create returned, and the folder's steps after the rename, so a descriptor
        // number used again for the folder isn't mistaken for the file's. The rename is taken
        // wherever it appears: if it came before the flush, the comparison at the end would fail.
        if (at[Create] < 0 && std::regex_search(line, match, create)) {
            at[Create] = static_cast<long>(i);
            file_fd = match[2];
        } else if (at[Write] < 0 && at[Create] >= 0 && call_on("write", file_fd)) {
            at[Write] = static_cast<long>(i);
        } else if (at[Flush] < 0 && at[Write] >= 0 && call_on("fsync", file_fd)) {
            at[Flush] = static_cast<long>(i);
        } else if (at[Rename] < 0 && std::regex_search(line, rename)) {
            at[Rename] = static_cast<long>(i);
        } else if (at[FolderOpen] < 0 && at[Rename] >= 0 && std::regex_search(line, match, folder_open)) {
            at[FolderOpen] = static_cast<long>(i);
            folder_fd = match[2];
        } else if (at[FolderFlush] < 0 && at[FolderOpen] >= 0 && call_on("fsync", folder_fd)) {
            at[FolderFlush] = static_cast<long>(i);
        }
    }
    std::string shown;
    for (auto const& line : lines)
        shown += line + "\n";
    // Missing steps have to stop the test before the order is compared, since a -1 is less than
    // any position and could pass as an early step.
    for (int step = Create; step < Count; ++step)
        ASSERT_GE(at[step], 0) << "step " << step << " missing from the trace:\n" << shown;
    EXPECT_LT(at[Create], at[Write]);
    EXPECT_LT(at[Write], at[Flush]);
    EXPECT_LT(at[Flush], at[Rename]);
    // The folder's open needs no comparison of its own, because the loop accepts it just after the
    // rename.
    EXPECT_LT(at[Rename], at[FolderFlush]);
}

TEST(AtomicReplaceTrace, ABatchFlushesEachFileBeforeItsRenameAndEachFolderOnceAtTheEnd)
{
    if (!strace_available())
        WENDLE_MISSING("strace", "package strace (scripts/setup)");
    wendle_test::TempDir dir;
    dir.write("a/one.md", "old");
    dir.write("b/three.md", "old");
    // Two targets share folder a, so one flush per folder can be told from one flush per file.
    // a/two.md doesn't exist yet, which puts a new file in the batch beside two replaced ones.
    std::vector<std::filesystem::path> const targets { dir / "a/one.md", dir / "a/two.md", dir / "b/three.md" };
    auto trace = dir.path().parent_path() / (dir.path().filename().native() + ".trace");
    std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + trace.native()
        + "' -e trace=openat,open,fsync,rename,renameat,renameat2 '" WENDLE_FS_REPLACE_ONCE "'";
    // The program takes pairs of target and text, so the word new follows each path.
    for (auto const& target : targets)
        command += " '" + target.native() + "' new";
    command += " 2>/dev/null";
    int status = std::system(command.c_str());
    auto lines = lines_of(trace);
    std::filesystem::remove(trace);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && lines.empty()))
        WENDLE_CANNOT(Tracing) << " (strace's status " << status << ")";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (auto const* name : { "a/one.md", "a/two.md", "b/three.md" })
        EXPECT_EQ(dir.read(name), "new") << name;

    // Which descriptor names what, as the trace goes, and where each flush
    // and rename of interest happened.
    std::regex const opened(R"re(open(at)?\(.*"([^"]+)".*\)\s*=\s*(\d+))re");
    // Just an fsync that returned 0 counts as a flush.
    std::regex const flushed(R"re(fsync\((\d+)\)\s*=\s*0)re");
    // Group 2 is the second quoted path, the new name. The raw string needs its own delimiter
    // because the pattern contains a bracket followed by a quote, which would end a plain one.
    std::regex const renamed(R"re(rename(at2?)?\(.*"[^"]+".*"([^"]+)".*\)\s*=\s*0)re");
    std::map<std::string, std::string> named;
    std::map<std::string, long> file_flush, renamed_at;
    std::map<std::string, std::vector<long>> folder_flushes;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_search(lines[i], match, opened)) {
            // A later open with the same number overwrites the entry, so each fsync is matched to
            // the path its descriptor had at that point. If 3 is first a temporary file and then
            // folder a, the two flushes of 3 are told apart.
            named[match[3]] = match[2];
        } else if (std::regex_search(lines[i], match, flushed)) {
            std::string const& path = named[match[1]];
            // This asks the disk after the program has ended. The folders are still there, while
            // the temporary files have been renamed away and so count as files. Those are keyed by
            // bare name, which works because the three names differ.
            if (std::filesystem::is_directory(path))
                folder_flushes[path].push_back(static_cast<long>(i));
            else
                file_flush[std::filesystem::path(path).filename().native()] = static_cast<long>(i);
        } else if (std::regex_search(lines[i], match, renamed)) {
            renamed_at[match[2]] = static_cast<long>(i);
        }
    }
    std::string shown;
    for (auto const& line : lines)
        shown += line + "\n";
    long last_rename = -1;
    for (auto const& target : targets) {
        std::string const temporary = "." + target.filename().native() + ".wendle-tmp";
        // Checked before the lookups below, because operator[] would quietly insert position 0 for
        // a missing entry.
        ASSERT_TRUE(file_flush.contains(temporary) && renamed_at.contains(target.native())) << shown;
        EXPECT_LT(file_flush[temporary], renamed_at[target.native()]) << shown;
        // The latest rename of the whole batch is kept, not one for each folder.
        last_rename = std::max(last_rename, renamed_at[target.native()]);
    }
    for (auto const* folder : { "a", "b" }) {
        auto const& flushes = folder_flushes[(dir / folder).native()];
        // A folder that was never flushed gets an empty list from operator[] and fails here,
        // before front() is called on it.
        ASSERT_EQ(flushes.size(), 1u) << folder << "\n" << shown;
        // Folder a must wait for the rename in b as well: with renames at positions 5, 8 and 11, a
        // flush of a at 9 would fail.
        EXPECT_GT(flushes.front(), last_rename) << shown;
    }
}

} // namespace replace_trace_tests
