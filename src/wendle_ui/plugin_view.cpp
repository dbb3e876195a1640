#include "wendle_ui/plugin_view.hpp"

#include <algorithm>
#include <cctype>

#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::plugin_view {

void ViewHub::show_built(gui::ui::Ui&, widgets::Kit const&, std::string const&) { }

theme::SharedLineSpans ViewHub::code_of(std::uint64_t request) const
{
    auto found = m_code.results.find(request);
    return found == m_code.results.end() ? nullptr : found->second;
}

void ViewHub::put_code(std::uint64_t request, theme::SharedLineSpans lines)
{
    m_code.results.insert_or_assign(request, std::move(lines));
}

void ViewHub::wait_code(std::uint64_t request, std::uint64_t key)
{
    if (m_code.pending.size() >= PENDING_CODE_MAX)
        m_code.pending.pop_front();
    m_code.pending.emplace_back(request, key);
}

void ViewHub::code_generation(std::uint64_t generation)
{
    if (generation == m_code.generation)
        return;
    m_code.generation = generation;
    m_code.results.clear();
    m_code.pending.clear();
}

bool CardHook::takes(std::string_view kind) const
{
    return std::ranges::find(kinds, kind) != kinds.end();
}

std::string CardHook::view_key(std::filesystem::path const& path) const
{
    // Plugin ids and hook names hold no "/" or ":", and the path comes last,
    // so no two hooks or entries share a key.
    std::string key = plugin;
    key += '/';
    key += name;
    key += ':';
    key += path.generic_string();
    return key;
}

namespace {

    namespace node = wendle_plugin::view::node;
    using wendle_plugin::view::Node;

    /// As deep as a view tree may go; anything below is not drawn.
    constexpr int DEEPEST = 16;
    /// Between the parts of a card's column.
    constexpr float CARD_GAP = 6.0f;

    void text_block(gui::ui::Ui& ui, GalleyRef const& text, gui::Color32 color)
    {
        gui::Rect at = ui.allocate_space({ ui.available_width(), text->size().y });
        ui.painter().galley(at.min, text, color);
    }

    void draw(gui::ui::Ui& ui, widgets::Kit const& kit, Node const& n, int depth);

    struct Drawer {
        gui::ui::Ui& ui;
        widgets::Kit const& kit;
        int depth;

        void operator()(node::Column const& column) const
        {
            for (std::size_t i = 0; i < column.items.size(); ++i) {
                if (i > 0)
                    ui.add_space(CARD_GAP);
                draw(ui, kit, column.items[i], depth + 1);
            }
        }
        void operator()(node::Caption const& caption) const
        {
            std::string upper = caption.text;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            gui::Color32 ink = kit.theme.text_faint;
            text_block(ui, styled_label(ui, kit.fonts, upper, 11.0f, 600.0f, ui.available_width(), ink, false), ink);
        }
        void operator()(node::Note const& note) const
        {
            gui::Color32 ink = kit.theme.text;
            if (note.color)
                ink = theme::note_color(*note.color).value_or(ink);
            text_block(ui, styled_paragraph(ui, kit.fonts, note.text, 12.5f, 400.0f, ui.available_width(), ink), ink);
        }
        void operator()(node::Divider const&) const { kit.divider(ui); }
        void operator()(node::Error const& error) const
        {
            gui::Color32 ink = kit.theme.danger;
            text_block(ui, styled_paragraph(ui, kit.fonts, error.text, 12.5f, 450.0f, ui.available_width(), ink), ink);
        }
        // A card draws only the simple kinds; the others wait for the full
        // view renderer and are passed over here.
        template<typename Other> void operator()(Other const&) const { }
    };

    void draw(gui::ui::Ui& ui, widgets::Kit const& kit, Node const& n, int depth)
    {
        if (depth > DEEPEST)
            return;
        std::visit(Drawer { ui, kit, depth }, n.kind);
    }

} // namespace

void draw_card(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, wendle_plugin::view::Node const& node)
{
    gui::ui::Ui area = ui.child(ui.max_rect(), gui::ui::Direction::TopDown);
    // Nothing on a card answers the pointer yet, so its parts need no ids of
    // their own; `plugin` will name them once they do.
    (void)plugin;
    draw(area, kit, node, 0);
    ui.advance_cursor_after_rect(area.min_rect());
}

} // namespace wendle_ui::plugin_view
