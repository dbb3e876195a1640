#include "wendle_fs/fs.hpp"

#include <array>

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

} // namespace wendle_fs
