/*
 * Builds a plugin's package wholly in memory from its folder. pack has the folder's manifest
 * checked, collects and measures the files, then reads each one once, adding its digest to the
 * PACKAGE text as it goes. Only when that text is complete can it be signed, because the signature
 * covers all of it. archive_of then deflates the entries on several threads and hands the results
 * to libzip in their order. Problems travel back as lists of sentences, and no package comes out
 * if there is one.
 */
#include "wendle_plugin/package/pack.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <zip.h>
#include <zlib.h>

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

    // For failures that end packing at once; wraps one sentence in the list that pack returns.
    tl::unexpected<std::vector<std::string>> packing_only(std::string problem)
    {
        return tl::unexpected(std::vector<std::string> { std::move(problem) });
    }

    // Whole MiB, rounded down: 26,000,000 bytes reads as 24 MiB. The 20 is written out, so it has
    // to change together with MAX_BYTES.
    std::string too_big(std::uint64_t total)
    {
        return "it's " + std::to_string(total / (1024 * 1024)) + " MiB; a package holds at most 20 MiB";
    }

    /// The file's bytes, never through a link, at most `limit` of them (one
    /// more tells that it grew past the limit since it was measured).
    tl::expected<std::string, std::string> read_plain(fs::path const& path, std::uint64_t limit)
    {
        // O_NOFOLLOW makes the open fail when the path's last part is a link, which catches a file
        // replaced by a link after walk looked at it.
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
            // Once the buffer is full, the next read goes into one spare byte. For a file measured
            // at 10 bytes that read returns 0 and ends the loop without the buffer ever growing.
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
                // The file grew after fstat: the probed byte is kept and up to 64 KiB of room
                // added, never beyond the limit, so a file that keeps growing can't make this run
                // on.
                bytes.resize(std::min<std::uint64_t>(limit, bytes.size() + 64 * 1024));
            }
            have += static_cast<std::size_t>(got);
        }
        // Cuts off room that was never filled, either from the last growth or because the file
        // shrank after it was measured.
        bytes.resize(have);
        return bytes;
    }

    // For the early returns of archive_of: zip_discard drops the archive's pending changes and
    // frees it without writing.
    struct ArchiveDiscard {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };

    std::string zip_reason(zip_error_t* error)
    {
        return zip_error_strerror(error);
    }

    /// An entry's bytes deflated ahead of writing, so that the entries can be
    /// compressed side by side: libzip writes them one after another.
    struct Deflated {
        std::string data;
        // The size and CRC are those of the original bytes, as a ZIP entry records them; the
        // compressed size is data's length.
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        bool failed = false;
    };

    Deflated deflate_entry(std::string const& bytes)
    {
        Deflated out;
        out.size = bytes.size();
        out.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<Bytef const*>(bytes.data()), bytes.size()));
        z_stream stream {};
        // Raw deflate, level 6, as libzip itself would write it.
        if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
            out.failed = true;
            return out;
        }
        // deflateBound gives room for the worst case, so a single call with Z_FINISH must reach
        // Z_STREAM_END; any other result counts as failed. The narrowing casts lose nothing for
        // plugin files, which pack holds to 20 MiB in total.
        out.data.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data.data());
        stream.avail_out = static_cast<uInt>(out.data.size());
        out.failed = deflate(&stream, Z_FINISH) != Z_STREAM_END;
        out.data.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    /// Deflates every entry, a share of them on each of a few threads.
    std::vector<Deflated> deflate_all(std::vector<std::pair<std::string, std::string>> const& entries)
    {
        std::vector<Deflated> out(entries.size());
        // hardware_concurrency may return 0, hence the lower bound of 1. The upper bound must not
        // fall below it, so entries may not be empty; pack always puts PACKAGE in.
        std::size_t const workers
            = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::min<std::size_t>(8, entries.size()));
        std::vector<std::thread> threads;
        for (std::size_t w = 1; w < workers; ++w) {
            threads.emplace_back([&, w] {
                // Strides share the work without a lock: with 4 workers and 10 entries, worker 1
                // takes 1, 5 and 9, and the calling thread 0, 4 and 8. Each slot of out has one
                // writer, and out isn't resized while they run.
                for (std::size_t i = w; i < entries.size(); i += workers)
                    out[i] = deflate_entry(entries[i].second);
            });
        }
        for (std::size_t i = 0; i < entries.size(); i += workers)
            out[i] = deflate_entry(entries[i].second);
        for (std::thread& thread : threads)
            thread.join();
        return out;
    }

    // The read position of one entry's source. It only borrows the Deflated, which must stay alive
    // until zip_close has read it, but owns its error, hence no copying.
    struct Precompressed {
        explicit Precompressed(Deflated const* deflated)
            : entry(deflated)
        {
            zip_error_init(&error);
        }
        ~Precompressed() { zip_error_fini(&error); }
        Precompressed(Precompressed const&) = delete;
        Precompressed& operator=(Precompressed const&) = delete;

        Deflated const* entry;
        std::size_t at = 0;
        zip_error_t error;
    };

    /// A libzip source of deflated bytes that says so in its stat, so that
    /// libzip writes them as they are with the given size and CRC.
    zip_int64_t precompressed_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* source = static_cast<Precompressed*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Opening rewinds, so the same source can be read from the start again.
            source->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // At the end of the data n is 0, which is how libzip learns that the entry is
            // complete.
            std::size_t const n = std::min<std::size_t>(length, source->entry->data.size() - source->at);
            std::memcpy(data, source->entry->data.data() + source->at, n);
            source->at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = source->entry->size;
            stat->comp_size = source->entry->data.size();
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = source->entry->crc;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            // The source owns its state from the moment zip_source_function succeeds, so this is
            // where it is freed; archive_of deletes it only when that call fails.
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }

    /// The archive of the entries in order, each deflated at level 6 with
    /// the mode 0644 and the time 1980-01-01 00:00 (DOS date 0x0021), set
    /// directly so that no time zone enters it.
    tl::expected<Bytes, std::string> archive_of(std::vector<std::pair<std::string, std::string>> const& entries)
    {
        // Declared ahead of the archive on purpose: the entry sources point into this vector, and
        // locals are destroyed in reverse order, so it outlasts them on every return.
        std::vector<Deflated> const deflated = deflate_all(entries);
        if (std::ranges::any_of(deflated, &Deflated::failed))
            return tl::unexpected(std::string("deflate failed"));
        zip_error_t error;
        zip_error_init(&error);
        // An empty buffer that libzip writes the archive into, so no temporary file is needed.
        zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!source) {
            std::string const why = zip_reason(&error);
            zip_error_fini(&error);
            return tl::unexpected(why);
        }
        // Closing or discarding the archive gives up its reference to the source. This second
        // reference, held by kept, leaves the finished bytes readable after zip_close.
        zip_source_keep(source);
        std::unique_ptr<zip_source_t, decltype(&zip_source_free)> kept(source, &zip_source_free);
        std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(source, ZIP_TRUNCATE, &error));
        if (!archive) {
            std::string const why = zip_reason(&error);
            zip_error_fini(&error);
            return tl::unexpected(why);
        }
        zip_error_fini(&error);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto* state = new Precompressed(&deflated[i]);
            zip_source_t* content = zip_source_function(archive.get(), precompressed_source, state);
            if (!content)
                delete state;
            zip_int64_t const index
                = content ? zip_file_add(archive.get(), entries[i].first.c_str(), content, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0) {
                // zip_file_add takes the source over only when it succeeds, so after a failure it
                // has to be freed here, and its state goes with it.
                if (content)
                    zip_source_free(content);
                return tl::unexpected(std::string(zip_strerror(archive.get())));
            }
            auto const at = static_cast<zip_uint64_t>(index);
            // A DOS date packs years since 1980, month and day as year << 9 | month << 5 | day: 0
            // + 32 + 1 is 0x0021. The Unix mode, here a regular file with rw-r--r--, belongs in
            // the upper 16 bits of the external attributes.
            if (zip_file_set_dostime(archive.get(), at, 0, 0x0021, 0) != 0
                || zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
                return tl::unexpected(std::string(zip_strerror(archive.get())));
        }
        // The sources are read and the archive is assembled only now. On failure the handle stays
        // valid, for the message here and for the deleter; on success libzip has freed it, so
        // release() must follow or it would be freed twice.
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
        // A short read is an error too, as the buffer was sized from the archive's own stat and
        // has to be filled completely.
        if (got < 0 || static_cast<std::uint64_t>(got) != out.size())
            return tl::unexpected(std::string(zip_error_strerror(zip_source_error(source))));
        return out;
    }

    std::span<std::uint8_t const> bytes_view(std::string const& text)
    {
        return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
    }

} // namespace

// Recurses depth first, adding to files and problems instead of stopping, so the user sees the
// problems of the whole tree at once. prefix is empty at the top and otherwise ends in "/".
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
        // Hidden names and packages lying in the folder are left out without a word, so packing
        // into the plugin's own folder doesn't put the last package into the next.
        if (name.starts_with('.') || name.ends_with(".wendle-plugin"))
            continue;
        // pack writes these two entries itself. Only the top level clashes: "docs/PACKAGE" is an
        // ordinary file.
        if (prefix.empty() && (name == "PACKAGE" || name == "SIGNATURE"))
            continue;
        std::string const relative = prefix + name;
        // Looks at the entry itself and not at a link's target, so a link to a folder is reported
        // instead of entered, and a link back to a parent can't cause endless recursion.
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
    // walk's order isn't the order of whole paths: it gives "a/b" before "a.txt", as the folder
    // "a" sorts first, yet "." comes before "/" in bytes. Sorting again puts the listing and the
    // archive in byte order of the full path.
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
    // Two separate outcomes: an error when the folder doesn't check out, and a filled missing list
    // beside a manifest that does. Either one stops the packing.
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
        // A file whose size can't be had counts as 0 here; read_plain opens it later and reports
        // its own error.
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
        // The limit is what is left plus one byte: with 3 bytes left it is 4, and reading a fourth
        // takes total past MAX_BYTES. As total never exceeds MAX_BYTES at this point, the limit is
        // at least 1.
        tl::expected<std::string, std::string> bytes = read_plain(path, MAX_BYTES + 1 - total);
        if (!bytes)
            return packing_only(packing_quote(relative) + ": " + bytes.error());
        total += bytes->size();
        if (total > MAX_BYTES)
            return packing_only(too_big(total));
        // The digest and size come from the very bytes that get packed, so a file edited meanwhile
        // can't make listing and archive disagree. This must come before the move below, which
        // takes the bytes away.
        entries[0].second += sha256_hex(*bytes) + " " + std::to_string(bytes->size()) + " " + relative + "\n";
        entries.emplace_back(relative, std::move(*bytes));
    }

    auto const log_file
        = std::ranges::find(entries, std::string(signers::FILE_NAME), &decltype(entries)::value_type::first);
    // A signer log is checked even for an unsigned package, and against this plugin's id. With a
    // key, its public half must also be among the log's current signers.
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
    // The suggested file name joins id and version: "clock" at 1.2.0 gives
    // "clock-1.2.0.wendle-plugin", an ending that walk skips.
    return Packed { id + "-" + version + ".wendle-plugin", std::move(*archive) };
}

} // namespace wendle_plugin::package
