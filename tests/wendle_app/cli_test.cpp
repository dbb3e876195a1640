#include "wendle_app/cli.hpp"

#include <gtest/gtest.h>

#include <sstream>

// Launches and previews are written with designated fields, leaving the rest at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace wendle_app;
using cli::Start;
using Kind = Preview::Kind;

struct Ran {
    Start start;
    std::string out;
    std::string err;
};

Ran run(std::vector<char const*> const& args, std::optional<std::string_view> dev_env = std::nullopt)
{
    std::ostringstream out, err;
    Start start = cli::start(args, { "1.2.3", dev_env, out, err });
    return { std::move(start), out.str(), err.str() };
}

std::string joined(std::vector<char const*> const& args)
{
    std::string text;
    for (char const* a : args)
        text += std::string(a) + " ";
    return text;
}

TEST(Cli, ExitsWithTheRightCodeAndWords)
{
    struct Case {
        std::vector<char const*> args;
        int code;
        std::string out_prefix;
        std::string err_prefix;
    };
    std::string const usage = "Usage: wendle [OPTIONS] [VAULT] [SUBCOMMAND]\n";
    Case const cases[] = {
        { { "--version" }, 0, "wendle 1.2.3\n", "" },
        { { "-V" }, 0, "wendle 1.2.3\n", "" },
        { { "--help" }, 0, "Plain markdown notes.", "" },
        { { "--bogus" }, 2, "", "wendle: unknown option --bogus\n" + usage },
        // An unknown word is refused even after one that would work.
        { { "--version", "--bogus" }, 2, "", "wendle: unknown option --bogus\n" + usage },
        { { "notes", "more" }, 2, "", "wendle: unknown command more\n" + usage },
        { { "--after-update", "4294967296" }, 2, "", "wendle: " },
        { { "--after-update", "-1" }, 2, "", "wendle: " },
        { { "--after-update" }, 2, "", "wendle: " },
        { { "--preview", "nosuch" }, 2, "", "wendle: there's no screen “nosuch”; wendle preview --list lists them\n" },
        { { "--preview", "Empty" }, 2, "", "wendle: there's no screen “Empty”" },
        { { "--preview", "settings:" }, 2, "", "wendle: there's no screen “settings:”" },
        { { "preview" }, 0, "Screens:\n  empty ", "" },
        { { "preview", "--list", "palette" }, 0, "Screens:\n", "" },
        { { "preview", "nosuch" }, 2, "", "wendle preview: there's no screen “nosuch”" },
        { { "preview", "view", "board" }, 2, "",
            "wendle preview: that screen is a plugin's: name it with --plugin DIR\n" },
        { { "preview", "view" }, 2, "", "wendle: " },
        { { "preview", "panels", "nosuch" }, 2, "", "wendle: " },
        { { "preview", "--plugin", "/no/such/plugin", "palette" }, 2, "",
            "wendle preview: there's no plugin folder “/no/such/plugin”\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(joined(c.args));
        Ran r = run(c.args);
        ASSERT_TRUE(std::holds_alternative<int>(r.start));
        EXPECT_EQ(std::get<int>(r.start), c.code);
        EXPECT_EQ(r.out.substr(0, c.out_prefix.size()), c.out_prefix);
        EXPECT_EQ(r.err.substr(0, c.err_prefix.size()), c.err_prefix);
        if (c.out_prefix.empty()) {
            EXPECT_EQ(r.out, "");
        }
        if (c.err_prefix.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(Cli, HelpShowsWhatUsersTypeAndHidesTheRest)
{
    std::string help = run({ "--help" }).out;
    for (char const* shown :
        { "VAULT", "--dev", "--multi", "preview", "A folder of notes to open; otherwise the last one" })
        EXPECT_NE(help.find(shown), std::string::npos) << shown;
    for (char const* hidden : { "--preview", "--record", "--after-update" })
        EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
}

TEST(Cli, BuildsTheLaunch)
{
    struct Case {
        std::vector<char const*> args;
        Launch launch;
    };
    auto preview = [](Preview p) { return std::optional<Preview>(std::move(p)); };
    Case const cases[] = {
        { {}, {} },
        { { "notes" }, { .vault = "notes" } },
        { { "--multi" }, { .multi = "2" } },
        { { "--multi=lab" }, { .multi = "lab" } },
        { { "--multi", "lab" }, { .vault = "lab", .multi = "2" } },
        { { "--multi=" }, { .multi = "" } }, // start-up refuses the empty name
        { { "--after-update", "4242" }, { .after_update = 4242u } },
        { { "--after-update", "0" }, { .after_update = 0u } },
        { { "--after-update", "4294967295" }, { .after_update = 4294967295u } },
        { { "--dev" }, { .dev = true } },
        { { "--record", "out" }, { .record = "out", .preview = preview({ .kind = Kind::Empty }) } },
        { { "--preview", "settings:plugins", "--record", "out" },
            { .record = "out", .preview = preview({ .kind = Kind::Settings, .text = "plugins" }) } },
        { { "--preview", "panels:" }, { .preview = preview({ .kind = Kind::Panels, .text = "" }) } },
        { { "--preview", "hello" }, { .preview = preview({ .kind = Kind::Empty }) } },
        { { "--preview", "history-now" },
            { .preview = preview({ .kind = Kind::History, .compare = true, .now = true }) } },
        { { "--preview", "connect-vaults" }, { .preview = preview({ .kind = Kind::Connect, .flag = true }) } },
        // The subcommand ignores the top-level vault, instance and old forms.
        { { "notes", "preview", "palette" }, { .preview = preview({ .kind = Kind::Palette }) } },
        { { "--multi=lab", "preview", "palette" }, { .preview = preview({ .kind = Kind::Palette }) } },
        { { "--preview", "settings", "preview", "palette" }, { .preview = preview({ .kind = Kind::Palette }) } },
        { { "preview", "settings", "--dev" }, { .preview = preview({ .kind = Kind::Settings }), .dev = true } },
        { { "preview", "hello" }, { .preview = preview({ .kind = Kind::Empty }) } },
        { { "preview", "--record", "frames", "--trust", "welcome", "3" },
            { .record = "frames", .preview = preview({ .kind = Kind::Welcome, .slide = 3 }), .trust = true } },
        { { "preview", "history", "--now" },
            { .preview = preview({ .kind = Kind::History, .compare = true, .now = true }) } },
        { { "preview", "panels", "tasks" }, { .preview = preview({ .kind = Kind::Panels, .text = "tasks" }) } },
        { { "preview", "update", "--settings" }, { .preview = preview({ .kind = Kind::Update, .flag = true }) } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(joined(c.args));
        Ran r = run(c.args);
        ASSERT_TRUE(std::holds_alternative<Launch>(r.start)) << r.err;
        EXPECT_EQ(std::get<Launch>(r.start), c.launch);
        EXPECT_EQ(r.out + r.err, "");
    }
}

TEST(Cli, DeveloperModeFromTheEnvironment)
{
    struct Case {
        std::optional<std::string_view> env;
        bool dev;
    };
    Case const cases[]
        = { { std::nullopt, false }, { "", false }, { "0", false }, { "1", true }, { "00", true }, { "false", true } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.env ? std::string(*c.env) : "unset");
        EXPECT_EQ(std::get<Launch>(run({}, c.env).start).dev, c.dev);
        EXPECT_TRUE(std::get<Launch>(run({ "--dev" }, c.env).start).dev);
    }
}

TEST(Cli, ForwardedLinesNameAVaultOnlyWhenTheyOpenOne)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::filesystem::path> vault;
    };
    Case const cases[] = {
        { { "notes" }, "notes" },
        { { "--dev", "--multi", "--after-update", "7", "notes" }, "notes" },
        { { "--multi=lab", "notes" }, "notes" },
        { {}, std::nullopt },
        { { "notes", "--preview", "palette" }, std::nullopt },
        { { "notes", "--record", "out" }, std::nullopt },
        { { "notes", "preview", "palette" }, std::nullopt },
        { { "notes", "--bogus" }, std::nullopt },
        { { "--help" }, std::nullopt },
        { { "--version" }, std::nullopt },
    };
    for (Case const& c : cases) {
        std::string line;
        for (auto const& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(cli::vault_named(c.args), c.vault);
    }
}

TEST(Cli, EveryScreenIsListedAndParses)
{
    ASSERT_EQ(cli::screens().size(), 27u);
    for (cli::Screen const& s : cli::screens()) {
        SCOPED_TRACE(std::string(s.name));
        bool plugin_only = s.name == "plugin-page" || s.name == "view" || s.name == "panel";
        std::string name(s.name);
        std::vector<char const*> args { "preview", name.c_str() };
        if (plugin_only)
            args.push_back("key");
        Ran r = run(args);
        // The old spelling reads the same table: it starts the same kind of
        // preview, and refuses the same screens.
        Ran old = run({ "--preview", name.c_str() });
        if (plugin_only) {
            EXPECT_EQ(std::get<int>(r.start), 2);
            EXPECT_EQ(std::get<int>(old.start), 2);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Launch>(r.start)) << r.err;
        ASSERT_TRUE(std::holds_alternative<Launch>(old.start)) << old.err;
        EXPECT_EQ(std::get<Launch>(r.start).preview->kind, s.kind);
        EXPECT_EQ(std::get<Launch>(old.start).preview->kind, s.kind);
    }
}

} // namespace
