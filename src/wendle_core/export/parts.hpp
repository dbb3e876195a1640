#pragma once

// What the web-page export needs from the application: rendered math and
// diagrams, and the data of embedded files. Every answer is optional; the
// export falls back to text for whatever is declined.

#include <optional>
#include <string>
#include <string_view>

namespace wendle_core::export_ {

enum class MathLayout : bool {
    Inline,
    Display,
};

class Parts {
public:
    virtual ~Parts() = default;

    /// An SVG element drawing the TeX formula (without its dollar signs).
    /// Inserted into the page as it is, so it must be markup the caller trusts.
    virtual std::optional<std::string> math(std::string_view tex, MathLayout layout) = 0;
    /// An SVG element drawing a fenced block of the language; none when no
    /// renderer draws it. Inserted as it is.
    virtual std::optional<std::string> picture(std::string_view language, std::string_view text) = 0;
    /// An address for an `img` element's source, from the destination as
    /// written ("#…" part included).
    virtual std::optional<std::string> image(std::string_view destination) = 0;
    /// An address for an `audio` or `video` element's source.
    virtual std::optional<std::string> media(std::string_view destination) = 0;
};

} // namespace wendle_core::export_
