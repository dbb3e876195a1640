// Packages written by a small Python packer of another make (zipfile and
// PyNaCl, tests/wendle_app/packages/make_package.py), offered to the
// application: what it asks or why it refuses, by how each relates to the
// version installed; then taken.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen.hpp"
#include "support/command_output.hpp"
#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "wendle_plugin/installed.hpp"

namespace plugin_offers_tests {

using wendle_test::Files;
using wendle_test::Screen;
namespace fs = std::filesystem;

// make() puts a seed's first character in the package's name, so the seeds have to differ there
// for their packages to stay apart.
std::string const SEED_A(64, 'a');
std::string const SEED_B(64, 'b');

bool python_signs()
{
    // Python prints 1 only once the import has succeeded. Without python3 or the module the output
    // is something else, and errors are dropped.
    return wendle_test::command_output("/usr/bin/python3 -c 'import nacl.signing; print(1)' 2>/dev/null") == "1\n";
}

struct Offers : Screen {
    Offers()
        : Screen(Files { { "Note.md", "# Note\n" } })
    {
        frame();
    }

    /// Packs Tasks at `version` (a script, or looks alone), signed with the
    /// seed when given; gives its file.
    fs::path make(std::string const& version, std::optional<std::string> const& seed, bool looks = false)
    {
        // Version, signer and kind all go into the name, as in "tasks-1.2.0-a-looks", so packages
        // that differ in one of them don't overwrite each other. Making the same one again reuses
        // its folder and file.
        std::string const name = "tasks-" + version + (seed ? "-" + seed->substr(0, 1) : "") + (looks ? "-looks" : "");
        fs::path const folder = home.path() / "work" / name;
        std::string manifest = "id = \"acme.tasks\"\nname = \"Tasks\"\nversion = \"" + version
            + "\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n";
        // A package of looks has no `main`, and that is what makes the question say it runs
        // nothing.
        if (looks) {
            manifest += "[[syntax]]\nname = \"mark\"\nopen = \"==\"\nclose = \"==\"\n";
        } else {
            manifest += "main = \"main.rn\"\n";
            wendle_test::write_file(folder / "main.rn", "pub fn load() {\n}\n");
        }
        wendle_test::write_file(folder / "plugin.toml", manifest);
        fs::path const file = home.path() / (name + ".wendle-plugin");
        std::string command = "/usr/bin/python3 '"
            + wendle_test::source_path("tests/wendle_app/packages/make_package.py").string() + "' '" + file.string()
            + "' '" + folder.string() + "'";
        if (seed)
            command += " --seed " + *seed;
        // "made" is echoed only if the packer succeeds, so the ending checked below stands for its
        // exit status.
        std::string const said = wendle_test::command_output(command + " && echo made");
        EXPECT_TRUE(said.ends_with("made\n")) << command;
        // The fingerprint opens the packer's second line: four groups of four characters with
        // three spaces between them make 19.
        if (seed)
            fingerprints[*seed] = said.substr(said.find('\n') + 1, 19);
        return file;
    }

    /// The fingerprint of each seed's key, as the packer printed it.
    std::map<std::string, std::string> fingerprints;

    // Null both when nothing is pending and when something other than an install is. The pointer
    // leads into the application's pending state, so it mustn't be kept past clear_pending or
    // resolve_pending.
    wendle_app::app::pending::Install const* asked() const
    {
        auto const& pending = app->pending();
        return pending ? std::get_if<wendle_app::app::pending::Install>(&*pending) : nullptr;
    }

    /// What offering the file says: the question's title, body and key
    /// line, or the notice's line.
    std::string offer(fs::path const& file)
    {
        // Clears the question and the lines heard from the offer before, which could otherwise be
        // taken for this one's answer.
        app->clear_pending();
        heard.clear();
        app->offer_package(file);
        if (auto const* install = asked())
            return install->title + "|" + install->body + "|" + install->note.value_or("no key");
        // No install question was put up, so the package was refused or something else was said.
        // The 7 characters of "notice " are cut off, and the toast is used if there is no such
        // line.
        for (std::string const& line : heard) {
            if (line.starts_with("notice "))
                return line.substr(7);
        }
        return toast().value_or("nothing said");
    }
};

std::string const RUNS = "It runs a script: you'll see what it asks to do before it does anything.";
std::string const NEW_KEY = "Signed by a key new to wendle: nothing vouches for who holds it. Its updates will have to "
                            "be signed by the same key, or one it hands over to.";

TEST(PluginOffers, WhatIsAskedOrRefusedByHowThePackageMeetsTheInstalledVersion)
{
    if (!python_signs())
        WENDLE_MISSING("python3 with PyNaCl", "python3-nacl (scripts/setup)");
    Offers o;
    // Offering only asks. Nothing is installed until a question is resolved, which is why the
    // second 1.2.0 below is again an install and not an update.
    EXPECT_EQ(o.offer(o.make("1.2.0", std::nullopt)),
        "Install Tasks 1.2.0?|Unsigned: there's no telling who made it.\n" + RUNS + "|no key");
    // Must come before the fingerprint is looked up, since make() is what records it and at()
    // throws for a seed not yet used.
    fs::path const looks = o.make("1.2.0", SEED_A, true);
    std::string const key_a = "Its key: " + o.fingerprints.at(SEED_A);
    ASSERT_EQ(key_a.size(), std::string("Its key: xxxx xxxx xxxx xxxx").size());
    EXPECT_EQ(o.offer(looks), "Install Tasks 1.2.0?|" + NEW_KEY + "\nIt runs nothing: it only adds looks.|" + key_a);

    // 1.9.0 signed by A is installed.
    (void)o.offer(o.make("1.9.0", SEED_A));
    ASSERT_TRUE(o.asked());
    // Choice 0 accepts the question.
    o.app->resolve_pending(0, o.headless.ctx(), o.clock);
    EXPECT_EQ(o.toast(), "Tasks 1.9.0 is installed");
    ASSERT_TRUE(o.app->plugins().find("acme.tasks"));

    struct Case {
        std::string version;
        std::string seed;
        std::string said;
    };
    std::string const same = "Signed by the same key as the version you have.\n" + RUNS + "|" + key_a;
    std::string const older = "That package can't be installed: Tasks: it's version {}, older than the 1.9.0 you have. "
                              "Remove it first to go back.";
    // Works on a copy, so the pattern keeps its {} for the next version.
    auto older_of = [&](std::string const& version) {
        std::string text = older;
        return text.replace(text.find("{}"), 2, version);
    };
    // By number 1.10.0 is newer than 1.9.0, since 10 is more than 9, though as text it would sort
    // before it. 1.9.0-beta is older because a pre-release comes before its release.
    Case const cases[] = {
        // Numbers compare as numbers, never as text.
        { "1.10.0", SEED_A, "Update Tasks from 1.9.0 to 1.10.0?|" + same },
        { "1.8.0", SEED_A, older_of("1.8.0") },
        { "1.9.0-beta", SEED_A, older_of("1.9.0-beta") },
        // Build metadata plays no part: the same version again.
        { "1.9.0+7", SEED_A, "Update Tasks from 1.9.0 to 1.9.0+7?|" + same },
        { "1.9.0", SEED_A, "Update Tasks from 1.9.0 to 1.9.0?|" + same },
    };
    // None of these questions is resolved, so every case meets the same installed 1.9.0.
    for (Case const& c : cases)
        EXPECT_EQ(o.offer(o.make(c.version, c.seed)), c.said) << c.version;

    // 2.0.0 is newer than what is installed, so its age can't be the reason for refusing it; only
    // the signer differs. The same holds for the unsigned one after it.
    std::string const stranger = o.offer(o.make("2.0.0", SEED_B));
    EXPECT_TRUE(stranger.starts_with("That package can't be installed: Tasks: ") && stranger.ends_with("."))
        << stranger;
    EXPECT_FALSE(o.asked()) << "a key the installed version never handed over to";
    std::string const unsigned_update = o.offer(o.make("2.0.0", std::nullopt));
    EXPECT_TRUE(unsigned_update.starts_with("That package can't be installed: Tasks: ")) << unsigned_update;

    // Taken: the update replaces the version before, its signer pinned.
    (void)o.offer(o.make("1.10.0", SEED_A));
    // Cleared after the offer, so the log line looked for below can only come from the
    // installation.
    o.heard.clear();
    o.app->resolve_pending(0, o.headless.ctx(), o.clock);
    EXPECT_EQ(o.toast(), "Tasks 1.10.0 is installed");
    EXPECT_TRUE(std::ranges::any_of(
        o.heard, [](std::string const& line) { return line == "plugin_log acme.tasks Installing version 1.10.0"; }));
    // Looked up again after the update instead of reusing an earlier pointer.
    auto const* tasks = o.app->plugins().find("acme.tasks");
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks->manifest->version.text(), "1.10.0");
    // Reads the file from disk with Python's own TOML parser, so the check covers what was saved
    // and not just what the application holds in memory.
    std::string const grants
        = wendle_test::command_output("/usr/bin/python3 -c 'import sys, tomllib; "
                                      "print(tomllib.load(open(sys.argv[1], \"rb\"))[\"signers\"][\"acme.tasks\"])' '"
            + wendle_plugin::installed::grants_path(o.home.config()).string() + "'");
    EXPECT_NE(grants.find(o.app->plugins().grants.trust("acme.tasks")->keys.at(0)), std::string::npos)
        << "grants.toml pins its signer: " << grants;
}

} // namespace plugin_offers_tests
