// Preview screens: what each prepares once the application object is built,
// over the sample files written for it. Targets that aren't there are
// passed over without a word.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "wendle_app/app.hpp"
#include "wendle_app/app/history.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/demo/blocks.hpp"
#include "wendle_app/demo/dashboard.hpp"
#include "wendle_app/demo/panels.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/icons/registry.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // The highest page the Welcome preview starts on; a larger slide number is cut down to it.
    constexpr std::uint32_t LAST_SLIDE = 6;

    // The sample lines go to the in-app journal alone: in the day's log file
    // they would later read as real failures.
    void sample_log_lines()
    {
        logging::Logger journal_only { logging::Options {} };
        // Takes over the running logger's level, so the sample lines pass the same threshold as
        // real ones. Without an installed logger the level stays as the default options set it.
        if (logging::Logger const* real = logging::installed())
            journal_only.set_level(real->level());
        demo::log_lines(journal_only);
    }

    // The hover card of the demo status item, as a plugin's script would send
    // it; the part of a kind that doesn't exist shows what a plugin author
    // sees for a mistake.
    wendle_plugin::store::Value demo_card()
    {
        using wendle_plugin::store::Value;
        // Builds one part of the card as a table. `kind` is written into `rest` last, so it would
        // replace an entry of that name already there; a divider ends up with `kind` as its one
        // entry.
        auto part = [](std::string kind, Value::Table rest) {
            rest["kind"] = Value(std::move(kind));
            return Value(std::move(rest));
        };
        // The list mixes tables with a bare string, and their order here is the order in which
        // they are handed over.
        return Value(Value::List {
            part("caption", { { "text", "Word count" } }),
            Value("1,204 words in this note"),
            part("note", { { "text", "312 written today" }, { "color", "green" } }),
            part("divider", {}),
            part("Zebra", { { "text", "stripes" } }),
        });
    }

} // namespace

/// Prepares the preview screen over the sample files written for it;
/// nothing without a screen.
void WendleApp::set_up_preview(std::optional<Preview> const& preview, std::vector<fs::path> const& samples)
{
    // Everything below may read `preview` freely. The helpers that follow capture locals by
    // reference and so must not be kept beyond this call.
    if (!preview)
        return;
    using wendle_ui::commands::CommandSpec;
    using wendle_ui::icons::Icon;
    using wendle_ui::notices::Kind;
    using wendle_ui::notices::Notice;
    auto open_samples = [&] {
        for (fs::path const& path : samples)
            open_looking(path);
    };
    // The check is needed because `back()` on an empty vector is undefined; without samples
    // nothing opens.
    auto open_last = [&] {
        if (!samples.empty())
            open_looking(samples.back());
    };
    auto add_panel = [&](std::string const& id, std::string const& title, Icon icon,
                         std::shared_ptr<wendle_ui::side_panel::Panel> body) {
        // The toggle command is added only when the panel itself was accepted, so a refused panel
        // leaves no command behind. The id "demo.info" gives "panel.toggle.demo.info".
        if (m_registries.panels.register_panel(id, title, "Demo", icon, std::move(body)))
            m_registries.commands.register_spec(CommandSpec("panel.toggle." + id, "Toggle", title));
    };
    // In place of the installed plugins; none when the sample's own text
    // doesn't read, which is this build's fault and said in the log.
    auto sample_plugins = [&] {
        // The manifest is read before the installed list is replaced, so a failure here leaves
        // `m_plugins.installed` as it was.
        auto sync = demo::sample_plugin();
        if (!sync) {
            WENDLE_ERROR("wendle_app::demo", "the sample plugin's manifest: " + sync.error().message());
            return std::optional<wendle_plugin::manifest::Manifest> {};
        }
        m_plugins.installed = demo::sample_plugins();
        return std::optional { std::move(*sync) };
    };
    // Folds a missing text and an empty one together. Where the difference matters, as for the
    // settings page, `preview->text` is asked again.
    std::string const text = preview->text.value_or("");

    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. Each case must end in its own return.
    switch (preview->kind) {
    case Preview::Kind::Empty:
    case Preview::Kind::EmptyVault:
        return;
    case Preview::Kind::Settings:
        // `text` names the settings page. What that page is to show is registered first, before
        // the settings open.
        if (text == "keybindings")
            demo::commands(m_registries.commands);
        // "logs" must match exactly, while "plugins" is a prefix, so that the page of a single
        // plugin, "plugins/" and its id, gets the lines too.
        if (text == "logs" || text.starts_with("plugins"))
            sample_log_lines();
        if (text == "properties")
            demo::property_specs(m_registries.properties);
        open_settings();
        // Plugins already loaded for the preview take precedence: the sample ones come in only
        // when that list is empty.
        if (text.starts_with("plugins") && m_plugins.preview.empty()) {
            if (auto sync = sample_plugins()) {
                m_plugins.grants.approve(*sync);
                demo::site_activity();
            }
        }
        // Tests the optional and not `text`: with no page named, the settings stay where
        // `open_settings` left them.
        if (preview->text)
            open_page(text);
        return;
    case Preview::Kind::Palette:
        open_last();
        open_palette("");
        return;
    case Preview::Kind::Notices: {
        wendle_ui::notices::Notifier const notifier = m_notices->notifier();
        // One notice each of the kinds Info, Success, Warning and Error follows; the Success one
        // alone carries an action.
        notifier.notify(
            Notice { "Pulling the latest changes from the server.", {}, "Syncing", std::nullopt, Kind::Info });
        notifier.notify(Notice { "Published 3 notes.", {}, std::nullopt, std::nullopt, Kind::Success }.action(
            "Open settings", "settings"));
        notifier.notify(Notice { "Couldn't reach the sync server; trying again in a minute.", {}, std::nullopt,
            std::nullopt, Kind::Warning });
        notifier.notify(Notice { "Couldn\u2019t save \u201cUntitled.md\u201d: permission denied.", {}, "Not saved",
            std::nullopt, Kind::Error });
        return;
    }
    case Preview::Kind::Dashboard: {
        demo::register_chart_icon();
        // The sample view's plugin has an icon of its own.
        (void)wendle_ui::icons::claim("demo.gallery.logo", Icon::Bulb);
        using wendle_script::names::ZoneName;
        m_plugins.items.push_back(
            { "demo", std::string(ZoneName::menu(ZoneName::TitlebarLeft)), "today", "Today's note", "calendar" });
        m_plugins.items.push_back(
            { "demo", std::string(ZoneName::menu(ZoneName::TitlebarRight)), "sync", "Sync now", "clock" });
        std::string const kind = "wendle.sample.dashboard";
        // The factory keeps `this` and builds a new dashboard at each call, so the application
        // object must stay at its address while the kind is registered.
        m_registries.views.register_kind(kind, "Sample dashboard",
            [this](std::string_view) { return std::make_unique<demo::Dashboard>(m_plugins.views); });
        // The command's id is built from the same `kind` string as the view, giving
        // "view.open.wendle.sample.dashboard".
        m_registries.commands.register_spec(CommandSpec("view.open." + kind, "Open", "Sample dashboard"));
        // Comes last, since the kind has to be registered before it can be opened by name.
        open_view(kind);
        return;
    }
    case Preview::Kind::Properties:
        demo::property_specs(m_registries.properties);
        open_samples();
        show_panel("properties");
        return;
    case Preview::Kind::Markdown: {
        // The renderer, the syntaxes and the lexicon are all registered before the samples open at
        // the end of this case, so the notes find them in place from the start.
        m_diagrams.register_renderer(std::make_shared<demo::Bars>());
        wendle_core::markdown::syntax::Look mention;
        mention.color = "accent";
        mention.bold = true;
        m_registries.syntaxes.register_syntax(
            std::make_shared<wendle_core::markdown::syntax::Delimited>("demo/mention", "@[", "]", mention));
        m_registries.syntaxes.register_syntax(std::make_shared<demo::Today>());
        // Without a highlighter just the lexicon is left out; the rest of the screen is still set
        // up.
        if (m_highlighter)
            (void)m_highlighter->register_lexicon("demo", demo::ledger());
        add_panel("demo.info", "Note info", Icon::Info, std::make_shared<demo::NoteInfo>());
        show_panel("demo.info");
        m_registries.sections.register_section("demo.pinned", "Pinned");
        m_registries.sections.set_items("demo.pinned", demo::pinned(samples));
        open_samples();
    }
        return;
    case Preview::Kind::Math:
    case Preview::Kind::Toggles:
        open_samples();
        return;
    case Preview::Kind::Table: {
        open_samples();
        Tab* front = front_tab_mut();
        // The front tab can be missing, for instance when no sample opened, and a tab need not
        // hold an editor.
        if (!front || !front->editor)
            return;
        wendle_editor::Editor& editor = *front->editor;
        std::string const whole = editor.document.text().to_string();
        // The bar is part of the search, so the word in running text doesn't match, nor does a
        // cell padded with more than one space before its bar. The first match counts.
        std::size_t const cell = whole.find("Kindred |");
        if (cell == std::string::npos)
            return;
        // `find` gives a byte offset but the selection counts characters, and the two part after
        // the first non-ASCII letter: in "é Kindred |" the cell starts at byte 3 and character 2.
        editor.document.set_selection(
            wendle_core::document::Selection::caret(editor.document.text().byte_to_char(cell)));
        editor.reveal_caret = true;
        trace("caret at Kindred |");
        return;
    }
    case Preview::Kind::Template:
        // Takes exactly two samples, in this order: the note to open, then the template to run on
        // it.
        if (samples.size() != 2)
            return;
        open_looking(samples[0]);
        // Looked up after the opening, so the template's target is the tab now in front; with no
        // tab it isn't run.
        if (Tab const* tab = front_tab())
            run_template(samples[1], template_target::Tab { tab->id }, std::nullopt, m_now);
        return;
    case Preview::Kind::Canvas:
        for (fs::path const& path : samples) {
            // The comparison minds case: "plan.canvas" opens and "plan.CANVAS" is passed over.
            if (path.extension() == ".canvas")
                open_looking(path);
        }
        return;
    case Preview::Kind::Drawing:
        open_samples();
        // The check guards `front()` below, as the samples may have opened no drawing. The first
        // drawing goes to the left of the focused group.
        if (!m_tabs.drawings.empty()) {
            trace("split the drawing beside the note");
            split_at(m_tabs.groups.focused().id, groups::Side::Left, m_tabs.drawings.front().id);
        }
        return;
    case Preview::Kind::Welcome:
        trace("welcome slide " + std::to_string(std::min(preview->slide, LAST_SLIDE)));
        // Has to come before the next line, which dereferences `welcome_tour`. A slide of 9 then
        // becomes page 6.
        open_welcome(0.0);
        m_modals.welcome_tour->wizard.page = std::min<std::size_t>(preview->slide, LAST_SLIDE);
        return;
    case Preview::Kind::ReleaseNotes:
        show_release_notes();
        return;
    case Preview::Kind::Connect:
        trace(preview->flag ? "connect at its vaults" : "connect");
        set_pending(pending::Connect { remote::sample(preview->flag) });
        return;
    case Preview::Kind::Tabs:
        open_samples();
        // The strip places it under its every-tab button from the first frame.
        m_modals.tab_list = m_tabs.groups.focused().id;
        return;
    case Preview::Kind::History:
        open_samples();
        show_panel("history");
        // `now` is passed on as `newest`: it chooses the newest version over the third newest.
        // Without samples the panel is shown with no compare.
        if (preview->compare && !samples.empty())
            compare_sample(samples.back(), preview->now);
        return;
    case Preview::Kind::Panels:
        // All three panels are registered whatever `text` says; it decides further down which of
        // them is shown.
        add_panel("demo.info", "Note info", Icon::Info, std::make_shared<demo::NoteInfo>());
        add_panel("demo.goals", "Writing goals", Icon::Bulb, std::make_shared<demo::WritingGoal>());
        add_panel("demo.tasks", "Tasks", Icon::Check, std::make_shared<demo::Tasks>());
        demo::status_items(m_registries.status);
        {
            auto item = wendle_ui::statusbar::StatusItem::make("words", "1,204 words");
            item.plugin = "demo";
            // Drawn as a plugin's script would draw it; a drawing that can't
            // be read leaves the item its fallback and says why in the log.
            auto drawn = demo::drawn_icon("demo.words", demo::spinner_drawing(), Icon::Bulb);
            // A drawing that fails is logged and no more: the item is still added, with the bulb
            // icon that `value_or` supplies below.
            if (!drawn)
                logging::plugin("demo", static_cast<std::int64_t>(logging::Level::Warn),
                    "Icon demo.words: " + drawn.error().message());
            item.icon = drawn.value_or(Icon::Bulb);
            std::uint64_t count = 0;
            item.card = wendle_plugin::view::read(demo_card(), 0, count);
            // The item is moved away here, so its icon and card must be set before this line.
            m_registries.status.set("demo", std::move(item));
        }
        open_last();
        // Any other text, "menu" and an empty one included, shows the note info panel.
        show_panel(text == "goals" ? "demo.goals" : text == "tasks" ? "demo.tasks" : "demo.info");
        // The list of every panel, hanging from the shown panel's switcher
        // once that is drawn.
        if (text == "menu") {
            m_modals.panel_picker = true;
            m_modals.picker_group.reset();
            m_modals.picker_anchor = {};
        }
        return;
    case Preview::Kind::PluginReview: {
        trace("review a plugin");
        // An entry may lack a manifest, so that is tested first, and the code below relies on it
        // when it dereferences the match. An empty `text` takes the first entry that has one.
        auto const named = std::ranges::find_if(m_plugins.preview, [&](wendle_plugin::installed::Installed const& p) {
            return p.manifest && (text.empty() || p.manifest->id.text() == text);
        });
        std::optional<wendle_plugin::manifest::Manifest> reviewed;
        if (named != m_plugins.preview.end())
            reviewed = *named->manifest;
        else if ((reviewed = sample_plugins())) {
            open_settings();
            open_page("plugins");
        } else
            return;
        wendle_plugin::manifest::Manifest const manifest = std::move(*reviewed);
        std::optional<wendle_plugin::grants::Request> asked = wendle_plugin::grants::Grants::everything(manifest);
        // When `everything` gives no request, one marked `first` is made in its place, so
        // `ask_to_run` is reached either way.
        if (!asked) {
            asked.emplace();
            asked->first = true;
        }
        ask_to_run(manifest, std::move(*asked));
        return;
    }
    case Preview::Kind::PluginPage: {
        open_settings();
        auto const named = std::ranges::find_if(m_plugins.preview, [&](wendle_plugin::installed::Installed const& p) {
            return p.manifest && (text.empty() || p.manifest->id.text() == text);
        });
        // Unlike the review above, there is no sample to fall back on: without a match the
        // settings stay on the page they opened with.
        if (named != m_plugins.preview.end())
            open_page("plugins/" + named->manifest->id.text());
        return;
    }
    case Preview::Kind::View:
    case Preview::Kind::Panel:
        if (preview->kind == Preview::Kind::Panel)
            open_last();
        // Nothing is opened here; the request is stored in the harness. The flag tells the two
        // kinds apart, true for a view and false for a panel, and `text` goes along with it.
        m_harness.pending_plugin = std::pair { preview->kind == Preview::Kind::View, text };
        return;
    case Preview::Kind::Plugin:
        open_last();
        // Its script puts the preview up itself once it is ready.
        m_plugins.screen = std::pair { text, preview->name };
        return;
    case Preview::Kind::Timings:
        // Held on as the command line's switch holds it.
        m_harness.dev = true;
        set_developer(true);
        m_harness.frame_timings = true;
        open_last();
        return;
    case Preview::Kind::Update:
        trace("sample update");
        // Without notices the sample update is skipped, but the settings page below can still
        // open.
        if (m_notices)
            m_updates.preview(m_notices->notifier());
        if (preview->flag) {
            open_settings();
            open_page("general");
        }
        return;
    }
}

/// Opens the compare of a version of the sample note against the note now:
/// the newest, or the third newest (the oldest of fewer).
void WendleApp::compare_sample(fs::path const& note, bool newest)
{
    std::optional<HistoryModel> model = take_history(note, m_now);
    if (!model || model->versions.empty())
        return;
    std::size_t const count = model->versions.size();
    // Versions run from oldest to newest. With 5 of them this picks index 4 for the newest and 2
    // otherwise; with 2 it falls back to 0, since the unsigned `count - 3` would wrap round.
    std::size_t const at = newest ? count - 1 : count >= 3 ? count - 3 : 0;
    wendle_core::history::Meta const& meta = model->versions[at];
    m_modals.history_compare = HistoryCompare { note, meta.text, meta.time, 1 };
    // `meta` refers into the model, so the compare is filled in before the model is moved back.
    put_history(note, std::move(*model));
}

} // namespace wendle_app::app
