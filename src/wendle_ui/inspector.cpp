/*
 * Draws a note's front matter as a panel of editable rows and turns what the user does there into
 * a list of actions. Rows, suggestions, the new-property field and the open menu share one
 * `Edits`, which copies the passed front matter at the first write and leaves the original alone.
 * Rows are walked in the original, so their index has to go through `Edits::place` to find the
 * property in the copy. Whatever changed in a frame is rendered once, at its end. Drag, rename,
 * menu and pending focus live in the `Inspector` from frame to frame.
 */
#include "wendle_ui/inspector.hpp"

#include <algorithm>
#include <cmath>

#include "gui/scroll.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::inspector {

namespace {

    namespace props = wendle_core::markdown::properties;
    using gui::Pos2;
    using gui::Rect;

    // The row's parts, in points from its top-left corner.
    constexpr float HEADER_INSET = 16.0f;
    constexpr float HEADER_HEIGHT = 26.0f;
    constexpr float HANDLE_WIDTH = 20.0f;
    constexpr float TYPE_ICON_SIDE = 14.0f;
    // The grip is also held to the handle's own sides: the least of 18, 20 and 26 gives 18.
    constexpr float GRIP_MOST = 18.0f;
    constexpr float NAME_LEFT = 18.0f;
    constexpr float NAME_TOP = 3.0f;
    constexpr float NAME_HEIGHT = 20.0f;
    constexpr float REMOVE_SIDE = 20.0f;
    // Measured to the button's centre: with half its side being 10, it ends 1 point short of the
    // row's right edge.
    constexpr float REMOVE_FROM_RIGHT = 11.0f;
    // A lower editor still gets this much, so no row is less than 26 + 28 = 54 points high.
    constexpr float LEAST_EDITOR = 28.0f;
    constexpr float MENU_WIDTH = 230.0f;
    // The editor's region has no bottom of its own: the row grows with it.
    constexpr float EDITOR_ROOM = 100000.0f;

    // Compares names exactly, so `Status` and `status` are two keys here.
    bool has_key(props::FrontMatter const& block, std::string_view name)
    {
        return std::any_of(
            block.properties.begin(), block.properties.end(), [&](props::Property const& p) { return p.key == name; });
    }

    // An unknown id falls back to the text type; the result is null when that isn't registered
    // either, so callers test it.
    property_types::PropertyType const* type_or_text(property_types::PropertyTypes const& types, std::string_view id)
    {
        property_types::PropertyType const* type = types.find(id);
        return type ? type : types.find("text");
    }

    // The row's hover fill: `hover` with every channel at 0.55.
    gui::Color32 row_fill(gui::Color32 hover)
    {
        // The colour is premultiplied, so alpha has to shrink together with the other channels;
        // 200 becomes 110.
        auto scale
            = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(std::lround(c * 0.55f), 0L, 255L)); };
        return gui::Color32::from_rgba_premultiplied(scale(hover.r), scale(hover.g), scale(hover.b), scale(hover.a));
    }

    // What a nested block's hover card says: its title, then the block.
    std::string nested_card(props::Property const& property)
    {
        // A property without raw text gets a card with the title alone. Only the end is trimmed,
        // as the indentation at the start belongs to the block.
        std::string_view raw = property.raw ? std::string_view(*property.raw) : std::string_view {};
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\n' || raw.back() == '\r'))
            raw.remove_suffix(1);
        std::string out = "Edit it in the note\n";
        out += raw;
        return out;
    }

    void inspector_note(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text)
    {
        kit.note_with(ui, text, kit.theme.text_faint, std::nullopt);
    }

    // A row's id among the passed properties: a name written a second time
    // gets ids of its own, so two rows never share a widget.
    gui::Id occurrence_id(props::FrontMatter const& front, std::size_t index)
    {
        // Counts the earlier properties of the same name. With the keys a, b, a, the row at 0 gets
        // the plain `row_id`, and the one at 2 gets its child 1. The first must keep the plain id
        // because `add` and the menu's rename aim the focus at ids built from it.
        std::string_view const name = front.properties[index].key;
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < index; ++i)
            if (front.properties[i].key == name)
                ++seen;
        gui::Id const id = row_id(name);
        return seen == 0 ? id : gui::id::child(id, seen);
    }

    // Where a drawn row lies and which property of the passed front matter it shows. Properties
    // without a name get no row, so a row's place among the spans can be less than `index`.
    struct RowSpan {
        float top = 0.0f;
        float bottom = 0.0f;
        std::size_t index = 0;
    };

} // namespace

// The first call copies the front matter and sets each place to its own index; later calls return
// the same copy. Call it only to change something, as the copy is what a frame without edits
// saves.
props::FrontMatter& Edits::write()
{
    if (!m_owned) {
        m_owned = *m_front;
        m_places.resize(m_front->properties.size());
        for (std::size_t i = 0; i < m_places.size(); ++i)
            m_places[i] = i;
    }
    return *m_owned;
}

// Maps an index in the passed front matter to the property's place in the copy; none when it is
// out of range or the property was taken out.
std::optional<std::size_t> Edits::place(std::size_t index) const
{
    if (!m_owned)
        return index < m_front->properties.size() ? std::optional(index) : std::nullopt;
    return index < m_places.size() ? m_places[index] : std::nullopt;
}

// `at` is a place in the copy, not an original index, and must be in range.
props::Property Edits::take(std::size_t at)
{
    props::FrontMatter& copy = write();
    props::Property gone = std::move(copy.properties[at]);
    copy.properties.erase(copy.properties.begin() + static_cast<std::ptrdiff_t>(at));
    // Places behind the gap move down by one and the taken one is emptied: after taking 1 from
    // three properties, the places 0, 1, 2 read 0, none, 1.
    for (std::optional<std::size_t>& place : m_places) {
        if (place == at)
            place.reset();
        else if (place && *place > at)
            --*place;
    }
    return gone;
}

// Refuses a name with a colon anywhere, on top of whatever `key_fault` objects to.
bool acceptable(std::string_view name)
{
    return name.find(':') == std::string_view::npos && !props::key_fault(name);
}

// `spec_out` may be null when the caller wants only the type's id.
std::string type_of(std::string_view name, props::Value const& value, std::span<schema::PropertySpec const> specs,
    schema::PropertySpec const** spec_out)
{
    schema::Resolved const resolved = schema::resolve(name, value, specs);
    if (spec_out)
        *spec_out = resolved.spec;
    return std::string(resolved.kind);
}

std::string shown(props::Value const& value)
{
    return property_types::value_text(value);
}

// Made from the name alone, so a row's id is known before the row is first drawn, which lets the
// focus be aimed at it a frame ahead.
gui::Id row_id(std::string_view name)
{
    return gui::id::child(gui::id::make("inspector-row"), name);
}

gui::Id menu_search_id()
{
    return gui::id::make("inspector-menu-search");
}

// `query` must be in lower case already: labels are lowered before the search, ids are compared as
// they stand. An empty query matches every type. The order of `types.all()` is kept, and Enter in
// the menu relies on it to pick the first one listed.
std::vector<property_types::PropertyType const*> matching_types(
    property_types::PropertyTypes const& types, std::string_view query)
{
    std::vector<property_types::PropertyType const*> out;
    for (property_types::PropertyType const* type : types.all()) {
        if (query.empty() || wendle_shared::ascii::lower(type->label()).find(query) != std::string::npos
            || type->id().find(query) != std::string_view::npos)
            out.push_back(type);
    }
    return out;
}

// Fits the menu above the bottom edge by shrinking the list first and moving the menu up second.
// With a content bottom of 800, an anchor at 100 stays at 100 with a list of 320; one at 500 stays
// with a list of 142; one at 700 would leave less than nothing, so the list takes its least 120
// and the top moves up to 792 - 150 - 120 = 522.
MenuPlace menu_place(float ay, float content_bottom)
{
    float const bottom = content_bottom - 8.0f;
    float const list = std::clamp(bottom - ay - 150.0f, 120.0f, 320.0f);
    float const lowest = bottom - 150.0f - list;
    float top = std::isnan(lowest) ? ay : std::min(ay, lowest);
    if (std::isnan(top))
        top = ay;
    // The order of the arguments matters: `std::max` returns its first one when the comparison
    // with NaN fails, so a NaN anchor ends as top 8 and list 120. The same 8 stops the menu from
    // leaving the top of a low screen.
    return { std::max(8.0f, top), std::isnan(list) ? 120.0f : list };
}

// Draws one row and reports what happened in it. An edited value goes straight into `edits`, while
// rename, remove, menu and drag are only returned for `Inspector::show` to carry out. The value
// shown is the passed property's, not the copy's.
RowOutcome Row::show(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view pattern,
    std::vector<property_types::Request>& requests, Edits& edits) const
{
    theme::Theme const& theme = kit.theme;
    gui::Context& ctx = ui.ctx();
    schema::Resolved const resolved = schema::resolve(property.key, property.value, specs);
    property_types::PropertyType const* type = type_or_text(types, resolved.kind);
    bool const nested = std::holds_alternative<props::Other>(property.value);

    Pos2 const at = ui.cursor();
    float const x = at.x;
    float const y = at.y;
    float const w = ui.available_width();
    gui::Painter painter = ui.painter();
    // An empty shape holds the place beneath the row's contents; it is filled in once the height
    // is known.
    std::size_t const background = painter.add(gui::Shape {});

    // The editor first: its height decides the row's.
    std::optional<props::Value> typed;
    float editor_height = 0.0f;
    {
        Rect const box { { x + HEADER_INSET, y + HEADER_HEIGHT }, { x + w, y + HEADER_HEIGHT + EDITOR_ROOM } };
        gui::ui::Ui editor = ui.child(box, gui::ui::Direction::TopDown);
        editor.set_item_spacing({ 0.0f, 3.0f });
        // A nested block is shown as fixed text, so `typed` stays empty and the block is never
        // written from here.
        if (nested) {
            gui::Response const shown = kit.static_value(editor, "Nested YAML");
            std::string const card = nested_card(property);
            (void)widgets::Tip::tip(shown, kit, card);
        } else if (type) {
            property_types::EditContext context { .kit = kit,
                .id = id,
                .name = property.key,
                .pattern = pattern,
                .requests = requests,
                .spec = resolved.spec };
            typed = type->edit(editor, context, property.value);
        }
        // The box is far too tall on purpose; what the editor really used is read back from it.
        editor_height = editor.min_rect().height();
    }

    float const height = std::max(editor_height, LEAST_EDITOR) + HEADER_HEIGHT;
    // The editor ran in a child region, so the row now claims its full rectangle, and the next row
    // starts below it.
    Rect const rect = Rect::from_min_size({ x, y }, { w, height });
    (void)ui.allocate_rect(rect, gui::Sense::hover());
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    // Asks where the pointer is and not whether a widget is hovered, so it also holds over the
    // editor and the buttons within the row. The clip keeps a part that is scrolled out of sight
    // from counting.
    bool const hovered = pointer && rect.intersect(ui.clip_rect()).contains(*pointer);
    if (hovered || dragging)
        painter.set(background,
            gui::Shape::rect_filled(
                Rect { { rect.min.x - 4.0f, rect.min.y - 1.0f }, { rect.max.x + 4.0f, rect.max.y + 1.0f } },
                gui::CornerRadius::same(6), row_fill(theme.hover)));

    RowOutcome out;
    Rect const handle = Rect::from_min_size({ x, y }, { HANDLE_WIDTH, HEADER_HEIGHT });
    // Senses drags only; the caller watches this response for the start and the end of a drag.
    out.response = ui.interact(handle, gui::id::child(id, "grip"), gui::Sense::drag_only());
    (void)widgets::Tip::tip(out.response, kit, "Drag to move it");
    if (dragging)
        ctx.set_cursor_icon(gui::CursorIcon::Grabbing);
    else if (out.response.hovered)
        ctx.set_cursor_icon(gui::CursorIcon::Grab);
    // The grip takes the place of the type's icon in the same handle while the row is hovered or
    // dragged.
    if (hovered || dragging) {
        float const side = std::min({ GRIP_MOST, handle.width(), handle.height() });
        icons::Icon(icons::Icon::Grip)
            .paint_vector(painter, Rect::from_center_size(handle.center(), { side, side }),
                dragging ? theme.accent : theme.text_faint);
    } else if (type) {
        type->icon().paint_vector(
            painter, Rect::from_center_size(handle.center(), { TYPE_ICON_SIDE, TYPE_ICON_SIDE }), theme.text_faint);
    }

    if (renaming) {
        Rect const header { { x + HEADER_INSET, y }, { x + w, y + HEADER_HEIGHT } };
        gui::ui::Ui line = ui.child(header, gui::ui::Direction::TopDown);
        gui::Id const field = gui::id::child(id, "rename");
        // Only a changed, acceptable name is passed on. With any other result the field decides:
        // once it is no longer being edited the rename ends and the old name stays.
        if (std::optional<std::string> named = kit.inline_field(line, field, property.key, "Name", theme.text);
            named && acceptable(*named) && *named != property.key)
            out.rename = std::move(*named);
        else
            out.rename_ended = !kit.is_editing(line, field);
    } else {
        // The least width of 1 keeps the layout width positive in a very narrow panel.
        GalleyRef const label
            = styled_paragraph(ui, kit.fonts, property.key, 12.0f, 560.0f, std::max(1.0f, w - 58.0f), theme.text_muted);
        // The 8 extra points are 4 on each side; the text is drawn 4 points in from the left.
        Rect const name_box
            = Rect::from_min_size({ x + NAME_LEFT, y + NAME_TOP }, { label->size().x + 8.0f, NAME_HEIGHT });
        gui::Response const name = ui.interact(name_box, gui::id::child(id, "name"), gui::Sense::click_only());
        widgets::describe(name, gui::accessibility::Role::Button, std::nullopt, property.key);
        if (name.hovered) {
            ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
            painter.rect_filled(name_box, gui::CornerRadius::same(6), theme.hover);
        }
        painter.galley(
            { name_box.min.x + 4.0f, name_box.center().y - label->size().y / 2.0f }, label, theme.text_muted);
        if (name.clicked())
            out.menu_at = Pos2 { name_box.min.x, name_box.max.y + 4.0f };
        // Outside hovering the button isn't there at all, and during a drag it stays away so that
        // it can't be hit.
        if (hovered && !dragging) {
            Rect const remove = Rect::from_center_size(
                { x + w - REMOVE_FROM_RIGHT, y + HEADER_HEIGHT / 2.0f }, { REMOVE_SIDE, REMOVE_SIDE });
            gui::Response const gone = icon_button(ui, theme, remove, gui::id::child(id, "remove"), icons::Icon::Close);
            (void)widgets::Tip::tip_lazy(gone, kit, [&] { return "Remove " + property.key; });
            out.remove = gone.clicked();
        }
    }

    // This row's own property, wherever earlier rows of the frame left it.
    std::optional<std::size_t> const place = edits.place(index);
    // Writes only a value that differs from the copy's, so an editor that hands back the same
    // value on each frame causes no copy.
    if (typed && place && !nested && edits.read().properties[*place].value != *typed) {
        props::Property& mine = edits.write().properties[*place];
        mine.value = std::move(*typed);
        // The raw text belongs to the old value and would contradict the new one.
        mine.raw.reset();
    }
    // Compares with the value passed in, not with what was typed: a property that is gone or no
    // longer equal to the original counts as changed.
    if (!nested)
        out.changed = !place || edits.read().properties[*place].value != property.value;
    return out;
}

// Adds the property with its type's empty value, or empty text when there is no type, and returns
// the id of the widget to focus in its row. Callers check first that the name isn't taken, so the
// new row is the first of its name and has the plain `row_id`.
gui::Id Inspector::add(Edits& edits, schema::PropertySpec const& spec, property_types::PropertyTypes const& types) const
{
    property_types::PropertyType const* type = type_or_text(types, spec.kind);
    props::Value value = type ? type->empty(&spec, pattern) : props::Value(props::Text {});
    // Only acceptable names get here, and each reads back.
    (void)edits.write().set(spec.name, std::move(value));
    // The two kinds of editor are focused at different widgets: a list at its `add` entry, others
    // at their `field`.
    bool const list = type && type->is_list();
    return gui::id::child(row_id(spec.name), list ? "add" : "field");
}

bool Inspector::suggestions(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<schema::PropertySpec const> specs,
    property_types::PropertyTypes const& types, Edits& edits)
{
    std::vector<schema::PropertySpec const*> candidates;
    // Checked against the copy, so a property that a row removed earlier in this frame is offered
    // again at once.
    for (schema::PropertySpec const& spec : specs)
        if (acceptable(spec.name) && !has_key(edits.read(), spec.name))
            candidates.push_back(&spec);
    // Leaves before the caption is drawn, so no heading stands over nothing.
    if (candidates.empty())
        return false;
    ui.add_space(14.0f);
    kit.caption_inset(ui, "SUGGESTED", 0.0f);
    std::vector<widgets::Chip> chips;
    chips.reserve(candidates.size());
    // One chip per candidate in the same order, because the clicked chip's index is used to pick
    // the candidate.
    for (schema::PropertySpec const* spec : candidates) {
        property_types::PropertyType const* type = type_or_text(types, spec->kind);
        chips.push_back(
            { .icon = type ? std::optional(type->icon()) : std::nullopt, .label = spec->name, .quiet = true });
    }
    widgets::ChipEvents const events = kit.chips(ui, gui::id::make("inspector-suggest"), chips, 0.0f);
    if (!events.clicked)
        return false;
    // The new row doesn't exist yet; the next frame asks for the focus just before it draws the
    // rows.
    focus_next = add(edits, *candidates[*events.clicked], types);
    return true;
}

bool Inspector::add_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<schema::PropertySpec const> specs,
    property_types::PropertyTypes const& types, Edits& edits)
{
    ui.add_space(12.0f);
    gui::Id const field = gui::id::make("inspector-new");
    std::optional<std::string> const typed = kit.entry_field(ui, field, "Add a property\u2026", std::nullopt);
    if (!typed)
        return false;
    schema::PropertySpec spec = schema::PropertySpec::named(*typed);
    // A declared property wins over the typed spelling: with `status` declared, typing `Status`
    // adds `status` with its declared type.
    for (schema::PropertySpec const& declared : specs)
        if (wendle_shared::ascii::equals_ignoring_case(declared.name, *typed)) {
            spec = declared;
            break;
        }
    // Both spellings are checked, as either may be in use: `Status` is refused when the note
    // already has `Status`, and also when it has the declared `status`.
    if (!acceptable(*typed) || has_key(edits.read(), *typed) || has_key(edits.read(), spec.name)) {
        // Left in the field for the user to mend.
        gui::memory_of(ui.ctx()).insert_temp<std::string>(field, *typed);
        return false;
    }
    focus_next = add(edits, spec, types);
    return true;
}

// Draws the open menu and carries out its choice. Returns true only when `edits` was changed,
// which removal alone does; a new type leaves as an action, and a rename only sets up the row's
// field for the next frame.
bool Inspector::property_menu(gui::ui::Ui& ui, widgets::Kit const& kit, std::string const& name, Edits& edits,
    std::span<schema::PropertySpec const> specs, property_types::PropertyTypes const& types,
    std::vector<Action>& actions)
{
    gui::Context& ctx = ui.ctx();
    theme::Theme const& theme = kit.theme;
    props::FrontMatter const& copy = edits.read();
    auto const named = std::find_if(
        copy.properties.begin(), copy.properties.end(), [&](props::Property const& p) { return p.key == name; });
    // A property that an earlier step of this frame removed or renamed is no longer found, and the
    // menu then treats it as text.
    std::string const current
        = named == copy.properties.end() ? std::string("text") : type_of(name, named->value, specs);

    gui::Id const search_id = menu_search_id();
    gui::Id const focused_id = gui::id::child(search_id, "focused");
    gui::Id const field_id = gui::id::child(search_id, "field");
    gui::Memory& memory = gui::memory_of(ctx);
    // The search text is kept in the GUI's memory between frames, and is put back below while the
    // menu stays open.
    std::string search = memory.get_copy<std::string>(search_id).value_or(std::string {});

    MenuPlace const place = menu_place(menu_at.y, ctx.screen_rect().max.y);
    widgets::Popover popover { .theme = theme, .id = gui::id::make("inspector-menu") };
    popover.pos = { menu_at.x, place.top };
    popover.width = MENU_WIDTH;

    auto const popped = popover.show(ctx, [&](gui::ui::Ui& body) {
        MenuChoice choice;
        widgets::Row rename(kit, "Rename");
        rename.lead = widgets::Lead::of(icons::Icon::Rename);
        if (rename.show_with_trailing(body).response.clicked())
            choice = { MenuChoice::Kind::Rename, {} };
        std::string const remove_label = "Remove " + name;
        widgets::Row remove(kit, remove_label);
        remove.lead = widgets::Lead::of(icons::Icon::Trash);
        remove.danger = true;
        if (remove.show_with_trailing(body).response.clicked())
            choice = { MenuChoice::Kind::Remove, {} };
        kit.rule(body, 0.0f);
        kit.caption_inset(body, "TYPE", 10.0f);

        // Typing searches at once when the menu opens.
        if (!memory.get_copy<bool>(focused_id)) {
            memory.insert_temp<bool>(focused_id, true);
            gui::request_focus(ctx, field_id);
        }
        widgets::Field field(kit, field_id, search);
        field.hint = "Search types";
        field.height = 30.0f;
        gui::Response const typed = field.show(body);

        // Trimmed and lowered here because `matching_types` expects it so.
        std::string const query = wendle_shared::ascii::lower(wendle_shared::utf8::trim(search));
        std::vector<property_types::PropertyType const*> const matches = matching_types(types, query);
        // Enter counts only in the frame in which the field loses the focus, so a press meant for
        // something else picks nothing. It takes the first match, unless the property has that
        // type already.
        if (typed.lost_focus && ctx.input().key_pressed(gui::Key::Enter) && !matches.empty()
            && matches.front()->id() != current)
            choice = { MenuChoice::Kind::SetType, std::string(matches.front()->id()) };

        body.add_space(4.0f);
        gui::ScrollArea(gui::id::child(search_id, "list"))
            .max_height(place.list_height)
            .show(body, [&](gui::ui::Ui& list) {
                if (matches.empty()) {
                    inspector_note(list, kit, "No type by that name.");
                    return;
                }
                for (std::size_t i = 0; i < matches.size(); ++i) {
                    property_types::PropertyType const& type = *matches[i];
                    // Rules between groups are drawn only in the full list; search results run on
                    // without them.
                    if (query.empty() && i > 0 && type.group() != matches[i - 1]->group())
                        kit.rule(list, 0.0f);
                    widgets::Row row(kit, type.label());
                    row.lead = widgets::Lead::of(type.icon());
                    row.selected = type.id() == current;
                    // A click on the present type chooses nothing, and the menu stays open.
                    if (row.show_with_trailing(list).response.clicked() && !row.selected)
                        choice = { MenuChoice::Kind::SetType, std::string(type.id()) };
                }
            });
        return choice;
    });

    MenuChoice choice = popped.inner;
    // A choice made in the same frame goes before closing.
    if (choice.kind == MenuChoice::Kind::Nothing && (popped.clicked_outside || popped.escaped))
        choice.kind = MenuChoice::Kind::Close;
    if (choice.kind == MenuChoice::Kind::Nothing) {
        memory.insert_temp<std::string>(search_id, std::move(search));
        return false;
    }
    // The next menu starts empty and takes the keyboard again.
    memory.remove<std::string>(search_id);
    memory.remove<bool>(focused_id);
    // From here on the menu is closed whatever was chosen.
    menu.reset();
    switch (choice.kind) {
    case MenuChoice::Kind::SetType:
        actions.emplace_back(action::SetType { name, std::move(choice.type) });
        return false;
    case MenuChoice::Kind::Rename:
        // The row of this name shows its name field from the next frame on, and `focus_next` has
        // that field's id ready.
        renaming = name;
        focus_next = gui::id::child(row_id(name), "rename");
        return false;
    case MenuChoice::Kind::Remove: {
        // Looked up by name in the copy as it stands now, since the rows may have shifted places
        // before the menu ran.
        props::FrontMatter const& now = edits.read();
        auto const found = std::find_if(
            now.properties.begin(), now.properties.end(), [&](props::Property const& p) { return p.key == name; });
        // A property already gone leaves nothing to write back.
        if (found == now.properties.end())
            return false;
        // Taken as a number first: `take` may create the copy and erases from it, after which the
        // iterator can't be used.
        std::size_t const index = static_cast<std::size_t>(found - now.properties.begin());
        actions.emplace_back(action::Removed { edits.take(index), index });
        return true;
    }
    case MenuChoice::Kind::Nothing:
    case MenuChoice::Kind::Close:
        break;
    }
    return false;
}

// Runs the whole panel for one frame. The actions come in a fixed order: removals and a type
// change as they happen, then at most one `Write`, then the links the editors asked to open.
std::vector<Action> Inspector::show(gui::ui::Ui& ui, Rect const& panel, props::FrontMatter const& front,
    std::span<schema::PropertySpec const> specs, property_types::PropertyTypes const& types, widgets::Kit const& kit)
{
    std::vector<Action> actions;
    std::vector<property_types::Request> requests;
    Edits edits(front);
    bool changed = false;

    kit.panel_body(
        ui, panel, gui::id::make("inspector-scroll"),
        [&](gui::ui::Ui& body) {
            body.advance_cursor_after_rect(
                Rect::from_min_size(body.cursor(), { std::max(40.0f, body.available_width() - 12.0f), 0.0f }));
            body.add_space(6.0f);
            // Asked before the rows are drawn, so the field can take the focus in this very frame,
            // and reset so that it is asked only once.
            if (focus_next) {
                gui::request_focus(body.ctx(), *focus_next);
                focus_next.reset();
            }
            if (front.unclosed) {
                inspector_note(body, kit, "This note's front matter has no closing ---, so it's left as written.");
                body.add_space(16.0f);
                return;
            }

            std::vector<RowSpan> spans;
            bool drag_ended = false;
            // Walks the passed front matter, never the copy, from which a row may be erased on the
            // way.
            for (std::size_t i = 0; i < front.properties.size(); ++i) {
                props::Property const& property = front.properties[i];
                if (property.key.empty())
                    continue;
                // Drags are counted in shown rows: if the second of three properties has no name,
                // the third is shown row 1.
                std::size_t const shown_index = spans.size();
                float const top = body.cursor().y;
                Row const row { .property = property,
                    .index = i,
                    .id = occurrence_id(front, i),
                    .specs = specs,
                    .types = types,
                    .dragging = dragging == shown_index,
                    .renaming = renaming == property.key };
                RowOutcome outcome = row.show(body, kit, pattern, requests, edits);
                if (outcome.changed)
                    changed = true;
                if (outcome.response.drag_started())
                    dragging = shown_index;
                if (outcome.menu_at) {
                    // Kept by name, not by index, so that the menu still finds its property after
                    // others move.
                    menu = property.key;
                    menu_at = *outcome.menu_at;
                }
                if (outcome.rename || outcome.rename_ended) {
                    renaming.reset();
                    // A refused rename closes the field all the same but doesn't count as a
                    // change.
                    if (outcome.rename && edits.write().rename(property.key, *outcome.rename))
                        changed = true;
                }
                if (outcome.remove) {
                    if (std::optional<std::size_t> const at = edits.place(i)) {
                        actions.emplace_back(action::Removed { edits.take(*at), *at });
                        changed = true;
                    }
                }
                // Added even for a row just removed, as it was drawn and still takes up room in
                // this frame.
                spans.push_back({ top, body.cursor().y, i });
                drag_ended = drag_ended || outcome.response.drag_stopped();
            }
            if (spans.empty())
                inspector_note(body, kit, "No properties yet: add tags, a status, a date, or anything else.");

            // A note shortened under a drag leaves nothing to drop.
            if (dragging && *dragging >= spans.size())
                dragging.reset();
            if (dragging) {
                std::size_t const from_row = *dragging;
                std::optional<Pos2> const pointer = body.ctx().input().pointer.latest_pos;
                // Without a pointer position the slot stays at the dragged row, which moves
                // nothing.
                std::size_t slot = from_row;
                if (pointer) {
                    slot = spans.size();
                    // The slot is the first row whose middle lies below the pointer. For rows at 0
                    // to 50, 50 to 100 and 100 to 150, a pointer at 60 gives slot 1, and one at
                    // 140 gives 3, behind the last.
                    for (std::size_t j = 0; j < spans.size(); ++j)
                        if ((spans[j].top + spans[j].bottom) / 2.0f > pointer->y) {
                            slot = j;
                            break;
                        }
                }
                // `spans` can't be empty here, since a drag beyond its end was dropped above.
                float const line_y = (slot < spans.size() ? spans[slot].top : spans.back().bottom) - 1.0f;
                Rect const column = body.max_rect();
                body.painter().line_segment(
                    { column.min.x, line_y }, { column.max.x, line_y }, gui::Stroke { 2.0f, kit.theme.accent });
                // The button state also ends a drag whose release the grip never reported.
                if (drag_ended || !body.ctx().input().any_button_down()) {
                    dragging.reset();
                    // The gaps right before and right after the dragged row both leave it where it
                    // is. After another change in this frame the move is dropped, because the
                    // indices below count in the passed front matter and may no longer fit the
                    // copy.
                    if (slot != from_row && slot != from_row + 1 && !changed) {
                        std::size_t const from = spans[from_row].index;
                        // Turns shown rows back into property indices. With a, an unnamed one and
                        // b, dropping a behind b gives from 0 and to 2 + 1 = 3.
                        std::size_t const to = slot < spans.size() ? spans[slot].index : spans.back().index + 1;
                        // The places kept by `edits` don't follow this move, so it has to come
                        // after the row loop, which is the part that asks for them.
                        edits.write().move_before(from, to);
                        changed = true;
                    }
                }
            }

            if (suggestions(body, kit, specs, types, edits))
                changed = true;
            if (add_row(body, kit, specs, types, edits))
                changed = true;
            body.add_space(10.0f);
            inspector_note(body, kit, "Double-click the properties line in the note to write them as YAML.");
            body.add_space(16.0f);
        },
        0.0f);

    if (menu) {
        // A copy, because `property_menu` resets `menu` and goes on using the name.
        std::string const name = *menu;
        if (property_menu(ui, kit, name, edits, specs, types, actions))
            changed = true;
    }
    // Goes up by at most one a frame, however many edits shared the copy.
    if (edits.owned())
        ++copies;
    // Depends on `changed` and not on the copy being there, since a refused rename makes a copy
    // with nothing new in it. The range is the one the passed front matter came with.
    if (changed)
        actions.emplace_back(action::Write { edits.read().render(), front.range });
    for (property_types::Request& request : requests) {
        if (request.kind == property_types::Request::Kind::OpenLink)
            actions.emplace_back(action::OpenLink { std::move(request.target) });
        else
            actions.emplace_back(action::OpenUrl { std::move(request.target) });
    }
    return actions;
}

} // namespace wendle_ui::inspector
