#include "wendle_ui/settings_page/keybindings.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::settings_page {

namespace {

    using commands::CommandRegistry;
    using commands::CommandSpec;
    using gui::Rect;
    using keymap::Shortcut;
    namespace sa = action;

    constexpr float KEYS_ROW = 44.0f;

    bool modifier_key(gui::Key key)
    {
        return key >= gui::Key::ShiftLeft && key <= gui::Key::SuperRight;
    }

    std::string lowered(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // The Mac command key has no place in a shortcut of its own: the command
    // modifier stands for it. Where that modifier is the Ctrl key itself it is
    // kept once, as the built-in shortcuts write it, so a recorded Ctrl+B is
    // the same shortcut as a default one.
    Shortcut shortcut_of(gui::Key key, gui::Modifiers held)
    {
        bool const ctrl_is_command = held.command && !held.mac_cmd;
        return Shortcut {
            .key = key, .cmd = held.command, .ctrl = held.ctrl && !ctrl_is_command, .alt = held.alt, .shift = held.shift
        };
    }

    std::string title_of(CommandRegistry const* registry, std::string_view id)
    {
        if (CommandSpec const* spec = registry ? registry->get(id) : nullptr)
            return spec->title;
        return std::string(id);
    }

    std::string_view trimmed(std::string_view text)
    {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        return text;
    }

    CommandRegistry const& registry_in(SettingsEnv const& env)
    {
        static CommandRegistry const none;
        return env.commands ? *env.commands : none;
    }

} // namespace

std::string recording_prompt(gui::Modifiers held)
{
    std::string text;
    if (held.ctrl || held.command)
        text += "Ctrl+";
    if (held.alt)
        text += "Alt+";
    if (held.shift)
        text += "Shift+";
    if (text.empty())
        return "Press keys…";
    return text + "…";
}

std::optional<Action> Keybindings::capture(gui::Context& ctx)
{
    if (!m_capturing)
        return std::nullopt;
    auto const& events = ctx.input().events();
    gui::Modifiers const held = ctx.input().modifiers;
    std::optional<std::pair<gui::Key, gui::Modifiers>> found;
    for (std::size_t i = 0; i < events.size(); ++i) {
        gui::Event const& event = events[i];
        bool const keyish = std::holds_alternative<gui::input::KeyEvent>(event)
            || std::holds_alternative<gui::input::TextEvent>(event)
            || std::holds_alternative<gui::input::CopyEvent>(event)
            || std::holds_alternative<gui::input::CutEvent>(event)
            || std::holds_alternative<gui::input::PasteEvent>(event);
        if (!keyish)
            continue;
        bool const fresh = !gui::event_consumed(ctx, i);
        gui::consume_event(ctx, i);
        if (found || !fresh)
            continue;
        // A clipboard event made from a key press stands for that press:
        // the platform turned Ctrl+C into a copy before anyone could see it.
        auto clipboard = [&](gui::Key letter, std::optional<gui::input::KeyEvent> const& press) {
            if (held.command)
                found = std::pair { letter, held };
            else if (press && press->pressed && !modifier_key(press->key))
                found = std::pair { press->key, press->modifiers };
        };
        if (auto const* key = std::get_if<gui::input::KeyEvent>(&event)) {
            if (key->pressed && !modifier_key(key->key))
                found = std::pair { key->key, key->modifiers };
        } else if (auto const* copy = std::get_if<gui::input::CopyEvent>(&event)) {
            clipboard(gui::Key::C, copy->press);
        } else if (auto const* cut = std::get_if<gui::input::CutEvent>(&event)) {
            clipboard(gui::Key::X, cut->press);
        } else if (auto const* paste = std::get_if<gui::input::PasteEvent>(&event)) {
            clipboard(gui::Key::V, paste->press);
        }
    }
    if (found && !m_chord) {
        m_chord = found;
        ctx.request_repaint();
    }
    return std::nullopt;
}

void Keybindings::leave()
{
    m_capturing.reset();
    m_chord.reset();
    m_message.reset();
}

void Keybindings::show(gui::ui::Ui& ui, PageContext& context)
{
    keybindings(ui, context.settings, context.env, context.actions);
}

void Keybindings::keybindings(
    gui::ui::Ui& ui, settings::Settings& settings, SettingsEnv const& env, std::vector<Action>& actions)
{
    CommandRegistry const& registry = registry_in(env);
    keymap::Keymap& keys = settings.keymap;
    widgets::Kit const kit { env.theme, env.fonts };
    theme::Theme const& theme = env.theme;

    // --- A press recorded in the last `capture`.
    if (std::optional<std::pair<gui::Key, gui::Modifiers>> const chord = std::exchange(m_chord, std::nullopt);
        chord && m_capturing) {
        std::string const id = *std::exchange(m_capturing, std::nullopt);
        auto const [key, held] = *chord;
        bool const bare = !held.ctrl && !held.command && !held.alt && !held.shift && !held.mac_cmd;
        if (bare && (key == gui::Key::Backspace || key == gui::Key::Delete)) {
            (void)keys.put(registry.specs(), id, std::nullopt);
            m_message = fmt::format("“{}” is now unbound.", title_of(&registry, id));
            actions.emplace_back(sa::Changed {});
        } else if (bare && key == gui::Key::Escape) {
            // Cancelled: the message stays what it was.
        } else {
            Shortcut const shortcut = shortcut_of(key, held);
            CommandSpec const* spec = registry.get(id);
            if (keymap::is_typing(shortcut) && (!spec || spec->scope != keymap::Scope::Board)) {
                m_message = fmt::format(
                    "{} types, or moves about, as it is: hold Ctrl or Alt with it.", keymap::display(shortcut));
                m_capturing = id;
            } else {
                std::optional<std::string> const lost = keys.set(registry, id, shortcut);
                if (lost)
                    m_message
                        = fmt::format("{} was taken from “{}”.", keymap::display(shortcut), title_of(&registry, *lost));
                else
                    m_message.reset();
                actions.emplace_back(sa::Changed {});
            }
        }
    }

    // --- The top: the filter, Reset all, the help and the last message.
    {
        Rect const bar = ui.allocate_space({ ui.available_width(), 30.0f });
        float const reset_width = std::max(kit.text_width(ui, "Reset all", 13.0f, 600.0f) + 28.0f, 92.0f);
        Rect const reset = Rect::from_min_max({ bar.max.x - reset_width, bar.min.y }, bar.max);
        Rect const filter = Rect::from_min_max(bar.min, { reset.min.x - 8.0f, bar.max.y });
        kit.inside(ui, filter, [&](gui::ui::Ui& area) {
            widgets::Field field(kit, gui::id::make("keys-filter"), m_filter);
            field.icon = icons::Icon::Search;
            field.hint = "Filter by command or keys";
            field.height = 30.0f;
            (void)field.show(area);
        });
        if (kit.button_with(
                   ui, reset, gui::id::make("keys-reset-all"), std::nullopt, "Reset all", widgets::ButtonStyle::Plain)
                .clicked()) {
            keys = keymap::Keymap {};
            m_message = "All shortcuts restored to defaults.";
            actions.emplace_back(sa::Changed {});
        }
    }
    ui.add_space(4.0f);
    kit.note_with(ui, "Click a shortcut, then press the new keys. Backspace clears it, Esc cancels.", theme.text_faint,
        std::nullopt);
    if (m_message)
        kit.note_with(ui, *m_message, theme.accent, icons::Icon::Info);

    // --- The commands that match, grouped by category.
    std::string const needle = lowered(trimmed(m_filter));
    std::vector<CommandSpec> const& specs = registry.specs();
    std::vector<std::pair<std::string_view, std::vector<CommandSpec const*>>> groups;
    for (CommandSpec const& spec : specs) {
        bool matched = needle.empty() || lowered(spec.title).find(needle) != std::string::npos
            || lowered(spec.category).find(needle) != std::string::npos;
        if (!matched) {
            if (std::optional<Shortcut> const now = keys.get(registry, spec.id))
                matched = lowered(keymap::display(*now)).find(needle) != std::string::npos;
        }
        if (!matched)
            continue;
        auto group = std::ranges::find_if(groups, [&](auto const& g) { return g.first == spec.category; });
        if (group == groups.end())
            group = groups.insert(groups.end(), { spec.category, {} });
        group->second.push_back(&spec);
    }
    if (groups.empty()) {
        widgets::EmptyState {
            .kit = kit,
            .icon = icons::Icon::Search,
            .title = "No shortcut matches that",
            .message = "Try a command's name, or its keys.",
        }
            .show(ui);
    }

    std::optional<std::string> toggled;
    std::optional<std::string> reset;
    for (auto const& [category, members] : groups) {
        ui.add_space(10.0f);
        std::string caption(category);
        for (char& c : caption)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        kit.caption_inset(ui, caption, 10.0f);
        for (CommandSpec const* spec : members) {
            bool const recording = m_capturing == spec->id;
            if (!recording && kit.out_of_sight(ui, KEYS_ROW))
                continue;
            Rect const row = ui.allocate_space({ ui.available_width(), KEYS_ROW });
            gui::Response const r
                = ui.interact(row, gui::id::child(gui::id::make("keys-row"), spec->id), gui::Sense::click_only());
            widgets::describe(r, gui::accessibility::Role::Button, recording, spec->title);
            bool const lit = recording || r.hovered;
            gui::Painter painter = ui.painter();
            if (lit)
                painter.rect_filled(
                    Rect::from_min_max({ row.min.x, row.min.y + 2.0f }, { row.max.x, row.max.y - 2.0f }),
                    gui::CornerRadius::same(9.0f), theme.hover);
            painter.hline(row.min.x + 10.0f, row.max.x - 10.0f, row.max.y - 0.5f, { 1.0f, theme.border });

            bool const overridden = keys.entries().contains(spec->id);
            std::optional<Shortcut> const now = keys.get(registry, spec->id);
            std::string const cap = recording ? recording_prompt(ui.ctx().input().modifiers)
                : now                         ? keymap::display(*now)
                                              : std::string("Not set");
            gui::Id const cap_id = gui::id::child(gui::id::make("keycap"), spec->id);
            float const mid = row.center().y;
            float const cap_right = row.max.x - 10.0f;
            gui::Response const keycap = kit.keycap(ui, cap_id, cap, cap_right, mid, recording, !recording && !now);
            float leftmost = cap_right - kit.keycap_width(ui, cap);
            if (overridden) {
                Rect const button = Rect::from_center_size({ leftmost - 16.0f, mid }, { 24.0f, 24.0f });
                gui::Response b = icon_button(ui, theme, button, gui::id::child(cap_id, "reset"), icons::Icon::Reset);
                widgets::Tip::tip(b, kit, "Reset to default");
                if (b.clicked())
                    reset = spec->id;
                leftmost = button.min.x;
            }

            std::optional<std::string> taken;
            if (!overridden && spec->owner && spec->shortcut) {
                if (std::optional<std::string_view> const holder = keys.holder(specs, spec->id, *spec->shortcut))
                    taken = fmt::format(
                        "{} is taken by “{}”", keymap::display(*spec->shortcut), title_of(&registry, *holder));
            }
            float const left = row.min.x + 10.0f;
            float const wrap = leftmost - 12.0f - left;
            GalleyRef const name = styled_label(
                ui, kit.fonts, spec->title, 14.0f, 450.0f, wrap, lit ? theme.heading : theme.text, false);
            float const name_mid = taken ? mid - 8.0f : mid;
            painter.galley({ left, name_mid - name->size().y / 2.0f }, name, lit ? theme.heading : theme.text);
            if (taken) {
                GalleyRef const line
                    = styled_label(ui, kit.fonts, *taken, 12.0f, 450.0f, wrap, theme.text_faint, false);
                painter.galley({ left, mid + 9.0f - line->size().y / 2.0f }, line, theme.text_faint);
            }
            if (r.hovered || keycap.hovered)
                ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
            if (r.clicked() || keycap.clicked())
                toggled = spec->id;
        }
    }
    ui.add_space(16.0f);

    if (reset) {
        keys.put(registry.specs(), *reset, registry.get(*reset) ? registry.get(*reset)->shortcut : std::nullopt);
        actions.emplace_back(sa::Changed {});
    }
    if (toggled) {
        if (m_capturing == *toggled)
            m_capturing.reset();
        else
            m_capturing = *toggled;
        m_message.reset();
    }
}

} // namespace wendle_ui::settings_page
