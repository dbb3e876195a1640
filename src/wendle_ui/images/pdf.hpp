#pragma once

// What one page of a PDF file looks like this frame, as the picture cache
// answers it.

#include <cstddef>
#include <string>
#include <variant>

#include "gui/texture.hpp"

namespace wendle_ui::images::pdf {

namespace page_shown {
    /// The texture to paint (the page asked for, or the nearest page already
    /// rendered while it is), the document's page count and the page's height
    /// over its width.
    struct Ready {
        gui::TextureId texture;
        std::size_t pages = 0;
        float aspect = 0.0f;
        bool operator==(Ready const&) const = default;
    };
    /// The page list is known but nothing near this page is rendered yet: the
    /// caller reserves the space.
    struct Waiting {
        std::size_t pages = 0;
        float aspect = 0.0f;
        bool operator==(Waiting const&) const = default;
    };
    /// The page list has not arrived yet.
    struct Loading {
        bool operator==(Loading const&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(Failed const&) const = default;
    };
} // namespace page_shown

using PageShown = std::variant<page_shown::Ready, page_shown::Waiting, page_shown::Loading, page_shown::Failed>;

} // namespace wendle_ui::images::pdf
