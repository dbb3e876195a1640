// Following a clicked link: out of the application for web and mail
// addresses, a question first for other schemes and for files that would run
// a program, the caret to a heading, a board's card into view, a vault file
// into a tab by its kind, or a missing note, board or drawing made. Nothing
// that runs or leaves for another program goes without the user's "Open".

#include <fmt/format.h>

#include <algorithm>

#include "wendle_app/app.hpp"
#include "wendle_app/app/follow_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // The part after the first "#", up to the "|" of a label, trimmed.
    std::string_view place_part(std::string_view link)
    {
        std::size_t const hash = link.find('#');
        if (hash == std::string_view::npos)
            return {};
        std::string_view rest = link.substr(hash + 1);
        rest = rest.substr(0, rest.find('|'));
        return wendle_shared::utf8::trim(rest);
    }

    std::optional<std::string> link_heading(std::string_view link)
    {
        std::string_view const place = place_part(link);
        if (place.empty() || place.starts_with('^'))
            return std::nullopt;
        // Only the escaped space is decoded: a heading may hold "%" itself.
        std::string heading;
        for (std::size_t at = 0; at < place.size();) {
            if (place.substr(at).starts_with("%20")) {
                heading += ' ';
                at += 3;
            } else {
                heading += place[at++];
            }
        }
        return heading;
    }

    std::optional<std::string> link_card(std::string_view link)
    {
        std::string_view const place = place_part(link);
        if (place.size() < 2 || !place.starts_with('^'))
            return std::nullopt;
        return std::string(place.substr(1));
    }

} // namespace

/// Follows a link the user clicked: kind 0 an address (a markdown
/// link's destination, a link card's), kind 1 a vault link as written
/// between a wiki link's brackets ("#" and a heading or "#^" and a card
/// alone: a place in the note in front) (app/follow.cpp).
void WendleApp::follow_link(std::pair<std::uint8_t, std::string> const& link, double now)
{
    auto const& [kind, text] = link;
    if (kind == 0) {
        FollowSteps::follow_address(*this, text);
        return;
    }
    if (!m_vault_path)
        return;
    std::optional<std::string> const heading = link_heading(text);
    std::string_view const target = wendle_core::vault::link_target(text);
    if (target.empty()) {
        // A place in the note in front; a block reference alone goes nowhere.
        if (heading && front_tab())
            go_to_heading(*m_tabs.active, *heading, now);
        return;
    }
    Tab const* tab = front_tab();
    fs::path from = tab ? tab->path.parent_path() : *m_vault_path;
    if (from.empty() || from == from.root_path())
        from = m_vault.resolver.root();
    if (fs::path const* found = m_vault.resolver.resolve_in(from, text)) {
        FollowSteps::follow_to_file(*this, fs::path(*found), text, heading, now);
        return;
    }
    FollowSteps::make_missing(*this, target, now);
}

void FollowSteps::follow_address(WendleApp& app, std::string const& text)
{
    std::size_t const colon = text.find(':');
    if (colon != std::string::npos) {
        std::string scheme = text.substr(0, colon);
        std::ranges::transform(scheme, scheme.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        if (scheme == "mailto" || scheme == "https" || scheme == "http") {
            if (app.m_stand_ins.open_url)
                (void)app.m_stand_ins.open_url(text);
            else
                open_url(text);
            return;
        }
    }
    // Any other scheme hands the text to whatever program claims it.
    if (is_url(text))
        app.set_pending(pending::OpenOutside { text, false });
}

void FollowSteps::follow_to_file(
    WendleApp& app, fs::path const& file, std::string_view link, std::optional<std::string> const& heading, double now)
{
    if (wendle_core::vault::is_board(file)) {
        app.open_looking(file, true);
        std::optional<std::string> const card = link_card(link);
        if (!card)
            return;
        wendle_core::vault::PathEqual const same;
        auto const board = std::ranges::find_if(
            app.m_tabs.boards, [&](BoardTab const& tab) { return tab.path == file || same(tab.path, file); });
        if (board == app.m_tabs.boards.end() || !board->view)
            return;
        if (!board->view->show_node(*card))
            app.flash(
                fmt::format("There's no card \u201c{}\u201d on \u201c{}\u201d", *card, file.stem().string()), now);
        return;
    }
    if (wendle_core::vault::is_drawing(file)) {
        app.open_looking(file, true);
        return;
    }
    if (std::optional<Opener> const opener = app.opener_for(file)) {
        app.open_in(file, *opener);
        return;
    }
    bool const note = wendle_core::vault::is_note(file);
    if (!note && runs_code(file)) {
        app.set_pending(pending::OpenOutside { file.string(), true });
        return;
    }
    if (note) {
        app.open_looking(file, false);
        if (heading && app.front_tab())
            app.go_to_heading(*app.m_tabs.active, *heading, now);
        return;
    }
    if (app.m_stand_ins.open_url)
        (void)app.m_stand_ins.open_url(file_uri(file));
    else
        open_path(file);
}

void FollowSteps::make_missing(WendleApp& app, std::string_view target, double now)
{
    // Cleaned part by part and always joined to the vault's folder, so
    // neither ".." nor a leading "/" can place it outside.
    std::string name = sanitized_link_path(target);
    // A part cleaned away at the end ("sub/", "a/..") leaves no name of its
    // own: the last part left names the note.
    while (name.ends_with('/'))
        name.pop_back();
    if (name.empty())
        return;
    fs::path const place = *app.m_vault_path / fs::path(name);
    if (wendle_core::vault::is_board(fs::path(name))) {
        app.make_board(place);
        return;
    }
    if (wendle_core::vault::is_drawing(fs::path(name))) {
        app.make_drawing(place);
        return;
    }
    std::optional<wendle_core::markdown::MediaKind> const media = wendle_core::markdown::media_kind(name);
    bool const sound_or_film = media
        && (*media == wendle_core::markdown::MediaKind::Audio || *media == wendle_core::markdown::MediaKind::Video);
    if (wendle_core::markdown::is_image_path(name) || wendle_core::markdown::is_pdf_path(name) || sound_or_film) {
        app.flash(fmt::format("There's no {} in this vault", name), now);
        return;
    }
    if (!wendle_core::vault::is_note(fs::path(name)))
        name += ".md";
    app.create_and_open(*app.m_vault_path / fs::path(name), false);
}

} // namespace wendle_app::app
