/*
 * Finds the version lists that belong to a note and merges them into one timeline. logs_sized
 * picks the list files out of a folder by name; entries goes through the windows that lineage
 * gives, parses each list's lines, then sorts them and drops repeats. list, text and exists build
 * on that result or on its entries. stamp goes through the same windows and files but hashes only
 * their names, sizes and times, so a change to which files entries reads has to be made in stamp
 * too.
 */
#include "wendle_core/history/history.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace wendle_core::history {

namespace {

    constexpr std::string_view LOG_SUFFIX = ".log";

    /// The device of a list file name "<note name>.<device>.log", the note's
    /// name matched without regard to ASCII case; none for any other name.
    std::optional<std::string_view> device_of(std::string_view name, std::string_view prefix)
    {
        // The "or equal" refuses an empty device, as in "Plan.md..log", and keeps the lengths cut
        // below from wrapping around.
        if (name.size() <= prefix.size() + LOG_SUFFIX.size() || !name.ends_with(LOG_SUFFIX))
            return std::nullopt;
        if (!wendle_shared::ascii::equals_ignoring_case(name.substr(0, prefix.size()), prefix))
            return std::nullopt;
        auto device = name.substr(prefix.size(), name.size() - prefix.size() - LOG_SUFFIX.size());
        // A dot left over means the list is another note's: for the note "a", the name
        // "a.md.pc.log" leaves "md.pc", but it is the list of "a.md" on "pc".
        if (device.find('.') != std::string_view::npos)
            return std::nullopt;
        return device;
    }

} // namespace

std::optional<Entry> parse_entry(std::string_view line)
{
    auto pieces = split_tabs(line);
    // Fields after the fourth are ignored, so a longer line still parses.
    if (pieces.size() < 4)
        return std::nullopt;
    auto time = parse_number(pieces[0]);
    if (!time)
        return std::nullopt;
    Entry entry { *time, std::string(pieces[1]), std::string(pieces[2]), std::nullopt };
    if (pieces[3] != "-")
        entry.parent = std::string(pieces[3]);
    return entry;
}

// The note's folders are repeated below "notes/". device_of recognises the name again only while
// the device holds no dot.
std::filesystem::path History::log(std::string_view path) const
{
    std::string relative = "notes/";
    relative += path;
    relative += '.';
    relative += m_device;
    relative += LOG_SUFFIX;
    return below(relative);
}

std::vector<std::pair<std::string, std::filesystem::path>> History::logs(std::string_view path) const
{
    return logs_sized(path, nullptr);
}

std::vector<std::pair<std::string, std::filesystem::path>> History::logs_sized(
    std::string_view path, std::vector<std::optional<wendle_fs::Metadata>>* facts_out) const
{
    std::vector<std::pair<std::string, std::filesystem::path>> found;
    // Joined first and split at the last slash, so "Work/Plan.md" gives the folder "notes/Work" to
    // list and the name "Plan.md" to match.
    std::string const note = below(std::string("notes/") + std::string(path)).native();
    size_t const slash = note.rfind('/');
    std::string_view const name = std::string_view(note).substr(slash + 1);
    if (name.empty() || !wendle_shared::utf8::is_valid(name))
        return found;
    std::string const folder = note.substr(0, slash);
    auto vfolder = inside(folder);
    if (!vfolder)
        return found;
    std::vector<std::optional<wendle_fs::Metadata>> facts;
    auto listed = facts_out ? m_fs->read_dir_with_facts(*vfolder, facts) : m_fs->read_dir(*vfolder);
    if (!listed)
        return found;
    std::string const prefix = std::string(name) + ".";
    // Facts travel with their path through the sort, so that afterwards the facts at an index
    // belong to the list at the same index. facts_out is appended to, so it has to arrive empty
    // for that to hold.
    std::vector<std::pair<std::pair<std::string, std::filesystem::path>, std::optional<wendle_fs::Metadata>>> sized;
    for (size_t at = 0; at < listed->size(); ++at) {
        auto const& entry = (*listed)[at];
        auto device = device_of(entry.name, prefix);
        if (!device)
            continue;
        std::optional<wendle_fs::Metadata> known;
        // Without facts_out the vector stays empty and this test fails for each entry.
        if (at < facts.size())
            known = facts[at];
        sized.push_back({ { std::string(*device), folder + "/" + entry.name }, known });
    }
    std::ranges::sort(sized, [](auto const& a, auto const& b) { return a.first < b.first; });
    found.reserve(sized.size());
    for (auto& [log, known] : sized) {
        found.push_back(std::move(log));
        if (facts_out)
            facts_out->push_back(known);
    }
    return found;
}

std::vector<std::pair<Entry, std::string>> History::entries(std::string_view path) const
{
    // Has to come before the lists are read, as it appends the converted versions to this
    // computer's list.
    migrate(path);
    std::vector<std::pair<Entry, std::string>> found;
    for (auto const& window : lineage(path)) {
        for (auto const& [device, file] : logs(window.path)) {
            auto text = text_at(file);
            if (!text)
                continue;
            for (auto line : list_lines(*text)) {
                auto entry = parse_entry(line);
                // Open at the start and closed at the end: of two windows meeting at time 100,
                // only the one ending there takes a version of time 100.
                if (entry && window.from < entry->time && entry->time <= window.to)
                    found.emplace_back(std::move(*entry), device);
            }
        }
    }
    // Stable, so versions that one computer listed within the same second stay in the order of its
    // file. The device settles ties between computers.
    std::ranges::stable_sort(found, [](auto const& a, auto const& b) {
        return std::tie(a.first.time, a.second) < std::tie(b.first.time, b.second);
    });
    // A single-file history converted twice (two threads, or a removal that
    // failed) repeats its lines; each repeat sorts right after its first copy.
    std::vector<std::pair<Entry, std::string>> kept;
    kept.reserve(found.size());
    for (auto& pair : found) {
        if (!kept.empty()) {
            auto const& last = kept.back();
            // Compared with the last kept version only: texts A, B, A within one second all stay,
            // while A, A becomes one. The object isn't compared, so a repeat stored in another
            // form is dropped too.
            if (last.first.time == pair.first.time && last.first.text == pair.first.text && last.second == pair.second)
                continue;
        }
        kept.push_back(std::move(pair));
    }
    return kept;
}

std::vector<Meta> History::list(std::string_view path) const
{
    std::vector<Meta> metas;
    // The vector is a temporary that belongs to this loop, so its strings can be moved out.
    for (auto& [entry, device] : entries(path)) {
        metas.push_back(Meta {
            entry.time, std::move(entry.object), std::move(entry.text), std::move(entry.parent), std::move(device) });
    }
    return metas;
}

std::optional<std::string> History::text(Meta const& meta, TextCache& cache) const
{
    auto text = text_of(meta.object, cache);
    // The object's digest names a stored form, perhaps a patch; meta.text is the digest of the
    // full text, so this catches a chain that rebuilds into something else.
    if (!text || digest(*text) != meta.text)
        return std::nullopt;
    return text;
}

bool History::exists(std::string_view path) const
{
    // A single-file history still to convert counts, without converting it.
    return single_file_metadata(path) || !entries(path).empty();
}

uint64_t History::stamp(std::string_view path) const
{
    // Sizes alone miss a list that thinning rewrote as it took a new
    // version: its lines are alike in length, so one dropped and one added
    // keep the size. Each file's time goes in as well.
    wendle_shared::hash::SipHash13 hash;
    // Tells "no file at all", which gives 0, from a hash of some files.
    bool any = false;
    auto add = [&](std::string_view name, wendle_fs::Metadata const& facts) {
        any = true;
        hash.write(name).write_u64(facts.size);
        // Where the storage gives no time, 0 stands in and only the name and size can show a
        // change.
        std::int64_t const nanos = facts.modified
            ? std::chrono::duration_cast<std::chrono::nanoseconds>(facts.modified->time_since_epoch()).count()
            : 0;
        hash.write_u64(static_cast<uint64_t>(nanos));
    };
    // The empty name keeps this file apart from the lists, which go in under their full paths.
    if (auto const single = single_file_metadata(path))
        add("", *single);
    for (auto const& window : lineage(path)) {
        // Listing the folder looks at each list already; a link, or a
        // storage that learns nothing while listing, is looked at again.
        std::vector<std::optional<wendle_fs::Metadata>> facts;
        auto const found = logs_sized(window.path, &facts);
        for (size_t at = 0; at < found.size(); ++at) {
            std::string const& name = found[at].second.native();
            if (at < facts.size() && facts[at]) {
                add(name, *facts[at]);
                continue;
            }
            auto vpath = inside(found[at].second);
            if (!vpath)
                continue;
            // A list that can't be looked at any more is left out of the hash.
            if (auto meta = m_fs->metadata(*vpath))
                add(name, *meta);
        }
    }
    return any ? hash.finish() : 0;
}

} // namespace wendle_core::history
