/*
 * Checks how plugin events are named, subscribed to, queued and delivered. Subscribing tests a
 * pattern against the granted permissions, publishing puts an application event on the queue of
 * each listener with a covering pattern, and telling queues a lifecycle event for one plugin
 * without a subscription. Queued events then pass through for_plugin with a gate, which hands them
 * on, strips them or withholds them. Permissions therefore matter twice, once when subscribing and
 * again at delivery, and the second check may use a narrower set than the first.
 */
#include "wendle_plugin/events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendle_plugin/grants.hpp"

namespace events_tests {

using namespace wendle_plugin::events;
using wendle_plugin::manifest::PluginId;
using wendle_plugin::permission::Permission;
using wendle_plugin::permission::Set;

// Unwraps the parse result straight away, so callers must pass text that is a well-formed plugin
// id.
PluginId id_of(std::string_view text)
{
    return PluginId::parse(text).value();
}

Lifecycle loaded()
{
    return Lifecycle { Lifecycle::Loaded {} };
}

// A star counts only directly after a dot, and the dot itself has to match. "note.*" covers
// "note." because nothing needs to follow the dot, but not "note", which has no dot, nor
// "notes.x", where an "s" stands in its place. Without the dot, as in "note*" or a lone "*", the
// pattern doesn't work as a wildcard. Matching is case-sensitive and anchored at the start.
TEST(PluginEvents, WildcardsCoverLongerNamesAfterTheirDot)
{
    struct Case {
        std::string_view pattern;
        std::string_view name;
        bool covered;
    };
    constexpr Case CASES[] = {
        { "note.*", "note.saved", true },
        { "note.*", "note.a.b", true },
        { "note.*", "note.", true },
        { "note.*", "note", false },
        { "note.*", "notes.x", false },
        { "note.*", "xnote.saved", false },
        { ".*", ".x", true },
        { ".*", "note.saved", false },
        { "*", "note.saved", false },
        { "note.saved", "note.saved", true },
        { "note.saved", "note.saved.x", false },
        { "Note.saved", "note.saved", false },
        { "note*", "note.saved", false },
        { "note.s*", "note.saved", false },
    };
    for (Case const& c : CASES)
        EXPECT_EQ(covers(c.pattern, c.name), c.covered) << c.pattern << " / " << c.name;
}

TEST(PluginEvents, EachApplicationEventNeedsItsPermission)
{
    // An empty optional stands for "no permission needed".
    std::optional<Permission> const none;
    std::vector<std::pair<std::string_view, std::optional<Permission>>> const table {
        { "app.ready", none },
        { "app.second_instance", Permission::NotesRead },
        { "vault.opened", Permission::NotesRead },
        { "note.opened", Permission::NotesRead },
        { "note.closed", Permission::NotesRead },
        { "note.changed", Permission::NotesRead },
        { "note.saved", Permission::NotesRead },
        { "note.created", Permission::NotesRead },
        { "note.renamed", Permission::NotesRead },
        { "note.deleted", Permission::NotesRead },
        { "drawing.opened", Permission::NotesRead },
        { "drawing.saved", Permission::NotesRead },
        { "theme.changed", none },
        { "command.ran", none },
        { "sidebar.item", none },
        { "key.down", Permission::Keys },
        { "key.up", Permission::Keys },
        { "hidden.changed", Permission::NotesRead },
        { "zone.changed", none },
        { "sound.wants", Permission::Sound },
        { "sound.ended", Permission::Sound },
    };
    // The table follows the order of NAMES entry for entry, so a new event has to be added at the
    // same position in both. Checking the sizes first stops the test before NAMES could be indexed
    // out of range.
    ASSERT_EQ(table.size(), NAMES.size());
    for (std::size_t at = 0; at < table.size(); ++at) {
        EXPECT_EQ(NAMES[at], table[at].first) << at;
        EXPECT_EQ(needs(table[at].first), table[at].second) << table[at].first;
    }
    for (std::string_view name : Lifecycle::NAMES)
        EXPECT_EQ(needs(name), none) << name;
    // Unknown names, and patterns too, also yield none. That result alone doesn't show that an
    // event exists, so a caller has to check the name separately before reading it as free to
    // hear.
    for (std::string_view text : { "", "note", "note.*", "Note.saved", "note.saved " })
        EXPECT_EQ(needs(text), none) << text;
}

TEST(PluginEvents, EventsAreNamedByTheirKind)
{
    EXPECT_EQ(Event(NoteSaved { "/v/a.md" }).name(), "note.saved");
    EXPECT_EQ(Event(SoundEnded { 3 }).name(), "sound.ended");
    EXPECT_EQ(Event(AppReady {}).name(), "app.ready");
    EXPECT_EQ(Event(Lifecycle { Lifecycle::HeldBack { { "net" } } }).name(), "plugin.held_back");
    EXPECT_TRUE(Event(Lifecycle { Lifecycle::Unloading {} }).is_lifecycle());
    EXPECT_FALSE(Event(ZoneChanged { "left" }).is_lifecycle());
}

TEST(PluginEvents, SubscribingRefusesWithTheFirstFailureAndChangesNothing)
{
    struct Case {
        std::string_view pattern;
        Set granted;
        std::string_view message;
    };
    // A grant doesn't rescue a pattern that fails for another reason: "plugin.*" and "note" are
    // refused with notes.read in hand. The permission message names what is missing, not what was
    // given, so "note.*" with only the keys permission asks for notes.read.
    Case const cases[] = {
        { "plugin.loaded", {}, "what happens to a plugin itself comes without subscribing" },
        { "plugin.*", { Permission::NotesRead }, "what happens to a plugin itself comes without subscribing" },
        { "plugin.ready", {}, "there's no event \u201cplugin.ready\u201d" },
        { "note", { Permission::NotesRead }, "there's no event \u201cnote\u201d" },
        { "*", {}, "there's no event \u201c*\u201d" },
        { "note.*", { Permission::Keys }, "hearing \u201cnote.*\u201d takes the notes.read permission" },
        // "app.ready" needs nothing, but the pattern also covers the second launch.
        { "app.*", {}, "hearing \u201capp.*\u201d takes the notes.read permission" },
        { "key.*", { Permission::NotesRead }, "hearing \u201ckey.*\u201d takes the keys permission" },
        { "sound.ended", { Permission::Keys }, "hearing \u201csound.ended\u201d takes the sound permission" },
    };
    for (Case const& c : cases) {
        // A fresh bus for each case makes the last check meaningful: a refused subscription must
        // not leave even an empty listener behind.
        EventBus bus;
        auto refused = bus.subscribe(id_of("dev.timer"), c.pattern, c.granted);
        ASSERT_FALSE(refused) << c.pattern;
        EXPECT_EQ(refused.error().message(), c.message);
        EXPECT_TRUE(bus.listeners().empty()) << c.pattern;
    }

    EventBus bus;
    for (std::string_view free : { "theme.changed", "command.ran", "sidebar.item", "zone.changed", "app.ready" })
        EXPECT_TRUE(bus.subscribe(id_of("dev.timer"), free, {})) << free;
    EXPECT_TRUE(bus.subscribe(id_of("dev.timer"), "note.*", { Permission::NotesRead }));
    // Subscribing twice to the same pattern succeeds and is kept once, so the seven successful
    // calls leave six patterns.
    EXPECT_TRUE(bus.subscribe(id_of("dev.timer"), "note.*", { Permission::NotesRead }));
    EXPECT_EQ(bus.listeners().at(id_of("dev.timer")).patterns(),
        (std::set<std::string, std::less<>> {
            "app.ready", "command.ran", "note.*", "sidebar.item", "theme.changed", "zone.changed" }));
}

TEST(PluginEvents, UnsubscribingRemovesOnlyTheExactText)
{
    EventBus bus;
    PluginId const timer = id_of("dev.timer");
    ASSERT_TRUE(bus.subscribe(timer, "note.*", { Permission::NotesRead }));
    ASSERT_TRUE(bus.subscribe(timer, "note.saved", { Permission::NotesRead }));
    // Both patterns cover this event, yet the queue holds one entry at the end: a listener gets an
    // event once, however many of its patterns match.
    bus.publish(NoteSaved { "/v/a.md" });

    // "note.changed" is covered by "note.*" but was never subscribed as text, so removing it does
    // nothing. An id without a listener is ignored in the same way.
    bus.unsubscribe(timer, "note.changed");
    bus.unsubscribe(id_of("dev.other"), "note.*");
    bus.unsubscribe(timer, "note.saved");
    EXPECT_TRUE(bus.wants("note.saved"));
    // Subscribed again to test the other direction: dropping the wildcard must leave the exact
    // pattern in force, while "note.changed", which only the wildcard covered, is no longer
    // wanted.
    ASSERT_TRUE(bus.subscribe(timer, "note.saved", { Permission::NotesRead }));
    bus.unsubscribe(timer, "note.*");
    EXPECT_TRUE(bus.wants("note.saved"));
    EXPECT_FALSE(bus.wants("note.changed"));
    bus.unsubscribe(timer, "note.saved");
    EXPECT_FALSE(bus.wants("note.saved"));
    // What was queued stays, and so does the listener.
    EXPECT_EQ(bus.listeners().at(timer).queue.size(), 1u);
    EXPECT_TRUE(bus.listeners().at(timer).patterns().empty());
}

TEST(PluginEvents, WantsAnswersForEveryCoveredName)
{
    EventBus bus;
    EXPECT_FALSE(bus.wants("note.saved"));
    ASSERT_TRUE(bus.subscribe(id_of("dev.a"), "note.*", { Permission::NotesRead }));
    ASSERT_TRUE(bus.subscribe(id_of("dev.b"), "theme.changed", {}));
    // Two listeners now share "note.*", so the name stays wanted until the second of them has let
    // go of it.
    ASSERT_TRUE(bus.subscribe(id_of("dev.b"), "note.*", { Permission::NotesRead }));
    // The answer rests on the patterns alone: "note.a.b" and "note." are wanted although no such
    // events exist.
    for (std::string_view name : { "note.saved", "note.a.b", "note.", "theme.changed" })
        EXPECT_TRUE(bus.wants(name)) << name;
    for (std::string_view name : { "note", "notes.x", "theme", "theme.changed.x", "key.down", "" })
        EXPECT_FALSE(bus.wants(name)) << name;
    bus.unsubscribe(id_of("dev.a"), "note.*");
    EXPECT_TRUE(bus.wants("note.saved"));
    bus.unsubscribe(id_of("dev.b"), "note.*");
    EXPECT_FALSE(bus.wants("note.saved"));
}

TEST(PluginEvents, AFullQueueDropsItsOldestApplicationEvent)
{
    Listener apps;
    // This makes 513 pushes, "0" to "512", one more than the queue's limit of 512, so exactly "0"
    // falls out.
    for (int n = 0; n <= 512; ++n)
        apps.push(CommandRan { std::to_string(n) });
    EXPECT_EQ(apps.queue.size(), 512u);
    EXPECT_EQ(apps.dropped, 1u);
    EXPECT_EQ(apps.queue.front(), Event(CommandRan { "1" }));
    EXPECT_EQ(apps.queue.back(), Event(CommandRan { "512" }));

    Listener lives;
    for (int n = 0; n < 512; ++n)
        lives.push(Lifecycle { Lifecycle::SettingChanged { std::to_string(n) } });
    // With 512 lifecycle events queued there is no older application event to give up. The new one
    // is still added, the queue grows to 513 and nothing counts as dropped, so 512 is not a hard
    // bound on the size.
    lives.push(CommandRan { "x" });
    EXPECT_EQ(lives.queue.size(), 513u);
    EXPECT_EQ(lives.dropped, 0u);

    // The oldest application event goes wherever it sits, and a lifecycle
    // push into a full queue still drops one.
    Listener mixed;
    // Two lifecycle events, "first" and 509 more commands fill the queue to exactly 512. The next
    // push removes "first" from index 1, which leaves the two lifecycle events side by side with
    // "0" after them.
    mixed.push(loaded());
    mixed.push(CommandRan { "first" });
    mixed.push(loaded());
    for (int n = 0; n < 509; ++n)
        mixed.push(CommandRan { std::to_string(n) });
    ASSERT_EQ(mixed.queue.size(), 512u);
    mixed.push(Lifecycle { Lifecycle::Unloading {} });
    EXPECT_EQ(mixed.queue.size(), 512u);
    EXPECT_EQ(mixed.dropped, 1u);
    EXPECT_EQ(mixed.queue[0], Event(loaded()));
    EXPECT_EQ(mixed.queue[1], Event(loaded()));
    EXPECT_EQ(mixed.queue[2], Event(CommandRan { "0" }));
    EXPECT_EQ(mixed.queue.back().name(), "plugin.unloading");
}

TEST(PluginEvents, PublishingReachesCoveringListenersInTheOrderOfTheirIds)
{
    EventBus bus;
    // Subscribed out of order on purpose of the check: delivery follows the ids, so "dev.zed"
    // comes last although it subscribed first.
    ASSERT_TRUE(bus.subscribe(id_of("dev.zed"), "note.saved", { Permission::NotesRead }));
    ASSERT_TRUE(bus.subscribe(id_of("dev.b"), "command.ran", {}));
    ASSERT_TRUE(bus.subscribe(id_of("dev.a"), "note.*", { Permission::NotesRead }));
    ASSERT_TRUE(bus.subscribe(id_of("dev.a-b"), "note.*", { Permission::NotesRead }));

    // At 210 characters the path is too long for a string's inline storage in the common standard
    // libraries, so its characters sit on the heap. Moving the event then keeps their address and
    // copying changes it, which is what the pointer checks rely on.
    std::filesystem::path const long_path = "/vault/" + std::string(200, 'n') + ".md";
    Event event { NoteSaved { long_path } };
    // Has to be taken before the event is moved away, and serves only for comparing addresses.
    char const* const buffer = event.as<NoteSaved>()->path.c_str();
    bus.publish(std::move(event));

    std::vector<std::string> reached;
    for (auto const& [id, listener] : bus.listeners()) {
        if (!listener.queue.empty())
            reached.push_back(id.text());
    }
    EXPECT_EQ(reached, (std::vector<std::string> { "dev.a", "dev.a-b", "dev.zed" }));
    for (std::string_view id : { "dev.a", "dev.a-b" }) {
        NoteSaved const& got = *bus.listeners().at(id_of(id)).queue.front().as<NoteSaved>();
        EXPECT_EQ(got.path, long_path);
        EXPECT_NE(got.path.c_str(), buffer);
    }
    // The last one holds the producer's own buffer: no copy was made for it.
    EXPECT_EQ(bus.listeners().at(id_of("dev.zed")).queue.front().as<NoteSaved>()->path.c_str(), buffer);

    // No pattern covers this event, so the queues keep the sizes they had: none for "dev.b", one
    // for the others.
    bus.publish(ThemeChanged { "dark", true });
    for (auto const& [id, listener] : bus.listeners())
        EXPECT_EQ(listener.queue.size(), id.text() == "dev.b" ? 0u : 1u) << id.text();
}

TEST(PluginEvents, TellingMakesAListenerAndTellingOneNever)
{
    EventBus bus;
    PluginId const timer = id_of("dev.timer");
    // With no listener for the id, tell_one discards the event and creates nothing, whereas tell
    // below creates the listener without any subscription.
    bus.tell_one(timer, ZoneChanged { "left" });
    EXPECT_TRUE(bus.listeners().empty());

    bus.tell(timer, loaded());
    ASSERT_EQ(bus.listeners().size(), 1u);
    // The listener exists now but has no covering pattern, so "left" is discarded again. Only
    // "right", sent after subscribing, joins the loaded event in the queue.
    bus.tell_one(timer, ZoneChanged { "left" });
    ASSERT_TRUE(bus.subscribe(timer, "zone.changed", {}));
    bus.tell_one(timer, ZoneChanged { "right" });
    bus.tell_one(id_of("dev.other"), ZoneChanged { "right" });
    auto const& queue = bus.listeners().at(timer).queue;
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0], Event(loaded()));
    EXPECT_EQ(queue[1], Event(ZoneChanged { "right" }));
    EXPECT_EQ(bus.listeners().size(), 1u);
}

// Both sets have the same type, so swapping them would compile: what was granted comes first, what
// is held back from it second.
wendle_plugin::grants::Gate gate_of(Set granted, Set withheld)
{
    return wendle_plugin::grants::Gate("dev.timer", "Timer", {}, {}, granted, withheld);
}

TEST(PluginEvents, DeliveryWithholdsWhatTheGateKeeps)
{
    // A preview holds back what was granted: queued events it covers stay undelivered.
    auto const preview = gate_of({ Permission::NotesRead }, { Permission::NotesRead });
    EXPECT_EQ(for_plugin(NoteSaved { "/v/a.md" }, preview), std::nullopt);
    EXPECT_EQ(for_plugin(CommandRan { "x" }, preview), Event(CommandRan { "x" }));
    auto const trusted = gate_of({ Permission::NotesRead }, {});
    EXPECT_EQ(for_plugin(NoteSaved { "/v/a.md" }, trusted), Event(NoteSaved { "/v/a.md" }));

    auto const nothing = gate_of({}, {});
    // One of each lifecycle kind. The size check below fails when a kind is added to NAMES but not
    // here.
    std::vector<Lifecycle> const lives { loaded(), Lifecycle { Lifecycle::Updated { "1", "2" } },
        Lifecycle { Lifecycle::Ready {} }, Lifecycle { Lifecycle::SettingChanged { "k" } },
        Lifecycle { Lifecycle::HeldBack { { "net" } } }, Lifecycle { Lifecycle::Unloading {} } };
    ASSERT_EQ(lives.size(), Lifecycle::NAMES.size());
    // Lifecycle events pass unchanged even through a gate that grants nothing, while an
    // application event that needs a permission comes back as nullopt.
    for (Lifecycle const& life : lives)
        EXPECT_EQ(for_plugin(life, nothing), Event(life)) << life.name();
    EXPECT_EQ(for_plugin(SoundEnded { 1 }, nothing), std::nullopt);
}

TEST(PluginEvents, KeyEventsLoseWhichKeyWithoutKeysWhich)
{
    Which const everything { "k", true, true, true, true, true };
    KeySource const place { SourceKind::Plugin, "panel" };
    auto const keys_only = gate_of({ Permission::Keys }, {});
    // The keys permission alone lets the event through but empties its first field; the source and
    // the flag stay as they were.
    auto const down = for_plugin(KeyDown { everything, place, true }, keys_only);
    ASSERT_TRUE(down);
    EXPECT_EQ(*down, Event(KeyDown { std::nullopt, place, true }));
    auto const up = for_plugin(KeyUp { everything, place }, keys_only);
    EXPECT_EQ(up, Event(KeyUp { std::nullopt, place }));

    auto const which = gate_of({ Permission::Keys, Permission::KeysWhich }, {});
    EXPECT_EQ(for_plugin(KeyDown { everything, place, false }, which), Event(KeyDown { everything, place, false }));
    // Held back in a preview counts as not given.
    auto const held = gate_of({ Permission::Keys, Permission::KeysWhich }, { Permission::KeysWhich });
    EXPECT_EQ(for_plugin(KeyUp { everything, place }, held), Event(KeyUp { std::nullopt, place }));
    // The keys-which permission adds detail to an event that keys already lets through. Without
    // keys, nothing is delivered at all.
    EXPECT_EQ(for_plugin(KeyDown { everything, place, false }, gate_of({ Permission::KeysWhich }, {})), std::nullopt);
}

TEST(PluginEvents, AFrameDeliversLifecycleAndTheNewestEventsInOrder)
{
    EventBus bus;
    PluginId const timer = id_of("dev.timer");
    ASSERT_TRUE(bus.subscribe(timer, "note.changed", { Permission::NotesRead }));
    bus.tell(timer, loaded());
    bus.tell(timer, Lifecycle { Lifecycle::Updated { "1.0.0", "1.1.0" } });
    bus.tell(timer, Lifecycle { Lifecycle::Ready {} });
    bus.tell(timer, Lifecycle { Lifecycle::HeldBack { {} } });
    bus.tell(timer, Lifecycle { Lifecycle::SettingChanged { "interval" } });
    // Five lifecycle events are queued already, so 507 of these 600 fit and 93 are dropped. The
    // unloading event below pushes out one more, which makes 94 dropped and leaves 506, from
    // "/v/94.md" to "/v/599.md".
    for (int n = 0; n < 600; ++n)
        bus.publish(NoteChanged { "/v/" + std::to_string(n) + ".md" });
    bus.tell(timer, Lifecycle { Lifecycle::Unloading {} });

    Listener& listener = *bus.listener(timer);
    // Taking the whole queue and leaving an empty one means that events arriving during delivery
    // would wait for the next round instead of changing the deque being walked. The drop count is
    // taken and reset alongside it, so each drop is reported once.
    std::deque<Event> taken = std::exchange(listener.queue, {});
    std::uint64_t const dropped = std::exchange(listener.dropped, 0);
    auto const gate = gate_of({ Permission::NotesRead }, {});
    std::vector<Event> delivered;
    for (Event& event : taken) {
        // The event is moved in, so entries in the taken queue are spent after this. An empty
        // result means the gate withheld the event.
        if (auto kept = for_plugin(std::move(event), gate))
            delivered.push_back(std::move(*kept));
    }
    EXPECT_EQ(dropped, 94u);
    ASSERT_EQ(delivered.size(), 5u + 506u + 1u);
    std::vector<std::string_view> firsts;
    for (std::size_t at = 0; at < 5; ++at)
        firsts.push_back(delivered[at].name());
    EXPECT_EQ(firsts,
        (std::vector<std::string_view> {
            "plugin.loaded", "plugin.updated", "plugin.ready", "plugin.held_back", "plugin.setting_changed" }));
    for (std::size_t at = 0; at < 506; ++at)
        ASSERT_EQ(delivered[5 + at], Event(NoteChanged { "/v/" + std::to_string(94 + at) + ".md" })) << at;
    EXPECT_EQ(delivered.back().name(), "plugin.unloading");
    EXPECT_TRUE(bus.listener(timer)->queue.empty());
}

} // namespace events_tests
