/*
 * Turns what a page refers to (formulas, diagrams, pictures, sound and video) into text that can
 * stand in the page itself. Formulas and diagrams go through one drawing call in light colours,
 * formulas with the macro text that the constructor puts together once. File links are first
 * resolved to a path, then typed by extension, then read through the vault's file system when the
 * path lies inside it and from disk otherwise, and end as base64 data addresses. An empty result
 * at any step ends the work with no value, so callers must be ready for that.
 */
#include "wendle_app/page/parts.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <sodium.h>

#include "wendle_app/app/system.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/theme/theme.hpp"

#include <fstream>

namespace wendle_app::page {

namespace fs = std::filesystem;

namespace {

    using Types = std::array<std::pair<std::string_view, std::string_view>, 8>;

    // Keys must be lower case and without the dot, because type_in lowers only the extension it
    // looks up.
    constexpr Types PICTURES = { {
        { "png", "image/png" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "webp", "image/webp" },
        { "avif", "image/avif" },
        { "bmp", "image/bmp" },
        { "svg", "image/svg+xml" },
    } };

    constexpr std::array<std::pair<std::string_view, std::string_view>, 10> MEDIA = { {
        { "mp3", "audio/mpeg" },
        { "wav", "audio/wav" },
        { "ogg", "audio/ogg" },
        { "oga", "audio/ogg" },
        { "flac", "audio/flac" },
        { "mp4", "video/mp4" },
        { "m4v", "video/mp4" },
        { "mov", "video/quicktime" },
        { "mkv", "video/x-matroska" },
        { "webm", "video/webm" },
    } };

    // Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through
    // untouched.
    std::string lower(std::string_view text)
    {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

    // Only the part after the last dot counts: "a.tar.PNG" is looked up as "png", while "name."
    // gives an empty extension that matches nothing. The returned view points into the table's
    // literals, so it outlives the name passed in.
    template<typename Table> std::optional<std::string_view> type_in(Table const& table, std::string_view name)
    {
        std::size_t const dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        std::string const extension = lower(name.substr(dot + 1));
        for (auto const& [known, type] : table) {
            if (known == extension)
                return type;
        }
        return std::nullopt;
    }

    /// Web and data addresses are the page's as they are.
    bool is_address(std::string_view destination)
    {
        std::string const start = lower(destination.substr(0, 8));
        return start.starts_with("http://") || start.starts_with("https://") || start.starts_with("data:");
    }

    std::optional<std::string> disk_bytes(fs::path const& path)
    {
        std::error_code error;
        std::uintmax_t const size = fs::file_size(path, error);
        // Checked before the buffer is made, so an oversized file costs no memory.
        if (error || size > MOST_INLINED)
            return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file that shrank after its size was taken gives nothing rather than a tail of NUL
        // bytes.
        if (static_cast<std::uintmax_t>(in.gcount()) != size)
            return std::nullopt;
        return bytes;
    }

} // namespace

std::optional<std::string_view> picture_type(std::string_view name)
{
    return type_in(PICTURES, name);
}

std::optional<std::string_view> media_type(std::string_view name)
{
    return type_in(MEDIA, name);
}

std::string data_address(std::string_view type, std::string_view bytes)
{
    std::string out = fmt::format("data:{};base64,", type);
    std::size_t const head = out.size();
    // The length includes the closing NUL: 3 bytes need 4 characters plus 1, so room is 5 and the
    // last resize keeps 4. With no bytes room is 1, and the address ends right after the comma.
    std::size_t const room = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(head + room);
    sodium_bin2base64(out.data() + head, room, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(),
        sodium_base64_VARIANT_ORIGINAL);
    // The encoder ends its text with a NUL of its own.
    out.resize(head + room - 1);
    return out;
}

Parts::Parts(wendle_ui::diagrams::Diagrams const& diagrams, wendle_fs::Fs const* fs,
    wendle_core::vault::Resolver const& resolver, fs::path note, std::string_view note_text, std::string_view macros)
    : m_diagrams(diagrams)
    , m_fs(fs)
    , m_resolver(resolver)
    , m_note(std::move(note))
{
    std::string const own = wendle_editor::note_macros(wendle_shared::utf8::without_mark(note_text));
    // The given macros come before the note's own. With neither, m_macros stays empty and math
    // passes its source on unchanged.
    if (!macros.empty() || !own.empty())
        m_macros = fmt::format("{}\n{}", macros, own);
}

std::optional<std::string> Parts::drawn(std::string_view language, std::string_view source) const
{
    // A page is read on paper or in a browser's white page, whatever the
    // window looks like.
    static wendle_ui::diagrams::DiagramColors const LIGHT
        = wendle_ui::diagrams::DiagramColors::of(wendle_ui::theme::Theme::light());
    wendle_perf::Span const span("page: draw");
    std::optional<wendle_ui::diagrams::Rendered> rendered = m_diagrams.render_now(language, source, 1.0f, LIGHT);
    // There are two ways to have no drawing: no result at all, or a result that holds no text.
    // Both become an empty value here.
    if (!rendered || !*rendered)
        return std::nullopt;
    return std::move(**rendered);
}

std::optional<std::string> Parts::math(std::string_view tex, wendle_core::export_::MathLayout layout)
{
    std::string const source = m_macros.empty() ? std::string(tex) : fmt::format("{}\n{}", m_macros, tex);
    return drawn(layout == wendle_core::export_::MathLayout::Display ? "math" : "math-inline", source);
}

std::optional<std::string> Parts::picture(std::string_view language, std::string_view text)
{
    return drawn(language, text);
}

std::optional<fs::path> Parts::file_of(std::string_view destination) const
{
    // The fragment is cut before decoding, so an encoded "%23" stays part of the name:
    // "a%23b.png#top" becomes "a#b.png". A bare "#top" leaves an empty name and finds no file.
    std::string_view const target = destination.substr(0, destination.find('#'));
    std::string const name = wendle_core::markdown::links::percent_decode(target);
    if (name.empty())
        return std::nullopt;
    fs::path const folder = m_note.has_parent_path() ? m_note.parent_path() : m_resolver.root();
    // The resolver is asked first; a name it can't place is accepted only as an absolute path.
    // That path isn't checked for existence here, so reading it may still fail.
    if (fs::path const* found = m_resolver.resolve_in(folder, name))
        return *found;
    fs::path const given(name);
    if (given.is_absolute())
        return given;
    return std::nullopt;
}

std::optional<std::string> Parts::bytes_of(fs::path const& path) const
{
    wendle_perf::Span const span("page: read a file");
    if (m_fs) {
        // Once a path is inside the vault, a failure there is final and the disk is not tried.
        if (auto inside = wendle_fs::VPath::from_abs(m_fs->root(), path)) {
            auto facts = m_fs->metadata(*inside);
            if (!facts || facts->is_dir || facts->size > MOST_INLINED)
                return std::nullopt;
            auto bytes = m_fs->read(*inside);
            // The size is tested again because the file may have grown since its metadata was
            // read.
            if (!bytes || bytes->size() > MOST_INLINED)
                return std::nullopt;
            return std::move(*bytes);
        }
    }
    return disk_bytes(path);
}

std::optional<std::pair<fs::path, std::string_view>> Parts::typed_file(
    std::string_view destination, std::optional<std::string_view> (*type_of)(std::string_view)) const
{
    std::optional<fs::path> file = file_of(destination);
    if (!file)
        return std::nullopt;
    // The type comes from the name of the file found, not from the link's text.
    std::optional<std::string_view> const type = type_of(file->filename().string());
    if (!type)
        return std::nullopt;
    return std::pair { std::move(*file), *type };
}

std::optional<std::string> Parts::image(std::string_view destination)
{
    if (is_address(destination))
        return std::string(destination);
    auto const found = typed_file(destination, picture_type);
    std::optional<std::string> const bytes = found ? bytes_of(found->first) : std::nullopt;
    // Bytes exist only when a file was found, which is what makes using `found` below valid.
    if (!bytes)
        return std::nullopt;
    return data_address(found->second, *bytes);
}

std::optional<std::string> Parts::media(std::string_view destination)
{
    if (is_address(destination))
        return std::string(destination);
    auto const found = typed_file(destination, media_type);
    if (!found)
        return std::nullopt;
    auto const& [file, type] = *found;
    // Stays empty for a vault folder or when the size can't be read, and then there is no address.
    std::optional<std::uint64_t> size;
    std::optional<wendle_fs::VPath> const inside = m_fs ? wendle_fs::VPath::from_abs(m_fs->root(), file) : std::nullopt;
    if (inside) {
        if (auto facts = m_fs->metadata(*inside); facts && !facts->is_dir)
            size = facts->size;
    } else {
        std::error_code error;
        std::uintmax_t const on_disk = fs::file_size(file, error);
        if (!error)
            size = on_disk;
    }
    if (!size)
        return std::nullopt;
    // A file of exactly MOST_INLINED bytes is still carried, in step with the limit in bytes_of.
    // Larger media can get a file address, whereas image gives nothing for a picture over the
    // limit.
    if (*size <= MOST_INLINED) {
        std::optional<std::string> const bytes = bytes_of(file);
        return bytes ? std::optional<std::string>(data_address(type, *bytes)) : std::nullopt;
    }
    // Too large to carry: played from its place, which a vault kept in one
    // file doesn't have.
    if (inside && !m_fs->shared())
        return std::nullopt;
    return app::file_uri(file);
}

} // namespace wendle_app::page
