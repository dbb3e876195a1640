// Daily, weekly and monthly notes: the note of a date opened, or made from
// its period's template or the new-note text, and the daily notes before and
// after the one in front found among the vault's notes.

#include <fmt/format.h>

#include <algorithm>

#include "wendle_app/app.hpp"
#include "wendle_app/app/dated.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // The vault-relative text of a path inside the vault, "/"-separated.
    std::optional<std::string> relative_text(fs::path const& path, fs::path const& root)
    {
        if (!within(path, root))
            return std::nullopt;
        return path.lexically_relative(root).generic_string();
    }

    void notes_in(std::vector<wendle_core::vault::Node> const& nodes, std::vector<fs::path const*>& out)
    {
        for (wendle_core::vault::Node const& node : nodes) {
            if (node.is_folder()) {
                if (node.children)
                    notes_in(*node.children, out);
            } else if (wendle_core::vault::is_note(node.path)) {
                out.push_back(&node.path);
            }
        }
    }

} // namespace

wendle_core::daily::Date monday_of(wendle_core::daily::Date date)
{
    std::chrono::sys_days const days(date);
    unsigned const since_monday = (std::chrono::weekday(days).c_encoding() + 6) % 7;
    return wendle_core::daily::Date(days - std::chrono::days(since_monday));
}

wendle_core::daily::Date first_of_month(wendle_core::daily::Date date)
{
    return date.year() / date.month() / std::chrono::day(1);
}

/// Today's local date on the vault code's clock.
wendle_core::daily::Date WendleApp::today() const
{
    return m_clocks.unix_now ? wendle_core::daily::today_at(static_cast<int64_t>(m_clocks.unix_now()))
                             : wendle_core::daily::today();
}

/// Opens the note of `date` under the folder and pattern, or makes it:
/// from the template the setting names, else with the new-note text.
/// `kind` ("daily", "weekly", "monthly") words the messages.
void WendleApp::open_dated(std::string_view kind, std::string_view folder, std::string_view pattern,
    std::string_view template_setting, wendle_core::daily::Date date)
{
    if (!m_vault_path)
        return;
    std::optional<std::string> const relative = wendle_core::daily::path_for(folder, pattern, date);
    if (!relative) {
        flash(fmt::format("The {} note format doesn't make a file name; see Settings \u2192 Daily notes", kind), m_now);
        return;
    }
    fs::path const path = *m_vault_path / fs::path(*relative);
    if (taken_in_vault(path)) {
        open_looking(path, true);
        return;
    }
    std::string_view const setting = wendle_shared::utf8::trim(template_setting);
    if (!setting.empty()) {
        fs::path const note = wendle_core::daily::template_path(*m_vault_path, setting);
        // The setting may climb out with ".."; only a file inside the vault
        // counts as its template.
        bool const in_vault = within(note, *m_vault_path) && note != *m_vault_path;
        auto const inside = in_vault && m_fs ? wendle_fs::VPath::from_abs(m_fs->root(), note) : std::nullopt;
        auto const facts = inside ? std::optional(m_fs->metadata(*inside)) : std::nullopt;
        if (facts && *facts && !(*facts)->is_dir) {
            run_template(note, template_target::NewNote { path, false }, date, m_now);
            return;
        }
        flash(fmt::format("Couldn't read the {} note template: it isn't in the vault", kind), m_now);
    }
    create_from(path, new_note_text(), false);
}

/// Opens the daily note of `date`, making it when it isn't there.
void WendleApp::open_daily(wendle_core::daily::Date date)
{
    open_dated("daily", m_settings.daily_folder, m_settings.daily_format, m_settings.daily_template, date);
}

/// Opens this week's note (`weekly`) or this month's.
void WendleApp::open_period(bool weekly)
{
    wendle_core::daily::Date const now = today();
    if (weekly)
        open_dated(
            "weekly", m_settings.weekly_folder, m_settings.weekly_format, m_settings.weekly_template, monday_of(now));
    else
        open_dated("monthly", m_settings.monthly_folder, m_settings.monthly_format, m_settings.monthly_template,
            first_of_month(now));
}

/// Opens the nearest daily note before (`earlier`) or after the one in
/// front, or today when no daily note is in front.
void WendleApp::step_daily(bool earlier)
{
    if (!m_vault_path)
        return;
    std::string_view const folder = m_settings.daily_folder;
    std::string_view const pattern = m_settings.daily_format;
    auto date_of = [&](fs::path const& path) -> std::optional<wendle_core::daily::Date> {
        std::optional<std::string> const relative = relative_text(path, *m_vault_path);
        return relative ? wendle_core::daily::date_of(*relative, folder, pattern) : std::nullopt;
    };
    std::optional<wendle_core::daily::Date> from;
    if (Tab const* tab = front_tab())
        from = date_of(tab->path);
    wendle_core::daily::Date const reference = from.value_or(today());

    std::vector<fs::path const*> notes;
    notes_in(m_vault.tree, notes);
    fs::path const* found = nullptr;
    std::optional<wendle_core::daily::Date> best;
    for (fs::path const* note : notes) {
        std::optional<wendle_core::daily::Date> const date = date_of(*note);
        if (!date)
            continue;
        // Equal dates: the last found going back, the first going forward.
        bool const better
            = earlier ? *date < reference && (!best || *date >= *best) : *date > reference && (!best || *date < *best);
        if (better) {
            best = date;
            found = note;
        }
    }
    if (!found) {
        cant(earlier ? "No earlier daily note" : "No later daily note", m_now);
        return;
    }
    open_looking(*found, true);
}

} // namespace wendle_app::app
