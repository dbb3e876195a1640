// A plugin's script hearing a key typed into a note in wendle's real window,
// through the real start-up in a throwaway home whose configuration folder
// holds an approved plugin allowed to hear keys and which ones. Its script
// names everything by value: the key (`Key::F8`), where it went
// (`KeySource::Editor`), the title bar's right side (`Zone::TitlebarRight`)
// and the icons (`Icon::Star`). F8 pressed in the note (xdotool) makes the
// script say so in its status item and put a "Starred" button into the
// title bar's right side; a click on that button runs the script again.
//   wendle_app_checks plugin_keys OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_waiting.png and OUT-PREFIX_keyed.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace plugin_keys_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* KEYS_OWN_DISPLAY = "WENDLE_PLUGIN_KEYS_CHECK_OWN_DISPLAY";
constexpr char const* KEYS_PLUGIN = "acme.keys";

constexpr char const* KEYS_MANIFEST = R"(id = "acme.keys"
name = "Keys"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
permissions = ["ui", "keys", "keys.which"]
)";

constexpr char const* KEYS_SCRIPT = R"(use wendle::{events, status, zones, Event, Icon, Key, KeySource, Zone};

pub fn load() {
    status::add("keys").set(#{ text: "Waiting for F8", icon: Icon::Info });
    events::on(Event::KeyDown, heard);
}

fn heard(event) {
    let from = match event.source {
        KeySource::Editor => "the editor",
        KeySource::Sidebar => "the sidebar",
        _ => "elsewhere",
    };
    match event.which {
        Key::F8 => {
            status::add("keys").set(#{ text: `F8 from ${from}`, icon: Icon::Star });
            zones::add(Zone::TitlebarRight, "starred", #{ title: "Starred", icon: Icon::Star }, starred);
        }
        _ => (),
    }
}

fn starred() {
    status::add("keys").set(#{ text: "Star pressed", icon: Icon::StarOn });
}
)";

constexpr char const* KEYS_GRANTS = R"([plugins."acme.keys"]
version = "1.0.0"
enabled = true
permissions = ["ui", "keys", "keys.which"]
)";

enum class KeysStage { Opening, Waiting, Pressing, Keyed, Clicking, Pressed, Done };

class KeysDriver final : public Staged<KeysStage> {
public:
    KeysDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
    {
    }

private:
    std::optional<std::string> status() const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == std::string(KEYS_PLUGIN) + "/keys")
                return item.text;
        }
        return std::nullopt;
    }

    bool editor_has_keys() const
    {
        for (auto const& tab : m_app->tabs().notes) {
            if (tab.editor && tab.editor->focused)
                return true;
        }
        return false;
    }

    bool filed_on_the_right() const
    {
        for (auto const& item : m_app->plugins().items) {
            if (item.plugin == KEYS_PLUGIN && item.id == "starred")
                return item.zone == "titlebar/right";
        }
        return false;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case KeysStage::Opening:
            if (waiting_for(opened() && status() == "Waiting for F8"))
                return;
            check(status() == "Waiting for F8", "the script's status item shows before any key");
            m_app->open_looking(m_notes / "Welcome.md", true);
            next(KeysStage::Waiting);
            return;
        case KeysStage::Waiting:
            if (waiting_for(steady(editor_has_keys())))
                return;
            check(editor_has_keys(), "the opened note's editor has the keys");
            check(!labelled(ctx, "Starred"), "no Starred button before the key");
            screenshot(ctx, "waiting");
            next(KeysStage::Pressing);
            return;
        case KeysStage::Pressing:
            m_hands.run({ focus(), "key --clearmodifiers F8" });
            next(KeysStage::Keyed);
            return;
        case KeysStage::Keyed: {
            m_button = labelled(ctx, "Starred");
            if (waiting_for(!m_hands.busy() && status() == "F8 from the editor" && m_button))
                return;
            check(status() == "F8 from the editor", "the script heard F8 and that it went to the editor");
            check(m_button.has_value(), "the script's Starred button is drawn in the title bar");
            check(filed_on_the_right(), "the button is filed under the title bar's right side");
            screenshot(ctx, "keyed");
            next(KeysStage::Clicking);
            return;
        }
        case KeysStage::Clicking:
            if (!m_button) {
                next(KeysStage::Done);
                return;
            }
            m_hands.run({ at(m_button->center()), "sleep 0.3", "click 1" });
            next(KeysStage::Pressed);
            return;
        case KeysStage::Pressed:
            if (waiting_for(!m_hands.busy() && status() == "Star pressed"))
                return;
            check(status() == "Star pressed", "the Starred button runs the script's function");
            next(KeysStage::Done);
            return;
        case KeysStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::optional<gui::Rect> m_button;
};

int run_keys_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    std::string const folder = std::string(".config/wendle/plugins/") + KEYS_PLUGIN + "/";
    (void)home.dir.write(folder + "plugin.toml", KEYS_MANIFEST);
    (void)home.dir.write(folder + "main.rn", KEYS_SCRIPT);
    // Approved already, so the launch itself starts its script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml", KEYS_GRANTS);
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<KeysDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_keys_checks

int wendle_check::plugin_keys_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_keys OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_keys_checks::KEYS_OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_keys_checks::run_keys_check);
}
