/*
 * Turns a command line into an exit status, a launch of the window, or a plugin command to run.
 * `take_multi` first lifts out the --multi words, then a newly built Grammar parses the rest into
 * its one Parsed, and `decided` looks at the result in a fixed order and hands it to the matching
 * outcome function. SCREENS is the table behind the preview subcommands, their listing and the
 * older --preview spelling, so a change to a row reaches all three. Answers and refusals are
 * written to the two streams passed down, and `start` is where the process's own streams and
 * environment come in. `vault_named` and `Preview::parse` read parts of the same grammar and table
 * without writing anything.
 */
#include "wendle_app/cli.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include "wendle_app/cli/blocks.hpp"
#include "wendle_app/cli/plugin.hpp"
#include "wendle_app/cli/previews.hpp"
#include "wendle_shared/data_folder.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_app::cli {

namespace {

    constexpr std::string_view VERSION = WENDLE_VERSION;
    // The about that -h shows; LONG_ABOUT goes with --help. `Grammar::help_text` puts in the one
    // wanted just before the help is made.
    constexpr std::string_view SHORT_ABOUT = "Plain markdown notes";
    constexpr std::string_view LONG_ABOUT = "Plain markdown notes.\n\nOne wendle runs at a time: starting it again "
                                            "brings the running one forward, opening VAULT there when one is given.";
    constexpr std::string_view USAGE = "Usage: wendle [OPTIONS] [VAULT] [SUBCOMMAND]\n"
                                       "Run wendle --help to see them all.\n";
    constexpr std::string_view DEV_HELP = "Show what's for developers: the Performance view, plugins' script time, "
                                          "frame timings, slow frames in the log (or WENDLE_DEV=1)";
    // Stops after "See " on purpose: `plugin_after_help` finishes the sentence, so text added here
    // has to keep that ending.
    constexpr std::string_view PLUGIN_AFTER_HELP
        = "The signing key is kept in wendle's config folder (signing.key, readable only by you), or given in "
          "WENDLE_SIGNING_KEY. See ";

    /// The packer's page where this copy's plugin docs are, which an author
    /// running an installed program can open.
    std::string plugin_after_help()
    {
        std::optional<std::filesystem::path> const& docs = wendle_shared::data_folder::plugin_docs();
        if (docs)
            return std::string(PLUGIN_AFTER_HELP) + (*docs / "packer.md").string() + ".";
        return std::string(PLUGIN_AFTER_HELP) + "packer.md in the plugin docs (docs/plugins of wendle's source).";
    }
    // Said when plugin-page, view or panel is asked for with no --plugin; see `preview_outcome`.
    constexpr std::string_view PLUGIN_SCREEN = "that screen is a plugin's: name it with --plugin DIR";
    // Both the default of the icon command's DIR and what its help shows as the default. It is
    // relative, so it counts from the working folder.
    constexpr std::string_view ICON_DIR = "assets/icon";

    using Form = ScreenArg::Form;
    using Into = ScreenArg::Into;

    // In these tables a name with leading dashes is declared as a flag and a bare word as a
    // positional argument. `Form` decides how the parser takes it, `Into` which field of Preview
    // it ends in.
    constexpr std::array SETTINGS_ARGS { ScreenArg { "PAGE",
        "A page's id, like plugins or daily-notes; plugins/ID opens a plugin's own page", Form::Text, Into::Text } };
    constexpr std::array WELCOME_ARGS { ScreenArg {
        "SLIDE", "Which slide, counted from the hello's 0", Form::Number, Into::Slide } };
    constexpr std::array HISTORY_ARGS {
        ScreenArg { "--compare", "A version over it in full too: an older one, against the note now", Form::Switch,
            Into::Compare },
        ScreenArg { "--now", "Compare the newest version rather than an older one", Form::Switch, Into::Now },
    };
    // Checked for `wendle preview panels WHICH` alone; the older "panels:WHICH" goes through
    // `Preview::parse`, which takes any text after the colon.
    constexpr std::array<std::string_view, 3> PANEL_CHOICES { "goals", "tasks", "menu" };
    constexpr std::array PANELS_ARGS { ScreenArg {
        "WHICH", "A plugin's panel, or menu for the list of every panel", Form::Text, Into::Text, PANEL_CHOICES } };
    constexpr std::array REVIEW_ARGS { ScreenArg {
        "ID", "A --plugin one's id; the first's otherwise", Form::Text, Into::Text } };
    constexpr std::array PAGE_ARGS { ScreenArg {
        "ID", "Its id; the first --plugin's otherwise", Form::Text, Into::Text } };
    // Required, so `wendle preview view` without a key is refused by the parser itself and never
    // reaches `preview_outcome`.
    constexpr std::array VIEW_ARGS { ScreenArg {
        "KEY", "What its script calls it, like board (or ID/KEY)", Form::Required, Into::Text } };
    constexpr std::array PANEL_ARGS { ScreenArg {
        "KEY", "What its script calls it, like tasks (or ID/KEY)", Form::Required, Into::Text } };
    constexpr std::array UPDATE_ARGS { ScreenArg {
        "--settings", "Settings > General's updates, rather than the notice", Form::Switch, Into::Flag } };

    // After name, about and kind come the arguments, the alias, the flag and whether the older
    // spelling may name the screen. connect and connect-vaults share a kind and differ by the flag
    // alone. The order here is the order of the help and the listing. Grammar keeps pointers to
    // these rows, so they must live as long as the program.
    constexpr std::array SCREENS {
        Screen { "empty", "Nothing open: the greeting", Preview::Kind::Empty, {}, "hello" },
        Screen { "empty-vault", "A vault with no notes in it, a fresh one in a temporary folder",
            Preview::Kind::EmptyVault },
        Screen { "settings", "Settings, on PAGE when one's named", Preview::Kind::Settings, SETTINGS_ARGS },
        Screen { "palette", "The quick switcher", Preview::Kind::Palette },
        Screen { "notices", "A notice of each kind, staying until closed", Preview::Kind::Notices },
        Screen { "dashboard", "A sample custom tab, the way a plugin's dashboard would be", Preview::Kind::Dashboard },
        Screen {
            "properties", "A note with a property of each type, among more tabs than fit", Preview::Kind::Properties },
        Screen { "markdown", "A note with a block a plugin's renderer draws, and a mermaid diagram",
            Preview::Kind::Markdown },
        Screen { "math", "A note with math: formulas among text, display blocks, and one that doesn't parse",
            Preview::Kind::Math },
        Screen { "table", "A note with a table written in its grid, the caret in a cell and its grips out",
            Preview::Kind::Table },
        Screen { "template", "A template's questions, asked as it's put in a note (in a temporary vault)",
            Preview::Kind::Template },
        Screen { "canvas", "A board (a .canvas file): text cards, a note on a card, a link, a group and arrows",
            Preview::Kind::Canvas },
        Screen { "drawing", "A drawing (an .excalidraw file) in its tab, beside a note it's shown in",
            Preview::Kind::Drawing },
        Screen { "release-notes", "This build's release notes, in their tab, as after an update",
            Preview::Kind::ReleaseNotes },
        Screen { "connect", "Connecting to a server, at signing in, with a sample server's answers",
            Preview::Kind::Connect },
        Screen { "connect-vaults", "Connecting to a server, at picking one of its vaults", Preview::Kind::Connect, {},
            {}, true },
        Screen { "toggles", "A note that folds: a heading, a list with items under items, two toggles",
            Preview::Kind::Toggles },
        Screen { "welcome", "The welcome tour, on SLIDE when one's named (1 is the first after the hello)",
            Preview::Kind::Welcome, WELCOME_ARGS },
        Screen { "tabs", "More tabs than fit, with the list of every tab open", Preview::Kind::Tabs },
        Screen {
            "history", "A note kept over a few days, its History panel open", Preview::Kind::History, HISTORY_ARGS },
        Screen { "panels", "Panels and status bar items the way plugins add them: Note info, or WHICH",
            Preview::Kind::Panels, PANELS_ARGS },
        Screen { "plugin-review",
            "The prompt asking to let a plugin run: a --plugin one's, or a sample's that asks for a lot",
            Preview::Kind::PluginReview, REVIEW_ARGS },
        // A plugin's screens need its folder, which the older spelling can't name.
        Screen { "plugin-page", "A --plugin one's page in Settings: what it may do, its sites, its log",
            Preview::Kind::PluginPage, PAGE_ARGS, {}, false, false },
        Screen { "view", "A kind of tab a --plugin one adds, opened once its script adds it", Preview::Kind::View,
            VIEW_ARGS, {}, false, false },
        Screen { "panel", "A panel a --plugin one adds, opened once its script adds it", Preview::Kind::Panel,
            PANEL_ARGS, {}, false, false },
        Screen { "timings", "The frame timings overlay, over a note (dev mode's \"Show frame timings\")",
            Preview::Kind::Timings, {}, {}, false, false },
        Screen { "update", "An update ready to install: its notice, or Settings' updates", Preview::Kind::Update,
            UPDATE_ARGS },
    };
    // Adding or removing a row has to change this number too, or the build stops.
    static_assert(SCREENS.size() == 27);

    // What the grammar fills in while it parses.
    struct Parsed {
        bool version = false;
        std::optional<std::string> vault;
        std::optional<std::string> preview;
        std::optional<std::string> record;
        bool dev = false;
        // A process id, passed on to the Launch as it was read; nothing here checks that such a
        // process exists.
        std::optional<std::uint32_t> after_update;
        std::optional<std::string> draw_blocks;
        bool data_files = false;

        // The preview subcommand's options.
        std::optional<std::string> preview_record;
        // In the order given on the line, which is the order `preview_outcome` loads them into the
        // Launch.
        std::vector<std::string> plugins;
        bool trust = false;
        bool list = false;
        // The arguments of the screens; only one screen is ever parsed.
        std::optional<std::string> text;
        // Stays empty when no SLIDE is given; `filled` then makes it 0, the hello.
        std::optional<std::uint32_t> slide;
        bool compare = false;
        bool now = false;
        bool flag = false;

        std::string icon_dir { ICON_DIR };
        // The words after `wendle help`; those after `wendle plugin help` are kept in PluginArgs
        // instead.
        std::vector<std::string> help_words;
    };

    // The Preview a screen gives with nothing after its name.
    Preview plain(Screen const& s)
    {
        Preview p;
        p.kind = s.kind;
        p.flag = s.flag;
        return p;
    }

    // The Preview a screen gives with what the parser read after its name.
    Preview filled(Screen const& s, Parsed const& parsed)
    {
        Preview p = plain(s);
        // Copies just the fields this screen's own arguments name. The loop follows the table's
        // order, not the order on the line, so `--now --compare` and `--compare --now` give the
        // same Preview.
        for (ScreenArg const& arg : s.args) {
            switch (arg.into) {
            case Into::Text:
                // Stays empty when an optional argument was left out, which is how a named page or
                // panel is told from none.
                p.text = parsed.text;
                break;
            case Into::Slide:
                p.slide = parsed.slide.value_or(0);
                break;
            case Into::Compare:
                // Joined with "or" because Compare and Now both write it: whichever comes later in
                // the table must not undo the other. With --now alone this step leaves false and
                // the Now step below turns it true.
                p.compare = p.compare || parsed.compare;
                break;
            case Into::Now:
                // --now alone compares the newest version.
                p.now = parsed.now;
                p.compare = p.compare || parsed.now;
                break;
            case Into::Flag:
                // Replaces the flag `plain` took from the table. That suits update, the one screen
                // with such an argument; connect-vaults declares none and so keeps its true.
                p.flag = parsed.flag;
                break;
            }
        }
        return p;
    }

    // For the parser an empty answer means the value is accepted and any other text is the reason
    // it isn't. The empty description at the end keeps a note about the check out of the help.
    CLI::Validator const UTF8(
        [](std::string& value) { return wendle_shared::utf8::is_valid(value) ? std::string() : "isn't UTF-8"; }, "");
    // Used on arguments that become paths to write to or read from, so `--record ""` is refused
    // while parsing and not later as a path without a name.
    CLI::Validator const NON_EMPTY(
        [](std::string& value) { return value.empty() ? std::string("an empty path names nothing") : std::string(); },
        "");

    // The grammar, built afresh for every use.
    class Grammar {
    public:
        // The order of the calls matters: a subcommand copies its parent's help flags, footer and
        // extras setting at the moment it is added. What the subcommands should share is set
        // before them, and what belongs to one level alone comes after them.
        Grammar()
        {
            m_app.description(std::string(LONG_ABOUT));
            // -h and --help show different abouts; subcommands made after
            // this inherit both.
            m_app.set_help_flag("-h", "Print help (a shorter one than --help's)");
            // The parser's second help flag serves as the long help. The two flags throw different
            // exceptions, and that is how `decided` knows which about to show.
            m_app.set_help_all_flag("--help", "Print help");
            // A word that names a subcommand is taken as that subcommand first, so a folder called
            // plugin has to be written ./plugin. Unlike --preview's value it isn't checked for
            // UTF-8: it becomes a path with the bytes it came with.
            m_app.add_option("VAULT", m_p.vault, "A folder of notes to open; otherwise the last one");
            // An empty group hides an option from the help while the parser still accepts it.
            m_app
                .add_option(
                    "--preview", m_p.preview, "The old spelling of `wendle preview SCREEN`, like settings:plugins")
                ->option_text("SCREEN")
                ->check(UTF8)
                ->group("");
            m_app
                .add_option("--record", m_p.record,
                    "The old spelling of `wendle preview … --record DIR`; alone, it records the greeting")
                ->option_text("DIR")
                ->check(NON_EMPTY)
                ->group("");
            add_dev(m_app);
            m_app
                .add_option("--after-update", m_p.after_update,
                    "Started by an update: wait for the wendle it replaces (this process id) to quit, then take over")
                ->option_text("PID")
                ->group("");
            // Read before the parser sees the line (see take_multi); declared
            // here so that the help shows it.
            std::string const multi_help
                = "Run beside the wendle already running, as another computer would: its own config folder "
                  "(wendle-NAME, wendle-2 when unnamed), session and sign-ins. For trying a remote vault from two "
                  "windows on one machine";
            m_app.add_flag("--multi", multi_help)->option_text("[=NAME]");
            // Stored, not acted on, while parsing: `decided` prints the version after it has
            // refused leftover words, so `wendle -V --bogus` is a refusal.
            m_app.add_flag("-V,--version", m_p.version, "Print the version");
            // How an install is checked: both unlisted.
            m_app
                .add_option("--draw-blocks", m_p.draw_blocks,
                    "Draw the note's math, Typst and Mermaid blocks without a window and print each picture's size")
                ->option_text("NOTE")
                ->check(NON_EMPTY)
                ->group("");
            m_app.add_flag("--data-files", m_p.data_files, "List the data files wendle reads, in its data folder")
                ->group("");

            add_preview();
            m_plugin = m_app.add_subcommand("plugin", "Make, check, pack and install plugins");
            add_dev(*m_plugin);
            // One subcommand under each level; with none, its own help or a refusal.
            m_plugin->require_subcommand(0, 1);
            // `add_dev` is handed along so that a --dev on a plugin command writes the same
            // `m_p.dev` as anywhere else. The function captures this Grammar, which is one more
            // reason for it to stay in place.
            declare_plugin(*m_plugin, m_plugin_args, [this](CLI::App& command) { add_dev(command); });
            // Looking up a subcommand that doesn't exist throws, so this has to follow
            // `declare_plugin`, which must have added signers. `plugin_outcome` relies on the same
            // name.
            m_plugin->get_subcommand("signers")->require_subcommand(0, 1);
            // After its subcommands, which would inherit it.
            m_plugin->footer(plugin_after_help());
            m_icon = m_app.add_subcommand(
                "icon", "Write wendle's icon as a release build takes it: an .icns, an .ico and PNGs");
            // The default shown is read from `icon_dir` at this call, so the field needs its value
            // before it.
            m_icon->add_option("DIR", m_p.icon_dir, "Where to write them")->check(NON_EMPTY)->capture_default_str();
            add_dev(*m_icon);
            // The words after it are plain text to the parser and are matched to commands later,
            // in `help_below`. Nothing they name is entered or checked for its required arguments.
            m_help = m_app.add_subcommand("help", "Print the help of wendle, or of the command named after it");
            m_help->add_option("COMMAND", m_p.help_words, "A command, and one of its own after it");
            add_dev(*m_help);

            // Set once the subcommands exist, so that they don't inherit it:
            // the top level says itself what it didn't take.
            m_app.allow_extras();
            // None is allowed because a bare `wendle` is a launch. The limit of one also keeps
            // later words as arguments: in `wendle help preview`, "preview" would otherwise be
            // taken as a second command of the top level.
            m_app.require_subcommand(0, 1);
        }

        CLI::App& app() { return m_app; }
        Parsed& parsed() { return m_p; }
        CLI::App& preview() { return *m_preview; }
        CLI::App& plugin() { return *m_plugin; }
        CLI::App& icon() { return *m_icon; }
        PluginArgs const& plugin_args() const { return m_plugin_args; }
        CLI::App& help() { return *m_help; }

        // Throws CLI::ParseError, or one of the two help exceptions derived from it, when the line
        // isn't to be run. What was read up to then stays in `m_p` and in the commands entered,
        // and `chain` makes use of that.
        void parse(std::vector<std::string> const& words)
        {
            // The parser skips the first entry as the program's name, so one is put there. The
            // rest are pointers into `words`, which must outlive the call.
            std::vector<char const*> argv { "wendle" };
            for (std::string const& w : words)
                argv.push_back(w.c_str());
            m_app.parse(static_cast<int>(argv.size()), argv.data());
        }

        /// The screen the preview subcommand named, if one of its own.
        std::optional<Preview> screen() const
        {
            // An alias has an entry of its own pointing at the same row, so `wendle preview hello`
            // gives the Preview of empty. At most one entry can match, since the preview command
            // takes one subcommand.
            for (auto const& [command, screen] : m_screens) {
                if (command->parsed())
                    return filled(*screen, m_p);
            }
            return std::nullopt;
        }

        /// The names of the commands the line went into: "wendle preview settings".
        std::string chain() const
        {
            // Goes down one level a turn until no command below was entered. It also works after a
            // failed parse, where it names the deepest command reached: a bad option after `wendle
            // preview settings` gives "wendle preview settings", and the refusal points to that
            // command's help.
            std::string names = "wendle";
            CLI::App const* at = &m_app;
            for (;;) {
                // The filter looks at all subcommands and keeps those entered; with one allowed at
                // a level, the first is the one.
                std::vector<CLI::App const*> const into
                    = at->get_subcommands([](CLI::App const* sub) { return sub->parsed() > 0; });
                if (into.empty())
                    return names;
                at = into.front();
                names += " " + at->get_name();
            }
        }

        /// The help of the command the line went into, with the top level's
        /// short or long about.
        std::string help_text(bool long_about)
        {
            // Changes the top level's about alone. When the line went into a subcommand, `help`
            // passes on to it and its own description is shown whichever about was asked for.
            m_app.description(std::string(long_about ? LONG_ABOUT : SHORT_ABOUT));
            return m_app.help();
        }

    private:
        // The commands' flags share one field, and a flag that isn't given writes nothing, so
        // `wendle --dev preview` and `wendle preview --dev` both leave it true.
        void add_dev(CLI::App& command)
        {
            // Global, yet declared on every command rather than let fall
            // through: a fall-through would carry every other option with it.
            command.add_flag("--dev", m_p.dev, std::string(DEV_HELP));
        }

        void add_preview()
        {
            m_preview = m_app.add_subcommand("preview", "Show one screen for a look, leaving your session alone");
            // None is allowed, since a bare `wendle preview` lists the screens and a plugin's
            // preview is no subcommand.
            m_preview->require_subcommand(0, 1);
            m_preview
                ->add_option(
                    "--record", m_p.preview_record, "Save it frame by frame, 60 a second, as PNGs in DIR, then quit")
                ->option_text("DIR")
                ->check(NON_EMPTY);
            m_preview
                ->add_option("--plugin", m_p.plugins,
                    "Load a plugin into it for the look: its folder, or an installed one's id (again for more)")
                ->option_text("DIR|ID")
                ->check(UTF8)
                // One folder each time, so the screen's name after it is no folder.
                ->allow_extra_args(false);
            m_preview->add_flag("--trust", m_p.trust,
                "Let its plugins reach beyond it: the network, signing in, reading the clipboard, opening links");
            // Wins over a named screen: `wendle preview --list math` lists and opens nothing.
            m_preview->add_flag("--list", m_p.list, "List every screen");
            add_dev(*m_preview);
            for (Screen const& s : SCREENS)
                add_screen(s);
            // After the screens, which would inherit it.
            m_preview->footer("A plugin's own previews are ID/NAME, like vessa.tasks/board.\n"
                              "wendle preview on its own, or with --list, lists every screen, plugins' too.");
            // Set after the screens, which must not inherit it: a first word
            // that names no screen keeps every word after it, options too,
            // for a plugin's own preview.
            m_preview->prefix_command();
        }

        void add_screen(Screen const& s)
        {
            add_screen_named(s, s.name, "Screens");
            // A second name the help and the listing don't show: a screen
            // of its own in no group.
            if (!s.alias.empty())
                add_screen_named(s, s.alias, "");
        }

        // Makes one subcommand from a table row, under the name and in the group given. The
        // screens bind their arguments to the same few fields of Parsed, which works because a
        // line enters one screen at most.
        void add_screen_named(Screen const& s, std::string_view name, std::string const& group)
        {
            CLI::App* command = m_preview->add_subcommand(std::string(name), std::string(s.about));
            command->group(group);
            add_dev(*command);
            for (ScreenArg const& arg : s.args) {
                // The argument's name, which hides the screen's name from here to the end of the
                // loop body.
                std::string const name(arg.name);
                std::string const help(arg.help);
                switch (arg.form) {
                case Form::Switch:
                    // Whatever isn't Compare or Now lands in `flag`. A new kind of switch needs a
                    // branch here as well as in `filled`, or it would silently set the wrong
                    // field.
                    command->add_flag(name,
                        arg.into == Into::Compare   ? m_p.compare
                            : arg.into == Into::Now ? m_p.now
                                                    : m_p.flag,
                        help);
                    break;
                case Form::Number:
                    // The parser refuses a word that isn't a number or doesn't fit 32 bits. How
                    // many slides there are isn't checked here.
                    command->add_option(name, m_p.slide, help);
                    break;
                case Form::Text:
                case Form::Required: {
                    CLI::Option* option = command->add_option(name, m_p.text, help)->check(UTF8);
                    // No choices means any text goes. Where there are some, letter case counts:
                    // "menu" is taken and "Menu" refused.
                    if (!arg.choices.empty())
                        option->check(CLI::IsMember(std::vector<std::string>(arg.choices.begin(), arg.choices.end())));
                    if (arg.form == Form::Required)
                        option->required();
                    break;
                }
                }
            }
            // Keeps the row's address, so `s` must be a row of SCREENS and never a temporary copy.
            // The command itself belongs to `m_preview`.
            m_screens.emplace_back(command, &s);
        }

        CLI::App m_app { "", "wendle" };
        // The options in `m_app` write straight into this object and into `m_plugin_args`, so a
        // Grammar has to stay where it was built for as long as it is used.
        Parsed m_p;
        PluginArgs m_plugin_args;
        // These four point at commands `m_app` owns. The constructor sets them all, so the
        // accessors may follow them without a check.
        CLI::App* m_preview = nullptr;
        CLI::App* m_plugin = nullptr;
        CLI::App* m_icon = nullptr;
        CLI::App* m_help = nullptr;
        std::vector<std::pair<CLI::App*, Screen const*>> m_screens;
    };

    // A lone "-" is no option by this test, but "--" is, which is why `preview_outcome` leaves
    // that one out itself.
    bool looks_like_option(std::string_view word)
    {
        return word.size() > 1 && word.front() == '-';
    }

    // --multi takes its name only after "=", which the parser can't say, so it
    // is read here: "--multi work" is the instance "2" with the vault "work".
    // Gives the rest of the line, or the words that make it unreadable.
    struct Multi {
        std::vector<std::string> rest;
        // None when the line has no --multi at all; "2" when it is given without a name.
        std::optional<std::string> name;
        std::optional<std::string> refused;
    };
    Multi take_multi(std::span<char const* const> args)
    {
        // For the words `--multi --dev --multi=b -- --multi` this gives the name "b" and the rest
        // `--dev -- --multi`: the last name wins, and after "--" a word is left alone even when it
        // looks like the flag.
        Multi m;
        bool options_end = false;
        for (char const* arg : args) {
            std::string_view word = arg;
            // The "--" isn't dropped: it falls through to the last line of the loop, because the
            // parser needs it as well to know where the options end.
            if (!options_end && word == "--")
                options_end = true;
            if (!options_end && word == "--multi") {
                m.name = "2";
                continue;
            }
            // The 8 is the length of "--multi=", so "--multi=work" gives "work". A word such as
            // "--multiple" matches neither test and is left for the parser to judge.
            if (!options_end && word.starts_with("--multi=")) {
                m.name = std::string(word.substr(8));
                // Not cleared by a good name later on the line: one unreadable name refuses the
                // whole line.
                if (!wendle_shared::utf8::is_valid(*m.name))
                    m.refused = "--multi takes a name in UTF-8";
                continue;
            }
            m.rest.emplace_back(word);
        }
        return m;
    }

    // What the parser left over: an option nobody declared, or a word after the vault.
    std::optional<std::string> refusal(std::vector<std::string> const& extras)
    {
        if (extras.empty())
            return std::nullopt;
        // Names the first leftover word and no more, so a line with several mistakes reports one
        // at a time.
        std::string const& word = extras.front();
        return (looks_like_option(word) ? "unknown option " : "unknown command ") + word;
    }

    // Writes the reason with a hint that fits the level: the usage for the top one, otherwise
    // where to find that command's help. It returns the status, so a caller can end with `return
    // refuse(…)`.
    int refuse(std::ostream& err, std::string_view why, std::string const& chain = "wendle")
    {
        err << "wendle: " << why << '\n';
        if (chain == "wendle")
            err << USAGE;
        else
            err << "Run " << chain << " --help to see what it takes.\n";
        return USAGE_ERROR;
    }

    // For a preview line that parsed well but asks for something that can't be shown. It therefore
    // gives the reason without a hint about usage.
    Start refuse_preview(std::ostream& err, std::string_view why)
    {
        err << "wendle preview: " << why << '\n';
        return USAGE_ERROR;
    }

    /// Why a preview can't open Settings on the page it names: no built-in
    /// page has its id ("id" or "id/item"), nor is it a plugin's own
    /// ("plugin:ID", whose plugin the window has yet to load).
    std::optional<std::string> no_page(Preview const& preview)
    {
        // Settings without a page is fine, and other screens use `text` for something else, so
        // neither is checked.
        if (preview.kind != Preview::Kind::Settings || !preview.text)
            return std::nullopt;
        // The part before the first slash: "plugins/vessa.tasks" is looked up as "plugins".
        // Without a slash `find` gives npos and the whole text is the id.
        std::string_view const id = std::string_view(*preview.text).substr(0, preview.text->find('/'));
        std::vector<std::string> const ids = wendle_ui::settings_page::SettingsPage::built_in_ids();
        if (id.starts_with("plugin:") || std::ranges::find(ids, id) != ids.end())
            return std::nullopt;
        std::string listed;
        for (std::string const& one : ids)
            listed += (listed.empty() ? "" : ", ") + one;
        return "there's no settings page “" + *preview.text + "”; the pages are " + listed
            + ", and plugins/ID for a plugin's own";
    }

    // Answers the older --preview spelling. In `wendle preview WORD` an unknown word is tried as a
    // plugin's preview instead.
    std::string no_screen(std::string_view word)
    {
        return "there's no screen “" + std::string(word) + "”; wendle preview --list lists them";
    }

    void write_listing(CLI::App const& preview, std::ostream& out)
    {
        // A screen's second name is in no group, and that alone keeps it out of the listing. The
        // rows come from the grammar rather than from SCREENS, so names and abouts match the help.
        std::vector<CLI::App const*> const rows = preview.get_subcommands(
            [](CLI::App const* sub) { return sub->get_name() != "help" && !sub->get_group().empty(); });
        // The longest name sets the column: connect-vaults has 14 letters, so "math" is padded to
        // 14 and the descriptions start after 18 characters.
        std::size_t width = 0;
        for (CLI::App const* row : rows)
            width = std::max(width, row->get_name().size());
        out << "Screens for wendle preview SCREEN (each has --help; any takes --record DIR and --plugin DIR):\n\n";
        for (CLI::App const* row : rows) {
            std::string name = row->get_name();
            name.resize(width, ' ');
            out << "  " << name << "  " << row->get_description() << '\n';
        }
    }

    Start preview_outcome(Grammar& grammar, std::ostream& out, std::ostream& err)
    {
        Parsed const& p = grammar.parsed();
        std::optional<Preview> screen = grammar.screen();
        // What the preview command itself didn't take: nothing when a screen was named, otherwise
        // the first unknown word and all that follows it.
        std::vector<std::string> const words = grammar.preview().remaining(false);
        // Just the first word is tested. An option further on belongs to the plugin's preview that
        // the first word names, and is passed along to it.
        if (!words.empty() && looks_like_option(words.front()) && words.front() != "--")
            return refuse(err, "unknown option " + words.front(), "wendle preview");
        // Comes before the screen is looked at, so --list is never refused for a bad page or a
        // missing plugin.
        if (p.list || (!screen && words.empty())) {
            write_listing(grammar.preview(), out);
            write_plugin_rows(p.plugins, out, err);
            return 0;
        }
        if (!screen) {
            // A first word that is no screen names a plugin's own preview.
            std::size_t const at = words.front() == "--" && words.size() > 1 ? 1 : 0;
            // For the words `--`, `vessa.tasks/board` and `x`, `at` is 1, the name is
            // `vessa.tasks/board` and this holds `x`. A lone "--" stays the name itself, which
            // keeps `words[at]` inside the list.
            std::vector<std::string> const after(words.begin() + static_cast<std::ptrdiff_t>(at + 1), words.end());
            auto launch = plugin_preview(words[at], after, { p.preview_record, p.plugins, p.trust });
            if (!launch)
                return refuse_preview(err, launch.error());
            return std::move(*launch);
        }
        // These three show something that a plugin brings, so without one there would be nothing
        // to open.
        bool const needs_plugin = screen->kind == Preview::Kind::PluginPage || screen->kind == Preview::Kind::View
            || screen->kind == Preview::Kind::Panel;
        if (needs_plugin && p.plugins.empty())
            return refuse_preview(err, PLUGIN_SCREEN);
        if (std::optional<std::string> const why = no_page(*screen))
            return refuse_preview(err, *why);
        Launch launch;
        // One folder that can't be resolved refuses the whole line, so a preview doesn't start
        // with part of its plugins.
        for (std::string const& value : p.plugins) {
            auto folder = plugin_folder(value);
            if (!folder)
                return refuse_preview(err, folder.error());
            launch.plugins.push_back(*folder);
        }
        if (p.preview_record)
            launch.record = std::filesystem::path(*p.preview_record);
        // Moved from last: the checks above still read it. `launch.dev` is filled in by `decided`.
        launch.preview = std::move(screen);
        launch.trust = p.trust;
        return launch;
    }

    int icon_outcome(std::string const& dir, std::ostream& out, std::ostream& err)
    {
        auto written = wendle_ui::app_mark::write_all(dir);
        if (!written) {
            err << "wendle icon: " << written.error().message() << '\n';
            // A status of its own rather than USAGE_ERROR, since the line was right and the
            // writing failed.
            return 1;
        }
        for (std::filesystem::path const& path : *written)
            out << path.string() << '\n';
        return 0;
    }

    // The help of the command that `words` name below `from` ("wendle help
    // preview settings", "wendle plugin help signers"); `before` names the
    // commands above `from`.
    int help_below(CLI::App& from, std::string before, std::vector<std::string> const& words, std::ostream& out,
        std::ostream& err, std::string const& chain)
    {
        CLI::App* at = &from;
        // Walks down one command a word while `before` gathers the names passed. For "preview
        // settings" from the top it becomes "wendle", then "wendle preview", and the help is
        // headed "wendle preview settings".
        for (std::string const& word : words) {
            // Matches a word the way the parser does, so a screen's unlisted second name is found
            // too. Help commands are left out, so `wendle help help` is refused.
            std::vector<CLI::App*> const found = at->get_subcommands(
                [&](CLI::App* sub) { return sub->check_name(word) && sub->get_name() != "help"; });
            if (found.empty())
                return refuse(err, "there's no command “" + word + "” to help with", chain);
            before += before.empty() ? at->get_name() : " " + at->get_name();
            at = found.front();
        }
        // Not `help()`, which would show the help subcommand's own.
        out << at->get_formatter()->make_help(
            at, before.empty() ? at->get_name() : before + " " + at->get_name(), CLI::AppFormatMode::Normal);
        return 0;
    }

    // "wendle help preview settings": the help of the command the words name.
    int help_outcome(Grammar& grammar, std::ostream& out, std::ostream& err)
    {
        std::vector<std::string> const& words = grammar.parsed().help_words;
        if (words.empty()) {
            out << grammar.help_text(true);
            return 0;
        }
        return help_below(grammar.app(), "", words, out, err, "wendle help");
    }

    // What a line asks for before anything of it runs.
    using Decided = std::variant<int, Launch, PluginCommand>;

    // A plugin command's flag given a value, which the parser would take or
    // refuse in words of its own.
    std::optional<std::string> plugin_flag_value(std::vector<std::string> const& words)
    {
        // Without the word "plugin" on the line there is nothing to say, which lets `decided` ask
        // this for any line that failed to parse.
        auto const after = std::ranges::find(words, "plugin");
        if (after == words.end())
            return std::nullopt;
        return flag_given_a_value(std::span<std::string const>(after + 1, words.end()));
    }

    // "wendle plugin …": its help, a refusal, or the command to run.
    Decided plugin_outcome(
        Grammar& grammar, std::vector<std::string> const& words, std::ostream& out, std::ostream& err)
    {
        // Looked at before any command is picked, because the parser may have accepted such a
        // value without complaint.
        if (auto why = plugin_flag_value(words))
            return refuse(err, *why, grammar.chain());
        // The level a help or a missing command is about: "plugin", or "signers" below it.
        CLI::App* level = &grammar.plugin();
        std::string before = "wendle";
        if (CLI::App* signers = level->get_subcommand("signers"); signers->parsed()) {
            before += " " + level->get_name();
            level = signers;
        }
        // Without a filter this gives the commands the line went into, not those declared, so here
        // it holds one or none.
        std::vector<CLI::App*> const chosen = level->get_subcommands();
        if (!chosen.empty() && chosen.front()->get_name() == "help")
            return help_below(*level, before, grammar.plugin_args().help_words, out, err, grammar.chain());
        // Gives nothing when the line named no command to run; the rest of the function answers
        // that case.
        if (std::optional<PluginCommand> command = converted(grammar.plugin(), grammar.plugin_args()))
            return std::move(*command);
        // "plugin" or "plugin signers" with nothing after it at all shows its
        // help; with something after it but no command (--dev), it is refused.
        std::vector<CLI::Option*> const given
            = level->get_options([](CLI::Option const* option) { return option->count() > 0; });
        if (!given.empty())
            return refuse(err, "a subcommand is required", grammar.chain());
        // Goes to the error stream with USAGE_ERROR, because no help was asked for; `wendle plugin
        // help` writes the same kind of text to `out`.
        err << level->get_formatter()->make_help(level, before + " " + level->get_name(), CLI::AppFormatMode::Normal);
        return USAGE_ERROR;
    }

    // A line without a subcommand. The vault, the preview and the recording are independent, so a
    // vault given beside --preview is passed on as well.
    Start plain_launch(Parsed const& p, std::optional<std::string> multi, std::ostream& err)
    {
        Launch launch;
        if (p.preview) {
            launch.preview = Preview::parse(*p.preview);
            if (!launch.preview) {
                err << "wendle: " << no_screen(*p.preview) << '\n';
                return USAGE_ERROR;
            }
            // The older spelling can name a page too, as in "settings:plugins", so it goes through
            // the same check as the subcommand.
            if (std::optional<std::string> const why = no_page(*launch.preview)) {
                err << "wendle: " << *why << '\n';
                return USAGE_ERROR;
            }
        } else if (p.record) {
            // The record option alone records the greeting.
            launch.preview = Preview {};
        }
        if (p.vault)
            launch.vault = std::filesystem::path(*p.vault);
        if (p.record)
            launch.record = std::filesystem::path(*p.record);
        launch.multi = std::move(multi);
        launch.after_update = p.after_update;
        return launch;
    }

    // Unset, empty and "0" mean off, and anything else means on: "1", but also "00" and "false",
    // since a value longer than one character isn't looked into.
    bool dev_from_env(std::optional<std::string_view> value)
    {
        if (!value || value->empty())
            return false;
        return value->size() > 1 || value->front() != '0';
    }

} // namespace

// A view of the static table, so it stays valid for as long as the program runs.
std::span<Screen const> screens()
{
    return SCREENS;
}

// Builds a grammar without parsing anything, just for its names and descriptions, so this prints
// what `wendle preview --list` prints.
void list(std::vector<std::string> const& plugins, std::ostream& out, std::ostream& err)
{
    Grammar grammar;
    write_listing(grammar.preview(), out);
    write_plugin_rows(plugins, out, err);
}

namespace {

    // The order of the questions is the rule here: --multi, the parse, leftover words, then the
    // options that print and end, then the subcommands. A line that asks for several things gets
    // the first of these, so `wendle --version icon` prints the version and writes no icon.
    Decided decided(std::span<char const* const> args, std::optional<std::string_view> dev_env, std::ostream& out,
        std::ostream& err)
    {
        Multi multi = take_multi(args);
        if (multi.refused)
            return refuse(err, *multi.refused);
        Grammar grammar;
        // The two help exceptions derive from ParseError, so their handlers must stay above the
        // general one, or asking for help would be reported as a mistake.
        try {
            grammar.parse(multi.rest);
        } catch (CLI::CallForHelp const&) {
            out << grammar.help_text(false);
            return 0;
        } catch (CLI::CallForAllHelp const&) {
            out << grammar.help_text(true);
            return 0;
        } catch (CLI::ParseError const& e) {
            // A plugin flag given a value is explained in this program's words rather than the
            // parser's. The final full stop is dropped to match the other refusals.
            std::string what = plugin_flag_value(multi.rest).value_or(e.what());
            if (!what.empty() && what.back() == '.')
                what.pop_back();
            return refuse(err, what, grammar.chain());
        }
        // Counts the top level's leftovers and not the subcommands', as `preview_outcome` judges
        // its own. In `wendle notes extra` the vault is "notes" and the refusal is "unknown
        // command extra".
        if (auto why = refusal(grammar.app().remaining(false)))
            return refuse(err, *why);
        Parsed const& p = grammar.parsed();
        if (p.version) {
            out << "wendle " << VERSION << '\n';
            // An install made without the renderers' modules says so here,
            // where whoever installed it looks first.
            blocks::say_missing_renderers(out);
            return 0;
        }
        if (p.draw_blocks)
            return blocks::draw(*p.draw_blocks, out, err);
        if (p.data_files)
            return blocks::list_data_files(out);
        if (grammar.help().parsed())
            return help_outcome(grammar, out, err);
        if (grammar.plugin().parsed())
            return plugin_outcome(grammar, multi.rest, out, err);
        if (grammar.icon().parsed())
            return icon_outcome(p.icon_dir, out, err);
        // Worked out before any subcommand runs; it changes nothing for one that
        // gives an exit status.
        bool const dev = p.dev || dev_from_env(dev_env);
        // Help, plugin and icon have returned by now, so the line is either a preview or a plain
        // launch. The name from --multi is moved out here and must not be read afterwards.
        Start result = grammar.preview().parsed() ? preview_outcome(grammar, out, err)
                                                  : plain_launch(p, std::move(multi.name), err);
        // The one spot where dev mode reaches a Launch, so the outcome functions needn't carry it.
        if (auto* launch = std::get_if<Launch>(&result)) {
            launch->dev = dev;
            return std::move(*launch);
        }
        return std::get<int>(result);
    }

} // namespace

// Carries out a plugin command at once and gives its result. A launch is returned for the caller
// to open.
Start decide(
    std::span<char const* const> args, std::optional<std::string_view> dev_env, std::ostream& out, std::ostream& err)
{
    Decided result = decided(args, dev_env, out, err);
    if (auto* command = std::get_if<PluginCommand>(&result))
        return run_plugin(*command, out, err);
    if (auto* launch = std::get_if<Launch>(&result))
        return std::move(*launch);
    return std::get<int>(result);
}

// Reads a line as `decide` does but hands a plugin command back without running it. A line that
// would open the window gives USAGE_ERROR with no text, while help and refusals are still written.
std::variant<int, PluginCommand> plugin_line(std::span<char const* const> args, std::ostream& out, std::ostream& err)
{
    Decided result = decided(args, std::nullopt, out, err);
    if (auto* command = std::get_if<PluginCommand>(&result))
        return std::move(*command);
    if (std::holds_alternative<Launch>(result))
        return USAGE_ERROR;
    return std::get<int>(result);
}

// `args` leaves out the program's name: `Grammar::parse` adds its own, so a leading "wendle" would
// be read as the vault.
Start start(std::span<char const* const> args)
{
    char const* dev = std::getenv("WENDLE_DEV");
    Start result = decide(args, dev ? std::optional<std::string_view>(dev) : std::nullopt, std::cout, std::cerr);
    // Pushes the text out before the caller goes on, whatever way the process ends after that. The
    // error stream isn't held back in the same way and needs no flush.
    std::cout.flush();
    return result;
}

// Gives the vault when opening it is what the line comes down to, and none for a line that can't
// be read. It writes nothing, so a caller may try a line with it.
std::optional<std::filesystem::path> vault_named(std::vector<std::string> const& args)
{
    std::vector<char const*> raw;
    for (std::string const& a : args)
        raw.push_back(a.c_str());
    Multi multi = take_multi(raw);
    if (multi.refused)
        return std::nullopt;
    Grammar grammar;
    try {
        grammar.parse(multi.rest);
    } catch (CLI::ParseError const&) {
        // Catches a request for help as well, since those exceptions derive from this one.
        return std::nullopt;
    }
    Parsed const& p = grammar.parsed();
    bool const subcommand = !grammar.app().get_subcommands().empty();
    // Whatever else the line asks for rules it out, but --dev and --multi don't: `wendle --dev
    // notes` still gives "notes".
    if (!grammar.app().remaining(false).empty() || subcommand || p.version || p.preview || p.record || !p.vault)
        return std::nullopt;
    // The path as typed; a relative one isn't resolved here.
    return std::filesystem::path(*p.vault);
}

} // namespace wendle_app::cli

namespace wendle_app {

std::optional<Preview> Preview::parse(std::string_view name)
{
    for (cli::Screen const& s : cli::screens()) {
        // Matches whole names and gives the screen without arguments. Rows closed to the older
        // spelling are passed over, so "view" names nothing here.
        if (s.older_form && (s.name == name || (!s.alias.empty() && s.alias == name)))
            return cli::plain(s);
    }
    // Older names of history's switches.
    if (name == "history-compare" || name == "history-now") {
        Preview p;
        p.kind = Preview::Kind::History;
        // Set for both names, as `filled` does for --now: "history-now" gives compare and now,
        // "history-compare" gives compare alone.
        p.compare = true;
        p.now = name == "history-now";
        return p;
    }
    if (name.starts_with("panels:")) {
        Preview p;
        p.kind = Preview::Kind::Panels;
        // The 7 is the length of "panels:". Nothing after the colon gives an empty text rather
        // than none.
        p.text = std::string(name.substr(7));
        return p;
    }
    // The length test refuses a bare "settings:", whose 9 characters name no page. The page itself
    // isn't checked here; `plain_launch` does that with `no_page`.
    if (name.starts_with("settings:") && name.size() > 9) {
        Preview p;
        p.kind = Preview::Kind::Settings;
        p.text = std::string(name.substr(9));
        return p;
    }
    return std::nullopt;
}

} // namespace wendle_app
