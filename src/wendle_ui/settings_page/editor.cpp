/*
 * Draws the editor's settings page, each row reading and writing one setting in place. The rows go
 * through a per-frame helper that gathers their results in one flag, and a single Changed action
 * is queued at the end if it is set. Font rows first turn the installed families and the current
 * setting into a list of entries, then map the picked position back to a setting or to a request
 * for a font file. Because rows write at once, a later row in the same frame already sees an
 * earlier row's new value.
 */
#include "wendle_ui/settings_page/editor.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "wendle_fs/text.hpp"
#include "wendle_ui/settings.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Rect;
    using icons::Icon;
    namespace sa = action;

    // The first three and WHEEL_CHOICE are slot widths asked of a row. CHOICE_WIDTH is a
    // dropdown's own width and has to fit in the EDITOR_CONTROL slot that `pick` asks for.
    constexpr float EDITOR_CONTROL = 160.0f;
    constexpr float FONT_CONTROL = 220.0f;
    constexpr float LANGUAGE_CONTROL = 190.0f;
    constexpr float CHOICE_WIDTH = 150.0f;
    constexpr float WHEEL_CHOICE = 210.0f;

    // The rows of one frame, each writing its setting and noting a change.
    struct Rows {
        gui::ui::Ui& ui;
        PageContext& context;
        // Set by the rows and not cleared until the next frame's Rows, so one changed row is
        // enough whatever the rows after it return.
        bool changed = false;

        Rect row(Icon icon, std::string_view title, float width, std::string_view help)
        {
            return context.kit.row_with(ui, icon, title, width, help);
        }

        // The switch is 44 by 28 at the slot's right end. Its id comes from the title, so two
        // toggles on this page must not share one.
        void toggle(Icon icon, std::string_view title, std::string_view help, bool& on)
        {
            Rect const area = row(icon, title, EDITOR_CONTROL, help);
            Rect const knob = Rect::from_min_max(
                { area.max.x - 44.0f, area.center().y - 14.0f }, { area.max.x, area.center().y + 14.0f });
            changed |= context.kit.switch_(ui, knob, gui::id::child(gui::id::make("switch-row"), title), on);
        }

        // Takes the step before the limits, while the kit's stepper wants the limits first and the
        // step last. Font size passes 1, 12, 24: one point at a time between 12 and 24. The id
        // comes from the title under a prefix of its own, apart from the switches.
        void step(Icon icon, std::string_view title, std::string_view help, float& value, std::string_view unit,
            float by, float least, float most)
        {
            Rect const area = row(icon, title, EDITOR_CONTROL, help);
            changed |= context.kit.stepper(ui, area.translate({ 10.0f, 0.0f }),
                gui::id::child(gui::id::make("stepper-row"), title), value, least, most, by, unit);
        }

        // A dropdown `width` wide at the right of `area`, on its middle.
        std::optional<std::size_t> choose(Rect const& area, float width, std::string_view id,
            std::span<std::string_view const> options, std::size_t current)
        {
            float const cy = area.center().y;
            Rect const box = Rect::from_min_max({ area.max.x - width, cy - 15.0f }, { area.max.x, cy + 15.0f });
            return context.kit.select(ui, box, gui::id::make(id), options, current);
        }

        // Option 0 is Automatic, stored as an empty string, so a language at index i sits at
        // option i + 1. Picking option 3 stores the code of languages[2].
        void spelling_language()
        {
            settings::Settings& settings = context.settings;
            std::span<std::pair<std::string, std::string> const> const languages = context.env.spell_languages;
            Rect const area = row(Icon::General, "Spelling language", LANGUAGE_CONTROL,
                "Automatic is the language the computer's set to.");
            // The options are views into the environment's language names, which must stay alive
            // until the dropdown has been drawn.
            std::vector<std::string_view> options { "Automatic" };
            std::size_t current = 0;
            for (std::size_t i = 0; i < languages.size(); ++i) {
                options.push_back(languages[i].second);
                // The test for 0 keeps the first match if a code is listed twice. A stored code
                // that isn't listed shows as Automatic but stays in the settings until something
                // is picked.
                if (current == 0 && languages[i].first == settings.spell_language)
                    current = i + 1;
            }
            std::optional<std::size_t> const picked = choose(area, area.width(), "spell-language", options, current);
            // There is one option more than there are languages, so an index equal to
            // languages.size() is still valid.
            if (!picked || *picked > languages.size())
                return;
            settings.spell_language = *picked == 0 ? std::string() : languages[*picked - 1].first;
            changed = true;
        }

        // Casts the enum to an option index and back, so the enum's values must count up from 0 in
        // the order of `options`. Reordering either side alone would show one choice and store
        // another.
        template<typename E>
        void pick(Icon icon, std::string_view title, std::string_view help, std::string_view id, float width,
            std::span<std::string_view const> options, E& value)
        {
            Rect const area = row(icon, title, EDITOR_CONTROL, help);
            std::optional<std::size_t> const picked = choose(area, width, id, options, static_cast<std::size_t>(value));
            if (!picked || *picked >= options.size())
                return;
            value = static_cast<E>(*picked);
            changed = true;
        }
    };

    // Always leaves the switch for the last return, which also gives a value outside the enum a
    // text instead of running off the end.
    std::string_view pictures_help(images::Play play)
    {
        switch (play) {
        case images::Play::Always:
            break;
        case images::Play::Hover:
            return "Only the picture the pointer's over plays; the rest stay on their first frame.";
        case images::Play::Never:
            return "Every moving picture stays on its first frame.";
        }
        return "GIFs and other moving pictures play while the window is in front.";
    }

    // Here too the break leads to the closing return, so Always and a value outside the enum share
    // one text.
    std::string_view bar_help(settings::FormattingBar bar)
    {
        switch (bar) {
        case settings::FormattingBar::Never:
            return "No formatting bar. The shortcuts and the / menu still do everything it would.";
        case settings::FormattingBar::Always:
            break;
        case settings::FormattingBar::WhileIdle:
            return "The formatting bar steps out of the way while you type and comes back when you stop.";
        }
        return "The formatting bar stays over the editor while you write.";
    }

} // namespace

// Chosen when the program is built, not while it runs; used only in the help of the canvas wheel
// row.
std::string_view wheel_key()
{
#ifdef __APPLE__
    return "Cmd";
#else
    return "Ctrl";
#endif
}

// A family name comes back as it is; a font file is cut to its last part, so "/fonts/Mono.ttf"
// reads "Mono.ttf".
std::string font_display_name(std::string_view setting)
{
    if (!fonts::is_file(setting))
        return std::string(setting);
    std::filesystem::path const name = std::filesystem::path(std::string(setting)).filename();
    // A path ending in a slash has an empty last part, and "." or ".." would tell the reader
    // nothing, so these show the whole setting.
    std::string const last = name.string();
    if (last.empty() || last == "." || last == "..")
        return std::string(setting);
    return wendle_fs::text::lossy(name);
}

// Builds the dropdown in a fixed order: Automatic at 0, Font file… at 1, then the current setting
// if no listed family stands for it, then the families. font_row relies on the first two
// positions. With three families and an unlisted name set, that name is entry 2 and the families
// are 3 to 5; if the second family is the one set, it is entry 3.
FontChoices font_choices(std::span<fonts::ListedFamily const> families, std::string_view setting, bool code)
{
    FontChoices out;
    out.entries.push_back({ .label = "Automatic" });
    out.entries.push_back({ .label = "Font file…" });
    bool const file = fonts::is_file(setting);
    bool const known = !file
        && std::ranges::any_of(families, [&](fonts::ListedFamily const& family) { return family.name == setting; });
    // With no families listed, an absent name proves nothing, so the warning is held back, for a
    // font file too. A file that can't be looked up counts as missing, without throwing.
    if (!setting.empty() && !families.empty()) {
        std::error_code ignored;
        out.missing = file ? !std::filesystem::is_regular_file(std::string(setting), ignored) : !known;
    }
    // Keeps the current font visible in the dropdown when it is a file, is unknown, or there is no
    // list to find it in. This entry gets no `family`, which tells font_row that picking it
    // changes nothing.
    bool const own_entry = !setting.empty() && (file || families.empty() || !known);
    if (own_entry) {
        out.entries.push_back({ .label = font_display_name(setting) });
        out.selected = 2;
    }
    // Pointers are sorted instead of the families, leaving the caller's list in its order.
    std::vector<fonts::ListedFamily const*> listed;
    listed.reserve(families.size());
    for (fonts::ListedFamily const& family : families)
        listed.push_back(&family);
    // For code, monospaced families move to the front. The stable sort keeps the incoming order
    // within both groups, so an alphabetical list stays alphabetical in each.
    if (code)
        std::ranges::stable_sort(listed, [](auto const* a, auto const* b) { return a->monospaced && !b->monospaced; });
    for (fonts::ListedFamily const* family : listed) {
        // The index is taken before the entry is added, so it is that entry's own position. Once
        // it is set, a second family of the same name can't take over the selection.
        if (!own_entry && !setting.empty() && family->name == setting && out.selected == 0)
            out.selected = out.entries.size();
        out.entries.push_back(
            { .label = family->name, .monospaced = code && family->monospaced, .family = family->name });
    }
    return out;
}

// Returns true only when it wrote `setting` itself. Asking for a font file goes out as an action
// and returns false, since nothing has been chosen yet.
bool font_row(gui::ui::Ui& ui, widgets::Kit const& kit, Icon icon, std::string_view title, std::string_view help,
    std::span<fonts::ListedFamily const> families, std::string& setting, bool code, std::vector<Action>& actions)
{
    FontChoices const offered = font_choices(families, setting, code);
    // Held in a named string because the row is given a view of it, which would dangle if the text
    // were a temporary.
    std::string const warning = offered.missing
        ? fmt::format("{} isn't on this computer, so wendle's own is used.", font_display_name(setting))
        : std::string();
    Rect const area = kit.row_with(ui, icon, title, FONT_CONTROL, offered.missing ? std::string_view(warning) : help);
    float const cy = area.center().y;
    Rect const box = Rect::from_min_max({ area.min.x, cy - 15.0f }, { area.max.x, cy + 15.0f });
    std::vector<widgets::Choice> choices;
    choices.reserve(offered.entries.size());
    for (FontChoices::Entry const& entry : offered.entries) {
        widgets::Choice choice { .label = entry.label };
        if (entry.monospaced)
            choice.detail = "monospaced";
        choices.push_back(choice);
    }
    // The text and code rows share the "font" id, and the child number 0 or 1 tells them apart.
    std::optional<std::size_t> const picked = kit.select_search(
        ui, box, gui::id::child(gui::id::make("font"), code ? 1 : 0), choices, offered.selected, "Search fonts");
    if (!picked || *picked >= offered.entries.size())
        return false;
    if (*picked == 0) {
        setting.clear();
        return true;
    }
    if (*picked == 1) {
        // The flag tells the action's receiver which of the two fonts to ask for.
        actions.emplace_back(sa::PickFont { code });
        return false;
    }
    FontChoices::Entry const& entry = offered.entries[*picked];
    // The entry standing for the current file or unlisted name; the setting already holds it.
    if (!entry.family)
        return false;
    setting = *entry.family;
    return true;
}

// Rows appear in the order they are called. Where a row or its help depends on another setting, it
// comes after the row that edits it and so follows a switch in the same frame.
void EditorPage::show(gui::ui::Ui& ui, PageContext& context)
{
    settings::Settings& s = context.settings;
    SettingsEnv const& env = context.env;
    Rows rows { ui, context };

    rows.step(Icon::Text, "Font size", "Body text size. Headings and code scale with it.", s.font_size, " pt", 1.0f,
        12.0f, 24.0f);
    // The call stands to the right of |=, so the row is drawn even when an earlier one has already
    // set the flag.
    rows.changed |= font_row(ui, context.kit, Icon::Type, "Text font",
        "The words of a note. Automatic is the one the rest of wendle is in.", env.font_families, s.text_font, false,
        context.actions);
    rows.changed |= font_row(ui, context.kit, Icon::Code, "Code font", "Code blocks and `inline code`.",
        env.font_families, s.code_font, true, context.actions);
    rows.toggle(Icon::Code, "Ligatures in code",
        "=> and != drawn as one shape each, in a code font that has them. Off, every character stands on its own.",
        s.code_ligatures);
    rows.step(
        Icon::Width, "Line width", "Maximum width of the text column.", s.line_width, " px", 20.0f, 520.0f, 1200.0f);
    rows.step(Icon::Minus, "Horizontal rule thickness", "How thick a --- line is drawn across a note.", s.rule_width,
        " px", 1.0f, 1.0f, 6.0f);
    rows.step(Icon::ArrowDown, "Scroll speed", "How far the wheel and trackpad move a note. Lower is finer.",
        s.scroll_speed, "×", 0.25f, 0.25f, 3.0f);
    rows.step(Icon::Reset, "Autosave delay",
        "Seconds after you stop typing. Switching notes or leaving the window saves right away.", s.autosave_delay,
        " s", 1.0f, 1.0f, 30.0f);
    rows.toggle(Icon::Eye, "Live preview", "Hide markdown syntax on lines without the cursor.", s.live_preview);
    rows.toggle(Icon::Number, "Draw math", "$…$ and $$…$$ as formulas in live preview.", s.draw_math);
    // Hidden while math is off, but its value is kept and returns with the row.
    if (s.draw_math)
        rows.toggle(Icon::Text, "Single $ for inline math",
            "$20,000 and $30,000 stay text: a $ right before a digit never closes a formula.", s.math_single_dollar);
    rows.toggle(Icon::Caret, "Blinking cursor", "Stops blinking after a few seconds idle either way.", s.caret_blink);
    rows.toggle(Icon::AlignLeft, "Indent with spaces",
        "Tab puts in spaces rather than a tab, as many as the width below; Shift+Tab takes them back out, or a tab "
        "from a line indented with one.",
        s.indent_spaces);
    rows.step(Icon::Width, "Indent width",
        s.indent_spaces ? "How many spaces Tab puts in, and Shift+Tab takes back."
                        : "How many spaces Shift+Tab takes back from a line indented with spaces. Tab puts in a tab.",
        s.indent_width, " spaces", 1.0f, 1.0f, 8.0f);
    // The status takes the place of the general help only while checking is on and there is one to
    // show.
    rows.toggle(Icon::Type, "Check spelling",
        s.spell_check && !env.spell_status.empty()
            ? std::string_view(env.spell_status)
            : "Words spelled wrong are underlined, by this computer's own dictionary: wendle brings none of its own.",
        s.spell_check);
    // With fewer than two languages the row is left out; a language chosen earlier stays stored.
    if (s.spell_check && env.spell_languages.size() >= 2)
        rows.spelling_language();
    // Must follow the order of images::Play, as `pick` stores the position as the value.
    std::string_view const plays[] = { "Always", "On hover", "Never" };
    rows.pick(Icon::Image, "Moving pictures", pictures_help(s.animate_pictures), "animate-pictures", CHOICE_WIDTH,
        plays, s.animate_pictures);
    rows.toggle(Icon::Link, "Titles for pasted links",
        "A web address pasted on its own becomes a link named after its page, whose title wendle asks its site for.",
        s.link_titles);
    rows.toggle(Icon::File, "Show front matter", "Otherwise it folds to one line until the cursor enters it.",
        s.show_front_matter);
    rows.toggle(Icon::Copy, "Front matter in plain markdown",
        "Copy as plain markdown keeps a note's properties at its top, for Hugo and Jekyll. Off, they're left out, as "
        "most markdown readers need.",
        s.plain_front_matter);
    rows.toggle(Icon::List, "Minimap",
        "A small map of the note beside the scrollbar, shown while you scroll or point at the scrollbar.", s.minimap);
    // In the order of settings::FormattingBar, for the same reason.
    std::string_view const bars[] = { "Never", "Always", "Not while typing" };
    rows.pick(Icon::Bold, "Formatting bar", bar_help(s.formatting_bar), "formatting-bar", CHOICE_WIDTH, bars,
        s.formatting_bar);
    ui.add_space(12.0f);

    // Names both actions, as the modifier key gives whichever one the plain wheel doesn't.
    std::string const wheel_help = s.wheel
        ? fmt::format("The wheel zooms the canvas, and moves around it with {} held.", wheel_key())
        : fmt::format("The wheel moves around the canvas, and zooms with {} held.", wheel_key());
    Rect const area = rows.row(Icon::Canvas, "The wheel on a canvas", WHEEL_CHOICE, wheel_help);
    std::string_view const wheels[] = { "Moves around the canvas", "Zooms the canvas" };
    // The setting is a bool, so it is mapped by hand: option 0 is false and moves around, option 1
    // is true and zooms.
    if (std::optional<std::size_t> const picked
        = rows.choose(area, WHEEL_CHOICE, "canvas-wheel", wheels, s.wheel ? 1 : 0);
        picked && *picked < 2) {
        s.wheel = *picked == 1;
        rows.changed = true;
    }
    ui.add_space(12.0f);

    // Queued once after the last row, however many settings changed in the frame.
    if (rows.changed)
        context.actions.emplace_back(sa::Changed {});
}

} // namespace wendle_ui::settings_page
