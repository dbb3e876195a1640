/*
 * Reads the reports and logs that earlier runs left in the configuration folder, and remembers
 * which report was already offered. newest picks the report that unseen and mark_seen work on;
 * start_notice calls those two in turn, so a report is offered once. what and log_tail supply text
 * for a report being written.
 */
#include "wendle_app/crash.hpp"

#include <wendle_shared/utf8.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace wendle_app::crash {

namespace fs = std::filesystem;

namespace {

    constexpr size_t TAIL_LINES = 60;

    std::optional<std::string> read_file(fs::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        // Only the input is tested: inserting an empty file sets text's failbit although the read
        // went well.
        if (in.bad())
            return std::nullopt;
        return std::move(text).str();
    }

} // namespace

std::string what(Failure const& failure)
{
    return fmt::format("{} (at {}:{}:{})", failure.message ? *failure.message : std::string("(no message)"),
        failure.file, failure.line, failure.column);
}

std::optional<fs::path> newest(fs::path const& config_dir)
{
    std::optional<fs::path> best;
    std::error_code ec;
    // A missing folder sets ec, so the loop is skipped and the result is empty.
    fs::directory_iterator it(config_dir / "crashes", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path const& path = it->path();
        // Report names carry the time from year down to second at fixed width, so the greatest
        // path is the latest. The extension test keeps the seen marker out.
        if (path.extension() == ".txt" && (!best || path > *best))
            best = path;
    }
    return best;
}

std::optional<fs::path> unseen(fs::path const& config_dir)
{
    auto report = newest(config_dir);
    if (!report)
        return std::nullopt;
    // With no readable marker the names differ, and the newest report counts as unseen.
    std::string const seen = read_file(config_dir / "crashes" / "seen").value_or("");
    if (wendle_shared::utf8::trim(seen) == report->filename().string())
        return std::nullopt;
    return report;
}

void mark_seen(fs::path const& config_dir)
{
    auto report = newest(config_dir);
    if (!report)
        return;
    std::ofstream out(config_dir / "crashes" / "seen", std::ios::binary | std::ios::trunc);
    out << report->filename().string();
}

std::string log_tail(fs::path const& config_dir)
{
    std::optional<fs::path> best;
    std::error_code ec;
    fs::directory_iterator it(config_dir / "logs", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (wendle_shared::utf8::count_chars(name) >= 6 && name.starts_with("wendle") && (!best || it->path() > *best))
            best = it->path();
    }
    if (!best)
        return "(no log)";
    auto text = read_file(*best);
    if (!text || !wendle_shared::utf8::is_valid(*text))
        return "(no log)";
    // These views point into text, which must outlive them.
    std::vector<std::string_view> lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        size_t const end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        // A final line break adds no empty line: "a\nb\n" gives just a and b.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // With 100 lines the tail starts at index 40; with 60 or fewer it starts at 0.
    size_t const from = lines.size() > TAIL_LINES ? lines.size() - TAIL_LINES : 0;
    std::string tail;
    for (size_t i = from; i < lines.size(); ++i) {
        if (i > from)
            tail += '\n';
        tail += lines[i];
    }
    return tail;
}

std::optional<StartNotice> start_notice(fs::path const& config_dir)
{
    if (!unseen(config_dir))
        return std::nullopt;
    mark_seen(config_dir);
    return StartNotice {
        "wendle crashed",
        "wendle quit unexpectedly last time. What happened was written down; sending it along helps fix it.",
        "Show report",
        "app.crash_reports",
    };
}

} // namespace wendle_app::crash
