/*
 * Queues events for each plugin and decides which plugin hears what. A subscription is checked
 * against the event names and the granted permissions, then kept in the plugin's listener and
 * counted in one of two indexes, exact names or wildcard prefixes. Publishing asks those indexes
 * first and walks the listeners only when some pattern covers the event. Lifecycle events sent
 * through `tell` skip the patterns altogether. The `for_plugin` functions are a separate step that
 * holds an event back, or strips key details from it, by the permissions usable at that moment.
 */
#include "wendle_plugin/events.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "wendle_plugin/grants.hpp"

namespace wendle_plugin::events {

using permission::Permission;

namespace {

    /// What each application event needs, in the order of NAMES.
    constexpr std::array<std::optional<Permission>, APP_EVENTS> NEEDED { std::nullopt, Permission::NotesRead,
        Permission::NotesRead, Permission::NotesRead, Permission::NotesRead, Permission::NotesRead,
        Permission::NotesRead, Permission::NotesRead, Permission::NotesRead, Permission::NotesRead,
        Permission::NotesRead, Permission::NotesRead, std::nullopt, std::nullopt, std::nullopt, Permission::Keys,
        Permission::Keys, Permission::NotesRead, std::nullopt, Permission::Sound, Permission::Sound };

    // A lone "*" is not a wildcard, so it would only match an event of exactly that name.
    bool wildcard(std::string_view pattern)
    {
        return pattern.size() >= 2 && pattern.ends_with(".*");
    }

    /// Bumps the count of `key` by `change`, forgetting it at zero.
    void count_in(std::map<std::string, std::size_t, std::less<>>& counts, std::string_view key, int change)
    {
        auto it = counts.find(key);
        if (change > 0) {
            if (it == counts.end())
                counts.emplace(std::string(key), 1);
            else
                ++it->second;
            return;
        }
        // A count of 2 drops to 1 and stays; a count of 1 reaches zero and is erased. The entry
        // has to go, because `wants` tests only whether a key is present.
        if (it != counts.end() && --it->second == 0)
            counts.erase(it);
    }

} // namespace

std::string_view wire_name(SourceKind kind)
{
    switch (kind) {
    case SourceKind::Editor:
        return "editor";
    case SourceKind::Board:
        return "board";
    case SourceKind::Palette:
        return "palette";
    case SourceKind::Sidebar:
        return "sidebar";
    case SourceKind::Field:
        return "field";
    case SourceKind::Plugin:
        return "plugin";
    case SourceKind::Window:
        break;
    }
    return "window";
}

std::string_view Event::name() const
{
    if (auto const* lifecycle = std::get_if<Lifecycle>(&value))
        return lifecycle->name();
    // The variant's index doubles as the index into NAMES, and NEEDED follows the same order, so a
    // new event must take the same place in all three.
    return NAMES[value.index()];
}

// A wildcard reaches any depth: "note.*" covers "note.a.b", but neither "note" nor "notes.a".
bool covers(std::string_view pattern, std::string_view name)
{
    if (!wildcard(pattern))
        return pattern == name;
    // The prefix with its dot, "note." for "note.*": a name that starts with
    // it is longer than the prefix proper and has the dot right after it.
    return name.starts_with(pattern.substr(0, pattern.size() - 1));
}

// An unknown name gives the same empty result as an event that needs no permission.
std::optional<Permission> needs(std::string_view name)
{
    for (std::size_t at = 0; at < APP_EVENTS; ++at) {
        if (NAMES[at] == name)
            return NEEDED[at];
    }
    return std::nullopt;
}

void Listener::push(Event event)
{
    if (queue.size() >= QUEUE_LIMIT) {
        // Lifecycle events are never discarded, so a queue holding nothing else grows past the
        // limit.
        auto oldest = std::ranges::find_if(queue, [](Event const& queued) { return !queued.is_lifecycle(); });
        if (oldest != queue.end()) {
            queue.erase(oldest);
            ++dropped;
        }
    }
    queue.push_back(std::move(event));
}

bool Listener::hears(std::string_view name) const
{
    return std::ranges::any_of(m_patterns, [name](std::string const& pattern) { return covers(pattern, name); });
}

wendle_shared::Result<void> EventBus::subscribe(
    manifest::PluginId const& plugin, std::string_view pattern, permission::Set granted)
{
    using wendle_shared::ErrorKind;
    if (covers(pattern, Lifecycle::NAMES[0]))
        return wendle_shared::fail(
            ErrorKind::InvalidInput, "what happens to a plugin itself comes without subscribing");
    bool any = false;
    for (std::size_t at = 0; at < APP_EVENTS; ++at) {
        if (!covers(pattern, NAMES[at]))
            continue;
        any = true;
        // One missing permission refuses the whole wildcard, even if its other events would be
        // allowed.
        if (NEEDED[at] && !granted.contains(*NEEDED[at]))
            return wendle_shared::fail(ErrorKind::PermissionDenied,
                fmt::format("hearing \u201c{}\u201d takes the {} permission", pattern, NEEDED[at]->name()));
    }
    if (!any)
        return wendle_shared::fail(ErrorKind::NotFound, fmt::format("there's no event \u201c{}\u201d", pattern));
    // This creates the listener when there is none, so it comes after the checks: a refused
    // subscription leaves nothing behind.
    Listener& listener = m_listeners[plugin];
    // Subscribing twice to one pattern counts once, which matches the single decrement in
    // `unsubscribe`.
    if (listener.m_patterns.emplace(pattern).second)
        index(std::string(pattern), +1);
    return wendle_shared::ok();
}

void EventBus::unsubscribe(manifest::PluginId const& plugin, std::string_view pattern)
{
    auto found = m_listeners.find(plugin);
    if (found == m_listeners.end())
        return;
    auto& patterns = found->second.m_patterns;
    auto it = patterns.find(pattern);
    if (it == patterns.end())
        return;
    // The index is updated first because `it` refers to a string that the erase destroys.
    index(*it, -1);
    patterns.erase(it);
}

void EventBus::index(std::string const& pattern, int change)
{
    // "note.*" is counted under "note.", dot included, the form `wants` looks up.
    if (wildcard(pattern))
        count_in(m_wild, std::string_view(pattern).substr(0, pattern.size() - 1), change);
    else
        count_in(m_exact, pattern, change);
}

void EventBus::publish(Event event)
{
    std::string_view const name = event.name();
    if (!wants(name))
        return;
    // Each covering listener is pushed to once the next one is found, so the
    // last takes the event itself and no list of them is made.
    Listener* pending = nullptr;
    for (auto& [id, listener] : m_listeners) {
        if (!listener.hears(name))
            continue;
        if (pending)
            pending->push(event);
        pending = &listener;
    }
    if (pending)
        pending->push(std::move(event));
}

void EventBus::tell(manifest::PluginId const& plugin, Lifecycle event)
{
    // Makes a listener if needed, so a plugin without subscriptions is told too.
    m_listeners[plugin].push(Event(std::move(event)));
}

void EventBus::tell_one(manifest::PluginId const& plugin, Event event)
{
    auto found = m_listeners.find(plugin);
    if (found == m_listeners.end() || !found->second.hears(event.name()))
        return;
    found->second.push(std::move(event));
}

bool EventBus::wants(std::string_view name) const
{
    if (m_exact.contains(name))
        return true;
    if (m_wild.empty())
        return false;
    // For "note.a.b" this tries "note." and then "note.a.", agreeing with `covers` without
    // visiting any listener.
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (m_wild.contains(name.substr(0, dot + 1)))
            return true;
    }
    return false;
}

Listener* EventBus::listener(manifest::PluginId const& plugin)
{
    auto found = m_listeners.find(plugin);
    return found == m_listeners.end() ? nullptr : &found->second;
}

// The event is taken by value, so clearing `which` leaves the caller's copy intact.
std::optional<Event> for_plugin(Event event, std::function<bool(Permission)> const& may)
{
    if (auto const needed = needs(event.name()); needed && !may(*needed))
        return std::nullopt;
    // Without this the key's name and modifiers would tell a plugin what
    // the user types.
    if (auto* down = event.as<KeyDown>(); down && !may(Permission::KeysWhich))
        down->which.reset();
    if (auto* up = event.as<KeyUp>(); up && !may(Permission::KeysWhich))
        up->which.reset();
    return event;
}

std::optional<Event> for_plugin(Event event, grants::Gate const& gate)
{
    // Worked out on each call, so a permission withheld after subscribing still counts here.
    permission::Set const usable = gate.granted() - gate.withheld();
    return for_plugin(std::move(event), [usable](Permission permission) { return usable.contains(permission); });
}

} // namespace wendle_plugin::events
