#pragma once

// Typst blocks: typeset by the Typst compiler in a Node helper, to the
// note's width, with the user's text and code fonts and the theme's colours.
// The block is one file in memory behind a fixed page set-up; it can read no
// other file, and the fonts every compilation uses are kept process-wide,
// replaced when the user picks others.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"

namespace wendle_ui::typeset {

/// One face of a font file: its index in the file and its family name.
struct Face {
    fonts::Bytes file;
    std::uint32_t index = 0;
    std::string family;
};

/// What every compilation shares: the font files the compiler loads, every
/// readable face of them in order, and the families of the picked fonts.
/// The compiler itself (its library and font book) lives in the helper,
/// keyed by `generation`; its own bundled faces (New Computer Modern Math
/// among them) come before these.
struct Shared {
    std::vector<fonts::Bytes> files;
    std::vector<Face> fonts;
    std::optional<std::string> text_family;
    std::optional<std::string> code_family;
    /// Unique to this set of fonts for the life of the process.
    std::uint64_t generation = 0;

    static std::shared_ptr<Shared const> of(fonts::TextFonts const& fonts);
};

/// The faces of one font file that can be read: every face of a collection
/// ("ttcf", its count the big-endian u32 at byte 8), else the one face.
std::vector<Face> faces_of(fonts::Bytes const& file);

/// Raised each time the fonts are replaced: the renderer's revision.
inline std::atomic<std::uint64_t> FONTS_CHANGED { 0 };

/// Replaces the fonts of every later compilation with those of `fonts` (what
/// `fonts::text_fonts_for` gives for the user's picks). UI thread; a
/// compilation running keeps the fonts it started with.
void use_fonts(fonts::TextFonts const& fonts);

/// The fonts in use: made from the system's fonts when nobody set any.
std::shared_ptr<Shared const> shared();

/// The page set-up text put in front of a block: page width (`width` points
/// × 0.75, else 540 pt), text font, size and colour, heading colour and the
/// math font, and the code font when one is known.
std::string setup(Shared const& shared, std::optional<float> width, diagrams::DiagramColors const& colors);

/// One diagnostic of a compilation: its message and, when its span lies in
/// the block's file, the 0-based line of the span's start in that file.
struct Diagnostic {
    std::string message;
    std::optional<std::size_t> line;
};

/// The failure text of a compilation that gave `diagnostics`, for a block
/// whose file starts with `setup`: lines are counted from the user's first.
std::string failure(std::span<Diagnostic const> diagnostics, std::string_view setup);

inline constexpr char const* NOTHING = "Nothing to typeset yet";
inline constexpr char const* CANNOT = "Can't typeset this";

/// The longest block source handed to the compiler.
inline constexpr std::size_t MAX_SOURCE_BYTES = 1 << 20;

class Typst final : public diagrams::BlockRenderer {
public:
    std::string_view id() const override { return "typst"; }
    bool draws(std::string_view lang) const override;
    diagrams::Rendered render(std::string_view source, diagrams::RenderArgs const& args) const override;
    bool fills_width() const override { return true; }
    std::uint64_t revision() const override { return FONTS_CHANGED.load(); }
};

/// The longest a compilation may take before the helper is killed and
/// started again: ten seconds unless a test wants less.
void set_helper_timeout(std::chrono::milliseconds timeout);
/// The running helper's pid, or 0.
int helper_pid();

} // namespace wendle_ui::typeset
