#include "wendle_ui/inspector.hpp"

#include <algorithm>

#include "wendle_shared/ascii.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::inspector {

namespace {

    namespace props = wendle_core::markdown::properties;
    using gui::Rect;

    constexpr float ROW_HEIGHT = 30.0f;
    constexpr float NAME_WIDTH = 112.0f;
    constexpr float REMOVE_SIDE = 22.0f;

    // The working copy of a frame: the passed block until the first change.
    struct Edits {
        props::FrontMatter const& front;
        std::optional<props::FrontMatter> owned;

        props::FrontMatter const& read() const { return owned ? *owned : front; }
        props::FrontMatter& write()
        {
            if (!owned)
                owned = front;
            return *owned;
        }
    };

    bool has_key(props::FrontMatter const& block, std::string_view name)
    {
        return std::any_of(
            block.properties.begin(), block.properties.end(), [&](props::Property const& p) { return p.key == name; });
    }

    struct RowOutcome {
        std::optional<props::Value> value;
        bool remove = false;
    };

    RowOutcome row(gui::ui::Ui& ui, widgets::Kit const& kit, props::Property const& property,
        std::span<schema::PropertySpec const> specs, property_types::PropertyTypes const& types,
        std::string_view pattern, std::vector<property_types::Request>& requests)
    {
        theme::Theme const& theme = kit.theme;
        schema::Resolved const resolved = schema::resolve(property.key, property.value, specs);
        property_types::PropertyType const* type = types.find(resolved.kind);
        if (!type)
            type = types.find("text");
        gui::Id const id = row_id(property.key);

        RowOutcome out;
        Rect const rect = ui.allocate_space({ ui.available_width(), ROW_HEIGHT });
        gui::Painter p = ui.painter();
        if (type) {
            Rect const glyph = Rect::from_center_size({ rect.min.x + 9.0f, rect.center().y }, { 14.0f, 14.0f });
            type->icon().paint_vector(p, glyph, theme.text_faint);
        }
        float const name_right = rect.min.x + 22.0f + NAME_WIDTH;
        GalleyRef name
            = styled_paragraph(ui, kit.fonts, property.key, 12.5f, 460.0f, NAME_WIDTH - 6.0f, theme.text_muted);
        p.galley({ rect.min.x + 22.0f, rect.center().y - name->size().y / 2.0f }, name, theme.text_muted);

        Rect const remove = Rect::from_min_size(
            { rect.max.x - REMOVE_SIDE, rect.center().y - REMOVE_SIDE / 2.0f }, { REMOVE_SIDE, REMOVE_SIDE });
        Rect const field { { name_right, rect.min.y + 2.0f }, { remove.min.x - 4.0f, rect.max.y - 2.0f } };
        if (field.width() > 20.0f && type) {
            gui::ui::Ui cell = ui.child(field);
            property_types::EditContext context { .kit = kit,
                .id = id,
                .name = property.key,
                .pattern = pattern,
                .requests = requests,
                .spec = resolved.spec };
            if (std::optional<props::Value> typed = type->edit(cell, context, property.value);
                typed && *typed != property.value)
                out.value = std::move(*typed);
            // A taller editor (chips, a list's add field) pushes the next row down.
            float const below = cell.min_rect().max.y - rect.max.y;
            if (below > 0.0f)
                ui.allocate_space({ ui.available_width(), below });
        }
        gui::Response const gone = icon_button(ui, theme, remove, gui::id::child(id, "remove"), icons::Icon::Close);
        widgets::Tip::tip(gone, kit, "Remove this property");
        out.remove = gone.clicked();
        return out;
    }

    void note(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text)
    {
        kit.note_with(ui, text, kit.theme.text_faint, std::nullopt);
    }

} // namespace

bool acceptable(std::string_view name)
{
    return name.find(':') == std::string_view::npos && !props::key_fault(name);
}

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

gui::Id row_id(std::string_view name)
{
    return gui::id::child(gui::id::make("inspector-row"), name);
}

gui::Id Inspector::add(
    props::FrontMatter& copy, schema::PropertySpec const& spec, property_types::PropertyTypes const& types) const
{
    property_types::PropertyType const* type = types.find(spec.kind);
    if (!type)
        type = types.find("text");
    props::Value value = type ? type->empty(&spec, pattern) : props::Value(props::Text {});
    // Only acceptable names get here, and each reads back.
    (void)copy.set(spec.name, std::move(value));
    bool const list = type && type->is_list();
    return gui::id::child(row_id(spec.name), list ? "add" : "field");
}

std::vector<Action> Inspector::show(gui::ui::Ui& ui, Rect const& panel, props::FrontMatter const& front,
    std::span<schema::PropertySpec const> specs, property_types::PropertyTypes const& types, widgets::Kit const& kit)
{
    std::vector<Action> removed;
    std::vector<property_types::Request> requests;
    Edits edits { front, std::nullopt };
    bool changed = false;

    kit.panel_body(
        ui, panel, gui::id::make("inspector-scroll"),
        [&](gui::ui::Ui& body) {
            body.advance_cursor_after_rect(
                Rect::from_min_size(body.cursor(), { std::max(40.0f, body.available_width() - 12.0f), 0.0f }));
            body.add_space(6.0f);
            if (focus_next) {
                gui::request_focus(body.ctx(), *focus_next);
                focus_next.reset();
            }
            if (front.unclosed) {
                note(body, kit, "This note's front matter has no closing ---, so it's left as written.");
                body.add_space(16.0f);
                return;
            }
            std::size_t rows = 0;
            for (props::Property const& property : front.properties) {
                if (property.key.empty())
                    continue;
                ++rows;
                RowOutcome const outcome = row(body, kit, property, specs, types, pattern, requests);
                if (outcome.value) {
                    // A key as read is one the writer takes.
                    (void)edits.write().set(property.key, *outcome.value);
                    changed = true;
                }
                if (outcome.remove) {
                    props::FrontMatter& copy = edits.write();
                    auto const at = std::find_if(copy.properties.begin(), copy.properties.end(),
                        [&](props::Property const& p) { return p.key == property.key; });
                    if (at != copy.properties.end()) {
                        std::size_t const index = static_cast<std::size_t>(at - copy.properties.begin());
                        removed.emplace_back(action::Removed { *at, index });
                        copy.properties.erase(at);
                        changed = true;
                    }
                }
            }
            if (rows == 0)
                note(body, kit, "No properties yet: add tags, a status, a date, or anything else.");

            // Declared properties the note lacks, offered as chips.
            std::vector<schema::PropertySpec const*> candidates;
            for (schema::PropertySpec const& spec : specs)
                if (acceptable(spec.name) && !has_key(edits.read(), spec.name))
                    candidates.push_back(&spec);
            if (!candidates.empty()) {
                body.add_space(14.0f);
                kit.caption_inset(body, "SUGGESTED", 0.0f);
                std::vector<widgets::Chip> chips;
                chips.reserve(candidates.size());
                for (schema::PropertySpec const* spec : candidates) {
                    property_types::PropertyType const* type = types.find(spec->kind);
                    if (!type)
                        type = types.find("text");
                    chips.push_back({ .icon = type ? std::optional(type->icon()) : std::nullopt,
                        .label = spec->name,
                        .quiet = true });
                }
                widgets::ChipEvents const events = kit.chips(body, gui::id::make("inspector-suggest"), chips, 0.0f);
                if (events.clicked) {
                    focus_next = add(edits.write(), *candidates[*events.clicked], types);
                    changed = true;
                }
            }

            body.add_space(12.0f);
            if (std::optional<std::string> const typed
                = kit.entry_field(body, gui::id::make("inspector-new"), "Add a property\u2026", std::nullopt)) {
                schema::PropertySpec spec = schema::PropertySpec::named(*typed);
                for (schema::PropertySpec const& declared : specs)
                    if (wendle_shared::ascii::equals_ignoring_case(declared.name, *typed)) {
                        spec = declared;
                        break;
                    }
                if (acceptable(*typed) && !has_key(edits.read(), *typed) && !has_key(edits.read(), spec.name)) {
                    focus_next = add(edits.write(), spec, types);
                    changed = true;
                }
            }
            body.add_space(10.0f);
            note(body, kit, "Double-click the properties line in the note to write them as YAML.");
            body.add_space(16.0f);
        },
        0.0f);

    std::vector<Action> out = std::move(removed);
    if (changed)
        out.emplace_back(action::Write { edits.read().render(), front.range });
    for (property_types::Request& request : requests) {
        if (request.kind == property_types::Request::Kind::OpenLink)
            out.emplace_back(action::OpenLink { std::move(request.target) });
        else
            out.emplace_back(action::OpenUrl { std::move(request.target) });
    }
    return out;
}

} // namespace wendle_ui::inspector
