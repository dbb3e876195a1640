/*
 * Turns a picture reference into the path of an existing file, and such a path into a storage that
 * can read it. `resolve` answers from a memo keyed by a hash; when that has no usable answer,
 * `look` tries the possible places in a fixed order, ending with a table of file names built on
 * first need. Replacing or rescanning the vault drops both the memo and the table, since either
 * may change what a reference finds.
 */
#include "wendle_ui/images/resolve.hpp"

#include <system_error>

#include "wendle_core/markdown/links.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_ui::images {

namespace {

    std::uint64_t lookup_hash(std::string_view reference, std::optional<std::filesystem::path> const& base)
    {
        wendle_shared::hash::SipHash13 hash;
        // Keeps a reference without a base apart from one whose base is an empty path.
        hash.write_u64(base ? 1 : 0);
        if (base)
            hash.write(base->native());
        hash.write(reference);
        std::uint8_t const end = 0xff;
        hash.write(std::span<std::uint8_t const>(&end, 1));
        return hash.finish();
    }

    bool plain_name(std::filesystem::path const& name)
    {
        std::string const& text = name.native();
        return !text.empty() && text != "." && text != ".." && name.has_filename() && !name.has_root_path();
    }

} // namespace

void Resolver::set_vault(std::shared_ptr<wendle_fs::Fs> fs)
{
    m_vault = std::move(fs);
    rescanned();
}

void Resolver::rescanned()
{
    m_memo.clear();
    m_names.reset();
}

Resolver::Key Resolver::resolve(std::string_view reference, std::optional<std::filesystem::path> const& base,
    std::optional<std::filesystem::path> const& root, double now)
{
    std::uint64_t const hash = lookup_hash(reference, base);
    if (auto it = m_memo.find(hash); it != m_memo.end()) {
        // A found key is returned at any age, a miss only while fresh: one stored at 10.0 answers
        // until just before 15.0, then the search runs again.
        if (it->second.key || now - it->second.at < MISS_RETRY)
            return it->second.key;
    }
    Key key = look(reference, base, root);
    // Starting over costs only new searches; keys already handed out stay valid because they are
    // shared.
    if (m_memo.size() >= MEMO_LIMIT)
        m_memo.clear();
    m_memo.insert_or_assign(hash, Memo { key, now });
    return key;
}

Resolver::Key Resolver::look(std::string_view reference, std::optional<std::filesystem::path> const& base,
    std::optional<std::filesystem::path> const& root)
{
    std::filesystem::path const decoded = wendle_core::markdown::links::percent_decode(reference);
    auto found
        = [](std::filesystem::path path) { return std::make_shared<std::filesystem::path const>(std::move(path)); };
    // An absolute reference is final: when nothing is there, neither the folders nor the name
    // table is tried.
    if (!decoded.empty() && decoded.native().front() == '/')
        return is_file_at(decoded) ? found(decoded) : nullptr;
    // Joined as written: "../" parts stay, and the storage decides.
    if (base) {
        std::filesystem::path const beside = *base / decoded;
        if (is_file_at(beside))
            return found(beside);
    }
    if (!root)
        return nullptr;
    if (std::filesystem::path const top = *root / decoded; is_file_at(top))
        return found(top);
    // Only the last part counts here, so `old/cat.png` may find a `cat.png` in another folder.
    std::filesystem::path const name = decoded.filename();
    if (!plain_name(name))
        return nullptr;
    if (!m_names)
        m_names = m_vault ? wendle_core::vault::files_by_name_in(*m_vault) : wendle_core::vault::files_by_name(*root);
    auto it = m_names->find(name.native());
    return it == m_names->end() ? nullptr : found(it->second);
}

bool Resolver::is_file_at(std::filesystem::path const& path) const
{
    if (m_vault) {
        // For a path inside the vault its answer is final; the disk is asked only about paths
        // outside.
        if (std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(m_vault->root(), path)) {
            auto meta = m_vault->metadata(*inside);
            return meta && !meta->is_dir;
        }
    }
    // With an error code, a failed look counts as no file and does not throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<PictureSource> Resolver::source(std::filesystem::path const& key) const
{
    if (m_vault) {
        if (std::optional<wendle_fs::VPath> inside = wendle_fs::VPath::from_abs(m_vault->root(), key))
            return PictureSource { m_vault, std::move(*inside) };
    }
    std::filesystem::path const folder = key.parent_path();
    std::filesystem::path const name = key.filename();
    if (folder.empty() || !plain_name(name) || !wendle_shared::utf8::is_valid(name.native()))
        return std::nullopt;
    std::optional<wendle_fs::VPath> path = wendle_fs::VPath::parse(name.native());
    if (!path)
        return std::nullopt;
    // The storage is rooted at the picture's own folder, so the path in it is the bare name.
    return PictureSource { std::make_shared<wendle_fs::disk::DiskFs>(folder), std::move(*path) };
}

} // namespace wendle_ui::images
