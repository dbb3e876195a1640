// Plugins' own dialogs and wizards, shown one at a time from the front of
// their queue, and their answers handed back to a script that still runs.

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/dialog.hpp"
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

    gui::Id field_id(std::uint64_t dialog, std::size_t index)
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-dialog-field"), dialog), std::uint64_t { index });
    }

    void show_fields(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, PluginDialog& dialog)
    {
        for (std::size_t i = 0; i < dialog.fields.size(); ++i) {
            ui.add_space(i == 0 ? 4.0f : 8.0f);
            gui::Id const id = field_id(dialog.id, i);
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

} // namespace

/// The plugin dialog or wizard at the front of the queue; once answered
/// it leaves, and a script still running hears the answer.
void WendleApp::show_plugin_dialog(gui::Context& ctx)
{
    if (m_modals.plugin_dialogs.empty())
        return;
    PluginDialog& first = m_modals.plugin_dialogs.front();
    std::string const from = fmt::format("From {}, a plugin", PluginsSteps::plugin_display_name(*this, first.plugin));
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    std::optional<wendle_script::ToScript> answer;
    if (first.wizard) {
        PluginWizard& wizard = *first.wizard;
        static NoPages const none;
        wendle_ui::wizard::Pages const& pages = wizard.pages ? *wizard.pages : none;
        wendle_ui::wizard::Plan const plan {
            .advance = std::nullopt,
            .badge = wendle_ui::wizard::Badge { wendle_ui::icons::Icon::Builtin::Plugin, from },
            .title = "plugin-wizard",
            .finish = wizard.finish,
            .pages = std::max<std::size_t>(1, pages.count()),
            .skip = std::string_view(wizard.skip),
            .skip_tip = {},
            .ready = true,
            .still = wendle_ui::anim::SETTING.load(std::memory_order_relaxed) == 0,
        };
        wendle_ui::wizard::Wizard& state = wizard.state;
        wendle_ui::wizard::Result const result = state.show(
            ctx, kit, plan,
            [&](gui::ui::Ui& ui, gui::Rect const& rect) { pages.draw(ui, kit, rect, state.page, state.elapsed, {}); },
            m_now);
        if (result != wendle_ui::wizard::Open)
            answer = wendle_script::to_script::WizardAnswer { first.id, static_cast<std::int64_t>(state.page),
                result == wendle_ui::wizard::Finished };
    } else {
        using wendle_ui::dialog::ButtonKind;
        wendle_ui::dialog::Dialog dialog;
        dialog.icon = wendle_ui::icons::Icon::find(first.icon).value_or(wendle_ui::icons::Icon::Builtin::Plugin);
        dialog.title = first.title;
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
        if (!first.fields.empty())
            dialog.body = [&](gui::ui::Ui& ui) { show_fields(ui, kit, first); };
        dialog.enter = !first.dangerous;
        if (std::optional<std::size_t> const button = wendle_ui::dialog::show(ctx, m_theme, m_fonts, dialog)) {
            // A script's dialog asks for one text at most, its prompt's.
            std::optional<std::string> text;
            if (!first.fields.empty())
                text = first.fields.front().value;
            answer = wendle_script::to_script::DialogAnswer { *button, std::move(text), first.id };
        }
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
