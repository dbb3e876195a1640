/*
 * Works out how a vault is named, placed and coloured, and draws the list from which the user
 * changes vault. A chosen row queues an action and asks the caller to close the popover; nothing
 * here switches vaults itself. A row takes its title, tile letter and tile colour from one name,
 * and the open vault's second line adds its sync state or a note count. A path's form alone
 * decides whether it counts as remote, while sync state and signing out depend on the filesystem
 * in the context.
 */
#include "wendle_ui/sidebar/switcher.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/reveal_label.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using gui::Rect;
using wendle_core::vault::Node;

namespace {

    constexpr std::string_view DOT = "  \u00b7  ";

    // A trailing separator names the folder before it, as "/a/b/" names b.
    fs::path last_part(fs::path const& path)
    {
        if (path.has_filename())
            return path.filename();
        if (path.has_relative_path())
            return path.parent_path().filename();
        return {};
    }

    // Needed before taking a parent: the parent of "/a/b/" is "/a/b", so without this step a
    // vault's place would be the vault itself. A bare root is returned as it is.
    fs::path without_trailing(fs::path const& path)
    {
        if (!path.has_filename() && path.has_relative_path())
            return path.parent_path();
        return path;
    }

    bool is_remote_name(std::string_view name)
    {
        std::size_t const dot = name.rfind('.');
        // A name that is nothing but a dot and the extension is not remote, which keeps vault_name
        // from cutting a title down to nothing.
        return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == REMOTE_VAULT_EXTENSION;
    }

    bool is_remote(fs::path const& path)
    {
        return is_remote_name(last_part(path).native());
    }

    // "host_8443" reads "host:8443"; other names stay as they are.
    std::string server_of(std::string name)
    {
        // The last underscore is the one that counts, so "my_host_80" becomes "my_host:80", while
        // "my_host" and "host_" are returned unchanged.
        std::size_t const under = name.rfind('_');
        if (under == std::string::npos || under + 1 == name.size())
            return name;
        bool const digits = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(under) + 1, name.end(),
            [](char c) { return c >= '0' && c <= '9'; });
        if (digits)
            name[under] = ':';
        return name;
    }

    // The non-empty parts of a path, so "/home/a/" and "/home/a" agree.
    std::vector<fs::path> parts(fs::path const& path)
    {
        std::vector<fs::path> out;
        for (fs::path const& part : path) {
            if (!part.empty())
                out.push_back(part);
        }
        return out;
    }

    // Whole components are compared, so with HOME at /home/a the folder /home/a/x gives "~/x", but
    // /home/ab/x gives nothing. The home folder itself gives "~/". An unset or empty HOME counts
    // as no match, and vault_place then shows the full path.
    std::optional<std::string> under_home(fs::path const& folder)
    {
        char const* home = std::getenv("HOME");
        if (!home || !*home)
            return std::nullopt;
        std::vector<fs::path> const base = parts(home);
        std::vector<fs::path> const all = parts(folder);
        if (all.size() < base.size() || !std::equal(base.begin(), base.end(), all.begin()))
            return std::nullopt;
        fs::path rest;
        for (std::size_t i = base.size(); i < all.size(); ++i)
            rest /= all[i];
        return "~/" + wendle_fs::text::lossy(rest);
    }

    std::size_t notes_below(std::span<Node const> nodes)
    {
        std::size_t count = 0;
        for (Node const& node : nodes) {
            // Having a child list is what marks a folder, even an empty one; a folder adds only
            // what lies in it, never itself.
            if (node.children)
                count += notes_below(*node.children);
            else if (wendle_core::vault::is_note(node.path))
                ++count;
        }
        return count;
    }

    bool is_letter_or_number(utf8proc_int32_t c)
    {
        switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
        }
    }

    // Null without an open vault, without a filesystem, or when the filesystem is not a synced
    // one; callers use it as the test for a server vault.
    wendle_fs::Synced* synced(SidebarContext const& context)
    {
        return context.vault && context.fs ? context.fs->as_synced() : nullptr;
    }

    // A list row of the popover (the toolkit rings it while the keyboard is on it).
    gui::Response action_row(gui::ui::Ui& ui, widgets::Kit const& kit, icons::Icon icon, std::string_view label)
    {
        widgets::Row row(kit, label);
        row.lead = widgets::Lead::of(icon);
        return row.show_with_trailing(ui).response;
    }

    // Down and Up move the keyboard from row to row of the popover, as in a
    // dropdown: from none to the first (or the last), and no further than
    // either end.
    void arrows(gui::Context& ctx, std::vector<gui::Id> const& rows)
    {
        if (rows.empty())
            return;
        bool const down = gui::consume_key(ctx, {}, gui::Key::ArrowDown);
        bool const up = !down && gui::consume_key(ctx, {}, gui::Key::ArrowUp);
        if (!down && !up)
            return;
        std::optional<gui::Id> const focused = gui::focused_id(ctx);
        auto const at = focused ? std::ranges::find(rows, *focused) : rows.end();
        std::size_t next = down ? 0 : rows.size() - 1;
        if (at != rows.end()) {
            auto const i = static_cast<std::size_t>(at - rows.begin());
            // With three rows, Down from index 2 gives min(3, 2) = 2. Up from 0 has to be caught
            // separately, since i is unsigned and i - 1 would wrap.
            next = down ? std::min(i + 1, rows.size() - 1) : (i > 0 ? i - 1 : 0);
        }
        gui::request_focus(ctx, rows[next]);
    }

} // namespace

bool focus_shown(gui::Context& ctx, gui::Response const& response)
{
    return response.has_focus && gui::state(ctx).focus_visible();
}

std::string vault_name(fs::path const& path)
{
    fs::path const last = last_part(path);
    if (last.empty() || last == "." || last == "..")
        return wendle_fs::text::lossy(path);
    std::string name = wendle_fs::text::lossy(last);
    if (is_remote_name(name))
        name.resize(name.rfind('.'));
    return name;
}

std::string vault_place(fs::path const& path)
{
    fs::path const vault = without_trailing(path);
    if (is_remote(vault)) {
        // A remote vault lies two levels below a folder named for its server: from
        // /r/host_8443/x/vault the two parents lead to host_8443, shown as "host:8443". A path too
        // shallow to have that folder gives an empty place.
        fs::path const host = vault.parent_path().parent_path();
        if (!host.has_filename())
            return {};
        return server_of(wendle_fs::text::lossy(host.filename()));
    }
    if (!vault.has_relative_path())
        return {};
    fs::path const folder = vault.parent_path();
    if (std::optional<std::string> home = under_home(folder))
        return *home;
    return wendle_fs::text::lossy(folder);
}

// The last branch takes whatever alternative is not named before it, so a state added to the
// variant needs its own branch ahead of that one, or it would be reported as deleted. `kept`
// matters for the offline text alone: 1 gives "1 page kept", 0 gives "0 pages kept".
std::string sync_words(wendle_fs::SyncState const& state, std::size_t kept)
{
    namespace s = wendle_fs::sync_state;
    return std::visit(
        [&](auto const& st) -> std::string {
            using S = std::decay_t<decltype(st)>;
            if constexpr (std::is_same_v<S, s::Connecting>)
                return "Connecting";
            else if constexpr (std::is_same_v<S, s::UpToDate>)
                return "Up to date";
            else if constexpr (std::is_same_v<S, s::Sending>)
                return "Sending " + std::to_string(st.count) + " " + std::string(st.count == 1 ? "change" : "changes");
            else if constexpr (std::is_same_v<S, s::Offline>)
                return "Offline" + std::string(DOT) + std::to_string(kept) + " "
                    + std::string(kept == 1 ? "page" : "pages") + " kept";
            else if constexpr (std::is_same_v<S, s::SignedOut>)
                return "Signed out";
            else if constexpr (std::is_same_v<S, s::Unshared>)
                return "No longer shared with you";
            else
                return "Deleted on the server";
        },
        state);
}

std::size_t note_count(std::span<Node const> roots)
{
    return notes_below(roots);
}

// A multiply-and-xor hash in 32 bits, so overflow wraps the same way everywhere and a name keeps
// its colour between runs. For "a": 5381 * 33 = 177573, xor 97 gives 177604, and 177604 % 7 = 0.
// The 7 must match the number of colours in tile_colour.
std::size_t tile_slot(std::string_view name)
{
    std::uint32_t h = 5381;
    // Without the cast to unsigned char, bytes above 127 would be negative where char is signed
    // and could give non-ASCII names another slot.
    for (char c : name)
        h = (h * 33u) ^ static_cast<unsigned char>(c);
    return h % 7u;
}

gui::Color32 tile_colour(theme::Theme const& theme, std::string_view name)
{
    if (name.empty())
        return theme.callout_failure;
    std::array<gui::Color32, 7> const colours { theme.callout_note, theme.callout_abstract, theme.callout_success,
        theme.callout_question, theme.callout_warning, theme.callout_failure, theme.callout_example };
    return colours[tile_slot(name)];
}

// Finds the first letter or number and returns it in upper case as UTF-8: "(work)" gives "W",
// "2024" gives "2". A name without one, the empty name included, gives "V".
std::string tile_letter(std::string_view name)
{
    auto const* at = reinterpret_cast<utf8proc_uint8_t const*>(name.data());
    auto left = static_cast<utf8proc_ssize_t>(name.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t const used = utf8proc_iterate(at, left, &c);
        // Zero or less means no character could be decoded here; advancing by `used` would then
        // move backwards or loop forever.
        if (used <= 0) {
            // A stray byte: step over it.
            ++at;
            --left;
            continue;
        }
        at += used;
        left -= used;
        if (!is_letter_or_number(c))
            continue;
        std::array<utf8proc_uint8_t, 4> out {};
        utf8proc_ssize_t const n = utf8proc_encode_char(utf8proc_toupper(c), out.data());
        return std::string(reinterpret_cast<char const*>(out.data()), static_cast<std::size_t>(n));
    }
    return "V";
}

std::vector<fs::path> recent_shown(std::span<fs::path const> recent, std::optional<fs::path> const& open)
{
    std::vector<fs::path> shown;
    // Split once ahead of the loop. Comparing parts means a trailing separator on one of the two
    // paths does not hide that they are the same folder.
    std::optional<std::vector<fs::path>> const open_parts = open ? std::optional(parts(*open)) : std::nullopt;
    for (fs::path const& path : recent) {
        if (open_parts && parts(path) == *open_parts)
            continue;
        if (wendle_fs::vault_at(path))
            shown.push_back(path);
    }
    return shown;
}

std::string current_detail(SidebarContext const& context)
{
    if (!context.vault)
        return {};
    std::string detail = vault_place(*context.vault);
    detail += DOT;
    if (wendle_fs::Synced* sync = synced(context)) {
        detail += sync_words(sync->state(), sync->kept());
        return detail;
    }
    // Walks the whole tree on each call, so drawing the open vault's row costs a full count every
    // time.
    std::size_t const notes = note_count(context.roots);
    detail += std::to_string(notes) + " " + std::string(notes == 1 ? "note" : "notes");
    return detail;
}

gui::Response vault_row(
    gui::ui::Ui& ui, SidebarContext const& context, fs::path const& path, std::string_view detail, bool is_current)
{
    theme::Theme const& t = context.theme;
    widgets::Kit const kit { t, context.fonts };
    std::string const name = vault_name(path);
    Rect const rect = ui.allocate_space({ ui.available_width(), VAULT_ROW_HEIGHT });
    // The id comes from the path, so a path may be drawn only once in a frame; the open vault must
    // therefore not stand in the recent list as well.
    gui::Id const id = gui::id::child(gui::id::make("vault-row"), path.native());
    gui::Response r = ui.interact(rect, id, is_current ? gui::Sense::hover() : gui::Sense::click_only());
    widgets::describe(r, gui::accessibility::Role::Button, is_current ? std::optional(true) : std::nullopt, name);
    if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), r.id))
        node->description = std::string(detail);

    bool const keyed = !is_current && focus_shown(ui.ctx(), r);
    bool const lit = !is_current && (r.hovered || keyed);
    gui::Painter p = ui.painter();
    if (is_current)
        p.rect_filled(rect, gui::CornerRadius::same(9), t.accent_soft);
    else if (lit)
        p.rect_filled(rect, gui::CornerRadius::same(9), t.hover);

    // Hashed from the shown name, not the path: two vaults of the same name in different folders
    // share both letter and colour.
    gui::Color32 const colour = tile_colour(t, name);
    Rect const tile = Rect::from_center_size({ rect.min.x + 23.0f, rect.center().y }, { 30.0f, 30.0f });
    if (is_remote(path)) {
        kit.icon_tile(ui, tile, icons::Icon::Cloud, colour);
    } else {
        p.rect(tile, gui::CornerRadius::same(9), theme::scaled(colour, 0.18f), { 1.0f, theme::scaled(colour, 0.45f) });
        GalleyRef const letter
            = styled_label(ui, context.fonts, tile_letter(name), 14.0f, 700.0f, 30.0f, colour, false);
        p.galley(tile.center() - letter->size() * 0.5f, letter, colour);
    }

    // The tile spans 8 to 38 from the row's left edge, so the text starts at 49; a row 300 wide
    // leaves it 300 - 12 - 49 = 239. The floor of 40 keeps the width positive in a very narrow
    // row.
    float const x = tile.max.x + 11.0f;
    float const width = std::max(rect.max.x - 12.0f - x, 40.0f);
    GalleyRef const top = styled_label(ui, context.fonts, name, 13.5f, 600.0f, width, t.heading, false);
    GalleyRef const under = styled_label(ui, context.fonts, detail, 11.5f, 450.0f, width, t.text_faint, false);
    float const y = rect.center().y - (top->size().y + 2.0f + under->size().y) / 2.0f;
    p.galley({ x, y }, top, t.heading);
    p.galley({ x, y + top->size().y + 2.0f }, under, t.text_faint);
    if (!is_current && r.hovered)
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    if (keyed)
        p.rect_stroke(rect, gui::CornerRadius::same(9), { 1.5f, t.accent });
    return r;
}

void vault_popover(
    gui::ui::Ui& ui, SidebarContext const& context, std::span<fs::path const> recent, Actions& actions, bool& close)
{
    widgets::Kit const kit { context.theme, context.fonts };
    // Sets `close` but never clears it, so the caller must have it false before the call. Drawing
    // goes on after a choice, and the remaining rows still appear this frame.
    auto choose = [&](Action action) {
        actions.push_back(std::move(action));
        close = true;
    };
    std::vector<gui::Id> rows;
    // Wraps every selectable row, because it also records the row's id in drawing order, the order
    // arrows() steps through. Rows the keyboard cannot take are left out.
    auto clicked = [&](gui::Response const& r) {
        if (r.sense.focusable && r.enabled)
            rows.push_back(r.id);
        return r.clicked();
    };
    auto listed = [&](icons::Icon icon, std::string_view label) { return clicked(action_row(ui, kit, icon, label)); };
    if (context.vault)
        (void)vault_row(ui, context, *context.vault, current_detail(context), true);
    if (!recent.empty()) {
        kit.caption_inset(ui, "RECENT", 10.0f);
        for (fs::path const& path : recent) {
            if (clicked(vault_row(ui, context, path, vault_place(path), false)))
                choose(action::SwitchVault { path });
        }
    }
    kit.rule(ui, 6.0f);
    kit.caption_inset(ui, "OPEN", 10.0f);
    if (listed(icons::Icon::FolderOpen, "Folder of notes\u2026"))
        choose(action::ChangeVault {});
    if (listed(icons::Icon::Lock, "Encrypted vault\u2026"))
        choose(action::OpenEncryptedVault {});
    if (listed(icons::Icon::Cloud, "On a server\u2026"))
        choose(action::ConnectServer {});
    kit.rule(ui, 6.0f);
    if (listed(icons::Icon::Vault, "New vault\u2026"))
        choose(action::NewVault {});
    wendle_fs::Synced* const sync = synced(context);
    // listed() draws as well as tests, so the null check must come first: it keeps the row off the
    // screen and stops sync->server() from being called on null.
    if (sync && listed(icons::Icon::Cloud, "Sign out of " + sync->server()))
        choose(action::SignOut {});
    bool const on_disk = context.vault && context.fs && context.fs->shared() && !sync;
    if (on_disk && listed(icons::Icon::Reveal, REVEAL_LABEL))
        choose(action::RevealVault {});
    // Runs after the last row, since the list must be complete before the keyboard's place in it
    // is looked up.
    arrows(ui.ctx(), rows);
}

} // namespace wendle_ui::sidebar
