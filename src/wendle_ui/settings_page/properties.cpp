/*
 * Lays out the page where properties are declared, plugin-declared ones are listed and the
 * timestamp format is chosen, editing the settings in place. The page body walks the declared
 * specs inside a card, drawing a row for each, then a row for adding one, then the plugin sections
 * and the format row. The row functions report whether they changed something, and the body turns
 * that into one change action at the end. A removal is carried out of the row loop as an index and
 * applied after the card. Choices being made and measured card heights live in gui memory between
 * frames.
 */
#include "wendle_ui/settings_page/properties.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_core/time.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/preset_row.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Rect;
    using icons::Icon;
    using property_types::PropertyType;
    using property_types::PropertyTypes;
    using schema::PropertySpec;
    namespace sa = action;

    // The type selector's place in a property row: 214 to 44 in from the
    // row's right end, 30 high on its middle.
    Rect selector_box(Rect const& row)
    {
        // The box is 170 wide, and the 44 to its right hold the remove button. spec_row subtracts
        // the same two numbers when it wraps its text, so they must change together.
        float const mid = row.center().y;
        return Rect::from_min_max({ row.max.x - 214.0f, mid - 15.0f }, { row.max.x - 44.0f, mid + 15.0f });
    }

    // Falls back from the id to "text" and then to the first type, so a spec whose type is not
    // registered still gets an icon and a label. The last step relies on there being at least one
    // type. The result refers into `types`.
    PropertyType const& type_of(PropertyTypes const& types, std::string_view id)
    {
        if (PropertyType const* found = types.find(id))
            return *found;
        if (PropertyType const* text = types.find("text"))
            return *text;
        return types.at(0);
    }

    PropertyTypes const& types_in(SettingsEnv const& env)
    {
        // Built on first use and kept until the program ends, so the returned reference stays
        // valid when the environment supplies no types.
        static PropertyTypes const builtin;
        return env.property_types ? *env.property_types : builtin;
    }

    bool holds_any(std::string_view text, std::string_view banned)
    {
        // Matches any single character of `banned`, not the sequence.
        return text.find_first_of(banned) != std::string_view::npos;
    }

    // Ignores case for ASCII letters only: "Due" equals "due", while "É" and "é" differ. Names of
    // different lengths are never equal.
    bool same_name(std::string_view a, std::string_view b)
    {
        return std::ranges::equal(a, b, [](char x, char y) {
            auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return low(x) == low(y);
        });
    }

    // Changes ASCII letters only, byte by byte, so multi-byte UTF-8 characters pass through
    // intact.
    std::string upper(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return out;
    }

    // One declared property's row with its selector, remove button and, for
    // a choice, its options. True when it changed the spec.
    bool user_spec(gui::ui::Ui& ui, PageContext& context, PropertyTypes const& types, std::size_t i,
        std::optional<std::size_t>& remove)
    {
        widgets::Kit const& kit = context.kit;
        // A reference into the settings' vector, which therefore must not grow or shrink while
        // this row is drawn.
        PropertySpec& spec = context.settings.suggested_properties[i];
        PropertyType const& type = type_of(types, spec.kind);
        // The icon and note are taken before the selector runs, so a newly picked type shows in
        // them on the next pass. The options block further down reads spec.kind again and follows
        // the pick at once.
        std::optional<std::string> const note = type_note(type, spec);
        SpecRowPlace const row = spec_row(ui, kit, type.icon(), spec.name, note, i == 0);
        bool changed = false;

        TypeChoices const offered = type_choices(types, spec.kind);
        gui::Id const type_id = gui::id::child(gui::id::make("property-type"), i);
        if (std::optional<std::size_t> const picked
            = kit.select_with(ui, selector_box(row.rect), type_id, offered.choices, offered.selected)) {
            // The index can be types.size() when the spec's type is unknown and its extra entry is
            // picked, which leaves the kind alone. The entry's label borrows spec.kind, so
            // `offered` must not be used once the kind is assigned.
            if (*picked < types.size()) {
                spec.kind = std::string(types.at(*picked).id());
                changed = true;
            }
        }

        gui::Response const over
            = ui.interact(row.rect, gui::id::child(gui::id::make("property-row"), i), gui::Sense::hover());
        Rect const bin = Rect::from_center_size({ row.rect.max.x - 22.0f, row.rect.center().y }, { 24.0f, 24.0f });
        // The button lies inside the row, so a pointer on it is on the row.
        // While the keyboard walks the page every row shows it, so Tab and
        // Shift+Tab both come to it.
        gui::Context& ctx = ui.ctx();
        bool const keyboard = gui::focused_id(ctx).has_value() && gui::state(ctx).focus_visible();
        if (over.contains_pointer || keyboard) {
            gui::Response r
                = icon_button(ui, kit.theme, bin, gui::id::child(gui::id::make("property-remove"), i), Icon::Trash);
            widgets::Tip::tip(r, kit, "Remove");
            // Records the index instead of erasing, as `spec` and the caller's loop still depend
            // on the vector. The first click recorded in a pass is kept.
            if (r.clicked() && !remove)
                remove = i;
        }

        // Options are left in the spec when its type changes, so switching away from "choice" and
        // back brings them up again.
        if (spec.kind == "choice") {
            std::vector<widgets::Chip> chips;
            chips.reserve(spec.options.size());
            for (std::string const& option : spec.options)
                chips.push_back(widgets::Chip { .label = option, .quiet = true, .removable = true });
            // Lines the chips up with the property's name, 54 in from the row's left edge.
            float const indent = row.text_left - row.rect.min.x;
            if (!chips.empty()) {
                if (std::optional<std::size_t> const gone
                    = kit.chips(ui, gui::id::child(gui::id::make("property-options"), i), chips, indent).removed) {
                    if (*gone < spec.options.size()) {
                        spec.options.erase(spec.options.begin() + static_cast<std::ptrdiff_t>(*gone));
                        changed = true;
                    }
                }
            }
            Rect const line = ui.allocate_space({ ui.available_width(), 40.0f });
            // At most 240 wide, less when the row is narrow, with 14 kept free on the right. The
            // clamp to zero below stops a very narrow row from giving a negative width.
            float const width = std::min(240.0f, line.max.x - row.text_left - 14.0f);
            gui::ui::Ui field
                = ui.child(Rect::from_min_size({ row.text_left, line.min.y + 2.0f }, { std::max(width, 0.0f), 30.0f }));
            if (std::optional<std::string> typed = kit.entry_field(
                    field, gui::id::child(gui::id::make("property-option-new"), i), "Add an option…", std::nullopt)) {
                std::string const option = one_line(*typed);
                // Drops empty text, text holding one of the four listed characters, and exact
                // duplicates. The comparison is case-sensitive, unlike that of property names:
                // "Red" and "red" can both be options.
                if (!option.empty() && !holds_any(option, ",:=|")
                    && std::ranges::find(spec.options, option) == spec.options.end()) {
                    spec.options.push_back(option);
                    changed = true;
                }
            }
        }
        return changed;
    }

    // The row that adds a property; true when it added one.
    bool new_property(gui::ui::Ui& ui, PageContext& context, PropertyTypes const& types)
    {
        widgets::Kit const& kit = context.kit;
        gui::Memory& memory = gui::memory_of(ui.ctx());
        gui::Id const remembered = gui::id::make("property-new-type");
        Rect const row = ui.allocate_space({ ui.available_width(), 50.0f });

        // Starts on "text". If no type has that id, type_choices appends an entry for it, so the
        // selected index is valid either way.
        TypeChoices const offered = type_choices(types, "text");
        std::size_t chosen = memory.get_copy<std::size_t>(remembered).value_or(offered.selected);
        // A remembered index can outlive the list it was made for: with 6 entries, a stored 9
        // becomes 5.
        chosen = std::min(chosen, offered.choices.empty() ? std::size_t { 0 } : offered.choices.size() - 1);
        if (std::optional<std::size_t> const picked
            = kit.select_with(ui, selector_box(row), gui::id::child(remembered, "select"), offered.choices, chosen)) {
            // Remembered across frames, because the name is usually entered some time after the
            // type is picked.
            chosen = *picked;
            memory.insert_temp<std::size_t>(remembered, chosen);
        }

        float const mid = row.center().y;
        gui::Id const name_id = gui::id::make("property-new");
        gui::ui::Ui field
            = ui.child(Rect::from_min_max({ row.min.x + 14.0f, mid - 15.0f }, { row.max.x - 224.0f, mid + 15.0f }));
        std::optional<std::string> typed = kit.entry_field(field, name_id, "Add a property…", std::nullopt);
        if (!typed)
            return false;
        std::string const name = one_line(*typed);
        std::vector<PropertySpec>& specs = context.settings.suggested_properties;
        // Names are compared without case, so "Status" is refused when "status" exists.
        bool const taken = std::ranges::any_of(specs, [&](PropertySpec const& s) { return same_name(s.name, name); });
        // The text goes back as it was typed, not as cleaned by one_line, under the same id the
        // entry field uses.
        if (name.empty() || holds_any(name, ",:") || taken) {
            // Left in the field to be put right.
            memory.insert_temp<std::string>(name_id, *typed);
            return false;
        }
        // An index past the types belongs to the appended entry, which stands for "text".
        std::string_view const kind = chosen < types.size() ? types.at(chosen).id() : std::string_view("text");
        specs.push_back(kind == "text" ? PropertySpec::named(name) : PropertySpec(name, std::string(kind)));
        // Forgetting the choice puts the selector back on "text" for the next property.
        memory.remove<std::size_t>(remembered);
        return true;
    }

    // The display name of a plugin owner: its manifest's name, else its id.
    std::string owner_name(std::span<wendle_plugin::installed::Installed const> installed, std::string_view owner)
    {
        // Plugins without a readable manifest are passed over, so their owner id is shown instead.
        for (wendle_plugin::installed::Installed const& plugin : installed)
            if (plugin.manifest && plugin.manifest->id.text() == owner)
                return plugin.manifest->name;
        return std::string(owner);
    }

    // Draws one read-only section per owner, with the types it adds as chips and the properties it
    // declares as rows. Nothing here edits the settings, so it has no change to report.
    void plugin_sections(gui::ui::Ui& ui, PageContext& context, PropertyTypes const& types)
    {
        widgets::Kit const& kit = context.kit;
        std::vector<std::string> owners = types.owners();
        std::vector<std::pair<std::string, std::vector<PropertySpec const*>>> declared;
        if (context.env.properties)
            declared = context.env.properties->by_owner();
        // Owners that add types come first, followed by those that only declare properties. The
        // search keeps an owner that does both from getting two sections.
        for (auto const& entry : declared)
            if (std::ranges::find(owners, entry.first) == owners.end())
                owners.push_back(entry.first);

        for (std::string const& owner : owners) {
            ui.add_space(18.0f);
            kit.caption_inset(ui, upper(owner_name(context.env.installed, owner)), 0.0f);
            std::vector<widgets::Chip> const added = types.owned_by(owner);
            if (!added.empty()) {
                kit.note_with(ui, "Types it adds, for any property:", kit.theme.text_faint, std::nullopt);
                (void)kit.chips(ui, gui::id::child(gui::id::make("plugin-types"), owner), added, 0.0f);
                ui.add_space(6.0f);
            }
            auto const specs = std::ranges::find_if(declared, [&](auto const& e) { return e.first == owner; });
            // An owner that only adds types gets its caption and chips but no empty card.
            if (specs == declared.end() || specs->second.empty())
                continue;
            // The key includes the owner, so each card remembers its own height.
            card(ui, kit, gui::id::child(gui::id::make("plugin-specs"), owner), [&](gui::ui::Ui& rows) {
                for (std::size_t i = 0; i < specs->second.size(); ++i) {
                    PropertySpec const& spec = *specs->second[i];
                    PropertyType const& type = type_of(types, spec.kind);
                    std::optional<std::string> const note = type_note(type, spec);
                    SpecRowPlace const row = spec_row(rows, kit, type.icon(), spec.name, note, i == 0);
                    // The type's label takes the place the selector has in the user's own rows,
                    // keeping both kinds of row aligned.
                    gui::ui::Ui value = rows.child(selector_box(row.rect));
                    widgets::Tip::tip(kit.static_value(value, type.label()), kit, "Set by its plugin");
                }
            });
        }
    }

} // namespace

// Entry i stands for type i, and callers use a picked index directly with types.at(). Anything
// added must therefore go after the types, as the extra entry does.
TypeChoices type_choices(PropertyTypes const& types, std::string_view current)
{
    TypeChoices made;
    made.choices.reserve(types.size() + 1);
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < types.size(); ++i) {
        PropertyType const& type = types.at(i);
        widgets::Choice choice;
        choice.icon = type.icon();
        choice.label = type.label();
        if (type.fill() != property_types::Fill::None)
            choice.detail = "Automatic";
        // Compares neighbours, so types of one group must be adjacent: groups A, A, B start a new
        // group at the third entry. The first entry never does.
        choice.new_group = i > 0 && type.group() != types.at(i - 1).group();
        made.choices.push_back(choice);
        if (!selected && type.id() == current)
            selected = i;
    }
    // With 7 types, the unknown id becomes entry 7 and is selected, so the selector shows what the
    // spec really holds and not some other type.
    if (!selected) {
        widgets::Choice extra;
        extra.label = current;
        extra.new_group = true;
        selected = made.choices.size();
        made.choices.push_back(extra);
    }
    made.selected = *selected;
    return made;
}

std::optional<std::string> type_note(PropertyType const& type, PropertySpec const& spec)
{
    // Automatic filling is checked first, so such a type gets its timing note whatever options the
    // spec holds.
    switch (type.fill()) {
    case property_types::Fill::OnCreate:
        return std::string("Filled in with the time a note is made");
    case property_types::Fill::OnSave:
        return std::string("Set to the time of every save");
    case property_types::Fill::None:
        break;
    }
    if (spec.kind != "choice")
        return std::nullopt;
    if (spec.options.empty())
        return std::string("No options yet");
    if (spec.options.size() == 1)
        return std::string("1 option");
    return fmt::format("{} options", spec.options.size());
}

SpecRowPlace spec_row(gui::ui::Ui& ui, widgets::Kit const& kit, Icon icon, std::string_view name,
    std::optional<std::string_view> note, bool first)
{
    if (!first)
        kit.rule(ui, 14.0f);
    // The space is taken before anything is painted, since the tile, texts and controls are all
    // placed from this rectangle.
    Rect const row = ui.allocate_space({ ui.available_width(), 50.0f });
    // The row's type and delete controls stand for it: the keyboard reaching
    // them shows the property's name and note too.
    ui.ctx().ui_state().sight_row(row);
    kit.icon_tile(
        ui, Rect::from_center_size({ row.min.x + 28.0f, row.center().y }, { 28.0f, 28.0f }), icon, std::nullopt);
    float const left = row.min.x + 54.0f;
    // Stops the text 12 short of the selector. In a row from 0 to 600, left is 54 and the wrap
    // width is 600 - 44 - 170 - 12 - 54 = 320.
    float const wrap = row.max.x - 44.0f - 170.0f - 12.0f - left;
    GalleyRef const title = styled_label(ui, kit.fonts, name, 14.0f, 540.0f, wrap, kit.theme.text, false);
    GalleyRef const under
        = note ? styled_label(ui, kit.fonts, *note, 12.0f, 450.0f, wrap, kit.theme.text_faint, false) : nullptr;
    // Name and note are centred as one block. With heights 18 and 14 the block is 34 high; in a
    // row starting at 0 the name begins at 8 and the note at 28. Without a note, the name alone is
    // centred.
    float const height = title->size().y + (under ? under->size().y + 2.0f : 0.0f);
    float const top = row.center().y - height / 2.0f;
    gui::Painter painter = ui.painter();
    painter.galley({ left, top }, title, kit.theme.text);
    if (under)
        painter.galley({ left, top + title->size().y + 2.0f }, under, kit.theme.text_faint);
    return { row, left };
}

void card(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id key, widgets::FnRef<void(gui::ui::Ui&)> rows)
{
    gui::Memory& memory = gui::memory_of(ui.ctx());
    float const top = ui.cursor().y;
    // Zero means the card has not been measured yet, so this pass draws no background and the
    // check at the end asks for another.
    float const kept = memory.get_copy<float>(key).value_or(0.0f);
    Rect const column = ui.max_rect();
    // The well has to be painted before the rows, or it would cover them, yet their height is
    // known only afterwards. That is why the previous height is used.
    if (kept > 0.0f)
        kit.well(ui, Rect::from_min_max({ column.min.x, top }, { column.max.x, top + kept }));
    rows(ui);
    float const height = ui.cursor().y - top;
    // When a card grows from 100 to 150, 150 is stored and the frame is laid out again, this time
    // with matching heights. The half-point tolerance keeps tiny rounding differences from
    // requesting new layouts endlessly.
    if (std::fabs(height - kept) > 0.5f) {
        memory.insert_temp<float>(key, height);
        ui.ctx().request_discard("a settings card changed height");
    }
}

void properties(gui::ui::Ui& ui, PageContext& context, std::int64_t now)
{
    widgets::Kit const& kit = context.kit;
    PropertyTypes const& types = types_in(context.env);
    settings::Settings& settings = context.settings;
    bool changed = false;

    kit.note_with(ui,
        "Properties you use often. Each is offered in the properties panel as a one-click add, and a property by "
        "its name takes its type.",
        kit.theme.text_faint, std::nullopt);
    ui.add_space(10.0f);
    kit.caption_inset(ui, "YOUR PROPERTIES", 0.0f);
    std::optional<std::size_t> remove;
    card(ui, kit, gui::id::make("property-specs"), [&](gui::ui::Ui& rows) {
        // The |= always calls user_spec. A short-circuiting || would skip drawing the remaining
        // rows once one had changed.
        for (std::size_t i = 0; i < settings.suggested_properties.size(); ++i)
            changed |= user_spec(rows, context, types, i, remove);
        if (!settings.suggested_properties.empty())
            kit.rule(rows, 14.0f);
        changed |= new_property(rows, context, types);
    });
    // Runs after the card, when no row refers into the vector any more. A property added in the
    // same pass went to the end, so the recorded index still names the same row.
    if (remove && *remove < settings.suggested_properties.size()) {
        settings.suggested_properties.erase(
            settings.suggested_properties.begin() + static_cast<std::ptrdiff_t>(*remove));
        changed = true;
    }

    plugin_sections(ui, context, types);

    ui.add_space(18.0f);
    kit.caption_inset(ui, "AUTOMATIC DATES", 0.0f);
    // Times before 1970 are raised to 0 for the sample.
    std::string const sample = wendle_core::time::format_at(std::max<std::int64_t>(now, 0), settings.timestamp_format);
    // Kept in a local because the row's help is a view, and the text must last until preset_row
    // returns.
    std::string const help = fmt::format("How automatic dates are written, like {}.", sample);
    PresetRow const row { .icon = Icon::Clock,
        .label = "Timestamp format",
        .help = help,
        .hint = "Codes: %Y year, %m month, %d day, %H:%M time, %S seconds, %:z offset from UTC.",
        .presets
        = { { "ISO 8601", "%Y-%m-%dT%H:%M:%S%:z" }, { "Date", "%Y-%m-%d" }, { "Date and time", "%Y-%m-%d %H:%M" } },
        .example = "%d.%m.%Y %H:%M",
        .id = gui::id::make("timestamp-format") };
    // A half-typed or malformed format is ignored and the last valid one stays in the settings, so
    // the sample above is written with a format that passed this check or was loaded.
    if (std::optional<std::string> picked = preset_row(ui, kit, row, settings.timestamp_format)) {
        if (wendle_core::time::is_valid_format(*picked)) {
            settings.timestamp_format = std::move(*picked);
            changed = true;
        }
    }
    ui.add_space(12.0f);
    // Edits are already in the settings by now. One action covers the whole pass, however many
    // rows changed.
    if (changed)
        context.actions.emplace_back(sa::Changed {});
}

void PropertiesPage::show(gui::ui::Ui& ui, PageContext& context)
{
    // The clock is read here and handed in, so the body's output depends on its arguments and not
    // on when it runs.
    properties(ui, context, static_cast<std::int64_t>(wendle_core::time::now_secs()));
}

} // namespace wendle_ui::settings_page
