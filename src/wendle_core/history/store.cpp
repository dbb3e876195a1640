#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::history {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    /// Chains are at most 19 patches deep when written; this bounds what a
    /// damaged or hostile chain (a cycle included) can cost.
    constexpr unsigned DEEPEST_LEVEL = 80;

} // namespace

History::History(std::shared_ptr<wendle_fs::Fs> fs, std::string device)
    : m_fs(std::move(fs))
    , m_root(m_fs->root())
    , m_dir(m_root / ".wendle" / "history")
    , m_device(std::move(device))
{
}

History History::new_in(std::shared_ptr<wendle_fs::Fs> fs, std::string device)
{
    return History(std::move(fs), std::move(device));
}

std::filesystem::path History::below(std::string_view relative) const
{
    // Joined as text: names here come from list lines other computers wrote,
    // and a path join would let an absolute one replace the history folder.
    // Whatever the text holds, `inside` refuses a result that leaves the vault.
    std::string joined = m_dir.native();
    joined += '/';
    joined += relative;
    return joined;
}

std::optional<wendle_fs::VPath> History::inside(std::filesystem::path const& path) const
{
    return wendle_fs::VPath::from_abs(m_root, path);
}

std::filesystem::path History::object_path(std::string_view digest) const
{
    std::string_view folder = "00";
    if (digest.size() >= 2 && wendle_shared::utf8::is_char_boundary(digest, 2))
        folder = digest.substr(0, 2);
    std::string relative = "objects/";
    relative += folder;
    relative += '/';
    relative += digest;
    return below(relative);
}

std::optional<wendle_fs::VPath> History::object_vpath(std::string_view digest) const
{
    // A digest is one file name. Separators would be folded away by the path
    // rules ("/x" naming objects/x/x), so they are refused outright.
    if (digest.empty() || digest.find('/') != std::string_view::npos)
        return std::nullopt;
    return inside(object_path(digest));
}

Result<std::string> History::write_object(Object const& object) const
{
    std::string const bytes = encode_object(object);
    std::string name = digest(bytes);
    auto path = object_vpath(name);
    if (!path)
        return wendle_shared::fail(ErrorKind::Other, "the object isn't in the vault");
    // Objects never change once written: one already there is left untouched.
    if (auto meta = m_fs->metadata(*path); meta && !meta->is_dir)
        return name;
    WENDLE_TRY(vault::write_own_bytes_in(*m_fs, *path, bytes));
    return name;
}

std::optional<Object> History::read_object(std::string_view digest) const
{
    auto path = object_vpath(digest);
    if (!path)
        return std::nullopt;
    auto bytes = m_fs->read(*path);
    if (!bytes || !wendle_shared::utf8::is_valid(*bytes))
        return std::nullopt;
    return decode_object(*bytes);
}

std::optional<uint64_t> History::depth(std::string_view digest) const
{
    auto object = read_object(digest);
    if (!object)
        return std::nullopt;
    if (auto const* patch = std::get_if<Patch>(&*object))
        return patch->depth;
    return 0;
}

std::optional<std::string> History::text_of(std::string_view digest, TextCache& cache, unsigned level) const
{
    auto const* text = cached_text(digest, cache, level);
    if (!text)
        return std::nullopt;
    return *text;
}

std::string const* History::cached_text(std::string_view digest, TextCache& cache, unsigned level) const
{
    // Texts stay in the cache and are handed down the chain by address: a
    // deep chain of a large note would otherwise copy it twice per level.
    // Elements of an unordered map keep their address when others are added.
    std::string key(digest);
    if (auto found = cache.find(key); found != cache.end())
        return &found->second;
    if (level > DEEPEST_LEVEL)
        return nullptr;
    auto object = read_object(digest);
    if (!object)
        return nullptr;
    std::optional<std::string> text;
    if (auto* whole = std::get_if<Whole>(&*object)) {
        text = std::move(whole->text);
    } else {
        auto const& patch = std::get<Patch>(*object);
        auto const* base = cached_text(patch.base, cache, level + 1);
        if (!base)
            return nullptr;
        text = history::apply(*base, patch.ops);
        if (!text)
            return nullptr;
    }
    return &cache.insert_or_assign(std::move(key), std::move(*text)).first->second;
}

std::optional<std::string> History::text_at(std::filesystem::path const& path) const
{
    auto vpath = inside(path);
    if (!vpath)
        return std::nullopt;
    auto bytes = m_fs->read(*vpath);
    if (!bytes || !wendle_shared::utf8::is_valid(*bytes))
        return std::nullopt;
    return std::move(*bytes);
}

Result<void> History::append_to(std::filesystem::path const& path, std::string_view text) const
{
    auto vpath = inside(path);
    if (!vpath)
        return wendle_shared::fail(ErrorKind::Other, wendle_fs::text::lossy(path) + " isn't in the vault");
    return vault::append_own_in(*m_fs, *vpath, text);
}

} // namespace wendle_core::history
