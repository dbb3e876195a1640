#include "wendle_ui/images.hpp"

#include <cmath>

#include "gui/context.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_ui::images {

Images::Images(gui::context::Context&) { }

void Images::clear()
{
    m_shown.clear();
    m_looks.clear();
    m_files.clear();
    m_palettes.clear();
    m_pages.clear();
    m_sizes.clear();
    ++m_generation;
}

void Images::set_vault(std::shared_ptr<wendle_fs::Fs> fs)
{
    m_vault = std::move(fs);
}

void Images::know_sizes(std::vector<std::pair<std::string, gui::Vec2>> sizes)
{
    for (auto& [path, size] : sizes)
        m_sizes.insert_or_assign(std::move(path), size);
    ++m_generation;
}

std::vector<std::pair<std::string, gui::Vec2>> Images::sizes() const
{
    return { m_sizes.begin(), m_sizes.end() };
}

void Images::rescanned()
{
    m_files.clear();
}

void Images::forget(std::filesystem::path const& file)
{
    std::filesystem::path const wanted = file.lexically_normal();
    for (auto const& [reference, path] : m_files) {
        if (path.lexically_normal() != wanted)
            continue;
        if (auto shown = m_shown.find(reference); shown != m_shown.end())
            m_shown.erase(shown);
        if (auto look = m_looks.find(reference); look != m_looks.end())
            m_looks.erase(look);
        std::erase_if(m_pages, [&](auto const& page) { return page.first.first == reference; });
    }
    ++m_generation;
}

Shown Images::get_with(std::string_view reference, Folder const& base, Folder const& root, bool hovered)
{
    if (!m_asked.contains(reference))
        m_asked.emplace(reference);
    if (hovered)
        hovering(reference, base, root);
    if (auto it = m_shown.find(reference); it != m_shown.end())
        return it->second;
    // A synced vault knows of pictures the server holds and the mirror
    // doesn't yet: a placeholder of their size until they land.
    if (wendle_fs::Synced* synced = m_vault ? m_vault->as_synced() : nullptr) {
        if (auto size = synced->coming(wendle_core::markdown::links::percent_decode(reference)))
            return shown::Coming { gui::Vec2(size->first, size->second) };
    }
    return shown::Failed { "Pictures in notes aren't available yet" };
}

std::optional<KnownLook> Images::known_look(std::string_view reference, Folder const&, Folder const&) const
{
    if (auto it = m_looks.find(reference); it != m_looks.end())
        return it->second;
    return std::nullopt;
}

std::optional<Palette> Images::palette(std::string_view reference) const
{
    if (auto it = m_palettes.find(reference); it != m_palettes.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::filesystem::path> Images::find(std::string_view reference, Folder const&, Folder const&) const
{
    if (auto it = m_files.find(reference); it != m_files.end())
        return it->second;
    return std::nullopt;
}

void Images::hovering(std::string_view reference, Folder const&, Folder const&)
{
    m_hovered.emplace_back(reference);
}

pdf::PageShown Images::pdf_page(std::string_view reference, std::size_t page, float width, Folder const&, Folder const&)
{
    m_pages_asked.emplace_back(std::string(reference), page, width);
    if (auto it = m_pages.find({ std::string(reference), page }); it != m_pages.end())
        return it->second;
    return pdf::page_shown::Failed { "PDF pages in notes aren't available yet" };
}

void Images::script(std::string reference, Shown shown)
{
    m_shown.insert_or_assign(std::move(reference), std::move(shown));
    ++m_generation;
}

void Images::script_look(std::string reference, KnownLook look)
{
    m_looks.insert_or_assign(std::move(reference), look);
    ++m_generation;
}

void Images::script_file(std::string reference, std::filesystem::path file)
{
    m_files.insert_or_assign(std::move(reference), std::move(file));
}

void Images::script_palette(std::string reference, Palette palette)
{
    m_palettes.insert_or_assign(std::move(reference), std::move(palette));
    ++m_generation;
}

void Images::script_page(std::string reference, std::size_t page, pdf::PageShown shown)
{
    m_pages.insert_or_assign({ std::move(reference), page }, std::move(shown));
}

void schedule_frame(gui::context::Context& ctx, std::optional<double> delay)
{
    if (!delay || !std::isfinite(*delay))
        return;
    constexpr double GRID = 0.05;
    double const now = ctx.input().time;
    double const d = std::max(*delay, GRID);
    // The small subtraction keeps a sum that lands on a grid point, up to
    // floating-point error, on that point rather than the next one.
    double const target = std::ceil((now + d) / GRID - 0.000001) * GRID;
    ctx.request_repaint_after(target - now);
}

} // namespace wendle_ui::images
