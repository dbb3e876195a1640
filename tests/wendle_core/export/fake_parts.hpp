/*
 * Answers an exporter's requests from data that a test fills in beforehand, and records each
 * request so that the test can check what was asked and in which order. The four overrides log
 * first and decide afterwards, so declined requests are recorded too. Requests for images and
 * media share one lookup and differ only in the table of extensions they accept. An empty optional
 * means the request is declined, which lets tests reach the exporter's fallback output.
 */
#pragma once

// A stand-in for the application's export services: files live in a map,
// pictures are drawn for the languages listed, math only when switched on.
// Web and data addresses pass through; vault files become base64 data
// addresses by extension; everything else is declined.

#include "wendle_core/export/parts.hpp"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_test {

class FakeParts final : public wendle_core::export_::Parts {
public:
    /// Vault files by path as the note writes them.
    std::map<std::string, std::string, std::less<>> files;
    /// SVG markup by fence language.
    std::map<std::string, std::string, std::less<>> pictures;
    // Left false, formulas are declined but still logged, which exercises the fallback to source
    // text.
    bool draw_math = false;
    /// One entry per call, "kind:argument", in call order.
    std::vector<std::string> calls;

    // The formula goes into the attribute unescaped, so a test can tell whether the exporter
    // inserts the returned markup as it is.
    std::optional<std::string> math(std::string_view tex, wendle_core::export_::MathLayout layout) override
    {
        bool display = layout == wendle_core::export_::MathLayout::Display;
        calls.push_back(std::string(display ? "display:" : "math:") + std::string(tex));
        if (!draw_math)
            return std::nullopt;
        return "<svg data-tex=\"" + std::string(tex) + "\"></svg>";
    }

    std::optional<std::string> picture(std::string_view language, std::string_view text) override
    {
        calls.push_back("picture:" + std::string(language));
        // The comparator std::less<> lets the map be searched with a string_view directly. The
        // match is exact, including case.
        auto found = pictures.find(language);
        if (found == pictures.end())
            return std::nullopt;
        // The source text is appended as a comment so that the page shows what text the exporter
        // passed along.
        return found->second + "<!--" + std::string(text) + "-->";
    }

    std::optional<std::string> image(std::string_view destination) override
    {
        calls.push_back("image:" + std::string(destination));
        return address(destination, IMAGE_TYPES);
    }

    std::optional<std::string> media(std::string_view destination) override
    {
        calls.push_back("media:" + std::string(destination));
        return address(destination, MEDIA_TYPES);
    }

    // Standard Base64 with padding. Three bytes give four digits, so "ID3" becomes "SUQz", while
    // the single byte "W" becomes "Vw==".
    static std::string base64(std::string_view bytes)
    {
        static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t at = 0;
        for (; at + 3 <= bytes.size(); at += 3) {
            // The casts matter where char is signed: a byte of 0x80 or more would otherwise turn
            // negative and overwrite the bits of its neighbours.
            unsigned v = (static_cast<unsigned char>(bytes[at]) << 16)
                | (static_cast<unsigned char>(bytes[at + 1]) << 8) | static_cast<unsigned char>(bytes[at + 2]);
            for (int shift = 18; shift >= 0; shift -= 6)
                out.push_back(DIGITS[(v >> shift) & 63]);
        }
        // One or two bytes are left over. They are placed at the top of the 24 bits as in a full
        // group, and the digits that hold no data become '='.
        if (size_t rest = bytes.size() - at) {
            unsigned v = static_cast<unsigned char>(bytes[at]) << 16;
            if (rest == 2)
                v |= static_cast<unsigned char>(bytes[at + 1]) << 8;
            out.push_back(DIGITS[(v >> 18) & 63]);
            out.push_back(DIGITS[(v >> 12) & 63]);
            out.push_back(rest == 2 ? DIGITS[(v >> 6) & 63] : '=');
            out.push_back('=');
        }
        return out;
    }

private:
    using Types = std::array<std::pair<std::string_view, std::string_view>, 8>;
    // Both tables have the size fixed in Types. Raising it for one table leaves an empty pair in
    // the other, which would match a path ending in a dot.
    static constexpr Types IMAGE_TYPES { {
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "png", "image/png" },
        { "gif", "image/gif" },
        { "webp", "image/webp" },
        { "avif", "image/avif" },
        { "bmp", "image/bmp" },
        { "svg", "image/svg+xml" },
    } };
    static constexpr Types MEDIA_TYPES { {
        { "ogg", "audio/ogg" },
        { "flac", "audio/flac" },
        { "wav", "audio/wav" },
        { "mp3", "audio/mpeg" },
        { "mp4", "video/mp4" },
        { "webm", "video/webm" },
        { "mov", "video/quicktime" },
        { "mkv", "video/x-matroska" },
    } };

    // Changes ASCII letters only and does not depend on the locale; other bytes pass through.
    static std::string lower(std::string_view text)
    {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

    // Schemes are tested before the file map and without regard to case, but the address is
    // returned as written, so "DATA:image/gif;base64,R0" keeps its capitals. A file must be in the
    // map and also have an extension from the given table, so an mp3 requested as an image is
    // declined.
    std::optional<std::string> address(std::string_view destination, Types const& types) const
    {
        std::string lowered = lower(destination);
        for (std::string_view scheme : { "http://", "https://", "data:" }) {
            if (lowered.starts_with(scheme))
                return std::string(destination);
        }
        // The fragment is dropped for the lookup: "clip.webm#t=3" finds "clip.webm". Without a
        // '#', find returns npos and substr keeps the whole path.
        std::string_view path = destination.substr(0, destination.find('#'));
        auto file = files.find(path);
        if (file == files.end())
            return std::nullopt;
        size_t dot = path.rfind('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        // Only the extension ignores case; the path itself was already matched exactly.
        std::string extension = lower(path.substr(dot + 1));
        for (auto const& [known, type] : types) {
            if (extension == known)
                return "data:" + std::string(type) + ";base64," + base64(file->second);
        }
        return std::nullopt;
    }
};

} // namespace wendle_test
