/*
 * Keeps the latest node tree of each plugin view and draws it, while whatever the drawing gathers
 * is put in queues for code outside to empty. `want` queues a view that is missing, stale or of
 * another version, `put` stores the answer and trims old views, and `show` draws what is held and
 * passes its `Out` record to `take`. Highlighted code makes a similar round trip through
 * `want_code` and `put_code`. The clock ticks with each view shown, and its stamps decide which
 * item views are dropped first.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::plugin_view {

namespace {

    constexpr std::string_view CARD = "card/";

    // Parts compared one by one: a repeated or trailing slash names no other
    // item, and "." parts name nothing.
    std::filesystem::path canonical_item(std::filesystem::path const& item)
    {
        // The path is rebuilt from its parts, so "a//b/./c/" becomes "a/b/c". A ".." part is kept
        // as it is: "a/../b" and "b" stay two items.
        std::filesystem::path out;
        for (std::filesystem::path const& part : item) {
            std::string const text = part.generic_string();
            if (text.empty() || text == ".")
                continue;
            out /= part;
        }
        // An item with a root directory keeps one, so "/a" and "a" never become the same key.
        if (item.has_root_directory() && !out.has_root_directory())
            out = item.root_path() / out;
        return out;
    }

    bool is_card(ViewKey const& key)
    {
        return key.kind().starts_with(CARD);
    }

    std::string item_text(ViewKey const& key)
    {
        return key.item() ? key.item()->generic_string() : std::string();
    }

} // namespace

ViewKey::ViewKey(std::string plugin, std::string kind, std::optional<std::filesystem::path> item)
    : m_plugin(std::move(plugin))
    , m_kind(std::move(kind))
{
    // Made canonical once here, so equality and the hash can compare stored paths directly. No
    // item stays unset.
    if (item)
        m_item = canonical_item(*item);
}

// Leaves the item out: views of one plugin and kind share a place whatever they show, and
// `focused` and `pressed` can't tell them apart.
std::string ViewKey::place() const
{
    std::string out = m_plugin;
    out += '/';
    out += m_kind;
    return out;
}

std::size_t ViewKeyHash::operator()(ViewKey const& key) const
{
    // The 1 added to an item's hash keeps an item that hashes to 0 apart from no item at all.
    std::size_t h = std::hash<std::string> {}(key.plugin());
    h = h * 31 + std::hash<std::string> {}(key.kind());
    // The path's own hash, which agrees with its equality, makes no string.
    h = h * 31 + (key.item() ? std::filesystem::hash_value(*key.item()) + 1 : 0);
    return h;
}

void ViewHub::want(ViewKey const& key, std::optional<std::uint64_t> version)
{
    // Versions are compared as optionals, so a view stored without a version satisfies only a
    // caller who asks without one.
    if (auto found = shown.find(key); found != shown.end() && !found->second.stale && found->second.version == version)
        return;
    // One request per key is in flight. If version 2 is wanted while 1 is awaited, nothing is
    // added; once 1 is stored, the next `want` sees the difference and queues 2.
    if (wanting.insert(key).second)
        wanted.push_back({ key, version });
}

void ViewHub::put(ViewKey const& key, std::optional<std::uint64_t> version, wendle_plugin::view::Node node)
{
    wanting.erase(key);
    // Only a card not held yet can trigger this, so replacing a card never empties the others. At
    // the limit all cards go at once, and those still on screen are asked for again by
    // `show_built`.
    if (is_card(key) && !shown.contains(key)) {
        std::size_t const cards = static_cast<std::size_t>(
            std::ranges::count_if(shown, [](auto const& entry) { return is_card(entry.first); }));
        if (cards >= CARD_VIEWS_MAX)
            std::erase_if(shown, [](auto const& entry) { return is_card(entry.first); });
    }
    // Stamped with the present clock, so a new view ranks level with the last one drawn and isn't
    // the first to be trimmed.
    shown.insert_or_assign(key, Shown { version, std::move(node), clock, false });
    if (!key.item() || is_card(key))
        return;
    // These pointers lead to keys inside `shown`, so nothing may be erased while `same` is in use.
    std::vector<std::pair<std::uint64_t, ViewKey const*>> same;
    for (auto const& [other, view] : shown)
        if (other.plugin() == key.plugin() && other.kind() == key.kind())
            same.emplace_back(view.stamp, &other);
    if (same.size() <= ITEM_VIEWS_MAX)
        return;
    // Newest first; equal stamps by item so the trim doesn't depend on the
    // map's order.
    std::ranges::sort(same, [](auto const& a, auto const& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return item_text(*a.second) < item_text(*b.second);
    });
    // The keys are copied out first because erasing an entry destroys the key that `same` points
    // to.
    std::vector<ViewKey> drop;
    for (std::size_t i = ITEM_VIEWS_MAX; i < same.size(); ++i)
        drop.push_back(*same[i].second);
    for (ViewKey const& gone : drop)
        shown.erase(gone);
}

void ViewHub::show(gui::ui::Ui& ui, widgets::Kit const& kit, ViewKey const& key, std::optional<std::uint64_t> version)
{
    want(key, version);
    ++clock;
    auto found = shown.find(key);
    if (found != shown.end())
        found->second.stamp = clock;

    Out out;
    std::string id_text = key.place();
    // The null character can't occur in a path, so kind "a/b" without an item and kind "a" with
    // item "b" get different ids.
    id_text += '\0';
    id_text += item_text(key);
    out.base = gui::id::child(gui::id::make("plugin-view"), id_text);
    out.code_wanted = true;
    out.highlighted = highlighted;
    out.pending = pending;
    // Only this view's own offers: the others may be many.
    auto const first = offers.lower_bound({ key.plugin(), key.kind(), std::string() });
    // Keys sort by plugin, then kind, then name, so this view's offers lie side by side and the
    // first foreign key ends the walk. Offers carry no item: all views of one kind see the same
    // ones.
    for (auto at = first; at != offers.end(); ++at) {
        auto const& [plugin, kind, name] = at->first;
        if (plugin != key.plugin() || kind != key.kind())
            break;
        out.offers.emplace(name, at->second);
    }

    gui::Rect const room = gui::Rect::from_min_max(ui.cursor(), ui.max_rect().max);
    gui::ui::Ui area = ui.child(room, gui::ui::Direction::TopDown);
    // A stale or outdated view is still drawn until its replacement comes; the ellipsis shows only
    // when nothing is held.
    if (found != shown.end())
        draw(area, kit, key.plugin(), found->second.node, out);
    else
        kit.note_with(area, "\u2026", kit.theme.text_faint, std::nullopt);
    // The parent moves on by what was really drawn, not by the whole room offered.
    ui.advance_cursor_after_rect(area.min_rect());

    gui::Context const& ctx = ui.ctx();
    std::uint64_t const pass = ctx.cumulative_pass_nr();
    if (out.focused)
        focused = PassPlace { pass, key.place() };
    auto const& pointer = ctx.input().pointer;
    // Must come after the drawing, since only then does `min_rect` cover the view.
    if (std::ranges::any_of(pointer.pressed, [](bool b) { return b; }) && pointer.latest_pos
        && area.min_rect().contains(*pointer.latest_pos))
        pressed = PassPlace { pass, key.place() };
    take(key, out);
}

void ViewHub::take(ViewKey const& key, Out& out)
{
    for (std::string& target : out.clicks)
        clicked.push_back({ key, std::move(target) });
    for (std::string& command : out.commands)
        commands.push_back(std::move(command));
    for (auto& [name, text] : out.typed)
        typed.push_back({ key, std::move(name), std::move(text) });
    // Without this, the next pass would copy the same offer into `Out` again.
    for (std::string const& name : out.put_away)
        offers.erase({ key.plugin(), key.kind(), name });
    // A change makes the held tree stale at once, so the next `want` asks again even for the same
    // version.
    if (!out.changes.empty()) {
        if (auto found = shown.find(key); found != shown.end())
            found->second.stale = true;
        for (auto& [target, value] : out.changes)
            changed.push_back({ key, std::move(target), std::move(value) });
    }
    if (!out.code_requests.empty())
        want_code(std::move(out.code_requests));
}

void ViewHub::show_built(gui::ui::Ui& ui, widgets::Kit const& kit, ViewKey const& key)
{
    // Asked for while the card shows; the pump sends it to the hook's handler.
    want(key, std::nullopt);
    ++clock;
    auto found = shown.find(key);
    // Unlike `show`, a card draws no placeholder while its view is awaited. An empty column below
    // also leaves no trace, not even the divider.
    if (found == shown.end())
        return;
    found->second.stamp = clock;
    wendle_plugin::view::Node const& node = found->second.node;
    if (auto const* column = std::get_if<wendle_plugin::view::node::Column>(&node.kind);
        column && column->items.empty())
        return;
    kit.divider(ui);
    Out out;
    std::string id_text = key.place();
    id_text += '\0';
    id_text += item_text(key);
    out.base = gui::id::child(gui::id::make("plugin-card"), id_text);
    out.code_wanted = true;
    out.highlighted = highlighted;
    out.pending = pending;
    gui::ui::Ui area = ui.child(gui::Rect::from_min_max(ui.cursor(), ui.max_rect().max), gui::ui::Direction::TopDown);
    draw(area, kit, key.plugin(), node, out);
    ui.advance_cursor_after_rect(area.min_rect());
    // A card is read, not worked in: only its code is kept.
    if (!out.code_requests.empty())
        want_code(std::move(out.code_requests));
}

void ViewHub::refresh(std::string_view plugin, std::string_view kind)
{
    // Only marks: the old tree stays on screen, and the request goes out when the view is next
    // shown.
    for (auto& [key, view] : shown)
        if (key.plugin() == plugin && key.kind() == kind)
            view.stale = true;
}

void ViewHub::refresh_prefix(std::string_view plugin, std::string_view prefix)
{
    for (auto& [key, view] : shown)
        if (key.plugin() == plugin && key.kind().starts_with(prefix))
            view.stale = true;
}

void ViewHub::refresh_all(std::string_view plugin)
{
    refresh_prefix(plugin, "");
}

void ViewHub::forget(std::string_view plugin)
{
    std::erase_if(shown, [&](auto const& entry) { return entry.first.plugin() == plugin; });
    // A key left here would count as still in flight, and `want` would never queue it again.
    std::erase_if(wanting, [&](ViewKey const& key) { return key.plugin() == plugin; });
    std::erase_if(offers, [&](auto const& entry) { return std::get<0>(entry.first) == plugin; });
}

void ViewHub::offer(std::string const& plugin, std::string const& kind, std::string const& name, std::string text,
    std::vector<wendle_plugin::view::Suggestion> suggestions)
{
    offers.insert_or_assign({ plugin, kind, name }, Offer { std::move(text), std::move(suggestions) });
}

std::optional<Offer> ViewHub::offered(std::string const& plugin, std::string const& kind, std::string const& name) const
{
    auto found = offers.find({ plugin, kind, name });
    if (found == offers.end())
        return std::nullopt;
    return found->second;
}

void ViewHub::put_away(std::string const& plugin, std::string const& kind, std::string const& name)
{
    offers.erase({ plugin, kind, name });
}

void ViewHub::type_in(ViewKey const& key, std::string name, std::string text)
{
    typed.push_back({ key, std::move(name), std::move(text) });
}

void ViewHub::want_code(std::vector<CodeWanted> wanted_code)
{
    for (CodeWanted& code : wanted_code) {
        // The insert both tests and marks, so code met on every pass is requested once. Code
        // already highlighted never enters `pending`, because the first test stops it.
        if (highlighted->contains(code.request) || !pending->insert(code.request).second)
            continue;
        code_requests.push_back(std::move(code));
    }
}

void ViewHub::put_code(std::uint64_t key, theme::SharedLineSpans lines)
{
    // A full cache is emptied whole. `pending` goes with it, so any code still on screen can be
    // requested anew.
    if (highlighted->size() >= HIGHLIGHTED_MAX) {
        highlighted->clear();
        pending->clear();
    }
    pending->erase(key);
    highlighted->insert_or_assign(key, std::move(lines));
}

theme::SharedLineSpans ViewHub::code_of(std::uint64_t key) const
{
    auto found = highlighted->find(key);
    return found == highlighted->end() ? nullptr : found->second;
}

void ViewHub::wait_code(std::uint64_t key, std::uint64_t highlight_key)
{
    // Past the limit the oldest entry gives way to the new one.
    if (waiting.size() >= PENDING_CODE_MAX)
        waiting.pop_front();
    waiting.emplace_back(key, highlight_key);
}

void ViewHub::set_code_generation(std::uint64_t generation)
{
    // The same generation again changes nothing. A new one drops every result, and code still
    // being drawn is then found in neither set and requested again.
    if (generation == code_generation)
        return;
    code_generation = generation;
    highlighted->clear();
    pending->clear();
    waiting.clear();
}

std::optional<std::string> ViewHub::focused_place(gui::Context const& ctx) const
{
    // Focus noted in pass 10 still counts in pass 11, before the view has been drawn again, but no
    // longer in pass 12.
    if (!focused || focused->pass + 1 < ctx.cumulative_pass_nr())
        return std::nullopt;
    return focused->place;
}

HubCell::Borrow::Borrow(HubCell& cell)
    : m_cell(cell)
{
    // Drawing holds references into `shown`, which a second user could erase or replace, so a
    // nested borrow ends the process.
    if (m_cell.m_borrowed) {
        std::fputs("wendle: the plugin view hub was borrowed while already borrowed (a view reached the hub while "
                   "it was being drawn)\n",
            stderr);
        std::abort();
    }
    m_cell.m_borrowed = true;
}

HubCell::Borrow::~Borrow()
{
    m_cell.m_borrowed = false;
}

bool CardHook::takes(std::string_view kind) const
{
    return std::ranges::find(kinds, kind) != kinds.end();
}

ViewKey CardHook::view_key(std::filesystem::path const& path) const
{
    // The kind is built from the hook's name, not from the kinds it takes: a hook named "x" gives
    // "card/x", which `is_card` recognises.
    return ViewKey(plugin, std::string(CARD) + name, path);
}

} // namespace wendle_ui::plugin_view
