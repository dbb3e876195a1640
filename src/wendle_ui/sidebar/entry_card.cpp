#include "wendle_ui/sidebar/entry_card.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "wendle_fs/path.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using wendle_core::vault::Node;

namespace {

    CardData failed(std::string reason)
    {
        CardData data;
        data.kind = CardData::Kind::Failed;
        data.failure = std::move(reason);
        return data;
    }

    std::string size_text(std::uint64_t bytes)
    {
        if (bytes == 1)
            return "1 byte";
        if (bytes < 1024)
            return std::to_string(bytes) + " bytes";
        char const* units[] = { "KB", "MB", "GB", "TB" };
        double value = static_cast<double>(bytes) / 1024.0;
        std::size_t unit = 0;
        while (value >= 1024.0 && unit + 1 < std::size(units)) {
            value /= 1024.0;
            ++unit;
        }
        char text[32];
        std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
        return text;
    }

    std::string date_text(wendle_fs::Time when)
    {
        std::time_t t = std::chrono::system_clock::to_time_t(when);
        std::tm local {};
        if (!localtime_r(&t, &local))
            return {};
        char text[40];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        return text;
    }

    std::string facts_line(std::string_view kind, CardData const& data)
    {
        std::string line(kind);
        if (data.kind == CardData::Kind::Folder) {
            line += "  \u00b7  ";
            line += data.entries == 0 ? std::string("Empty")
                : data.entries == 1   ? std::string("1 item")
                                      : std::to_string(data.entries) + " items";
            return line;
        }
        line += "  \u00b7  " + size_text(data.size);
        if (data.modified)
            line += "  \u00b7  " + date_text(*data.modified);
        return line;
    }

    // A title, where the entry lies and its facts, or why they could not be read.
    void body(gui::ui::Ui& ui, Node const& entry, std::string_view path, widgets::Kit const& kit, std::string_view kind,
        CardData const& data)
    {
        theme::Theme const& theme = kit.theme;
        float width = ui.available_width();
        std::string name = entry.name.empty() ? fs::path(entry.path).filename().string() : entry.name;
        GalleyRef title = styled_paragraph(ui, kit.fonts, name, 14.0f, 650.0f, width, theme.heading);
        ui.painter().galley(ui.allocate_space(title->size()).min, title, theme.heading);
        if (!path.empty()) {
            GalleyRef where = styled_paragraph(ui, kit.fonts, path, 11.5f, 450.0f, width, theme.text_faint);
            ui.painter().galley(ui.allocate_space(where->size()).min, where, theme.text_faint);
        }
        if (data.kind == CardData::Kind::Failed) {
            kit.note_with(ui, data.failure, theme.text_muted, icons::Icon::Alert);
            return;
        }
        GalleyRef facts
            = styled_paragraph(ui, kit.fonts, facts_line(kind, data), 12.0f, 450.0f, width, theme.text_muted);
        ui.painter().galley(ui.allocate_space(facts->size()).min, facts, theme.text_muted);
    }

    bool is_fresh(CardSlot const& slot, fs::path const& path, double now)
    {
        return slot.data && slot.path == path && now - slot.read_at < CARD_FRESH_SECONDS;
    }

    // The hidden path that hides `path`: itself, or the nearest hidden folder
    // above it. Climbs to the top, so a hidden folder far up still counts.
    std::optional<fs::path> hidden_by(wendle_core::vault::PathSet const& hidden, fs::path const& path)
    {
        fs::path at = path;
        while (true) {
            if (hidden.contains(at))
                return at;
            fs::path up = at.parent_path();
            if (up.empty() || up == at)
                return std::nullopt;
            at = std::move(up);
        }
    }

    void hidden_notice(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card)
    {
        if (!card.hidden || card.hidden->empty())
            return;
        std::optional<fs::path> found = hidden_by(*card.hidden, card.entry.path);
        if (!found)
            return;
        kit.divider(ui);
        bool itself = *found == card.entry.path;
        kit.note_with(ui,
            itself ? "Hidden from the sidebar. Search still finds it." : "In a hidden folder. Search still finds it.",
            kit.theme.text_muted, icons::Icon::EyeOff);
        std::string_view label = "Show in sidebar";
        float width = kit.text_width(ui, label, 13.0f, 600.0f) + 30.0f;
        gui::Rect rect = gui::Rect::from_min_size(ui.cursor(), { width, 30.0f });
        ui.advance_cursor_after_rect(rect);
        gui::Response r = kit.button_with(
            ui, rect, gui::id::child(card.id, "unhide"), std::nullopt, label, widgets::ButtonStyle::Plain);
        if (r.clicked())
            card.unhide(*found);
    }

    void plugin_views(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card, std::string_view kind)
    {
        if (!card.hub)
            return;
        for (plugin_view::CardHook const& hook : card.hooks) {
            if (hook.takes(kind))
                card.hub->show_built(ui, kit, hook.view_key(card.entry.path));
        }
    }

} // namespace

std::optional<CardData> read_card(wendle_fs::Fs const& files, std::optional<fs::path> const& root, Node const& entry)
{
    std::optional<wendle_fs::path::VPath> at;
    if (root)
        at = wendle_fs::path::VPath::from_abs(*root, entry.path);
    if (!at)
        return failed("This item is not in the open vault.");
    if (entry.is_folder()) {
        auto listed = files.read_dir(*at);
        if (!listed)
            return failed(listed.error().message());
        CardData data;
        data.kind = CardData::Kind::Folder;
        data.entries = listed->size();
        return data;
    }
    auto meta = files.metadata(*at);
    if (!meta)
        return failed(meta.error().message());
    CardData data;
    data.size = meta->size;
    data.modified = meta->modified;
    return data;
}

void folder_card(
    gui::ui::Ui& ui, Node const& entry, std::string_view path, widgets::Kit const& kit, gui::Id, CardData const& data)
{
    body(ui, entry, path, kit, "Folder", data);
}

void note_card(
    gui::ui::Ui& ui, Node const& entry, std::string_view path, widgets::Kit const& kit, gui::Id, CardData const& data)
{
    body(ui, entry, path, kit, "Note", data);
}

void file_card(
    gui::ui::Ui& ui, Node const& entry, std::string_view path, widgets::Kit const& kit, gui::Id, CardData const& data)
{
    body(ui, entry, path, kit, "File", data);
}

std::string card_path_text(fs::path const& path, std::optional<fs::path> const& root)
{
    fs::path shown = path;
    if (root) {
        auto [root_end, path_at] = std::mismatch(root->begin(), root->end(), path.begin(), path.end());
        // Under the root: every root part matched and something is left.
        bool under = root_end == root->end() && path_at != path.end();
        if (under && !root->empty()) {
            fs::path rest;
            for (; path_at != path.end(); ++path_at)
                rest /= *path_at;
            shown = rest;
        }
    }
    std::string text = wendle_fs::text::lossy(shown.string());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string_view kind_word(Node const& entry)
{
    if (entry.is_folder())
        return "folder";
    if (wendle_core::vault::is_note(entry.path))
        return "note";
    return "file";
}

void card_content(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card)
{
    double now = ui.ctx().input().time;
    if (!is_fresh(card.slot, card.entry.path, now)) {
        card.slot.data = read_card(card.fs, card.root, card.entry);
        card.slot.path = card.entry.path;
        card.slot.read_at = now;
    }
    if (!card.slot.data)
        return;
    CardData const& data = *card.slot.data;
    std::string path = card_path_text(card.entry.path, card.root);
    std::string_view kind = kind_word(card.entry);
    if (kind == "folder")
        folder_card(ui, card.entry, path, kit, card.id, data);
    else if (kind == "note")
        note_card(ui, card.entry, path, kit, card.id, data);
    else
        file_card(ui, card.entry, path, kit, card.id, data);
    hidden_notice(ui, kit, card);
    plugin_views(ui, kit, card, kind);
}

void entry_card(gui::Context& ctx, widgets::Kit const& kit, gui::Rect const& target, bool hovered, gui::Color32 glow,
    bool enabled, EntryCard const& card)
{
    widgets::HoverCard hover { glow, kit, card.id, target, 264.0f, 14.0f, true, enabled, widgets::CardSide::Right };
    hover.show_in(ctx, hovered, [&](gui::ui::Ui& ui) { card_content(ui, kit, card); });
}

} // namespace wendle_ui::sidebar
