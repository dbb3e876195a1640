// A plugin's script putting its own items into wendle's real window, through
// the real start-up in a throwaway home whose configuration folder holds the
// fixture plugin (tests/wendle_app/fixtures/plugins/acme.sync), approved:
// its status item says "Ready", its button sits in the title bar and another
// in the formatting bar. A right click on a note in the sidebar opens the
// note's menu with the plugin's "Sync", and picking it makes the script set
// its status item to "Synced …"; the title-bar button then sets it again.
//   wendle_app_checks plugin_ui OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_placed.png, OUT-PREFIX_menu.png and OUT-PREFIX_synced.png
// to look at. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display or xdotool, 1 when a check fails.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace plugin_ui_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* UI_OWN_DISPLAY = "WENDLE_PLUGIN_UI_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.sync";
constexpr char const* NOTE = "Welcome.md";

enum class UiStage { Opening, Placed, RightClick, Menu, Picking, Synced, TitleClick, Done };

class UiDriver final : public Staged<UiStage> {
public:
    UiDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
    {
    }

private:
    /// The text of the plugin's status item, once it shows.
    std::optional<std::string> status() const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == std::string(PLUGIN) + "/sync")
                return item.text;
        }
        return std::nullopt;
    }

    bool tool_placed() const
    {
        for (auto const& [owner, tool] : m_app->registries().tools.stored()) {
            if (owner == PLUGIN && tool.hint == "Sync this note")
                return true;
        }
        return false;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case UiStage::Opening: {
            if (waiting_for(opened() && status() == "Ready" && tool_placed()))
                return;
            check(status() == "Ready", "the script's status item says Ready");
            check(tool_placed(), "the script's formatting bar button is in the registry");
            m_app->open_looking(m_notes / NOTE, true);
            next(UiStage::Placed);
            return;
        }
        case UiStage::Placed: {
            std::optional<gui::Rect> const button = labelled(ctx, "Sync now");
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / NOTE));
            if (waiting_for(button && row && waited(1.0)))
                return;
            check(button.has_value(), "the script's title-bar button is drawn");
            check(row.has_value(), "the note's row is in the sidebar");
            m_button = button;
            m_row = row;
            screenshot(ctx, "placed");
            next(UiStage::RightClick);
            return;
        }
        case UiStage::RightClick:
            if (!m_row) {
                next(UiStage::Done);
                return;
            }
            m_hands.run({ focus(), at({ m_row->min.x + 40.0f, m_row->center().y }), "sleep 0.3", "click 3" });
            next(UiStage::Menu);
            return;
        case UiStage::Menu: {
            std::optional<gui::Rect> const entry = labelled(ctx, "Sync");
            if (waiting_for(!m_hands.busy() && m_app->modals().menu && entry && waited(0.5)))
                return;
            check(m_app->modals().menu.has_value(), "a right click on the note opens its menu");
            check(entry.has_value(), "the note's menu holds the script's Sync");
            screenshot(ctx, "menu");
            m_entry = entry;
            next(UiStage::Picking);
            return;
        }
        case UiStage::Picking:
            if (!m_entry) {
                next(UiStage::Done);
                return;
            }
            m_hands.run({ at(m_entry->center()), "sleep 0.3", "click 1" });
            next(UiStage::Synced);
            return;
        case UiStage::Synced:
            if (waiting_for(!m_hands.busy() && status() == "Synced Welcome.md" && !m_app->modals().menu && waited(0.5)))
                return;
            check(status() == "Synced Welcome.md", "picking Sync makes the script say Synced in its item");
            screenshot(ctx, "synced");
            if (m_button)
                m_hands.run({ at(m_button->center()), "sleep 0.3", "click 1" });
            next(UiStage::TitleClick);
            return;
        case UiStage::TitleClick:
            if (waiting_for(!m_hands.busy() && status() == "Synced everything"))
                return;
            check(status() == "Synced everything", "the title-bar button runs the script's function");
            next(UiStage::Done);
            return;
        case UiStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::optional<gui::Rect> m_button;
    std::optional<gui::Rect> m_row;
    std::optional<gui::Rect> m_entry;
};

int run_ui_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    // The fixture's plugin and the grants that approve it, so the launch
    // itself starts its script.
    fs::path const plugins = vault.parent_path() / "plugins";
    for (char const* file : { "plugin.toml", "main.rn" })
        (void)home.dir.write(
            std::string(".config/wendle/plugins/") + PLUGIN + "/" + file, read_file(plugins / PLUGIN / file));
    (void)home.dir.write(".config/wendle/plugins/grants.toml", read_file(plugins / "grants.toml"));
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<UiDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_ui_checks

int wendle_check::plugin_ui_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_ui OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_ui_checks::UI_OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_ui_checks::run_ui_check);
}
