// One plugin's settings page in wendle's real window, through the real
// start-up in a throwaway home whose configuration folder holds the fixture
// plugin acme.tasks (approved), whose manifest declares settings of every
// kind in three groups:
// - Settings → Plugins → Tasks → "Settings" opens its page "plugin:acme.tasks";
// - flipping "Sync tasks" keeps true in its store file (read back) and shows
//   the token row it hides while off;
// - a list title typed and committed is kept;
// - typing into the tag list's field asks the script, whose three
//   suggestions (one with an icon, one plain, one drawn by its own view)
//   show under it; Escape puts them away and leaves the settings open, a
//   letter more brings them back, Down lights the first and Enter keeps
//   its value;
// - a token typed into the secret field is hidden, shows while revealed,
//   and Enter keeps it in the keychain, never in the store file;
// - a store file made unreadable while the page is open brings the note
//   that nothing there is saved.
//   wendle_app_checks plugin_settings OUT-PREFIX --theme LOOK --vault FIXTURE
// The plugin is read from "plugins" beside FIXTURE. Leaves OUT-PREFIX_page,
// _secret_hidden, _secret_shown, _secret_saved, _suggestions, _page_end and
// _unreadable.png
// to look at. Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/settings_page.hpp"
#include "window_checks.hpp"

namespace plugin_settings_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* SETTINGS_OWN_DISPLAY = "WENDLE_PLUGIN_SETTINGS_CHECK_OWN_DISPLAY";
constexpr char const* TASKS = "acme.tasks";
/// The Plugins page's place in the settings' list of pages.
constexpr std::size_t PLUGINS_LIST_ROW = 8;
/// Spaces inside on purpose: a secret is kept as typed.
constexpr char const* TOKEN = "acme_s3cret token";
constexpr char const* TITLE = "Chores";
constexpr char const* TAG_TYPED = "w";
constexpr char const* TAG_MORE = "o";
/// What the three suggestions take under their field.
constexpr float SUGGESTIONS_ROOM = 200.0f;
gui::Id const DEFAULTS = gui::id::child(gui::id::make("button-row"), "Defaults");

enum class Stage {
    Opening,
    Open,
    List,
    Plugin,
    Page,
    Switched,
    Typing,
    Hidden,
    Shown,
    Kept,
    Titled,
    Tags,
    Offered,
    Escaped,
    Reoffered,
    Lit,
    Picked,
    End,
    Unreadable,
    Done
};

class SettingsDriver final : public OverlayDriver<Stage> {
public:
    SettingsDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Stepped::Setup setup, fs::path settings,
        fs::path store, std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> keychain)
        : OverlayDriver(std::move(inner), window, std::move(setup), std::move(settings))
        , m_store(std::move(store))
        , m_keychain(std::move(keychain))
    {
    }

private:
    bool running() { return m_app->plugins_mut().scripts->running.contains(TASKS); }

    static gui::Id setting(std::string const& key)
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-setting"), TASKS), key);
    }

    static gui::Id suggestion(std::uint64_t row) { return gui::id::child(gui::id::child(setting("tags"), "row"), row); }

    static gui::Id plugin_button(std::string const& label)
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-button"), TASKS), label);
    }

    wendle_ui::plugins_page::PluginSettingsPage const* settings_page() const
    {
        auto const* shown = overlay();
        return shown && shown->open < shown->pages.size()
            ? dynamic_cast<wendle_ui::plugins_page::PluginSettingsPage const*>(shown->pages[shown->open].get())
            : nullptr;
    }

    /// The store file as read back now; none while it can't be read.
    std::optional<wendle_plugin::store::Store> kept() const
    {
        wendle_shared::Result<wendle_plugin::store::Store> read = wendle_plugin::store::Store::load(m_store);
        return read ? std::optional(std::move(*read)) : std::nullopt;
    }

    std::optional<wendle_plugin::store::Value> kept_setting(std::string const& key) const
    {
        std::optional<wendle_plugin::store::Store> const store = kept();
        if (!store)
            return std::nullopt;
        auto const found = store->settings.find(key);
        return found == store->settings.end() ? std::nullopt : std::optional(found->second);
    }

    std::string typed_secret(gui::Context& ctx) const
    {
        return gui::memory_of(ctx).get_copy<std::string>(setting("token")).value_or("");
    }

    void step(gui::Context& ctx) override
    {
        if (sending(ctx))
            return;
        switch (m_stage) {
        case Stage::Opening:
            if (waiting_for(opened() && running()))
                return;
            check(running(), "the approved plugin runs from the launch");
            // The pages are made when the settings open: they take this one.
            m_app->set_keychain(m_keychain);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Open);
            return;
        case Stage::Open:
            if (open_listed(ctx, PLUGINS_LIST_ROW, "the settings open on the Plugins row"))
                next(Stage::List);
            return;
        case Stage::List:
            if (open_plugin_page(ctx, TASKS))
                next(Stage::Plugin);
            return;
        case Stage::Plugin:
            if (waiting_for(drawn_at(ctx, plugin_button("Settings")) && !m_hands.busy()))
                return;
            if (!click(ctx, plugin_button("Settings"), { "sleep 0.3" }))
                return give_up(ctx, "Tasks's page offers its Settings");
            next(Stage::Page);
            return;
        case Stage::Page: {
            bool const open = open_id() == "plugin:acme.tasks" && drawn_at(ctx, setting("sync"));
            if (waiting_for(open && !m_hands.busy()))
                return;
            check(open_id() == "plugin:acme.tasks", "Settings on the plugin's page opens its settings page");
            check(settings_page() && settings_page()->title() == "Tasks", "titled by the plugin's name");
            check(!drawn_at(ctx, setting("token")), "the token row hides while syncing is off");
            screenshot(ctx, "page");
            if (!click(ctx, setting("sync")))
                return give_up(ctx, "the switch is drawn");
            next(Stage::Switched);
            return;
        }
        case Stage::Switched: {
            std::optional<wendle_plugin::store::Value> const sync = kept_setting("sync");
            bool const on = sync && *sync == wendle_plugin::store::Value(true);
            if (waiting_for(on && drawn_at(ctx, setting("token")) && !m_hands.busy()))
                return;
            check(on, "flipping the switch keeps true in the store file");
            check(drawn_at(ctx, setting("token")).has_value(), "and shows the token row the next frame");
            if (!type_into(ctx, setting("token"), { "type --delay 40 '" + std::string(TOKEN) + "'", "sleep 0.3" }))
                return give_up(ctx, "the token field is drawn");
            next(Stage::Typing);
            return;
        }
        case Stage::Typing:
            if (waiting_for(typed_secret(ctx) == TOKEN && !m_hands.busy()))
                return;
            check(typed_secret(ctx) == TOKEN, "the token is typed into its field");
            screenshot(ctx, "secret_hidden");
            next(Stage::Hidden);
            return;
        case Stage::Hidden:
            if (!click(ctx, gui::id::child(setting("token"), "eye"), { "sleep 0.3" }))
                return give_up(ctx, "the secret field has its reveal eye");
            next(Stage::Shown);
            return;
        case Stage::Shown: {
            bool const revealed
                = gui::memory_of(ctx).get_copy<bool>(gui::id::child(setting("token"), "revealed")).value_or(false);
            if (waiting_for(revealed && !m_hands.busy()))
                return;
            check(revealed, "the eye reveals the token");
            check(typed_secret(ctx) == TOKEN, "the typed token is still there");
            screenshot(ctx, "secret_shown");
            if (!type_into(ctx, setting("token"), { "key End", "key Return", "sleep 0.3" }))
                return give_up(ctx, "the token field takes the keys again");
            next(Stage::Kept);
            return;
        }
        case Stage::Kept: {
            auto const secret = m_keychain->get("acme.tasks/setting.token");
            bool const saved = secret && *secret == std::optional<std::string>(TOKEN);
            std::optional<wendle_plugin::store::Store> const store = kept();
            bool const listed = store && store->secrets.contains("setting.token");
            // Steady: the frame that took Enter still drew what it held.
            if (waiting_for(steady(saved && listed && !m_hands.busy())))
                return;
            check(saved, "Enter keeps the token, spaces and all, in the keychain as setting.token");
            check(listed, "and lists its name in the store file");
            check(read_file(m_store).find("s3cret") == std::string::npos, "never its bytes");
            check(typed_secret(ctx).empty(), "the field empties itself");
            screenshot(ctx, "secret_saved");
            if (!type_into(ctx, setting("title"),
                    { "key ctrl+a", "type --delay 40 '" + std::string(TITLE) + "'", "key Return", "sleep 0.3" }))
                return give_up(ctx, "the title field is drawn");
            next(Stage::Titled);
            return;
        }
        case Stage::Titled: {
            std::optional<wendle_plugin::store::Value> const title = kept_setting("title");
            bool const titled = title && *title == wendle_plugin::store::Value(std::string(TITLE));
            if (waiting_for(titled && !m_hands.busy()))
                return;
            check(titled, "a title typed and committed is kept");
            check(kept_setting("sync") == wendle_plugin::store::Value(true), "beside the switch kept before");
            next(Stage::Tags);
            return;
        }
        case Stage::Tags: {
            // The wheel over the body until the field is in view with room
            // below it for its suggestions.
            std::optional<gui::Rect> const field = drawn_at(ctx, setting("tags"));
            if (m_hands.busy())
                return;
            if (!field || field->min.y < BODY_TOP || field->max.y > BODY_BOTTOM - SUGGESTIONS_ROOM) {
                if (++m_turns > 40)
                    return give_up(ctx, "the tag list's field comes into view");
                bool const down = !field || field->max.y > BODY_BOTTOM - SUGGESTIONS_ROOM;
                m_hands.run({ at(BODY_MIDDLE), down ? "click 5" : "click 4", "sleep 0.2" });
                return;
            }
            m_turns = 0;
            if (!type_into(ctx, setting("tags"), { "type --delay 40 '" + std::string(TAG_TYPED) + "'", "sleep 0.3" }))
                return give_up(ctx, "the tag list's field is drawn");
            next(Stage::Offered);
            return;
        }
        case Stage::Offered: {
            std::optional<wendle_ui::plugin_view::Offer> const offer
                = m_app->plugins_mut().views->borrow()->offered(TASKS, "@settings", "tags");
            bool const asked = offer && offer->asked == TAG_TYPED && offer->suggestions.size() == 3;
            bool const listed = drawn_at(ctx, suggestion(0)).has_value();
            if (waiting_for(asked && listed && !m_hands.busy()))
                return;
            check(asked, "typing into the tag list's field asks the script, which offers three tags");
            check(listed, "and they show under the field");
            m_hands.run({ "key Escape", "sleep 0.3" });
            next(Stage::Escaped);
            return;
        }
        case Stage::Escaped: {
            bool const listed = drawn_at(ctx, suggestion(0)).has_value();
            if (waiting_for(steady(!listed && !m_hands.busy())))
                return;
            check(!listed, "Escape puts the suggestions away");
            check(open_id() == "plugin:acme.tasks", "and leaves the settings open");
            check(gui::has_focus(ctx, setting("tags")), "with the field keeping the keys");
            m_hands.run({ "type --delay 40 '" + std::string(TAG_MORE) + "'", "sleep 0.3" });
            next(Stage::Reoffered);
            return;
        }
        case Stage::Reoffered: {
            std::optional<wendle_ui::plugin_view::Offer> const offer
                = m_app->plugins_mut().views->borrow()->offered(TASKS, "@settings", "tags");
            std::string const typed = std::string(TAG_TYPED) + TAG_MORE;
            bool const asked = offer && offer->asked == typed;
            bool const listed = drawn_at(ctx, suggestion(0)).has_value();
            if (waiting_for(asked && listed && !m_hands.busy()))
                return;
            check(asked && listed, "a letter more asks again and the suggestions show again");
            m_hands.run({ "key Down", "sleep 0.3" });
            next(Stage::Lit);
            return;
        }
        case Stage::Lit:
            if (waiting_for(steady(!m_hands.busy())))
                return;
            screenshot(ctx, "suggestions");
            m_hands.run({ "key Return", "sleep 0.3" });
            next(Stage::Picked);
            return;
        case Stage::Picked: {
            wendle_plugin::store::Value const picked(
                wendle_plugin::store::Value::List { wendle_plugin::store::Value(std::string("work")) });
            bool const kept_tag = kept_setting("tags") == picked;
            if (waiting_for(kept_tag && !drawn_at(ctx, suggestion(0)) && !m_hands.busy()))
                return;
            check(kept_tag, "Down lights the first suggestion and Enter keeps its value");
            check(!drawn_at(ctx, suggestion(0)), "and the list goes away");
            check(!m_app->plugins_mut().views->borrow()->offered(TASKS, "@settings", "tags"), "its offer put away");
            check(gui::has_focus(ctx, setting("tags")), "the field keeps the keys");
            next(Stage::End);
            return;
        }
        case Stage::End: {
            // The wheel over the body until the page's last row is in view.
            std::optional<gui::Rect> const reset = drawn_at(ctx, DEFAULTS);
            if (m_hands.busy())
                return;
            if (!reset || reset->max.y > BODY_BOTTOM) {
                if (++m_turns > 40)
                    return give_up(ctx, "the page's end comes into view");
                m_hands.run({ at(BODY_MIDDLE), "click 5", "sleep 0.2" });
                return;
            }
            if (waiting_for(steady(true)))
                return;
            screenshot(ctx, "page_end");
            std::ofstream(m_store, std::ios::binary) << "settings = [ \"half written\n";
            m_broken = read_file(m_store);
            next(Stage::Unreadable);
            return;
        }
        case Stage::Unreadable: {
            bool const noted = settings_page() && settings_page()->problem();
            if (waiting_for(noted))
                return;
            // Back to the top, where the note stands over the first row.
            std::optional<gui::Rect> const first = drawn_at(ctx, setting("sync"));
            if (m_hands.busy())
                return;
            if (noted && (!first || first->min.y < BODY_TOP + 80.0f) && ++m_turns < 80) {
                m_hands.run({ at(BODY_MIDDLE), "click 4", "sleep 0.2" });
                return;
            }
            check(noted, "a store file made unreadable brings the note");
            screenshot(ctx, "unreadable");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            check(read_file(m_store) == m_broken, "the unreadable file is left as it is");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    fs::path m_store;
    std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> m_keychain;
    std::string m_broken;
};

int run_settings_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    // The fixture's plugin and the grants that approve it, so the launch
    // itself starts its script and its settings page is made.
    if (!install_fixture_plugin(vault, config, TASKS))
        return 1;
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    // Never the desktop's own keychain from a check.
    auto const keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
    int const code = run_checks(
        driven_by<SettingsDriver>(setup, config / "settings", config / "plugin-data" / TASKS / "store.toml", keychain),
        TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_settings_checks

int wendle_check::plugin_settings_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_settings OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_settings_checks::SETTINGS_OWN_DISPLAY },
        plugin_settings_checks::run_settings_check);
}
