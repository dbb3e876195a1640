// The properties side panel: the active note's front matter and the specs
// in force handed to the inspector, whose answers edit the note, keep
// removed properties to put back, and record types in the settings; the
// properties the application fills by itself; and the one property it sets
// in notes open or closed, a template's folder.

#include <algorithm>

#include <fmt/format.h>

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/inspector.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace props = wendle_core::markdown::properties;
namespace ins = wendle_ui::inspector;
using wendle_ui::property_types::Fill;
using wendle_ui::schema::PropertySpec;

namespace {

    // What a property address may open: the rest stays inside the window.
    bool web_address(std::string_view url)
    {
        std::string const lower = wendle_shared::ascii::lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
        return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
    }

} // namespace

/// The values of the properties whose type fills at `moment` (1 when a
/// note is made, 2 when it is saved), written in the `timestamp_format`
/// setting; `text` is the note's text (empty for a note being made).
/// The user's specs come first, then the plugins', a name declared in
/// both visited twice.
WendleApp::Fills WendleApp::fills(int moment, std::string_view text) const
{
    Fills out;
    auto visit = [&](PropertySpec const& spec) {
        wendle_ui::property_types::PropertyType const* type = m_registries.property_types.find(spec.kind);
        if (!type || static_cast<int>(type->fill()) != moment)
            return;
        // A name the note would not read back (one a settings file was
        // edited to hold) would be written again at every save, each time
        // as one more line the note can't read.
        if (props::key_fault(spec.name))
            return;
        if (std::optional<std::string> value = type->fill_value({ m_settings.timestamp_format, text }))
            out.emplace_back(spec.name, props::Text(std::move(*value)));
    };
    for (PropertySpec const& spec : m_settings.suggested_properties)
        visit(spec);
    for (PropertySpec const& spec : m_registries.properties.specs())
        visit(spec);
    return out;
}

/// The names of the properties the application fills by itself, left out
/// when versions are compared.
std::vector<std::string> WendleApp::auto_keys() const
{
    std::vector<std::string> out;
    auto visit = [&](PropertySpec const& spec) {
        wendle_ui::property_types::PropertyType const* type = m_registries.property_types.find(spec.kind);
        if (type && type->fill() != Fill::None)
            out.push_back(spec.name);
    };
    for (PropertySpec const& spec : m_settings.suggested_properties)
        visit(spec);
    for (PropertySpec const& spec : m_registries.properties.specs())
        visit(spec);
    return out;
}

namespace {

    /// The note's front-matter block as its editor or its text's head gives it.
    props::FrontMatter front_matter_of(Tab const& tab)
    {
        std::optional<std::string> block = tab.editor->front_matter();
        // The editor counts no block for a "---" that never closes: read the
        // head, so that such a note shows as unclosed and is left alone, not
        // given a second block above it.
        if (!block || block->empty())
            block = front_matter_head(tab.editor->document.text());
        return props::FrontMatter::parse(*block);
    }

} // namespace

/// The properties panel of the note tab at `tab_index` over `rect`.
void WendleApp::properties_panel(gui::ui::Ui& ui, std::size_t tab_index, gui::Rect const& rect, double now)
{
    if (tab_index >= m_tabs.notes.size() || !m_tabs.notes[tab_index].editor)
        return;
    LastRead::Properties& cache = m_last_read.properties;
    {
        Tab const& tab = m_tabs.notes[tab_index];
        std::uint64_t const edits = tab.editor->document.edits();
        if (!cache.front || cache.tab != tab.id || cache.edits != edits) {
            cache.front = front_matter_of(tab);
            cache.tab = tab.id;
            cache.edits = edits;
            ++m_last_read.builds.properties;
        }
    }
    if (cache.user_specs != m_settings.suggested_properties || cache.revision != m_registries.properties.revision()
        || !cache.built) {
        cache.user_specs = m_settings.suggested_properties;
        cache.revision = m_registries.properties.revision();
        cache.in_force = wendle_ui::schema::in_force(cache.user_specs, m_registries.properties);
        cache.built = true;
        ++m_last_read.builds.specs;
    }
    if (m_property_panel.inspector.pattern != m_settings.timestamp_format)
        m_property_panel.inspector.pattern = m_settings.timestamp_format;

    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    std::vector<ins::Action> actions
        = m_property_panel.inspector.show(ui, rect, *cache.front, cache.in_force, m_registries.property_types, kit);
    if (actions.empty())
        return;
    properties_answer(tab_index, std::move(actions), now);
}

/// Carries out the inspector's answers for the note tab at `tab_index`.
void WendleApp::properties_answer(std::size_t tab_index, std::vector<ins::Action> actions, double now)
{
    if (tab_index >= m_tabs.notes.size() || !m_tabs.notes[tab_index].editor)
        return;
    std::uint64_t const tab_id = m_tabs.notes[tab_index].id;
    if (m_tabs.notes[tab_index].read_only) {
        std::size_t const before = actions.size();
        std::erase_if(actions, [](ins::Action const& a) {
            return std::holds_alternative<ins::action::Write>(a) || std::holds_alternative<ins::action::Removed>(a);
        });
        if (actions.size() != before)
            cant("This is only to read", now);
    }
    for (ins::Action& asked : actions) {
        if (auto* write = std::get_if<ins::action::Write>(&asked)) {
            std::optional<std::size_t> const at = m_tabs.note_index(tab_id);
            if (!at || !m_tabs.notes[*at].editor)
                continue;
            wendle_core::document::Document& doc = m_tabs.notes[*at].editor->document;
            rope::Rope const& text = doc.text();
            if (write->range.end > text.len_bytes() || write->range.start > write->range.end)
                continue;
            std::size_t const from = text.byte_to_char(write->range.start);
            std::size_t const to = text.byte_to_char(write->range.end);
            (void)doc.replace_range(from, to, write->text);
        } else if (auto* removed = std::get_if<ins::action::Removed>(&asked)) {
            std::uint64_t const id = m_property_panel.next_removed_id++;
            wendle_ui::notices::Notice notice;
            notice.text = fmt::format("Removed \u201c{}\u201d from this note", removed->property.key);
            notice = std::move(notice).local("Put it back", id);
            if (m_property_panel.removed.size() >= PropertyPanel::MOST_REMOVED)
                m_property_panel.removed.erase(m_property_panel.removed.begin());
            m_property_panel.removed.push_back({ id, tab_id, std::move(removed->property), removed->index });
            trace("notice : " + notice.text);
            if (m_notices)
                (void)m_notices->notifier().notify(std::move(notice));
        } else if (auto* typed = std::get_if<ins::action::SetType>(&asked)) {
            auto& specs = m_settings.suggested_properties;
            auto const found = std::find_if(specs.begin(), specs.end(), [&](PropertySpec const& spec) {
                return wendle_shared::ascii::equals_ignoring_case(spec.name, typed->name);
            });
            if (found != specs.end())
                found->kind = typed->kind;
            else
                specs.emplace_back(typed->name, typed->kind);
            save_settings();
        } else if (auto* link = std::get_if<ins::action::OpenLink>(&asked)) {
            follow_link({ 1, link->target }, now);
        } else if (auto* url = std::get_if<ins::action::OpenUrl>(&asked)) {
            if (!web_address(url->url))
                continue;
            if (m_stand_ins.open_url)
                (void)m_stand_ins.open_url(url->url);
            else
                open_url(url->url);
        }
    }
}

/// A removal notice's "Put it back".
void WendleApp::put_property_back(std::uint64_t removal, double now)
{
    auto const found = std::find_if(m_property_panel.removed.begin(), m_property_panel.removed.end(),
        [&](RemovedProperty const& entry) { return entry.id == removal; });
    if (found == m_property_panel.removed.end())
        return;
    RemovedProperty entry = std::move(*found);
    m_property_panel.removed.erase(found);
    std::optional<std::size_t> const at = m_tabs.note_index(entry.tab);
    if (!at || !m_tabs.notes[*at].editor) {
        flash("That note isn't open any more", now);
        return;
    }
    Tab& tab = m_tabs.notes[*at];
    if (tab.read_only) {
        cant("This is only to read", now);
        return;
    }
    props::FrontMatter block = front_matter_of(tab);
    if (block.unclosed)
        return;
    std::string const key = entry.property.key;
    if (!block.insert(entry.position, std::move(entry.property))) {
        flash(fmt::format("The note has a {} again already", key), now);
        return;
    }
    wendle_core::document::Document& doc = tab.editor->document;
    rope::Rope const& text = doc.text();
    std::size_t const from = text.byte_to_char(std::min(block.range.start, text.len_bytes()));
    std::size_t const to = text.byte_to_char(std::min(block.range.end, text.len_bytes()));
    (void)doc.replace_range(from, to, block.render());
}

} // namespace wendle_app::app

namespace wendle_app::app {

wendle_plugin::store::Value property_value(props::Property const& property)
{
    using wendle_plugin::store::Value;
    if (auto const* text = std::get_if<props::Text>(&property.value))
        return Value(*text);
    if (auto const* list = std::get_if<props::List>(&property.value)) {
        Value::List items;
        items.reserve(list->size());
        for (std::string const& item : *list)
            items.emplace_back(item);
        return Value(std::move(items));
    }
    // What the reader kept as written: the text after the key's colon.
    std::string_view raw = property.raw ? std::string_view(*property.raw) : std::string_view();
    if (std::size_t const colon = raw.find(':'); colon != std::string_view::npos)
        raw.remove_prefix(colon + 1);
    else
        raw = {};
    return Value(std::string(wendle_shared::utf8::trim(raw)));
}

/// Sets or removes the note's "template-for" property: in its tab when
/// open, else in the file, the index and search. The failure's text.
std::optional<std::string> WendleApp::set_note_property(fs::path const& path, std::optional<props::Value> const& value)
{
    static constexpr std::string_view KEY = "template-for";
    static constexpr std::string_view UNCLOSED = "its front matter never closes";
    auto changed = [&](props::FrontMatter block) {
        if (value)
            (void)block.set(KEY, *value); // a fixed key that reads back
        else
            block.remove(KEY);
        return block.render();
    };

    if (std::optional<std::size_t> const at = m_tabs.index_of_path(path); at && m_tabs.notes[*at].editor) {
        wendle_core::document::Document& doc = m_tabs.notes[*at].editor->document;
        props::FrontMatter const block = props::FrontMatter::parse(front_matter_head(doc.text()));
        if (block.unclosed)
            return std::string(UNCLOSED);
        rope::Rope const& text = doc.text();
        std::size_t const from = text.byte_to_char(std::min(block.range.start, text.len_bytes()));
        std::size_t const to = text.byte_to_char(std::min(block.range.end, text.len_bytes()));
        if (auto replaced = doc.replace_range(from, to, changed(block)); !replaced)
            return replaced.error().message();
        return std::nullopt;
    }

    wendle_shared::Result<std::string> read = read_in_vault(path);
    if (!read)
        return read.error().message();
    // A byte-order mark stays the file's first bytes, ahead of the block.
    std::string_view const body = wendle_shared::utf8::without_mark(*read);
    props::FrontMatter const block = props::FrontMatter::parse(body);
    if (block.unclosed)
        return std::string(UNCLOSED);
    std::string const text = std::string(read->substr(0, read->size() - body.size())) + changed(block)
        + std::string(body.substr(std::min(block.range.end, body.size())));
    if (auto written = write_in_vault(path, text); !written)
        return written.error().message();
    wendle_core::vault::NoteMeta meta = wendle_core::vault::NoteMeta::from_text_with(text, std::nullopt);
    meta.stamp = stamp_in_vault(path);
    m_vault.index.put(path, std::move(meta));
    m_vault.index.set_dirty(true);
    if (!m_search.corpus.docs().empty())
        m_search.corpus.update(path, text, wendle_core::search::TakeStamp::Yes);
    publish(wendle_plugin::events::NoteSaved { path });
    return std::nullopt;
}

} // namespace wendle_app::app
