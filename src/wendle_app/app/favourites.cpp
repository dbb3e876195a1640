// Favourites and hidden items on the application's side: the favourites
// section's row ids, turning favourites and hidden items on and off with
// their saving and announcing, drops on the section, the favourites picker
// and the switch that shows hidden items.

#include <charconv>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/favourites_steps.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/palette.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace favourites = wendle_core::favourites;
using SidebarPlace = wendle_ui::sidebar::Place;

namespace {

    /// A row id's index: an optional "+", then digits only, within 64 bits.
    std::optional<std::uint64_t> row_number(std::string_view text)
    {
        if (text.starts_with('+'))
            text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
        std::uint64_t number = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc {} || end != text.data() + text.size())
            return std::nullopt;
        return number;
    }

} // namespace

// Favourites and hidden items (app/favourites.cpp).
/// The list index a row id names while the list still holds it there.
std::optional<std::size_t> WendleApp::favourite_row(fs::path const& root, std::string_view id) const
{
    std::size_t const colon = id.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::optional<std::uint64_t> const number = row_number(id.substr(0, colon));
    std::vector<std::string> const& entries = m_vault.favourites.entries();
    if (!number || *number >= entries.size())
        return std::nullopt;
    std::size_t const index = static_cast<std::size_t>(*number);
    // A row id names a row only while the list still holds it there.
    (void)root;
    std::string const rebuilt = fmt::format("{}:{}", index, entries[index]);
    if (rebuilt != id)
        return std::nullopt;
    return index;
}

void FavouritesSteps::store_favourites(WendleApp& app)
{
    app.m_vault.store.blobs().put(favourites::BLOB, app.m_vault.favourites.to_bytes());
    if (app.m_fs)
        app.m_vault.store.save_in(app.m_fs);
    app.refresh_favourites();
}

/// Opens what a favourites row id names.
void WendleApp::open_favourite(std::string_view id)
{
    std::optional<fs::path> const path = favourite_at(id);
    if (!path)
        return;
    if (m_fs && wendle_core::vault::is_dir_at(*m_fs, *path)) {
        if (std::optional<fs::path> note = wendle_core::vault::folder_note_in(*m_fs, *path))
            open_looking(*note, false);
        refresh_favourites();
    } else if (wendle_core::vault::is_note(*path)) {
        open_looking(*path, false);
    } else {
        open_file(*path);
    }
}

/// A drop onto the favourites section or one of its rows.
void WendleApp::favourites_drop(wendle_ui::sidebar::action::ItemDropped const& drop)
{
    if (!m_vault_path)
        return;
    fs::path const& root = *m_vault_path;
    std::optional<std::size_t> const target = drop.item ? favourite_row(root, *drop.item) : std::nullopt;
    // Before and into both put the item where the target row is.
    auto new_index = [&](std::size_t from, std::size_t count) {
        std::size_t to = *target + (drop.place == SidebarPlace::After ? 1 : 0);
        if (from < to)
            --to;
        return std::min(to, count - 1);
    };
    std::optional<fs::path> dragged;
    if (auto const* item = drop.dragged.as_item()) {
        if (std::optional<std::size_t> const from = favourite_row(root, item->item)) {
            if (!target)
                return;
            if (m_vault.favourites.move_to(*from, new_index(*from, m_vault.favourites.entries().size())))
                FavouritesSteps::store_favourites(*this);
            return;
        }
        dragged = favourite_at(item->item);
    } else if (auto const* path = drop.dragged.as_path()) {
        dragged = path->path;
    }
    if (!dragged)
        return;
    std::vector<fs::path> const paths = m_vault.favourites.absolute(root);
    wendle_core::vault::PathEqual const same;
    auto const found
        = std::ranges::find_if(paths, [&](fs::path const& p) { return p == *dragged || same(p, *dragged); });
    bool added = false;
    std::size_t from = static_cast<std::size_t>(found - paths.begin());
    if (found == paths.end()) {
        if (!m_vault.favourites.set(root, *dragged, favourites::Favourite::On))
            return;
        added = true;
        from = m_vault.favourites.entries().size() - 1;
    }
    std::size_t const count = m_vault.favourites.entries().size();
    std::size_t const to = target ? new_index(from, count) : count - 1;
    bool const moved = m_vault.favourites.move_to(from, to);
    if (added || moved)
        FavouritesSteps::store_favourites(*this);
}

/// The palette over the favourites, to go to one.
void WendleApp::open_favourites_picker(double now)
{
    if (!m_vault_path || m_vault.favourites.entries().empty()) {
        cant("Nothing in your favourites yet", now);
        return;
    }
    fs::path const& root = *m_vault_path;
    std::vector<wendle_ui::palette::Choice> choices;
    for (std::string const& entry : m_vault.favourites.entries()) {
        fs::path const path = root / fs::path(entry);
        std::size_t const slash = entry.rfind('/');
        wendle_ui::palette::Choice choice;
        choice.value = entry;
        choice.label = shown_name(path);
        choice.detail = slash == std::string::npos ? std::string() : entry.substr(0, slash);
        choices.push_back(std::move(choice));
    }
    open_picker(
        "favourite", "Favourites", "Go to a favourite\u2026", wendle_ui::icons::Icon::StarOn, std::move(choices));
}

/// Shows hidden items, faded, or puts them out of sight again.
void WendleApp::toggle_hidden(double now)
{
    bool const was = m_settings.show_hidden;
    m_settings.show_hidden = !was;
    save_settings();
    // The favourites' open folders list their hidden children or leave them out.
    refresh_favourites();
    flash(was ? "Hidden items are out of sight again" : "Hidden items are shown, faded", now);
}

} // namespace wendle_app::app
