/*
 * Brings outside files and clipboard pictures into a vault folder and builds the link text that
 * puts them in a note. Importing and pasting go the same way: look in the folder for a file of
 * that extension with the same bytes and hand it back, else pick a free name, make the parent
 * folders and write. Paths to be written are first turned into places below the root of the `Fs`,
 * and one that has no place there fails with InvalidInput. No state is kept between calls; a long
 * copy shares a `Copying` with its caller, which carries the stop in and the progress out. A free
 * name holds just for the moment it was looked up, so the write should follow at once.
 */
#include "wendle_app/attach.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "gui/platform/selection.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/images/encode.hpp"

namespace wendle_app::attach {

namespace fs = std::filesystem;
using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    // How much `same_bytes` compares at a time; it holds two buffers of this size.
    constexpr std::size_t PIECE = 65'536;
    // A copy goes in pieces of this size: a stop is heard within one, and
    // the storage is asked for few enough appends.
    constexpr std::size_t COPY_PIECE = 1 << 20;
    // The owner of the clipboard may take its time to hand a large picture.
    constexpr std::chrono::milliseconds PICTURE_WAIT { 5000 };

    // The one error for a path that `inside` can't place, so that every writer here reports it
    // alike.
    wendle_shared::Error nowhere(fs::path const& path)
    {
        return wendle_shared::Error(
            ErrorKind::InvalidInput, fmt::format("{} isn't a place in this vault", path.string()));
    }

    // None means the path has no place below the root of `fs`. Writers turn that into an error,
    // while the searches take it as nothing found.
    std::optional<wendle_fs::VPath> inside(wendle_fs::Fs const& fs, fs::path const& path)
    {
        return wendle_fs::VPath::from_abs(fs.root(), path);
    }

    /// The path's parts with the empty ones a trailing slash leaves dropped.
    std::vector<fs::path> parts_of(fs::path const& path)
    {
        std::vector<fs::path> out;
        for (fs::path const& part : path) {
            if (!part.empty())
                out.push_back(part);
        }
        return out;
    }

    // Compares whole parts, not characters: "/vault2/a" isn't under "/vault", and a root written
    // "/vault/" is the same as "/vault". A path equal to the root counts as under it; an empty
    // root holds nothing. The disk isn't asked, so ".." and symlinks aren't resolved.
    bool lies_under(fs::path const& path, fs::path const& root)
    {
        std::vector<fs::path> const p = parts_of(path);
        std::vector<fs::path> const r = parts_of(root);
        return !r.empty() && p.size() >= r.size() && std::equal(r.begin(), r.end(), p.begin());
    }

    // Goes with `lies_under`, which looks at the spelling alone: "/vault/../b.png" begins with the
    // parts of "/vault" and yet names something outside it.
    bool has_dot_dot(fs::path const& path)
    {
        return std::ranges::any_of(path, [](fs::path const& part) { return part == ".."; });
    }

    std::string lower(std::string_view text)
    {
        return wendle_shared::ascii::lower(text);
    }

    // Takes the extension without its dot, in any case. A file that is WebP already isn't listed,
    // so it is imported byte for byte.
    bool converts_to_webp(std::string_view extension)
    {
        std::string const e = lower(extension);
        return e == "png" || e == "jpg" || e == "jpeg" || e == "bmp" || e == "gif";
    }

    // The order matters: the name is picked first, then its folder is made, then the file is
    // created under that name. A failure of either later step is handed to the caller as it is.
    Result<fs::path> write_unique(wendle_fs::Fs& fs, fs::path const& folder, std::string_view stem,
        std::string_view extension, std::string_view bytes)
    {
        fs::path const target = unique(fs, folder, stem, extension);
        WENDLE_TRY(create_parent(fs, target));
        WENDLE_TRY(write_new(fs, target, bytes));
        return target;
    }

    /// The picture as lossless WebP when that is strictly smaller than the
    /// file; none keeps the file as it is.
    std::optional<std::string> smaller_webp(fs::path const& source, std::string_view extension)
    {
        std::error_code error;
        // The size on disk is the mark to beat: a WebP of equal size is turned down too, and the
        // file keeps its own format.
        std::uintmax_t const size = fs::file_size(source, error);
        if (error)
            return std::nullopt;
        Result<std::string> bytes = wendle_fs::io::read_file(source);
        if (!bytes)
            return std::nullopt;
        // An animation would lose its frames.
        if (lower(extension) == "gif" && wendle_ui::images::gif_animated(*bytes).value_or(false))
            return std::nullopt;
        // A picture that can't be decoded isn't an error here: none is returned, and the caller
        // takes in the file unchanged.
        std::optional<wendle_ui::images::Rgba> const pixels = wendle_ui::images::rgba_of(*bytes);
        if (!pixels)
            return std::nullopt;
        Result<std::vector<std::uint8_t>> webp = wendle_ui::images::webp_lossless(*pixels);
        if (!webp || webp->size() >= size)
            return std::nullopt;
        return std::string(webp->begin(), webp->end());
    }

    /// Fills `buffer` from the descriptor, repeating interrupted reads; fewer
    /// bytes only at the file's end; none on a read error.
    std::optional<std::size_t> read_up_to(int fd, char* buffer, std::size_t count)
    {
        // A single read may return less than asked for, so the count is gathered over several.
        // Callers rely on this: a short result means the end of the file, not a pause in a pipe.
        std::size_t done = 0;
        while (done < count) {
            ssize_t const n = ::read(fd, buffer + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    // Closes the descriptor on every way out of a function; a negative one, from a failed open, is
    // left alone. It can be copied by the language's rules, and both copies would then close the
    // same number, so keep it in one place.
    struct Descriptor {
        int fd = -1;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    // Turns "%20" into a space. A percent sign without two hex digits after it stays as it stands,
    // so "100%" and "%zz" come out unchanged. The result is raw bytes and may not be valid UTF-8;
    // the caller checks that.
    std::string percent_decoded(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                int const high = wendle_shared::hex::digit_value(text[i + 1]);
                int const low = wendle_shared::hex::digit_value(text[i + 2]);
                if (high >= 0 && low >= 0) {
                    out.push_back(static_cast<char>(high * 16 + low));
                    i += 2;
                    continue;
                }
            }
            out.push_back(text[i]);
        }
        return out;
    }

    // Follows symlinks, as the standard call does, and takes any failure, such as a missing file,
    // as no.
    bool is_regular_file(fs::path const& path)
    {
        std::error_code error;
        return fs::is_regular_file(path, error);
    }

    // Takes a plain `char` and doesn't depend on the locale, unlike the standard `isspace`.
    bool is_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

} // namespace

// Splits at the last dot: "a.tar.gz" gives "a.tar" and "gz". A name whose only dot comes first,
// like ".profile", is all stem, and "note." has an empty extension. A path ending in a slash has
// no file name and gets the nameless stem.
NameParts name_parts(fs::path const& path)
{
    if (!path.has_filename())
        return { std::string(NAMELESS), {} };
    std::string const name = wendle_fs::text::lossy(path.filename());
    std::size_t const dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return { name, {} };
    return { name.substr(0, dot), name.substr(dot + 1) };
}

// Turns the setting into a folder at or below `root`. With root "/v" and target "/v/n/a.md",
// "pics/2" gives "/v/pics/2", "./pics" gives "/v/n/pics" and "." gives "/v/n". A blank setting
// gives the default folder, as does a relative one when there is no target or its folder lies
// outside the root.
fs::path attachments_dir(fs::path const& root, std::string_view setting, std::optional<fs::path> const& target)
{
    std::string text(wendle_shared::utf8::trim(setting));
    std::ranges::replace(text, '\\', '/');
    if (text.empty())
        return root / DEFAULT_FOLDER;
    fs::path base = root;
    std::string_view rest = text;
    if (text == "." || text.starts_with("./")) {
        if (!target || !target->has_parent_path() || !lies_under(target->parent_path(), root))
            return root / DEFAULT_FOLDER;
        base = target->parent_path();
        // Drops just the dot; the slash after it leaves an empty part, which the loop skips.
        rest.remove_prefix(1);
    }
    std::size_t at = 0;
    // Empty, "." and ".." parts are left out rather than followed, so "../x" means "x" and a
    // leading slash doesn't lead to the disk's root. `at` goes one past the end after the last
    // part, which ends the loop.
    while (at <= rest.size()) {
        std::size_t const slash = std::min(rest.find('/', at), rest.size());
        std::string_view const part = rest.substr(at, slash - at);
        if (!part.empty() && part != "." && part != "..")
            base /= fs::path(std::string(part));
        at = slash + 1;
    }
    return base;
}

// Tries the cheapest outcome first: a source already under the root is returned untouched, then an
// equal file in the folder is reused, and after that something new is made. A source with ".." in
// it goes through the whole import, since its spelling can't show where it lies.
Result<fs::path> import(wendle_fs::Fs& fs, fs::path const& source, fs::path const& root, fs::path const& folder,
    Link link, WebP webp, Copying* copying)
{
    if (!has_dot_dot(source) && lies_under(source, root))
        return source;
    NameParts const name = name_parts(source);
    if (webp == WebP::Convert && converts_to_webp(name.extension)) {
        // The search has to use the converted bytes, because they are what an earlier import of
        // the same picture would have left in the folder. Without a smaller WebP, the import goes
        // on below with the source's own bytes and extension.
        if (std::optional<std::string> const smaller = smaller_webp(source, name.extension)) {
            if (std::optional<fs::path> found = same_in(fs, folder, "webp", *smaller))
                return std::move(*found);
            return write_unique(fs, folder, name.stem, "webp", *smaller);
        }
    }
    std::error_code error;
    std::uintmax_t const size = fs::file_size(source, error);
    // A source whose size can't be read skips the search for an equal file; whether it can be
    // opened is then settled by the copy.
    if (!error) {
        for (fs::path const& candidate : sized(fs, folder, name.extension, size)) {
            if (same_bytes(fs, candidate, source))
                return candidate;
        }
    }
    fs::path const target = unique(fs, folder, name.stem, name.extension);
    WENDLE_TRY(create_parent(fs, target));
    // The link is made on the disk directly, not through `fs`, and so needs the target's real
    // path. If there is none, or linking fails, the file is copied instead and the caller isn't
    // told of the difference.
    if (link == Link::Symlink) {
        std::optional<wendle_fs::VPath> const at = inside(fs, target);
        std::optional<fs::path> const real = at ? fs.real_path(*at) : std::nullopt;
        std::error_code linked;
        if (real) {
            fs::create_symlink(source, *real, linked);
            if (!linked)
                return target;
        }
    }
    WENDLE_TRY(copy_new(fs, source, target, copying));
    return target;
}

// Writes to a hidden temporary beside the target and renames it at the end, so the target's name
// doesn't show a half-written file. For "a.png" the temporary is ".a.png.wendle-tmp". `copying`
// may be null, which means no progress and no stopping. The target's folder must exist already.
Result<void> copy_new(wendle_fs::Fs& fs, fs::path const& source, fs::path const& target, Copying* copying)
{
    std::optional<wendle_fs::VPath> const at = inside(fs, target);
    if (!at)
        return wendle_shared::fail(nowhere(target));
    fs::path const temporary = target.parent_path() / ("." + target.filename().native() + ".wendle-tmp");
    std::optional<wendle_fs::VPath> const temporary_at = inside(fs, temporary);
    if (!temporary_at)
        return wendle_shared::fail(nowhere(temporary));
    // A named pipe with nobody writing would hold a plain open, and with it
    // the worker, for ever: opened without waiting, its reads then wait as
    // any file's do, and it ends at once when nobody writes.
    Descriptor in { ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) };
    if (in.fd < 0)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    // Waiting is switched back on before the first read; otherwise a pipe with nothing ready yet
    // would fail with EAGAIN, which `read_up_to` takes as an error.
    if (int const flags = ::fcntl(in.fd, F_GETFL); flags < 0 || ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    // One a copy left behind when the program was ended is ours to replace.
    if (fs.taken(*temporary_at))
        (void)fs.remove(*temporary_at);
    // From here on, failures leave through this, so the temporary goes with them. The error is
    // built before the removal runs, which keeps `errno` from being overwritten by it.
    auto given_up = [&](wendle_shared::Error error) -> Result<void> {
        (void)fs.remove(*temporary_at);
        return wendle_shared::fail(std::move(error));
    };
    std::vector<char> piece(COPY_PIECE);
    // Tells the first piece, which creates the temporary, from the later ones, which append. It
    // also lets an empty source through: its first read gives 0 bytes, and the file is still
    // created.
    bool made = false;
    for (;;) {
        if (copying && copying->stop.load())
            return given_up(wendle_shared::Error(ErrorKind::Interrupted, std::string(STOPPED)));
        std::optional<std::size_t> const got = read_up_to(in.fd, piece.data(), piece.size());
        if (!got)
            return given_up(wendle_shared::Error::last_os_error());
        // Reached when the size is a whole number of pieces: a source of exactly 1 MiB fills the
        // first piece, and the second read finds nothing left to append.
        if (*got == 0 && made)
            break;
        std::string_view const bytes(piece.data(), *got);
        Result<void> const written = made ? fs.append(*temporary_at, bytes) : fs.create_new(*temporary_at, bytes);
        if (!written)
            return given_up(written.error());
        made = true;
        if (copying) {
            // Counted after the piece is written, so `done` doesn't run ahead of the temporary.
            // The callback runs on the copying thread, once for each piece.
            copying->done += *got;
            if (copying->advanced)
                copying->advanced();
        }
        // Fewer bytes than asked for come only at the end.
        if (*got < piece.size())
            break;
    }
    // A stop that came during the last piece is heard here, before the file gets its final name.
    if (copying && copying->stop.load())
        return given_up(wendle_shared::Error(ErrorKind::Interrupted, std::string(STOPPED)));
    // The name was free when it was chosen; a renaming would now replace
    // whatever took it meanwhile.
    if (fs.taken(*at))
        return given_up(wendle_shared::Error::from_errno(EEXIST));
    if (Result<void> moved = fs.rename(*temporary_at, *at); !moved)
        return given_up(moved.error());
    return wendle_shared::ok();
}

// Three outcomes: a picture, none when the clipboard offers no PNG or hands none over, and an
// error when asking fails or the data can't be decoded. Each of the two requests has its own wait,
// so the call can block for both; keep it off a thread that mustn't stall.
Result<std::optional<ClipboardPicture>> clipboard_picture()
{
    // Some owners answer any form with their text: only one that lists
    // pictures among its forms is asked for one.
    if (!WENDLE_TRY(gui::platform::selection::offers("image/png", PICTURE_WAIT)))
        return std::optional<ClipboardPicture>();
    std::optional<std::string> const png = WENDLE_TRY(gui::platform::selection::read("image/png", PICTURE_WAIT));
    if (!png)
        return std::optional<ClipboardPicture>();
    std::optional<wendle_ui::images::Rgba> pixels = wendle_ui::images::rgba_of(*png);
    if (!pixels)
        return wendle_shared::fail(ErrorKind::InvalidData, std::string(gui::platform::selection::UNCONVERTIBLE));
    return std::optional<ClipboardPicture>(
        ClipboardPicture { pixels->width, pixels->height, std::move(pixels->bytes) });
}

// Reads the clipboard and the clock and leaves the rest to `save_picture`, which gets the time as
// an argument and so gives a repeatable name. None means there was no picture to paste.
Result<std::optional<fs::path>> paste_image(wendle_fs::Fs& fs, fs::path const& folder, WebP webp)
{
    std::optional<ClipboardPicture> const picture = WENDLE_TRY(clipboard_picture());
    if (!picture)
        return std::optional<fs::path>();
    auto const now
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return save_picture(fs, folder, webp, *picture, now.count());
}

Result<std::optional<fs::path>> save_picture(
    wendle_fs::Fs& fs, fs::path const& folder, WebP webp, ClipboardPicture const& picture, std::int64_t now)
{
    // Four bytes a pixel: a 2 by 3 picture needs 24. Both multiplications are checked, since a
    // wrapped product would come out small and let a short buffer pass. Bytes beyond the needed
    // count are cut off below, so the encoder gets exactly the size its dimensions call for.
    std::uint64_t wanted = 0;
    bool const overflow
        = __builtin_mul_overflow(std::uint64_t { picture.width }, std::uint64_t { picture.height }, &wanted)
        || __builtin_mul_overflow(wanted, std::uint64_t { 4 }, &wanted);
    if (overflow || picture.rgba.size() < wanted)
        return wendle_shared::fail(ErrorKind::InvalidData, std::string(MALFORMED));
    wendle_ui::images::Rgba pixels { picture.width, picture.height, picture.rgba };
    pixels.bytes.resize(static_cast<std::size_t>(wanted));
    std::string_view const extension = webp == WebP::Convert ? "webp" : "png";
    std::vector<std::uint8_t> const encoded = WENDLE_TRY(
        webp == WebP::Convert ? wendle_ui::images::webp_lossless(pixels) : wendle_ui::images::png_of(pixels));
    std::string_view const bytes(reinterpret_cast<char const*>(encoded.data()), encoded.size());
    // Pasting the same picture twice gives back the first file, whatever its name, as long as the
    // encoder returns the same bytes. The time stamp is used just for a new file.
    if (std::optional<fs::path> found = same_in(fs, folder, extension, bytes))
        return std::optional<fs::path>(std::move(*found));
    fs::path const saved
        = WENDLE_TRY(write_unique(fs, folder, fmt::format("Pasted image {}", utc_stamp(now)), extension, bytes));
    return std::optional<fs::path>(saved);
}

std::optional<std::vector<fs::path>> pasted_files(std::string_view text, Addresses addresses)
{
    std::vector<fs::path> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t const end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // Moved on before the line is looked at, so that skipping a blank line can't repeat it.
        at = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = wendle_shared::utf8::trim(line);
        if (line.empty())
            continue;
        std::string path;
        if (line.starts_with("file://")) {
            if (addresses == Addresses::Refused)
                return std::nullopt;
            std::string_view const rest = line.substr(7);
            path = percent_decoded(rest);
            if (!wendle_shared::utf8::is_valid(path))
                path = std::string(rest);
        } else {
            if (!wendle_core::markdown::is_image_path(line))
                return std::nullopt;
            path = std::string(line);
        }
        if (!path.starts_with('/') || !is_regular_file(path))
            return std::nullopt;
        out.emplace_back(std::move(path));
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// True for markup that holds an image and no text of its own: `<meta><img src="a.png">` is, while
// `<p>Hi <img src="a.png"></p>` isn't, because "Hi" stands outside the tags. Blanks between tags
// don't count.
bool is_image_markup(std::string_view text)
{
    std::string_view const trimmed = wendle_shared::utf8::trim(text);
    if (!trimmed.starts_with('<') || lower(trimmed).find("<img") == std::string::npos)
        return false;
    bool in_tag = false;
    for (char const c : trimmed) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag && !is_space(c))
            return false;
    }
    return true;
}

// With root "/v", "/v/pics/a.png" becomes "![[pics/a.png]]", and a file that is neither image nor
// media gets a plain "[[...]]" link. A path outside the root is written whole.
std::string embed(fs::path const& path, fs::path const& root)
{
    fs::path shown = path;
    if (lies_under(path, root)) {
        std::vector<fs::path> const p = parts_of(path);
        shown.clear();
        for (std::size_t i = parts_of(root).size(); i < p.size(); ++i)
            shown /= p[i];
    }
    std::string text = wendle_fs::text::lossy(shown);
    std::ranges::replace(text, '\\', '/');
    bool const inline_shown
        = wendle_core::markdown::is_image_path(text) || wendle_core::markdown::media_kind(text).has_value();
    return fmt::format("{}[[{}]]", inline_shown ? "!" : "", text);
}

// Tries "photo.png", then "photo 2.png", "photo 3.png" and so on. It reserves nothing. A candidate
// with no place in the vault is returned at once: asking whether it is taken has no answer, and
// the write that follows reports the error.
fs::path unique(wendle_fs::Fs const& fs, fs::path const& folder, std::string_view stem, std::string_view extension)
{
    for (std::uint64_t n = 1;; ++n) {
        std::string name = n == 1 ? std::string(stem) : fmt::format("{} {}", stem, n);
        if (!extension.empty())
            name = fmt::format("{}.{}", name, extension);
        fs::path candidate = folder / name;
        std::optional<wendle_fs::VPath> const at = inside(fs, candidate);
        if (!at || !fs.taken(*at))
            return candidate;
    }
}

// Narrows the folder down by extension, in any case, and by exact size, so that callers read just
// the files that could be equal. Subfolders aren't entered. Files without an extension are left
// out, so for an empty `extension` the list is empty. A folder that can't be read, or doesn't
// exist yet, gives an empty list too.
std::vector<fs::path> sized(
    wendle_fs::Fs const& fs, fs::path const& folder, std::string_view extension, std::uint64_t size)
{
    std::vector<fs::path> out;
    std::optional<wendle_fs::VPath> const at = inside(fs, folder);
    if (!at)
        return out;
    Result<std::vector<wendle_fs::DirEntry>> const entries = fs.read_dir(*at);
    if (!entries)
        return out;
    std::string const wanted = lower(extension);
    for (wendle_fs::DirEntry const& entry : *entries) {
        if (entry.is_dir || entry.name == "..")
            continue;
        NameParts const name = name_parts(entry.name);
        if (name.extension.empty() || lower(name.extension) != wanted)
            continue;
        std::optional<wendle_fs::VPath> const file = at->join(entry.name);
        if (!file)
            continue;
        Result<wendle_fs::Metadata> const facts = fs.metadata(*file);
        if (facts && !facts->is_dir && facts->size == size)
            out.push_back(folder / entry.name);
    }
    return out;
}

// Reads each candidate of the right size whole; one that can't be read is passed over, not
// reported. The first equal file wins, in the order the folder lists them.
std::optional<fs::path> same_in(
    wendle_fs::Fs const& fs, fs::path const& folder, std::string_view extension, std::string_view bytes)
{
    for (fs::path const& candidate : sized(fs, folder, extension, bytes.size())) {
        std::optional<wendle_fs::VPath> const at = inside(fs, candidate);
        if (!at)
            continue;
        Result<std::string> const held = fs.read(*at);
        if (held && *held == bytes)
            return candidate;
    }
    return std::nullopt;
}

// Any failure to open or read counts as different, so the worst outcome is a second copy rather
// than a link to the wrong file.
bool same_bytes(wendle_fs::Fs const& fs, fs::path const& vault_file, fs::path const& outside)
{
    std::optional<wendle_fs::VPath> const at = inside(fs, vault_file);
    if (!at)
        return false;
    Result<std::unique_ptr<wendle_fs::FsFile>> file = fs.open(*at);
    if (!file)
        return false;
    Descriptor other { ::open(outside.c_str(), O_RDONLY | O_CLOEXEC) };
    if (other.fd < 0)
        return false;
    // On the heap, as the two buffers together take 128 KiB, a lot for a worker's stack.
    auto ours = std::make_unique<std::array<char, PIECE>>();
    auto theirs = std::make_unique<std::array<char, PIECE>>();
    for (;;) {
        Result<std::size_t> const got = (*file)->read(std::span<char>(ours->data(), PIECE));
        if (!got)
            return false;
        // Our file has ended; one more byte asked of the other tells whether it ends here too.
        // Without this, a file that merely begins with ours would pass as equal.
        if (*got == 0) {
            std::optional<std::size_t> const rest = read_up_to(other.fd, theirs->data(), 1);
            return rest && *rest == 0;
        }
        // Our reads may be short, so the other side is asked for exactly as many bytes, which
        // keeps the two in step.
        std::optional<std::size_t> const matched = read_up_to(other.fd, theirs->data(), *got);
        if (!matched || *matched != *got || std::memcmp(ours->data(), theirs->data(), *got) != 0)
            return false;
    }
}

Result<void> create_parent(wendle_fs::Fs& fs, fs::path const& path)
{
    if (!path.has_parent_path())
        return wendle_shared::ok();
    fs::path const parent = path.parent_path();
    // The root itself needs no making. Comparing parts rather than text lets a trailing slash on
    // either side pass.
    if (parts_of(parent) == parts_of(fs.root()))
        return wendle_shared::ok();
    std::optional<wendle_fs::VPath> const at = inside(fs, parent);
    if (!at)
        return wendle_shared::fail(nowhere(parent));
    return fs.create_dir_all(*at);
}

Result<void> write_new(wendle_fs::Fs& fs, fs::path const& path, std::string_view bytes)
{
    std::optional<wendle_fs::VPath> const at = inside(fs, path);
    if (!at)
        return wendle_shared::fail(nowhere(path));
    return fs.create_new(*at, bytes);
}

// Gives year, month, day, hour, minute and second run together: 0 becomes "19700101000000" and -1
// becomes "19691231235959".
std::string utc_stamp(std::int64_t seconds)
{
    // Floor division, so that a second before 1970 is 23:59:59 of the day
    // before rather than a negative time of day.
    std::int64_t days = seconds / 86'400;
    std::int64_t rest = seconds % 86'400;
    if (rest < 0) {
        rest += 86'400;
        --days;
    }
    // Days to a civil date in the proleptic Gregorian calendar.
    std::int64_t const z = days + 719'468;
    // Counts in eras of 400 years, 146,097 days each, with years that begin in March, so a leap
    // day falls at a year's end. For day 0, `z` is 719,468, `era` 4, `doe` 135,080, `yoe` 369 and
    // `doy` 306. The subtraction for a negative `z` makes the division round down.
    std::int64_t const era = (z >= 0 ? z : z - 146'096) / 146'097;
    std::int64_t const doe = z - era * 146'097;
    std::int64_t const yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    std::int64_t const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February and belong to the next
    // calendar year. Day 0 goes on with `mp` 10, day 1, month 1, and the year is 369 + 1600 + 1 =
    // 1970.
    std::int64_t const mp = (5 * doy + 2) / 153;
    std::int64_t const day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t const month = mp < 10 ? mp + 3 : mp - 9;
    std::int64_t const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", year, month, day, rest / 3600, rest / 60 % 60, rest % 60);
}

} // namespace wendle_app::attach
