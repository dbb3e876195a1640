/*
 * Turns the source of a Typst block into SVG by asking a Node helper process, and keeps the fonts
 * used for it. Font files are parsed just far enough to learn the family names of their faces;
 * Shared::of gathers files and names into a constant set with its own generation number. render
 * puts the set-up text in front of the source and sends both with that number; the font bytes
 * follow when the helper answers that it wants them. use_fonts and shared() meet at one pointer
 * behind a mutex, while a running render holds its own reference to the set.
 */
#include "wendle_ui/typeset.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "wendle_plugin/oauth.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/helpers/tools.hpp"

namespace wendle_ui::typeset {

namespace {

    using Span = std::span<std::uint8_t const>;

    // Reads a big-endian value, or nothing when it would run past the end. The position is
    // compared with the size first, since the unsigned size() - at would wrap to a huge number for
    // a position beyond the end.
    std::optional<std::uint16_t> u16(Span bytes, std::size_t at)
    {
        if (at > bytes.size() || bytes.size() - at < 2)
            return std::nullopt;
        return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
    }

    std::optional<std::uint32_t> u32(Span bytes, std::size_t at)
    {
        if (at > bytes.size() || bytes.size() - at < 4)
            return std::nullopt;
        // Each byte is widened before its shift: left alone it becomes a signed int, and 0x80 or
        // more moved up by 24 would reach the sign bit.
        return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16
            | static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
    }

    // A trailing odd byte is ignored, and NULs and surrogates without a partner are dropped, so
    // damaged text gives a shorter name rather than an invalid code point.
    std::string from_utf16be(Span text)
    {
        std::string out;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            char32_t c = static_cast<char32_t>(text[i] << 8 | text[i + 1]);
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < text.size()) {
                char32_t const low = static_cast<char32_t>(text[i + 2] << 8 | text[i + 3]);
                if (low >= 0xDC00 && low < 0xE000) {
                    // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10)
                    // + 0x200 = 0x1F600. The extra step of i skips the low half.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            if ((c >= 0xD800 && c < 0xE000) || c == 0)
                continue;
            wendle_shared::utf8::append(out, c);
        }
        return out;
    }

    /// The family name of the sfnt face at `offset`: the typographic family
    /// when the face names one, else its family; Windows English names first.
    std::optional<std::string> family_at(Span bytes, std::size_t offset)
    {
        std::optional<std::uint32_t> const version = u32(bytes, offset);
        if (!version || (*version != 0x00010000 && *version != 0x4F54544F && *version != 0x74727565))
            return std::nullopt;
        std::optional<std::uint16_t> const tables = u16(bytes, offset + 4);
        if (!tables)
            return std::nullopt;
        std::optional<std::size_t> name_table;
        for (std::size_t i = 0; i < *tables; ++i) {
            // The table records start 12 bytes into the face and take 16 bytes each, the tag first
            // and the table's position at byte 8. A list cut short rejects the face.
            std::size_t const record = offset + 12 + i * 16;
            std::optional<std::uint32_t> const tag = u32(bytes, record);
            std::optional<std::uint32_t> const at = u32(bytes, record + 8);
            if (!tag || !at)
                return std::nullopt;
            // Table positions count from the start of the file, even inside a collection, so
            // offset is not added to this one.
            if (*tag == 0x6E616D65) // "name"
                name_table = *at;
        }
        if (!name_table)
            return std::nullopt;
        std::optional<std::uint16_t> const count = u16(bytes, *name_table + 2);
        std::optional<std::uint16_t> const strings = u16(bytes, *name_table + 4);
        if (!count || !strings)
            return std::nullopt;
        std::optional<std::string> best;
        int best_rank = 0;
        for (std::size_t i = 0; i < *count; ++i) {
            std::size_t const record = *name_table + 6 + i * 12;
            auto const platform = u16(bytes, record);
            auto const encoding = u16(bytes, record + 2);
            auto const language = u16(bytes, record + 4);
            auto const name_id = u16(bytes, record + 6);
            auto const length = u16(bytes, record + 8);
            auto const at = u16(bytes, record + 10);
            // A record list cut short ends the search but keeps the best name so far; a record
            // whose text lies outside the file is merely passed over.
            if (!platform || !encoding || !language || !name_id || !length || !at)
                return best;
            if (*name_id != 1 && *name_id != 16)
                continue;
            std::size_t const from = *name_table + *strings + *at;
            if (from > bytes.size() || bytes.size() - from < *length)
                continue;
            Span const text = bytes.subspan(from, *length);
            std::string name;
            // Id 16 is worth 10 and the platform at most 4, so a typographic family wins from
            // whichever platform it comes: id 16 on platform 1 scores 11, id 1 in Windows English
            // scores 4.
            int rank = *name_id == 16 ? 10 : 0;
            if (*platform == 3 && (*encoding == 1 || *encoding == 10)) {
                name = from_utf16be(text);
                rank += *language == 0x409 ? 4 : 3;
            } else if (*platform == 0) {
                name = from_utf16be(text);
                rank += 2;
            } else if (*platform == 1 && *encoding == 0) {
                for (std::uint8_t b : text)
                    wendle_shared::utf8::append(name, b);
                rank += 1;
            } else {
                continue;
            }
            // The comparison is strict, so of equally ranked names the first in the table stays.
            if (!name.empty() && rank > best_rank) {
                best = std::move(name);
                best_rank = rank;
            }
        }
        return best;
    }

    /// The name as it may stand between double quotes in the set-up.
    std::string family_text(std::string_view name)
    {
        std::string out = "\"";
        // Without quotes and backslashes the name can neither close the string literal early nor
        // start an escape in it.
        for (char c : name)
            if (c != '"' && c != '\\')
                out += c;
        out += '"';
        return out;
    }

    std::string rgb(diagrams::Rgb c)
    {
        char text[24];
        std::snprintf(text, sizeof text, "rgb(\"#%02x%02x%02x\")", c.r, c.g, c.b);
        return text;
    }

    std::optional<std::string> first_family(fonts::Bytes const& file)
    {
        if (!file)
            return std::nullopt;
        std::vector<Face> const faces = faces_of(file);
        if (faces.empty())
            return std::nullopt;
        return faces.front().family;
    }

    // Source of Shared::generation. It is raised before it is read, so sets made by Shared::of
    // count from 1 and the 0 of a default-built Shared belongs to none of them.
    std::atomic<std::uint64_t> GENERATIONS { 0 };

    /// What making a compiler in the helper may take beyond a compilation.
    constexpr std::chrono::milliseconds COMPILER_START { 30000 };

    /// The fonts in use. The lock is held only to read or replace the
    /// pointer, never across a compilation.
    struct Slot {
        std::mutex mutex;
        // Null until use_fonts or shared() stores a set. A stored set is const, so a reader that
        // has copied the pointer can go on without the lock.
        std::shared_ptr<Shared const> shared;
    };

    Slot& slot()
    {
        // Never destroyed: the render worker may still read it at exit.
        static Slot* const s = new Slot;
        return *s;
    }

    // The one helper object of the process, built on first use; the static's initialiser runs once
    // even when several threads arrive together.
    helpers::Helper& helper()
    {
        static helpers::Helper* const h = [] {
            helpers::Rights rights;
            rights.addons = true;
            // The compiler's workspace is an empty folder of its own, never
            // the vault: a block can't name a real file through it.
            std::string const workspace
                = helpers::private_folder("wendle-typst-").value_or("/nonexistent/wendle-typst");
            rights.args.push_back(workspace);
            // A world with no date and no network: the compiler's clock reads
            // a day past any it can name, its connections are refused, and its
            // package folders are the empty workspace. A block gets the
            // compiler's own errors for what it can't have.
            rights.env = {
                "LD_PRELOAD=" + helpers::sealed_world(),
                "XDG_DATA_HOME=" + workspace,
                "XDG_CACHE_HOME=" + workspace,
            };
            helpers::Launch launch = helpers::node_launch("typst.js", "Typst blocks", rights);
            // Without its library the loader would start the helper all the
            // same, with the date and the network in reach: never so.
            launch.check = [check = std::move(launch.check)]() -> std::optional<std::string> {
                // The former check was moved into the capture before this one took its place, so
                // it still runs, but only once the library has been found.
                if (std::optional<std::string> why = helpers::missing("sealed-world.so", "Typst blocks"))
                    return why;
                return check();
            };
            return new helpers::Helper(std::move(launch), std::chrono::milliseconds(10000));
        }();
        return *h;
    }

    // JSON can't hold raw bytes, so files travel as base64url text. The pointers are followed
    // without a null test because Shared::of adds a file only when faces_of found a face in it,
    // and a null file has none.
    nlohmann::json font_files(Shared const& shared)
    {
        nlohmann::json files = nlohmann::json::array();
        for (fonts::Bytes const& file : shared.files)
            files.push_back(wendle_plugin::oauth::base64url(std::span(file->data(), file->size())));
        return files;
    }

} // namespace

std::vector<Face> faces_of(fonts::Bytes const& file)
{
    std::vector<Face> faces;
    if (!file)
        return faces;
    Span const bytes(file->data(), file->size());
    std::uint32_t count = 1;
    bool const collection
        = bytes.size() >= 12 && bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f';
    // The size test above guarantees that these four bytes exist, so the result can be
    // dereferenced.
    if (collection)
        count = *u32(bytes, 8);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::size_t offset = 0;
        if (collection) {
            // The count comes from the file and may be far too large; stopping at the first entry
            // past the end of the data bounds the loop by the file's size.
            std::optional<std::uint32_t> const at = u32(bytes, 12 + static_cast<std::size_t>(index) * 4);
            if (!at)
                break;
            offset = *at;
        }
        // A face without a readable name is skipped while index keeps counting, so Face::index
        // stays the position in the file: if face 1 of three can't be read, the result holds 0 and
        // 2.
        if (std::optional<std::string> family = family_at(bytes, offset))
            faces.push_back(Face { file, index, std::move(*family) });
    }
    return faces;
}

std::shared_ptr<Shared const> Shared::of(fonts::TextFonts const& fonts)
{
    auto shared = std::make_shared<Shared>();
    shared->generation = ++GENERATIONS;
    // The text family comes from the first text file alone; if that has no readable face it stays
    // unset, and setup names no text font.
    if (!fonts.text.empty())
        shared->text_family = first_family(fonts.text.front());
    shared->code_family = first_family(fonts.code);
    // Adds a file and its faces together, the text files first and the code font last. A file with
    // no readable face is left out, so it is not sent to the helper.
    auto take = [&](fonts::Bytes const& file) {
        std::vector<Face> faces = faces_of(file);
        if (faces.empty())
            return;
        shared->files.push_back(file);
        for (Face& face : faces)
            shared->fonts.push_back(std::move(face));
    };
    for (fonts::Bytes const& file : fonts.text)
        take(file);
    take(fonts.code);
    return shared;
}

void use_fonts(fonts::TextFonts const& fonts)
{
    // The files are parsed before the lock is taken. After the swap, made holds the former set,
    // whose reference is dropped on return, outside the lock.
    std::shared_ptr<Shared const> made = Shared::of(fonts);
    {
        std::lock_guard lock(slot().mutex);
        slot().shared.swap(made);
    }
    // Raised after the swap, so a reader that sees the new revision also finds the new fonts.
    FONTS_CHANGED.fetch_add(1);
}

std::shared_ptr<Shared const> shared()
{
    {
        std::lock_guard lock(slot().mutex);
        if (slot().shared)
            return slot().shared;
    }
    // Made outside the lock (it reads font files); the first one stored wins.
    std::shared_ptr<Shared const> made = Shared::of(fonts::text_fonts_for(fonts::Picked {}));
    // Another thread may have filled the slot meanwhile; a set stored by use_fonts in that time is
    // kept and the one made here is dropped.
    std::lock_guard lock(slot().mutex);
    if (!slot().shared)
        slot().shared = std::move(made);
    return slot().shared;
}

// Each statement ends in a line break, and failure counts these breaks to find the user's first
// line: four, or five with a code font. Text added here must end in a break too, or the user's
// source would start on a set-up line.
std::string setup(Shared const& shared, std::optional<float> width, diagrams::DiagramColors const& colors)
{
    float page = 540.0f;
    // A width of 400 gives 300 pt; a missing, infinite, NaN, zero or negative one keeps the
    // default.
    if (width && std::isfinite(*width) && *width > 0.0f)
        page = *width * 0.75f;
    char number[64];
    // to_chars ignores the locale, so the decimal separator is always a point. It writes no
    // terminator, hence the append up to ptr.
    auto const written = std::to_chars(number, number + sizeof number, page, std::chars_format::fixed);
    std::string text = "#set page(width: ";
    text.append(number, written.ptr);
    text += "pt, height: auto, margin: (x: 2pt, y: 4pt), fill: none)\n";
    text += "#set text(";
    if (shared.text_family)
        text += "font: " + family_text(*shared.text_family) + ", ";
    text += "size: 12pt, fill: " + rgb(colors.text) + ")\n";
    text += "#show heading: set text(fill: " + rgb(colors.heading) + ")\n";
    text += "#show math.equation: set text(font: \"New Computer Modern Math\")\n";
    if (shared.code_family)
        text += "#show raw: set text(font: " + family_text(*shared.code_family) + ")\n";
    return text;
}

std::string failure(std::span<Diagnostic const> diagnostics, std::string_view setup)
{
    if (diagnostics.empty())
        return CANNOT;
    Diagnostic const& first = diagnostics.front();
    std::string text = std::string(CANNOT) + ": " + first.message;
    if (first.line) {
        auto const breaks = static_cast<std::size_t>(std::count(setup.begin(), setup.end(), '\n'));
        if (*first.line + 1 > breaks)
            text += ", on line " + std::to_string(*first.line + 1 - breaks);
    }
    return text;
}

bool Typst::draws(std::string_view lang) const
{
    return wendle_shared::ascii::equals_ignoring_case(lang, "typst");
}

diagrams::Rendered Typst::render(std::string_view source, diagrams::RenderArgs const& args) const
{
    if (wendle_shared::utf8::trim(source).empty())
        return tl::unexpected(std::string(NOTHING));
#if !(defined(__x86_64__) && defined(__linux__) && defined(__GLIBC__))
    // The compiler's add-on is built for x86-64 Linux with glibc only.
    (void)args;
    return tl::unexpected(std::string(CANNOT));
#else
    if (source.size() > MAX_SOURCE_BYTES)
        return tl::unexpected(std::string(CANNOT));
    // Holding this pointer keeps one set through both requests, even if use_fonts replaces it
    // midway.
    std::shared_ptr<Shared const> const fonts = shared();
    std::string const set = setup(*fonts, args.width, args.colors);
    nlohmann::json request = {
        { "generation", fonts->generation },
        { "source", set + std::string(source) },
    };
    helpers::Helper& typst = helper();
    // The first request leaves the fonts out, which spares encoding them when the helper already
    // has this generation. It is not moved from, because it may be sent again.
    std::optional<nlohmann::json> answer = typst.ask(request);
    if (answer && answer->value("fonts_wanted", false)) {
        // A new helper, or new fonts: the compiler is made anew once.
        // Making it reads the system's font list as well: that wait is
        // longer than a compilation's.
        request["fonts"] = font_files(*fonts);
        // No third attempt follows: an answer without SVG goes on to the diagnostics below.
        answer = typst.ask(std::move(request), COMPILER_START);
    }
    if (!answer)
        return tl::unexpected(typst.unavailable().value_or(std::string(CANNOT)));
    if (auto const svg = answer->find("svg"); svg != answer->end() && svg->is_string()) {
        // The helper's SVG is not returned as it came: what safe_svg gives back is used, and a
        // refusal there fails the block.
        std::optional<std::string> safe = diagrams::safe_svg(svg->get<std::string>());
        if (!safe)
            return tl::unexpected(std::string(CANNOT));
        return std::move(*safe);
    }
    std::vector<Diagnostic> diagnostics;
    if (auto const list = answer->find("diagnostics"); list != answer->end() && list->is_array()) {
        for (nlohmann::json const& item : *list) {
            if (!item.is_object())
                continue;
            Diagnostic d;
            d.message = item.value("message", std::string());
            // A line that is absent, negative or not an integer leaves the field unset, and
            // failure then gives the message alone.
            if (auto const line = item.find("line"); line != item.end() && line->is_number_unsigned())
                d.line = line->get<std::size_t>();
            diagnostics.push_back(std::move(d));
        }
    }
    // set is the very text that was sent, so the line count matches. An empty list gives plain
    // CANNOT.
    return tl::unexpected(failure(diagnostics, set));
#endif
}

void set_helper_timeout(std::chrono::milliseconds timeout)
{
    helper().set_timeout(timeout);
}

int helper_pid()
{
    return static_cast<int>(helper().pid());
}

} // namespace wendle_ui::typeset
