/*
 * Decides what may be dropped on a sidebar section, carries out the tree operations on its items
 * and keeps the registry that owns the sections. Accept::parse turns a rule's text into a value,
 * and Section::takes later asks those rules in turn, handing each the section's own id so that an
 * item rule can tell its own section from another. The tree operations keep the nodes still to
 * visit in a heap vector in place of the call stack. A section has to be registered before
 * set_items or set_accept can fill it, since both look it up by id.
 */
#include "wendle_ui/sections.hpp"

#include <algorithm>
#include <utility>

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_shared/ascii.hpp"

namespace wendle_ui::sections {

namespace {

    // Plain range checks keep the answer independent of the locale, and a byte of a multi-byte
    // UTF-8 character fails all three.
    bool ascii_alnum(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }

    /// The text after the last dot of the path's last part, when that dot is
    /// not its first character: ".pdf" alone is a hidden name, not a pdf.
    std::optional<std::string> extension_of(std::filesystem::path const& path)
    {
        std::string name = path.filename().string();
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            return std::nullopt;
        // Only the last part counts, so "a.tar.gz" gives "gz"; a name ending in a dot, such as
        // "a.", gives an empty string rather than none.
        return name.substr(dot + 1);
    }

} // namespace

std::optional<Accept> Accept::parse(std::string_view text)
{
    struct Word {
        std::string_view text;
        Kind kind;
    };
    static constexpr Word WORDS[] = {
        { "items", Kind::Items },
        { "notes", Kind::Notes },
        { "folders", Kind::Folders },
        { "files", Kind::Files },
        { "images", Kind::Images },
    };
    for (Word const& word : WORDS) {
        if (text == word.text)
            return of(word.kind);
    }
    // The words are matched exactly, case included, so "Notes" ends here as no rule; so does a
    // lone dot, which would leave an empty extension.
    if (text.size() < 2 || text.front() != '.')
        return std::nullopt;
    std::string_view rest = text.substr(1);
    // A second dot fails this test: ".PDF" becomes the extension "pdf", while ".tar.gz" is no
    // rule, in keeping with extension_of, which could never yield "tar.gz".
    if (!std::ranges::all_of(rest, ascii_alnum))
        return std::nullopt;
    return ext(wendle_shared::ascii::lower(rest));
}

bool Accept::takes(Dragged const& dragged, std::string_view section) const
{
    if (Dragged::Item const* item = dragged.as_item())
        return kind == Kind::Items && item->section == section;
    // The variant has just two alternatives and the item was ruled out above, so the pointer is
    // not null here.
    Dragged::Path const& path = *dragged.as_path();
    // Folders are settled before the switch, so a folder named "old.pdf" is not taken by a ".pdf"
    // rule and the cases below see files only.
    if (path.folder)
        return kind == Kind::Folders;
    switch (kind) {
    case Kind::Items:
    case Kind::Folders:
        return false;
    case Kind::Notes:
        return wendle_core::vault::is_note(path.path);
    case Kind::Files:
        return !wendle_core::vault::is_note(path.path);
    case Kind::Images:
        return wendle_core::markdown::is_image_path(path.path.string());
    case Kind::Extension: {
        std::optional<std::string> found = extension_of(path.path);
        // The file's extension keeps its case, hence the comparison ignoring it: "Scan.PDF"
        // matches "pdf". A rule made by ext with an empty string takes nothing, not even "a.".
        return found && !extension.empty() && wendle_shared::ascii::equals_ignoring_case(*found, extension);
    }
    }
    return false;
}

Item::Item(Item const& other)
{
    copy_own(other);
    if (!other.children)
        return;
    // Each pair is a copied folder whose children are still to copy; a
    // reserved list never moves, so the pointers into it hold.
    std::vector<std::pair<Item const*, Item*>> pending { { &other, this } };
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        // Done before looking at the children, so that an empty folder is copied as a folder and
        // not as a leaf.
        to->children.emplace();
        to->children->reserve(from->children->size());
        for (Item const& child : *from->children) {
            Item& made = to->children->emplace_back();
            made.copy_own(child);
            if (child.children)
                pending.emplace_back(&child, &made);
        }
    }
}

Item& Item::operator=(Item const& other)
{
    // The copy is complete before the old tree is touched, so an item can be assigned from one of
    // its own descendants, and a copy that throws leaves this item unchanged.
    if (this != &other)
        *this = Item(other);
    return *this;
}

Item& Item::operator=(Item&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old tree goes through a local so it is taken apart without recursion.
    Item old(std::move(*this));
    id = std::move(other.id);
    name = std::move(other.name);
    icon = other.icon;
    open = std::move(other.open);
    detail = std::move(other.detail);
    hint = std::move(other.hint);
    children = std::move(other.children);
    // Moving from an optional leaves it set with an emptied list, so without the reset the source
    // would still count as a folder.
    other.children.reset();
    menu = std::move(other.menu);
    accept = std::move(other.accept);
    path = std::move(other.path);
    drag = other.drag;
    return *this;
}

Item::~Item()
{
    if (!children)
        return;
    // Lists whose items no longer hold children are freed without recursing.
    std::vector<std::vector<Item>> pending;
    // The list is moved out and the member cleared first, so the member's own destruction has
    // nothing left to descend into.
    pending.push_back(std::move(*children));
    children.reset();
    while (!pending.empty()) {
        std::vector<Item> list = std::move(pending.back());
        pending.pop_back();
        // Each child list is handed to the queue before its item dies. When `list` goes out of
        // scope, the destructors of its items find no children and return at once, which keeps the
        // call depth constant however deep the tree is.
        for (Item& item : list) {
            if (item.children) {
                pending.push_back(std::move(*item.children));
                item.children.reset();
            }
        }
    }
}

void Item::copy_own(Item const& other)
{
    id = other.id;
    name = other.name;
    icon = other.icon;
    open = other.open;
    detail = other.detail;
    hint = other.hint;
    menu = other.menu;
    accept = other.accept;
    path = other.path;
    drag = other.drag;
}

// Compares the child counts but not the children themselves; operator== relies on this to index
// both lists with one counter. A leaf and an empty folder differ.
bool Item::same_own(Item const& other) const
{
    return id == other.id && name == other.name && icon == other.icon && open == other.open && detail == other.detail
        && hint == other.hint && menu == other.menu && accept == other.accept && path == other.path
        && drag == other.drag && children.has_value() == other.children.has_value()
        && (!children || children->size() == other.children->size());
}

bool Item::operator==(Item const& other) const
{
    std::vector<std::pair<Item const*, Item const*>> pending { { this, &other } };
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        // Has to come before the loop below, which reads b's list without checking that it exists
        // or is as long as a's.
        if (!a->same_own(*b))
            return false;
        if (a->children) {
            for (size_t i = 0; i < a->children->size(); ++i)
                pending.emplace_back(&(*a->children)[i], &(*b->children)[i]);
        }
    }
    return true;
}

Item Item::leaf(std::string id, std::string name, icons::Icon icon, Open open)
{
    Item item;
    item.id = std::move(id);
    item.name = std::move(name);
    item.icon = icon;
    item.open = std::move(open);
    return item;
}

Item Item::folder(std::string id, std::string name, std::vector<Item> children)
{
    Item item;
    item.id = std::move(id);
    item.name = std::move(name);
    item.icon = icons::Icon::Folder;
    item.children = std::move(children);
    return item;
}

Item Item::with_accept(std::vector<Accept> rules) &&
{
    accept = std::move(rules);
    return std::move(*this);
}

Item Item::with_menu(std::vector<std::string> entries) &&
{
    menu = std::move(entries);
    return std::move(*this);
}

void Item::retain_accept(std::function<bool(Accept const&)> const& keep)
{
    std::vector<Item*> pending { this };
    while (!pending.empty()) {
        Item* item = pending.back();
        pending.pop_back();
        // A list that loses its last rule stays set and empty, which remains distinct from an item
        // that never had rules of its own.
        if (item->accept)
            std::erase_if(*item->accept, [&](Accept const& rule) { return !keep(rule); });
        if (item->children) {
            for (Item& child : *item->children)
                pending.push_back(&child);
        }
    }
}

bool Section::takes(Dragged const& dragged) const
{
    // An empty rule list takes nothing.
    return std::ranges::any_of(accept, [&](Accept const& rule) { return rule.takes(dragged, id); });
}

bool SectionRegistry::reserved(std::string_view id)
{
    return id == "notes" || id == "tags" || id == "favourites";
}

// The pointer is good only until a section is added or removed, as either can move the elements of
// the vector.
Section* SectionRegistry::find(std::string_view id)
{
    auto it = std::ranges::find_if(m_sections, [id](Section const& s) { return s.id == id; });
    return it == m_sections.end() ? nullptr : &*it;
}

Section const* SectionRegistry::get(std::string_view id) const
{
    auto it = std::ranges::find_if(m_sections, [id](Section const& s) { return s.id == id; });
    return it == m_sections.end() ? nullptr : &*it;
}

bool SectionRegistry::register_section(std::string id, std::string title)
{
    // Checked before the lookup, so a reserved id never enters the list and set_items and
    // set_accept return false for it as well. The match is exact: "Notes" is not reserved.
    if (reserved(id))
        return false;
    // Looking for the id before adding keeps ids unique, which lets find stop at its first match.
    if (Section* section = find(id)) {
        section->title = std::move(title);
        return true;
    }
    m_sections.push_back(Section { std::move(id), std::move(title), {}, {} });
    return true;
}

bool SectionRegistry::set_items(std::string_view id, std::vector<Item> items)
{
    Section* section = find(id);
    if (!section)
        return false;
    section->items = std::move(items);
    return true;
}

bool SectionRegistry::set_accept(std::string_view id, std::vector<Accept> rules)
{
    Section* section = find(id);
    if (!section)
        return false;
    section->accept = std::move(rules);
    return true;
}

void SectionRegistry::unregister(std::string_view id)
{
    std::erase_if(m_sections, [id](Section const& s) { return s.id == id; });
}

} // namespace wendle_ui::sections
