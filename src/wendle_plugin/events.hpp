#pragma once
// What happens in the application, as plugins hear it: the 21 application
// events a plugin subscribes to by name or by a ".*" pattern, the six
// lifecycle events that reach a plugin unasked, one queue per plugin, and
// the last filter before an event is handed to a plugin's script. Used on
// the UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/permission.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::grants {
class Gate;
} // namespace wendle_plugin::grants

namespace wendle_plugin::events {

/// Where the keys went.
enum class SourceKind : std::uint8_t { Editor, Board, Palette, Sidebar, Field, Window, Plugin };

struct KeySource {
    SourceKind kind = SourceKind::Window;
    /// The plugin-view place that has the keys, for `Plugin`.
    std::string place;
    friend bool operator==(KeySource const&, KeySource const&) = default;
};

/// "editor", "board", "palette", "sidebar", "field", "window" or "plugin".
std::string_view wire_name(SourceKind kind);

/// Which key an event is about, as plugins are told.
struct Which {
    std::string key;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool command = false;
    /// The key was kept from the editor for the plugin that took its keys.
    bool taken = false;
    friend bool operator==(Which const&, Which const&) = default;
};

/// The application events in the order subscribing examines them; an
/// event's kind is its place here.
inline constexpr std::size_t APP_EVENTS = 21;
inline constexpr std::array<std::string_view, APP_EVENTS> NAMES { "app.ready", "app.second_instance", "vault.opened",
    "note.opened", "note.closed", "note.changed", "note.saved", "note.created", "note.renamed", "note.deleted",
    "drawing.opened", "drawing.saved", "theme.changed", "command.ran", "sidebar.item", "key.down", "key.up",
    "hidden.changed", "zone.changed", "sound.wants", "sound.ended" };

enum class Kind : std::uint8_t {
    AppReady,
    AppSecondInstance,
    VaultOpened,
    NoteOpened,
    NoteClosed,
    NoteChanged,
    NoteSaved,
    NoteCreated,
    NoteRenamed,
    NoteDeleted,
    DrawingOpened,
    DrawingSaved,
    ThemeChanged,
    CommandRan,
    SidebarItem,
    KeyDown,
    KeyUp,
    HiddenChanged,
    ZoneChanged,
    SoundWants,
    SoundEnded,
    Lifecycle,
};

/// An event about one file: the path the producer had.
template<Kind K> struct OnPath {
    std::filesystem::path path;
    friend bool operator==(OnPath const&, OnPath const&) = default;
};

struct AppReady {
    friend bool operator==(AppReady const&, AppReady const&) = default;
};
/// The application was launched again while this one ran.
struct SecondInstance {
    std::vector<std::string> args;
    std::filesystem::path cwd;
    friend bool operator==(SecondInstance const&, SecondInstance const&) = default;
};
using VaultOpened = OnPath<Kind::VaultOpened>;
using NoteOpened = OnPath<Kind::NoteOpened>;
using NoteClosed = OnPath<Kind::NoteClosed>;
using NoteChanged = OnPath<Kind::NoteChanged>;
using NoteSaved = OnPath<Kind::NoteSaved>;
using NoteCreated = OnPath<Kind::NoteCreated>;
struct NoteRenamed {
    std::filesystem::path from;
    std::filesystem::path to;
    friend bool operator==(NoteRenamed const&, NoteRenamed const&) = default;
};
using NoteDeleted = OnPath<Kind::NoteDeleted>;
using DrawingOpened = OnPath<Kind::DrawingOpened>;
using DrawingSaved = OnPath<Kind::DrawingSaved>;
struct ThemeChanged {
    std::string id;
    bool dark = false;
    friend bool operator==(ThemeChanged const&, ThemeChanged const&) = default;
};
struct CommandRan {
    std::string id;
    friend bool operator==(CommandRan const&, CommandRan const&) = default;
};
struct SidebarItem {
    std::string section;
    std::string item;
    friend bool operator==(SidebarItem const&, SidebarItem const&) = default;
};
/// A key went down; `which` is absent when the plugin may not know the key.
struct KeyDown {
    std::optional<Which> which;
    KeySource source;
    bool repeat = false;
    friend bool operator==(KeyDown const&, KeyDown const&) = default;
};
struct KeyUp {
    std::optional<Which> which;
    KeySource source;
    friend bool operator==(KeyUp const&, KeyUp const&) = default;
};
struct HiddenChanged {
    std::filesystem::path path;
    bool hidden = false;
    friend bool operator==(HiddenChanged const&, HiddenChanged const&) = default;
};
struct ZoneChanged {
    std::string zone;
    friend bool operator==(ZoneChanged const&, ZoneChanged const&) = default;
};
struct SoundWants {
    std::uint64_t sound = 0;
    std::uint32_t ms = 0;
    friend bool operator==(SoundWants const&, SoundWants const&) = default;
};
struct SoundEnded {
    std::uint64_t sound = 0;
    friend bool operator==(SoundEnded const&, SoundEnded const&) = default;
};

/// What happens to a plugin itself; it hears these without subscribing.
struct Lifecycle {
    enum class Kind : std::uint8_t { Loaded, Updated, Ready, SettingChanged, HeldBack, Unloading };
    static constexpr std::array<std::string_view, 6> NAMES { "plugin.loaded", "plugin.updated", "plugin.ready",
        "plugin.setting_changed", "plugin.held_back", "plugin.unloading" };

    struct Loaded {
        friend bool operator==(Loaded const&, Loaded const&) = default;
    };
    struct Updated {
        std::string previous;
        std::string current;
        friend bool operator==(Updated const&, Updated const&) = default;
    };
    struct Ready {
        friend bool operator==(Ready const&, Ready const&) = default;
    };
    struct SettingChanged {
        std::string key;
        friend bool operator==(SettingChanged const&, SettingChanged const&) = default;
    };
    /// The names of the permissions the open vault keeps from the plugin.
    struct HeldBack {
        std::vector<std::string> permissions;
        friend bool operator==(HeldBack const&, HeldBack const&) = default;
    };
    struct Unloading {
        friend bool operator==(Unloading const&, Unloading const&) = default;
    };

    std::variant<Loaded, Updated, Ready, SettingChanged, HeldBack, Unloading> value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    std::string_view name() const { return NAMES[value.index()]; }
    friend bool operator==(Lifecycle const&, Lifecycle const&) = default;
};

/// One event: an application event with its payload, or a lifecycle event.
struct Event {
    using Value = std::variant<AppReady, SecondInstance, VaultOpened, NoteOpened, NoteClosed, NoteChanged, NoteSaved,
        NoteCreated, NoteRenamed, NoteDeleted, DrawingOpened, DrawingSaved, ThemeChanged, CommandRan, SidebarItem,
        KeyDown, KeyUp, HiddenChanged, ZoneChanged, SoundWants, SoundEnded, Lifecycle>;
    Value value;

    template<typename T>
    requires std::is_constructible_v<Value, T&&> Event(T&& payload)
        : value(std::forward<T>(payload))
    {
    }

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool is_lifecycle() const { return kind() == Kind::Lifecycle; }
    /// The application event's name, or the lifecycle event's.
    std::string_view name() const;
    template<typename T> T const* as() const { return std::get_if<T>(&value); }
    template<typename T> T* as() { return std::get_if<T>(&value); }

    friend bool operator==(Event const&, Event const&) = default;
};

/// Whether `pattern` covers the event `name`: a pattern of two bytes or more
/// ending in ".*" covers every longer name that starts with what comes
/// before the star ("note.*" covers "note.saved" and "note.a.b", not "note"
/// or "notes.x"); any other pattern only the name equal to it.
bool covers(std::string_view pattern, std::string_view name);

/// The permission a plugin needs to hear the application event `name`; none
/// for those that need none, lifecycle names and any other text.
std::optional<permission::Permission> needs(std::string_view name);

/// A queue holds at most this many application events; lifecycle events
/// are never dropped and may take it past the limit.
inline constexpr std::size_t QUEUE_LIMIT = 512;

/// One plugin's subscriptions and the events waiting for it.
struct Listener {
    /// Oldest first. The bridge takes it whole each frame.
    std::deque<Event> queue;
    /// Exactly as the plugin wrote them. Changed only through the bus, which
    /// keeps an index of them.
    std::set<std::string, std::less<>> const& patterns() const { return m_patterns; }
    /// Events thrown away for a full queue since the bridge last took it.
    std::uint64_t dropped = 0;

    /// Appends `event`; a full queue first loses its oldest application event.
    void push(Event event);
    /// Whether one of the patterns covers `name`.
    bool hears(std::string_view name) const;

private:
    friend class EventBus;
    std::set<std::string, std::less<>> m_patterns;
};

/// Orders plugin ids by their text, byte by byte.
struct ById {
    bool operator()(manifest::PluginId const& a, manifest::PluginId const& b) const { return a.text() < b.text(); }
};

/// Every plugin's listener. A plugin's listener comes with its first
/// subscription or lifecycle event and stays for the life of the bus.
class EventBus {
public:
    /// Adds `pattern` to what the plugin hears. Fails, changing nothing, when
    /// it names the plugin's own events, covers no application event, or
    /// covers one that needs a permission `granted` lacks.
    wendle_shared::Result<void> subscribe(
        manifest::PluginId const& plugin, std::string_view pattern, permission::Set granted);
    /// Removes exactly `pattern`; a wildcard isn't split. Queued events stay.
    void unsubscribe(manifest::PluginId const& plugin, std::string_view pattern);
    /// Queues the event for every plugin covering its name, in the order of
    /// their ids; the last one gets the event itself, the others copies.
    void publish(Event event);
    /// Queues a lifecycle event for the plugin whatever it subscribed to.
    void tell(manifest::PluginId const& plugin, Lifecycle event);
    /// Queues an application event for that one plugin when it covers its
    /// name; never makes a listener.
    void tell_one(manifest::PluginId const& plugin, Event event);
    /// Whether any plugin hears `name`: producers ask before building an event.
    bool wants(std::string_view name) const;

    std::map<manifest::PluginId, Listener, ById> const& listeners() const { return m_listeners; }
    /// The plugin's listener, for the bridge to take its queue; none when it has none.
    Listener* listener(manifest::PluginId const& plugin);

private:
    void index(std::string const& pattern, int change);

    std::map<manifest::PluginId, Listener, ById> m_listeners;
    /// How many listeners hold each exact name, and each wildcard by its
    /// prefix with the dot ("note." for "note.*"), so `wants` is a couple of
    /// lookups rather than a walk over every pattern.
    std::map<std::string, std::size_t, std::less<>> m_exact;
    std::map<std::string, std::size_t, std::less<>> m_wild;
};

/// The event as the plugin may have it, or none: an event needing a
/// permission `may` refuses is withheld, and a key event loses its `Which`
/// unless `may` allows `keys.which`. Lifecycle events always pass.
std::optional<Event> for_plugin(Event event, std::function<bool(permission::Permission)> const& may);
/// The same, asking the plugin's gate: granted and not held back.
std::optional<Event> for_plugin(Event event, grants::Gate const& gate);

} // namespace wendle_plugin::events
