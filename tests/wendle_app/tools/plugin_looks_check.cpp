// A plugin's update dropped on wendle's real window and taken by keyboard
// alone, as a new user would, through the real start-up in a throwaway home
// where version 1.0.0 of Tasks is installed and approved: the package (packed
// and signed by a Python packer of another make) is dropped on the window,
// Tab reaches "Install" and Enter takes it, Tab reaches "Allow" and Enter
// allows what the new version asks. Its syntax shows in its own colour, a
// formula uses its \R, its icon shows in its status item; then it is removed
// from its page, and all three go with it.
//   wendle_app_checks plugin_looks OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_install.png (the update's question with its key line),
// OUT-PREFIX_note.png and OUT-PREFIX_remove.png to look at. Takes a display
// of its own (Xvfb). Exits 77 (a skip for CTest) without a display,
// xdotool or python3 with PyNaCl, 1 when a check fails.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "gui/interact.hpp"
#include "support/command_output.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "window_checks.hpp"

namespace plugin_looks_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
// Drives one plugin update from dropped package to removal. run_check lays out the home: 1.0.0 on
// disk, its grants saved with a pinned signer, and 1.1.0 packed as a file. It then runs Driver on
// the real app in a process of its own. Driver's step is a state machine that returns early until
// the app reaches the state it waits for, checks it, sends the next input and moves on. The text
// constants are tied together: the names in NEW are used by SCRIPT and NOTE and looked up again by
// Driver's predicates, so change them together.
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_LOOKS_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.tasks";
// Sixty-four hex digits shared by the pinned signer, the packer's --seed and the expected
// fingerprint. If one of them used another seed, the update would no longer come from the key on
// record.
std::string const SEED(64, '7');

// `more` goes last because it may open TOML tables, and a top-level key written after a table
// header would belong to that table. For the same reason `more` has to begin with its own
// top-level keys, here permissions.
std::string manifest_of(std::string const& version, std::string const& more)
{
    return "id = \"acme.tasks\"\nname = \"Tasks\"\nversion = \"" + version
        + "\"\nauthor = \"Acme\"\nlicense = \"MIT\"\ndescription = \"Marks what is due and counts it.\"\n"
          "main = \"main.rn\"\n"
        + more;
}

std::string const OLD = manifest_of("1.0.0", "permissions = [\"ui\"]\n");
// Asks for notes.read on top of the old ui, which gives the second dialog something to ask. The
// raw string keeps both backslashes of "\\mathbb{R}" for TOML, which reads them as one, so the
// macro's value is \mathbb{R}.
std::string const NEW = manifest_of("1.1.0", R"(permissions = ["ui", "notes.read"]

[math.macros]
R = "\\mathbb{R}"

[[colors]]
name = "due"
label = "Due"
dark = "#ff9f1c"
light = "#c2410c"

[[syntax]]
name = "due"
open = "!!"
close = "!!"
color = "due"
bold = true

[[icons]]
name = "star"
file = "star.svg"
tint = false
)");

// The text "3 due" and the icon name "star" are what status_shown() looks for; the name is the one
// declared under [[icons]] in NEW.
std::string const SCRIPT
    = "use wendle::status;\n"
      "pub fn load() {\n"
      "    status::add(\"due\").set(#{ text: \"3 due\", icon: \"star\", hint: \"Due this week\" });\n"
      "}\n";

std::string const STAR = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                         R"(<path d="M8 1l2.1 4.5 4.9.6-3.6 3.4.9 4.9L8 12l-4.3 2.4.9-4.9L1 6.1l4.9-.6z" )"
                         R"(fill="#e5a00d"/></svg>)";

// The !! pair and \R are declared by NEW and not by OLD, so the note relies on the update for
// both.
std::string const NOTE = "# Due this week\n\nThe !!quarterly report!! is due on Friday, the rest can wait.\n\n"
                         "$$\nf\\colon \\R^2 \\to \\R\n$$\n";

// Names the file both for the packer that writes it and for the drop event that hands it over.
// HOME must be set by then, since a path cannot be built from a null pointer; run_check calls this
// only after making its Home.
fs::path package_file()
{
    return fs::path(std::getenv("HOME")) / "acme.tasks-1.1.0.wendle-plugin";
}

// Listed in the order they are passed through. Gone does double duty: it presses the removal
// dialog's button and then checks what is left.
enum class Stage {
    Opening,
    Dropping,
    Asked,
    ToInstall,
    Approving,
    ToAllow,
    Running,
    Shown,
    Page,
    Removing,
    Gone,
    Done
};

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, std::move(setup))
        , m_sdl(SDL_GetWindowID(window))
    {
    }

private:
    // Null when nothing is pending or when the pending question is of another kind. The pointer
    // looks into the app's own state, so each step asks again instead of keeping it.
    template<typename P> P const* asking() const
    {
        auto const& pending = m_app->pending();
        return pending ? std::get_if<P>(&*pending) : nullptr;
    }

    // Index 0 is the button that agrees, in the install, approval and removal questions alike.
    static gui::Id button(std::uint64_t index) { return gui::id::child(gui::id::make("dialog-button"), index); }

    // True for either version, so after the update it is marked() and status_shown() that tell
    // 1.1.0 from 1.0.0.
    bool running() const { return m_app->plugins_mut().scripts->running.contains(PLUGIN); }

    // A registered syntax is named by plugin id, slash and its manifest name: acme.tasks/due.
    bool marked() const
    {
        auto const& entries = m_app->registries().syntaxes.entries;
        return std::ranges::any_of(entries, [](auto const& entry) { return *entry.id == "acme.tasks/due"; });
    }

    // Compares the icon as well as the text, so an item without its picture doesn't pass. Icons
    // join the plugin id with a dot, acme.tasks.star, where syntaxes use a slash.
    bool status_shown() const
    {
        using wendle_ui::icons::Icon;
        auto const items = m_app->registries().status.kept();
        return std::ranges::any_of(items, [](auto const& item) {
            return item.text == "3 due" && item.icon && *item.icon == Icon::named("acme.tasks.star", Icon::Plugin);
        });
    }

    // Any drawn entry counts, whatever its key; the note holds a single formula.
    bool formula_drawn() const
    {
        for (auto const& [key, entry] : m_app->diagrams().cache()) {
            if (std::holds_alternative<wendle_ui::diagrams::entry::Drawn>(entry))
                return true;
        }
        return false;
    }

    /// Tab until the dialog's button `index` has the keys, then Space: a
    /// plugin's approval takes no Enter, not even on its focused button.
    void tab_to(gui::Context& ctx, std::uint64_t index, Stage then)
    {
        // Looking at the focus while a key is still on its way would see the old place and send a
        // Tab too many.
        if (m_hands.busy() || focus_moving(ctx))
            return;
        // Tested before the count goes up, so a button that already has the focus costs no Tab.
        if (gui::has_focus(ctx, button(index))) {
            m_hands.run({ focus(), "key space" });
            next(then);
            return;
        }
        // Twelve Tabs are sent at most; the thirteenth try gives up. m_tabs must be set back to 0
        // before each dialog, or the next one starts with what the last one used.
        if (give_up_if(ctx, ++m_tabs > 12, "Tab reaches the dialog's button"))
            return;
        press_focus(ctx, { focus(), "key Tab" });
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened() || m_hands.busy())
                return;
            // Opened before the update, so the syntax and formula are already in view when the new
            // version starts.
            m_app->open_looking(m_notes / "Due.md", true);
            next(Stage::Dropping);
            return;
        case Stage::Dropping: {
            if (waiting_for(running()))
                return;
            check(running(), "version 1.0.0 runs at start-up");
            // What the window system sends when a file is let go over it.
            SDL_Event drop {};
            drop.type = SDL_DROPFILE;
            // Whoever takes an SDL drop event frees its file name with SDL_free, so it needs a
            // copy from SDL's own allocator.
            drop.drop.file = SDL_strdup(package_file().c_str());
            drop.drop.windowID = m_sdl;
            // SDL copies the event into its queue, so the local may go out of scope.
            SDL_PushEvent(&drop);
            next(Stage::Asked);
            return;
        }
        case Stage::Asked: {
            auto const* install = asking<wendle_app::app::pending::Install>();
            // The picture waits out the question's fade-in; the keys don't.
            if (waiting_for(install && drawn_at(ctx, button(0)) && waited(0.6)))
                return;
            // The wait can also end with no question there, so the pointer is tested again before
            // its fields are read.
            check(install != nullptr, "dropping the package asks first");
            if (install) {
                check(
                    install->title == "Update Tasks from 1.0.0 to 1.1.0?", "an update, from and to: " + install->title);
                // Depends on the signer pinned in run_check, which is the key the packer signs
                // with.
                check(install->body.starts_with("Signed by the same key as the version you have.\n"),
                    "signed by the key it was: " + install->body);
                check(install->note
                        == "Its key: "
                            + wendle_plugin::package::fingerprint(
                                wendle_plugin::package::Key::from_hex(SEED)->public_hex()),
                    "with its key's fingerprint");
            }
            screenshot(ctx, "install");
            m_tabs = 0;
            next(Stage::ToInstall);
            return;
        }
        case Stage::ToInstall:
            tab_to(ctx, 0, Stage::Approving);
            return;
        case Stage::Approving: {
            auto const* approve = asking<wendle_app::app::pending::Approve>();
            if (waiting_for(approve && drawn_at(ctx, button(0)) && !m_hands.busy()))
                return;
            check(approve != nullptr, "the new version asks for what it added");
            check(m_app->shown_toast() == "Tasks 1.1.0 is installed" || m_app->plugins().find(PLUGIN),
                "Install installed it");
            m_tabs = 0;
            next(Stage::ToAllow);
            return;
        }
        case Stage::ToAllow:
            tab_to(ctx, 0, Stage::Running);
            return;
        case Stage::Running: {
            // Noted on every pass, before the wait below can return, because the toast may be gone
            // by the time the rest is ready.
            m_on_said = m_on_said || m_app->shown_toast() == "Tasks is on";
            bool const ready = running() && marked() && status_shown() && formula_drawn() && !m_hands.busy();
            if (waiting_for(ready))
                return;
            check(running(), "Allow starts it");
            check(marked(), "its syntax is registered");
            // The manifest's R = \mathbb{R} arrives as the TeX definition \def\R{\mathbb{R}}.
            check(m_app->plugins().looks.math_macros.find("\\def\\R{\\mathbb{R}}") != std::string::npos,
                "its \\R reaches every formula");
            check(status_shown(), "its status item shows its own icon");
            check(formula_drawn(), "the formula is drawn");
            check(m_on_said, "and says it is on");
            next(Stage::Shown);
            return;
        }
        case Stage::Shown:
            // The formula's picture lands a frame after it is drawn.
            if (!waited(0.6))
                return;
            screenshot(ctx, "note");
            m_app->open_page(std::string("plugins/") + PLUGIN);
            next(Stage::Page);
            return;
        case Stage::Page: {
            // Has to match the id the page builds: "plugin-button", then the plugin, then the
            // label with its single ellipsis character.
            gui::Id const remove = gui::id::child(gui::id::child(gui::id::make("plugin-button"), PLUGIN), "Remove…");
            std::optional<gui::Rect> const at_button = drawn_at(ctx, remove);
            if (waiting_for(at_button.has_value()))
                return;
            if (!at_button) {
                check(false, "its page has a Remove… button");
                next(Stage::Done);
                return;
            }
            // The page's button is clicked with the pointer; only the dialogs are worked by
            // keyboard.
            m_hands.run({ focus(), at(at_button->center()), "click 1" });
            next(Stage::Removing);
            return;
        }
        case Stage::Removing: {
            auto const* removing = asking<wendle_app::app::pending::Remove>();
            if (waiting_for(removing && drawn_at(ctx, button(0)) && !m_hands.busy() && waited(0.6)))
                return;
            check(removing != nullptr, "Remove… asks first");
            screenshot(ctx, "remove");
            m_tabs = 0;
            next(Stage::Gone);
            return;
        }
        case Stage::Gone:
            // While the question is open this stage keeps leading back to itself. Once it is
            // answered, the pending question is no longer a Remove and the checks below get their
            // turn.
            if (asking<wendle_app::app::pending::Remove>()) {
                tab_to(ctx, 0, Stage::Gone);
                return;
            }
            if (waiting_for(!m_app->plugins().find(PLUGIN) && !m_hands.busy()))
                return;
            check(!m_app->plugins().find(PLUGIN), "Remove removes it");
            check(!running(), "its script stopped");
            check(!marked(), "its syntax went with it");
            // Empty altogether, as no other plugin here adds a macro.
            check(m_app->plugins().looks.math_macros.empty(), "and its macro");
            check(!status_shown(), "and its status item");
            check(m_app->shown_toast() == "Removed acme.tasks",
                "it says so: " + std::string(m_app->shown_toast().value_or("nothing")));
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    // Put in the drop event so that it is addressed to the window under test.
    Uint32 m_sdl;
    int m_tabs = 0;
    /// "Tasks is on" showed after Allow; a later flash may cover it.
    bool m_on_said = false;
};

int run_check(Arguments const& args)
{
    // The 1 is printed only if the import worked, so a missing python3 and a missing PyNaCl both
    // end here, before a home is made.
    if (wendle_test::command_output("/usr/bin/python3 -c 'import nacl.signing; print(1)' 2>/dev/null") != "1\n") {
        std::fprintf(stderr, "python3 with PyNaCl (python3-nacl, scripts/setup) is missing\n");
        return SKIP;
    }
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write("Notes/Due.md", NOTE);

    // Version 1.0.0, installed and approved, its signer pinned.
    fs::path const config = home.dir / ".config/wendle";
    (void)home.dir.write(".config/wendle/plugins/acme.tasks/plugin.toml", OLD);
    (void)home.dir.write(".config/wendle/plugins/acme.tasks/main.rn", "pub fn load() {\n}\n");
    std::vector<std::string> missing;
    auto const old = wendle_plugin::installed::read_folder(config / "plugins/acme.tasks", missing);
    if (!old) {
        check(false, "version 1.0.0 reads: " + old.error().front());
        return outcome();
    }
    wendle_plugin::grants::Grants grants;
    grants.approve(*old);
    // Without this pin there would be no earlier key for the update to be compared with.
    grants.pin_signers(PLUGIN, { { wendle_plugin::package::Key::from_hex(SEED)->public_hex() }, std::nullopt });
    check(wendle_plugin::grants::save(wendle_plugin::installed::grants_path(config), grants).has_value(),
        "its grants are saved");

    // Version 1.1.0, packed by the other make's packer.
    fs::path const source = home.dir.write("work/acme.tasks/plugin.toml", NEW).parent_path();
    (void)home.dir.write("work/acme.tasks/main.rn", SCRIPT);
    (void)home.dir.write("work/acme.tasks/star.svg", STAR);
    // Takes the folder holding plugin.toml, main.rn and star.svg, so all three must be written
    // before this runs.
    std::string const packed = wendle_test::command_output("/usr/bin/python3 '"
        + wendle_test::source_path("tests/wendle_app/packages/make_package.py").string() + "' '"
        + package_file().string() + "' '" + source.string() + "' --seed " + SEED);
    // Empty output is what counts as a failed packing, so the packer has to print something when
    // it succeeds.
    if (packed.empty()) {
        check(false, "the Python packer packs version 1.1.0");
        return outcome();
    }

    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    // A run that yields no exit code counts as 1, a failure.
    int const code = in_own_process([&] { return run_checks(driven_by<Driver>(setup), TOP_LEFT); }).value_or(1);
    // A skip is passed on as it is, and every other non-zero code becomes 1.
    if (code != 0)
        return code == SKIP ? SKIP : 1;
    // Covers the checks made in this function, such as saving the grants; the driver's result came
    // back as `code`.
    return outcome();
}

} // namespace plugin_looks_checks

int wendle_check::plugin_looks_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_looks OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_looks_checks::OWN_DISPLAY },
        plugin_looks_checks::run_check);
}
