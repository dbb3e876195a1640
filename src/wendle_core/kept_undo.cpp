#include "wendle_core/kept_undo.hpp"

#include "wendle_core/json.hpp"
#include "wendle_core/later.hpp"
#include "wendle_shared/hash.hpp"

#include <cinttypes>
#include <cstdio>

namespace wendle_core::kept_undo {

using wendle_fs::VPath;

namespace {

    constexpr std::string_view FOLDER = ".wendle/undo";

    std::string hex16(uint64_t value)
    {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016" PRIx64, value);
        return buffer;
    }

    /// "<length in bytes>:<FNV-1a-64 as 16 hex digits>".
    std::string mark(std::string_view text)
    {
        return std::to_string(text.size()) + ":" + hex16(wendle_shared::hash::fnv1a_64(text));
    }

} // namespace

std::optional<VPath> file_for(VPath const& path)
{
    return VPath::exact(std::string(FOLDER) + "/" + hex16(wendle_shared::hash::fnv1a_64(path.text())) + ".json");
}

std::string contents(std::string_view text, nlohmann::json const& steps)
{
    // Written by our own writer: nlohmann's throws on text that isn't UTF-8,
    // and the keys must come out sorted, "steps" before "text".
    nlohmann::json file = nlohmann::json::object();
    file["steps"] = steps;
    file["text"] = mark(text);
    return json::compact(file);
}

std::optional<Kept> read(wendle_fs::Fs const& fs, VPath const& path)
{
    auto file = file_for(path);
    if (!file)
        return std::nullopt;
    // The file is written through the background writer: a save still queued
    // must be seen.
    later::wait();
    auto bytes = fs.read(*file);
    if (!bytes)
        return std::nullopt;
    // JSON allows only spaces, tabs, line feeds and carriage returns around
    // the value; the reader refuses anything else after it.
    auto value = json::parse(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    auto const kept_mark = value->find("text");
    if (kept_mark == value->end() || !kept_mark->is_string())
        return std::nullopt;
    auto steps = value->find("steps");
    if (steps == value->end())
        return std::nullopt;
    return Kept { kept_mark->get<std::string>(), std::move(*steps) };
}

bool fits(Kept const& kept, std::string_view text)
{
    // The length leads the mark: a text of another length is told apart
    // without hashing all of it, which in a long note is most of the time
    // opening it takes.
    std::string const length = std::to_string(text.size()) + ":";
    if (!kept.mark.starts_with(length))
        return false;
    return kept.mark == mark(text);
}

std::optional<nlohmann::json> load(wendle_fs::Fs const& fs, VPath const& path, std::string_view text)
{
    std::optional<Kept> kept = read(fs, path);
    if (!kept || !fits(*kept, text))
        return std::nullopt;
    return std::move(kept->steps);
}

void forget_old(wendle_fs::Fs& fs, wendle_fs::Time now)
{
    auto folder = VPath::exact(FOLDER);
    if (!folder)
        return;
    auto listed = fs.read_dir(*folder);
    if (!listed)
        return;
    for (auto const& entry : *listed) {
        if (entry.is_dir)
            continue;
        // Taken exactly: a cleaned name (white space trimmed) would be another
        // file.
        auto path = VPath::exact(std::string(FOLDER) + "/" + entry.name);
        if (!path)
            continue;
        auto meta = fs.metadata(*path);
        // A link to a folder is listed as no folder; its target is one.
        if (!meta || meta->is_dir || !meta->modified || *meta->modified > now)
            continue;
        if (now - *meta->modified > KEPT_FOR)
            (void)fs.remove(*path);
    }
}

} // namespace wendle_core::kept_undo
