#pragma once

// Every command the palette can list and the keymap can bind, and the slash
// menu's entries. Order is kept as registered: it decides which command wins a
// shortcut and the slash menu's order before matching.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_core/markdown/line.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_ui::commands {

/// How a command shows in the slash menu.
struct Slash {
    Slash(std::string description, icons::Icon icon, std::string search_words)
        : description(std::move(description))
        , search_words(std::move(search_words))
        , icon(icon)
    {
    }

    std::string description;
    /// Blank-separated words the slash menu also matches.
    std::string search_words;
    icons::Icon icon;
    /// The callout kind whose colour tints the icon's tile; the accent without.
    std::optional<wendle_core::markdown::Callout> tint;

    friend bool operator==(Slash const&, Slash const&) = default;
};

/// One registered command.
struct CommandSpec {
    /// Scope App, nothing else set.
    CommandSpec(std::string id, std::string category, std::string title)
        : id(std::move(id))
        , category(std::move(category))
        , title(std::move(title))
    {
    }

    /// Sets the owner (a plugin's id or a script's owner key).
    CommandSpec from_plugin(std::string owner) &&
    {
        this->owner = std::move(owner);
        return std::move(*this);
    }
    /// Sets the snippet the command types; such a command acts in the editor.
    CommandSpec types(std::string snippet, bool block) &&
    {
        this->snippet = std::move(snippet);
        this->block = block;
        scope = keymap::Scope::Editor;
        return std::move(*this);
    }
    CommandSpec with_shortcut(std::optional<keymap::Shortcut> shortcut) &&
    {
        this->shortcut = shortcut;
        return std::move(*this);
    }
    CommandSpec in_scope(keymap::Scope scope) &&
    {
        this->scope = scope;
        return std::move(*this);
    }

    std::string id;
    std::string category;
    std::string title;
    std::optional<Slash> slash;
    /// Typed into the note when run; "$0" marks where the caret ends.
    std::optional<std::string> snippet;
    /// The snippet must start on a line of its own.
    bool block = false;
    /// None for built-in commands, typed snippets and panel toggles.
    std::optional<std::string> owner;
    /// The default shortcut.
    std::optional<keymap::Shortcut> shortcut;
    keymap::Scope scope = keymap::Scope::App;

    friend bool operator==(CommandSpec const&, CommandSpec const&) = default;
};

/// A command as the palette lists it, with the shortcut in force as text.
struct PaletteCommand {
    std::string id;
    std::string category;
    std::string title;
    std::optional<std::string> shortcut;

    friend bool operator==(PaletteCommand const&, PaletteCommand const&) = default;
};

class CommandRegistry {
public:
    /// The built-in commands in table order, then the typed snippets, with
    /// the slash menu's entries.
    static CommandRegistry builtin();

    /// Replaces the first spec with the id where it stands, else appends.
    /// The id joins the slash list (at the end) when the spec has an entry,
    /// and leaves it when it has none.
    void register_spec(CommandSpec spec);

    /// The first spec with the id.
    CommandSpec const* get(std::string_view id) const;

    /// Removes every spec with the id, and the id from the slash list.
    void unregister(std::string_view id);

    /// Removes every command a plugin or script registered.
    void unregister_owner(std::string_view owner);

    /// Gives the first spec with the id this slash entry; an unknown id is
    /// left alone. A listed id keeps its place.
    void add_to_slash(std::string_view id, Slash slash);

    /// The slash list's specs in its order; ids without a spec are skipped.
    std::vector<CommandSpec const*> slash_menu() const;

    /// Whether running the command by id needs a note editor.
    bool needs_editor(std::string_view id) const;

    std::vector<CommandSpec> const& specs() const { return m_specs; }
    std::vector<std::string> const& slash() const { return m_slash; }
    /// Raised by every change to the specs, so a view made of them knows
    /// when to make itself again without comparing them.
    std::uint64_t changes() const { return m_changes; }

private:
    std::vector<CommandSpec> m_specs;
    std::vector<std::string> m_slash;
    std::uint64_t m_changes = 0;
};

namespace builtin_slash {

    /// Registers the typed snippet "insert." + name (category "Insert").
    void typed(CommandRegistry& registry, std::string_view name, std::string title, Slash slash, std::string snippet,
        bool block);

} // namespace builtin_slash

} // namespace wendle_ui::commands
