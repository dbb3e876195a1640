// Plugins' own dialogs and wizards, shown one at a time from the front of
// their queue, and their answers handed back to a script that still runs.

#include <algorithm>
#include <deque>
#include <memory>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_dialogs.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/dialog.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/widgets/field.hpp"

namespace wendle_app::app {

namespace {

    // A wizard whose script gave no pages still shows its card and its
    // buttons, so it can be ended.
    struct NoPages final : wendle_ui::wizard::Pages {
        std::size_t count() const override { return 1; }
        void draw(gui::ui::Ui&, wendle_ui::widgets::Kit const&, gui::Rect const&, std::size_t, double,
            wendle_ui::wizard::ShortcutLabel const&) const override
        {
        }
    };

    /// A script's wizard pages: each the plugin's view "{prefix}/{page}",
    /// asked of its script while the hub has none.
    struct HubPages final : wendle_ui::wizard::Pages {
        std::shared_ptr<wendle_ui::plugin_view::HubCell> hub;
        std::string plugin;
        std::string prefix;
        std::size_t pages = 1;

        HubPages(std::shared_ptr<wendle_ui::plugin_view::HubCell> hub_, std::string plugin_, std::string prefix_,
            std::size_t pages_)
            : hub(std::move(hub_))
            , plugin(std::move(plugin_))
            , prefix(std::move(prefix_))
            , pages(std::max<std::size_t>(1, pages_))
        {
        }
        std::size_t count() const override { return pages; }
        void draw(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, gui::Rect const& rect, std::size_t page, double,
            wendle_ui::wizard::ShortcutLabel const&) const override
        {
            wendle_ui::plugin_view::ViewKey const key = page_key(page);
            gui::ui::Ui column = ui.child(rect);
            hub->borrow()->show(column, kit, key, std::nullopt);
        }
        wendle_ui::plugin_view::ViewKey page_key(std::size_t page) const
        {
            return wendle_ui::plugin_view::ViewKey(plugin, fmt::format("{}/{}", prefix, page));
        }
    };

    /// What the page's view says of itself: whether it may be left forward,
    /// and after how long it moves on by itself. A page the script hasn't
    /// drawn yet is ready and stays.
    struct PageState {
        bool ready = true;
        std::optional<double> advance;
    };
    PageState page_state(HubPages const& pages, std::size_t page)
    {
        auto hub = pages.hub->borrow();
        auto const found = hub->shown.find(pages.page_key(page));
        if (found == hub->shown.end())
            return {};
        auto const* root = std::get_if<wendle_plugin::view::node::Page>(&found->second.node.kind);
        if (!root)
            return {};
        return { root->ready, root->every ? std::optional<double>(*root->every) : std::nullopt };
    }

    /// The room under a plugin's dialog or wizard for its "Stop" button.
    constexpr float STOP_ROW = 26.0f;

    gui::Id field_id(std::string const& plugin, std::uint64_t dialog, std::size_t index)
    {
        return gui::id::child(gui::id::child(gui::id::child(gui::id::make("plugin-dialog-field"), plugin), dialog),
            std::uint64_t { index });
    }

    void show_fields(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, PluginDialog& dialog)
    {
        for (std::size_t i = 0; i < dialog.fields.size(); ++i) {
            ui.add_space(i == 0 ? 4.0f : 8.0f);
            gui::Id const id = field_id(dialog.plugin, dialog.id, i);
            if (i == 0) {
                bool& shown = gui::memory_of(ui.ctx()).get_temp_or_insert<bool>(gui::id::child(id, "shown"), false);
                if (!shown) {
                    shown = true;
                    gui::request_focus(ui.ctx(), id);
                }
            }
            wendle_ui::widgets::Field field(kit, id, dialog.fields[i].value);
            field.hint = dialog.fields[i].hint;
            field.show(ui);
        }
    }

    std::size_t queued_of(Modals const& modals, std::string const& plugin)
    {
        return static_cast<std::size_t>(std::ranges::count_if(modals.plugin_dialogs,
            [&](PluginDialog const& dialog) { return dialog.plugin == plugin && !dialog.asks_to_stop; }));
    }

    /// Counts the dialog opened at `now` in the plugin's chain, of dialogs
    /// each opened with none of its others waiting; true when that makes one
    /// too many, so the user is to be asked.
    bool one_too_many(Plugins& plugins, std::string const& plugin, double now)
    {
        std::deque<double>& opened = plugins.dialogs_opened[plugin];
        while (!opened.empty() && now - opened.front() > plugin_dialogs::CHAIN_SECONDS)
            opened.pop_front();
        opened.push_back(now);
        return opened.size() > plugin_dialogs::CHAIN_MOST;
    }

    /// The button under a plugin's dialog that stops it; true when clicked.
    bool stop_offered(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, std::string const& plugin,
        std::string const& name, gui::Pos2 at)
    {
        gui::Id const id = gui::id::child(gui::id::make("plugin-dialog-stop"), plugin);
        return kit.quiet_button(ui, at, id, fmt::format("Stop {}", name)).clicked();
    }

} // namespace

namespace plugin_dialogs {

    std::string shown_title(std::string_view title)
    {
        std::size_t characters = 0;
        for (std::size_t at = 0; at < title.size(); ++at) {
            // A character starts at every byte that doesn't continue one.
            if ((static_cast<unsigned char>(title[at]) & 0xC0) == 0x80)
                continue;
            if (characters++ == TITLE_SHOWN)
                return std::string(title.substr(0, at)) + "\u2026";
        }
        return std::string(title);
    }

    void queue(WendleApp& app, std::string const& plugin, wendle_script::from_script::ShowDialog said, double now)
    {
        Modals& modals = app.modals_mut();
        if (queued_of(modals, plugin) >= QUEUED_MAX)
            return;
        wendle_script::DialogSpec& spec = said.spec;
        PluginDialog dialog { .plugin = plugin,
            .id = said.id,
            .title = std::move(spec.title),
            .body = spec.message.empty() ? std::nullopt : std::optional(std::move(spec.message)),
            .buttons = std::move(spec.buttons),
            .dangerous = spec.danger,
            .lines = std::move(spec.lines),
            .fields = {},
            .icon = spec.icon.value_or(""),
            .wizard = std::nullopt,
            .view = std::move(spec.view),
            .opened = now };
        if (spec.note) {
            if (dialog.body)
                *dialog.body += "\n\n" + *spec.note;
            else
                dialog.body = std::move(*spec.note);
        }
        if (spec.prompt)
            dialog.fields.push_back({ std::move(spec.prompt->placeholder), std::move(spec.prompt->value) });
        bool const ask = queued_of(modals, plugin) == 0 && one_too_many(app.plugins_mut(), plugin, now);
        if (spec.wizard) {
            PluginWizard wizard;
            wizard.finish = spec.wizard->done.empty() ? std::string("Done") : std::move(spec.wizard->done);
            wizard.skip = spec.wizard->skip.value_or("");
            if (dialog.view)
                wizard.pages = std::make_shared<HubPages>(app.plugins_mut().views, plugin, *dialog.view, spec.pages);
            dialog.wizard = std::move(wizard);
        }
        modals.plugin_dialogs.push_back(std::move(dialog));
        bool const asked = std::ranges::any_of(modals.plugin_dialogs,
            [&](PluginDialog const& waiting) { return waiting.plugin == plugin && waiting.asks_to_stop; });
        if (!ask || asked)
            return;
        // In front of the first of its dialogs, so none of them shows first.
        auto const first = std::ranges::find(modals.plugin_dialogs, plugin, &PluginDialog::plugin);
        modals.plugin_dialogs.insert(first, PluginDialog { .plugin = plugin, .opened = now, .asks_to_stop = true });
    }

    void close(WendleApp& app, std::string const& plugin, std::uint64_t id)
    {
        std::erase_if(app.modals_mut().plugin_dialogs, [&](PluginDialog const& dialog) {
            return dialog.plugin == plugin && dialog.id == id && !dialog.asks_to_stop;
        });
    }

    void forget(WendleApp& app, std::string const& plugin)
    {
        std::erase_if(
            app.modals_mut().plugin_dialogs, [&](PluginDialog const& dialog) { return dialog.plugin == plugin; });
        app.plugins_mut().dialogs_opened.erase(plugin);
        PluginsSteps::close_plugin_picker(app, plugin);
    }

} // namespace plugin_dialogs

/// The plugin dialog or wizard at the front of the queue; once answered
/// it leaves, and a script still running hears the answer.
void WendleApp::show_plugin_dialog(gui::Context& ctx)
{
    if (m_modals.plugin_dialogs.empty())
        return;
    PluginDialog& first = m_modals.plugin_dialogs.front();
    std::string const name = PluginsSteps::plugin_display_name(*this, first.plugin);
    std::string const from = fmt::format("From {}, a plugin", name);
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    if (first.asks_to_stop) {
        using wendle_ui::dialog::ButtonKind;
        wendle_ui::dialog::Dialog dialog;
        dialog.icon = wendle_ui::icons::Icon::Builtin::Plugin;
        dialog.title = fmt::format("{} keeps opening dialogs", name);
        dialog.text = fmt::format("It opened more than {} in {} seconds, one after another, so it waits. Stop it, "
                                  "or let it go on?",
            plugin_dialogs::CHAIN_MOST, static_cast<int>(plugin_dialogs::CHAIN_SECONDS));
        dialog.buttons
            = { { fmt::format("Stop {}", name), ButtonKind::Danger }, { "Let it go on", ButtonKind::Plain } };
        std::optional<std::size_t> const chosen = wendle_ui::dialog::show(ctx, m_theme, m_fonts, dialog);
        if (!chosen)
            return;
        std::string const plugin = first.plugin;
        m_modals.plugin_dialogs.pop_front();
        m_plugins.dialogs_opened.erase(plugin);
        if (*chosen == 0) {
            SettingsActionsSteps::set_plugin_enabled(*this, plugin, false);
            flash(fmt::format("{} is off", name), m_now);
        }
        return;
    }
    // Every plugin dialog offers to stop its plugin: a script that opens
    // one as the last closes can't hold the window.
    bool stop = false;
    std::optional<wendle_script::ToScript> answer;
    if (first.wizard) {
        PluginWizard& wizard = *first.wizard;
        static NoPages const none;
        wendle_ui::wizard::Pages const& pages = wizard.pages ? *wizard.pages : none;
        PageState page;
        if (auto const* hub_pages = dynamic_cast<HubPages const*>(&pages))
            page = page_state(*hub_pages, wizard.state.page);
        wendle_ui::wizard::Plan const plan {
            .advance = page.advance,
            .badge = wendle_ui::wizard::Badge { wendle_ui::icons::Icon::Builtin::Plugin, from },
            .title = "plugin-wizard",
            .finish = wizard.finish,
            .pages = std::max<std::size_t>(1, pages.count()),
            .skip = wizard.skip.empty() ? std::nullopt : std::optional<std::string_view>(wizard.skip),
            .skip_tip = {},
            .ready = page.ready,
            .still = m_settings.motion == wendle_ui::settings::Motion::Off,
        };
        wendle_ui::wizard::Wizard& state = wizard.state;
        wendle_ui::wizard::Result const result = state.show(
            ctx, kit, plan,
            [&](gui::ui::Ui& ui, gui::Rect const& rect) {
                gui::Rect page = rect;
                page.max.y = std::max(page.min.y, page.max.y - STOP_ROW);
                pages.draw(ui, kit, page, state.page, state.elapsed, {});
                if (stop_offered(ui, kit, first.plugin, name, { rect.min.x - 8.0f, rect.max.y - STOP_ROW / 2.0f }))
                    stop = true;
            },
            m_now);
        if (result != wendle_ui::wizard::Open)
            answer = wendle_script::to_script::WizardAnswer { first.id, static_cast<std::int64_t>(state.page),
                result == wendle_ui::wizard::Finished };
    } else {
        using wendle_ui::dialog::ButtonKind;
        wendle_ui::dialog::Dialog dialog;
        dialog.icon = wendle_ui::icons::Icon::find(first.icon).value_or(wendle_ui::icons::Icon::Builtin::Plugin);
        dialog.title = plugin_dialogs::shown_title(first.title);
        dialog.text = first.body.value_or("");
        for (std::size_t i = 0; i < first.buttons.size(); ++i)
            dialog.buttons.emplace_back(first.buttons[i],
                i > 0                 ? ButtonKind::Plain
                    : first.dangerous ? ButtonKind::Danger
                                      : ButtonKind::Primary);
        // A dialog with no button could never be answered, and would hold
        // the keyboard for good.
        if (dialog.buttons.empty())
            dialog.buttons.emplace_back("OK", first.dangerous ? ButtonKind::Danger : ButtonKind::Primary);
        for (std::string const& line : first.lines)
            dialog.rows.push_back({ wendle_ui::icons::Icon::Builtin::ChevronRight, line, {} });
        dialog.footnote = from;
        dialog.body = [&](gui::ui::Ui& ui) {
            show_fields(ui, kit, first);
            if (first.view) {
                ui.add_space(first.fields.empty() ? 4.0f : 10.0f);
                m_plugins.views->borrow()->show(
                    ui, kit, wendle_ui::plugin_view::ViewKey(first.plugin, *first.view), std::nullopt);
            }
            ui.add_space(6.0f);
            gui::Rect const row = ui.allocate_space({ ui.available_width(), STOP_ROW });
            if (stop_offered(ui, kit, first.plugin, name, { row.min.x - 8.0f, row.center().y }))
                stop = true;
        };
        dialog.enter = !first.dangerous;
        if (std::optional<std::size_t> const button = wendle_ui::dialog::show(ctx, m_theme, m_fonts, dialog)) {
            // A script's dialog asks for one text at most, its prompt's.
            std::optional<std::string> text;
            if (!first.fields.empty())
                text = first.fields.front().value;
            answer = wendle_script::to_script::DialogAnswer { *button, std::move(text), first.id };
        }
    }
    if (stop) {
        // Off, as its switch would leave it: it doesn't start again with
        // the next launch to open its dialogs anew.
        std::string const plugin = first.plugin;
        SettingsActionsSteps::set_plugin_enabled(*this, plugin, false);
        flash(fmt::format("{} is off", name), m_now);
        return;
    }
    if (!answer)
        return;
    std::string const plugin = first.plugin;
    m_modals.plugin_dialogs.pop_front();
    // A script that stopped meanwhile is told nothing; its dialog goes all
    // the same.
    (void)m_plugins.to_script(plugin, std::move(*answer));
    m_typing.focus_editor = true;
}

} // namespace wendle_app::app
