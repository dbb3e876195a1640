#pragma once
// Fonts among the system's, through fontconfig: the face of a family asked
// for by name (in fonts.hpp), and the faces sorted for a char that no loaded
// face has, so any script finds a font.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/fonts.hpp"

namespace gui::fonts {

/// A face among the system's fonts, as a font list shows it.
struct SystemFace {
    /// Its first family name; empty when it has none.
    std::string family;
    /// Every glyph as wide as the next (dual-width CJK monospace included).
    bool monospaced = false;
};

/// Every face fontconfig knows, faces alike in family names and spacing
/// given once. The first call of this or of `find_face` loads fontconfig's
/// configuration and font list; empty when fontconfig can't start.
std::vector<SystemFace> system_faces();

/// The installed faces that can draw a char, asked of fontconfig once per code
/// point block, generic family and language, and kept for the session.
class SystemFallback {
public:
    SystemFallback();
    ~SystemFallback();
    SystemFallback(SystemFallback const&) = delete;
    SystemFallback& operator=(SystemFallback const&) = delete;

    /// False for chars no font draws: controls, invisible format chars,
    /// surrogates and non-characters.
    static bool worth_asking_for(char32_t c);

    /// Calls `take` with each installed face that has `c`, best first for the
    /// generic family ("monospace" or "sans-serif") and `language` (BCP 47,
    /// may be empty), until it returns true. Calls it never when no face has
    /// `c` or fontconfig is unavailable.
    void each_face_with(
        char32_t c, bool monospace, std::string_view language, std::function<bool(FoundFace const&)> const& take);

private:
    struct Sorted;
    std::map<std::string, std::unique_ptr<Sorted>> m_by_block;
};

} // namespace gui::fonts
