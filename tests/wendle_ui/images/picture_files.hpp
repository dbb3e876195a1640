/*
 * Supplies decoder tests with input bytes, storages to read them from and short ways to look at
 * the result. Bytes come from fixture files on disk or from pixels encoded as PNG, and `vault_of`
 * puts them into an in-memory storage rooted at "/in-memory". `Handing` can be laid over such a
 * storage to count what a decoder asks of it, or to refuse metadata. The decoded result then goes
 * through `still` for its picture or `message_of` for its error. Failures in these helpers mostly
 * come back as empty values, so the calling test has to check them.
 */
#pragma once

// Picture files for the decoder tests: the kept fixtures, pictures made on
// the spot, and a storage that can't tell a file's size.

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/source_root.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/images/decode.hpp"

namespace picture_files {

inline std::string read_file(std::filesystem::path const& path)
{
    // Binary mode keeps the bytes as they are on platforms that would otherwise translate line
    // ends. A file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline std::string fixture(std::string const& name)
{
    return read_file(wendle_test::source_path("tests/wendle_ui/images/fixtures/" + name));
}

/// An 8-bit RGBA PNG of straight pixels.
inline std::string png_of(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> const& rgba)
{
    // Pixels the encoder refuses give an empty string, which no decoder takes for a picture.
    auto png = wendle_ui::app_mark::png_rect(rgba, width, height);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

/// A PNG of one colour.
inline std::string flat_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour)
{
    // Widened before multiplying: in 32 bits, 65536 * 65536 would wrap to 0.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = colour[i % 4];
    return png_of(width, height, rgba);
}

// Tests that build paths for these files by hand must use the same "/in-memory" root.
inline std::shared_ptr<wendle_fs::mem::MemFs> vault_of(std::vector<std::pair<std::string, std::string>> files)
{
    return std::shared_ptr<wendle_fs::mem::MemFs>(
        wendle_fs::mem::MemFs::holding("/in-memory", { std::move(files), {} }));
}

// The parse result is unwrapped without a check, so pass only text that is a valid storage path.
inline wendle_fs::VPath vpath(std::string_view text)
{
    return *wendle_fs::VPath::parse(text);
}

/// Hands everything to another storage, answering no metadata when told
/// to, and counts the questions that reach the files.
class Handing final : public wendle_fs::Fs {
public:
    // With `facts` false, `metadata` answers NotFound while `open` and `read` still work, so a
    // decoder has to manage without knowing the size.
    explicit Handing(std::shared_ptr<wendle_fs::Fs> inner, bool facts = true)
        : m_inner(std::move(inner))
        , m_facts(facts)
    {
    }
    /// Opens, reads, metadata and listings asked so far.
    int calls() const { return m_calls.load(); }

    std::filesystem::path const& root() const override { return m_inner->root(); }
    bool shared() const override { return false; }
    std::optional<wendle_fs::Watched> watched() const override { return std::nullopt; }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const& path) const override
    {
        // One open is one call; reads made through the returned file go straight to the inner
        // storage and aren't counted.
        ++m_calls;
        return m_inner->open(path);
    }
    wendle_shared::Result<std::string> read(wendle_fs::VPath const& path) const override
    {
        ++m_calls;
        return m_inner->read(path);
    }
    // Changes are handed on uncounted, so a test can alter files without disturbing `calls`.
    wendle_shared::Result<void> write(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->write(path, bytes);
    }
    wendle_shared::Result<void> create_new(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->create_new(path, bytes);
    }
    wendle_shared::Result<void> append(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->append(path, bytes);
    }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        ++m_calls;
        return m_inner->read_dir(folder);
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const& path) const override
    {
        // Counted before the refusal, so a question answered with an error is in the total too.
        ++m_calls;
        if (!m_facts)
            return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "no metadata here");
        return m_inner->metadata(path);
    }
    wendle_shared::Result<void> create_dir(wendle_fs::VPath const& path) override { return m_inner->create_dir(path); }
    wendle_shared::Result<void> create_dir_all(wendle_fs::VPath const& path) override
    {
        return m_inner->create_dir_all(path);
    }
    wendle_shared::Result<void> rename(wendle_fs::VPath const& from, wendle_fs::VPath const& to) override
    {
        return m_inner->rename(from, to);
    }
    wendle_shared::Result<void> remove(wendle_fs::VPath const& path) override { return m_inner->remove(path); }
    std::optional<std::filesystem::path> real_path(wendle_fs::VPath const& path) const override
    {
        return m_inner->real_path(path);
    }

private:
    std::shared_ptr<wendle_fs::Fs> m_inner;
    bool m_facts = true;
    mutable std::atomic<int> m_calls { 0 };
};

/// The one frame of a decoded still picture; fails the test otherwise.
inline std::optional<wendle_ui::images::Frame> still(wendle_ui::images::Decoded const& decoded)
{
    // An error, another kind of picture and any number of frames but one give nullopt, for the
    // caller to assert on.
    if (!decoded)
        return std::nullopt;
    auto const* frames = std::get_if<wendle_ui::images::picture::Frames>(&*decoded);
    if (!frames || frames->frames.size() != 1)
        return std::nullopt;
    // Returned as a copy, so the frame outlives `decoded`, which callers may pass as a temporary.
    return frames->frames.front();
}

// A success gives a fixed text instead of an empty one, so a test expecting an error fails with a
// readable difference.
inline std::string message_of(wendle_ui::images::Decoded const& decoded)
{
    return decoded ? std::string("(a picture)") : std::string(decoded.error());
}

} // namespace picture_files
