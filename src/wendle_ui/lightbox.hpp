#pragma once

// What the full-window viewer shows of a rendered block.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wendle_ui::lightbox {

/// One rendered block as the note editor rendered it (language, source,
/// layout width and scale), so that the viewer hits the same cached picture.
struct DiagramShown {
    /// The layout width the block was rendered for, in points.
    std::optional<float> width;
    std::shared_ptr<std::string const> lang;
    std::shared_ptr<std::string const> source;
    float scale = 1.0f;

    bool operator==(DiagramShown const&) const = default;
};

/// The full-window viewer of pictures: the list it steps through and the
/// one shown.
class Lightbox {
public:
    /// The viewer on one picture.
    static Lightbox of(std::filesystem::path picture)
    {
        Lightbox box;
        box.m_pictures.push_back(std::move(picture));
        return box;
    }

    std::vector<std::filesystem::path> const& pictures() const { return m_pictures; }
    std::size_t index() const { return m_index; }
    std::filesystem::path const& shown() const { return m_pictures[m_index]; }

private:
    std::vector<std::filesystem::path> m_pictures;
    std::size_t m_index = 0;
};

} // namespace wendle_ui::lightbox
