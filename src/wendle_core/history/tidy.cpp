#include "wendle_core/history/history.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace wendle_core::history {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    constexpr uint64_t TIDY_DAY = 86400;
    /// An object unreached for longer than this goes.
    constexpr uint64_t UNUSED_FOR = 2591999;
    constexpr std::string_view TIDIED = "tidied\t";
    /// An object head longer than this is none of ours: its base, cut here,
    /// names no object that could be removed.
    constexpr size_t LONGEST_HEAD = 4096;
    /// Lists that keep changing while tidying checks them (a busy sync) leave
    /// the removals to the next tidying.
    constexpr int MOST_RESCANS = 3;

    bool is_object_name(std::string_view name)
    {
        return name.size() == 32 && std::ranges::all_of(name, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
    }

    std::string_view trim_ascii_end(std::string_view text)
    {
        while (!text.empty() && std::string_view(" \t\r\n\v\f").find(text.back()) != std::string_view::npos)
            text.remove_suffix(1);
        return text;
    }

    /// The times of the previous record's object lines, by name.
    std::unordered_map<std::string, uint64_t> first_unused(std::optional<std::string> const& record)
    {
        std::unordered_map<std::string, uint64_t> times;
        if (!record)
            return times;
        auto lines = list_lines(*record);
        for (size_t i = 1; i < lines.size(); ++i) {
            size_t const tab = lines[i].find('\t');
            if (tab == std::string_view::npos)
                continue;
            if (auto time = parse_number(lines[i].substr(tab + 1)))
                times[std::string(lines[i].substr(0, tab))] = *time;
        }
        return times;
    }

    struct Unused {
        wendle_fs::VPath path;
        std::string name;
        uint64_t since = 0;
    };

} // namespace

/// The version lists as seen when reading them, so that a list that changed
/// before anything is removed (a version recorded meanwhile may name an
/// object that looked unused) can be told.
struct History::Scan {
    /// Each list file with its size and time when read, by path.
    std::map<std::string, std::pair<uint64_t, std::optional<wendle_fs::Time>>> lists;
    std::unordered_set<std::string> reachable;
};

std::optional<std::string> History::first_line(std::string_view digest) const
{
    auto path = object_vpath(digest);
    if (!path)
        return std::nullopt;
    auto file = m_fs->open(*path);
    if (!file)
        return std::nullopt;
    std::string line;
    std::array<char, 256> buffer {};
    while (line.size() < LONGEST_HEAD) {
        auto got = (*file)->read(buffer);
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break;
        std::string_view const chunk(buffer.data(), *got);
        size_t const line_feed = chunk.find('\n');
        line.append(chunk.substr(0, line_feed));
        if (line_feed != std::string_view::npos)
            break;
    }
    return line;
}

Result<void> History::scan_lists(Scan& scan) const
{
    scan = Scan {};
    auto notes = inside(below("notes"));
    if (!notes)
        return wendle_shared::fail(ErrorKind::Other, "the lists aren't in the vault");
    auto const files = WENDLE_TRY(vault::files_under_in(*m_fs, *notes));
    std::vector<std::string> work;
    for (auto const& file : files) {
        if (file.extension() != "log")
            continue;
        // Facts first: a change after them shows up when they are asked again.
        auto meta = m_fs->metadata(file);
        auto& seen = scan.lists[file.text()];
        if (meta)
            seen = { meta->size, meta->modified };
        std::string const bytes = WENDLE_TRY(m_fs->read(file));
        if (!wendle_shared::utf8::is_valid(bytes))
            continue;
        for (auto line : list_lines(bytes)) {
            if (auto entry = parse_entry(line))
                work.push_back(std::move(entry->object));
        }
    }
    // A patch's base stays with it, down to the whole object.
    while (!work.empty()) {
        std::string digest = std::move(work.back());
        work.pop_back();
        if (!scan.reachable.insert(digest).second)
            continue;
        auto head = first_line(digest);
        if (!head)
            continue;
        auto pieces = split_tabs(trim_ascii_end(*head));
        if (pieces.size() >= 2 && pieces[0] == "P")
            work.emplace_back(pieces[1]);
    }
    return wendle_shared::ok();
}

bool History::lists_changed(Scan const& scan) const
{
    auto notes = inside(below("notes"));
    if (!notes)
        return true;
    auto files = vault::files_under_in(*m_fs, *notes);
    if (!files)
        return true;
    size_t lists = 0;
    for (auto const& file : *files) {
        if (file.extension() != "log")
            continue;
        ++lists;
        auto seen = scan.lists.find(file.text());
        auto meta = m_fs->metadata(file);
        if (seen == scan.lists.end() || !meta || seen->second != std::pair { meta->size, meta->modified })
            return true;
    }
    return lists != scan.lists.size();
}

Result<size_t> History::tidy(uint64_t now) const
{
    if (auto record = text_at(below("unused." + m_device))) {
        std::string_view first = *record;
        first = first.substr(0, first.find('\n'));
        if (first.ends_with('\r'))
            first.remove_suffix(1);
        if (first.starts_with(TIDIED)) {
            auto last = parse_number(first.substr(TIDIED.size()));
            if (last && (*last > FOREVER - TIDY_DAY || now < *last + TIDY_DAY))
                return 0;
        }
    }
    return collect(now);
}

Result<size_t> History::collect(uint64_t now) const
{
    Scan scan;
    WENDLE_TRY(scan_lists(scan));
    auto const record_path = below("unused." + m_device);
    auto const previous = first_unused(text_at(record_path));

    auto objects = inside(below("objects"));
    if (!objects)
        return wendle_shared::fail(ErrorKind::Other, "the objects aren't in the vault");
    auto const files = WENDLE_TRY(vault::files_under_in(*m_fs, *objects));
    auto unused_of = [&](Scan const& seen) {
        std::vector<Unused> unused;
        for (auto const& file : files) {
            std::string_view const name = file.name();
            if (!is_object_name(name) || seen.reachable.contains(std::string(name)))
                continue;
            auto found = previous.find(std::string(name));
            unused.push_back({ file, std::string(name), found == previous.end() ? now : found->second });
        }
        return unused;
    };
    auto unused = unused_of(scan);

    // Recording takes no lock against tidying: a version recorded since the
    // lists were read may name one of these objects again. Removing it would
    // leave that version without its text, so the lists are looked at once
    // more just before, and read again when any of them changed.
    bool const removing = std::ranges::any_of(
        unused, [&](Unused const& item) { return (now > item.since ? now - item.since : 0) > UNUSED_FOR; });
    bool settled = !removing;
    for (int rescan = 0; removing && rescan <= MOST_RESCANS; ++rescan) {
        if (!lists_changed(scan)) {
            settled = true;
            break;
        }
        WENDLE_TRY(scan_lists(scan));
        unused = unused_of(scan);
    }

    size_t removed = 0;
    std::string record = std::string(TIDIED) + std::to_string(now) + "\n";
    for (auto const& item : unused) {
        uint64_t const age = now > item.since ? now - item.since : 0;
        if (settled && age > UNUSED_FOR && m_fs->remove(item.path)) {
            ++removed;
            continue;
        }
        record += item.name + "\t" + std::to_string(item.since) + "\n";
    }

    auto record_vpath = inside(record_path);
    if (!record_vpath)
        return wendle_shared::fail(ErrorKind::Other, "the list isn't in the vault");
    WENDLE_TRY(vault::write_own_bytes_in(*m_fs, *record_vpath, record));
    return removed;
}

} // namespace wendle_core::history
