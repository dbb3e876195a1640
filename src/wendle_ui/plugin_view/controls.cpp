// The controls of a plugin view: each draws a kit widget and, when the user
// acts on it, records the node's target with what changed. A control never
// changes its node; the script sends a new tree.

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_ui/lanes.hpp"
#include "wendle_ui/plugin_view/geometry.hpp"
#include "wendle_ui/plugin_view/parts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/span.hpp"

namespace wendle_ui::plugin_view {

using wendle_plugin::store::Value;

// The id is taken whether or not the button is clicked or has a target. Counted ids run in drawing
// order, so every button has to use one up for the controls after it to keep theirs from frame to
// frame.
void draw_button(Here const& here, vn::Button const& button)
{
    gui::Rect const row = here.row(BUTTON_ROW);
    // A label wider than 400 counts as 400 here, so the button's rectangle stops growing with its
    // text.
    float const label = std::min(here.kit.text_width(here.ui, button.label, 13.0f, 600.0f), 400.0f);
    std::optional<icons::Icon> const icon = here.icon_if(button.icon);
    gui::Rect const rect = button_rect(row, label, icon.has_value());
    gui::Id const id = here.out.id();
    if (here.kit.button_with(here.ui, rect, id, icon, button.label, button_tone(button.tone)).clicked()) {
        // Target and command are independent. A button with both records the click and the command
        // from one press, and a button with neither is drawn but records nothing.
        if (button.target)
            here.out.click(*button.target);
        if (button.command)
            here.out.command(*button.command);
    }
}

void draw_switch(Here const& here, vn::Switch const& toggle)
{
    gui::Rect const area = here.kit.row_with(here.ui,
        here.icon(toggle.icon ? std::string_view(*toggle.icon) : std::string_view("plugin")), toggle.label, 160.0f,
        toggle.hint.value_or(""));
    // Keyed under the view: two plugins' "Enabled" switches are two widgets.
    gui::Id const id = here.out.keyed("switch-row", toggle.label);
    // The kit's switch flips this copy, since the node is const, and the copy then holds the value
    // to report.
    bool on = toggle.on;
    // The switch call has to stay on the left of the &&, because it also draws the switch. With
    // the target tested first, a switch without one would vanish from the row.
    if (here.kit.switch_(here.ui, switch_rect(area), id, on) && toggle.target)
        here.out.change(*toggle.target, Value(on));
}

// Draws in a fixed order: hover fill, action buttons, box, text. The fill has to lie beneath the
// rest, and the text can only be wrapped once the actions have told where the free part of the
// line ends.
void draw_check(Here const& here, vn::Check const& check)
{
    gui::ui::Ui& ui = here.ui;
    theme::Theme const& t = here.kit.theme;
    gui::Rect const row = here.row(CHECK_ROW);
    // The line and its box each need an id of their own, so both are derived from a single counted
    // id: the line is its child, and the box is a child of the line.
    gui::Id const id = gui::id::child(here.out.id(), "line");
    gui::Response const line = ui.interact(row, id, gui::Sense::click_only());
    widgets::describe(line, gui::accessibility::Role::CheckBox, check.done, check.text);
    bool const hovered = line.contains_pointer;
    if (hovered && !check.actions.empty())
        ui.painter().rect_filled(row, gui::CornerRadius::same(9.0f), t.hover);
    // Stays empty when the check has no actions, which tells the wrapping below that no buttons
    // take room from the text.
    std::optional<float> left;
    if (!check.actions.empty())
        left = line_actions(ui, here.kit, row, id, check.actions, hovered, std::nullopt, here.out);

    // One press is one change, whether it landed on the line or on its box.
    bool done = line.clicked() ? !check.done : check.done;
    // The box starts from the state after a click on the line, so it already shows the new state
    // in this frame. Example: an unticked check whose line is clicked gives done = true and boxed
    // = true; should the box report a toggle as well, boxed turns false but is ignored, and one
    // change to true is recorded.
    bool boxed = done;
    bool const box_toggled = here.kit.checkbox(ui, check_box(row), gui::id::child(id, "box"), boxed);
    if (!line.clicked() && box_toggled)
        done = boxed;

    // Uses the new state rather than the node's, so the text fades in the frame of the press
    // instead of waiting for the script's next tree.
    widgets::Span const span { check.text, done ? t.text_faint : t.text, 420.0f, gui::Color32::TRANSPARENT, done };
    GalleyRef const text = here.kit.spans(ui, { span }, 13.0f, check_wrap(row, left));
    ui.painter().galley({ row.min.x + 32.0f, row.center().y - text->size().y / 2.0f }, text, span.color);
    if (done != check.done) {
        // The line was described above with the old state, before the press was known, so its
        // accessibility node is corrected here.
        if (gui::accessibility::Node* a = gui::access_node(ui.ctx(), id))
            a->selected = done;
        if (check.target)
            here.out.change(*check.target, Value(done));
    }
}

// The half-typed text lives in the context's memory under the field's id between frames. It is
// moved out for the field to edit and put back at the end, on every path.
std::optional<std::string> secret_entry(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id, std::string_view hint)
{
    gui::Context& ctx = ui.ctx();
    std::string& stored = gui::memory_of(ctx).get_temp_or_insert<std::string>(id);
    // A secret half typed into a field that then left the screen is dropped,
    // not handed back when the field shows again.
    std::uint64_t const pass = ctx.cumulative_pass_nr();
    std::uint64_t& drawn = gui::memory_of(ctx).get_temp_or_insert<std::uint64_t>(gui::id::child(id, "drawn"), pass);
    // Example: a field last drawn in pass 10 keeps its text in pass 11, since 11 < 11 is false,
    // but loses it in pass 12. On the first draw the stored pass is the current one, so nothing is
    // cleared. The characters are overwritten with zeros before the string is emptied.
    if (drawn + 1 < pass)
        std::fill(stored.begin(), stored.end(), '\0'), stored.clear();
    drawn = pass;
    std::string text = std::exchange(stored, {});
    widgets::Field field(kit, id, text);
    field.hint = hint;
    field.secret = true;
    field.eye = true;
    gui::Response const r = field.show(ui);
    std::optional<std::string> entered;
    // A token keeps its spaces: nothing is trimmed.
    if (r.lost_focus && ctx.input().key_pressed(gui::Key::Enter) && !text.empty()) {
        // Moving the text out leaves an empty string behind, which is what goes back into memory
        // below, so a committed secret is not kept there.
        entered = std::exchange(text, {});
        // The next secret starts hidden again, whatever this one showed.
        gui::memory_of(ctx).remove<bool>(gui::id::child(id, "revealed"));
        // Enter has just taken the focus from the field, so it has to be asked for again.
        gui::request_focus(ctx, id);
    }
    gui::memory_of(ctx).insert_temp<std::string>(id, std::move(text));
    return entered;
}

void draw_input(Here const& here, vn::Input const& input)
{
    Out& out = here.out;
    // With a target the id doesn't depend on the drawing order, so the field keeps its typed text
    // and focus when a new tree adds or removes controls above it.
    gui::Id const id = input.target ? out.keyed("input", *input.target) : out.id();
    // Secret wins over suggest, so a secret is never sent to the script for suggestions.
    // Suggestions also need a target, the name they are asked under, and a view that isn't
    // read-only; otherwise the plain entry field is used.
    std::optional<std::string> const committed = input.secret ? secret_entry(here.ui, here.kit, id, input.hint)
        : input.suggest && input.target && !out.read_only
        ? suggestion_entry(here.ui, here.kit, id, *input.target, input.hint, here.plugin, out)
        : here.kit.entry_field(here.ui, id, input.hint, std::nullopt);
    if (committed && input.target)
        out.change(*input.target, Value(*committed));
    if (gui::has_focus(here.ui.ctx(), id))
        out.focused = true;
    here.ui.add_space(4.0f);
}

namespace {

    // The choices keep the order and number of the options, because the index the widget returns
    // is used to look up the option itself.
    std::vector<widgets::Choice> choices_of(Here const& here, std::vector<wendle_plugin::view::Item> const& options)
    {
        std::vector<widgets::Choice> choices;
        choices.reserve(options.size());
        for (auto const& option : options) {
            widgets::Choice choice;
            choice.icon = here.icon_if(option.icon);
            choice.label = option.label;
            if (option.detail)
                choice.detail = *option.detail;
            if (option.subline)
                choice.subline = *option.subline;
            choices.push_back(choice);
        }
        return choices;
    }

    /// The option shown as chosen: none for an index past the options.
    std::size_t chosen(std::uint64_t selected, std::size_t count)
    {
        // Example: with 3 options, selected 2 gives 2, while selected 3 gives SIZE_MAX, which
        // equals no real index, so picking any option then counts as a change.
        return selected < count ? static_cast<std::size_t>(selected) : SIZE_MAX;
    }

    // The shared part of select and segmented controls; `pick` draws the widget and returns the
    // index picked, if any. Picking the current option again records nothing, and a change carries
    // the option's value, not its label or index.
    template<typename Pick>
    void draw_pick(Here const& here, std::vector<wendle_plugin::view::Item> const& options, std::uint64_t selected,
        std::optional<std::string> const& target, Pick&& pick)
    {
        gui::Rect const row = here.row(PICK_ROW);
        std::vector<widgets::Choice> const choices = choices_of(here, options);
        std::size_t const current = chosen(selected, options.size());
        gui::Id const id = here.out.id();
        std::optional<std::size_t> const picked = pick(row, id, choices, current);
        if (picked && *picked != current && *picked < options.size() && target)
            here.out.change(*target, Value(options[*picked].value));
        here.ui.add_space(4.0f);
    }

} // namespace

void draw_select(Here const& here, vn::Select const& select)
{
    draw_pick(here, select.options, select.selected, select.target,
        [&](gui::Rect const& row, gui::Id id, std::span<widgets::Choice const> choices, std::size_t current) {
            return here.kit.select_with(here.ui, row, id, choices, current);
        });
}

void draw_segmented(Here const& here, vn::Segmented const& segmented)
{
    draw_pick(here, segmented.options, segmented.selected, segmented.target,
        [&](gui::Rect const& row, gui::Id id, std::span<widgets::Choice const> choices, std::size_t current) {
            return here.kit.segmented_with(here.ui, row, id, choices, current);
        });
}

void draw_chips(Here const& here, vn::Chips const& chips)
{
    std::vector<widgets::Chip> shown;
    shown.reserve(chips.chips.size());
    for (std::string const& text : chips.chips) {
        widgets::Chip chip;
        chip.label = text;
        chip.quiet = !text.starts_with('#');
        shown.push_back(chip);
    }
    gui::Id const id = here.out.id();
    widgets::ChipEvents const events = here.kit.chips(here.ui, id, shown, 0.0f);
    // The chip's text is joined to the target: target "tags" and chip "#home" record a click on
    // "tags:#home".
    if (events.clicked && *events.clicked < chips.chips.size() && chips.target)
        here.out.click(*chips.target + ":" + chips.chips[*events.clicked]);
}

void draw_lanes(Here const& here, vn::Lanes const& lanes)
{
    Out& out = here.out;
    // Keyed by target, so the board keeps its identity when other nodes of the view come and go.
    gui::Id const id = lanes.target ? out.keyed("lanes", *lanes.target) : out.id();
    std::vector<wendle_ui::lanes::Lane> board;
    board.reserve(lanes.lanes.size());
    for (auto const& lane : lanes.lanes) {
        wendle_ui::lanes::Lane shown;
        shown.title = lane.title;
        for (auto const& card : lane.cards) {
            wendle_ui::lanes::Card c;
            c.text = card.text;
            if (card.detail)
                c.detail = *card.detail;
            c.done = card.done;
            shown.cards.push_back(c);
        }
        board.push_back(std::move(shown));
    }
    std::optional<std::string_view> adds;
    if (lanes.adds)
        adds = *lanes.adds;
    auto const events = here.kit.lanes(here.ui, id, board, adds);
    // A board without a target is still drawn, but its events have nowhere to go and are dropped.
    if (!lanes.target)
        return;
    for (Value& change : lane_changes(events))
        out.change(*lanes.target, std::move(change));
}

// Each event gives exactly one table, with positions passed on without any offset. A new event
// type needs a branch of its own here, or it would come out as an empty table.
std::vector<Value> lane_changes(std::vector<std::variant<wendle_ui::lanes::Move, wendle_ui::lanes::Tick,
        wendle_ui::lanes::Click, wendle_ui::lanes::Add>> const& events)
{
    auto at = [](std::size_t n) { return Value(static_cast<std::int64_t>(n)); };
    std::vector<Value> changes;
    changes.reserve(events.size());
    for (auto const& event : events) {
        Value::Table table;
        if (auto const* move = std::get_if<wendle_ui::lanes::Move>(&event)) {
            table = { { "action", "move" }, { "lane", at(move->lane) }, { "card", at(move->card) },
                { "to_lane", at(move->to_lane) }, { "to_card", at(move->to_card) } };
        } else if (auto const* tick = std::get_if<wendle_ui::lanes::Tick>(&event)) {
            table = { { "action", "tick" }, { "lane", at(tick->lane) }, { "card", at(tick->card) } };
        } else if (auto const* click = std::get_if<wendle_ui::lanes::Click>(&event)) {
            table = { { "action", "click" }, { "lane", at(click->lane) }, { "card", at(click->card) } };
        } else if (auto const* add = std::get_if<wendle_ui::lanes::Add>(&event)) {
            table = { { "action", "add" }, { "lane", at(add->lane) }, { "text", add->text } };
        }
        changes.emplace_back(std::move(table));
    }
    return changes;
}

} // namespace wendle_ui::plugin_view
