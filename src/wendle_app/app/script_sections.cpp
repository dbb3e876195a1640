/*
 * Turns the item tables a plugin's script sends into sidebar items, and puts those sections up,
 * fills them and takes them down in the registries. set_section hands the script's value to
 * script_section_items, which walks the tree through a Reader, depth first, and stores the result
 * under "{plugin}/{key}". One count of items left and one cut flag are shared by the whole walk,
 * so the bound holds for the tree and not for each folder. Every section id begins with the
 * plugin's name and a slash, which is how forget_sections finds them again.
 */
#include "wendle_app/app/script_sections.hpp"

#include "wendle_app/app_states.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_ui/icons/icon.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace wendle_app::app {

namespace {

    using wendle_plugin::store::Value;
    using wendle_ui::sections::Accept;
    using wendle_ui::sections::Item;
    using wendle_ui::sections::Open;

    // Null both when the key is absent and when it holds something other than text, so callers
    // treat the two alike. The pointer leads into the table and lasts no longer than it.
    std::string const* text_at(Value const& table, char const* key)
    {
        Value const* held = table.at(key);
        return held ? std::get_if<std::string>(&held->value) : nullptr;
    }

    /// A vault-relative path a note may have: no part empty or "..", so
    /// nothing reaches outside the vault.
    std::optional<std::filesystem::path> note_in(std::filesystem::path const& vault, std::string_view relative)
    {
        if (relative.empty())
            return std::nullopt;
        std::size_t start = 0;
        // Runs while start is at most the size, so the empty part after a last slash is seen too:
        // "a/" gives "a", then start 2 equals the size, the part is empty and the path is refused.
        // A leading slash or "a//b" fails the same way.
        while (start <= relative.size()) {
            std::size_t const slash = std::min(relative.find('/', start), relative.size());
            std::string_view const part = relative.substr(start, slash - start);
            if (part.empty() || part == "..")
                return std::nullopt;
            start = slash + 1;
        }
        return vault / std::filesystem::path(std::string(relative));
    }

    // Takes one text or a list of texts; any other value gives no rules. Names that don't parse
    // are dropped without a word.
    std::vector<Accept> rules_of(Value const& drop, bool notes)
    {
        std::vector<std::string_view> names;
        if (auto const* one = std::get_if<std::string>(&drop.value)) {
            names.push_back(*one);
        } else if (auto const* list = std::get_if<Value::List>(&drop.value)) {
            for (Value const& name : *list) {
                if (auto const* text = std::get_if<std::string>(&name.value))
                    names.push_back(*text);
            }
        }
        std::vector<Accept> rules;
        for (std::string_view const name : names) {
            std::optional<Accept> rule = Accept::parse(name);
            if (rule && (notes || rule->kind == Accept::Kind::Items))
                rules.push_back(std::move(*rule));
        }
        return rules;
    }

    // Reads one section's tree. item is const yet spends the budget, because left and cut are
    // references to the caller's variables, which must outlive the reader.
    struct Reader {
        std::optional<std::filesystem::path> const& vault;
        bool notes;
        /// Items still to be read in the whole tree.
        std::size_t& left;
        bool& cut;

        /// The item `entry` describes at `depth`; none to skip it.
        std::optional<Item> item(Value const& entry, std::size_t depth) const
        {
            if (!std::holds_alternative<Value::Table>(entry.value))
                return std::nullopt;
            std::string const* id = text_at(entry, "id");
            std::string const* name = text_at(entry, "name");
            if (!id || !name)
                return std::nullopt;
            // Checked after the id and name, so an entry skipped for lacking either neither costs
            // budget nor sets the cut here.
            if (left == 0) {
                cut = true;
                return std::nullopt;
            }
            // The item is paid for before its children are read. With 2 left, a folder of three
            // children takes one, its first child the other, and the second child sets the cut:
            // the folder stays, with one child.
            --left;
            Item made;
            made.id = *id;
            made.name = *name;
            if (std::string const* note = text_at(entry, "note"); note && vault) {
                if (std::optional<std::filesystem::path> path = note_in(*vault, *note))
                    made.open = Open::of_note(std::move(*path));
            }
            // Also reached when a note was given but refused, or there is no vault, so the command
            // then serves as the fallback.
            if (made.open.kind == Open::Kind::Nothing) {
                if (std::string const* command = text_at(entry, "command"))
                    made.open = Open::of_command(*command);
            }
            if (std::string const* detail = text_at(entry, "detail"))
                made.detail = *detail;
            Value const* children = entry.at("children");
            auto const* list = children ? std::get_if<Value::List>(&children->value) : nullptr;
            // An item at the deepest level is a leaf, whatever it holds.
            if (depth >= SECTION_DEPTH)
                list = nullptr;
            if (list) {
                // Made before any child is read, so an empty list still gives a folder with no
                // children, unlike an item without a list.
                made.children.emplace();
                for (Value const& child : *list) {
                    // Ends the walk of this list once the budget is spent; otherwise the rest of a
                    // very long list would still be visited for nothing.
                    if (left == 0) {
                        cut = true;
                        break;
                    }
                    if (std::optional<Item> read = item(child, depth + 1))
                        made.children->push_back(std::move(*read));
                }
            }
            using wendle_ui::icons::Icon;
            // An unknown icon name gives the plugin icon. With no name the choice follows list,
            // which was cleared at the deepest level, so an item there gets the file icon even if
            // it came with children.
            if (std::string const* icon = text_at(entry, "icon"))
                made.icon = Icon::find(*icon).value_or(Icon::Plugin);
            else
                made.icon = list ? Icon::Folder : Icon::File;
            if (Value const* menu = entry.at("menu"); menu) {
                if (auto const* keys = std::get_if<Value::List>(&menu->value)) {
                    // An empty list of keys is kept as an empty menu, distinct from no menu at
                    // all.
                    made.menu.emplace();
                    for (Value const& key : *keys) {
                        if (auto const* text = std::get_if<std::string>(&key.value))
                            made.menu->push_back(*text);
                    }
                }
            }
            Value const* drag = entry.at("drag");
            // Only a boolean true counts; a number or the text "true" leaves the item undraggable.
            made.drag = drag && std::holds_alternative<bool>(drag->value) && std::get<bool>(drag->value);
            if (Value const* drop = entry.at("drop"))
                made.accept = rules_of(*drop, notes);
            return made;
        }
    };

} // namespace

std::vector<Item> script_section_items(
    Value const& items, std::optional<std::filesystem::path> const& vault, bool notes, bool* cut)
{
    std::vector<Item> out;
    auto const* list = std::get_if<Value::List>(&items.value);
    if (!list)
        return out;
    std::size_t left = SECTION_ITEMS_MAX;
    bool was_cut = false;
    Reader const reader { vault, notes, left, was_cut };
    // Malformed entries count towards this bound too, as it limits entries looked at and not items
    // made. Stopping at it doesn't set the cut.
    std::size_t const read = std::min(list->size(), SECTION_ENTRIES);
    for (std::size_t i = 0; i < read && !was_cut; ++i) {
        if (std::optional<Item> item = reader.item((*list)[i], 0))
            out.push_back(std::move(*item));
    }
    // Not reached when the value is no list, so a caller that reads the flag has to set it
    // beforehand, as set_section does.
    if (cut)
        *cut = was_cut;
    return out;
}

namespace script_ui {

    void add_section(Registries& registries, std::string const& plugin, wendle_script::from_script::AddSurface said)
    {
        (void)registries.sections.register_section(fmt::format("{}/{}", plugin, said.key), std::move(said.title));
    }

    void set_section(Plugins& plugins, Registries& registries, std::string const& plugin,
        wendle_script::from_script::SetSection said, std::optional<std::filesystem::path> const& vault, bool notes)
    {
        bool cut = false;
        std::string const id = fmt::format("{}/{}", plugin, said.section);
        // The flag is read only after this call has filled it. The mark kept below names the
        // plugin and not the section, so a plugin with several cut sections is told once.
        bool const kept = registries.sections.set_items(id, script_section_items(said.items, vault, notes, &cut));
        // Said once a run, not at every refresh of the section.
        if (kept && cut && plugins.items_capped.insert(fmt::format("section {}", plugin)).second)
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                fmt::format("Section {}: a section shows at most {} items; the rest are left out", said.section,
                    SECTION_ITEMS_MAX));
    }

    void remove_section(Registries& registries, std::string const& plugin, std::string const& key)
    {
        registries.sections.unregister(fmt::format("{}/{}", plugin, key));
    }

    void forget_sections(Registries& registries, std::string const& plugin)
    {
        // The slash keeps a plugin "cal" from taking down the sections of "calendar".
        std::string const own = plugin + "/";
        std::vector<std::string> gone;
        for (wendle_ui::sections::Section const& section : registries.sections.sections()) {
            if (section.id.starts_with(own))
                gone.push_back(section.id);
        }
        // Unregistered in a second pass, as the first one is still walking the registry's own
        // list.
        for (std::string const& id : gone)
            registries.sections.unregister(id);
    }

} // namespace script_ui

} // namespace wendle_app::app
