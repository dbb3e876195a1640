/*
 * Turns a plugin's fenced code blocks into SVG by asking its script, and holds back that plugin's
 * other blocks while a drawing is still owed. ScriptBlock::render asks the shared Drawing first
 * and then the drawer; a reply left unanswered is kept in Drawing, which lets go of it at the next
 * check after it is answered or closed. Blocks turned away meanwhile add up to one retry, given
 * out by take_retry.
 */
#include "wendle_app/script_blocks.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "wendle_shared/ascii.hpp"

namespace wendle_app::script_blocks {

namespace {

    std::atomic<std::uint64_t> STARTS { 0 };

    // Two lower-case hex digits a channel: 255, 128, 0 gives "#ff8000".
    std::string colour_text(wendle_ui::diagrams::Rgb const& c)
    {
        return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
    }

} // namespace

// The caller holds m_mutex. A std::mutex can't be locked twice by one thread, so take_retry comes
// here and not through busy().
bool Drawing::busy_locked()
{
    if (!m_left)
        return false;
    // Answered at last, or never to be: the script is free again.
    if (m_left->waiting() == 0 && !m_left->closed())
        return true;
    m_left.reset();
    // Blocks turned away become a retry only now that the kept reply is gone; the exchange clears
    // the mark, so one wait yields one retry however many were refused.
    if (std::exchange(m_turned_away, false))
        m_retry = true;
    return false;
}

bool Drawing::busy()
{
    std::lock_guard lock(m_mutex);
    return busy_locked();
}

void Drawing::left(wendle_shared::channel::Receiver<wendle_script::Drawn> reply)
{
    std::lock_guard lock(m_mutex);
    m_left = std::move(reply);
}

void Drawing::turned_away()
{
    std::lock_guard lock(m_mutex);
    m_turned_away = true;
}

// Checks the kept reply first, so an answer that came since the last render counts even when no
// block has asked again.
bool Drawing::take_retry()
{
    std::lock_guard lock(m_mutex);
    (void)busy_locked();
    return std::exchange(m_retry, false);
}

std::uint64_t ScriptBlock::starts()
{
    return STARTS.load(std::memory_order_relaxed);
}

// fetch_add gives the count before this renderer: the first starts its revision at 0, the third at
// 2 * 2^32 = 8589934592.
ScriptBlock::ScriptBlock(std::string_view plugin, std::string_view language, wendle_script::Drawer drawer,
    std::shared_ptr<Drawing> drawing, std::chrono::steady_clock::duration wait)
    : m_id(fmt::format("{}/{}", plugin, language))
    , m_language(language)
    , m_drawer(std::move(drawer))
    , m_drawing(drawing ? std::move(drawing) : std::make_shared<Drawing>())
    , m_revision(std::make_shared<std::atomic<std::uint64_t>>(STARTS.fetch_add(1, std::memory_order_relaxed) << 32))
    , m_wait(wait)
{
}

bool ScriptBlock::draws(std::string_view lang) const
{
    return wendle_shared::ascii::equals_ignoring_case(lang, m_language);
}

wendle_plugin::store::Value ScriptBlock::context(wendle_ui::diagrams::RenderArgs const& args)
{
    using wendle_plugin::store::Value;
    wendle_ui::diagrams::DiagramColors const& c = args.colors;
    Value::Table colors {
        { "page", Value(colour_text(c.bg)) },
        { "node", Value(colour_text(c.raised)) },
        { "heading", Value(colour_text(c.heading)) },
        { "border", Value(colour_text(c.text_faint)) },
        { "line", Value(colour_text(c.text_muted)) },
        { "text", Value(colour_text(c.text)) },
        { "group", Value(colour_text(c.code_bg)) },
        { "note", Value(colour_text(c.tint)) },
        { "accent", Value(colour_text(c.accent)) },
    };
    return Value(Value::Table {
        { "dark", Value(c.dark) },
        { "scale", Value(static_cast<double>(args.scale)) },
        { "colors", Value(std::move(colors)) },
    });
}

wendle_ui::diagrams::Rendered ScriptBlock::render(
    std::string_view source, wendle_ui::diagrams::RenderArgs const& args) const
{
    // One drawing at a time per plugin: a script that left one unanswered
    // would otherwise cost the shared worker the whole wait for each block.
    if (m_drawing->busy()) {
        m_drawing->turned_away();
        return tl::unexpected(std::string("its script is still drawing another block"));
    }
    wendle_script::Drawn drawn = m_drawer.draw(m_language, source, context(args), m_wait,
        [&](wendle_shared::channel::Receiver<wendle_script::Drawn> reply) { m_drawing->left(std::move(reply)); });
    // The failure has to be returned first: std::get below throws when the variant holds anything
    // but the string.
    if (auto* failure = std::get_if<wendle_script::Failure>(&drawn))
        return tl::unexpected(std::move(failure->text));
    // The script's SVG is a plugin's outside input like any helper's: what
    // it would run, load or point at goes before the worker rasterises it.
    std::optional<std::string> safe = wendle_ui::diagrams::safe_svg(std::get<std::string>(drawn));
    if (!safe)
        return tl::unexpected(std::string(NOT_SVG));
    return std::move(*safe);
}

} // namespace wendle_app::script_blocks
