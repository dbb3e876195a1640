// The accessibility bus through ATK and its bridge to AT-SPI: every node of
// the frame's tree is an ATK object whose answers come from the snapshot the
// frame published, and the bridge (atk-bridge) speaks AT-SPI's D-Bus
// protocol for them. ATK, GLib and the bridge are used on the bridge's own
// thread and main context only. Apart from the rest of the platform layer:
// GLib's macros (TRUE, FALSE, MIN, MAX) stay out of the toolkit's files.

#include "gui/platform/atspi.hpp"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "wendle_shared/utf8.hpp"

namespace gui::platform::atspi {

namespace access = gui::accessibility;

namespace {

    // A frame's tree as the bridge keeps it: the nodes, where each sits, and
    // where the window lies on the desktop.
    struct Snapshot {
        access::Tree tree;
        Placement placement;
        std::unordered_map<std::uint64_t, std::size_t> index;
        std::unordered_map<std::uint64_t, std::uint64_t> parent;
        std::unordered_map<std::uint64_t, int> place_in_parent;
        // What a reader is told has the focus: the focused widget, else the
        // dialog shown last, which may open with none of its controls
        // focused and is announced so as it opens.
        std::optional<std::uint64_t> focus;

        access::Node const* find(std::uint64_t id) const
        {
            auto const it = index.find(id);
            return it == index.end() ? nullptr : &tree.nodes[it->second];
        }
    };

    std::shared_ptr<Snapshot> indexed(std::shared_ptr<access::Tree const> const& tree, Placement placement)
    {
        auto s = std::make_shared<Snapshot>();
        s->tree = *tree;
        s->placement = placement;
        for (std::size_t i = 0; i < s->tree.nodes.size(); ++i)
            s->index.emplace(s->tree.nodes[i].id.value, i);
        for (access::Node const& n : s->tree.nodes) {
            for (std::size_t c = 0; c < n.children.size(); ++c) {
                s->parent.emplace(n.children[c].value, n.id.value);
                s->place_in_parent.emplace(n.children[c].value, static_cast<int>(c));
            }
        }
        if (s->tree.focus && s->find(s->tree.focus->value)) {
            s->focus = s->tree.focus->value;
        } else {
            for (access::Node const& n : s->tree.nodes) {
                if (n.role == access::Role::Dialog)
                    s->focus = n.id.value;
            }
        }
        return s;
    }

    // Which of the three object types a node is made of: what it offers
    // beyond being a component that may act.
    enum class Kind : std::uint8_t { Plain, Text, Value };

    Kind kind_of(access::Role role)
    {
        switch (role) {
        case access::Role::TextInput:
        case access::Role::MultilineTextInput:
        case access::Role::Document:
        case access::Role::TextRun:
        case access::Role::ComboBox:
        case access::Role::Label:
        case access::Role::Heading:
            return Kind::Text;
        case access::Role::Slider:
        case access::Role::SpinButton:
        case access::Role::ProgressIndicator:
            return Kind::Value;
        default:
            return Kind::Plain;
        }
    }

    AtkRole atk_role(access::Role role)
    {
        switch (role) {
        case access::Role::Unknown:
            return ATK_ROLE_UNKNOWN;
        case access::Role::Window:
            return ATK_ROLE_FRAME;
        case access::Role::Group:
            return ATK_ROLE_PANEL;
        case access::Role::Label:
            return ATK_ROLE_LABEL;
        case access::Role::Button:
            return ATK_ROLE_PUSH_BUTTON;
        case access::Role::CheckBox:
            return ATK_ROLE_CHECK_BOX;
        case access::Role::Switch:
            return ATK_ROLE_TOGGLE_BUTTON;
        case access::Role::RadioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case access::Role::ComboBox:
            return ATK_ROLE_COMBO_BOX;
        case access::Role::Slider:
            return ATK_ROLE_SLIDER;
        case access::Role::SpinButton:
            return ATK_ROLE_SPIN_BUTTON;
        case access::Role::TextInput:
            return ATK_ROLE_ENTRY;
        case access::Role::MultilineTextInput:
            return ATK_ROLE_TEXT;
        case access::Role::Link:
            return ATK_ROLE_LINK;
        case access::Role::Image:
            return ATK_ROLE_IMAGE;
        case access::Role::List:
            return ATK_ROLE_LIST;
        case access::Role::ListItem:
            return ATK_ROLE_LIST_ITEM;
        case access::Role::Tab:
            return ATK_ROLE_PAGE_TAB;
        case access::Role::TabList:
            return ATK_ROLE_PAGE_TAB_LIST;
        case access::Role::Tree:
            return ATK_ROLE_TREE;
        case access::Role::TreeItem:
            return ATK_ROLE_TREE_ITEM;
        case access::Role::Menu:
            return ATK_ROLE_MENU;
        case access::Role::MenuItem:
            return ATK_ROLE_MENU_ITEM;
        case access::Role::Dialog:
            return ATK_ROLE_DIALOG;
        case access::Role::Tooltip:
            return ATK_ROLE_TOOL_TIP;
        case access::Role::ScrollView:
            return ATK_ROLE_SCROLL_PANE;
        case access::Role::ProgressIndicator:
            return ATK_ROLE_PROGRESS_BAR;
        case access::Role::Heading:
            return ATK_ROLE_HEADING;
        case access::Role::Document:
            return ATK_ROLE_DOCUMENT_TEXT;
        case access::Role::Splitter:
            return ATK_ROLE_SEPARATOR;
        case access::Role::ListBoxOption:
            return ATK_ROLE_LIST_ITEM;
        case access::Role::TextRun:
            return ATK_ROLE_STATIC;
        }
        return ATK_ROLE_UNKNOWN;
    }

    bool checkable(access::Role role)
    {
        return role == access::Role::CheckBox || role == access::Role::Switch || role == access::Role::RadioButton;
    }

    // The text a node offers to be read character by character: a field's
    // contents, a dropdown's choice, a run's characters.
    std::string_view text_of(access::Node const& n)
    {
        return n.value;
    }

    std::size_t characters(std::string_view text)
    {
        return wendle_shared::utf8::count_chars(text);
    }

    // The byte where character `index` of `text` starts (its end past the last).
    std::size_t byte_of(std::string_view text, std::size_t index)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i < index && at < text.size(); ++i)
            at += wendle_shared::utf8::decode(text, at).length;
        return std::min(at, text.size());
    }

    // A place of the node's selection as a character index in its whole
    // text: the runs kept inside it hold all of its text when they are there.
    std::size_t offset_of(access::Node const& n, access::TextPosition const& p)
    {
        std::size_t before = 0;
        for (std::size_t r = 0; r < p.run && r < n.text_runs.size(); ++r)
            before += n.text_runs[r].character_lengths.size();
        return before + p.character;
    }

    // The selection's two ends (anchor, focus) in characters of the whole text.
    std::optional<access::TextOffsets> selection_of(access::Node const& n)
    {
        if (n.text_offsets)
            return n.text_offsets;
        // A place in a run node of its own is no offset in this node's text.
        if (!n.text_selection || n.text_selection->focus.node)
            return std::nullopt;
        access::TextPosition const& anchor = n.text_selection->anchor;
        return access::TextOffsets { anchor.node ? offset_of(n, n.text_selection->focus) : offset_of(n, anchor),
            offset_of(n, n.text_selection->focus) };
    }

    // The caret's character index in the node's text.
    std::optional<std::size_t> caret_of(access::Node const& n)
    {
        std::optional<access::TextOffsets> const s = selection_of(n);
        return s ? std::optional<std::size_t>(s->focus) : std::nullopt;
    }

    // Where two texts differ, in characters: how many lead and trail alike.
    struct Difference {
        std::size_t at = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
        std::string_view text;
    };

    Difference difference(std::string_view was, std::string_view now)
    {
        // In bytes first, then back to a character boundary.
        std::size_t lead = 0;
        while (lead < was.size() && lead < now.size() && was[lead] == now[lead])
            ++lead;
        while (lead > 0 && (static_cast<unsigned char>(now[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t trail = 0;
        while (trail < was.size() - lead && trail < now.size() - lead
            && was[was.size() - 1 - trail] == now[now.size() - 1 - trail])
            ++trail;
        while (trail > 0 && (static_cast<unsigned char>(now[now.size() - trail]) & 0xC0) == 0x80)
            --trail;
        std::string_view const gone = was.substr(lead, was.size() - lead - trail);
        std::string_view const come = now.substr(lead, now.size() - lead - trail);
        return { characters(now.substr(0, lead)), characters(gone), characters(come), come };
    }

    // One object of the tree as GObject lays it out.
    struct NodeObject {
        AtkObject parent;
        Bridge::Impl* bridge;
        std::uint64_t id;
    };
    struct NodeObjectClass {
        AtkObjectClass parent_class;
    };

    // The application: what the bus lists, with the window below it.
    struct AppObject {
        AtkObject parent;
        Bridge::Impl* bridge;
    };
    struct AppObjectClass {
        AtkObjectClass parent_class;
    };

    GType node_type(Kind kind);
    GType app_type();

} // namespace

struct Bridge::Impl {
    std::string name;
    std::function<void()> wake;

    // Shared with the UI thread, under `mutex`.
    std::mutex mutex;
    std::condition_variable arrived;
    std::shared_ptr<access::Tree const> pending;
    Placement pending_placement;
    bool refused = false;
    bool apply_scheduled = false;
    bool stopping = false;
    std::vector<access::ActionRequest> requests;
    std::atomic<bool> listened { false };
    // A question came since the last frame handed a tree over: the next
    // frame builds one, for a reader that reads without listening.
    std::atomic<bool> asked { false };
    // How many frames handed a tree (or none) over, and when the last did.
    std::uint64_t handed = 0;
    std::chrono::steady_clock::time_point handed_at;

    // The UI thread's own: what it handed over last.
    std::shared_ptr<access::Tree const> published;
    Placement published_placement;

    // The bridge thread's own.
    std::thread thread;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    AtkObject* app = nullptr;
    std::shared_ptr<Snapshot> current;
    std::unordered_map<std::uint64_t, AtkObject*> objects;
    std::unordered_map<std::uint64_t, Kind> kinds;
    struct Listener {
        guint signal = 0;
        gulong hook = 0;
    };
    std::map<guint, Listener> listeners;
    guint next_listener = 1;
    // Telling readers what changed: a reader's handler asking meanwhile is
    // answered from the snapshot being told, never a newer one put in its
    // place under the telling.
    bool announcing = false;

    void run(std::promise<std::optional<std::string>>* started);
    /// None once the bridge is on the bus, else why it isn't.
    std::shared_future<std::optional<std::string>> started;
    std::atomic<bool> running { false };
    void ask(access::ActionRequest request)
    {
        {
            std::lock_guard lock(mutex);
            requests.push_back(std::move(request));
        }
        if (wake)
            wake();
    }

    // The node an object stands for, in the current snapshot.
    access::Node const* node(std::uint64_t id)
    {
        ensure_snapshot();
        return current ? current->find(id) : nullptr;
    }

    // A reader that listens has every frame's tree as it changes. One that
    // only reads is answered from a tree a frame built since it began to
    // ask: its question asks the next frame for one, and waits for it (a
    // little) when the tree at hand is older than a burst of questions.
    void ensure_snapshot()
    {
        // Questions a frame apart belong to one reading; a tree older than
        // this was built before the reader came back.
        constexpr auto FRESH = std::chrono::milliseconds(500);
        if (announcing)
            return;
        bool const listening = listened.load();
        {
            std::unique_lock lock(mutex);
            if (stopping)
                return;
            bool const have = current || pending || refused;
            bool const fresh
                = have && (listening || (handed > 0 && std::chrono::steady_clock::now() - handed_at < FRESH));
            bool const ask_frame = !listening && !asked.exchange(true);
            if (ask_frame || (!fresh && !have)) {
                lock.unlock();
                if (wake)
                    wake();
                lock.lock();
            }
            if (!fresh) {
                std::uint64_t const seen = handed;
                arrived.wait_for(lock, std::chrono::seconds(2), [&] { return handed != seen || stopping; });
            }
        }
        apply_pending();
    }

    AtkObject* object_for(std::uint64_t id, access::Role role)
    {
        Kind const kind = kind_of(role);
        if (auto it = objects.find(id); it != objects.end()) {
            if (kinds[id] == kind)
                return it->second;
            drop(id);
        }
        auto* o = static_cast<NodeObject*>(g_object_new(node_type(kind), nullptr));
        o->bridge = this;
        o->id = id;
        auto* object = ATK_OBJECT(o);
        atk_object_initialize(object, nullptr);
        objects.emplace(id, object);
        kinds.emplace(id, kind);
        return object;
    }

    AtkObject* object_of(std::uint64_t id)
    {
        access::Node const* n = current ? current->find(id) : nullptr;
        return n ? object_for(id, n->role) : nullptr;
    }

    void drop(std::uint64_t id)
    {
        auto it = objects.find(id);
        if (it == objects.end())
            return;
        atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(it->second);
        objects.erase(it);
        kinds.erase(id);
    }

    void apply_pending();
    void told(std::shared_ptr<Snapshot> const& before, std::shared_ptr<Snapshot> after);
    void announce(Snapshot const* before, Snapshot const& after);
};

namespace {

    Bridge::Impl* bridge_of(AtkObject* object)
    {
        return reinterpret_cast<NodeObject*>(object)->bridge;
    }

    access::Node const* node_of(AtkObject* object)
    {
        auto* o = reinterpret_cast<NodeObject*>(object);
        return o->bridge ? o->bridge->node(o->id) : nullptr;
    }

    // --- AtkObject for a node.

    gchar const* node_name(AtkObject* object)
    {
        access::Node const* n = node_of(object);
        if (!n)
            return "";
        // A label's (and a heading's) words are its value; the name is what
        // a reader says first.
        if (n->label.empty() && (n->role == access::Role::Label || n->role == access::Role::Heading))
            return n->value.c_str();
        return n->label.c_str();
    }

    gchar const* node_description(AtkObject* object)
    {
        access::Node const* n = node_of(object);
        return n ? n->description.c_str() : "";
    }

    AtkRole node_role(AtkObject* object)
    {
        access::Node const* n = node_of(object);
        return n ? atk_role(n->role) : ATK_ROLE_INVALID;
    }

    AtkObject* node_parent(AtkObject* object)
    {
        auto* o = reinterpret_cast<NodeObject*>(object);
        Bridge::Impl* b = o->bridge;
        if (!b || !b->node(o->id))
            return nullptr;
        auto const it = b->current->parent.find(o->id);
        if (it == b->current->parent.end())
            return b->app; // the window sits below the application
        return b->object_of(it->second);
    }

    gint node_child_count(AtkObject* object)
    {
        access::Node const* n = node_of(object);
        return n ? static_cast<gint>(n->children.size()) : 0;
    }

    AtkObject* node_child(AtkObject* object, gint i)
    {
        access::Node const* n = node_of(object);
        if (!n || i < 0 || static_cast<std::size_t>(i) >= n->children.size())
            return nullptr;
        AtkObject* child = bridge_of(object)->object_of(n->children[static_cast<std::size_t>(i)].value);
        return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
    }

    gint node_index_in_parent(AtkObject* object)
    {
        auto* o = reinterpret_cast<NodeObject*>(object);
        Bridge::Impl* b = o->bridge;
        if (!b || !b->node(o->id))
            return -1;
        auto const it = b->current->place_in_parent.find(o->id);
        return it == b->current->place_in_parent.end() ? 0 : it->second;
    }

    AtkStateSet* node_states(AtkObject* object)
    {
        AtkStateSet* set = atk_state_set_new();
        auto* o = reinterpret_cast<NodeObject*>(object);
        access::Node const* n = node_of(object);
        if (!n) {
            atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
            return set;
        }
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
        if (!n->disabled) {
            atk_state_set_add_state(set, ATK_STATE_ENABLED);
            atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
        }
        if (n->focusable)
            atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
        if (o->bridge->current->focus == o->id)
            atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        if (n->role == access::Role::Window)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        if (n->role == access::Role::Dialog)
            atk_state_set_add_state(set, ATK_STATE_MODAL);
        if (checkable(n->role)) {
            atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
            if (n->selected.value_or(false))
                atk_state_set_add_state(set, ATK_STATE_CHECKED);
        } else if (n->selected) {
            atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
            if (*n->selected)
                atk_state_set_add_state(set, ATK_STATE_SELECTED);
        }
        if (n->role == access::Role::TextInput) {
            atk_state_set_add_state(set, ATK_STATE_EDITABLE);
            atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
        } else if (n->role == access::Role::MultilineTextInput) {
            atk_state_set_add_state(set, ATK_STATE_EDITABLE);
            atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
        }
        return set;
    }

    // --- AtkComponent.

    void node_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
    {
        auto* object = ATK_OBJECT(component);
        access::Node const* n = node_of(object);
        *x = *y = *width = *height = 0;
        if (!n)
            return;
        Placement const& p = bridge_of(object)->current->placement;
        float const k = p.units_per_point;
        math::Pos2 const origin = coords == ATK_XY_SCREEN ? p.origin : math::Pos2 {};
        *x = static_cast<gint>(origin.x + n->bounds.min.x * k);
        *y = static_cast<gint>(origin.y + n->bounds.min.y * k);
        *width = static_cast<gint>(n->bounds.width() * k);
        *height = static_cast<gint>(n->bounds.height() * k);
    }

    gboolean node_grab_focus(AtkComponent* component)
    {
        auto* o = reinterpret_cast<NodeObject*>(component);
        access::Node const* n = node_of(ATK_OBJECT(component));
        if (!n || !n->focusable)
            return FALSE;
        o->bridge->ask({ access::ActionRequest::Kind::Focus, { o->id }, std::nullopt });
        return TRUE;
    }

    void component_init(gpointer table, gpointer)
    {
        auto* iface = static_cast<AtkComponentIface*>(table);
        iface->get_extents = node_extents;
        iface->grab_focus = node_grab_focus;
    }

    // --- AtkAction.

    gint node_action_count(AtkAction* action)
    {
        access::Node const* n = node_of(ATK_OBJECT(action));
        return n && (n->actions & access::ACTION_CLICK) != 0 ? 1 : 0;
    }

    gboolean node_do_action(AtkAction* action, gint i)
    {
        auto* o = reinterpret_cast<NodeObject*>(action);
        if (i != 0 || node_action_count(action) == 0)
            return FALSE;
        o->bridge->ask({ access::ActionRequest::Kind::Click, { o->id }, std::nullopt });
        return TRUE;
    }

    gchar const* node_action_name(AtkAction* action, gint i)
    {
        return i == 0 && node_action_count(action) > 0 ? "click" : nullptr;
    }

    void action_init(gpointer table, gpointer)
    {
        auto* iface = static_cast<AtkActionIface*>(table);
        iface->get_n_actions = node_action_count;
        iface->do_action = node_do_action;
        iface->get_name = node_action_name;
    }

    // --- AtkText.

    gchar* node_text(AtkText* text, gint start, gint end)
    {
        access::Node const* n = node_of(ATK_OBJECT(text));
        if (!n)
            return g_strdup("");
        std::string_view const all = text_of(*n);
        std::size_t const count = characters(all);
        std::size_t const from = std::min<std::size_t>(start < 0 ? 0 : static_cast<std::size_t>(start), count);
        std::size_t const to = end < 0 ? count : std::clamp<std::size_t>(static_cast<std::size_t>(end), from, count);
        std::size_t const a = byte_of(all, from);
        std::size_t const b = byte_of(all, to);
        return g_strndup(all.data() + a, b - a);
    }

    gint node_character_count(AtkText* text)
    {
        access::Node const* n = node_of(ATK_OBJECT(text));
        return n ? static_cast<gint>(characters(text_of(*n))) : 0;
    }

    gint node_caret(AtkText* text)
    {
        access::Node const* n = node_of(ATK_OBJECT(text));
        std::optional<std::size_t> const caret = n ? caret_of(*n) : std::nullopt;
        return caret ? static_cast<gint>(*caret) : -1;
    }

    gunichar node_character_at(AtkText* text, gint offset)
    {
        access::Node const* n = node_of(ATK_OBJECT(text));
        if (!n || offset < 0)
            return 0;
        std::string_view const all = text_of(*n);
        std::size_t const at = byte_of(all, static_cast<std::size_t>(offset));
        return at < all.size() ? wendle_shared::utf8::decode(all, at).code_point : 0;
    }

    gint node_selection_count(AtkText* text)
    {
        access::Node const* n = node_of(ATK_OBJECT(text));
        std::optional<access::TextOffsets> const s = n ? selection_of(*n) : std::nullopt;
        return s && s->anchor != s->focus ? 1 : 0;
    }

    gchar* node_selection(AtkText* text, gint i, gint* start, gint* end)
    {
        *start = *end = 0;
        access::Node const* n = node_of(ATK_OBJECT(text));
        std::optional<access::TextOffsets> const s = n ? selection_of(*n) : std::nullopt;
        if (i != 0 || !s || s->anchor == s->focus)
            return nullptr;
        *start = static_cast<gint>(std::min(s->anchor, s->focus));
        *end = static_cast<gint>(std::max(s->anchor, s->focus));
        return node_text(text, *start, *end);
    }

    void text_init(gpointer table, gpointer)
    {
        auto* iface = static_cast<AtkTextIface*>(table);
        iface->get_text = node_text;
        iface->get_character_count = node_character_count;
        iface->get_caret_offset = node_caret;
        iface->get_character_at_offset = node_character_at;
        iface->get_n_selections = node_selection_count;
        iface->get_selection = node_selection;
    }

    // --- AtkValue: a number shown as text ("12 pt", "0.5").

    double number_of(access::Node const& n)
    {
        char* end = nullptr;
        double const v = std::strtod(n.value.c_str(), &end);
        return end == n.value.c_str() ? 0.0 : v;
    }

    void node_value_and_text(AtkValue* value, gdouble* number, gchar** text)
    {
        access::Node const* n = node_of(ATK_OBJECT(value));
        if (number)
            *number = n ? number_of(*n) : 0.0;
        if (text)
            *text = g_strdup(n ? n->value.c_str() : "");
    }

    void node_current_value(AtkValue* value, GValue* out)
    {
        access::Node const* n = node_of(ATK_OBJECT(value));
        g_value_init(out, G_TYPE_DOUBLE);
        g_value_set_double(out, n ? number_of(*n) : 0.0);
    }

    // The range a reader is told: the node's own, else one that holds its
    // value (a progress with no ends of its own).
    access::ValueRange range_of(access::Node const& n)
    {
        if (n.range)
            return *n.range;
        double const v = number_of(n);
        return { std::min(0.0, v), std::max(0.0, v), 0.0 };
    }

    AtkRange* node_range(AtkValue* value)
    {
        access::Node const* n = node_of(ATK_OBJECT(value));
        if (!n)
            return nullptr;
        access::ValueRange const r = range_of(*n);
        return atk_range_new(r.min, r.max, nullptr);
    }

    gdouble node_increment(AtkValue* value)
    {
        access::Node const* n = node_of(ATK_OBJECT(value));
        return n ? range_of(*n).step : 0.0;
    }

    void node_bound(AtkValue* value, GValue* out, bool low)
    {
        access::Node const* n = node_of(ATK_OBJECT(value));
        access::ValueRange const r = n ? range_of(*n) : access::ValueRange {};
        g_value_init(out, G_TYPE_DOUBLE);
        g_value_set_double(out, low ? r.min : r.max);
    }

    void node_minimum(AtkValue* value, GValue* out)
    {
        node_bound(value, out, true);
    }

    void node_maximum(AtkValue* value, GValue* out)
    {
        node_bound(value, out, false);
    }

    void value_init(gpointer table, gpointer)
    {
        auto* iface = static_cast<AtkValueIface*>(table);
        iface->get_value_and_text = node_value_and_text;
        iface->get_current_value = node_current_value;
        iface->get_range = node_range;
        iface->get_increment = node_increment;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        iface->get_minimum_value = node_minimum;
        iface->get_maximum_value = node_maximum;
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    void node_class_init(gpointer klass, gpointer)
    {
        auto* c = ATK_OBJECT_CLASS(klass);
        c->get_name = node_name;
        c->get_description = node_description;
        c->get_role = node_role;
        c->get_parent = node_parent;
        c->get_n_children = node_child_count;
        c->ref_child = node_child;
        c->get_index_in_parent = node_index_in_parent;
        c->ref_state_set = node_states;
    }

    GType node_type(Kind kind)
    {
        static GType types[3] = { 0, 0, 0 };
        GType& type = types[static_cast<int>(kind)];
        if (type)
            return type;
        char const* names[] = { "WendleAccessible", "WendleAccessibleText", "WendleAccessibleValue" };
        type = g_type_register_static_simple(ATK_TYPE_OBJECT, names[static_cast<int>(kind)], sizeof(NodeObjectClass),
            node_class_init, sizeof(NodeObject), nullptr, GTypeFlags(0));
        GInterfaceInfo const component { component_init, nullptr, nullptr };
        GInterfaceInfo const action { action_init, nullptr, nullptr };
        g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
        if (kind != Kind::Plain) {
            GInterfaceInfo const text { text_init, nullptr, nullptr };
            g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
        }
        if (kind == Kind::Value) {
            GInterfaceInfo const value { value_init, nullptr, nullptr };
            g_type_add_interface_static(type, ATK_TYPE_VALUE, &value);
        }
        return type;
    }

    // --- The application object.

    Bridge::Impl* app_bridge(AtkObject* object)
    {
        return reinterpret_cast<AppObject*>(object)->bridge;
    }

    gchar const* app_name(AtkObject* object)
    {
        return app_bridge(object)->name.c_str();
    }

    AtkRole app_role(AtkObject*)
    {
        return ATK_ROLE_APPLICATION;
    }

    gint app_child_count(AtkObject* object)
    {
        Bridge::Impl* b = app_bridge(object);
        b->ensure_snapshot();
        return b->current && b->current->tree.root() ? 1 : 0;
    }

    AtkObject* app_child(AtkObject* object, gint i)
    {
        Bridge::Impl* b = app_bridge(object);
        b->ensure_snapshot();
        if (i != 0 || !b->current || !b->current->tree.root())
            return nullptr;
        AtkObject* window = b->object_of(b->current->tree.root()->id.value);
        return window ? ATK_OBJECT(g_object_ref(window)) : nullptr;
    }

    AtkObject* app_parent(AtkObject*)
    {
        return nullptr;
    }

    void app_class_init(gpointer klass, gpointer)
    {
        auto* c = ATK_OBJECT_CLASS(klass);
        c->get_name = app_name;
        c->get_role = app_role;
        c->get_n_children = app_child_count;
        c->ref_child = app_child;
        c->get_parent = app_parent;
    }

    GType app_type()
    {
        static GType type = 0;
        if (!type)
            type = g_type_register_static_simple(ATK_TYPE_OBJECT, "WendleApplication", sizeof(AppObjectClass),
                app_class_init, sizeof(AppObject), nullptr, GTypeFlags(0));
        return type;
    }

    // --- What ATK asks of the toolkit. One bridge at a time: ATK's
    // toolkit hooks are the process's own.

    Bridge::Impl* the_bridge = nullptr;

    AtkObject* util_root()
    {
        return the_bridge ? the_bridge->app : nullptr;
    }

    gchar const* util_toolkit_name()
    {
        return "wendle";
    }

    gchar const* util_toolkit_version()
    {
        return "1";
    }

    // The bridge listens for "Toolkit:Type:signal[:detail]" ("Gtk:AtkObject:
    // state-change") and "window:signal" once a screen reader asks for
    // anything, and stops once the last one has left the bus: listeners
    // coming are a reader reading.
    guint util_add_listener(GSignalEmissionHook hook, gchar const* event_type)
    {
        if (!the_bridge || !event_type)
            return 0;
        gchar** parts = g_strsplit(event_type, ":", 4);
        guint const count = g_strv_length(parts);
        char const* type_name = nullptr;
        char const* signal_name = nullptr;
        if (count == 2 && g_str_equal(parts[0], "window")) {
            type_name = "AtkWindow";
            signal_name = parts[1];
        } else if (count >= 3) {
            type_name = parts[1];
            signal_name = parts[2];
        }
        guint id = 0;
        GType const type = type_name ? g_type_from_name(type_name) : 0;
        if (type) {
            gpointer vtable = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
            guint const signal = g_signal_lookup(signal_name, type);
            if (signal) {
                gulong const hook_id = g_signal_add_emission_hook(signal, 0, hook, g_strdup(event_type), g_free);
                id = the_bridge->next_listener++;
                the_bridge->listeners[id] = { signal, hook_id };
            }
            if (G_TYPE_IS_INTERFACE(type))
                g_type_default_interface_unref(vtable);
            else
                g_type_class_unref(vtable);
        }
        g_strfreev(parts);
        if (id && !the_bridge->listened.exchange(true) && the_bridge->wake)
            the_bridge->wake();
        return id;
    }

    void util_remove_listener(guint id)
    {
        if (!the_bridge)
            return;
        auto const it = the_bridge->listeners.find(id);
        if (it == the_bridge->listeners.end())
            return;
        g_signal_remove_emission_hook(it->second.signal, it->second.hook);
        the_bridge->listeners.erase(it);
        // The bridge takes its listeners away all at once, as the last
        // reader leaves the bus (one of them stays behind until it ends):
        // the first to go says nobody reads any more.
        if (the_bridge->listened.exchange(false) && the_bridge->wake)
            the_bridge->wake();
    }

    gboolean apply_on_bridge_thread(gpointer data)
    {
        static_cast<Bridge::Impl*>(data)->apply_pending();
        return G_SOURCE_REMOVE;
    }

    gboolean quit_on_bridge_thread(gpointer data)
    {
        g_main_loop_quit(static_cast<Bridge::Impl*>(data)->loop);
        return G_SOURCE_REMOVE;
    }

    // Runs `work` on the bridge's thread, when its loop next looks: never
    // at once on the caller's, which g_main_context_invoke would do while
    // the loop hasn't started.
    void post(GMainContext* context, GSourceFunc work, gpointer data)
    {
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, work, data, nullptr);
        g_source_attach(source, context);
        g_source_unref(source);
    }

} // namespace

void Bridge::Impl::apply_pending()
{
    std::shared_ptr<access::Tree const> tree;
    Placement placement;
    {
        std::lock_guard lock(mutex);
        apply_scheduled = false;
        tree = std::move(pending);
        pending.reset();
        placement = pending_placement;
        if (!tree && refused) {
            refused = false;
            // An empty window is the answer, not a tree still to come.
            std::shared_ptr<Snapshot> before = std::move(current);
            current = std::make_shared<Snapshot>();
            if (before)
                told(before, current);
            return;
        }
    }
    if (!tree)
        return;
    std::shared_ptr<Snapshot> before = std::move(current);
    current = indexed(tree, placement);
    told(before, current);
}

void Bridge::Impl::told(std::shared_ptr<Snapshot> const& before, std::shared_ptr<Snapshot> after)
{
    announcing = true;
    announce(before.get(), *after);
    announcing = false;
}

// Tells the listening readers what changed from `before` to `after`:
// children come and go, names, descriptions, values and states change, and
// the focus moves. Objects of nodes gone are dropped afterwards.
void Bridge::Impl::announce(Snapshot const* before, Snapshot const& after)
{
    std::vector<std::uint64_t> gone;
    if (before) {
        for (access::Node const& old : before->tree.nodes) {
            if (!after.find(old.id.value))
                gone.push_back(old.id.value);
        }
    }
    for (access::Node const& n : after.tree.nodes) {
        access::Node const* old = before ? before->find(n.id.value) : nullptr;
        if (!old)
            continue;
        if (objects.find(n.id.value) == objects.end())
            continue; // no reader has met it: nothing to tell
        if (kind_of(old->role) != kind_of(n.role)) {
            drop(n.id.value);
            continue;
        }
        AtkObject* object = objects[n.id.value];
        if (old->label != n.label)
            g_object_notify(G_OBJECT(object), "accessible-name");
        if (old->description != n.description)
            g_object_notify(G_OBJECT(object), "accessible-description");
        if (old->value != n.value) {
            if (ATK_IS_TEXT(object)) {
                // Only what changed, where it changed, so a reader speaks
                // the letter typed rather than the whole text again.
                Difference const d = difference(old->value, n.value);
                if (d.removed > 0) {
                    std::string_view const was = old->value;
                    std::size_t const from = byte_of(was, d.at);
                    std::string const gone(was.substr(from, byte_of(was, d.at + d.removed) - from));
                    g_signal_emit_by_name(
                        object, "text-remove", static_cast<gint>(d.at), static_cast<gint>(d.removed), gone.c_str());
                }
                if (d.inserted > 0) {
                    std::string const come(d.text);
                    g_signal_emit_by_name(
                        object, "text-insert", static_cast<gint>(d.at), static_cast<gint>(d.inserted), come.c_str());
                }
            }
            g_object_notify(G_OBJECT(object), "accessible-value");
            if (ATK_IS_VALUE(object)) {
                gdouble number = number_of(n);
                g_signal_emit_by_name(object, "value-changed", number, n.value.c_str());
            }
        }
        if (ATK_IS_TEXT(object)) {
            std::optional<std::size_t> const caret = caret_of(n);
            if (caret && caret != caret_of(*old))
                g_signal_emit_by_name(object, "text-caret-moved", static_cast<gint>(*caret));
        }
        if (old->disabled != n.disabled) {
            atk_object_notify_state_change(object, ATK_STATE_ENABLED, !n.disabled);
            atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, !n.disabled);
        }
        if (old->selected != n.selected)
            atk_object_notify_state_change(
                object, checkable(n.role) ? ATK_STATE_CHECKED : ATK_STATE_SELECTED, n.selected.value_or(false));
        if (old->children != n.children) {
            // Removals first, from the end, so the places told stay right.
            for (std::size_t i = old->children.size(); i-- > 0;) {
                std::uint64_t const child = old->children[i].value;
                if (std::find(n.children.begin(), n.children.end(), old->children[i]) != n.children.end())
                    continue;
                auto it = objects.find(child);
                g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(i),
                    it == objects.end() ? nullptr : it->second);
            }
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (std::find(old->children.begin(), old->children.end(), n.children[i]) != old->children.end())
                    continue;
                AtkObject* child = object_of(n.children[i].value);
                g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(i), child);
            }
        }
    }
    std::optional<std::uint64_t> const was = before ? before->focus : std::nullopt;
    if (was != after.focus) {
        if (was) {
            if (auto it = objects.find(*was); it != objects.end())
                atk_object_notify_state_change(it->second, ATK_STATE_FOCUSED, FALSE);
        }
        if (after.focus) {
            if (AtkObject* now = object_of(*after.focus))
                atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
        }
    }
    for (std::uint64_t id : gone)
        drop(id);
}

namespace {

    constexpr char const* NO_SESSION_BUS = "there is no session bus";
    constexpr char const* TURNED_OFF = "NO_AT_BRIDGE turns it off";

    // Why the bridge can't reach the accessibility bus, if it can't: the
    // bridge itself doesn't say, and without a session bus it would have
    // D-Bus start one for the display on its own.
    std::optional<std::string> unreachable()
    {
        if (char const* off = std::getenv("NO_AT_BRIDGE"); off && std::string_view(off) == "1")
            return TURNED_OFF;
        if (std::getenv("AT_SPI_BUS_ADDRESS"))
            return std::nullopt;
        // As the window's start found the session bus: at its address, or
        // at the user's runtime folder; "disabled:" when it found none.
        char const* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address && std::string_view(address).starts_with("disabled:"))
            return NO_SESSION_BUS;
        if (!address) {
            char const* runtime = std::getenv("XDG_RUNTIME_DIR");
            std::error_code error;
            if (!runtime || !std::filesystem::exists(std::filesystem::path(runtime) / "bus", error))
                return NO_SESSION_BUS;
        }
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            std::string why = std::string("the session bus couldn't be reached: ") + (error ? error->message : "");
            g_clear_error(&error);
            return why;
        }
        GVariant* bus_address = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
            "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        g_object_unref(bus);
        if (!bus_address) {
            std::string why = std::string("the session bus has no accessibility bus: ") + (error ? error->message : "");
            g_clear_error(&error);
            return why;
        }
        g_variant_unref(bus_address);
        return std::nullopt;
    }

} // namespace

void Bridge::Impl::run(std::promise<std::optional<std::string>>* started)
{
    if (std::optional<std::string> why = unreachable()) {
        started->set_value(std::move(why));
        return;
    }
    context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = util_root;
    util->get_toolkit_name = util_toolkit_name;
    util->get_toolkit_version = util_toolkit_version;
    util->add_global_event_listener = util_add_listener;
    util->remove_global_event_listener = util_remove_listener;
    auto* a = static_cast<AppObject*>(g_object_new(app_type(), nullptr));
    a->bridge = this;
    app = ATK_OBJECT(a);
    atk_object_initialize(app, nullptr);
    the_bridge = this;
    bool const ok = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    if (ok) {
        // The bridge's connection is served from this thread's context from now on.
        atk_bridge_set_event_context(context);
        loop = g_main_loop_new(context, FALSE);
        running = true;
        started->set_value(std::nullopt);
    } else {
        started->set_value("the accessibility bridge didn't start");
    }
    if (ok) {
        g_main_loop_run(loop);
        atk_bridge_adaptor_cleanup();
        g_main_loop_unref(loop);
    }
    for (auto& [id, object] : objects)
        g_object_unref(object);
    objects.clear();
    current.reset();
    the_bridge = nullptr;
    g_object_unref(app);
    g_type_class_unref(util);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

Bridge::Bridge(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

namespace {
    std::atomic<bool> bridge_taken { false };
} // namespace

wendle_shared::Result<std::unique_ptr<Bridge>> Bridge::start(std::string name, std::function<void()> wake)
{
    if (bridge_taken.exchange(true))
        return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported, "Another window is on the accessibility bus");
    auto impl = std::make_unique<Impl>();
    impl->name = std::move(name);
    impl->wake = std::move(wake);
    auto started = std::make_shared<std::promise<std::optional<std::string>>>();
    impl->started = started->get_future().share();
    Impl* raw = impl.get();
    // Reaching the bus may take seconds: the window doesn't wait for it.
    impl->thread = std::thread([raw, started] {
        raw->run(started.get());
        if (std::optional<std::string> const why = raw->started.get();
            why && *why != NO_SESSION_BUS && *why != TURNED_OFF)
            std::fprintf(stderr, "gui: screen readers can't reach the window: %s\n", why->c_str());
    });
    return std::unique_ptr<Bridge>(new Bridge(std::move(impl)));
}

Bridge::~Bridge()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->arrived.notify_all();
    if (!m_impl->started.get())
        post(m_impl->context, quit_on_bridge_thread, m_impl.get());
    m_impl->thread.join();
    bridge_taken = false;
}

bool Bridge::reading() const
{
    return m_impl->listened.load() || m_impl->asked.load();
}

void Bridge::publish(accessibility::Tree const& tree, Placement placement)
{
    Impl& b = *m_impl;
    if (!b.running)
        return;
    if (b.published && *b.published == tree && b.published_placement == placement) {
        // The reader that asked has its answer in the tree at hand.
        {
            std::lock_guard lock(b.mutex);
            b.asked = false;
            ++b.handed;
            b.handed_at = std::chrono::steady_clock::now();
        }
        b.arrived.notify_all();
        return;
    }
    b.published = std::make_shared<access::Tree const>(tree);
    b.published_placement = placement;
    bool schedule = false;
    {
        std::lock_guard lock(b.mutex);
        b.asked = false;
        ++b.handed;
        b.handed_at = std::chrono::steady_clock::now();
        b.pending = b.published;
        b.pending_placement = placement;
        b.refused = false;
        schedule = !std::exchange(b.apply_scheduled, true);
    }
    b.arrived.notify_all();
    if (schedule)
        post(b.context, apply_on_bridge_thread, &b);
}

void Bridge::publish_nothing()
{
    Impl& b = *m_impl;
    if (!b.running)
        return;
    bool schedule = false;
    {
        std::lock_guard lock(b.mutex);
        b.asked = false;
        ++b.handed;
        b.handed_at = std::chrono::steady_clock::now();
        if (!b.refused || b.published) {
            b.published.reset();
            b.pending.reset();
            b.refused = true;
            schedule = !std::exchange(b.apply_scheduled, true);
        }
    }
    b.arrived.notify_all();
    if (schedule)
        post(b.context, apply_on_bridge_thread, &b);
}

void Bridge::take_requests(std::vector<input::Event>& events)
{
    std::lock_guard lock(m_impl->mutex);
    for (access::ActionRequest& r : m_impl->requests)
        events.emplace_back(std::move(r));
    m_impl->requests.clear();
}

} // namespace gui::platform::atspi
