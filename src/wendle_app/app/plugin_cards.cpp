/*
 * Lets plugins supply kinds of board cards: builds such a card, recognises it again by the
 * "wendle" object in its extra keys, and draws it. That object holds the kind's name under "card"
 * and its data under "data"; claiming, viewing and drawing all start from the name and look it up
 * among the registered kinds. Kinds and painters sit in two vectors matched by index, so whatever
 * adds or erases in one must do the same in the other. A card whose kind has a painter is drawn by
 * it; the rest go through the hub that `draw_on` supplies.
 */
#include "wendle_app/app/plugin_cards.hpp"

#include <cmath>

#include "wendle_core/board/board.hpp"
#include "wendle_script/values.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/widgets/kit.hpp"

#include <fmt/format.h>

namespace wendle_app::app {

namespace {

    /// The kind a card's kept keys name, read in place: a board asks it of
    /// every card every frame.
    std::string const* kind_named(wendle_core::json::Value const& extra)
    {
        // Each level is checked before it is read, so extra keys of an unexpected shape give null.
        // The returned pointer looks into `extra` and lasts only while that value is unchanged.
        if (!extra.is_object())
            return nullptr;
        auto const own = extra.find("wendle");
        if (own == extra.end() || !own->is_object())
            return nullptr;
        auto const named = own->find("card");
        if (named == own->end() || !named->is_string())
            return nullptr;
        return &named->get_ref<std::string const&>();
    }

} // namespace

wendle_core::board::Node new_plugin_card(BoardCardKind const& kind, gui::Pos2 at)
{
    // A default node supplies the size wherever the kind's width or height is NaN or infinite.
    wendle_core::board::Node const fallback;
    float const width = std::isfinite(kind.width) ? kind.width : fallback.width;
    float const height = std::isfinite(kind.height) ? kind.height : fallback.height;
    // `at` is the card's centre: at (400, 300) with a size of 260 by 120, the top left corner is
    // (270, 240).
    wendle_core::board::Node card = wendle_core::board::Node::create(wendle_core::board::kind::Text { kind.text },
        std::round(at.x - width / 2.0f), std::round(at.y - height / 2.0f), width, height);
    card.extra["wendle"] = wendle_core::json::Value::object(
        { { "card", kind.name() }, { "data", wendle_script::value_json(kind.data) } });
    return card;
}

wendle_core::json::Value card_json(wendle_core::board::Node const& card)
{
    auto read = wendle_core::json::parse(card.to_json());
    if (!read)
        return nullptr;
    wendle_core::json::Value out = std::move(*read);
    // The iterator is the end one when `extra` isn't an object, so the test below skips it.
    auto const own = card.extra.is_object() ? card.extra.find("wendle") : card.extra.end();
    if (own != card.extra.end() && own->is_object() && out.is_object()) {
        if (auto const data = own->find("data"); data != own->end())
            out["data"] = *data;
    }
    return out;
}

std::uint64_t card_version(wendle_core::board::Node const& card)
{
    // Every claimed card's version is made every frame: the text is written
    // into room kept from the last card rather than a string of its own.
    thread_local std::string text;
    text.clear();
    card.append_json(text);
    return wendle_shared::hash::fnv1a_64(text);
}

void PluginCards::add(BoardCardKind kind, CardPainter paint)
{
    // Drops an entry of the same name first, while `kind` still holds its name; the new one goes
    // to the end.
    remove(kind.name());
    m_kinds.push_back(std::move(kind));
    m_painters.push_back(std::move(paint));
}

void PluginCards::remove(std::string_view name)
{
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds[i].name() == name) {
            m_kinds.erase(m_kinds.begin() + static_cast<std::ptrdiff_t>(i));
            m_painters.erase(m_painters.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void PluginCards::forget(std::string_view plugin)
{
    // Walks backwards because an erase shifts only later entries, which were already visited.
    for (std::size_t i = m_kinds.size(); i-- > 0;) {
        if (m_kinds[i].plugin == plugin) {
            m_kinds.erase(m_kinds.begin() + static_cast<std::ptrdiff_t>(i));
            m_painters.erase(m_painters.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void PluginCards::draw_on(std::shared_ptr<wendle_ui::plugin_view::HubCell> hub, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, std::string board)
{
    m_hub = std::move(hub);
    // Theme and fonts are kept as addresses, so both must outlive the draws that follow.
    m_theme = &theme;
    m_fonts = &fonts;
    m_board = std::move(board);
}

BoardCardKind const* PluginCards::find(std::string_view name) const
{
    // Splits at the first slash: "a/b/c" is plugin "a" with key "b/c".
    std::size_t const slash = name.find('/');
    if (slash == std::string_view::npos)
        return nullptr;
    return find(name.substr(0, slash), name.substr(slash + 1));
}

BoardCardKind const* PluginCards::find(std::string_view plugin, std::string_view key) const
{
    auto const it
        = std::ranges::find_if(m_kinds, [&](BoardCardKind const& k) { return k.plugin == plugin && k.key == key; });
    return it == m_kinds.end() ? nullptr : &*it;
}

std::optional<std::string> PluginCards::kind_of(wendle_core::json::Value const& extra)
{
    std::string const* named = kind_named(extra);
    return named ? std::optional(*named) : std::nullopt;
}

bool PluginCards::claims(wendle_core::board::Node const& card)
{
    if (m_kinds.empty())
        return false;
    std::string const* kind = kind_named(card.extra);
    return kind && find(*kind);
}

std::optional<PluginCards::CardView> PluginCards::view_of(wendle_core::board::Node const& card) const
{
    std::string const* kind = kind_named(card.extra);
    BoardCardKind const* found = kind ? find(*kind) : nullptr;
    if (!found)
        return std::nullopt;
    // For key "chart" and card id "7" the view's name is "board/chart/7".
    return CardView { wendle_ui::plugin_view::ViewKey(found->plugin, fmt::format("board/{}/{}", found->key, card.id),
                          std::filesystem::path(m_board)),
        card_version(card) };
}

void PluginCards::draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag)
{
    std::string const* kind = kind_named(card.extra);
    BoardCardKind const* found = kind ? find(*kind) : nullptr;
    if (!found)
        return;
    // `found` points into `m_kinds`, so its distance from the start is the painter's index.
    CardPainter const& paint = m_painters[static_cast<std::size_t>(found - m_kinds.data())];
    if (paint) {
        paint(ui, card, drag);
        return;
    }
    if (!m_hub || !m_theme || !m_fonts)
        return;
    // Holds a value here, since the same lookup succeeded above.
    std::optional<CardView> const view = view_of(card);
    wendle_ui::widgets::Kit const kit { *m_theme, *m_fonts };
    m_hub->borrow()->show(ui, kit, view->key, view->version);
}

} // namespace wendle_app::app
