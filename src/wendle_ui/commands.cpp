/*
 * Builds and edits the command registry: a list of specs, plus a separate list of ids that gives
 * the slash menu its order. builtin() copies the keymap's table into the specs, then hangs slash
 * entries on those commands and registers the snippet commands through typed() and
 * register_spec(). The two lists are tied together by id alone, so slash_menu() looks each id up
 * again. Later edits raise m_changes.
 */
#include "wendle_ui/commands.hpp"

#include <algorithm>

namespace wendle_ui::commands {

namespace {

    using icons::Icon;
    using wendle_core::markdown::Callout;

    Slash tinted(Slash slash, Callout tint)
    {
        slash.tint = tint;
        return slash;
    }

    Slash callout_entry(char const* description, Icon icon, Callout tint)
    {
        return tinted(Slash(description, icon, "callout admonition box"), tint);
    }

    // The order of calls here is the slash menu's order. Bare ids such as "heading_1" must already
    // be among the specs, since add_to_slash silently drops an entry for an unknown id; typed()
    // brings its own command along.
    void add_slash_entries(CommandRegistry& r)
    {
        using builtin_slash::typed;
        r.add_to_slash("heading_1", Slash("A big section heading", Icon::Text, "h1 title"));
        r.add_to_slash("heading_2", Slash("A medium heading", Icon::Text, "h2 subtitle"));
        r.add_to_slash("heading_3", Slash("A small heading", Icon::Text, "h3"));
        r.add_to_slash("bullet_list", Slash("A simple list", Icon::List, "ul unordered bullet"));
        r.add_to_slash("numbered_list", Slash("A list with numbers", Icon::Number, "ol ordered"));
        typed(r, "task", "Task", Slash("A checkbox to tick off", Icon::Check, "todo checkbox checklist"), "- [ ] $0",
            true);
        r.add_to_slash("quote", Slash("Quoted text", Icon::Quote, "blockquote citation"));
        typed(r, "note_callout", "Note callout", callout_entry("A highlighted note", Icon::Rename, Callout::Note),
            "> [!note] $0", true);
        typed(r, "tip_callout", "Tip callout", callout_entry("A helpful hint", Icon::Bulb, Callout::Tip), "> [!tip] $0",
            true);
        typed(r, "info_callout", "Info callout", callout_entry("Something to know", Icon::Info, Callout::Info),
            "> [!info] $0", true);
        typed(r, "warning_callout", "Warning callout",
            callout_entry("Something to be careful of", Icon::Alert, Callout::Warning), "> [!warning] $0", true);
        typed(r, "danger_callout", "Danger callout",
            callout_entry("Something that goes wrong", Icon::Alert, Callout::Danger), "> [!danger] $0", true);
        typed(r, "question_callout", "Question callout",
            callout_entry("An open question", Icon::Help, Callout::Question), "> [!question] $0", true);
        typed(r, "success_callout", "Success callout", callout_entry("Something done", Icon::Check, Callout::Success),
            "> [!success] $0", true);
        typed(r, "foldable_callout", "Foldable callout",
            callout_entry("Starts folded, opens on click", Icon::ChevronRight, Callout::Note), "> [!note]- $0\n> ",
            true);
        // The snippet leaves three empty lines before the closing tag. In CommonMark a blank line
        // ends an HTML block of this kind, so text written there is read as Markdown again.
        typed(r, "toggle", "Toggle",
            Slash(
                "A title that folds what's under it", Icon::ChevronDown, "toggle details collapse fold expand summary"),
            "<details open>\n<summary>$0</summary>\n\n\n\n</details>", true);
        r.add_to_slash("code_block", Slash("Code, highlighted", Icon::Keyboard, "snippet fence pre"));
        typed(r, "diagram", "Diagram",
            Slash(
                "A Mermaid chart: flowchart, sequence and more", Icon::Image, "mermaid chart graph flowchart sequence"),
            "```mermaid\nflowchart LR\n    A[$0] --> B\n```", true);
        typed(r, "math_block", "Math block",
            Slash("A formula on lines of its own", Icon::Number, "latex tex equation formula display"), "$$\n$0\n$$",
            true);
        // In "$$0$" the caret mark is the "$0" in the middle; the first and last "$" are typed and
        // end up around the caret. Not a block, so it fits inside a sentence.
        typed(r, "inline_math", "Inline math",
            Slash("A formula inside a sentence", Icon::Number, "latex tex equation formula"), "$$0$", false);
        typed(r, "typst", "Typst block",
            Slash("Typst markup and math, typeset", Icon::Text, "typst typeset math document"), "```typst\n$0\n```",
            true);
        typed(r, "table", "Table", Slash("Rows and columns", Icon::List, "grid columns"),
            "| $0 | Column |\n| --- | --- |\n|  |  |", true);
        typed(r, "columns", "Columns", Slash("Text side by side", Icon::Sidebar, "layout side split two"),
            "::: columns\n::: column\n$0\n:::\n::: column\n\n:::\n:::", true);
        r.add_to_slash("divider", Slash("A line across the page", Icon::Width, "hr rule separator line"));
        typed(r, "link_to_note", "Link to note", Slash("A [[link]] to another note", Icon::Link, "wikilink reference"),
            "[[$0]]", false);
        typed(r, "embed_note", "Embed note", Slash("Show another note here", Icon::File, "transclude include"),
            "![[$0]]", true);
        typed(r, "image", "Image", Slash("An image from a file", Icon::Image, "picture photo"), "![]($0)", true);
        r.add_to_slash("highlight", Slash("Marked text", Icon::Eye, "mark"));
        r.add_to_slash("strikethrough", Slash("Crossed-out text", Icon::Text, "strike del"));
        r.add_to_slash("inline_code", Slash("Code inside a line", Icon::Keyboard, "mono backtick"));
        r.add_to_slash("insert_date", Slash("Today, like 2026-09-11", Icon::Calendar, "date today day"));
        r.add_to_slash("insert_time", Slash("The time now, like 14:05", Icon::Clock, "time now clock"));
    }

} // namespace

CommandRegistry CommandRegistry::builtin()
{
    CommandRegistry registry;
    // The 19 is the number of typed() calls in add_slash_entries; a wrong count would cost a
    // reallocation or some room, nothing more.
    registry.m_specs.reserve(keymap::COMMAND_COUNT + 19);
    // Pushed directly, not through register_spec, so this step neither looks for duplicate ids nor
    // fills the slash list. It has to come before add_slash_entries, which looks these ids up.
    for (auto command : keymap::ALL_COMMANDS)
        registry.m_specs.push_back(keymap::spec(command));
    add_slash_entries(registry);
    return registry;
}

void CommandRegistry::register_spec(CommandSpec spec)
{
    ++m_changes;
    // The slash flag and the id are taken now because spec is moved from below, and the slash list
    // still needs both.
    bool listed = spec.slash.has_value();
    std::string id = spec.id;
    auto it = std::find_if(m_specs.begin(), m_specs.end(), [&](CommandSpec const& s) { return s.id == id; });
    if (it != m_specs.end())
        *it = std::move(spec);
    else
        m_specs.push_back(std::move(spec));
    // A listed id registered again with an entry keeps its place in the menu; without one it
    // leaves the menu, as its old entry went with the replaced spec.
    auto in_slash = std::find(m_slash.begin(), m_slash.end(), id);
    if (listed && in_slash == m_slash.end())
        m_slash.push_back(std::move(id));
    else if (!listed && in_slash != m_slash.end())
        m_slash.erase(in_slash);
}

// The pointer goes into m_specs, so don't keep it across a call that adds or removes specs.
CommandSpec const* CommandRegistry::get(std::string_view id) const
{
    for (auto const& spec : m_specs) {
        if (spec.id == id)
            return &spec;
    }
    return nullptr;
}

void CommandRegistry::unregister(std::string_view id)
{
    // Raised even when no spec matches, so a view may rebuild for nothing but doesn't miss a
    // change.
    ++m_changes;
    std::erase_if(m_specs, [&](CommandSpec const& s) { return s.id == id; });
    std::erase_if(m_slash, [&](std::string const& s) { return s == id; });
}

void CommandRegistry::unregister_owner(std::string_view owner)
{
    // The ids are copied out first, since unregister erases from m_specs and would upset a loop
    // still walking it.
    std::vector<std::string> ids;
    for (auto const& spec : m_specs) {
        if (spec.owner && *spec.owner == owner)
            ids.push_back(spec.id);
    }
    for (auto const& id : ids)
        unregister(id);
}

void CommandRegistry::add_to_slash(std::string_view id, Slash slash)
{
    ++m_changes;
    auto it = std::find_if(m_specs.begin(), m_specs.end(), [&](CommandSpec const& s) { return s.id == id; });
    if (it == m_specs.end())
        return;
    it->slash = std::move(slash);
    if (std::find(m_slash.begin(), m_slash.end(), id) == m_slash.end())
        m_slash.emplace_back(id);
}

std::vector<CommandSpec const*> CommandRegistry::slash_menu() const
{
    std::vector<CommandSpec const*> menu;
    menu.reserve(m_slash.size());
    for (auto const& id : m_slash) {
        if (auto const* spec = get(id))
            menu.push_back(spec);
    }
    return menu;
}

bool CommandRegistry::needs_editor(std::string_view id) const
{
    // A keymap command is judged by the keymap's own scope, even if a spec registered under its id
    // says otherwise. For other ids a snippet is enough, whatever the spec's scope, and an unknown
    // id gives false.
    if (auto command = keymap::from_id(id))
        return keymap::scope(*command) == keymap::Scope::Editor;
    auto const* spec = get(id);
    return spec && (spec->scope == keymap::Scope::Editor || spec->snippet.has_value());
}

namespace builtin_slash {

    // With the name "task" the command's id becomes "insert.task". The entry is set before
    // register_spec, which lists the id only if the spec carries one.
    void typed(CommandRegistry& registry, std::string_view name, std::string title, Slash slash, std::string snippet,
        bool block)
    {
        std::string id = "insert.";
        id += name;
        auto spec = CommandSpec(std::move(id), "Insert", std::move(title)).types(std::move(snippet), block);
        spec.slash = std::move(slash);
        registry.register_spec(std::move(spec));
    }

} // namespace builtin_slash

} // namespace wendle_ui::commands
