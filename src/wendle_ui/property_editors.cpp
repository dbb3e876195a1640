// The value editors of the built-in property types: each draws its own
// control in the row's region and turns what the user commits into the
// value to store, or into nothing when the text fails the type's check.
// Editors keep nothing themselves; the toolkit remembers the typing under
// ids derived from the row's.

#include <algorithm>

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::property_types {

namespace {

    namespace pv = wendle_core::markdown::properties;

    // Least height of a value's row. The checkbox and the select take exactly this, while
    // opening_field grows past it when its text field turns out taller.
    constexpr float EDITOR_ROW = 28.0f;
    constexpr float OPEN_SIDE = 24.0f;

    // The id "field" is shared with the checkbox, the select and opening_field. That cannot clash,
    // because an edit call draws only one of them for a row.
    std::optional<std::string> plain_field(
        gui::ui::Ui& ui, EditContext const& context, std::string_view text, std::string_view hint)
    {
        return context.kit.inline_field(ui, gui::id::child(context.id, "field"), text, hint, context.kit.theme.text);
    }

    // A committed text that is empty or passes `check`; none otherwise.
    std::optional<pv::Value> checked(std::optional<std::string> typed, bool (*check)(std::string_view))
    {
        // Empty text skips the check, so a number or a date can be cleared. With parses_as_number
        // as the check, a commit the check refuses gives nothing, which the caller cannot tell
        // from no commit at all.
        if (!typed || (!typed->empty() && !check(*typed)))
            return std::nullopt;
        return pv::Text(std::move(*typed));
    }

    // Reads stored text leniently: surrounding blanks and letter case are ignored, so " Yes "
    // counts as ticked. Other words, and empty text, count as unticked.
    bool ticked(std::string_view text)
    {
        std::string const word = wendle_shared::ascii::lower(wendle_shared::utf8::trim(text));
        return word == "1" || word == "on" || word == "yes" || word == "true";
    }

    // Whatever spelling was stored, only "true" or "false" is written back, and only once the
    // checkbox reports a change. A stored "yes" therefore stays "yes" while it is merely shown.
    std::optional<pv::Value> checkbox_editor(gui::ui::Ui& ui, EditContext const& context, std::string_view text)
    {
        gui::Rect const row = ui.allocate_space({ ui.available_width(), EDITOR_ROW });
        gui::Rect const box = gui::Rect::from_min_size({ row.min.x + 4.0f, row.min.y }, { EDITOR_ROW, EDITOR_ROW });
        bool on = ticked(text);
        if (!context.kit.checkbox(ui, box, gui::id::child(context.id, "field"), on))
            return std::nullopt;
        return pv::Text(on ? "true" : "false");
    }

    // Works on a copy of the items and gives back the whole new list, not the single change. Chips
    // come first, then the add field, and both can act in the same frame.
    std::optional<pv::Value> list_editor(gui::ui::Ui& ui, EditContext const& context, pv::Value const& value, bool tags)
    {
        std::vector<std::string> items = value_items(value);
        std::optional<pv::Value> out;
        if (!items.empty()) {
            ui.add_space(3.0f);
            std::vector<std::string> labels;
            labels.reserve(items.size());
            // The "#" belongs to the label alone. The tag "work" is shown as "#work", but the list
            // to store is built from items, which never gets the sign here.
            for (std::string const& item : items)
                labels.push_back(tags ? "#" + item : item);
            std::vector<widgets::Chip> chips;
            chips.reserve(labels.size());
            for (std::string const& label : labels)
                chips.push_back({ .label = label, .removable = true });
            widgets::ChipEvents const events = context.kit.chips(ui, gui::id::child(context.id, "chips"), chips, 0.0f);
            // Chips are made one for one from items in the same order, so the reported index fits
            // both. The range test keeps the erase valid.
            if (events.removed && *events.removed < items.size()) {
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(*events.removed));
                // Copied rather than moved, since the add field below may still need the shortened
                // list.
                out = pv::List(items);
            }
        }
        // Starts from items as the chips left them. If "a" is removed from a, b in the frame that
        // "c" is committed, with_added receives only b, so replacing out does not bring "a" back.
        if (std::optional<std::string> const typed = context.kit.inline_field(ui, gui::id::child(context.id, "add"), "",
                tags ? "Add a tag\u2026" : "Add\u2026", context.kit.theme.text))
            // The list is given even when every piece was already there.
            out = pv::List(with_added(std::move(items), *typed, tags));
        return out;
    }

    // Without a spec, or with no options in it, there is nothing to choose from and the value
    // becomes a free text field that accepts anything.
    std::optional<pv::Value> choice_editor(gui::ui::Ui& ui, EditContext const& context, std::string_view text)
    {
        if (!context.spec || context.spec->options.empty())
            return checked(plain_field(ui, context, text, "Empty"), [](std::string_view) { return true; });
        // These are views into text and the spec's options, so they hold only during this call.
        // The pick is copied into a string before returning.
        std::vector<std::string_view> items;
        // A value no longer among the choices stays visible and selected.
        bool const stray = !text.empty()
            && std::find(context.spec->options.begin(), context.spec->options.end(), text)
                == context.spec->options.end();
        // Put first, so with the options low and high and the stored text mid, the select gets
        // mid, low, high and index 0 is current.
        if (stray)
            items.push_back(text);
        for (std::string const& option : context.spec->options)
            items.push_back(option);
        auto const at = std::find(items.begin(), items.end(), text);
        std::size_t const current = at == items.end() ? 0 : static_cast<std::size_t>(at - items.begin());
        gui::Rect const row = ui.allocate_space({ ui.available_width(), EDITOR_ROW });
        std::optional<std::size_t> const picked
            = context.kit.select(ui, row, gui::id::child(context.id, "field"), items, current);
        if (!picked || *picked >= items.size())
            return std::nullopt;
        return pv::Text(std::string(items[*picked]));
    }

    // For values the user cannot change: it only displays, and edit returns nothing after it.
    void automatic(gui::ui::Ui& ui, EditContext const& context, std::string_view text, std::string_view tip)
    {
        gui::Response const shown = context.kit.static_value(ui, text.empty() ? "Not yet" : text);
        widgets::Tip::tip(shown, context.kit, tip);
    }

} // namespace

// Draws a text field with room for an open button at its right, and returns what the field
// committed. A press on the button only queues the target in context.requests; the opening happens
// elsewhere.
std::optional<std::string> opening_field(gui::ui::Ui& ui, EditContext& context, std::string_view text,
    std::string_view hint, gui::Color32 colour, std::optional<Request> target)
{
    float const width = ui.available_width();
    gui::Pos2 const top = ui.cursor();
    // The 26 units at the right are kept free even without a target, so the field does not change
    // width when a button appears. At a width of 300 the field ends at 274 and the button spans
    // 276 to 300. The max keeps a very narrow row from giving a negative width.
    gui::Rect const field_box = gui::Rect::from_min_size(top, { std::max(0.0f, width - 26.0f), EDITOR_ROW });
    gui::ui::Ui cell = ui.child(field_box);
    std::optional<std::string> typed
        = context.kit.inline_field(cell, gui::id::child(context.id, "field"), text, hint, colour);
    // The field is drawn in a child Ui, so the parent has to reserve the space itself. Measuring
    // after the draw lets a field taller than the row push the following content down.
    float const height = std::max(EDITOR_ROW, cell.min_rect().height());
    ui.allocate_space({ width, height });
    if (target) {
        gui::Rect const open
            = gui::Rect::from_center_size({ top.x + width - 12.0f, top.y + 14.0f }, { OPEN_SIDE, OPEN_SIDE });
        gui::Response const pressed
            = icon_button(ui, context.kit.theme, open, gui::id::child(context.id, "open"), icons::Icon::Reveal);
        widgets::Tip::tip(pressed, context.kit, "Open");
        if (pressed.clicked())
            context.requests.push_back(std::move(*target));
    }
    return typed;
}

// Nothing returned means the stored value stays as it is. An engaged result is to be stored, even
// when its text is empty.
std::optional<pv::Value> BuiltinType::edit(gui::ui::Ui& ui, EditContext& context, pv::Value const& value) const
{
    std::string const text = value_text(value);
    theme::Theme const& theme = context.kit.theme;
    switch (m_which) {
    case Builtin::Text:
        return checked(plain_field(ui, context, text, "Empty"), [](std::string_view) { return true; });
    case Builtin::Number:
        return checked(plain_field(ui, context, text, "0"), schema::parses_as_number);
    case Builtin::Checkbox:
        return checkbox_editor(ui, context, text);
    case Builtin::Date:
        return checked(plain_field(ui, context, text, "YYYY-MM-DD"), schema::is_date);
    case Builtin::DateTime:
        return checked(plain_field(ui, context, text, "YYYY-MM-DD HH:MM"), schema::is_datetime);
    case Builtin::List:
    case Builtin::Tags:
        return list_editor(ui, context, value, m_which == Builtin::Tags);
    case Builtin::Link: {
        std::optional<Request> target;
        // The target comes from the stored value, not from what is being typed, so the button
        // follows an edit only after it has been stored.
        if (std::optional<std::string> note = link_target(text))
            target = Request::open_link(std::move(*note));
        std::optional<std::string> const typed
            = opening_field(ui, context, text, "[[Note]]", theme.link, std::move(target));
        if (!typed)
            return std::nullopt;
        // Links do not go through checked; whatever is committed is passed to link_value and
        // stored.
        return pv::Text(link_value(*typed));
    }
    case Builtin::Url: {
        std::optional<Request> target;
        // Only web addresses get a button: the value is outside input, and
        // this is where it reaches the system.
        if (text.starts_with("https://") || text.starts_with("http://"))
            target = Request::open_url(text);
        // The prefix test above decides only about the button. Other text is still accepted and
        // stored as typed.
        std::optional<std::string> typed = opening_field(ui, context, text, "https://", theme.link, std::move(target));
        if (!typed)
            return std::nullopt;
        return pv::Text(std::move(*typed));
    }
    case Builtin::Color:
        if (std::optional<std::string> picked = color_editor(ui, context, text))
            return pv::Text(std::move(*picked));
        return std::nullopt;
    case Builtin::Icon:
        // Tests whether there is a result, not whether it has text: the picker's None row gives an
        // empty string, which clears the icon.
        if (std::optional<std::string> picked = icon_editor(ui, context, text))
            return pv::Text(std::move(*picked));
        return std::nullopt;
    case Builtin::Choice:
        return choice_editor(ui, context, text);
    case Builtin::Created:
        automatic(ui, context, text, "Set when wendle makes the note");
        return std::nullopt;
    case Builtin::Updated:
        automatic(ui, context, text, "Set on every save");
        return std::nullopt;
    }
    // Reached only if m_which holds none of the listed values, since the cases above all return.
    return std::nullopt;
}

} // namespace wendle_ui::property_types
