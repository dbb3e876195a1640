#pragma once
// The Logs page: the in-app journal, filtered and copied, the log detail and
// the logs folder; with the performance figures in developer mode.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_core/journal.hpp"
#include "wendle_perf/summary.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::logs_page {

/// Lines the list draws and copies at most: the newest that pass.
inline constexpr std::size_t SHOWN_LINES = 500;

/// The display name of a plugin: the name of the first installed plugin with
/// that id whose manifest was read (even an empty one), else the id.
std::string name_of(settings_page::SettingsEnv const& env, std::string_view plugin);
/// The entry's fields as a trailing note, " (key value, k2 v2)"; empty without fields.
std::string detail(wendle_core::journal::Entry const& entry);
/// The entry as one copied line: local date and time, level word, source
/// name, message and fields.
std::string line_text(settings_page::SettingsEnv const& env, wendle_core::journal::Entry const& entry);

/// A frame's milliseconds: "9.99 ms", "10.0 ms".
std::string ms_text(double ms);
/// "1023 B", "1.5 KB" (the exact quotient, shortest), "1.0 MB".
std::string bytes_text(std::uint64_t bytes);
/// An average count: "999.5", "1.0k", "2.5M".
std::string allocs_text(double count);
/// The label of a timed part of a frame; a name it doesn't know as it is.
std::string_view part_name(std::string_view name);
/// "once · 3.0 ms in all · at most 3.0 ms".
std::string part_line(wendle_perf::ScriptPart const& part);
/// "12 calls · 4.5 ms · 300 allocs · slowest tick 1.2 ms".
std::string script_line(wendle_perf::ScriptTime const& time);

/// Where the performance view takes its figures: `wendle_perf::summary`
/// unless a test counts the calls.
using Summarize = std::function<wendle_perf::Summary(double now)>;

class LogsPage final : public settings_page::Page {
public:
    /// Reads `journal`, the process's own unless a test hands another.
    explicit LogsPage(wendle_core::journal::Journal const& journal = wendle_core::journal::Journal::global(),
        Summarize summarize = wendle_perf::summary)
        : m_journal(journal)
        , m_summarize(std::move(summarize))
    {
    }

    std::string_view id() const override { return "logs"; }
    /// "Logs & performance" while the process runs in developer mode.
    std::string_view title() const override;
    icons::Icon icon() const override { return icons::Icon::List; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;
    /// "performance" opens the performance view; any other item is a plugin
    /// id whose lines the next frame selects, all levels and no filter text.
    void open_item(std::string_view item) override;

    /// The log view: filters, the lines, the log detail and the folder.
    void log(gui::ui::Ui& ui, settings_page::PageContext& context);
    /// The developer's performance view.
    void performance(gui::ui::Ui& ui, settings_page::PageContext& context);
    /// The journal sequence number of the row opened to its fields.
    std::optional<std::uint64_t> expanded() const { return m_expanded; }

private:
    // Picks the source choice from the plugin list: a pending plugin, else
    // the plugin chosen before wherever it now stands in the list.
    void settle_source(std::vector<std::string> const& plugins);

    wendle_core::journal::Journal const& m_journal;
    Summarize m_summarize;
    /// The figures last taken and when, on the window clock: taken again
    /// at most twice a second while the view shows, since taking them sorts
    /// every kept frame.
    std::optional<wendle_perf::Summary> m_summary;
    double m_taken = 0.0;
    std::optional<std::uint64_t> m_expanded;
    std::string m_search;
    std::optional<std::string> m_pending;
    /// 0 all sources, 1 wendle itself, 2 and up the plugin at that place
    /// minus 2 in the journal's plugin list.
    std::size_t m_source = 0;
    /// The plugin the source choice names, so the choice follows the plugin
    /// when another one's lines leave the journal and the list moves up.
    std::optional<std::string> m_source_plugin;
    /// 0 all levels, 1 problems, 2 errors.
    std::size_t m_show = 0;
    /// 0 the log, 1 the performance view.
    std::size_t m_tab = 0;

    /// What the log view last read from the journal, and for which state of
    /// it and which filters: a frame reads it again only when either moved.
    struct Read {
        std::uint64_t changes = 0;
        std::vector<std::string> plugins;
        std::optional<std::size_t> counted_source;
        std::size_t all = 0;
        std::size_t problems = 0;
        std::size_t errors = 0;
        std::optional<std::pair<std::size_t, std::size_t>> listed_for;
        std::string needle;
        std::vector<wendle_core::journal::Entry> newest_first;
    };
    std::optional<Read> m_read;
};

} // namespace wendle_ui::logs_page
