/*
 * Settles which shortcut each command answers to and turns key presses into command ids. An entry
 * in m_entries replaces a command's default even when it holds no shortcut, and an owned command's
 * default also gives way to another holder of the same press. Keymap::get applies this order
 * starting from an id and Keymap::command_for starting from an event, so the two must change
 * together. put and set edit the entries, while take and unclip rewrite a frame's events in place
 * through command_for.
 */
#include <algorithm>

#include "gui/input.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/keymap_input.hpp"

// Shortcuts in force: the user's entries laid over the registry's defaults,
// clashes, and the key presses that reach commands.

namespace wendle_ui::keymap {

namespace {

    using commands::CommandSpec;
    using gui::input::KeyEvent;

    std::optional<std::size_t> index_of(std::vector<CommandSpec> const& specs, std::string_view id)
    {
        for (std::size_t i = 0; i < specs.size(); ++i) {
            if (specs[i].id == id)
                return i;
        }
        return std::nullopt;
    }

    bool command_held(gui::input::Modifiers const& m)
    {
        return m.command || m.mac_cmd;
    }

} // namespace

std::optional<Shortcut> Keymap::get(commands::CommandRegistry const& registry, std::string_view id) const
{
    if (auto entry = m_entries.find(id); entry != m_entries.end())
        return entry->second;
    auto const* spec = registry.get(id);
    if (!spec || !spec->shortcut)
        return std::nullopt;
    // Only an owned command yields its default here; one without an owner keeps it whoever else
    // holds the press.
    if (spec->owner && holder(registry.specs(), id, *spec->shortcut))
        return std::nullopt;
    return spec->shortcut;
}

// The view returned points into m_entries or specs and goes stale when its source changes. Entries
// are asked first, and count even if their id is not in specs.
std::optional<std::string_view> Keymap::holder(
    std::vector<CommandSpec> const& specs, std::string_view asking, Shortcut const& shortcut) const
{
    for (auto const& [id, bound] : m_entries) {
        if (id != asking && bound && same_press(*bound, shortcut))
            return std::string_view(id);
    }
    auto asking_at = index_of(specs, asking);
    if (!asking_at)
        return std::nullopt;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto const& spec = specs[i];
        // Among owned commands the earlier one wins, so two sharing a default don't both give it
        // up: at indices 5 and 8, the command at 8 finds 5 as holder, but 5 skips 8.
        if (spec.id == asking || (spec.owner && i > *asking_at))
            continue;
        if (!spec.shortcut || !same_press(*spec.shortcut, shortcut) || m_entries.contains(spec.id))
            continue;
        return std::string_view(spec.id);
    }
    return std::nullopt;
}

bool Keymap::put(std::vector<CommandSpec> const& specs, std::string_view id, std::optional<Shortcut> shortcut)
{
    if (!storable_id(id))
        return false;
    // Going back to the default erases the entry, so a later change of that default reaches the
    // command. This also covers clearing a command that has no default.
    if (auto at = index_of(specs, id); at && specs[*at].shortcut == shortcut) {
        if (auto entry = m_entries.find(id); entry != m_entries.end())
            m_entries.erase(entry);
        return true;
    }
    m_entries.insert_or_assign(std::string(id), shortcut);
    return true;
}

// nullopt comes back both when no command lost the shortcut and when the id is refused.
std::optional<std::string> Keymap::set(
    commands::CommandRegistry const& registry, std::string_view id, std::optional<Shortcut> shortcut)
{
    if (!storable_id(id))
        return std::nullopt;
    std::optional<std::string> lost;
    if (shortcut) {
        for (auto const& spec : registry.specs()) {
            if (spec.id != id && get(registry, spec.id) == shortcut) {
                lost = spec.id;
                break;
            }
        }
    }
    if (lost)
        put(registry.specs(), *lost, std::nullopt);
    put(registry.specs(), id, shortcut);
    return lost;
}

CommandSpec const* Keymap::command_for(
    std::vector<CommandSpec> const& specs, KeyEvent const& event, std::optional<Scope> scope) const
{
    // Every frame walks this for every key press, so the in-force shortcut is
    // worked out only as far as needed: a default that doesn't match settles
    // it without asking whether another command holds it, and the entries are
    // looked up only when one of them, or the default, could match.
    bool any_bound = false;
    for (auto const& [id, bound] : m_entries) {
        if (bound && matches(*bound, event)) {
            any_bound = true;
            break;
        }
    }
    auto key = event.key;
    for (auto const& spec : specs) {
        if (scope && spec.scope != *scope)
            continue;
        bool default_hits = spec.shortcut && spec.shortcut->key == key && matches(*spec.shortcut, event);
        if (!default_hits && !any_bound)
            continue;
        if (!m_entries.empty()) {
            // An entry alone decides: once a default of Cmd+K is moved to Cmd+J, Cmd+K still sets
            // default_hits but no longer triggers the command.
            if (auto entry = m_entries.find(spec.id); entry != m_entries.end()) {
                if (entry->second && matches(*entry->second, event))
                    return &spec;
                continue;
            }
        }
        if (!default_hits)
            continue;
        if (spec.owner && holder(specs, spec.id, *spec.shortcut))
            continue;
        return &spec;
    }
    return nullptr;
}

std::vector<std::string> take(Keymap const& keymap, commands::CommandRegistry const& registry,
    std::vector<gui::input::Event>& events, Scope scope)
{
    std::vector<std::string> ids;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto const* key = std::get_if<KeyEvent>(&events[i]);
        if (key && key->pressed) {
            if (auto const* spec = keymap.command_for(registry.specs(), *key, scope)) {
                ids.push_back(spec->id);
                // The event after the press is skipped as well when it is the text that press
                // typed, so no stray letter stays behind.
                if (gui::input::press_typed(events, i))
                    ++i;
                continue;
            }
        }
        // Survivors slide down over the gaps: if event 1 of 0 to 3 is taken, 2 and 3 land in slots
        // 1 and 2, kept ends at 3 and the tail is erased.
        if (kept != i)
            events[kept] = std::move(events[i]);
        ++kept;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
    return ids;
}

void unclip(Keymap const& keymap, commands::CommandRegistry const& registry, std::vector<gui::input::Event>& events,
    gui::input::Modifiers modifiers)
{
    using gui::input::Key;
    auto held = modifiers;
    for (auto& event : events) {
        if (auto const* key = std::get_if<KeyEvent>(&event)) {
            held = key->modifiers;
            continue;
        }
        // Both are copied out because assigning to event below destroys the alternative that copy,
        // cut or paste points into.
        std::optional<Key> letter;
        std::optional<KeyEvent> press;
        if (auto const* copy = std::get_if<gui::input::CopyEvent>(&event)) {
            letter = Key::C;
            press = copy->press;
        } else if (auto const* cut = std::get_if<gui::input::CutEvent>(&event)) {
            letter = Key::X;
            press = cut->press;
        } else if (auto const* paste = std::get_if<gui::input::PasteEvent>(&event)) {
            letter = Key::V;
            press = paste->press;
        } else {
            continue;
        }
        // The event's own press tells more exactly what was held than the last key event does.
        if (press)
            held = press->modifiers;
        if (command_held(held)) {
            KeyEvent typed { *letter, true, false, held };
            if (keymap.command_for(registry.specs(), typed, std::nullopt)) {
                event = typed;
                continue;
            }
        }
        // Shift+Delete and the Insert combinations become clipboard events
        // too; a command bound to one of them gets its press back.
        if (press && press->key != *letter && keymap.command_for(registry.specs(), *press, std::nullopt))
            event = *press;
    }
}

} // namespace wendle_ui::keymap
