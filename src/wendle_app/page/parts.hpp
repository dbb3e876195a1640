#pragma once

// What the web page of a note takes from the application: formulas and
// diagram blocks drawn as SVG, and pictures and small media put into the
// page as data addresses, so that the page stands alone. Made for one
// export and dropped after it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "wendle_core/export/parts.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_core::vault {
class Resolver;
} // namespace wendle_core::vault
namespace wendle_ui::diagrams {
class Diagrams;
} // namespace wendle_ui::diagrams

namespace wendle_app::page {

/// A picture or media file goes into the page only up to this size.
inline constexpr std::uint64_t MOST_INLINED = 26'214'400;

/// The media type a page gives a file of this name, by its extension in
/// lower case; none for a kind the page doesn't inline.
std::optional<std::string_view> picture_type(std::string_view name);
std::optional<std::string_view> media_type(std::string_view name);

/// "data:{type};base64,{bytes}".
std::string data_address(std::string_view type, std::string_view bytes);

class Parts final : public wendle_core::export_::Parts {
public:
    /// `fs` is the vault's storage, none without a vault; `note_text` gives
    /// the note's own macros, put after the application's `macros`.
    Parts(wendle_ui::diagrams::Diagrams const& diagrams, wendle_fs::Fs const* fs,
        wendle_core::vault::Resolver const& resolver, std::filesystem::path note, std::string_view note_text,
        std::string_view macros);

    std::optional<std::string> math(std::string_view tex, wendle_core::export_::MathLayout layout) override;
    std::optional<std::string> picture(std::string_view language, std::string_view text) override;
    std::optional<std::string> image(std::string_view destination) override;
    std::optional<std::string> media(std::string_view destination) override;

    std::string const& macros() const { return m_macros; }

private:
    /// The file a link target names, from the note's folder, or an
    /// absolute path taken as it is.
    std::optional<std::filesystem::path> file_of(std::string_view destination) const;
    /// The same with its media type, when `type_of` gives one.
    std::optional<std::pair<std::filesystem::path, std::string_view>> typed_file(
        std::string_view destination, std::optional<std::string_view> (*type_of)(std::string_view)) const;
    std::optional<std::string> drawn(std::string_view language, std::string_view source) const;
    /// The whole file when it holds at most `MOST_INLINED` bytes.
    std::optional<std::string> bytes_of(std::filesystem::path const& path) const;

    wendle_ui::diagrams::Diagrams const& m_diagrams;
    wendle_fs::Fs const* m_fs;
    wendle_core::vault::Resolver const& m_resolver;
    std::filesystem::path m_note;
    std::string m_macros;
};

} // namespace wendle_app::page
