#include "wendle_plugin/package/pack.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/signers.hpp"
#include "wendle_shared/error.hpp"

namespace wendle_plugin::package {

namespace fs = std::filesystem;

namespace {

    std::string packing_quote(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    tl::unexpected<std::vector<std::string>> packing_only(std::string problem)
    {
        return tl::unexpected(std::vector<std::string> { std::move(problem) });
    }

    std::string too_big(std::uint64_t total)
    {
        return "it's " + std::to_string(total / (1024 * 1024)) + " MiB; a package holds at most 20 MiB";
    }

    /// The file's bytes, never through a link, at most `limit` of them (one
    /// more tells that it grew past the limit since it was measured).
    tl::expected<std::string, std::string> read_plain(fs::path const& path, std::uint64_t limit)
    {
        int const fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return tl::unexpected(wendle_shared::Error::from_errno(errno).message());
        wendle_fs::io::Descriptor const file(fd);
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            return tl::unexpected(wendle_shared::Error::from_errno(errno).message());
        // Sized by what it measures now; a one-byte probe tells whether it grew.
        std::string bytes(
            static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), limit)), '\0');
        std::size_t have = 0;
        while (have < limit) {
            char probe = 0;
            bool const probing = have == bytes.size();
            char* into = probing ? &probe : bytes.data() + have;
            std::size_t const room = probing ? 1 : bytes.size() - have;
            ssize_t const got = ::read(fd, into, room);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return tl::unexpected(wendle_shared::Error::from_errno(errno).message());
            }
            if (got == 0)
                break;
            if (probing) {
                bytes.push_back(probe);
                bytes.resize(std::min<std::uint64_t>(limit, bytes.size() + 64 * 1024));
            }
            have += static_cast<std::size_t>(got);
        }
        bytes.resize(have);
        return bytes;
    }

    struct ArchiveDiscard {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };

    std::string zip_reason(zip_error_t* error)
    {
        return zip_error_strerror(error);
    }

    /// The archive of the entries in order, each deflated at level 6 with
    /// the mode 0644 and the time 1980-01-01 00:00 (DOS date 0x0021), set
    /// directly so that no time zone enters it.
    tl::expected<Bytes, std::string> archive_of(std::vector<std::pair<std::string, std::string>> const& entries)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!source) {
            std::string const why = zip_reason(&error);
            zip_error_fini(&error);
            return tl::unexpected(why);
        }
        zip_source_keep(source);
        std::unique_ptr<zip_source_t, decltype(&zip_source_free)> kept(source, &zip_source_free);
        std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(source, ZIP_TRUNCATE, &error));
        if (!archive) {
            std::string const why = zip_reason(&error);
            zip_error_fini(&error);
            return tl::unexpected(why);
        }
        zip_error_fini(&error);
        for (auto const& [name, bytes] : entries) {
            zip_source_t* content = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
            zip_int64_t const index
                = content ? zip_file_add(archive.get(), name.c_str(), content, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0) {
                if (content)
                    zip_source_free(content);
                return tl::unexpected(std::string(zip_strerror(archive.get())));
            }
            auto const at = static_cast<zip_uint64_t>(index);
            if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 6) != 0
                || zip_file_set_dostime(archive.get(), at, 0, 0x0021, 0) != 0
                || zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
                return tl::unexpected(std::string(zip_strerror(archive.get())));
        }
        if (zip_close(archive.get()) != 0)
            return tl::unexpected(std::string(zip_strerror(archive.get())));
        archive.release();

        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0)
            return tl::unexpected(std::string(zip_error_strerror(zip_source_error(source))));
        Bytes out(static_cast<std::size_t>(stat.size));
        zip_int64_t const got = zip_source_read(source, out.data(), out.size());
        zip_source_close(source);
        if (got < 0 || static_cast<std::uint64_t>(got) != out.size())
            return tl::unexpected(std::string(zip_error_strerror(zip_source_error(source))));
        return out;
    }

    std::span<std::uint8_t const> bytes_view(std::string const& text)
    {
        return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
    }

} // namespace

void walk(fs::path const& folder, std::string const& prefix, FileList& files, std::vector<std::string>& problems)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        problems.push_back(packing_quote(prefix) + " can't be read");
        return;
    }
    std::vector<fs::path> paths;
    for (fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error)
            break;
        paths.push_back(entries->path());
    }
    // Byte order, so that problems come in the same order on every system.
    std::ranges::sort(paths, {}, [](fs::path const& path) -> std::string const& { return path.native(); });
    for (fs::path const& path : paths) {
        std::string const name = wendle_fs::text::lossy(path.filename());
        if (name.starts_with('.') || name.ends_with(".wendle-plugin"))
            continue;
        if (prefix.empty() && (name == "PACKAGE" || name == "SIGNATURE"))
            continue;
        std::string const relative = prefix + name;
        fs::file_status const status = fs::symlink_status(path, error);
        if (error)
            continue;
        if (fs::is_directory(status))
            walk(path, relative + "/", files, problems);
        else if (fs::is_symlink(status))
            problems.push_back(packing_quote(relative) + " is a link; a package holds only files");
        else if (std::optional<std::string> refusal = refused(relative))
            problems.push_back(std::move(*refusal));
        else
            files.emplace_back(relative, path);
    }
}

tl::expected<FileList, std::vector<std::string>> files_of(fs::path const& folder)
{
    FileList files;
    std::vector<std::string> problems;
    walk(folder, "", files, problems);
    std::ranges::sort(files, {}, &FileList::value_type::first);
    if (files.size() > MAX_FILES)
        problems.push_back(
            "it has " + std::to_string(files.size()) + " files; a package holds at most " + std::to_string(MAX_FILES));
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return files;
}

tl::expected<Packed, std::vector<std::string>> pack(fs::path const& folder, Key const* key)
{
    std::vector<std::string> missing;
    installed::Checked manifest = installed::read_folder(folder, missing);
    if (!manifest)
        return tl::unexpected(std::move(manifest.error()));
    if (!missing.empty())
        return tl::unexpected(std::move(missing));
    tl::expected<FileList, std::vector<std::string>> files = files_of(folder);
    if (!files)
        return tl::unexpected(std::move(files.error()));

    // Measured before anything is read, so an oversized folder costs nothing.
    std::uint64_t measured = 0;
    for (auto const& [relative, path] : *files) {
        std::error_code error;
        std::uint64_t const size = fs::file_size(path, error);
        measured += error ? 0 : size;
    }
    if (measured > MAX_BYTES)
        return packing_only(too_big(measured));

    std::string const id = manifest->id.text();
    std::string const version = manifest->version.text();
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(files->size() + 2);
    entries.emplace_back("PACKAGE", std::string(LISTING_TAG) + "\nid " + id + "\nversion " + version + "\n");
    std::uint64_t total = 0;
    for (auto const& [relative, path] : *files) {
        tl::expected<std::string, std::string> bytes = read_plain(path, MAX_BYTES + 1 - total);
        if (!bytes)
            return packing_only(packing_quote(relative) + ": " + bytes.error());
        total += bytes->size();
        if (total > MAX_BYTES)
            return packing_only(too_big(total));
        entries[0].second += sha256_hex(*bytes) + " " + std::to_string(bytes->size()) + " " + relative + "\n";
        entries.emplace_back(relative, std::move(*bytes));
    }

    auto const log_file
        = std::ranges::find(entries, std::string(signers::FILE_NAME), &decltype(entries)::value_type::first);
    if (log_file != entries.end()) {
        tl::expected<signers::Log, std::string> log = signers::Log::parse(wendle_fs::text::lossy(log_file->second));
        if (!log)
            return packing_only(std::move(log.error()));
        if (tl::expected<void, std::string> checked = log->check(id); !checked)
            return packing_only(std::move(checked.error()));
        if (key) {
            signers::Signers const now = log->signers();
            if (std::ranges::find(now, key->public_hex()) == now.end())
                return packing_only("your key isn't one of its signers (signers.toml): one of them has to add it "
                                    "with wendle plugin signers add");
        }
    }

    if (key) {
        std::string const& listing = entries[0].second;
        // A fixed shape: the TOML writer would sort the keys.
        entries.insert(entries.begin() + 1,
            { "SIGNATURE",
                "format = \"" + std::string(SIGNATURE_FORMAT) + "\"\n\n[[signature]]\nrole = \"author\"\nkey = \""
                    + key->public_hex() + "\"\nsig = \"" + key->sign_hex(signed_text("author", bytes_view(listing)))
                    + "\"\n" });
    }
    tl::expected<Bytes, std::string> archive = archive_of(entries);
    if (!archive)
        return packing_only("couldn't write the package: " + archive.error());
    return Packed { id + "-" + version + ".wendle-plugin", std::move(*archive) };
}

} // namespace wendle_plugin::package
