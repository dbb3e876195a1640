// Reading a package from its bytes. Every size the archive declares is
// untrusted: entries are read in bounded pieces up to what is left of the
// limit, so a small file that claims or inflates to gigabytes costs no more
// than the limit.

#include "wendle_plugin/package.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

#include <zip.h>

#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_plugin/paths.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_plugin::package {

namespace {

    using Entry = std::pair<std::string, Bytes>;

    // Discards rather than closes, so nothing is ever written back; the archive is only read here.
    struct ArchiveCloser {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };
    struct EntryCloser {
        void operator()(zip_file_t* entry) const { zip_fclose(entry); }
    };

    // Names come out of the archive as raw bytes, so they pass through `lossy` before they join a
    // message. Anything that compares names must use the raw form instead.
    std::string quote_name(std::string_view name)
    {
        return "\u201c" + wendle_fs::text::lossy(name) + "\u201d";
    }

    // For problems that stop the reading at once. Problems that can be gathered go into a
    // `Problems` list in `read_trusting` instead.
    tl::unexpected<Problems> only(std::string problem)
    {
        return tl::unexpected(Problems { std::move(problem) });
    }

    tl::unexpected<Problems> unreadable(std::string_view reason)
    {
        return only("it isn't a package wendle can read: " + std::string(reason));
    }

    // A view over the same memory, with no copy and no check: the bytes must outlive it, and
    // whoever needs real text tests it with `utf8::is_valid` first.
    std::string_view as_text(std::span<std::uint8_t const> bytes)
    {
        return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
    }

    bool is_link(zip_t* archive, zip_uint64_t index)
    {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
            return false;
        // Zip keeps the Unix mode in the upper 16 bits of the attributes, and only when the entry
        // says it was made on Unix, so both are tested. Attributes of 0xA1FF0000 shift down to
        // 0xA1FF, whose type bits 0xA000 are S_IFLNK.
        return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    }

    /// Reads at most `limit` bytes of the entry into `out`; false with the
    /// reason in `why` when the reader fails. The declared size only sizes
    /// the first read: a one-byte probe tells whether it lied.
    bool read_bounded(zip_file_t* entry, std::uint64_t limit, std::uint64_t declared, Bytes& out, std::string& why)
    {
        constexpr std::uint64_t PIECE = 256 * 1024;
        // A declared size of 0, which the caller also passes when the archive gives none, skips
        // the first read and starts with the probe. Capping by `limit` keeps a huge claim from
        // being allocated.
        std::uint64_t ask = std::min(limit, declared);
        while (true) {
            if (ask > 0) {
                std::size_t const at = out.size();
                out.resize(at + ask);
                zip_int64_t const got = zip_fread(entry, out.data() + at, ask);
                if (got < 0) {
                    why = zip_file_strerror(entry);
                    return false;
                }
                // `zip_fread` may deliver less than was asked for, so the buffer shrinks to what
                // really came; otherwise zero bytes would pass as content.
                out.resize(at + static_cast<std::size_t>(got));
            }
            // Reaching the limit counts as success here. The caller sees from the size that there
            // was too much.
            if (out.size() >= limit)
                return true;
            std::uint8_t probe = 0;
            zip_int64_t const more = zip_fread(entry, &probe, 1);
            if (more < 0) {
                why = zip_file_strerror(entry);
                return false;
            }
            if (more == 0)
                return true;
            out.push_back(probe);
            // After the probe the size is at most `limit`, so the subtraction can't wrap. Asking
            // for as much as is already there makes long entries grow by doubling. With limit 10,
            // declared 4 and 6 real bytes: 4 are read, the probe adds a fifth, the next ask is 5
            // and gets 1, and the following probe finds the end.
            ask = std::min(limit - out.size(), std::max<std::uint64_t>(out.size(), PIECE));
        }
    }

    struct SignatureEntry {
        std::string role;
        std::string key;
        std::string sig;
    };

    // The signature file as parsed, before any key or signature in it has been checked.
    struct Signatures {
        std::string format;
        std::vector<SignatureEntry> signature;
    };

    // A missing key and a value that isn't a string both give none, so callers can't tell them
    // apart and refuse both alike.
    std::optional<std::string> required_string(toml::Table const& table, std::string const& key)
    {
        auto const found = table.find(key);
        if (found == table.end() || !found->second.as_string())
            return std::nullopt;
        return *found->second.as_string();
    }

    // All or nothing: one entry that lacks a role, key or sig makes the whole file unreadable
    // instead of being skipped. No "signature" at all is accepted and leaves the list empty, while
    // one that isn't an array is refused.
    std::optional<Signatures> signatures_of(std::string_view text)
    {
        wendle_shared::Result<toml::Table> document = toml::parse(text);
        if (!document)
            return std::nullopt;
        Signatures read;
        std::optional<std::string> format = required_string(*document, "format");
        if (!format)
            return std::nullopt;
        read.format = std::move(*format);
        if (auto const found = document->find("signature"); found != document->end()) {
            toml::Array const* entries = found->second.as_array();
            if (!entries)
                return std::nullopt;
            for (toml::Node const& node : *entries) {
                toml::Table const* table = node.as_table();
                if (!table)
                    return std::nullopt;
                std::optional<std::string> role = required_string(*table, "role");
                std::optional<std::string> key = required_string(*table, "key");
                std::optional<std::string> sig = required_string(*table, "sig");
                if (!role || !key || !sig)
                    return std::nullopt;
                read.signature.push_back({ std::move(*role), std::move(*key), std::move(*sig) });
            }
        }
        return read;
    }

    // The reverse of `as_text`, for files read from disk as strings; it borrows the text's memory
    // too.
    std::span<std::uint8_t const> bytes_of(std::string_view text)
    {
        return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
    }

    std::string const MISMATCH = "its signature doesn't match what's in it: it was changed after it was signed";

    /// The signature file's older form: "ed25519 {key}", then the signature
    /// of the listing's own bytes.
    tl::expected<Verified, std::string> verify_older(std::string_view text, std::span<std::uint8_t const> listing)
    {
        std::vector<std::string_view> lines;
        while (!text.empty()) {
            std::size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // A "\r" is dropped only where a "\n" followed it, so "K\r\nS\n" gives "K" and "S".
            // The text is then empty and the loop ends, without an empty third line.
            if (end != std::string_view::npos && line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(line);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
        if (lines.size() < 2)
            return tl::unexpected(std::string("its signature is missing"));
        // Unlike the newer form, this one signs the listing's bytes directly, without going
        // through `signed_text`. The two can't be swapped without breaking packages signed in this
        // form.
        if (!verify_with(lines[0], listing, lines[1]))
            return tl::unexpected(MISMATCH);
        return Verified { std::string(lines[0]), false };
    }

} // namespace

// Success means that the signatures it checked fit the listing, not that the author's key is one
// to accept: that is decided in `Package::trusted_signers`. A file without an author entry also
// succeeds, with `author` left empty.
tl::expected<Verified, std::string> verify(std::span<std::uint8_t const> signature,
    std::span<std::uint8_t const> listing, std::span<std::string const> registry_keys)
{
    std::string_view const text = as_text(signature);
    if (!wendle_shared::utf8::is_valid(text))
        return tl::unexpected(std::string("its signature isn't text"));
    // The older form has to be caught before the TOML parser sees it. The prefix is 8 characters
    // long, so `substr(8)` starts at the key.
    if (text.starts_with("ed25519 "))
        return verify_older(text.substr(8), listing);
    std::optional<Signatures> const read = signatures_of(text);
    if (!read)
        return tl::unexpected(std::string("its signature isn't a kind wendle knows"));
    if (read->format != SIGNATURE_FORMAT)
        return tl::unexpected(std::string("its signature isn't a kind wendle knows (another version of the packer?)"));
    Verified verified;
    for (SignatureEntry const& entry : read->signature) {
        if (entry.role == "author") {
            if (verified.author)
                return tl::unexpected(std::string("it has two authors' signatures"));
            // The role is part of what is signed, so the author and registry signatures are made
            // over separately built texts even though the listing is the same.
            if (!verify_with(entry.key, signed_text("author", listing), entry.sig))
                return tl::unexpected(MISMATCH);
            // Set only once the signature has matched, so a later author entry meets the check
            // above and fails the whole file.
            verified.author = entry.key;
        } else if (entry.role == "registry" && !registry_keys.empty()) {
            // An entry by a registry key not in `registry_keys` is passed over, neither counted
            // nor refused. Once the key is a known one, a signature that doesn't match fails
            // everything.
            if (std::ranges::find(registry_keys, entry.key) == registry_keys.end())
                continue;
            if (!verify_with(entry.key, signed_text("registry", listing), entry.sig))
                return tl::unexpected(std::string("its registry's signature doesn't match what's in it"));
            verified.registry = true;
        }
    }
    return verified;
}

tl::expected<Package, Problems> read_trusting(
    std::span<std::uint8_t const> bytes, std::span<std::string const> registry_keys)
{
    // Phase 1: the archive, its limits and its names.
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the buffer with the caller: libzip reads straight from `bytes`,
    // which must stay alive as long as the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string const why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return unreadable(why);
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // Opening takes over the source only when it succeeds, so it is freed by hand here and
        // nowhere after. The message is copied before `zip_error_fini` because that call releases
        // its storage.
        zip_source_free(source);
        std::string const why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return unreadable(why);
    }
    zip_error_fini(&error);

    zip_int64_t const count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return unreadable(zip_error_strerror(zip_get_error(archive.get())));
    if (static_cast<std::uint64_t>(count) > MAX_ENTRIES)
        return only("it has " + std::to_string(count) + " files; a package holds at most " + std::to_string(MAX_FILES));

    // Problems with the entries themselves. They are gathered over the whole archive, then
    // returned before the listing is looked at, since comparing it with a partial set of files
    // would only add misleading ones.
    Problems first;
    std::vector<Entry> files;
    std::optional<Bytes> listing_bytes;
    std::optional<Bytes> signature_bytes;
    std::set<std::string, std::less<>> seen;
    // Bytes unpacked so far over all entries, PACKAGE and SIGNATURE included. It never exceeds
    // MAX_BYTES when an entry begins, which the limit passed to `read_bounded` relies on.
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto const index = static_cast<zip_uint64_t>(i);
        // The raw flag returns the name as stored, without converting it. Duplicates, refusals and
        // the listing are then all judged on the same bytes.
        char const* stored = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (!stored)
            return unreadable(zip_error_strerror(zip_get_error(archive.get())));
        std::string const name = stored;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) != 0)
            return unreadable(zip_error_strerror(zip_get_error(archive.get())));
        // Declared inside the loop so that each entry is closed before the next one opens, and
        // before the archive itself is discarded.
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
        if (!entry)
            return unreadable(zip_error_strerror(zip_get_error(archive.get())));
        if (name.ends_with('/') || name.ends_with('\\')) {
            // Folder entries carry no content a package needs, so empty ones are skipped, without
            // entering `seen` or `files`. If no size is recorded, the entry isn't taken to be
            // empty.
            if ((stat.valid & ZIP_STAT_SIZE) && stat.size == 0)
                continue;
            first.push_back(quote_name(name) + " is a folder with something in it");
            continue;
        }
        // Two entries of one name would let the listing be checked against
        // one and the other be unpacked over it.
        if (!seen.insert(name).second) {
            first.push_back(quote_name(name) + " is in it twice");
            continue;
        }
        if (is_link(archive.get(), index)) {
            first.push_back(quote_name(name) + " is a link; a package holds only files");
            continue;
        }
        // These two describe the package and aren't part of the plugin. They skip `refused` and
        // stay out of `files`, so the listing isn't expected to name them.
        bool const apart = name == "PACKAGE" || name == "SIGNATURE";
        if (!apart) {
            if (std::optional<std::string> refusal = refused(name)) {
                first.push_back(std::move(*refusal));
                continue;
            }
        }
        Bytes content;
        std::uint64_t const declared = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
        std::string why;
        // The extra byte makes excess visible: with everything but 5 bytes used up, the limit is
        // 6, and an entry that fills it brings the total to one over MAX_BYTES. Without it, an
        // entry cut off at the limit would look like one that fits.
        if (!read_bounded(entry.get(), MAX_BYTES + 1 - total, declared, content, why))
            return unreadable(why);
        total += content.size();
        if (total > MAX_BYTES)
            return only("it unpacks to more than 20 MiB");
        if (name == "PACKAGE")
            listing_bytes = std::move(content);
        else if (name == "SIGNATURE")
            signature_bytes = std::move(content);
        else
            files.emplace_back(name, std::move(content));
    }
    if (!first.empty())
        return tl::unexpected(std::move(first));

    // Phase 2: the listing.
    if (!listing_bytes)
        return only("it has no list of its files (PACKAGE)");
    std::string_view const listing_text = as_text(*listing_bytes);
    if (!wendle_shared::utf8::is_valid(listing_text))
        return only("its list of files isn't text");
    tl::expected<Listing, std::string> listing = parse_listing(listing_text);
    if (!listing)
        return only(std::move(listing.error()));

    // Phase 3: everything else, gathered so the user sees it all at once.
    Problems problems;
    // Both lookups below search by halves and need this order. `seen` has already made the names
    // unique, so at most one entry can match.
    std::ranges::sort(files, {}, &Entry::first);
    // Keys and pointers refer into `listing->entries`, which must not change while this map is in
    // use.
    std::map<std::string_view, ListingEntry const*> listed;
    for (ListingEntry const& entry : listing->entries)
        listed.emplace(entry.path, &entry);
    for (auto const& [path, content] : files) {
        auto const found = listed.find(path);
        // The size is compared first, so a file of the wrong length is refused without being
        // hashed.
        if (found == listed.end())
            problems.push_back(quote_name(path) + " is in it but not in its list");
        else if (found->second->size != content.size() || sha256_hex(content) != found->second->sha256)
            problems.push_back(quote_name(path) + " isn't what its list says: it was changed after it was packed");
    }
    auto const has_file = [&files](std::string_view path) {
        auto const at = std::ranges::lower_bound(files, path, std::less<> {}, &Entry::first);
        return at != files.end() && at->first == path;
    };
    // The other direction: the loop above finds files the list lacks or describes differently,
    // this one finds listed files that are absent. Only both together make the two sets equal.
    for (ListingEntry const& entry : listing->entries) {
        if (!has_file(entry.path))
            problems.push_back(quote_name(entry.path) + " is in its list but not in it");
    }

    // Stays empty when there is no SIGNATURE or when it fails; failing adds a problem, being
    // unsigned doesn't.
    Verified signed_by;
    if (signature_bytes) {
        // The listing goes in as the exact bytes from the archive, not rebuilt from its parsed
        // form. The signature covers the listing and the listing holds each file's hash, so
        // signing one text vouches for every file.
        tl::expected<Verified, std::string> verified = verify(*signature_bytes, *listing_bytes, registry_keys);
        if (verified)
            signed_by = std::move(*verified);
        else
            problems.push_back(std::move(verified.error()));
    }

    // Returns a pointer into `files`, or null when no such file is there. The pointers hold only
    // until `files` is moved into the package at the end.
    auto const file_named = [&files](std::string_view path) -> Bytes const* {
        auto const at = std::ranges::lower_bound(files, path, std::less<> {}, &Entry::first);
        return at != files.end() && at->first == path ? &at->second : nullptr;
    };
    Bytes const* manifest_bytes = file_named("plugin.toml");
    if (!manifest_bytes) {
        problems.push_back("it has no plugin.toml");
        // Every check below needs the manifest, so reading ends here, still handing over all
        // problems found so far.
        return tl::unexpected(std::move(problems));
    }
    auto manifest = manifest::Manifest::parse(wendle_fs::text::lossy(as_text(*manifest_bytes)));
    if (!manifest) {
        problems.push_back("its plugin.toml has problems:");
        for (std::string& problem : manifest.error())
            problems.push_back(std::move(problem));
        return tl::unexpected(std::move(problems));
    }
    std::string const id = manifest->id.text();
    std::string const version = manifest->version.text();
    if (listing->id != id || listing->version != version) {
        problems.push_back("its list is for " + listing->id + " " + listing->version + ", but its plugin.toml is " + id
            + " " + version);
    }
    // The files the manifest refers to: its main file, if it names one, and its themes. Each has
    // to be in the package.
    std::vector<std::string> named;
    if (manifest->main)
        named.push_back(*manifest->main);
    named.insert(named.end(), manifest->contributes.themes.begin(), manifest->contributes.themes.end());
    for (std::string const& path : named) {
        if (!file_named(path))
            problems.push_back(quote_name(path) + " isn't in it");
    }

    std::optional<signers::Log> log;
    if (Bytes const* log_bytes = file_named(signers::FILE_NAME)) {
        tl::expected<signers::Log, std::string> read = signers::Log::parse(wendle_fs::text::lossy(as_text(*log_bytes)));
        if (!read) {
            problems.push_back(std::move(read.error()));
        } else if (tl::expected<void, std::string> checked = read->check(id); !checked) {
            // The log is kept only if it both parses and passes `check` for this plugin's id;
            // otherwise its signers are never consulted.
            problems.push_back(std::move(checked.error()));
        } else {
            log = std::move(*read);
            signers::Signers const now = log->signers();
            // Compares with the log's current signers only. An unsigned package passes this step
            // even when it carries a log.
            if (signed_by.author && std::ranges::find(now, *signed_by.author) == now.end())
                problems.push_back("it's signed by a key its " + std::string(signers::FILE_NAME) + " doesn't name");
        }
    }
    // A `Package` is built only when the list is empty, so holding one means that all the checks
    // above passed.
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return Package {
        .manifest = std::move(*manifest),
        .files = std::move(files),
        .listing = std::move(*listing_bytes),
        .signer = std::move(signed_by.author),
        .log = std::move(log),
        .signature = std::move(signature_bytes),
        .registry = signed_by.registry,
    };
}

// Works on an unpacked folder and checks it anew from disk. None stands for several cases alike:
// no signature, one without an author, one that doesn't match, or a listed file that is missing or
// changed.
std::optional<std::string> signer_of(std::filesystem::path const& folder)
{
    wendle_shared::Result<std::string> signature = wendle_fs::io::read_file(folder / "SIGNATURE");
    wendle_shared::Result<std::string> listing = wendle_fs::io::read_file(folder / "PACKAGE");
    if (!signature || !listing)
        return std::nullopt;
    // With no registry keys given, registry entries are passed over and only the author's
    // signature counts.
    tl::expected<Verified, std::string> verified = verify(bytes_of(*signature), bytes_of(*listing), {});
    if (!verified || !wendle_shared::utf8::is_valid(*listing))
        return std::nullopt;
    tl::expected<Listing, std::string> const parsed = parse_listing(*listing);
    if (!parsed)
        return std::nullopt;
    for (ListingEntry const& entry : parsed->entries) {
        // Has to come before the join: an absolute path such as "/etc/x" would replace `folder` in
        // `folder / entry.path`, and ".." would climb out of it.
        if (!inside(entry.path))
            return std::nullopt;
        wendle_shared::Result<std::string> content = wendle_fs::io::read_file(folder / entry.path);
        if (!content || content->size() != entry.size || sha256_hex(*content) != entry.sha256)
            return std::nullopt;
    }
    return std::move(verified->author);
}

// Works out which keys to trust from now on, given what was pinned for the installed version. It
// changes nothing itself: the caller gets the new trust to keep, or the reason for refusing.
tl::expected<signers::Trust, std::string> Package::trusted_signers(std::optional<signers::Trust> const& pinned) const
{
    if (!signer) {
        if (pinned)
            return tl::unexpected(std::string(
                "the version you have is signed and this one isn't: an update has to be signed by a key it trusts"));
        // Unsigned with nothing pinned is allowed and gives an empty trust.
        return signers::Trust {};
    }
    signers::Trust candidate;
    if (!log) {
        // Without a log the keys can't change: a pinned trust is carried over whole, its log mark
        // included, and a first install trusts just the signer. With A pinned, a package signed by
        // B and bringing no log therefore fails the check below.
        candidate = pinned ? *pinned : signers::Trust { { *signer }, std::nullopt };
    } else {
        std::string const id = manifest.id.text();
        if (pinned) {
            // With something pinned, the log's own list of signers isn't taken at its word:
            // `signers_after` derives the keys from the pinned trust, or fails.
            tl::expected<signers::Signers, std::string> after = log->signers_after(id, *pinned);
            if (!after)
                return tl::unexpected(std::move(after.error()));
            candidate.keys = std::move(*after);
        } else {
            candidate.keys = log->signers();
        }
        candidate.log = log->mark(id);
    }
    if (std::ranges::find(candidate.keys, *signer) == candidate.keys.end()) {
        return tl::unexpected("it's signed by a key the version you have doesn't trust (" + fingerprint(*signer)
            + "): an update has to be signed by one it trusts, or one they handed over to");
    }
    return candidate;
}

// Only a lower version is refused. With 1.2.0 installed, 1.1.9 fails while 1.2.0 itself passes and
// can be installed again; with nothing installed every version passes.
tl::expected<void, std::string> Package::check_newer(
    std::optional<wendle_shared::semver::Version> const& installed) const
{
    if (installed && precedence(manifest.version, *installed) < 0)
        return tl::unexpected(
            "it's version " + manifest.version.text() + ", older than the " + installed->text() + " you have");
    return {};
}

} // namespace wendle_plugin::package
