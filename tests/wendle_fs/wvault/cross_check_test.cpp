// Checks the vault format against an independent reader and writer in
// Python (python3-nacl and python3-argon2).
#include "vault_fixture.hpp"

#include <gmock/gmock.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "wendle_shared/escape.hpp"

namespace cross_check_tests {

using namespace wendle_test::wvault;
using wendle_test::HoldsValue;
using wendle_test::IsOk;
using wendle_test::TempDir;

// An absolute path, so the probe and the later runs use the same interpreter whatever PATH holds.
constexpr char const* PYTHON = "/usr/bin/python3";

std::string script()
{
    return wendle_test::source_path("tests/wendle_fs/tools/wvault_cross.py").string();
}

std::string quoted(std::string const& text)
{
    return wendle_shared::escape::escaped(text, wendle_shared::escape::Form::Shell);
}

bool python_ready()
{
    // Status 0 needs the interpreter and both modules, so a missing one of the three gives false;
    // the import's complaint is thrown away.
    std::string probe = std::string(PYTHON) + " -c 'import nacl.bindings, argon2.low_level' 2>/dev/null";
    return std::system(probe.c_str()) == 0;
}

/// Runs the script, feeding `input`, and gives its output; none when it fails.
std::optional<std::string> run(std::string const& arguments, std::string const& input = {})
{
    // Only the script's path is quoted here. `arguments` reaches the shell as it stands, so
    // callers must quote paths and passphrases themselves.
    std::string command = std::string(PYTHON) + " " + quoted(script()) + " " + arguments;
    // popen opens a pipe in one direction only, so a run that is fed input can't have its output
    // gathered too: success then gives an empty string, and what the script prints goes to the
    // test's own output.
    if (!input.empty()) {
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe)
            return std::nullopt;
        std::fwrite(input.data(), 1, input.size(), pipe);
        // pclose sends the end of input by closing the pipe, then waits. The exit code means
        // something only when the child exited by itself, hence WIFEXITED first.
        int status = pclose(pipe);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::optional<std::string>("") : std::nullopt;
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t got;
    // Reads until the end before pclose, so the script can't stall on a full pipe or be cut off
    // while still writing.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

// Hex keeps spaces, line breaks and zero bytes in paths or contents from breaking the line format.
// The casts matter where char is signed: 0xC3 would otherwise give a negative index instead of
// "c3".
std::string hex(std::string_view bytes)
{
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out += digits[uint8_t(c) >> 4];
        out += digits[uint8_t(c) & 15];
    }
    return out;
}

// The text form both sides share: files first, then folders, in the order given. An empty file
// leaves its line ending in a space after the path.
std::string lines_of(Contents const& contents)
{
    std::string out;
    for (auto const& [path, bytes] : contents.files)
        out += "file " + hex(path) + " " + hex(bytes) + "\n";
    for (auto const& folder : contents.folders)
        out += "folder " + hex(folder) + "\n";
    return out;
}

Contents sample()
{
    // 7 shares no factor with 256, so the first 256 steps reach each byte value once, zero and
    // line break included, and the last 44 repeat.
    std::string binary;
    for (int i = 0; i < 300; ++i)
        binary.push_back(static_cast<char>(i * 7));
    return {
        .files = { { "Projects/plan.md", "# Plan\n" }, { "empty.md", "" }, { "pics/ü.png", binary } },
        .folders = { "Projects", "archive/old", "pics" },
    };
}

TEST(CrossCheck, PythonReadsAVaultWeWrote)
{
    if (!python_ready())
        WENDLE_MISSING("python3-nacl or python3-argon2", "packages python3-nacl and python3-argon2 (scripts/setup)");
    TempDir dir;
    auto path = dir / "Ours.wvault";
    auto vault = make_vault(path, "pässphrase");
    ASSERT_TRUE(vault);
    Contents contents = sample();
    for (auto const& [file, bytes] : contents.files)
        ASSERT_THAT(vault->write(vp(file), bytes), IsOk());
    for (auto const& folder : contents.folders)
        ASSERT_THAT(vault->create_dir_all(vp(folder)), IsOk());
    // Python reads the file from another process, so the changes have to be committed before it
    // runs.
    ASSERT_THAT(vault->commit(), IsOk());

    auto read = run("read " + quoted(path.string()) + " " + quoted("pässphrase"));
    ASSERT_TRUE(read) << "the Python reader refused the file";
    // The store lists files and folders in byte-wise order of path, folders
    // above files included only where they were made explicitly or implied.
    auto snapshot = vault->store_for_testing().entries();
    ASSERT_THAT(snapshot, IsOk());
    // Compared with the store's own listing and not with `sample()`, since the vault may hold
    // folders that were only implied.
    EXPECT_EQ(*read, "generation 2\n" + lines_of(*snapshot));
}

TEST(CrossCheck, WeReadAVaultPythonWrote)
{
    if (!python_ready())
        WENDLE_MISSING("python3-nacl or python3-argon2", "packages python3-nacl and python3-argon2 (scripts/setup)");
    TempDir dir;
    auto path = dir / "Theirs.wvault";
    Contents contents = sample();
    // Four lanes: the derivation must agree with another Argon2id beyond one lane.
    ASSERT_TRUE(run("write " + quoted(path.string()) + " " + quoted("their secret") + " 64 2 4", lines_of(contents)))
        << "the Python writer failed";

    auto vault = unlocked(path, "their secret");
    ASSERT_TRUE(vault);
    // The file as Python wrote it counts as generation 1; the one commit below has to raise it to
    // 2.
    EXPECT_EQ(vault->generation(), 1u);
    for (auto const& [file, bytes] : contents.files)
        EXPECT_THAT(vault->read(vp(file)), HoldsValue(bytes)) << file;
    for (auto const& folder : contents.folders)
        EXPECT_TRUE(vault->metadata(vp(folder))->is_dir) << folder;
    // Tried while `vault` is still alive on the same path; the reason given must still be the
    // passphrase.
    EXPECT_EQ(VaultFs::unlock(path, "wrong").error().why, Locked::Why::WrongPassphrase);

    // And what we write over it, Python reads back.
    ASSERT_THAT(vault->write(vp("added.md"), "from C++"), IsOk());
    ASSERT_THAT(vault->commit(), IsOk());
    auto read = run("read " + quoted(path.string()) + " " + quoted("their secret"));
    ASSERT_TRUE(read);
    // The new file's line may stand anywhere among the sample's, so only its presence is checked,
    // while the generation has to lead the output.
    EXPECT_THAT(*read, testing::HasSubstr("file " + hex("added.md") + " " + hex("from C++") + "\n"));
    EXPECT_THAT(*read, testing::StartsWith("generation 2\n"));
}

} // namespace cross_check_tests
