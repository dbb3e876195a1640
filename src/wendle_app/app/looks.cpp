// Putting a look on the window and keeping the fonts in line with the
// settings: the theme the settings call for with its icon pack, a theme
// switched by name, light and dark toggled, the user's own icon packs, and
// the appearance actions of the settings screen.

#include "wendle_app/app/looks.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/run.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/looks.hpp"
#include "wendle_ui/typeset.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::theme::Theme;

// Rounds to two decimals, halves away from zero, so 0.847 becomes 84.7, then 85, then 0.85.
// Strengths that differ only past the second decimal come out equal.
float hundredths(float value)
{
    return std::round(value * 100.0f) / 100.0f;
}

// Works out how strongly each surface is painted. Page, sidebar and bars take the user's own
// value, then the theme's, then a fixed fallback; cards, fields and code go through `opacity_of`
// instead. With no user value for the page and 0.7 in the theme, the page gets 0.7; with neither,
// 0.85.
Strengths strengths(wendle_ui::settings::Settings const& settings, Theme const& theme)
{
    auto own_or_theme = [&](std::string_view surface) -> std::optional<float> {
        if (std::optional<float> const own = settings.opacity.get(surface))
            return own;
        return theme.opacity.get(surface);
    };
    auto surface = [&](std::string_view name) { return hundredths(settings.opacity_of(name, theme)); };
    return Strengths {
        .page = hundredths(own_or_theme("page").value_or(0.85f)),
        .sidebar = hundredths(own_or_theme("sidebar").value_or(0.85f)),
        .bars = hundredths(own_or_theme("bars").value_or(0.9f)),
        .cards = surface("cards"),
        .fields = surface("fields"),
        .code = surface("code"),
    };
}

// Gives one line of text for the settings screen's note, or nothing when the pack loaded without
// problems. Callers assign the result straight to `pack_note`, so the empty answer also clears a
// note left by an earlier pack.
std::optional<std::string> pack_problem(wendle_ui::icons::IconPack const& pack)
{
    if (pack.problems.empty())
        return std::nullopt;
    return fmt::format("Icon pack \u201c{}\u201d: {}", pack.name, fmt::join(pack.problems, "; "));
}

// Tells whether a name can be the stem of a single file directly in a pack's folder. `set_icon`
// and the removal of an icon join it to a path, so both kinds of slash and the two dot names are
// refused; "a..b" passes, since it names one plain file.
bool plain_icon_name(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::ranges::none_of(name, [](char c) {
        // Compared as unsigned: where `char` is signed, the bytes of non-ASCII UTF-8 letters are
        // negative and would otherwise count as control characters below 0x20.
        auto const byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
    });
}

namespace {

    std::string builtin_names(std::string_view between)
    {
        std::string names;
        for (wendle_ui::icons::Icon const icon : wendle_ui::icons::Icon::ALL) {
            // The separator goes in front of each name but the first, so the text neither starts
            // nor ends with one.
            if (!names.empty())
                names += between;
            names += icon.name();
        }
        return names;
    }

    // The extension a picture is taken by, lower-cased: after the last dot of
    // the name, when that dot isn't the name's first character.
    std::optional<std::string> picture_kind(fs::path const& picture)
    {
        std::string const name = picture.filename().string();
        std::size_t const dot = name.rfind('.');
        // "Shot.PNG" has its dot at 4 and gives "png"; ".svg" has it at 0 and gives nothing, being
        // a bare name without an extension. "photo." gets past this test with an empty kind, which
        // the next one turns down.
        if (dot == std::string::npos || dot == 0 || name == "..")
            return std::nullopt;
        std::string kind = wendle_shared::ascii::lower(std::string_view(name).substr(dot + 1));
        if (kind != "svg" && kind != "png")
            return std::nullopt;
        return kind;
    }

    // While a see-through theme is saved, its slots hold the colours as the
    // user picked them; the translucent ones come back whatever the save did.
    class Unscaled {
    public:
        // Takes the see-through state out of the theme, so for the object's lifetime the theme
        // reads as an opaque one. The present colours are copied in the initialisers, before the
        // body overwrites them; the theme is held by reference and must outlive this object.
        explicit Unscaled(Theme& theme)
            : m_theme(theme)
            , m_state(std::exchange(theme.see_through_state, std::nullopt))
            , m_raised(theme.raised)
            , m_hover(theme.hover)
            , m_code_bg(theme.code_bg)
        {
            if (m_state) {
                theme.raised = m_state->raised;
                theme.hover = m_state->hover;
                theme.code_bg = m_state->code_bg;
            }
        }
        ~Unscaled()
        {
            // Put back without asking whether there was a state: for an opaque theme the body of
            // the constructor changed no colour, so this writes the same values again.
            m_theme.raised = m_raised;
            m_theme.hover = m_hover;
            m_theme.code_bg = m_code_bg;
            m_theme.see_through_state = std::move(m_state);
        }
        // Not copyable, since the saved state must go back into the theme exactly once.
        Unscaled(Unscaled const&) = delete;
        Unscaled& operator=(Unscaled const&) = delete;

    private:
        Theme& m_theme;
        std::optional<wendle_ui::theme::SeeThrough> m_state;
        gui::Color32 m_raised;
        gui::Color32 m_hover;
        gui::Color32 m_code_bg;
    };

    // Carries over just the number of the error code, read as an errno value.
    wendle_shared::Error io_error(std::error_code const& error)
    {
        return wendle_shared::Error::from_errno(error.value());
    }

} // namespace

// The `pack.toml` a new pack starts with. In TOML a line starting with # is a comment, so what
// takes effect is the name, the tint and an empty `[files]` table; the rest is guidance for
// whoever edits the file.
std::string pack_toml()
{
    std::string text;
    auto line = [&](std::string_view l) {
        text += l;
        text += '\n';
    };
    line("# wendle icon pack. Each icon is <name>.svg or <name>.png, named after the");
    line("# icon it replaces; the rest stay built in. Build it in Settings \u2192 Theme studio.");
    // Built from the icon list itself, so the names in the guidance stay in step when a built-in
    // icon is added or renamed.
    line("# Names: " + builtin_names(", "));
    line("# Others give files, folders and plugins' icons their own: file-pdf.svg for");
    line("# .pdf files, folder-daily.svg for a folder called Daily, or a plugin's icon name.");
    line("");
    line("name = \"My icons\"");
    line("# Tint icons with the theme's colors. Set to false for full-color icons.");
    line("tint = true");
    line("");
    line("# Kinds of file, by extension: the icon each shows with (a built-in one's");
    line("# name, as above, or one of this pack's images) and a color for it.");
    line("# Built in, code is file-code, scripts file-shell, data file-data, text");
    line("# file-text and archives file-archive.");
    line("[files]");
    line("# py = { icon = \"file-code\", color = \"#3572a5\" }");
    line("# sh = \"file-shell\"");
    line("# rs = { color = \"#dea584\" }");
    return text;
}

// The names to copy to the clipboard, one to a line: the built-in ones first, then those the given
// pack adds. There is no line break at the end.
std::string icon_names(wendle_ui::icons::IconPack const& pack)
{
    std::string names = builtin_names("\n");
    for (wendle_ui::icons::Icon const icon : pack.extra()) {
        names += '\n';
        names += icon.name();
    }
    return names;
}

// --- Showing a look.

bool LooksSteps::see_through_window(WendleApp const& app)
{
    // A value set on this window wins, even when it is false; only without one does `SEE_THROUGH`
    // decide, and if that is unset too the window counts as opaque.
    return app.m_window_looks.see_through ? *app.m_window_looks.see_through : SEE_THROUGH.get().value_or(false);
}

// The name of the theme the mode calls for, by reference into the settings. A caller that goes on
// to change the theme settings must copy it first. The system is asked only in System mode.
std::string const& LooksSteps::wanted_theme(WendleApp const& app, gui::Context const& ctx)
{
    using wendle_ui::settings::Mode;
    switch (app.m_settings.mode) {
    case Mode::Dark:
        return app.m_settings.dark_theme;
    case Mode::Light:
        return app.m_settings.light_theme;
    case Mode::System:
        break;
    }
    return wendle_ui::settings::system_dark(ctx) ? app.m_settings.dark_theme : app.m_settings.light_theme;
}

/// Makes `theme` the window's look, see-through while something shows
/// through the window; gives back the look it replaces.
Theme WendleApp::show_theme(gui::Context& ctx, Theme theme)
{
    // Either reason is enough: a backdrop painted behind the content or a window that is itself
    // see-through.
    if (m_window_looks.backdrop_painted || LooksSteps::see_through_window(*this)) {
        // The whole set is remembered in `look_shown`, though only page, sidebar and bars are
        // passed to `see_through`. An opaque look clears the record instead.
        Strengths const shown = strengths(m_settings, theme);
        theme.see_through(shown.page, shown.sidebar, shown.bars);
        m_window_looks.look_shown = shown;
    } else {
        // A theme that was made see-through before shows opaque again.
        if (theme.see_through_state)
            theme.see_through(1.0f, 1.0f, 1.0f);
        m_window_looks.look_shown.reset();
    }
    // Comes after the opacity step, so that the context is given the colours as they will be
    // shown. The images are then told whether the look is dark, before the theme itself is moved
    // into place.
    theme.apply(ctx);
    m_images.set_dark(theme.is_dark);
    return std::exchange(m_theme, std::move(theme));
}

/// Shows the theme of that name with the icon pack in use; the look it
/// replaced and what loading had to say about the file.
std::pair<Theme, std::optional<std::string>> WendleApp::swap_colors(gui::Context& ctx, std::string_view name)
{
    wendle_ui::theme::Loaded loaded = wendle_ui::theme::load(name, m_config_dir);
    // The pack is moved over from the current theme rather than loaded again, and this must happen
    // before `show_theme` replaces that theme. The look handed back to the caller therefore has an
    // empty icon pack.
    loaded.theme.icon_pack = std::exchange(m_theme.icon_pack, {});
    // Only the shown look changes here: the settings and the names and notes in `m_theming` stay
    // as they were.
    Theme previous = show_theme(ctx, std::move(loaded.theme));
    return { std::move(previous), std::move(loaded.message) };
}

/// Applies the look the settings call for, mending settings that name a
/// theme or pack that is gone; ends in `show_theme`.
void WendleApp::apply_look(gui::Context& ctx)
{
    trace("apply_look");
    namespace theme = wendle_ui::theme;
    // Settings that name a look that is gone come back to the built-in one.
    std::vector<std::string> gone;
    // Swaps a missing name for the built-in one and keeps the old name for the message. With
    // `dark_theme` set to a vanished "dusk", the setting becomes "dark" and `gone` receives
    // "dusk".
    auto repair = [&](std::string& name, std::string_view builtin) {
        auto const& kind = theme::source(name, m_config_dir).kind;
        if (std::holds_alternative<theme::ThemeSource::Missing>(kind)
            || std::holds_alternative<theme::ThemeSource::PluginMissing>(kind))
            gone.push_back(std::exchange(name, std::string(builtin)));
    };
    // Both themes are mended, not just the one about to show, so a later change of mode doesn't
    // run into a missing name. This has to come before `wanted_theme` reads the settings.
    repair(m_settings.dark_theme, "dark");
    repair(m_settings.light_theme, "light");
    if (!theme::pack_exists(m_config_dir, m_settings.icon_pack))
        gone.push_back(std::exchange(m_settings.icon_pack, "builtin"));
    // The settings are saved once for all repairs, and not at all when nothing was missing. The
    // separator closes one quotation and opens the next, so two names read “dusk”, “dawn”.
    if (!gone.empty()) {
        save_settings();
        refresh_look_lists();
        flash(
            fmt::format("\u201c{}\u201d no longer exists; using the built-in look", fmt::join(gone, "\u201d, \u201c")),
            m_now);
    }

    std::string const wanted = LooksSteps::wanted_theme(*this, ctx);
    theme::Loaded loaded = theme::load(wanted, m_config_dir);
    // The pack goes into the loaded theme before it is shown, so colours and icons change
    // together. Its problems are read on the next line because the theme is moved away after that;
    // the loading message is a separate member and survives the move.
    loaded.theme.icon_pack = theme::load_icon_pack(ctx, m_config_dir, m_settings.icon_pack);
    m_theming.pack_note = pack_problem(loaded.theme.icon_pack);
    (void)show_theme(ctx, std::move(loaded.theme));
    m_theming.theme_note = std::move(loaded.message);
    // The look has just been loaded afresh, so any colour edits that were on screen are gone with
    // the theme they were made on.
    m_theming.colors_edited = false;
    m_theming.theme_name = wanted;
    m_theming.pack_name = m_settings.icon_pack;
    // Sent last, when the theme, the notes and the names already describe the new look, so a
    // listener that reads them finds them settled.
    publish(wendle_plugin::events::ThemeChanged { m_theming.theme_name, m_theme.is_dark });
}

/// Loads the pack the `icon_pack` setting names into the current look.
void WendleApp::reload_icons(gui::Context& ctx)
{
    trace("reload_icons");
    // Replaces only the pack inside the current theme. Colours, including unsaved edits, stay as
    // they are, and no theme change is announced.
    m_theme.icon_pack = wendle_ui::theme::load_icon_pack(ctx, m_config_dir, m_settings.icon_pack);
    m_theming.pack_note = pack_problem(m_theme.icon_pack);
    m_theming.pack_name = m_settings.icon_pack;
}

/// Reads the themes and icon packs the settings screen offers again.
void WendleApp::refresh_look_lists()
{
    trace("refresh_look_lists");
    // Both lists are replaced whole. The pickers call this before building their choices, so that
    // they offer what is there at that moment.
    m_theming.themes = wendle_ui::theme::available(m_config_dir);
    m_theming.packs = wendle_ui::theme::icon_packs(m_config_dir);
}

// Offers the available themes, with the one the settings call for marked as current. The mark
// follows the settings and not the colours on screen, which can differ after `swap_colors`.
void LooksSteps::open_theme_picker(WendleApp& app, gui::Context& ctx)
{
    app.refresh_look_lists();
    std::string const& current = LooksSteps::wanted_theme(app, ctx);
    std::vector<wendle_ui::palette::Choice> choices;
    choices.reserve(app.m_theming.themes.size());
    for (wendle_ui::theme::ThemeEntry const& entry : app.m_theming.themes)
        choices.push_back({ entry.id, entry.name, entry.dark ? "Dark" : "Light", entry.swatch, entry.id == current });
    app.open_picker(
        "theme", "Themes", "Pick a theme\u2026", wendle_ui::icons::Icon::Builtin::Appearance, std::move(choices));
}

// Offers the available icon packs, marking the one named in the settings.
void LooksSteps::open_icon_picker(WendleApp& app)
{
    app.refresh_look_lists();
    std::vector<wendle_ui::palette::Choice> choices;
    choices.reserve(app.m_theming.packs.size());
    for (auto const& [name, label] : app.m_theming.packs) {
        // Says where a pack comes from. A pack of the user's own called "my-icons" shows as
        // "icons/my-icons"; whatever is neither built in nor the user's own counts as a plugin's.
        std::string detail = name == "builtin"    ? std::string("wendle's own")
            : wendle_ui::theme::is_own_pack(name) ? fmt::format("icons/{}", name)
                                                  : std::string("From a plugin");
        choices.push_back({ name, label, std::move(detail), std::nullopt, name == app.m_settings.icon_pack });
    }
    app.open_picker(
        "icons", "Icon packs", "Pick an icon pack\u2026", wendle_ui::icons::Icon::Builtin::Image, std::move(choices));
}

/// The command that switches light and dark: the `mode` setting turns.
void WendleApp::toggle_dark_mode(gui::Context& ctx)
{
    using wendle_ui::settings::Mode;
    // Needed only for System mode, where the switch goes to the opposite of what the system shows
    // now: a dark system gives Light. From then on the mode is explicit, and switching again never
    // leads back to System.
    bool const system_light = !wendle_ui::settings::system_dark(ctx);
    switch (m_settings.mode) {
    case Mode::Light:
        m_settings.mode = Mode::Dark;
        break;
    case Mode::Dark:
        m_settings.mode = Mode::Light;
        break;
    case Mode::System:
        m_settings.mode = system_light ? Mode::Dark : Mode::Light;
        break;
    }
    // The look itself follows in the next frame's upkeep, which must come
    // at once rather than with the next input.
    save_settings();
    ctx.request_repaint();
}

// --- Fonts.

/// Reinstalls the interface fonts when the font settings changed.
void WendleApp::follow_fonts(gui::Context& ctx)
{
    trace("follow_fonts");
    // These names refer to the fields of `fonts_installed` itself, so the assignment at the end of
    // the method updates the record that the next call compares with.
    auto& [installed, system] = m_window_looks.fonts_installed;
    // Compared in place: a steady frame builds no choice to compare with.
    bool const no_ligatures = !m_settings.code_ligatures;
    if (installed.text == m_settings.text_font && installed.code == m_settings.code_font
        && installed.no_ligatures == no_ligatures)
        return;
    wendle_ui::fonts::Picked wanted { m_settings.text_font, m_settings.code_font, no_ligatures };
    trace("install fonts");
    // From here the interface has the new fonts. The choice is recorded only at the end, because
    // the typesetter check below still needs the previous one.
    m_fonts = wendle_ui::fonts::install_picked(ctx, system, wanted);
    // The typesetter draws with the text and code fonts' files, not with
    // their ligatures: a change of the ligature flag alone stays here.
    if (system == wendle_ui::fonts::SystemFonts::Used
        && (wanted.text != installed.text || wanted.code != installed.code))
        LooksSteps::use_fonts(*this, wendle_ui::fonts::text_fonts_for(wanted));
    installed = std::move(wanted);
}

// Hands the fonts to the typesetter. That setting isn't held by the application, which is passed
// in for the trace alone.
void LooksSteps::use_fonts(WendleApp& app, wendle_ui::fonts::TextFonts const& fonts)
{
    app.trace("use_fonts");
    wendle_ui::typeset::use_fonts(fonts);
}

// --- Icon packs of the user's own.

/// Starts an icon pack of the user's own, switched to; its folder.
wendle_shared::Result<fs::path> WendleApp::new_icon_pack()
{
    // Without a configuration folder there is nowhere to put a pack, and the caller gets an error
    // instead of a path.
    if (!m_config_dir)
        return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "there is no configuration folder");
    fs::path const icons = *m_config_dir / "icons";
    // A name is taken when the status of its path can be read. The link itself is asked about, not
    // its target, so a link that leads nowhere still holds its name.
    auto taken = [](fs::path const& path) {
        std::error_code error;
        (void)fs::symlink_status(path, error);
        return !error;
    };
    std::string name = "my-icons";
    // Counting starts at 2: with "my-icons" and "my-icons-2" present, the name moves on to
    // "my-icons-2", then to "my-icons-3", which is free.
    for (int n = 2; taken(icons / name); ++n)
        name = "my-icons-" + std::to_string(n);
    fs::path const folder = icons / name;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return wendle_shared::fail(io_error(error));
    // The setting is switched only after the file is written, so a failure up to here leaves the
    // user's present pack in use. Loading the new pack is left to the caller.
    WENDLE_TRY(wendle_fs::atomic::replace(folder / "pack.toml", pack_toml()));
    m_settings.icon_pack = name;
    save_settings();
    return folder;
}

/// Copies a picture into the user's own pack as `icon`; whether it did.
bool WendleApp::set_icon(wendle_ui::icons::Icon icon, fs::path const& picture)
{
    // The kind of file, the name and the configuration folder are all checked before anything is
    // written, so a refused picture doesn't leave a new pack behind.
    std::optional<std::string> const kind = picture_kind(picture);
    if (!kind) {
        flash("Icons are .svg or .png files", m_now);
        return false;
    }
    // A run-time name comes from a plugin: it must stay one file in the pack.
    std::string_view const name = icon.name();
    if (!plain_icon_name(name) || !m_config_dir) {
        flash(fmt::format("The {} icon can't be kept in a pack", name), m_now);
        return false;
    }
    // The built-in pack and plugins' packs aren't written to; a new pack is started in their
    // place. That changes `icon_pack` in the settings, which is why the folder is put together
    // only afterwards.
    if (!wendle_ui::theme::is_own_pack(m_settings.icon_pack)) {
        if (auto started = new_icon_pack(); !started) {
            flash("Couldn't start an icon pack: " + started.error().message(), m_now);
            return false;
        }
    }
    fs::path const folder = *m_config_dir / "icons" / m_settings.icon_pack;
    fs::path const target = folder / (std::string(name) + "." + *kind);
    std::error_code error;
    // The user may choose the very file the pack already uses. Copying a file onto itself is an
    // error, so the copy is skipped then; existence is tested first because `equivalent` needs
    // both files.
    bool const same = fs::exists(target, error) && fs::equivalent(target, picture, error);
    if (!same) {
        error.clear();
        fs::copy_file(picture, target, fs::copy_options::overwrite_existing, error);
        if (error) {
            flash("Couldn't copy the icon: " + io_error(error).message(), m_now);
            return false;
        }
    }
    // Leaves one picture for each name: after "file.svg" is copied in, an older "file.png" goes.
    // Done only once the new picture is in place, so a failed copy doesn't cost the user the old
    // one. A file that isn't there is no error.
    fs::remove(folder / (std::string(name) + (*kind == "svg" ? ".png" : ".svg")), error);
    flash(fmt::format("Replaced the {} icon", name), m_now);
    return true;
}

// --- The appearance actions.

void LooksSteps::open_folder(WendleApp& app, fs::path const& folder)
{
    // Only the folder's last name is traced, not the path leading to it.
    app.trace("open folder " + folder.filename().string());
    if (app.m_window_looks.open_folder)
        app.m_window_looks.open_folder(folder);
    else
        open_path(folder);
}

// Writes the current look as a theme called `name` and puts it in the settings; true when saved.
// The configuration folder must exist, as it is used here without a test: `appearance_action`
// checks it beforehand. Showing the saved theme is the caller's part.
bool LooksSteps::save_theme(WendleApp& app, gui::Context& ctx, std::string const& name)
{
    // The lambda limits how long the plain colours are in place: the result is made first, then
    // `Unscaled` restores the translucent ones, before the outcome is looked at.
    wendle_shared::Result<std::string> saved = [&] {
        Unscaled const plain(app.m_theme);
        return wendle_ui::theme::save(app.m_theme, name, *app.m_config_dir);
    }();
    if (!saved) {
        app.flash("Couldn't save the theme: " + saved.error().message(), app.m_now);
        return false;
    }
    bool const theme_dark = app.m_theme.is_dark;
    // Takes the identifier the save returned rather than the name the user typed.
    app.m_settings.put_theme(*saved, theme_dark);
    app.save_settings();
    using wendle_ui::settings::Mode;
    bool const dark_now = app.m_settings.mode == Mode::System ? wendle_ui::settings::system_dark(ctx)
                                                              : app.m_settings.mode == Mode::Dark;
    // A light theme saved in System mode while the system is dark gives `dark_now` true and
    // `theme_dark` false. The message then says when it will show, since the user won't see it
    // now.
    if (dark_now == theme_dark)
        app.flash(fmt::format("Saved the theme \u201c{}\u201d", name), app.m_now);
    else
        app.flash(fmt::format("Saved \u201c{}\u201d; it shows while the system is in {} mode", name,
                      theme_dark ? "dark" : "light"),
            app.m_now);
    return true;
}

/// Carries out an appearance action of the settings screen. Without a
/// configuration folder nothing is written or refreshed, and the flash says
/// why the button did nothing.
void WendleApp::appearance_action(gui::Context& ctx, Appearance const& action)
{
    if (!m_config_dir) {
        flash("There's no config folder to keep themes and icons in", m_now);
        return;
    }
    fs::path const& config = *m_config_dir;
    enum class Then { Nothing, Icons, Look };
    // Each action does its own work and returns what must be loaded again; the loading happens in
    // one place after the visit. A failed action returns `Nothing`, so the look on screen stays.
    Then const then = std::visit(
        [&](auto const& a) -> Then {
            using A = std::decay_t<decltype(a)>;
            std::error_code ignored;
            if constexpr (std::is_same_v<A, appearance::OpenThemesFolder>) {
                // Both folders are made, though only the first is opened, so the user finds
                // somewhere for packs next to the themes. Folders already there are kept as they
                // are.
                fs::create_directories(config / "themes", ignored);
                fs::create_directories(config / "icons", ignored);
                LooksSteps::open_folder(*this, config / "themes");
                return Then::Nothing;
            } else if constexpr (std::is_same_v<A, appearance::CopyIconNames>) {
                ctx.copy_text(icon_names(m_theme.icon_pack));
                flash("Copied icon file names", m_now);
                return Then::Nothing;
            } else if constexpr (std::is_same_v<A, appearance::SaveTheme>) {
                // The look is applied from the saved file, which also resets the mark for edited
                // colours.
                return LooksSteps::save_theme(*this, ctx, a.name) ? Then::Look : Then::Nothing;
            } else if constexpr (std::is_same_v<A, appearance::RevertTheme>) {
                // Reverting needs no work of its own: `apply_look` loads the theme the settings
                // name and drops the colours edited since.
                return Then::Look;
            } else if constexpr (std::is_same_v<A, appearance::NewIconPack>) {
                wendle_shared::Result<fs::path> const started = new_icon_pack();
                if (!started) {
                    flash("Couldn't start an icon pack: " + started.error().message(), m_now);
                    return Then::Nothing;
                }
                LooksSteps::open_folder(*this, *started);
                flash("Started an icon pack. Replace icons from the studio, or drop files in its folder", m_now);
                // `new_icon_pack` has changed only the setting and the disk; this makes the new
                // pack the one in use on screen.
                return Then::Icons;
            } else if constexpr (std::is_same_v<A, appearance::ReloadIcons>) {
                return Then::Icons;
            } else if constexpr (std::is_same_v<A, appearance::OpenIconsFolder>) {
                // A pack without a folder of its own leads to the common icons folder instead.
                fs::path const folder
                    = wendle_ui::theme::icon_pack_dir(m_config_dir, m_settings.icon_pack).value_or(config / "icons");
                fs::create_directories(folder, ignored);
                LooksSteps::open_folder(*this, folder);
                return Then::Nothing;
            } else if constexpr (std::is_same_v<A, appearance::SetIcon>) {
                return set_icon(a.icon, a.file) ? Then::Icons : Then::Nothing;
            } else if constexpr (std::is_same_v<A, appearance::PickIcon>) {
                // Only puts the question. The answer arrives later in `icon_picked`, which needs
                // the icon remembered below to know what the chosen file is for.
                FolderAsk ask = FolderAsk::open(
                    fmt::format("Replace the {} icon", a.icon.name()), std::nullopt, FolderAsk::Mode::File);
                ask.also_extensions = { "svg", "png" };
                ask.filter = "Icon";
                ask.purpose = FolderAsk::For::PickIcon;
                ask.go_to(ask.folder);
                m_asking = std::move(ask);
                m_window_looks.picking_icon = a.icon;
                return Then::Nothing;
            } else {
                // Makes the last branch stand for `RemoveIcon` alone: a new kind of action without
                // a branch of its own stops the build instead of deleting files.
                static_assert(std::is_same_v<A, appearance::RemoveIcon>);
                std::string_view const name = a.icon.name();
                if (m_settings.icon_pack == "builtin") {
                    flash(fmt::format("The {} icon is the built-in one already", name), m_now);
                    return Then::Nothing;
                }
                // A plugin's pack belongs to the plugin: its files are never touched.
                if (!wendle_ui::theme::is_own_pack(m_settings.icon_pack)) {
                    // The name from the settings serves as the label if the list holds no entry
                    // for the pack.
                    std::string_view label = m_settings.icon_pack;
                    for (auto const& [pack, shown] : m_theming.packs)
                        if (pack == m_settings.icon_pack)
                            label = shown;
                    flash(fmt::format("\u201c{}\u201d isn't a pack of your own, so its {} icon can't be put back "
                                      "here: choose Built-in or a pack of yours",
                              label, name),
                        m_now);
                    return Then::Nothing;
                }
                // The same test as when an icon is set, since here too the name becomes part of a
                // path, this time of files to delete.
                if (!plain_icon_name(name)) {
                    flash(fmt::format("The {} icon can't be kept in a pack", name), m_now);
                    return Then::Nothing;
                }
                fs::path const folder = config / "icons" / m_settings.icon_pack;
                // Both kinds are removed, as the icon may have been kept as either; a missing file
                // is no error.
                fs::remove(folder / (std::string(name) + ".svg"), ignored);
                fs::remove(folder / (std::string(name) + ".png"), ignored);
                flash(fmt::format("Put back the built-in {} icon", name), m_now);
                return Then::Icons;
            }
        },
        action);
    // Runs after every action that got past the folder check, even a failed one, since files may
    // have changed on disk. If the look is applied next, it may refresh the lists once more after
    // mending settings.
    refresh_look_lists();
    if (then == Then::Icons)
        reload_icons(ctx);
    else if (then == Then::Look)
        apply_look(ctx);
}

// Receives the answer to the question `PickIcon` put; an empty `picked` means no file was chosen,
// and nothing is replaced.
void LooksSteps::icon_picked(WendleApp& app, gui::Context& ctx, std::optional<fs::path> const& picked)
{
    app.m_asking.reset();
    // Taken out whatever the answer was, so that an icon from an abandoned question can't be
    // matched with a later file.
    std::optional<wendle_ui::icons::Icon> const icon = std::exchange(app.m_window_looks.picking_icon, std::nullopt);
    if (picked && icon)
        app.appearance_action(ctx, appearance::SetIcon { *icon, *picked });
}

/// Opens folders in place of the system's file manager; for tests.
void WendleApp::set_folder_opener(std::function<void(std::filesystem::path const&)> open)
{
    // An empty function brings the system's file manager back, since `LooksSteps::open_folder`
    // tests for one before calling it.
    m_window_looks.open_folder = std::move(open);
}

} // namespace wendle_app::app
