// Compiling a plugin's scripts from its folder: the problems, the module
// files, the folder check and the permission-dependent modules.

#include "wendle_script/compile.hpp"

#include "support/temp_dir.hpp"

#include "rune/context.hpp"
#include "rune/vm.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/install.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace wendle_script {
namespace compile_tests {

    namespace fs = std::filesystem;
    using wendle_plugin::permission::Permission;
    using wendle_plugin::permission::Set;

    // Gives a valid manifest whose `main` is whatever the test wants, including none at all.
    wendle_plugin::manifest::Manifest manifest_with(std::optional<std::string> main)
    {
        // A manifest needs a main or something it contributes.
        auto parsed = wendle_plugin::manifest::Manifest::parse(
            "id = \"acme.test\"\nname = \"Test\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
            "main = \"main.rn\"\n");
        EXPECT_TRUE(parsed);
        wendle_plugin::manifest::Manifest m = std::move(*parsed);
        // Set after parsing, so that a manifest without a main can be had although the parser was
        // given one.
        m.main = std::move(main);
        return m;
    }

    /// Counts what it is asked to read.
    class CountingFiles : public PluginFiles {
    public:
        using PluginFiles::PluginFiles;
        // Counted before the file is opened, so a read that fails counts too.
        rune::Result<std::string, std::string> read(fs::path const& path) override
        {
            ++reads;
            return PluginFiles::read(path);
        }
        // Starts at zero for each object, so a test that wants a fresh count makes a new one.
        int reads = 0;
    };

    /// The one problem of a failed compile, or "compiled: {warnings}".
    std::string outcome(fs::path const& folder, std::optional<std::string> main, Set permissions = {})
    {
        // Goes through the form of `compile` that takes a folder; tests that count reads call the
        // form that takes the files instead.
        auto r = compile(folder, manifest_with(std::move(main)), permissions);
        if (r)
            return "compiled: " + r->warnings;
        // The check fails the test but lets it go on, so the next line still has to cope with an
        // empty list.
        EXPECT_EQ(r.error().size(), 1u);
        return r.error().empty() ? "" : r.error()[0].text;
    }

    // A failed compile is expected to give a single problem, whose text begins with the script's
    // path as the manifest wrote it. The exception is a manifest with no main, where there is no
    // path to name.
    TEST(Compile, EachFailureIsOneProblem)
    {
        // No main: nothing is read.
        {
            wendle_test::TempDir dir;
            // The script is there and would compile, so the refusal can come just from the
            // manifest, and the count of zero shows it comes before any reading.
            dir.write("main.rn", "fn main() {}");
            CountingFiles files(dir.path());
            auto r = compile(files, manifest_with(std::nullopt), {});
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), std::vector<Problem> { Problem { "it has no script to run (main)" } });
            EXPECT_EQ(files.reads, 0);
        }
        // A real, valid script in another folder. The absolute path and the linked folder both
        // lead to it, so those rows are refused for where the file is and not because it is
        // missing.
        wendle_test::TempDir outside;
        outside.write("x.rn", "fn main() {}");
        struct Row {
            char const* name;
            std::map<std::string, std::string> files;
            // Each pair is the link's name in the plugin's folder, then its target.
            std::vector<std::pair<std::string, std::string>> links;
            std::string main;
            std::string problem;
        };
        // With main `src/x.rn` and `src` a link, the path appears twice: first as the manifest's
        // main, then in the sentence that refuses the link. A link is refused even when its target
        // is in the same folder, as with `real.rn`. The byte 0xff can't occur in UTF-8, so one of
        // them is enough to spoil the text.
        Row const rows[] = {
            { "a parent part", {}, {}, "../x.rn", "../x.rn: it isn't in the plugin's folder" },
            { "absolute elsewhere", {}, {}, (outside.path() / "x.rn").string(),
                (outside.path() / "x.rn").string() + ": it isn't in the plugin's folder" },
            { "main a link to a file of its own", { { "real.rn", "fn main() {}" } }, { { "main.rn", "real.rn" } },
                "main.rn", "main.rn: main.rn is a link, and a plugin's files are its own" },
            { "main in a linked folder", {}, { { "src", outside.path().string() } }, "src/x.rn",
                "src/x.rn: src/x.rn is a link, and a plugin's files are its own" },
            { "not UTF-8", { { "main.rn", "fn main() { \"\xff\" }" } }, {}, "main.rn", "main.rn: it isn't UTF-8 text" },
            { "missing", {}, {}, "main.rn", "main.rn: it can't be read: no such file or directory" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            wendle_test::TempDir dir;
            for (auto const& [path, text] : row.files)
                dir.write(path, text);
            // A relative target such as `real.rn` is resolved from the folder the link is in, so
            // it points to the file just written there. An absolute one is used as it stands.
            for (auto const& [link, target] : row.links)
                fs::create_symlink(target, dir / link);
            EXPECT_EQ(outcome(dir.path(), row.main), row.problem);
        }
    }

    // For `mod util;` in main.rn, the files tried are util/mod.rn and util.rn, with the first
    // winning. A module that can't be loaded is reported at its declaration.
    TEST(Compile, ModulesAreFoundBesideTheRootScript)
    {
        wendle_test::TempDir outside;
        // A module that would work if it were reached through the linked folder, so the row can
        // fail just because of the link.
        outside.write("util.rn", "pub fn f() { 1 }");
        // A row that leaves out its last field expects the declaration at the very start of
        // main.rn. The row for the linked folder sets it, since its `mod util` stands in lib.rn.
        struct Row {
            char const* name;
            std::map<std::string, std::string> files;
            std::vector<std::pair<std::string, std::string>> links;
            /// A fragment of the one problem, or "" for a compile.
            std::string problem;
            /// Where the declaration is.
            std::string at = "--> main.rn:1:1";
        };
        std::string const main = "mod util;\nfn main() { util::f() }\n";
        // In the first row util.rn is broken on purpose: the compile succeeds just if util/mod.rn
        // was taken and the other was left alone.
        Row const rows[] = {
            { "mod.rn before util.rn",
                { { "main.rn", main }, { "util/mod.rn", "pub fn f() { 2 }" }, { "util.rn", "pub fn f( {" } }, {}, "" },
            { "neither file", { { "main.rn", main } }, {}, "there's no util.rn (or util/mod.rn) for it" },
            { "a linked module file", { { "main.rn", main }, { "real.rn", "pub fn f() { 1 }" } },
                { { "util.rn", "real.rn" } }, "util.rn is a link, and a plugin's files are its own" },
            { "a linked folder",
                { { "main.rn", "mod lib;\nfn main() { lib::util::f() }\n" }, { "lib.rn", "pub mod util;" } },
                { { "lib", outside.path().string() } }, "lib/util.rn is a link, and a plugin's files are its own",
                "--> lib.rn:1:1" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            wendle_test::TempDir dir;
            for (auto const& [path, text] : row.files)
                dir.write(path, text);
            for (auto const& [link, target] : row.links)
                fs::create_symlink(target, dir / link);
            std::string const got = outcome(dir.path(), "main.rn");
            // No problem means a compile with no warnings either, hence the exact comparison. The
            // row ends there, as the later checks are about an error's text.
            if (row.problem.empty()) {
                EXPECT_EQ(got, "compiled: ");
                continue;
            }
            EXPECT_NE(got.find(row.problem), std::string::npos) << got;
            // At the declaration, in the rendered text, named from the folder.
            EXPECT_NE(got.find(row.at), std::string::npos) << got;
            // The temporary folder's own path mustn't leak into the message; files are named
            // relative to the plugin.
            EXPECT_EQ(got.find(dir.path().string()), std::string::npos) << got;
        }
        // The module is really util/mod.rn's.
        wendle_test::TempDir dir;
        // Now both files are valid and differ in their result, 2 against 1, so running the script
        // tells which one was compiled.
        dir.write("main.rn", main);
        dir.write("util/mod.rn", "pub fn f() { 2 }");
        dir.write("util.rn", "pub fn f() { 1 }");
        auto r = compile(dir.path(), manifest_with("main.rn"), {});
        ASSERT_TRUE(r);
        rune::Vm vm(r->context, r->unit);
        auto got = vm.call(*vm.lookup_function("main"), {});
        ASSERT_TRUE(got);
        EXPECT_EQ(got->as_i64(), 2);
    }

    // Calls the loader and the reader directly, without a compile around them, to reach refusals a
    // plugin's script wouldn't normally meet.
    TEST(Compile, TheLoaderRefusesWhatIsNoModuleFile)
    {
        wendle_test::TempDir dir;
        PluginFiles files(dir.path());
        // No file has been written at this point, so both refusals below are about the path and
        // the name given, not about what is on disk.
        auto beside = files.load("main.rn", rune::ItemPath { "util" }, {});
        ASSERT_FALSE(beside);
        EXPECT_EQ(beside.error().message, "a module needs a file to be beside");
        // A name of ".." would turn into a step up to the parent folder if it were joined to the
        // path, so it is refused as a name.
        auto named = files.load(dir / "main.rn", rune::ItemPath { ".." }, {});
        ASSERT_FALSE(named);
        EXPECT_EQ(named.error().message, "a module is named by its name alone");

        // Reading opens each part without following links: a link in place
        // by the time of the read is refused there, whatever was checked.
        dir.write("real/x.rn", "fn main() {}");
        // The links are made after `files`, and their targets lie in the plugin's own folder. What
        // is refused is therefore the link itself, first as a folder on the way and then as the
        // last part.
        fs::create_symlink(dir / "real", dir / "swapped");
        fs::create_symlink(dir / "real/x.rn", dir / "main.rn");
        auto through = files.read(dir / "swapped/x.rn");
        ASSERT_FALSE(through);
        EXPECT_EQ(through.error(), "swapped/x.rn is a link, and a plugin's files are its own");
        auto last = files.read(dir / "main.rn");
        ASSERT_FALSE(last);
        EXPECT_EQ(last.error(), "main.rn is a link, and a plugin's files are its own");
        // The same file by its real path is read, which shows the two refusals weren't about the
        // file.
        EXPECT_EQ(files.read(dir / "real/x.rn"), "fn main() {}");
    }

    // The error is two modules deep, so its file name has to be built from the folder:
    // `lib/util.rn`, not `util.rn` or a full path.
    TEST(Compile, DiagnosticsNameFilesFromTheFolderWithoutColourOrTrailingSpace)
    {
        wendle_test::TempDir dir;
        // Has an unused variable besides the unknown name in lib/util.rn, so there is a warning as
        // well as an error, and still one problem is expected.
        dir.write("main.rn", "mod lib;\nfn main() { let unused = 1; lib::util::f() }\n");
        dir.write("lib/mod.rn", "pub mod util;");
        dir.write("lib/util.rn", "pub fn f() { nope }");
        std::string const got = outcome(dir.path(), "main.rn");
        // The line is fixed and the column is left open.
        EXPECT_NE(got.find("lib/util.rn:1:"), std::string::npos) << got;
        EXPECT_EQ(got.find(dir.path().string()), std::string::npos) << got;
        // 0x1b is the escape character that begins a terminal colour code, so its absence means
        // plain text.
        EXPECT_EQ(got.find('\x1b'), std::string::npos) << got;
        // Must stop the test on an empty text, for which `back()` has no meaning.
        ASSERT_FALSE(got.empty());
        // The cast is needed because `isspace` takes an unsigned char's value, and a byte above
        // 127 could be negative as a plain char.
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(got.back())));
        // The same folder given with a trailing "/".
        auto r = compile(dir.path().string() + "/", manifest_with("main.rn"), {});
        ASSERT_FALSE(r);
        // Compared with the whole earlier text, so a trailing slash mustn't shift how the files
        // are named.
        EXPECT_EQ(r.error()[0].text, got);
    }

    // Warnings of a successful compile are one text. The lints' lines name a file and a line; the
    // compiler's part begins with "warning: ".
    TEST(Compile, WarningsAreTheCompilersThenTheLints)
    {
        std::string const arm = "fn pick(x) { match x { \"a\" => { let v = 1; v } _ => 0 } }\n";
        {
            wendle_test::TempDir dir;
            dir.write("main.rn", "fn main() { 1 }\n");
            EXPECT_EQ(outcome(dir.path(), "main.rn"), "compiled: ");
        }
        {
            wendle_test::TempDir dir;
            dir.write("main.rn", "fn main() { pick(\"a\") }\n" + arm);
            // Compared whole: with nothing from the compiler, the text starts with the lint, with
            // no blank line before it or after it.
            EXPECT_EQ(outcome(dir.path(), "main.rn"),
                "compiled: main.rn:2: this arm's block ends in `v`, a variable of its own: in a match on text or a "
                "number, Rune 0.14 gives nothing for it. Build the value in a function, or end the block in a call.");
        }
        {
            wendle_test::TempDir dir;
            dir.write("main.rn", "fn main() { let unused = 2; pick(\"a\") }\n" + arm);
            std::string const got = outcome(dir.path(), "main.rn");
            ASSERT_TRUE(got.starts_with("compiled: warning: ")) << got;
            // The newline in front shows that the lint starts a line of its own, after the
            // compiler's part that the check above found at the start.
            EXPECT_NE(got.find("\nmain.rn:2: this arm's block"), std::string::npos) << got;
        }
    }

    // The same script compiles or fails by its permissions alone. With writing granted,
    // `wendle::notes` exists but lacks `read`, so the message names the function and the
    // permission that would offer it.
    TEST(Compile, ModulesOfferWhatThePermissionsAllow)
    {
        wendle_test::TempDir dir;
        dir.write("main.rn", "fn main() { wendle::notes::read(\"a.md\") }\n");
        EXPECT_EQ(outcome(dir.path(), "main.rn", Set { Permission::NotesRead }), "compiled: ");
        std::string const without = outcome(dir.path(), "main.rn", Set { Permission::NotesWrite });
        EXPECT_NE(
            without.find("wendle::notes::read needs the permission \"notes.read\" in plugin.toml"), std::string::npos)
            << without;
    }

    // When a name can't be found, the message depends on whether some permission would offer it.
    // If one would, the permission is named; if none would, it is the usual error for an unknown
    // item.
    TEST(Compile, WhatOnlyAPermissionOffersIsSaidToNeedIt)
    {
        struct Row {
            char const* script;
            Set granted;
            char const* said;
        };
        // What is named is the first part that isn't there. With nothing granted `wendle::notes`
        // itself is absent, and either notes permission would bring it; with reading granted the
        // module exists, so `wendle::notes::write` is named with the one it needs. An unknown item
        // keeps the name as the script wrote it, so `events::sahre` stays short, while a missing
        // permission is told by the full name even through an import.
        Row const rows[] = {
            { "use wendle::notes;\nfn main() { notes::read(\"a.md\") }\n", {},
                "wendle::notes needs the permission \"notes.read\" or \"notes.write\" in "
                "plugin.toml" },
            { "fn main() { wendle::net::fetch(\"https://a.example\") }\n", { Permission::NotesRead },
                "wendle::net needs the permission \"net\" in plugin.toml" },
            { "fn main() { wendle::notes::write(\"a.md\", \"x\") }\n", { Permission::NotesRead },
                "wendle::notes::write needs the permission \"notes.write\" in plugin.toml" },
            // A module's function reached through its import is said by
            // its whole name.
            { "use wendle::events;\nfn main() { events::share(\"focus\") }\n", {},
                "wendle::events::share needs the permission \"plugins.share\" in plugin.toml" },
            { "use wendle::{events, notes};\nfn main() { notes::write(\"a.md\", \"x\") }\n", { Permission::NotesRead },
                "wendle::notes::write needs the permission \"notes.write\" in plugin.toml" },
            // A name no permission offers is a typo, and said as one.
            { "fn main() { wendle::notes::raed(\"a.md\") }\n", { Permission::NotesRead },
                "no item named `wendle::notes::raed`" },
            { "fn main() { wendle::nope::x() }\n", {}, "no item named `wendle::nope::x`" },
            { "fn main() { other::x() }\n", {}, "no item named `other::x`" },
            { "use wendle::events;\nfn main() { events::sahre(\"focus\") }\n", { Permission::PluginsShare },
                "no item named `events::sahre`" },
        };
        for (Row const& row : rows) {
            wendle_test::TempDir dir;
            dir.write("main.rn", row.script);
            std::string const got = outcome(dir.path(), "main.rn", row.granted);
            EXPECT_NE(got.find(row.said), std::string::npos) << row.script << "\n" << got;
            // The check below is that the usual error is absent, which can't hold for the rows
            // that expect it.
            if (std::string_view(row.said).starts_with("no item"))
                continue;
            // The sentence about the permission takes the place of the usual error and isn't added
            // to it.
            EXPECT_EQ(got.find("no item named"), std::string::npos) << got;
        }
        // Every name of one failure is said, each as its own permission.
        wendle_test::TempDir dir;
        dir.write("main.rn",
            "fn main() { wendle::net::fetch(\"https://a.example\"); wendle::notes::write(\"a.md\", \"x\"); "
            "wendle::nope::x() }\n");
        // `outcome` also expects a single problem, so the three sentences have to be in one text.
        // Their order isn't checked.
        std::string const got = outcome(dir.path(), "main.rn", { Permission::NotesRead });
        for (char const* said : { "wendle::net needs the permission \"net\" in plugin.toml",
                 "wendle::notes::write needs the permission \"notes.write\" in plugin.toml",
                 "no item named `wendle::nope::x`" })
            EXPECT_NE(got.find(said), std::string::npos) << said << "\n" << got;
    }

    // Makes building fail at a chosen step, first on a module built by hand to show where that
    // step falls, then in a real compile to show what the user is told.
    TEST(Compile, ARefusalWhileTheNameTypesAreInstalledIsTheOnlyProblem)
    {
        wendle_test::TempDir dir;
        dir.write("main.rn", "fn main() { wendle::Icon::Plus }");
        // The module `wendle` is built first: `Event` takes its declaration,
        // its variant test, its record, its enumeration, a kind per variant
        // and a record and constructor per variant; `install` comes next,
        // and the refusal lands inside its `Icon`.
        constexpr std::size_t EVENT_STEPS = 4 + 3 * names::EventName::COUNT;
        {
            rune::Module root({ "wendle" });
            // Lets all of Event's steps pass and refuses the fourth one after them. If there were
            // 10 event names, Event would take 4 + 3 * 10 = 34 steps and step 38 would be refused.
            rune::testing::refuse_building_at(EVENT_STEPS + 4);
            // The results are kept in variables so that the refusal is switched off before
            // anything is checked.
            bool const event
                = static_cast<bool>(root.declare_type(names::EventName::type(), names::EventName::declare));
            bool const installed = static_cast<bool>(names::install(root));
            // Zero switches the refusal off. It is set by a free function and not tied to `root`,
            // so leaving it on would reach whatever is built next.
            rune::testing::refuse_building_at(0);
            EXPECT_TRUE(event);
            EXPECT_FALSE(installed);
            rune::ModuleMeta const meta = root.meta();
            // Icon's record is already in the module when the refusal comes, but without variants.
            // This confirms that the step count above really lands inside Icon; if declaring a
            // type takes more or fewer steps, this is where it shows.
            ASSERT_EQ(meta.types.size(), 2u);
            EXPECT_EQ(meta.types[1].full_name, "::wendle::Icon");
            EXPECT_TRUE(meta.types[1].variants.empty());
        }
        CountingFiles files(dir.path());
        // The same number works for a compile because the module `wendle` is the first thing it
        // builds.
        rune::testing::refuse_building_at(EVENT_STEPS + 4);
        auto r = compile(files, manifest_with("main.rn"), {});
        // Has to come before the ASSERT, which would leave the test with the refusal still on.
        rune::testing::refuse_building_at(0);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), std::vector<Problem> { Problem { "out of memory while building the module" } });
        // The modules are built before the script is read, so a failure there costs no file
        // access.
        EXPECT_EQ(files.reads, 0);
        // Without the refusal the same plugin compiles.
        CountingFiles again(dir.path());
        EXPECT_TRUE(compile(again, manifest_with("main.rn"), {}));
        // One read, for main.rn, which declares no modules of its own.
        EXPECT_EQ(again.reads, 1);
    }

    // Calls the folder check by itself, with full paths for both the folder and the file.
    TEST(InsidePlugin, ComparesWholePartsAndLooksOnlyBelowTheFolder)
    {
        wendle_test::TempDir dir;
        // The dot in the folder's name is there so that `a.b` looks like the start of its
        // neighbour `a.bc` in the rows below.
        dir.write("a.b/x.rn", "");
        dir.write("real/x.rn", "");
        fs::create_symlink(dir / "real", dir / "linked");
        fs::create_symlink(dir / "a.b", dir / "folder");
        struct Row {
            char const* name;
            fs::path root;
            fs::path path;
            // No value means the path is allowed.
            std::optional<std::string> refusal;
        };
        // As plain text "a.bc/x.rn" begins with "a.b", but its first part is a different name, so
        // it is outside. `a.b/../real/x.rn` does begin with the folder's parts and is refused for
        // its "..". A path that doesn't exist yet is allowed, so the check can be made before a
        // file is there. The folder may itself be a link, since just the parts below it are looked
        // at.
        Row const rows[] = {
            { "inside", dir / "a.b", dir / "a.b/x.rn", std::nullopt },
            { "a longer name is another folder", dir / "a.b", dir / "a.bc/x.rn", "it isn't in the plugin's folder" },
            { "a parent part", dir / "a.b", dir / "a.b/../real/x.rn", "it isn't in the plugin's folder" },
            { "not there yet", dir / "a.b", dir / "a.b/new/y.rn", std::nullopt },
            { "a linked folder below", dir.path(), dir / "linked/x.rn",
                "linked/x.rn is a link, and a plugin's files are its own" },
            { "the folder itself a link", dir / "folder", dir / "folder/x.rn", std::nullopt },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            auto r = inside_plugin(row.root, row.path);
            if (!row.refusal) {
                EXPECT_TRUE(r) << r.error();
                // An allowed path has no error to compare, so the row is done.
                continue;
            }
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *row.refusal);
        }
    }

} // namespace compile_tests
} // namespace wendle_script
