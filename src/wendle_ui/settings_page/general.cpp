/*
 * Draws the General settings page row by row and turns clicks and typed text into changes. Setting
 * values are written straight into context.settings and followed by sa::Changed in
 * context.actions, while the vault and tour buttons change nothing here and only push an action.
 * General::show runs the vault, file, update and developer sections in that order, and the small
 * row helpers near the top lay out their lines with the kit. open_with_choice and channel_list
 * decide which entry a drop-down shows and do no drawing. The rows are built anew from the
 * settings and the environment at each call, so the page keeps no state between frames.
 */
#include "wendle_ui/settings_page/general.hpp"

#include <cmath>

#include <fmt/format.h>

#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/preset_row.hpp"
#include "wendle_ui/widgets/access.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Rect;
    using icons::Icon;
    namespace sa = action;
    using widgets::Kit;

    constexpr float GENERAL_CONTROL = 160.0f;
    constexpr float OPEN_WITH_WIDTH = 190.0f;
    constexpr float CHANNEL_WIDTH = 150.0f;

    // A switch 44 by 28 whose centre is 22 in from the area's right end.
    bool row_switch(PageContext& context, gui::ui::Ui& ui, Rect const& area, std::string_view label, bool& on)
    {
        // With the area ending at x = 300 the centre is at 278 and the switch covers 256 to 300,
        // flush with the right end. The label goes into the id, so labels on the page have to
        // differ for their switches to stay apart.
        Rect const knob = Rect::from_center_size({ area.max.x - 22.0f, area.center().y }, { 44.0f, 28.0f });
        return context.kit.switch_(ui, knob, gui::id::child(gui::id::make("switch-row"), label), on);
    }

    // Writes the new state through `on` and returns what the switch reported, which callers take
    // as "it was flipped". Callers that must not change a value directly pass a local copy and
    // send an action instead.
    bool switch_line(
        PageContext& context, gui::ui::Ui& ui, Icon icon, std::string_view label, std::string_view help, bool& on)
    {
        Rect const area = context.kit.row_with(ui, icon, label, GENERAL_CONTROL, help);
        return row_switch(context, ui, area, label, on);
    }

    // A 150 by 30 box at the area's right end, on its middle.
    Rect right_box(Rect const& area, float width)
    {
        return Rect::from_min_max(
            { area.max.x - width, area.center().y - 15.0f }, { area.max.x, area.center().y + 15.0f });
    }

    // Nothing comes back while the field reports no edit. A field cleared by the user still gives
    // a value, the empty string, so callers test the optional and not the text. What was typed
    // goes through one_line before it can reach a setting.
    std::optional<std::string> text_line(PageContext& context, gui::ui::Ui& ui, Icon icon, std::string_view label,
        std::string_view help, std::string_view id, std::string_view value, std::string_view hint)
    {
        Rect const area = context.kit.row_with(ui, icon, label, GENERAL_CONTROL, help);
        gui::ui::Ui field = ui.child(right_box(area, CHANNEL_WIDTH));
        std::optional<std::string> typed = context.kit.value_field(field, gui::id::make(id), value, hint);
        if (!typed)
            return std::nullopt;
        return one_line(*typed);
    }

    // Only ASCII letters change; the bytes of other UTF-8 characters are outside A to Z and pass
    // through whole.
    std::string lower(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // For display only: "beta" shows as "Beta", but the setting must keep the name as the channel
    // list spells it, since channel_list compares names exactly.
    std::string capitalised(std::string_view name)
    {
        std::string out(name);
        if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
            out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out;
    }

    // Changes no setting. Each button or switch here pushes an action for the application to carry
    // out, and the rows go on showing what `env` reports until that changes.
    void vault_rows(gui::ui::Ui& ui, PageContext& context)
    {
        SettingsEnv const& env = context.env;
        Kit const& kit = context.kit;
        std::string const folder = env.vault_folder ? env.vault_folder->string() : std::string("No folder open");
        if (kit.button_row(ui, Icon::Vault, "Vault folder", folder, "Change…"))
            context.actions.emplace_back(sa::ChangeVault {});
        if (env.encrypted_vault) {
            if (kit.button_row(ui, Icon::Lock, "Passphrase", "The only way into this vault. Changing it moves no note.",
                    "Change…"))
                context.actions.emplace_back(sa::ChangePassphrase {});
            // Facts of the vault, not settings: a flip asks, and the next
            // frame shows what the application then reports.
            bool kept = env.key_kept;
            // A running keychain lookup comes first, because until it ends key_kept isn't the
            // answer to show.
            std::string_view const about = env.key_asking ? "Looking in this computer's keychain\u2026"
                : env.key_kept ? "This computer opens the vault without asking. Anyone who can use your account on "
                                 "it can open the vault."
                               : "The passphrase is asked for every time this vault is opened here.";
            // The row is drawn in either case, but a flip during a lookup is dropped: it touched
            // only the local `kept`, which is read from env.key_kept again next frame. Otherwise
            // the action carries the state asked for, not the one in force.
            if (switch_line(context, ui, Icon::Lock, "Open without asking on this computer", about, kept)
                && !env.key_asking)
                context.actions.emplace_back(sa::RememberVault { kept });
            // A copy again, so the help below still describes the permission in force while `may`
            // holds the one asked for.
            bool may = env.plugins_may;
            if (switch_line(context, ui, Icon::Plugin, "Plugins may have this vault",
                    env.plugins_may ? "Plugins you have allowed can read and write the notes and files in this vault."
                                    : "Plugins can draw and run commands, but are refused this vault's notes — the one "
                                      "open included — and its files, keystrokes and clipboard.",
                    may))
                context.actions.emplace_back(sa::AllowPlugins { may });
        }
        if (kit.button_row(ui, Icon::Lock, "Encrypted vault",
                "Everything in it kept in one encrypted file, opened by a passphrase.", "New…"))
            context.actions.emplace_back(sa::NewVault {});
    }

    bool open_with_row(gui::ui::Ui& ui, PageContext& context, FileKind const& kind)
    {
        settings::Settings& settings = context.settings;
        std::size_t const current = open_with_choice(settings.open_with, kind);
        std::string const name = lower(kind.name);
        std::string const help = current == 0
            ? fmt::format("{} open in this computer's app for them.", kind.name)
            : fmt::format(
                "{} open in a tab here, in what a plugin has for them; this computer's app is in their menu still.",
                kind.name);
        Rect const area = context.kit.row_with(ui, Icon::FileCode, fmt::format("Open {}", name), OPEN_WITH_WIDTH, help);
        // The order has to match open_with_choice: entry 0 is the computer's app and entry k is
        // views[k - 1]. The list shows a view's second member, and the first is what gets stored.
        // A kind without views offers the app alone.
        std::vector<std::string_view> options { "This computer's app" };
        for (auto const& view : kind.views)
            options.push_back(view.second);
        Rect const box
            = Rect::from_min_max({ area.min.x, area.center().y - 15.0f }, { area.max.x, area.center().y + 15.0f });
        std::optional<std::size_t> const picked
            = context.kit.select(ui, box, gui::id::child(gui::id::make("open-with"), kind.key), options, current);
        if (!picked)
            return false;
        // "app" is the same word open_with_choice looks for. With two views, picking entry 2
        // stores views[1].first, and the next frame finds it there and selects entry 2 again.
        if (*picked == 0)
            settings.open_with[kind.key] = "app";
        else if (*picked <= kind.views.size())
            settings.open_with[kind.key] = kind.views[*picked - 1].first;
        else
            return false;
        return true;
    }

    // The switch is looked at first, so while it is off the text is the same whether or not a
    // reader is listening.
    std::string screen_reader_help(gui::ui::Ui& ui, bool on)
    {
        if (!on)
            return "Off: wendle tells screen readers nothing, even one that asks. For a program that asks without "
                   "reading anything out, which costs every frame some time.";
        if (widgets::listening(ui.ctx()))
            return "wendle tells a screen reader what's on the screen: what each thing is called, what it does, and "
                   "what's on. One is listening now.";
        return "wendle tells a screen reader, such as NVDA, VoiceOver or Orca, what's on the screen once one asks. "
               "None has asked.";
    }

    // Rows 6 to 11: whether any of them changed a setting.
    bool file_rows(gui::ui::Ui& ui, PageContext& context)
    {
        settings::Settings& settings = context.settings;
        bool changed = false;
        // `|=` calls the row whatever `changed` already holds. With `||` a change in one row would
        // skip the rows after it, and they would vanish for that frame.
        changed |= switch_line(context, ui, Icon::Link, "Link dropped files",
            "Symlink files from outside the vault instead of copying them.", settings.link_attachments);
        for (FileKind const& kind : context.env.file_kinds)
            changed |= open_with_row(ui, context, kind);
        if (std::optional<std::string> folder = text_line(context, ui, Icon::Folder, "Attachment folder",
                "Where pasted and dropped files go: a folder in the vault (attachments), the note's own folder (./), "
                "or a folder next to the note (./attachments).",
                "attachment-folder", settings.attachment_folder, "attachments")) {
            settings.attachment_folder = std::move(*folder);
            changed = true;
        }
        changed |= switch_line(context, ui, Icon::Image, "Save pictures as WebP",
            "Every picture that comes into the vault, pasted, dropped or copied in, is saved as WebP: every pixel "
            "kept, in less room. One WebP wouldn't make smaller (a photo) or that moves (a GIF) stays as it is.",
            settings.webp_images);
        if (std::optional<std::string> greeting = text_line(context, ui, Icon::Rename, "Greeting",
                "What the empty editor writes after hello: your name, say. Empty says wendle.", "greeting-name",
                settings.greeting, "wendle")) {
            settings.greeting = std::move(*greeting);
            changed = true;
        }
        // Kept in a local string because switch_line takes the help as a view. It is made before
        // the switch runs, so after a flip the help follows one frame later.
        std::string const reader = screen_reader_help(ui, settings.screen_reader);
        changed |= switch_line(context, ui, Icon::Eye, "Screen reader", reader, settings.screen_reader);
        return changed;
    }

    void update_rows(gui::ui::Ui& ui, PageContext& context)
    {
        Kit const& kit = context.kit;
        settings::Settings& settings = context.settings;
        // Stands in when the environment has no update state, so the rows below need no null
        // checks. It is declared at function level because `update` may refer to it until the
        // function returns.
        UpdateView fallback;
        fallback.status = "This build doesn't update itself: it wasn't made with a release key.";
        UpdateView const& update = context.env.update ? *context.env.update : fallback;
        kit.caption_inset(ui, "UPDATES", 0.0f);
        std::string const label
            = update.version.empty() ? std::string("wendle") : fmt::format("wendle {}", update.version);
        if (!update.button) {
            (void)kit.row_with(ui, Icon::Info, label, 0.0f, update.status);
        } else {
            std::string_view const caption = *update.button == UpdateButton::CheckNow ? "Check now"
                : *update.button == UpdateButton::Restart                             ? "Restart to update"
                                                                                      : "Download";
            if (kit.button_row(ui, Icon::Info, label, update.status, caption)) {
                if (*update.button == UpdateButton::CheckNow)
                    context.actions.emplace_back(sa::CheckForUpdates {});
                else
                    context.actions.emplace_back(sa::RestartToUpdate {});
            }
        }
        // With updates not enabled the section ends at the status row: neither the switch nor the
        // channel choice is shown, and no setting can have changed yet.
        if (!update.enabled)
            return;
        bool changed = switch_line(context, ui, Icon::Clock, "Check for updates",
            fmt::format("A little after wendle starts, and every few hours, it asks {} for the newest build. Nothing "
                        "about you or your notes goes with it.",
                update.host),
            settings.check_updates);
        ChannelList const list = channel_list(settings.update_channel, update);
        // A choice needs two entries. If one channel is listed and it is in use, the row stays
        // away; if the setting names another one, channel_list adds that as a second entry and the
        // row appears, so the user can get back.
        if (list.entries.size() >= 2) {
            Rect const area = kit.row_with(
                ui, Icon::List, "Channel", CHANNEL_WIDTH, "Switching takes that channel's newest, older or not.");
            std::vector<std::string> labels;
            labels.reserve(list.entries.size());
            for (ChannelEntry const& entry : list.entries)
                labels.push_back(capitalised(entry.name));
            // Built in the order of list.entries, as `labels` is, so one index serves all three
            // and the picked index can be used on list.entries directly.
            std::vector<widgets::Choice> choices;
            choices.reserve(list.entries.size());
            for (std::size_t i = 0; i < list.entries.size(); ++i) {
                widgets::Choice choice { .label = labels[i] };
                if (list.entries[i].version)
                    choice.detail = *list.entries[i].version;
                if (list.entries[i].about)
                    choice.subline = *list.entries[i].about;
                choices.push_back(choice);
            }
            if (std::optional<std::size_t> const picked = kit.select_with(
                    ui, right_box(area, CHANNEL_WIDTH), gui::id::make("update-channel"), choices, list.current);
                picked && *picked < list.entries.size()) {
                // Stores the plain name, not the capitalised label. A check is asked for at once,
                // so the new channel's build is looked for without waiting for the timed check.
                settings.update_channel = list.entries[*picked].name;
                context.actions.emplace_back(sa::CheckForUpdates {});
                changed = true;
            }
        }
        // One sa::Changed covers both the switch and the channel, even if both changed in the same
        // frame.
        if (changed)
            context.actions.emplace_back(sa::Changed {});
    }

    void developer_rows(gui::ui::Ui& ui, PageContext& context)
    {
        Kit const& kit = context.kit;
        settings::Settings& settings = context.settings;
        kit.caption_inset(ui, "DEVELOPER", 0.0f);
        std::string_view const help = context.env.developer && !settings.developer
            ? "Where the time goes: a Performance view in Logs, plugins' script time, frame timings, slow frames in "
              "the log. It's on for this run: wendle was started with --dev."
            : "Where the time goes: a Performance view in Logs, plugins' script time, frame timings in the palette, "
              "slow frames in the log.";
        if (switch_line(context, ui, Icon::Clock, "Developer mode", help, settings.developer))
            context.actions.emplace_back(sa::Changed {});
        // Read after the switch has written settings.developer, so the row below comes or goes in
        // the frame of the flip. Being started with --dev is enough to show it with the setting
        // off.
        if (!context.env.developer && !settings.developer)
            return;
        std::string_view const label = "Picture decoding threads";
        Rect const area = kit.row_with(ui, Icon::Image, label, GENERAL_CONTROL,
            "Pictures are decoded away from the drawing, so a note of photographs opens while they load. More threads "
            "finish a set of them sooner, until they only take cores from the rest of wendle. Takes at the next "
            "start.");
        // The stepper works on a copy, so the setting never holds a value that hasn't been rounded
        // and clamped.
        float threads = settings.decode_threads;
        if (kit.stepper(ui, area.translate({ 10.0f, 0.0f }), gui::id::child(gui::id::make("stepper-row"), label),
                threads, 1.0f, 8.0f, 1.0f, "")) {
            // Rounded first, then held to 1 to 8: 3.6 becomes 4, and 0.2 becomes 0 and then 1. If
            // 4 is stored and the stepper gives 4.2, the result is 4 again and nothing is saved.
            float const whole = std::clamp(std::round(threads), 1.0f, 8.0f);
            if (whole != settings.decode_threads) {
                settings.decode_threads = whole;
                context.actions.emplace_back(sa::Changed {});
            }
        }
    }

} // namespace

std::size_t open_with_choice(std::map<std::string, std::string> const& open_with, FileKind const& kind)
{
    // Comes before the lookup, so a choice stored while a kind still had views can't select an
    // entry that is no longer offered.
    if (kind.views.empty())
        return 0;
    auto const stored = open_with.find(kind.key);
    if (stored == open_with.end())
        return 1;
    if (stored->second == "app")
        return 0;
    // With views a and b, a stored "b" gives 2. A stored "c" matches neither and falls through to
    // 1, the first view, just as if nothing had been stored; the stored text itself is left alone.
    for (std::size_t i = 0; i < kind.views.size(); ++i)
        if (kind.views[i].first == stored->second)
            return i + 1;
    return 1;
}

ChannelList channel_list(std::string_view setting, UpdateView const& update)
{
    ChannelList list;
    // An empty setting means the build's own channel and stays empty; a name is written only once
    // the user picks one.
    std::string const current = setting.empty() ? update.channel : std::string(setting);
    for (Channel const& channel : update.channels)
        list.entries.push_back({ channel.name, channel.version, channel.about });
    bool listed = false;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        // Names are compared exactly, case included. Should a name be listed twice, the first one
        // counts as current.
        if (list.entries[i].name == current) {
            list.current = i;
            listed = true;
            break;
        }
    }
    if (!listed) {
        // The size is taken before the push, so it is the index of the entry about to be added.
        // With "stable" and "beta" listed and "nightly" in use, current becomes 2 and the list
        // grows to three.
        list.current = list.entries.size();
        list.entries.push_back({ current, std::nullopt, std::nullopt });
    }
    return list;
}

void General::show(gui::ui::Ui& ui, PageContext& context)
{
    vault_rows(ui, context);
    // file_rows only reports whether something changed, so several edits in one frame still push a
    // single sa::Changed. The update and developer sections push their own.
    if (file_rows(ui, context))
        context.actions.emplace_back(sa::Changed {});
    if (context.kit.button_row(
            ui, Icon::Help, "Welcome tour", "A minute on what wendle does, as a new install first shows it.", "Show"))
        context.actions.emplace_back(sa::Run { keymap::Command::WelcomeTour });
    std::string const file = context.env.settings_file ? context.env.settings_file->string() : std::string();
    (void)context.kit.row_with(ui, Icon::File, "Settings file", 0.0f, file);
    update_rows(ui, context);
    developer_rows(ui, context);
}

} // namespace wendle_ui::settings_page
