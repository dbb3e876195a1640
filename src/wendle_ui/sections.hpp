#pragma once

// Sections that plugins and scripts add to the sidebar below its own: each a
// tree of items its owner replaces at will, and rules saying what the user
// may drop on the section or on one of its items. Item trees come from
// scripts, so nothing here walks a tree by recursion: copying, comparing,
// filtering and destroying a tree thousands of levels deep stays off the
// stack.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::sections {

/// What is being dragged over a section, as sections see it.
struct Dragged {
    /// A vault entry.
    struct Path {
        std::filesystem::path path;
        bool folder = false;
        bool operator==(Path const&) const = default;
    };
    /// An item of a plugin's section.
    struct Item {
        /// The section it comes from.
        std::string section;
        std::string item;
        bool operator==(Item const&) const = default;
    };

    std::variant<Path, Item> what;

    static Dragged path(std::filesystem::path path, bool folder) { return { Path { std::move(path), folder } }; }
    static Dragged item(std::string section, std::string item)
    {
        return { Item { std::move(section), std::move(item) } };
    }
    Path const* as_path() const { return std::get_if<Path>(&what); }
    Item const* as_item() const { return std::get_if<Item>(&what); }
    bool operator==(Dragged const&) const = default;
};

/// One rule of what a section or an item takes when dropped on it, written
/// by plugins as "items", "notes", "folders", "files", "images" or a dot and
/// an extension.
struct Accept {
    enum class Kind : std::uint8_t {
        /// An item dragged within the same section.
        Items,
        /// A vault file that is a note.
        Notes,
        Folders,
        /// A vault file that is not a note.
        Files,
        /// A vault file whose path is a picture's.
        Images,
        /// A vault file with `extension`.
        Extension,
    };
    Kind kind = Kind::Items;
    /// Lower case, without the dot; empty unless `kind` is Extension.
    std::string extension;

    static Accept of(Kind kind) { return { kind, {} }; }
    static Accept ext(std::string extension) { return { Kind::Extension, std::move(extension) }; }

    /// The rule a plugin's text names; none for a text that names no rule, which
    /// callers drop.
    static std::optional<Accept> parse(std::string_view text);

    /// Whether the rule takes `dragged` when dropped on the section `section`.
    bool takes(Dragged const& dragged, std::string_view section) const;

    bool operator==(Accept const&) const = default;
};

/// What opening an item does.
struct Open {
    enum class Kind : std::uint8_t { Nothing, Note, Command };
    Kind kind = Kind::Nothing;
    /// The note's path.
    std::filesystem::path note;
    /// The command's id.
    std::string command;

    static Open nothing() { return {}; }
    static Open of_note(std::filesystem::path path) { return { Kind::Note, std::move(path), {} }; }
    static Open of_command(std::string id) { return { Kind::Command, {}, std::move(id) }; }
    bool operator==(Open const&) const = default;
};

/// One entry of a section's tree.
struct Item {
    std::string id;
    std::string name;
    icons::Icon icon = icons::Icon::File;
    Open open;
    std::optional<std::string> detail;
    /// Shown while the pointer rests on the item.
    std::optional<std::string> hint;
    /// Present (even empty) for a folder.
    std::optional<std::vector<Item>> children;
    /// The entries of its context menu.
    std::optional<std::vector<std::string>> menu;
    /// What may be dropped into it; without rules of its own a folder takes
    /// what its section takes.
    std::optional<std::vector<Accept>> accept;
    /// The vault entry it stands for (a favourite).
    std::optional<std::filesystem::path> path;
    /// Whether it can be dragged; unset, only when its section takes "items".
    std::optional<bool> drag;

    Item() = default;
    Item(Item const& other);
    Item(Item&& other) noexcept = default;
    Item& operator=(Item const& other);
    Item& operator=(Item&& other) noexcept;
    ~Item();

    static Item leaf(std::string id, std::string name, icons::Icon icon, Open open);
    /// With the folder icon.
    static Item folder(std::string id, std::string name, std::vector<Item> children);
    Item with_accept(std::vector<Accept> rules) &&;
    Item with_menu(std::vector<std::string> entries) &&;

    /// Keeps, here and in every descendant, only the rules that pass `keep`.
    void retain_accept(std::function<bool(Accept const&)> const& keep);

    bool is_folder() const { return children.has_value(); }

    bool operator==(Item const& other) const;

private:
    /// Everything but the children.
    void copy_own(Item const& other);
    bool same_own(Item const& other) const;
};

/// A section a plugin or script added.
struct Section {
    std::string id;
    std::string title;
    std::vector<Item> items;
    std::vector<Accept> accept;

    /// Whether any of its rules takes `dragged`, asked in order with its own id.
    bool takes(Dragged const& dragged) const;
};

/// The sections plugins and scripts added, in registration order.
class SectionRegistry {
public:
    /// Adds a section with no items and no rules, or retitles the one with that
    /// id where it stands, keeping its items and rules. False for the
    /// sidebar's own ids, which nothing may take.
    bool register_section(std::string id, std::string title);
    /// Replaces the section's whole tree; false (and `items` dropped) when no
    /// section has the id.
    bool set_items(std::string_view id, std::vector<Item> items);
    /// Replaces the section's rules; false (and `rules` dropped) when no
    /// section has the id.
    bool set_accept(std::string_view id, std::vector<Accept> rules);
    /// Removes every section with the id.
    void unregister(std::string_view id);

    Section const* get(std::string_view id) const;
    std::vector<Section> const& sections() const { return m_sections; }

    /// The sidebar's own sections: notes, tags and favourites.
    static bool reserved(std::string_view id);

private:
    Section* find(std::string_view id);

    std::vector<Section> m_sections;
};

} // namespace wendle_ui::sections
