#include "wendle_app/cli.hpp"

#include <CLI/CLI.hpp>

#include <array>
#include <functional>
#include <system_error>

#include "wendle_shared/utf8.hpp"

namespace wendle_app::cli {

namespace {

    constexpr std::string_view LONG_ABOUT = "Plain markdown notes.\n\nOne wendle runs at a time: starting it again "
                                            "brings the running one forward, opening VAULT there when one is given.";
    constexpr std::string_view USAGE = "Usage: wendle [OPTIONS] [VAULT] [SUBCOMMAND]\n"
                                       "Run wendle --help to see them all.\n";
    constexpr std::string_view PLUGIN_SCREEN = "that screen is a plugin's: name it with --plugin DIR";

    using Kind = Preview::Kind;

    constexpr std::array SCREENS {
        Screen { "empty", "Nothing open: the greeting", Kind::Empty },
        Screen { "empty-vault", "A vault with no notes in it, a fresh one in a temporary folder", Kind::EmptyVault },
        Screen { "settings", "Settings, on PAGE when one's named", Kind::Settings },
        Screen { "palette", "The quick switcher", Kind::Palette },
        Screen { "notices", "A notice of each kind, staying until closed", Kind::Notices },
        Screen { "dashboard", "A sample custom tab, the way a plugin's dashboard would be", Kind::Dashboard },
        Screen { "properties", "A note with a property of each type, among more tabs than fit", Kind::Properties },
        Screen { "markdown", "A note with a block a plugin's renderer draws, and a mermaid diagram", Kind::Markdown },
        Screen {
            "math", "A note with math: formulas among text, display blocks, and one that doesn't parse", Kind::Math },
        Screen {
            "table", "A note with a table written in its grid, the caret in a cell and its grips out", Kind::Table },
        Screen {
            "template", "A template's questions, asked as it's put in a note (in a temporary vault)", Kind::Template },
        Screen { "canvas", "A board (a .canvas file): text cards, a note on a card, a link, a group and arrows",
            Kind::Canvas },
        Screen { "drawing", "A drawing (an .excalidraw file) in its tab, beside a note it's shown in", Kind::Drawing },
        Screen { "release-notes", "This build's release notes, in their tab, as after an update", Kind::ReleaseNotes },
        Screen { "connect", "Connecting to a server, at signing in, with a sample server's answers", Kind::Connect },
        Screen { "connect-vaults", "Connecting to a server, at picking one of its vaults", Kind::Connect },
        Screen { "toggles", "A note that folds: a heading, a list with items under items, two toggles", Kind::Toggles },
        Screen {
            "welcome", "The welcome tour, on SLIDE when one's named (1 is the first after the hello)", Kind::Welcome },
        Screen { "tabs", "More tabs than fit, with the list of every tab open", Kind::Tabs },
        Screen { "history", "A note kept over a few days, its History panel open", Kind::History },
        Screen { "panels", "Panels and status bar items the way plugins add them: Note info, or WHICH", Kind::Panels },
        Screen { "plugin-review",
            "The prompt asking to let a plugin run: a --plugin one's, or a sample's that asks for a lot",
            Kind::PluginReview },
        Screen {
            "plugin-page", "A --plugin one's page in Settings: what it may do, its sites, its log", Kind::PluginPage },
        Screen { "view", "A kind of tab a --plugin one adds, opened once its script adds it", Kind::View },
        Screen { "panel", "A panel a --plugin one adds, opened once its script adds it", Kind::Panel },
        Screen {
            "timings", "The frame timings overlay, over a note (dev mode's \"Show frame timings\")", Kind::Timings },
        Screen { "update", "An update ready to install: its notice, or Settings' updates", Kind::Update },
    };

    Preview preview_of(Kind kind, std::function<void(Preview&)> const& fill = {})
    {
        Preview p;
        p.kind = kind;
        if (fill)
            fill(p);
        return p;
    }

    // What the grammar fills in while it parses.
    struct Parsed {
        bool version = false;
        std::optional<std::string> vault;
        std::optional<std::string> preview;
        std::optional<std::string> record;
        bool dev = false;
        std::optional<std::uint32_t> after_update;
        std::optional<std::string> multi;

        std::optional<std::string> preview_record;
        std::vector<std::string> plugins;
        bool trust = false;
        bool list = false;
        /// A first word that names no screen, and every word after it.
        std::vector<std::string> words;
        // The arguments of the screens.
        std::optional<std::string> text;
        std::optional<std::uint32_t> slide;
        bool compare = false;
        bool now = false;
        bool settings = false;
    };

    // The grammar, built afresh for every use.
    class Grammar {
    public:
        Grammar()
        {
            m_app.description(std::string(LONG_ABOUT));
            // Read after the whole line parsed, so an unknown word beside it is still refused.
            m_app.add_flag("-V,--version", m_p.version, "Print the version and exit");
            m_app.allow_extras();
            m_app.add_option("VAULT", m_p.vault, "A folder of notes to open; otherwise the last one");
            m_app
                .add_option(
                    "--preview", m_p.preview, "The old spelling of `wendle preview SCREEN`, like settings:plugins")
                ->option_text("SCREEN")
                ->group("");
            m_app
                .add_option("--record", m_p.record,
                    "The old spelling of `wendle preview … --record DIR`; alone, it records the greeting")
                ->option_text("DIR")
                ->group("");
            m_app.add_flag("--dev", m_p.dev,
                "Show what's for developers: the Performance view, plugins' script time, frame timings, slow frames in "
                "the log (or WENDLE_DEV=1)");
            m_app
                .add_option("--after-update", m_p.after_update,
                    "Started by an update: wait for the wendle it replaces (this process id) to quit, then take over")
                ->option_text("PID")
                ->group("");
            // Read before the parser sees the line (see take_multi); declared
            // here so that the help shows it.
            static std::string const multi_help
                = "Run beside the wendle already running, as another computer would: its own config folder "
                  "(wendle-NAME, wendle-2 when unnamed), session and sign-ins. For trying a remote vault from two "
                  "windows on one machine";
            m_app.add_flag("--multi", multi_help);
            add_preview();
        }

        CLI::App& app() { return m_app; }
        Parsed& parsed() { return m_p; }
        CLI::App* preview_command() { return m_preview; }

        /// The screen the preview subcommand named, if one of its own.
        std::optional<Preview> screen() const
        {
            for (auto const& [command, make] : m_screens) {
                if (command->parsed())
                    return make();
            }
            return std::nullopt;
        }

    private:
        void add_preview()
        {
            m_preview = m_app.add_subcommand("preview", "Show one screen for a look, leaving your session alone");
            m_preview->fallthrough();
            m_preview->allow_extras();
            m_preview->require_subcommand(0, 1);
            m_preview
                ->add_option(
                    "--record", m_p.preview_record, "Save it frame by frame, 60 a second, as PNGs in DIR, then quit")
                ->option_text("DIR");
            m_preview
                ->add_option("--plugin", m_p.plugins,
                    "Load a plugin into it for the look: its folder, or an installed one's id (again for more)")
                ->option_text("DIR|ID");
            m_preview->add_flag("--trust", m_p.trust,
                "Let its plugins reach beyond it: the network, signing in, reading the clipboard, opening links");
            m_preview->add_flag("--list", m_p.list, "List every screen");
            m_preview->add_option("WORDS", m_p.words, "A plugin's own preview, ID/NAME, and its options")->group("");
            m_preview->footer("A plugin's own previews are ID/NAME, like vessa.tasks/board.\n"
                              "wendle preview on its own, or with --list, lists every screen, plugins' too.");

            for (Screen const& s : SCREENS)
                add_screen(s);
        }

        void add_screen(Screen const& s)
        {
            CLI::App* command = m_preview->add_subcommand(std::string(s.name), std::string(s.about));
            command->fallthrough();
            command->group("Screens");
            Parsed& p = m_p;
            std::string_view const name = s.name;
            Kind const kind = s.kind;
            // Most screens take nothing more; those that do fill it in.
            std::function<Preview()> make = [kind] { return preview_of(kind); };
            if (name == "empty") {
                command->alias("hello");
            } else if (name == "settings") {
                command->add_option(
                    "PAGE", p.text, "A page's id, like plugins or daily-notes; plugins/ID opens a plugin's own page");
                make = [&p, kind] { return preview_of(kind, [&](Preview& q) { q.text = p.text; }); };
            } else if (name == "welcome") {
                command->add_option("SLIDE", p.slide, "Which slide, counted from the hello's 0");
                make = [&p, kind] { return preview_of(kind, [&](Preview& q) { q.slide = p.slide.value_or(0); }); };
            } else if (name == "connect" || name == "connect-vaults") {
                bool vaults = name == "connect-vaults";
                make = [vaults, kind] { return preview_of(kind, [&](Preview& q) { q.flag = vaults; }); };
            } else if (name == "history") {
                command->add_flag(
                    "--compare", p.compare, "A version over it in full too: an older one, against the note now");
                command->add_flag("--now", p.now, "Compare the newest version rather than an older one");
                make = [&p, kind] {
                    return preview_of(kind, [&](Preview& q) {
                        q.compare = p.compare || p.now;
                        q.now = p.now;
                    });
                };
            } else if (name == "panels") {
                command->add_option("WHICH", p.text, "A plugin's panel, or menu for the list of every panel")
                    ->check(CLI::IsMember({ "goals", "tasks", "menu" }));
                make = [&p, kind] { return preview_of(kind, [&](Preview& q) { q.text = p.text; }); };
            } else if (name == "plugin-review" || name == "plugin-page") {
                bool review = name == "plugin-review";
                command->add_option("ID", p.text,
                    review ? "A --plugin one's id; the first's otherwise" : "Its id; the first --plugin's otherwise");
                make = [&p, kind] { return preview_of(kind, [&](Preview& q) { q.text = p.text; }); };
            } else if (name == "view" || name == "panel") {
                bool view = name == "view";
                command
                    ->add_option("KEY", p.text,
                        view ? "What its script calls it, like board (or ID/KEY)"
                             : "What its script calls it, like tasks (or ID/KEY)")
                    ->required();
                make = [&p, kind] { return preview_of(kind, [&](Preview& q) { q.text = p.text; }); };
            } else if (name == "update") {
                command->add_flag("--settings", p.settings, "Settings > General's updates, rather than the notice");
                make = [&p, kind] { return preview_of(kind, [&](Preview& q) { q.flag = p.settings; }); };
            }
            m_screens.emplace_back(command, std::move(make));
        }

        CLI::App m_app { "", "wendle" };
        Parsed m_p;
        CLI::App* m_preview = nullptr;
        std::vector<std::pair<CLI::App*, std::function<Preview()>>> m_screens;
    };

    bool looks_like_option(std::string_view word)
    {
        return word.size() > 1 && word.front() == '-';
    }

    // --multi takes its name only after "=", which the parser can't say, so it
    // is read here: "--multi work" is the instance "2" with the vault "work".
    // Gives the rest of the line, or the words that make it unreadable.
    struct Multi {
        std::vector<std::string> rest;
        std::optional<std::string> name;
        std::optional<std::string> refused;
    };
    Multi take_multi(std::span<char const* const> args)
    {
        Multi m;
        bool options_end = false;
        for (char const* arg : args) {
            std::string_view word = arg;
            if (!options_end && word == "--")
                options_end = true;
            if (!options_end && word == "--multi") {
                m.name = "2";
                continue;
            }
            if (!options_end && word.starts_with("--multi=")) {
                m.name = std::string(word.substr(8));
                if (!wendle_shared::utf8::is_valid(*m.name))
                    m.refused = "--multi takes a name in UTF-8";
                continue;
            }
            m.rest.emplace_back(word);
        }
        return m;
    }

    // Parses `words` with `grammar`; gives the parser's complaint, if any.
    void parse(Grammar& grammar, std::vector<std::string> const& words)
    {
        std::vector<char const*> argv { "wendle" };
        for (std::string const& w : words)
            argv.push_back(w.c_str());
        grammar.app().parse(static_cast<int>(argv.size()), argv.data());
    }

    // What the parser left over: an option nobody declared, or a word after the vault.
    std::optional<std::string> refusal(std::vector<std::string> const& extras)
    {
        if (extras.empty())
            return std::nullopt;
        std::string const& word = extras.front();
        return (looks_like_option(word) ? "unknown option " : "unknown command ") + word;
    }

    void list_screens(std::ostream& out)
    {
        out << "Screens:\n";
        for (Screen const& s : SCREENS) {
            std::string name(s.name);
            name.resize(std::max<std::size_t>(name.size() + 2, 16), ' ');
            out << "  " << name << s.about << '\n';
        }
    }

    Start refuse(std::ostream& err, std::string_view why)
    {
        err << "wendle: " << why << '\n' << USAGE;
        return USAGE_ERROR;
    }

    Start refuse_preview(std::ostream& err, std::string_view why)
    {
        err << "wendle preview: " << why << '\n';
        return USAGE_ERROR;
    }

    // A --plugin value as a plugin folder. Installed plugins named by their id
    // come with the plugin store; until then a value must be a folder.
    std::optional<std::filesystem::path> plugin_folder(std::string const& value)
    {
        std::error_code error;
        if (!std::filesystem::is_directory(value, error))
            return std::nullopt;
        auto canonical = std::filesystem::canonical(value, error);
        return error ? std::filesystem::path(value) : canonical;
    }

    Start preview_command(Grammar& grammar, Given const& given)
    {
        Parsed const& p = grammar.parsed();
        std::optional<Preview> screen = grammar.screen();
        std::vector<std::string> const& words = p.words;
        if (p.list || (!screen && words.empty())) {
            list_screens(given.out);
            return 0;
        }
        if (!screen) {
            // A first word that is no screen names a plugin's own preview.
            return refuse_preview(
                given.err, "there's no screen “" + words.front() + "”; wendle preview --list lists them");
        }
        bool needs_plugin
            = screen->kind == Kind::PluginPage || screen->kind == Kind::View || screen->kind == Kind::Panel;
        if (needs_plugin && p.plugins.empty())
            return refuse_preview(given.err, PLUGIN_SCREEN);
        Launch launch;
        for (std::string const& value : p.plugins) {
            auto folder = plugin_folder(value);
            if (!folder)
                return refuse_preview(given.err, "there's no plugin folder “" + value + "”");
            launch.plugins.push_back(*folder);
        }
        if (p.preview_record)
            launch.record = std::filesystem::path(*p.preview_record);
        launch.preview = std::move(screen);
        launch.trust = p.trust;
        return launch;
    }

    Start plain_launch(Parsed const& p, std::optional<std::string> multi, std::ostream& err)
    {
        Launch launch;
        if (p.preview) {
            launch.preview = Preview::parse(*p.preview);
            if (!launch.preview) {
                err << "wendle: there's no screen “" << *p.preview << "”; wendle preview --list lists them\n";
                return USAGE_ERROR;
            }
        } else if (p.record) {
            launch.preview = preview_of(Kind::Empty);
        }
        if (p.vault)
            launch.vault = std::filesystem::path(*p.vault);
        if (p.record)
            launch.record = std::filesystem::path(*p.record);
        launch.multi = std::move(multi);
        launch.after_update = p.after_update;
        return launch;
    }

    bool dev_from_env(std::optional<std::string_view> value)
    {
        if (!value || value->empty())
            return false;
        return value->size() > 1 || value->front() != '0';
    }

} // namespace

std::span<Screen const> screens()
{
    return SCREENS;
}

Start start(std::span<char const* const> args, Given const& given)
{
    Multi multi = take_multi(args);
    if (multi.refused)
        return refuse(given.err, *multi.refused);
    Grammar grammar;
    try {
        parse(grammar, multi.rest);
    } catch (CLI::ParseError const& e) {
        if (e.get_exit_code() == 0)
            return grammar.app().exit(e, given.out, given.err); // help or version
        std::string what = e.what();
        if (!what.empty() && what.back() == '.')
            what.pop_back();
        return refuse(given.err, what);
    }
    if (auto why = refusal(grammar.app().remaining()))
        return refuse(given.err, *why);
    if (grammar.parsed().version) {
        given.out << "wendle " << given.version << '\n';
        return 0;
    }
    bool const dev = grammar.parsed().dev || dev_from_env(given.dev_env);
    CLI::App* preview = grammar.preview_command();
    Start result = preview->parsed() ? preview_command(grammar, given)
                                     : plain_launch(grammar.parsed(), std::move(multi.name), given.err);
    if (auto* launch = std::get_if<Launch>(&result))
        launch->dev = dev;
    return result;
}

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
        parse(grammar, multi.rest);
    } catch (CLI::ParseError const&) {
        return std::nullopt;
    }
    Parsed const& p = grammar.parsed();
    if (!grammar.app().remaining().empty() || grammar.preview_command()->parsed() || p.version || p.preview || p.record
        || !p.vault)
        return std::nullopt;
    return std::filesystem::path(*p.vault);
}

} // namespace wendle_app::cli

namespace wendle_app {

std::optional<Preview> Preview::parse(std::string_view name)
{
    using Kind = Preview::Kind;
    using cli::preview_of;
    if (name == "hello")
        return preview_of(Kind::Empty);
    if (name == "connect" || name == "connect-vaults")
        return preview_of(Kind::Connect, [&](Preview& q) { q.flag = name == "connect-vaults"; });
    if (name == "history" || name == "history-compare" || name == "history-now")
        return preview_of(Kind::History, [&](Preview& q) {
            q.compare = name != "history";
            q.now = name == "history-now";
        });
    if (name.starts_with("panels:"))
        return preview_of(Kind::Panels, [&](Preview& q) { q.text = std::string(name.substr(7)); });
    if (name.starts_with("settings:") && name.size() > 9)
        return preview_of(Kind::Settings, [&](Preview& q) { q.text = std::string(name.substr(9)); });
    for (cli::Screen const& s : cli::screens()) {
        // A plugin's screens need its folder, which this spelling can't name.
        bool const plugin = s.kind == Kind::PluginPage || s.kind == Kind::View || s.kind == Kind::Panel;
        if (s.name == name && !plugin)
            return preview_of(s.kind);
    }
    return std::nullopt;
}

} // namespace wendle_app
