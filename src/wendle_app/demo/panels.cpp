/*
 * Turns the text of the open note into counts, tasks and goal figures, then draws them in side
 * panels and status items. The functions that count and parse touch no interface, and each panel's
 * show() calls them again on every draw, so nothing is cached. Each panel first asks no_note, and
 * may read the note's path and text only after it returns false. Tasks hold views into the text
 * they were parsed from, so that text must outlive them.
 */
#include "wendle_app/demo/panels.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_core/time.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_app::demo {

namespace fs = std::filesystem;
using wendle_ui::icons::Icon;
using wendle_ui::side_panel::PanelContext;

namespace {

    // Space and the five control characters from tab to carriage return. The parameter is unsigned
    // so that bytes from 0x80 up don't turn negative, and the C locale plays no part.
    bool ascii_space(unsigned char c)
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    // Only when no note is open: the panel's icon, title and what it needs.
    bool no_note(gui::ui::Ui& ui, PanelContext const& context, Icon icon, std::string_view message)
    {
        // Both must be there, as the panels dereference them without another check. True means the
        // empty state has been drawn and the caller should stop.
        if (context.note_path && context.note_text)
            return false;
        (void)wendle_ui::widgets::EmptyState { context.kit, icon, "No note open", message }.show(ui);
        return true;
    }

    std::string saved_line(fs::path const& path)
    {
        std::error_code error;
        // The overload with an error code doesn't throw, so a note with no file yet, or one that
        // can't be read, ends in "Not yet".
        auto const written = fs::last_write_time(path, error);
        if (error)
            return "Not yet";
        // The file clock's epoch is up to the library, so the time is converted to the system
        // clock, which counts from 1970 as now_secs is expected to.
        auto const since = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(written).time_since_epoch())
                               .count();
        // Has to come before the cast below: a negative count made unsigned would be an enormous
        // time.
        if (since <= 0)
            return "Not yet";
        return wendle_core::time::ago(static_cast<std::uint64_t>(since), wendle_core::time::now_secs());
    }

} // namespace

void text_chips(wendle_ui::widgets::Kit const& kit, gui::ui::Ui& ui, gui::Id id, std::vector<std::string> const& labels)
{
    std::vector<wendle_ui::widgets::Chip> chips;
    chips.reserve(labels.size());
    for (std::string const& label : labels)
        chips.push_back(wendle_ui::widgets::Chip { .label = label });
    // Clicks on them aren't acted on.
    (void)kit.chips(ui, id, chips, 0.0f);
}

// Walks the bytes with two flags, one for being inside a word and one for standing at a line's
// start. "# Hi [[a]]" with a line feed gives 3 words (the "#" is one), 1 line, 1 heading and 1
// link.
Facts facts(std::string_view text)
{
    // One pass, so the panel stays cheap on a large note every frame.
    Facts f;
    bool in_word = false;
    bool line_start = true;
    char const* const p = text.data();
    std::size_t const n = text.size();
    // Counts a word at its first character only. The flag stays set until white space clears it.
    auto word = [&] {
        if (!in_word) {
            in_word = true;
            ++f.words;
        }
    };
    for (std::size_t at = 0; at < n;) {
        if (line_start) {
            line_start = false;
            // Looks ahead without moving `at`, so the "#"s are still read below as part of the
            // text. Any number of them will do, but "#tag" is no heading, and neither is a "#"
            // that ends the text.
            std::size_t hashes = at;
            while (hashes < n && p[hashes] == '#')
                ++hashes;
            if (hashes > at && hashes < n && p[hashes] == ' ')
                ++f.headings;
        }
        auto const byte = static_cast<unsigned char>(p[at]);
        // Characters beyond ASCII are decoded whole, because some of them are white space: a
        // no-break space ends a word, while an accented letter carries it on. The step is the
        // decoded length, which must be at least 1 for the loop to end.
        if (byte >= 0x80) {
            auto const decoded = wendle_shared::utf8::decode(text, at);
            if (wendle_shared::utf8::is_white_space(decoded.code_point))
                in_word = false;
            else
                word();
            at += decoded.length;
            continue;
        }
        // Tested before ascii_space, which accepts a line feed too and would hide the line count.
        if (byte == '\n') {
            ++f.lines;
            line_start = true;
            in_word = false;
        } else if (ascii_space(byte)) {
            in_word = false;
        } else {
            word();
            // Steps over the second bracket so it can't start another pair: "[[[" is one link and
            // "[[[[" two. Closing brackets aren't looked for.
            if (byte == '[' && at + 1 < n && p[at + 1] == '[') {
                ++f.links;
                ++at;
            }
        }
        ++at;
    }
    // A last line without a line feed still counts: "a" and "b" on two lines give 2 with or
    // without a final line feed. Empty text gives 0.
    if (n > 0 && p[n - 1] != '\n')
        ++f.lines;
    return f;
}

std::size_t words(std::string_view text)
{
    // Each of these four helpers makes the full pass for one number. Code that needs several
    // should call facts once, as NoteInfo does.
    return facts(text).words;
}

std::size_t lines(std::string_view text)
{
    return facts(text).lines;
}

std::size_t headings(std::string_view text)
{
    return facts(text).headings;
}

std::size_t links_out(std::string_view text)
{
    return facts(text).links;
}

// The returned text is a view into `line`, so the caller has to keep the underlying string alive
// as long as the Task.
std::optional<Task> task(std::string_view line)
{
    std::size_t const start = line.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view const rest = line.substr(start);
    // The length is tested first, which makes the three index reads valid.
    if (rest.size() < 3 || (rest[0] != '-' && rest[0] != '*') || rest[1] != ' ' || rest[2] != '[')
        return std::nullopt;
    // The box holds one byte, then "] ": a second space after the bullet or
    // a wider box is no task.
    if (rest.find("] ", 3) != 4)
        return std::nullopt;
    // Finding "] " at 4 proves there are at least six bytes, so this read and substr(6) are in
    // range. "- [x] " with nothing after it is a done task with empty text.
    char const box = rest[3];
    if (box != ' ' && box != 'x' && box != 'X')
        return std::nullopt;
    return Task { box != ' ', wendle_shared::utf8::trim(rest.substr(6)) };
}

// Works out all the figures at once: 250 words give 250 to go, 50 percent and a bar of 0.5.
Goal goal(std::size_t words)
{
    Goal g;
    bool const met = words >= Goal::WORDS;
    g.color = met ? "success" : "accent";
    // The subtraction is unsigned and would wrap above 500 words, so a met goal gives 0 instead.
    g.to_go = met ? 0 : Goal::WORDS - words;
    // Whole-number division rounds down, so 499 words are 99 percent and 100 is never shown before
    // the goal is met.
    g.percent = words * 100 / Goal::WORDS;
    g.bar = std::clamp(static_cast<float>(words) / static_cast<float>(Goal::WORDS), 0.0f, 1.0f);
    g.note = met ? "Goal met. Anything more is a head start on tomorrow."
                 : "The count follows along as you type, before the note is saved.";
    return g;
}

std::string minutes_to_read(std::size_t words)
{
    // Adding 219 rounds the division up: 220 words take 1 minute, 221 take 2. An empty note would
    // give 0, which the max lifts to 1.
    return std::to_string(std::max<std::size_t>(1, (words + 219) / 220)) + " min";
}

std::string stem_of(fs::path const& path)
{
    fs::path const name = path.filename();
    std::string const text = name.string();
    // Handled apart because its last dot is at position 1, and the cut below would turn ".." into
    // ".".
    if (text == "..")
        return text;
    std::size_t const dot = text.rfind('.');
    // A leading dot doesn't start an extension, so ".env" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    return dot == std::string::npos || dot == 0 ? text : text.substr(0, dot);
}

std::string folder_line(fs::path const& note, std::optional<fs::path> const& root)
{
    fs::path const parent = note.parent_path();
    if (!root || parent.empty())
        return "The vault";
    // Compares the paths as text, without touching the disk or following links. With the root
    // "/v", the note "/v/a/b/n.md" gives "a/b" and "/v/n.md" gives ".".
    fs::path const inside = parent.lexically_relative(*root);
    // The result is empty when one path is absolute and the other relative, and starts with ".."
    // when the note lies outside the root. The empty test must come first, since begin() can't be
    // dereferenced then.
    if (inside.empty() || inside == "." || *inside.begin() == "..")
        return "The vault";
    return inside.string();
}

// Draws from three sources that needn't agree: the counts come from the open text, the saved time
// from the file, and the title and tags from the index.
void NoteInfo::show(gui::ui::Ui& ui, PanelContext& context)
{
    if (no_note(ui, context, Icon::Info, "Open a note to see its words, links and tags."))
        return;
    auto const& kit = context.kit;
    std::string const text = context.note_text->to_string();
    fs::path const path(*context.note_path);
    auto const* meta = context.index ? context.index->meta(path) : nullptr;
    std::string const title = meta && meta->title ? *meta->title : stem_of(path);
    std::optional<fs::path> const root
        = context.vault_root ? std::optional<fs::path>(*context.vault_root) : std::nullopt;
    std::string const folder = folder_line(path, root);
    kit.card_header(ui, Icon::File, kit.theme.accent, title, folder);
    ui.add_space(4.0f);

    Facts const counted = facts(text);
    std::string const count_text = std::to_string(counted.words);
    std::string const minutes = minutes_to_read(counted.words);
    std::string const heading_count = std::to_string(counted.headings);
    std::pair<std::string_view, std::string_view> const tiles[] {
        { count_text, "words" },
        { minutes, "to read" },
        { heading_count, "headings" },
    };
    kit.stats(ui, tiles);
    ui.add_space(6.0f);

    kit.caption_inset(ui, "THIS NOTE", 0.0f);
    kit.fact(ui, Icon::Link, "Links out", std::to_string(counted.links));
    kit.fact(ui, Icon::List, "Lines", std::to_string(counted.lines));
    kit.fact(ui, Icon::Clock, "Saved", saved_line(path));

    // With no index entry or no tags the panel ends here, so no caption stands over an empty list.
    if (!meta || meta->tags.empty())
        return;
    ui.add_space(6.0f);
    kit.caption_inset(ui, "TAGS", 0.0f);
    std::vector<std::string> labels;
    labels.reserve(meta->tags.size());
    // Leading "#"s are dropped before one is added, so "tag" and "#tag" both show as "#tag". The
    // min covers a tag made only of "#"s: the search then gives npos, and substr would throw.
    for (std::string const& tag : meta->tags)
        labels.push_back("#" + tag.substr(std::min(tag.find_first_not_of('#'), tag.size())));
    text_chips(kit, ui, gui::id::make("demo-info-tags"), labels);
}

void WritingGoal::show(gui::ui::Ui& ui, PanelContext& context)
{
    if (no_note(ui, context, Icon::Bulb, "Open a note to count its words toward the goal."))
        return;
    auto const& kit = context.kit;
    // The temporary string lasts until the count is back, and only the number is kept.
    std::size_t const count = words(context.note_text->to_string());
    Goal const g = goal(count);
    // The goal names its colour as text so that it needs no theme. Anything but "success" is drawn
    // in the accent colour.
    gui::Color32 const color = g.color == "success" ? kit.theme.success : kit.theme.accent;
    kit.card_header(ui, Icon::Bulb, color, "Today's goal", std::to_string(Goal::WORDS) + " words in this note");
    ui.add_space(8.0f);
    kit.progress(ui, g.bar, color);
    ui.add_space(4.0f);
    std::string const written = std::to_string(count);
    std::string const to_go = std::to_string(g.to_go);
    std::string const percent = std::to_string(g.percent) + "%";
    std::pair<std::string_view, std::string_view> const tiles[] {
        { written, "written" },
        { to_go, "to go" },
        { percent, "of the goal" },
    };
    kit.stats(ui, tiles);
    ui.add_space(4.0f);
    kit.note_with(ui, g.note, kit.theme.text_faint, std::nullopt);
}

void Tasks::show(gui::ui::Ui& ui, PanelContext& context)
{
    if (no_note(ui, context, Icon::Check, "Open a note to see its tasks."))
        return;
    auto const& kit = context.kit;
    // Must stay a named local: the tasks gathered below point into it until the last row is drawn.
    std::string const text = context.note_text->to_string();
    std::vector<Task> open;
    std::vector<Task> done;
    for_each_line(text, [&](std::string_view line) {
        // Each task goes to one of the two lists, which keep the order of the note.
        if (auto t = task(line))
            (t->done ? done : open).push_back(*t);
    });
    // Besides showing the hint, this return keeps the progress bar below from dividing by zero.
    if (open.empty() && done.empty()) {
        (void)wendle_ui::widgets::EmptyState { kit, Icon::Check, "No tasks here",
            "Lines like - [ ] call Vessa show up here, done or not." }
            .show(ui);
        return;
    }
    std::string const open_count = std::to_string(open.size());
    std::string const done_count = std::to_string(done.size());
    std::pair<std::string_view, std::string_view> const tiles[] {
        { open_count, "to do" },
        { done_count, "done" },
    };
    kit.stats(ui, tiles);
    ui.add_space(2.0f);
    kit.progress(
        ui, static_cast<float>(done.size()) / static_cast<float>(open.size() + done.size()), kit.theme.success);
    // Draws one group with its caption and count, or nothing if it is empty. The accent goes on
    // the icon of open tasks, while done ones get a muted label.
    auto list = [&](std::string_view caption, std::vector<Task> const& tasks, bool is_done) {
        if (tasks.empty())
            return;
        kit.caption_inset(ui, std::string(caption) + "  \u00B7  " + std::to_string(tasks.size()), 0.0f);
        for (Task const& t : tasks) {
            wendle_ui::widgets::Row row(kit, t.text);
            row.lead = wendle_ui::widgets::Lead::of(is_done ? Icon::Check : Icon::ArrowRight);
            if (!is_done)
                row.icon_color = kit.theme.accent;
            else
                row.label_color = kit.theme.text_muted;
            row.inert = true;
            (void)row.show_with_trailing(ui);
        }
    };
    list("TO DO", open, false);
    list("DONE", done, true);
}

// The count comes from the status context, not from facts. The 500 is written out in the text, so
// it has to be changed along with Goal::WORDS.
std::optional<wendle_ui::statusbar::StatusItem> goal_item(wendle_ui::statusbar::StatusContext const& context)
{
    if (context.words == 0)
        return std::nullopt;
    auto item = wendle_ui::statusbar::StatusItem::make("goal", std::to_string(context.words) + " / 500 words");
    item.hint = "Words toward today's goal";
    item.color = "accent";
    item.icon = Icon::Bulb;
    item.side = wendle_ui::statusbar::Side::Right;
    return item;
}

// A fixed sample: it takes no input and looks at no sync state.
wendle_ui::statusbar::StatusItem sync_item()
{
    auto item = wendle_ui::statusbar::StatusItem::make("sync", "Synced");
    item.hint = "Up to date on your other devices";
    item.color = "success";
    item.icon = Icon::Check;
    item.side = wendle_ui::statusbar::Side::Left;
    return item;
}

void status_items(wendle_ui::statusbar::StatusRegistry& registry)
{
    // The goal depends on the context, so the function itself is registered. The sync item doesn't
    // change and is built once, here.
    registry.register_maker("demo", goal_item);
    registry.set("demo", sync_item());
}

} // namespace wendle_app::demo
