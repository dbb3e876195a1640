#include "wendle_fs/fs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "wendle_fs/platform.hpp"
#include "wendle_fs/text.hpp"

namespace wendle_fs {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

std::vector<Result<Metadata>> Fs::metadata_many(std::span<VPath const> paths) const
{
    std::vector<Result<Metadata>> found;
    found.reserve(paths.size());
    for (auto const& path : paths)
        found.push_back(metadata(path));
    return found;
}

Result<size_t> FsFile::read_vectored(std::span<std::span<char> const> buffers)
{
    size_t total = 0;
    for (auto buffer : buffers) {
        while (!buffer.empty()) {
            size_t got = WENDLE_TRY(read(buffer));
            if (got == 0)
                return total;
            total += got;
            buffer = buffer.subspan(got);
        }
    }
    return total;
}

Result<size_t> FsFile::read_to_end(std::string& out)
{
    size_t start = out.size();
    // Through a buffer of its own: growing the string ahead of each read
    // zeroed 48 KiB for every small note, most of what reading one cost.
    std::array<char, 16 * 1024> buffer;
    while (true) {
        auto got = read(std::span<char>(buffer));
        if (!got)
            return fail(got.error());
        if (*got == 0)
            return out.size() - start;
        out.append(buffer.data(), *got);
    }
}

Result<void> FsFile::read_exact(std::span<char> buffer)
{
    while (!buffer.empty()) {
        size_t got = WENDLE_TRY(read(buffer));
        if (got == 0)
            return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        buffer = buffer.subspan(got);
    }
    return wendle_shared::ok();
}

Result<void> FsFile::rewind()
{
    WENDLE_TRY(seek(0, SeekFrom::Start));
    return wendle_shared::ok();
}

Result<uint64_t> FsFile::stream_len()
{
    uint64_t here = WENDLE_TRY(seek(0, SeekFrom::Current));
    uint64_t end = WENDLE_TRY(seek(0, SeekFrom::End));
    if (end != here)
        WENDLE_TRY(seek(static_cast<int64_t>(here), SeekFrom::Start));
    return end;
}

Result<uint64_t> FsFile::stream_position()
{
    return seek(0, SeekFrom::Current);
}

namespace {

    /// Whether `path` is `folder` or lies below it, compared part by part.
    bool lies_in(std::filesystem::path const& path, std::filesystem::path const& folder)
    {
        return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
    }

} // namespace

std::optional<VPath> vault_place(Fs const& fs, std::filesystem::path const& abs)
{
    std::optional<VPath> place = VPath::from_abs(fs.root(), abs);
    if (!place)
        return std::nullopt;
    // A part that isn't UTF-8 comes back replaced: the place would name
    // another file than the path, and the links looked at below would be
    // that file's, not those the path goes through.
    if (place->to_abs(fs.root()).lexically_normal() != abs.lexically_normal())
        return std::nullopt;
    std::optional<std::filesystem::path> const real = fs.real_path(*place);
    // Storage that keeps no folder (memory, one encrypted file) holds no
    // links to follow out of it.
    if (!real)
        return place;
    std::string_view const text = place->text();
    std::filesystem::path folder = *real;
    for (size_t parts = std::ranges::count(text, '/') + 1; parts > 0; --parts)
        folder = folder.parent_path();
    std::optional<std::filesystem::path> real_folder;
    std::filesystem::path so_far = folder;
    size_t start = 0;
    while (start <= text.size()) {
        size_t const slash = std::min(text.find('/', start), text.size());
        so_far /= std::string(text.substr(start, slash - start));
        start = slash + 1;
        if (text::has_nul(so_far.native()))
            return std::nullopt;
        auto const status = platform::status(so_far.c_str(), platform::Follow::NoLinks);
        // Nothing stands here, so nothing further on can lead anywhere.
        if (!status)
            break;
        if (!S_ISLNK(status->mode))
            continue;
        std::error_code error;
        std::filesystem::path const target = std::filesystem::canonical(so_far, error);
        if (error)
            return std::nullopt;
        if (!real_folder) {
            real_folder = std::filesystem::canonical(folder, error);
            if (error)
                return std::nullopt;
        }
        if (!lies_in(target, *real_folder))
            return std::nullopt;
    }
    return place;
}

} // namespace wendle_fs
