/*
 * Builds the settings overlay's pages, switches between them and draws the modal card for a frame.
 * SettingsPage::show deals with Escape, sizes the card with fit and lets frame draw the body,
 * while requests gather in one list of actions. Pages are reached by index, with the plugin pages
 * in one run after the built-in ones; set_plugin_pages swaps that run and finds the open page
 * again by its id. A zoom is just an oversized wish in the settings, which fit cuts down to the
 * window on the next call.
 */
#include "wendle_ui/settings_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "gui/interact.hpp"
#include "wendle_ui/logs_page.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/appearance.hpp"
#include "wendle_ui/settings_page/background.hpp"
#include "wendle_ui/settings_page/daily_notes.hpp"
#include "wendle_ui/settings_page/editor.hpp"
#include "wendle_ui/settings_page/general.hpp"
#include "wendle_ui/settings_page/keybindings.hpp"
#include "wendle_ui/settings_page/open_source.hpp"
#include "wendle_ui/settings_page/properties.hpp"
#include "wendle_ui/studio.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::settings_page {

using gui::Rect;
using gui::Vec2;

namespace {

    // What zooming asks for; the overlay keeps it within the window.
    constexpr Vec2 ZOOMED { 100000.0f, 100000.0f };

    // Gives the earliest match, so if two pages share an id, a built-in page is found before a
    // plugin's.
    std::optional<std::size_t> first_with(std::vector<std::unique_ptr<Page>> const& pages, std::string_view id)
    {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->id() == id)
                return i;
        return std::nullopt;
    }

    // One place for the key, because toggle_zoom stores and looks up the former size under it and
    // the two must match.
    gui::Id before_zoom_id()
    {
        return gui::id::make("settings-size-before-zoom");
    }

    // Looked up by the variant's index, so the names must stand in the order of Action's
    // alternatives. Too many names won't compile, but a missing one leaves an empty name at the
    // end and a swapped pair goes unnoticed.
    constexpr std::array<std::string_view, std::variant_size_v<Action>> ACTION_NAMES { "OpenUrl", "Close", "Changed",
        "ChangeVault", "ChangePassphrase", "NewVault", "AllowPlugins", "RememberVault", "AllowPluginHere",
        "OpenThemesFolder", "PickFont", "PickBackdrop", "CopyIconNames", "SetColor", "SaveTheme", "RevertTheme",
        "NewIconPack", "ReloadIcons", "OpenIconsFolder", "SetIcon", "PickIcon", "RemoveIcon", "Run", "OpenNote",
        "CreateDailyTemplate", "ReviewPlugin", "SetPluginEnabled", "OpenPluginsFolder", "PluginSettingChanged",
        "InstallPluginFile", "RemovePlugin", "ShowPluginReadme", "OpenLogsFolder", "Copy", "CheckForUpdates",
        "RestartToUpdate", "LinkPluginFolder", "ReloadPlugin" };

    // Puts a backslash before quotes and backslashes, so the end of the value can be told from a
    // quote inside it.
    void quote(std::string& out, std::string_view text)
    {
        out += '"';
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }

    // The payload's fields as "name: value" pairs.
    struct Fields {
        // Borrowed: the string must outlive this helper.
        std::string& out;
        // True until a field is written. It decides between the opening brace and a comma, and
        // tells close whether there is a brace to close.
        bool first = true;
        void name(std::string_view field)
        {
            out += first ? " { " : ", ";
            first = false;
            out += field;
            out += ": ";
        }
        void text(std::string_view field, std::string_view value)
        {
            name(field);
            quote(out, value);
        }
        void flag(std::string_view field, bool value)
        {
            name(field);
            out += value ? "true" : "false";
        }
        // Without quotes, for values already in a printed form, such as a colour or an icon.
        void plain(std::string_view field, std::string_view value)
        {
            name(field);
            out += value;
        }
        void close()
        {
            if (!first)
                out += " }";
        }
    };

} // namespace

// Starts with the name and adds the payload's fields, chosen by type at compile time. An action
// that no branch matches, such as Changed, comes out as its bare name.
std::string debug_text(Action const& action)
{
    std::string out(ACTION_NAMES[action.index()]);
    Fields f { out };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            namespace ac = action;
            if constexpr (std::is_same_v<A, ac::OpenUrl>) {
                f.text("address", a.address);
            } else if constexpr (std::is_same_v<A, ac::AllowPlugins>) {
                f.flag("allowed", a.allowed);
            } else if constexpr (std::is_same_v<A, ac::RememberVault>) {
                f.flag("remember", a.remember);
            } else if constexpr (std::is_same_v<A, ac::AllowPluginHere>) {
                f.text("plugin", a.plugin);
                f.flag("allowed", a.allowed);
            } else if constexpr (std::is_same_v<A, ac::PickFont>) {
                f.flag("for_code", a.for_code);
            } else if constexpr (std::is_same_v<A, ac::SetColor>) {
                f.text("key", a.key);
                // Room for "#", eight hex digits and the closing zero: opaque red gives
                // "#ff0000ff".
                std::array<char, 10> hex {};
                std::snprintf(hex.data(), hex.size(), "#%02x%02x%02x%02x", a.color.r, a.color.g, a.color.b, a.color.a);
                f.plain("color", hex.data());
            } else if constexpr (std::is_same_v<A, ac::SaveTheme>) {
                f.text("name", a.name);
            } else if constexpr (std::is_same_v<A, ac::SetIcon>) {
                f.plain("icon", a.icon.debug_text());
                f.text("file", a.file.string());
            } else if constexpr (std::is_same_v<A, ac::PickIcon> || std::is_same_v<A, ac::RemoveIcon>) {
                f.plain("icon", a.icon.debug_text());
            } else if constexpr (std::is_same_v<A, ac::Run>) {
                f.text("command", keymap::id(a.command));
            } else if constexpr (std::is_same_v<A, ac::OpenNote>) {
                f.text("path", a.path.string());
            } else if constexpr (std::is_same_v<A, ac::SetPluginEnabled>) {
                f.text("plugin", a.plugin);
                f.flag("enabled", a.enabled);
            } else if constexpr (std::is_same_v<A, ac::PluginSettingChanged>) {
                f.text("plugin", a.plugin);
                f.text("key", a.key);
            } else if constexpr (std::is_same_v<A, ac::Copy>) {
                f.text("text", a.text);
            } else if constexpr (requires { a.plugin; }) {
                // Catches the remaining types with a `plugin` field, such as ReviewPlugin and
                // ReloadPlugin. A type with further fields needs a branch above this one, or those
                // fields are left out.
                f.text("plugin", a.plugin);
            }
        },
        action);
    f.close();
    return out;
}

void not_available(gui::ui::Ui& ui, PageContext& context, std::string_view what)
{
    context.kit.note_with(ui, what, context.kit.theme.text_muted, icons::Icon::Info);
}

SettingsPage SettingsPage::with_pages(PageRegistry const& registry, std::vector<std::unique_ptr<Page>> plugin_pages)
{
    SettingsPage made;
    made.pages.push_back(std::make_unique<General>());
    made.pages.push_back(std::make_unique<Appearance>());
    made.pages.push_back(std::make_unique<BackgroundPage>());
    made.pages.push_back(std::make_unique<EditorPage>());
    made.pages.push_back(std::make_unique<PropertiesPage>());
    made.pages.push_back(std::make_unique<DailyNotes>());
    made.pages.push_back(std::make_unique<Keybindings>());
    made.pages.push_back(std::make_unique<studio::Studio>());
    made.pages.push_back(std::make_unique<plugins_page::PluginsPage>());
    made.pages.push_back(std::make_unique<logs_page::LogsPage>());
    made.pages.push_back(std::make_unique<OpenSource>());
    // Taken between the built-in pages and the plugins', so it has to stay at this point. With 11
    // built-in pages and two plugin pages, the plugins hold 11 and 12 and the makers' pages start
    // at 13.
    made.first_plugin = made.pages.size();
    made.plugin_count = plugin_pages.size();
    for (std::unique_ptr<Page>& page : plugin_pages)
        made.pages.push_back(std::move(page));
    // A maker may give null to add no page. These pages come after the plugin run and are not part
    // of plugin_count.
    for (auto const& maker : registry.makers)
        if (std::unique_ptr<Page> page = maker())
            made.pages.push_back(std::move(page));
    made.open = first_with(made.pages, "editor").value_or(0);
    return made;
}

// Builds a whole overlay just to ask its pages, so the ids can't drift from with_pages. They are
// copied into strings because the pages are gone on return.
std::vector<std::string> SettingsPage::built_in_ids()
{
    SettingsPage const made = with_pages({}, {});
    std::vector<std::string> ids;
    for (std::unique_ptr<Page> const& page : made.pages)
        ids.emplace_back(page->id());
    return ids;
}

void SettingsPage::set_plugin_pages(std::vector<std::unique_ptr<Page>> plugin_pages)
{
    // A copy, not a view: the erase below may destroy the page the id came from.
    std::string const was = open < pages.size() ? std::string(pages[open]->id()) : std::string();
    // Both ends are held within the list, so the erase gets a valid range even if the counts don't
    // fit the pages.
    std::size_t const from = std::min(first_plugin, pages.size());
    std::size_t const to = std::min(from + plugin_count, pages.size());
    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(from), pages.begin() + static_cast<std::ptrdiff_t>(to));
    plugin_count = plugin_pages.size();
    // Goes in where the old run began, which keeps the makers' pages behind it. With the run at
    // 11, two pages replaced by three move a maker's page from 13 to 14.
    pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(from), std::make_move_iterator(plugin_pages.begin()),
        std::make_move_iterator(plugin_pages.end()));
    // Looked up by id, since the index of a page behind the run shifts when the number of plugin
    // pages changes.
    std::optional<std::size_t> kept = first_with(pages, was);
    if (!kept)
        kept = first_with(pages, "plugins");
    open = kept.value_or(0);
}

bool SettingsPage::open_page(std::string_view target)
{
    // Splits at the first slash, so "plugins/a/b" opens "plugins" with the item "a/b". Without a
    // slash the whole target is the id.
    std::size_t const slash = target.find('/');
    std::string_view const id = target.substr(0, slash);
    std::optional<std::size_t> const found = first_with(pages, id);
    if (!found)
        return false;
    if (*found == open) {
        // Back to the top first, so an item handed over below is opened from there and not from
        // within another sub-page.
        pages[open]->back();
    } else {
        // Told before `open` changes, while the index still points at the page being left.
        if (open < pages.size())
            pages[open]->leave();
        open = *found;
    }
    // A target that ends in a slash still calls open_item, with empty text.
    if (slash != std::string_view::npos)
        pages[open]->open_item(target.substr(slash + 1));
    return true;
}

// The indices hold until the list of pages changes; set_plugin_pages can make them point at other
// pages.
std::vector<std::size_t> SettingsPage::placed(Place place) const
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->place() == place)
            found.push_back(i);
    return found;
}

// Anything from first_plugin on counts as a plugin page here, the makers' pages too. With
// first_plugin at 11, the indices 3, 10 and 12 give 3 and 10 for false and 12 for true.
std::vector<std::size_t> SettingsPage::listed(std::span<std::size_t const> indices, bool plugins) const
{
    std::vector<std::size_t> kept;
    for (std::size_t i : indices)
        if ((i >= first_plugin) == plugins)
            kept.push_back(i);
    return kept;
}

void SettingsPage::pick(std::size_t index)
{
    bool open_valid = open < pages.size();
    // Tested before the range check, so choosing the open page again never calls leave on it.
    if (index == open) {
        if (open_valid)
            pages[open]->back();
        return;
    }
    if (index >= pages.size())
        return;
    if (open_valid)
        pages[open]->leave();
    open = index;
}

std::vector<Action> SettingsPage::show(gui::Context& ctx, settings::Settings& settings, SettingsEnv const& env)
{
    std::vector<Action> actions;
    // Taken before the body is drawn, so a field of the page never sees an
    // Escape that closes the overlay; a page that wants keys gets them all.
    // A text field with the keyboard takes the first Escape itself: it
    // leaves the field, dropping what was typed, and the next one closes.
    bool const takes_keys = open < pages.size() && pages[open]->wants_keys();
    // Needs both a focused widget and locked keys: focus on its own, as on a list row, doesn't
    // hold Escape back.
    bool const field_typing = gui::focused_id(ctx).has_value() && gui::state(ctx).focus().keys_locked();
    if (!takes_keys && !field_typing) {
        bool escaped = false;
        // Takes every Escape waiting in this frame, so several presses give one Close and none is
        // left for the body.
        while (gui::consume_key(ctx, {}, gui::Key::Escape))
            escaped = true;
        if (escaped)
            actions.push_back(action::Close { .escape = true });
    }
    std::optional<Vec2> const wanted = settings.settings_size
        ? std::optional(Vec2 { settings.settings_size->width, settings.settings_size->height })
        : std::nullopt;
    // Worked out anew in each frame from the saved wish, so a smaller window shrinks the card
    // without changing the setting.
    Fit const fitted = fit(ctx.screen_rect().size(), wanted);
    widgets::Kit const kit { env.theme, env.fonts };
    // The body pushes into the same list, after the Escape above and before the click outside
    // below. It is drawn even in a frame that asks to close.
    bool const outside = kit.modal(ctx, "settings", fitted.size,
        [&](gui::ui::Ui& ui, Rect const& card) { frame(ui, *this, settings, env, fitted, card, actions); });
    // The card is the settings, whichever page's heading it shows.
    gui::name(ctx, gui::id::make("settings"), "Settings", "");
    if (outside)
        actions.push_back(action::Close {});
    return actions;
}

Fit fit(Vec2 content, std::optional<Vec2> wanted)
{
    // Leaves 40 free on each axis, so a 1280 by 720 window allows 1240 by 680. The floor of 320 by
    // 240 holds even where the window is smaller than that.
    Vec2 largest { std::max(content.x - 40.0f, 320.0f), std::max(content.y - 40.0f, 240.0f) };
    // Never above `largest`, as std::clamp needs its lower bound not to pass the upper. In a
    // window 600 wide both are 560, and the width can't change.
    Vec2 least { std::min(largest.x, 640.0f), std::min(largest.y, 420.0f) };
    Vec2 size = wanted.value_or(DEFAULT_SIZE);
    // A hand-edited or damaged settings line may hold anything: a size that
    // is not a positive number starts afresh.
    auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    // One bad axis resets both. This has to come before the clamp, which would let a NaN through.
    if (!usable(size.x) || !usable(size.y))
        size = DEFAULT_SIZE;
    size = { std::clamp(size.x, least.x, largest.x), std::clamp(size.y, least.y, largest.y) };
    // Judged after clamping, so the huge ZOOMED size counts, and so does a card dragged to within
    // one of the largest. A window that leaves no room between least and largest counts as zoomed
    // too.
    bool zoomed = size.x >= largest.x - 1.0f && size.y >= largest.y - 1.0f;
    return { size, least, largest, zoomed };
}

// Changes the settings and the gui's memory, not the card in hand: the new size shows once fit is
// called again.
void toggle_zoom(gui::Context& ctx, settings::Settings& settings, bool zoomed, Vec2 size)
{
    gui::Memory& memory = gui::memory_of(ctx);
    if (zoomed) {
        // Nothing is stored if the card became this large without a call here, by dragging for
        // instance; the default size is used then.
        Vec2 const before = memory.get_copy<Vec2>(before_zoom_id()).value_or(DEFAULT_SIZE);
        settings.settings_size = settings::Size { before.x, before.y };
        return;
    }
    memory.insert_temp<Vec2>(before_zoom_id(), size);
    // Asks for far more than a window offers instead of today's largest size, so the card stays
    // zoomed when the window grows.
    settings.settings_size = settings::Size { ZOOMED.x, ZOOMED.y };
}

// Reports the click and leaves the switch to the caller, as `screen` is const here. The rows are
// therefore painted with the page that was open before the click.
std::optional<std::size_t> navigation_rows(
    gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, std::span<std::size_t const> indices)
{
    std::optional<std::size_t> clicked;
    for (std::size_t index : indices) {
        // The indices may have been gathered before the list of pages changed.
        if (index >= screen.pages.size())
            continue;
        Page const& page = *screen.pages[index];
        bool const open = index == screen.open;
        Rect const rect = ui.allocate_space({ ui.available_width(), widgets::ROW_HEIGHT });
        // The id is made from the page's index, not its place in this list, so rows of separate
        // calls don't clash. The loop after a click builds the same id and must stay in step.
        gui::Response const r
            = ui.interact(rect, gui::id::child(gui::id::make("settings-nav-row"), index), gui::Sense::click_only());
        widgets::describe(r, gui::accessibility::Role::Button, open, page.title());
        widgets::Row row(kit, page.title());
        row.lead = widgets::Lead::of(page.icon());
        row.selected = open;
        (void)row.paint(ui, rect, r.id, r.hovered);
        // Keyboard focus gets its own outline, as the focused row need not be the selected one.
        if (r.has_focus)
            ui.painter().rect_stroke(rect, gui::CornerRadius::same(6.0f), { 1.5f, kit.theme.accent });
        if (r.hovered)
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        if (r.clicked()) {
            clicked = index;
            // Pressed by a reader, as a pointer press does, it takes the keyboard.
            if (r.fake_click && !r.has_focus)
                gui::request_focus(ui.ctx(), r.id);
        }
    }
    if (clicked) {
        // The page picked shows from this frame on: the rows say so now, and
        // are drawn so in the next frame, which no other input may bring (a
        // reader's press is one event).
        for (std::size_t index : indices) {
            gui::Id const id = gui::id::child(gui::id::make("settings-nav-row"), index);
            // A row without a node is passed over; the others are set both ways, so the row that
            // was open loses its mark.
            if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), id))
                node->selected = index == *clicked;
        }
        ui.ctx().request_repaint();
    }
    return clicked;
}

} // namespace wendle_ui::settings_page
