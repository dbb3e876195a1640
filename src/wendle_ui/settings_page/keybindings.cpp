/*
 * Shows the commands with their shortcuts, filters them and records new keys for the row that was
 * clicked. Recording takes two steps: capture reads a frame's key events and keeps one press in
 * m_chord, and the next call of keybindings turns that press into a change of settings.keymap, a
 * refusal or a cancel. m_capturing holds the id of the command being recorded, and m_listing holds
 * the matching rows, which list rebuilds only when its inputs differ. Changes to the keymap are
 * followed by sa::Changed. Clicks on rows are noted while drawing and applied after the loop.
 */
#include "wendle_ui/settings_page/keybindings.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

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

    // Relies on the order of gui::Key: the modifiers have to stand together from ShiftLeft to
    // SuperRight. A key put between them would count as a modifier and could not be recorded.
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
        // Ctrl+B with command and ctrl both set, and no mac_cmd, becomes cmd alone. With mac_cmd
        // set, a held Ctrl is a key of its own and stays beside cmd.
        bool const ctrl_is_command = held.command && !held.mac_cmd;
        return Shortcut {
            .key = key, .cmd = held.command, .ctrl = held.ctrl && !ctrl_is_command, .alt = held.alt, .shift = held.shift
        };
    }

    // Falls back to the id when there is no registry or it doesn't know the command, so a message
    // always has something to name.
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

    // How many of the next `count` rows, `step` apart, lie wholly outside
    // the clip from the cursor on: those above it, else all when the cursor
    // is already below it or nothing is shown. The row next to the clip on
    // either side is laid out all the same, the first below it once
    // (`spare_below` says it was): Tab and Shift+Tab reach it from the row
    // in sight, and the page scrolls to it, so the keyboard walks every row.
    std::size_t rows_out_of_sight(gui::ui::Ui& ui, std::size_t count, float step, bool& spare_below)
    {
        // On a pass that isn't shown the rows still have to take up their full height, so they are
        // all counted as hidden rather than laid out.
        if (!ui.is_visible() || ui.ctx().will_discard())
            return count;
        Rect const clip = ui.clip_rect();
        float const top = ui.cursor().y;
        if (top > clip.max.y) {
            // The first call from below the clip answers 0, which lays out one row; later calls
            // hide all that is left. The flag belongs to the caller and lasts over all groups, so
            // only one spare row is made and not one for each category.
            if (std::exchange(spare_below, true))
                return count;
            return 0;
        }
        // Row j ends at top + j * step + KEYS_ROW: the rows ending above
        // the clip come first.
        float const short_of = clip.min.y - top - KEYS_ROW;
        if (short_of <= 0.0f)
            return 0;
        // Say step is 48 and the clip starts 200 below the cursor: short_of is 156, and 156 / 48
        // rounds up to 4, as rows 0 to 3 end at 44, 92, 140 and 188. Taking one off hides three
        // and keeps row 3 for Shift+Tab. short_of is positive here, so `above` is at least 1 and
        // the subtraction can't wrap.
        auto const above = static_cast<std::size_t>(std::ceil(short_of / step));
        return std::min(count, above - 1);
    }

    CommandRegistry const& registry_in(SettingsEnv const& env)
    {
        // Static, so the reference stays good after the return and its address stays the same from
        // frame to frame, which list compares.
        static CommandRegistry const none;
        return env.commands ? *env.commands : none;
    }

} // namespace

// Ctrl and the command modifier share one label, so it appears once even when both are set. Ctrl
// and Shift held give "Ctrl+Shift+…"; with neither of them nor Alt held the text is "Press keys…".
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

// Takes the keyboard away from the rest of the interface while a row is recording, so it has to
// run before the widgets read the frame's events. It changes no shortcut: the press waits in
// m_chord until keybindings runs.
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
        // Asked before consuming, since afterwards every event would look used. An event somebody
        // else had already taken is not recorded.
        bool const fresh = !gui::event_consumed(ctx, i);
        // Consumed even once a press has been found, so that text or further keys of the same
        // frame don't end up in the filter or another control.
        gui::consume_event(ctx, i);
        if (found || !fresh)
            continue;
        // A clipboard event made from a key press stands for that press:
        // the platform turned Ctrl+C into a copy before anyone could see it.
        auto clipboard = [&](gui::Key letter, std::optional<gui::input::KeyEvent> const& press) {
            // With the command modifier held, the letter stands for the press. Without it the
            // event came from some other key, and that key is recorded with its own modifiers,
            // provided the event carries the press.
            if (held.command)
                found = std::pair { letter, held };
            else if (press && press->pressed && !modifier_key(press->key))
                found = std::pair { press->key, press->modifiers };
        };
        if (auto const* key = std::get_if<gui::input::KeyEvent>(&event)) {
            // Releases and lone modifiers are passed over, so pressing Ctrl and then B records at
            // B.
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
    // A press still waiting is not overwritten. The repaint makes sure a frame comes in which
    // keybindings can use it.
    if (found && !m_chord) {
        m_chord = found;
        ctx.request_repaint();
    }
    return std::nullopt;
}

// Drops a recording in progress, so coming back to the page doesn't go on swallowing keys, and
// clears the last message. The filter text stays.
void Keybindings::leave()
{
    m_capturing.reset();
    m_chord.reset();
    m_message.reset();
}

void Keybindings::list(CommandRegistry const& registry, keymap::Keymap const& keys, std::string needle)
{
    std::vector<CommandSpec> const& specs = registry.specs();
    // The listing is reused while all of these match. The keymap is compared by value against the
    // stored copy, so any changed shortcut forces a rebuild, which also empties the cached row
    // texts.
    if (m_listing.made && m_listing.needle == needle && m_listing.registry == &registry
        && m_listing.changes == registry.changes() && m_listing.count == specs.size() && m_listing.keys == keys)
        return;
    m_listing = Listing {
        .needle = std::move(needle),
        .registry = &registry,
        .changes = registry.changes(),
        .count = specs.size(),
        .keys = keys,
        .made = true,
        .groups = {},
        .rows = std::vector<std::optional<RowText>>(specs.size()),
    };
    std::string const& wanted = m_listing.needle;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        CommandSpec const& spec = specs[i];
        // `wanted` has to arrive in lower case, as only the titles, categories and shortcuts are
        // lowered here. An empty needle matches every command.
        bool matched = wanted.empty() || lowered(spec.title).find(wanted) != std::string::npos
            || lowered(spec.category).find(wanted) != std::string::npos;
        // The shortcut is worked out and formatted only for commands whose title and category
        // didn't match, and a command with no shortcut can't match this way.
        if (!matched) {
            if (std::optional<Shortcut> const now = keys.get(registry, spec.id))
                matched = lowered(keymap::display(*now)).find(wanted) != std::string::npos;
        }
        if (!matched)
            continue;
        auto& groups = m_listing.groups;
        // A category's commands mostly stand together: the last group first.
        auto group = !groups.empty() && specs[groups.back().first].category == spec.category
            ? std::prev(groups.end())
            : std::ranges::find_if(groups, [&](auto const& g) { return specs[g.first].category == spec.category; });
        // Groups stand in the order in which their first matching command comes up. The pair's
        // first member is that command's index, from which the category is read later.
        if (group == groups.end())
            group = groups.insert(groups.end(), { i, {} });
        group->second.push_back(i);
    }
}

Keybindings::RowText const& Keybindings::row_text(
    CommandRegistry const& registry, keymap::Keymap const& keys, std::size_t index)
{
    // Filled when a row is first drawn, so rows never scrolled into view cost nothing. The
    // reference is good until list makes a new listing.
    std::optional<RowText>& known = m_listing.rows.at(index);
    if (known)
        return *known;
    CommandSpec const& spec = registry.specs()[index];
    RowText text;
    text.overridden = keys.entries().contains(spec.id);
    text.now = keys.get(registry, spec.id);
    // Looks for a clash only when the command has an owner and a default shortcut and the user
    // hasn't set an entry for it. The text then tells why the default isn't in force.
    if (!text.overridden && spec.owner && spec.shortcut) {
        if (std::optional<std::string_view> const holder = keys.holder(registry.specs(), spec.id, *spec.shortcut))
            text.taken
                = fmt::format("{} is taken by “{}”", keymap::display(*spec.shortcut), title_of(&registry, *holder));
    }
    known = std::move(text);
    return *known;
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
    // Everything that changes the keymap from a recorded press comes before list is called below,
    // so the rows drawn in this frame already show the new shortcut.
    theme::Theme const& theme = env.theme;

    // --- A press recorded in the last `capture`.
    if (std::optional<std::pair<gui::Key, gui::Modifiers>> const chord = std::exchange(m_chord, std::nullopt);
        chord && m_capturing) {
        // Recording ends here by default; only the refusal further down puts the id back. The
        // chord was taken out of m_chord in the condition, so a press left over with no row
        // recording is dropped.
        std::string const id = *std::exchange(m_capturing, std::nullopt);
        auto const [key, held] = *chord;
        bool const bare = !held.ctrl && !held.command && !held.alt && !held.shift && !held.mac_cmd;
        // Only the bare keys clear a shortcut. Ctrl+Backspace has a modifier and goes on to be
        // recorded like other keys, and so does Shift+Esc.
        if (bare && (key == gui::Key::Backspace || key == gui::Key::Delete)) {
            (void)keys.put(registry.specs(), id, std::nullopt);
            m_message = fmt::format("“{}” is now unbound.", title_of(&registry, id));
            actions.emplace_back(sa::Changed {});
        } else if (bare && key == gui::Key::Escape) {
            // Cancelled: the message stays what it was.
        } else {
            Shortcut const shortcut = shortcut_of(key, held);
            CommandSpec const* spec = registry.get(id);
            // A key that types or moves the cursor is refused, as it would fire while writing.
            // Commands of the Board scope may have one; an id the registry doesn't know may not.
            if (keymap::is_typing(shortcut) && (!spec || spec->scope != keymap::Scope::Board)) {
                m_message = fmt::format(
                    "{} types, or moves about, as it is: hold Ctrl or Alt with it.", keymap::display(shortcut));
                // The row keeps recording after a refusal, so the user can try other keys without
                // clicking again.
                m_capturing = id;
            } else {
                // `set` hands back the command that lost these keys, if there was one, and the
                // message names it. Otherwise an older message is cleared.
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
        // The button fits its text plus 28 but is never under 92: a 50 wide text gives 78 and so
        // 92, a 70 wide one gives 98. The filter takes the rest of the bar, less a gap of 8.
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
    list(registry, keys, lowered(trimmed(m_filter)));
    std::vector<CommandSpec> const& specs = registry.specs();
    if (m_listing.groups.empty()) {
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
    // A row and the gap after it, as the layout places them. rows_out_of_sight and the room taken
    // for hidden rows both count on this being exact, or the page would shift while scrolling.
    float const step = KEYS_ROW + ui.item_spacing().y;
    bool spare_below = false;
    for (auto const& [first, members] : m_listing.groups) {
        ui.add_space(10.0f);
        if (!kit.out_of_sight(ui, 28.0f)) {
            std::string caption(specs[first].category);
            for (char& c : caption)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            kit.caption_inset(ui, caption, 10.0f);
        }
        for (std::size_t at = 0; at < members.size();) {
            // The rows wholly out of view take their room in one piece; the
            // row being recorded is always laid out, as it holds the keys.
            std::size_t hidden = rows_out_of_sight(ui, members.size() - at, step, spare_below);
            for (std::size_t k = 0; k < hidden; ++k)
                if (m_capturing == specs[members[at + k]].id) {
                    hidden = k;
                    break;
                }
            if (hidden > 0) {
                // The last gap is left out because the layout adds one after each allocation.
                // Three rows of 44 with gaps of 4 take 3 * 48 - 4 = 140, the same as if they were
                // laid out singly.
                ui.allocate_space({ ui.available_width(), static_cast<float>(hidden) * step - ui.item_spacing().y });
                at += hidden;
                continue;
            }
            std::size_t const index = members[at++];
            CommandSpec const* spec = &specs[index];
            bool const recording = m_capturing == spec->id;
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

            RowText const& text = row_text(registry, keys, index);
            std::string const cap = recording ? recording_prompt(ui.ctx().input().modifiers)
                : text.now                    ? keymap::display(*text.now)
                                              : std::string("Not set");
            gui::Id const cap_id = gui::id::child(gui::id::make("keycap"), spec->id);
            float const mid = row.center().y;
            float const cap_right = row.max.x - 10.0f;
            gui::Response const keycap
                = kit.keycap(ui, cap_id, cap, cap_right, mid, recording, !recording && !text.now);
            // The left edge of what stands at the right, moved as things are added. With cap_right
            // at 490 and a 60 wide keycap it is 430; a reset button then covers 402 to 426 and
            // moves it to 402. The name wraps 12 short of it.
            float leftmost = cap_right - kit.keycap_width(ui, cap);
            if (text.overridden) {
                Rect const button = Rect::from_center_size({ leftmost - 16.0f, mid }, { 24.0f, 24.0f });
                gui::Response b = icon_button(ui, theme, button, gui::id::child(cap_id, "reset"), icons::Icon::Reset);
                widgets::Tip::tip(b, kit, "Reset to default");
                if (b.clicked())
                    reset = spec->id;
                leftmost = button.min.x;
            }

            float const left = row.min.x + 10.0f;
            float const wrap = leftmost - 12.0f - left;
            GalleyRef const name = styled_label(
                ui, kit.fonts, spec->title, 14.0f, 450.0f, wrap, lit ? theme.heading : theme.text, false);
            // A row with a clash has two lines, so the name moves up by 8 and the note sits 9
            // below the middle. The row's height stays KEYS_ROW, which the scrolling sums depend
            // on.
            float const name_mid = text.taken ? mid - 8.0f : mid;
            painter.galley({ left, name_mid - name->size().y / 2.0f }, name, lit ? theme.heading : theme.text);
            if (text.taken) {
                GalleyRef const line
                    = styled_label(ui, kit.fonts, *text.taken, 12.0f, 450.0f, wrap, theme.text_faint, false);
                painter.galley({ left, mid + 9.0f - line->size().y / 2.0f }, line, theme.text_faint);
            }
            if (r.hovered || keycap.hovered)
                ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
            if (r.clicked() || keycap.clicked())
                toggled = spec->id;
        }
    }
    ui.add_space(16.0f);

    // Applied after the loop so that all rows of a frame are drawn from the same keymap. The next
    // call of list sees the difference and rebuilds.
    if (reset) {
        keys.put(registry.specs(), *reset, registry.get(*reset) ? registry.get(*reset)->shortcut : std::nullopt);
        actions.emplace_back(sa::Changed {});
    }
    if (toggled) {
        // Clicking the row that is recording cancels it; clicking another moves the recording
        // there, so at most one row records at a time.
        if (m_capturing == *toggled)
            m_capturing.reset();
        else
            m_capturing = *toggled;
        m_message.reset();
    }
    // While recording, a frame's keys are all the recorder's, read together
    // from the next frame on: only a key that leaves a control ends a
    // frame's input, not each press given to the row with the keyboard.
    if (m_capturing) {
        if (std::optional<gui::Id> const focused = gui::focused_id(ui.ctx()))
            gui::leaves_by_keys(ui.ctx(), *focused, true);
    }
}

} // namespace wendle_ui::settings_page
