// Template runs from start to finish, the template pickers, new notes from
// templates, and giving a template to a folder.

#include "wendle_app/app/templates.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/repaint_signal.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_app/app/templates_steps.hpp"
#include "wendle_app/app/vault_files_steps.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/templates/front_matter.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/widgets/field.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace tpl = wendle_core::templates;
namespace props = wendle_core::markdown::properties;
using wendle_plugin::store::Value;

namespace template_call {
    // Turns a parsed template argument into the value a plugin receives, calling itself for the
    // items of a list, so nested lists keep their shape. The kinds not named below go straight to
    // Value's own constructors.
    Value value(tpl::Arg const& arg)
    {
        return std::visit(
            [](auto const& v) -> Value {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, double>) {
                    // A whole number goes over as an integer: 3.0 becomes 3, while 3.5 stays a
                    // double. The bound keeps the cast inside 64 bits and below 2^53, where a
                    // double still holds whole numbers exactly; infinity and NaN fail the test and
                    // go on as doubles.
                    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 1e15)
                        return Value(static_cast<std::int64_t>(v));
                    return Value(v);
                } else if constexpr (std::is_same_v<V, tpl::Arg::List>) {
                    Value::List items;
                    items.reserve(v.size());
                    for (tpl::Arg const& item : v)
                        items.push_back(value(item));
                    return Value(std::move(items));
                } else {
                    return Value(v);
                }
            },
            arg.value);
    }
} // namespace template_call

// Keeps what follows the last dot and turns hyphens into underscores: "org.sample.word-count"
// gives "word_count". An id without a dot is used whole. Two ids that end alike give the same
// name.
std::string template_namespace(std::string_view plugin_id)
{
    std::size_t const dot = plugin_id.rfind('.');
    std::string space(dot == std::string_view::npos ? plugin_id : plugin_id.substr(dot + 1));
    std::replace(space.begin(), space.end(), '-', '_');
    return space;
}

// The soonest moment at which waiting alone finishes a run. A run whose questions are still open
// is left out, since finish_templates passes it over whatever its deadline says; with no other
// runs the result is none.
std::optional<double> Templates::next_deadline() const
{
    std::optional<double> soonest;
    // A deadline past every time (or none at all) never comes.
    for (TemplateRun const& run : runs)
        if (run.answered && run.deadline < std::numeric_limits<double>::infinity())
            soonest = std::min(soonest.value_or(run.deadline), run.deadline);
    return soonest;
}

// Spaces go first, then slashes at both ends, then the spaces the slashes were hiding: " / My
// notes / " becomes "My notes". Slashes in the middle stay, so a nested folder can be named. A
// setting of nothing but spaces and slashes falls back to "Templates".
std::string templates_folder_name(std::string_view setting)
{
    std::string_view name = wendle_shared::utf8::trim(setting);
    while (name.starts_with('/'))
        name.remove_prefix(1);
    while (name.ends_with('/'))
        name.remove_suffix(1);
    name = wendle_shared::utf8::trim(name);
    return name.empty() ? std::string("Templates") : std::string(name);
}

namespace {

    using wendle_core::vault::same_path;

    // `chars` is a set, not a prefix: with "/" the text "//a/b/" becomes "a/b". A text made up of
    // nothing else comes back empty, which callers take as no folder.
    std::string trimmed_of(std::string_view text, std::string_view chars)
    {
        while (!text.empty() && chars.find(text.front()) != std::string_view::npos)
            text.remove_prefix(1);
        while (!text.empty() && chars.find(text.back()) != std::string_view::npos)
            text.remove_suffix(1);
        return std::string(text);
    }

    // A "template-for:" folder a note may be made in: no part that climbs
    // out of the vault or names a drive.
    bool safe_folder(std::string_view folder)
    {
        // An empty name is refused too, so new_from_template moves on to its next choice of place.
        if (folder.empty())
            return false;
        std::size_t start = 0;
        // Walks the parts between slashes of either kind. "a/../b" gives "a", then "..", and stops
        // there with false. At the last part `end` is the text's size, so `start` goes one past it
        // and the loop ends.
        while (start <= folder.size()) {
            std::size_t const end = std::min(folder.find_first_of("/\\", start), folder.size());
            std::string_view const part = folder.substr(start, end - start);
            if (part == ".." || part.find(':') != std::string_view::npos)
                return false;
            start = end + 1;
        }
        return true;
    }

    // The request a plugin's template function is sent.
    Value request_of(tpl::PluginCall const& call, std::uint64_t id, TemplateRun const& run)
    {
        // The note's folder, path and title are read from the run, so run_template has to set them
        // before it builds a request. For a target outside the vault the folder and path are
        // empty.
        Value::List args;
        args.reserve(call.args.size());
        for (tpl::Arg const& arg : call.args)
            args.push_back(template_call::value(arg));
        return Value(Value::Table {
            { "args", Value(std::move(args)) },
            { "id", Value(static_cast<std::int64_t>(id)) },
            { "note",
                Value(Value::Table {
                    { "folder", Value(run.folder) }, { "path", Value(run.path) }, { "title", Value(run.title) } }) },
        });
    }

} // namespace

// The place of the answer among the values, the first one where a value occurs twice. An answer
// that isn't there gives 0, and so does an empty list, so a caller must know there is an option
// before using the result as an index.
std::size_t chosen_option(tpl::Suggester const& choice, std::string_view answer)
{
    auto const found = std::find(choice.values.begin(), choice.values.end(), answer);
    return found == choice.values.end() ? 0 : static_cast<std::size_t>(found - choice.values.begin());
}

// Draws the questions in order, once a frame, and writes what is typed or picked straight into
// `fill.answers`, where answer i belongs to question i. The resize keeps that pairing in bounds
// before anything is indexed.
void fill_questions(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, pending::Fill& fill)
{
    fill.answers.resize(fill.asks.size());
    bool first_field = true;
    for (std::size_t i = 0; i < fill.asks.size(); ++i) {
        if (i > 0)
            ui.add_space(8.0f);
        // The run's id is part of the name, so the fields of one run share no focus or memory with
        // those of another: run 7's first question is "fill-7-0".
        gui::Id const id = gui::id::make(fmt::format("fill-{}-{}", fill.run, i));
        std::visit(
            [&](auto const& form) {
                using F = std::decay_t<decltype(form)>;
                std::string_view const prompt = [&] {
                    if constexpr (std::is_same_v<F, tpl::Prompt>)
                        return std::string_view(form.text);
                    else
                        return std::string_view(form.placeholder);
                }();
                if (!prompt.empty()) {
                    kit.note_with(ui, prompt, kit.theme.text, std::nullopt);
                    ui.add_space(4.0f);
                }
                if constexpr (std::is_same_v<F, tpl::Prompt>) {
                    // The first text question takes the focus, even when choices come before it.
                    // The flag kept in the context's memory makes that happen once; asked for in
                    // each frame, the focus would be pulled back whenever the user moved to
                    // another field.
                    if (std::exchange(first_field, false)) {
                        bool& shown
                            = gui::memory_of(ui.ctx()).get_temp_or_insert<bool>(gui::id::child(id, "shown"), false);
                        if (!shown) {
                            shown = true;
                            gui::request_focus(ui.ctx(), id);
                        }
                    }
                    wendle_ui::widgets::Field field(kit, id, fill.answers[i]);
                    field.height = 30.0f;
                    field.show(ui);
                } else {
                    std::vector<std::string_view> labels(form.displays.begin(), form.displays.end());
                    gui::Rect const rect = ui.allocate_space({ ui.available_width(), 30.0f });
                    // Leaves this question alone; the loop goes on with the next one. The answer
                    // stays as it was.
                    if (labels.empty())
                        return;
                    std::size_t const current = chosen_option(form, fill.answers[i]);
                    // The user sees `displays`, the template gets `values`, paired by position. A
                    // display with no value beside it answers with empty text.
                    if (std::optional<std::size_t> picked = kit.select(ui, rect, id, labels, current))
                        fill.answers[i] = *picked < form.values.size() ? form.values[*picked] : std::string();
                }
            },
            fill.asks[i].form);
    }
}

// Removes the run that the open dialog belongs to. Without its dialog nothing would mark it
// answered, and finish_templates would step over it in each frame from then on. The dialog itself
// isn't touched here.
void TemplatesSteps::drop_unanswered_fill(WendleApp& app)
{
    if (!app.m_pending)
        return;
    if (auto const* fill = std::get_if<pending::Fill>(&*app.m_pending)) {
        std::uint64_t const run = fill->run;
        std::erase_if(app.m_templates.runs, [&](TemplateRun const& r) { return r.id == run; });
    }
}

/// Starts filling the template at `path` into `target`, its dates on
/// `date` (none: today); it finishes once its questions are answered and
/// its clipboard and plugin calls are in, or four seconds from `now`.
void WendleApp::run_template(
    fs::path const& path, TemplateTarget target, std::optional<wendle_core::daily::Date> date, double now)
{
    trace("run_template " + path.filename().string());
    wendle_shared::Result<std::string> read = read_in_vault(path);
    if (!read) {
        flash("Couldn't read the template: " + read.error().message(), now);
        return;
    }
    std::string const text = tpl::without_template_for(*read);
    TemplateRun run;
    run.parsed = tpl::parse(text);
    std::vector<tpl::Ask> asks = run.parsed.asks();
    // Checked before anything is started, so a refused run leaves no reader or plugin call behind.
    // A template that asks nothing needs no dialog and runs even while one is open.
    if (!asks.empty() && m_pending) {
        flash("Answer the dialog that's open first", now);
        return;
    }

    fs::path target_path;
    // The tab is looked up by its id; one that has gone, or has no editor, ends the run without a
    // message. The selection is copied now, so what the user selects while the dialog is open
    // doesn't change what the template gets.
    if (auto const* tab = std::get_if<template_target::Tab>(&target)) {
        std::optional<std::size_t> const at = m_tabs.note_index(tab->id);
        if (!at || !m_tabs.notes[*at].editor)
            return;
        target_path = m_tabs.notes[*at].path;
        run.selection = m_tabs.notes[*at].editor->document.copied_text();
    } else {
        target_path = std::get<template_target::NewNote>(target).path;
    }
    // Set only for a target below the vault folder: "Work/Plans/a.md" has the folder "Work/Plans",
    // and "a.md" at the top has an empty one.
    if (m_vault_path && within(target_path, *m_vault_path) && !same_path(target_path, *m_vault_path)) {
        run.path = vault_relative(target_path, *m_vault_path);
        std::size_t const slash = run.path.rfind('/');
        run.folder = slash == std::string::npos ? std::string() : run.path.substr(0, slash);
    }
    run.title = target_path.stem().string();
    run.name = note_title(path);

    // A plain search for the word, so a template that merely mentions it in its prose starts a
    // read as well. One that doesn't contain it never touches the clipboard.
    if (text.find("clipboard") != std::string::npos) {
        auto [sender, receiver] = wendle_shared::channel::make<std::string>();
        // Behind a shared pointer the sender can sit in a closure that is copied, whatever the
        // sender itself allows.
        auto held = std::make_shared<wendle_shared::channel::Sender<std::string>>(std::move(sender));
        // The reader touches nothing but the clipboard desk, its channel and
        // the repaint signal: the run it feeds lives on the UI thread.
        bool const started = spawn([desk = m_clipboard_desk, held, repaint = m_repaint] {
            ClipboardText got = desk->ask(std::chrono::steady_clock::now()
                + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(TEMPLATE_WAIT)));
            if (auto* text = std::get_if<std::string>(&got))
                (void)held->send(std::move(*text));
            // Asked for after the text is sent, so the frame it brings about finds the text
            // already in the channel. It is asked for without a text too.
            if (repaint)
                repaint->request();
        });
        // A reader that couldn't start leaves the clipboard empty at once.
        if (started)
            run.clipboard_in.emplace(std::move(receiver));
    }

    run.id = m_templates.next_id();
    std::vector<tpl::PluginCall> const calls = run.parsed.plugin_calls();
    // One slot per call, in the order of the template. AwaitedCall keeps the slot's index, so
    // answers may come in any order and still land at the right place.
    run.answers.plugins.assign(calls.size(), std::nullopt);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Runs and calls draw from the same counter, so their ids never coincide. A call to an
        // unknown plugin or function is skipped below: its slot stays empty and the run doesn't
        // wait for it.
        std::uint64_t const call = m_templates.next_id();
        auto const space = m_plugins.template_spaces.find(calls[i].plugin);
        if (space == m_plugins.template_spaces.end())
            continue;
        std::vector<std::string> const& functions = space->second.functions;
        if (std::find(functions.begin(), functions.end(), calls[i].function) == functions.end())
            continue;
        wendle_script::to_script::Template message { calls[i].function, request_of(calls[i], call, run), call };
        // Awaited only when the message was taken, so a plugin that can't be reached doesn't hold
        // the run until its deadline.
        if (m_plugins.to_script(space->second.plugin, std::move(message)))
            run.waiting.push_back({ i, call, space->second.plugin });
    }
    run.date = date.value_or(wendle_core::daily::today());
    run.target = std::move(target);
    // The time counts from the start, not from the user's answer. Someone who takes ten seconds
    // over the questions is past the four already, so the run is then filled at once with whatever
    // has come in.
    run.deadline = now + TEMPLATE_WAIT;
    run.answered = asks.empty();
    run.answers.answers.reserve(asks.size());
    for (tpl::Ask const& ask : asks)
        run.answers.answers.push_back(ask.default_answer());
    // Copied out before the run is moved into the list: the dialog needs its own answers to edit,
    // starting from the defaults, and the id to find the run again.
    std::uint64_t const id = run.id;
    std::vector<std::string> answers = run.answers.answers;
    std::string name = run.name;
    m_templates.runs.push_back(std::move(run));
    if (!asks.empty())
        set_pending(pending::Fill { std::move(name), std::move(asks), std::move(answers), id });
    // A template with no questions, clipboard or plugin calls is put in place right here, before
    // run_template returns.
    finish_templates(now);
}

/// Fills and puts in place every run that is ready; once a frame.
void WendleApp::finish_templates(double now)
{
    std::size_t at = 0;
    while (at < m_templates.runs.size()) {
        TemplateRun& run = m_templates.runs[at];
        if (run.clipboard_in) {
            // Tried before closed(), so a text left in the channel by a reader that has already
            // ended is taken and not thrown away with it.
            if (std::optional<std::string> text = run.clipboard_in->try_receive()) {
                run.clipboard = std::move(*text);
                run.clipboard_in.reset();
            } else if (run.clipboard_in->closed()) {
                run.clipboard_in.reset();
            }
        }
        bool const all_in = run.waiting.empty() && !run.clipboard_in;
        // An unanswered run waits however late it is. An answered one waits until everything is in
        // or `now` reaches its deadline.
        if (!run.answered || (!all_in && now < run.deadline)) {
            ++at;
            continue;
        }
        // Taken out of the list before it is filled: filling can open a note, and nothing that
        // sets off may find this run again or move the list under a reference to it. `at` stays
        // put, as the next run has slid into its place.
        TemplateRun taken = std::move(run);
        m_templates.runs.erase(m_templates.runs.begin() + static_cast<std::ptrdiff_t>(at));
        TemplatesSteps::fill_template(*this, std::move(taken));
    }
}

void TemplatesSteps::fill_template(WendleApp& app, TemplateRun run)
{
    // A plugin that didn't answer in time, or was never asked, gives nothing.
    for (std::optional<std::string>& result : run.answers.plugins)
        if (!result)
            result.emplace();
    tpl::Context const context { run.title, run.folder, run.path, run.selection, run.clipboard, run.date };
    tpl::Filled filled = run.parsed.fill(context, run.answers);
    if (auto const* tab = std::get_if<template_target::Tab>(&run.target)) {
        // Looked up afresh, as the tab may have been closed while the run waited; its text is then
        // dropped. The insertion goes to where the caret is now, not where it was at the start.
        std::optional<std::size_t> const at = app.m_tabs.note_index(tab->id);
        if (!at || !app.m_tabs.notes[*at].editor)
            return;
        app.m_tabs.notes[*at].editor->insert_at_caret(filled.text, filled.cursor);
        app.m_typing.focus_editor = true;
        return;
    }
    auto const& made = std::get<template_target::NewNote>(run.target);
    std::string text = std::move(filled.text);
    // Cursor places count characters, and the front matter before them moves them.
    std::optional<std::ptrdiff_t> cursor;
    if (filled.cursor)
        cursor = static_cast<std::ptrdiff_t>(*filled.cursor);
    // A template without front matter of its own gets that of a new note. A cursor at character 5
    // behind a 20-character head moves to 25.
    if (!text.starts_with("---")) {
        std::string const head = app.new_note_text();
        text.insert(0, head);
        if (cursor)
            *cursor += static_cast<std::ptrdiff_t>(wendle_shared::utf8::count_chars(head));
    }
    // The new note records its template as a link in the "template" property. A block that is
    // never closed is left alone, as there is no telling where it ends.
    props::FrontMatter block = props::FrontMatter::parse(text);
    if (!block.unclosed) {
        std::size_t const start = std::min(block.range.start, text.size());
        std::size_t const end = std::min(block.range.end, text.size());
        // The range counts bytes and the cursor counts characters, so the old block is counted
        // before it is replaced. One that grows from 30 to 52 characters moves a cursor at 40 to
        // 62.
        std::size_t const before = wendle_shared::utf8::count_chars(std::string_view(text).substr(start, end - start));
        (void)block.set("template", props::Text(fmt::format("[[{}]]", run.name)));
        std::string const rendered = block.render();
        text.replace(start, end - start, rendered);
        if (cursor)
            *cursor += static_cast<std::ptrdiff_t>(wendle_shared::utf8::count_chars(rendered))
                - static_cast<std::ptrdiff_t>(before);
    }
    app.create_from(made.path, text, made.follows_heading);
    if (!cursor)
        return;
    // create_from reports nothing back, so the front tab is checked to be the new note. Otherwise
    // the caret of some other note would be moved.
    Tab* tab = app.front_tab_mut();
    if (!tab || !tab->editor || !same_path(tab->path, made.path))
        return;
    wendle_editor::Editor& editor = *tab->editor;
    std::size_t const place
        = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(*cursor, 0)), editor.document.text().len_chars());
    editor.document.set_selection(wendle_core::document::Selection::caret(place));
    editor.reveal_caret = true;
}

/// A plugin's answer to a template call; one that no run awaits from
/// that plugin is dropped.
void WendleApp::template_value(std::string_view plugin, std::uint64_t call, std::optional<std::string> text)
{
    for (TemplateRun& run : m_templates.runs) {
        // Both the call's id and the plugin must match, so one plugin can't answer for another. An
        // answer that comes after the deadline finds no run, since it has left the list.
        auto const found = std::find_if(run.waiting.begin(), run.waiting.end(),
            [&](AwaitedCall const& awaited) { return awaited.call == call && awaited.plugin == plugin; });
        if (found == run.waiting.end())
            continue;
        if (found->index < run.answers.plugins.size())
            run.answers.plugins[found->index] = std::move(text);
        run.waiting.erase(found);
        break;
    }
    // Called after the loop, because it erases from the very list the loop walks.
    finish_templates(m_now);
}

// No answers means the dialog was given up: the run goes, and plugin answers still on their way
// are dropped when they come. Given answers replace the defaults, and the run may be filled before
// this returns.
void TemplatesSteps::fill_answered(
    WendleApp& app, std::uint64_t run_id, std::optional<std::vector<std::string>> answers)
{
    auto const found = std::find_if(app.m_templates.runs.begin(), app.m_templates.runs.end(),
        [&](TemplateRun const& run) { return run.id == run_id; });
    if (!answers) {
        if (found != app.m_templates.runs.end())
            app.m_templates.runs.erase(found);
        return;
    }
    if (found != app.m_templates.runs.end()) {
        found->answers.answers = std::move(*answers);
        found->answered = true;
    }
    app.finish_templates(app.m_now);
}

/// Makes "Untitled" from the template in `folder`, else in the folder
/// its "template-for:" names, else beside the active note.
void WendleApp::new_from_template(fs::path const& path, std::optional<fs::path> folder)
{
    if (!m_vault_path)
        return;
    fs::path place;
    if (folder) {
        place = *folder;
    } else {
        std::optional<std::string> named;
        // A template that can't be read here counts as naming no folder; run_template reads it
        // again and tells of the failure.
        if (wendle_shared::Result<std::string> text = read_in_vault(path))
            named = tpl::template_for(*text);
        std::string const wanted = named ? trimmed_of(*named, "/\\") : std::string();
        if (safe_folder(wanted))
            place = *m_vault_path / fs::path(wanted).lexically_normal();
        else if (Tab const* tab = front_tab(); tab && tab->path.has_parent_path())
            place = tab->path.parent_path();
        else
            place = *m_vault_path;
    }
    // Made before a name is looked for in it, and before the template runs.
    if (auto made = make_dirs_in_vault(place); !made) {
        flash("Couldn't make the folder: " + made.error().message(), m_now);
        return;
    }
    std::shared_ptr<wendle_fs::Fs> const storage = VaultFilesSteps::vault_files(*this);
    wendle_shared::Result<fs::path> note = storage && wendle_fs::VPath::from_abs(storage->root(), place)
        ? wendle_core::vault::unique_note_path_in(*storage, place, "Untitled")
        : wendle_shared::Result<fs::path>(place / "Untitled.md");
    if (!note) {
        flash("Couldn't make the folder: " + note.error().message(), m_now);
        return;
    }
    // The flag lets the note take its name from its first heading later, as "Untitled" is only
    // provisional.
    run_template(path, template_target::NewNote { *note, true }, std::nullopt, m_now);
}

/// The first template that starts new notes in `folder`; none at the top.
std::optional<fs::path> WendleApp::folder_template(fs::path const& folder) const
{
    if (!m_vault_path || !within(folder, *m_vault_path) || same_path(folder, *m_vault_path))
        return std::nullopt;
    // Both sides are relative to the vault, and the match is exact. A template that names no
    // folder equals nothing. The templates are read one by one until one matches, so their order
    // decides between two that name the same folder.
    std::string const relative = trimmed_of(vault_relative(folder, *m_vault_path), "/");
    for (fs::path const& candidate : templates()) {
        wendle_shared::Result<std::string> text = read_in_vault(candidate);
        if (text && tpl::template_for(*text) == relative)
            return candidate;
    }
    return std::nullopt;
}

/// Offers the templates in a picker of kind `id`.
void WendleApp::open_template_picker(std::string id, std::string title)
{
    std::string const folder_name = templates_folder_name(m_settings.templates_folder);
    std::vector<fs::path> const found = templates();
    if (found.empty()) {
        flash(fmt::format(
                  "No templates yet: put notes in \u201c{}\u201d (Settings, Daily notes, says where)", folder_name),
            m_now);
        return;
    }
    fs::path const root = m_vault_path ? *m_vault_path / folder_name : fs::path(folder_name);
    std::vector<wendle_ui::palette::Choice> choices;
    choices.reserve(found.size());
    for (fs::path const& path : found) {
        std::string detail;
        for (fs::path const& part : path.parent_path().lexically_relative(root)) {
            // A template directly in the templates folder has "." as its relative path, which
            // would show as a folder. One in "Work/Client" below it shows both names with an arrow
            // between them.
            if (part == "." || part.empty())
                continue;
            detail += detail.empty() ? "" : " \u203a ";
            detail += part.string();
        }
        if (wendle_shared::Result<std::string> text = read_in_vault(path))
            if (std::optional<std::string> const named = tpl::template_for(*text))
                detail += (detail.empty() ? "" : " \u00b7 ") + fmt::format("for {}", *named);
        wendle_ui::palette::Choice choice;
        choice.value = path.string();
        choice.label = note_title(path);
        choice.detail = std::move(detail);
        choices.push_back(std::move(choice));
    }
    open_picker(std::move(id), std::move(title), "Pick a template\u2026", wendle_ui::icons::Icon::Builtin::File,
        std::move(choices));
}

/// Offers the folders the template may start new notes in.
void WendleApp::open_template_for_picker(fs::path const& path)
{
    if (!m_vault_path)
        return;
    std::optional<std::string> current;
    if (wendle_shared::Result<std::string> text = read_in_vault(path))
        current = tpl::template_for(*text);
    fs::path const templates_root = *m_vault_path / templates_folder_name(m_settings.templates_folder);
    std::vector<FolderEntry> listed = folder_list();
    std::vector<FolderEntry> offered;
    // The first entry of the list is passed over, and so are the templates folder and what lies in
    // it.
    for (std::size_t i = 1; i < listed.size(); ++i)
        if (!within(listed[i].path, templates_root))
            offered.push_back(std::move(listed[i]));
    // With a folder already given, the picker opens even when there is none to offer, so that it
    // can be taken away.
    if (offered.empty() && !current) {
        flash("Make a folder first: a template starts each new note made in one", m_now);
        return;
    }
    std::vector<wendle_ui::palette::Choice> choices;
    if (current) {
        wendle_ui::palette::Choice none;
        // Not a number, so template_picked reads it as no folder.
        none.value = "none";
        none.label = "No folder";
        none.detail = "It stops starting new notes";
        choices.push_back(std::move(none));
    }
    // The rows carry numbers, not paths: row "2" stands for `folders[2]`. Both lists grow in the
    // same loop to keep that true, and the path is moved out last, after the row has used it.
    Templates::FolderPick pick { path, {} };
    for (std::size_t i = 0; i < offered.size(); ++i) {
        wendle_ui::palette::Choice choice;
        choice.value = std::to_string(i);
        choice.label = offered[i].label;
        choice.detail = offered[i].detail;
        choice.current = current && trimmed_of(vault_relative(offered[i].path, *m_vault_path), "/") == *current;
        choices.push_back(std::move(choice));
        pick.folders.push_back(std::move(offered[i].path));
    }
    m_templates.folder_pick = std::move(pick);
    open_picker("template-for", fmt::format("Start new notes with \u201c{}\u201d in", note_title(path)),
        "Find a folder\u2026", wendle_ui::icons::Icon::Builtin::Folder, std::move(choices));
}

/// What the template pickers' picks do: "template-insert",
/// "template-new" and "template-for".
void WendleApp::template_picked(std::string_view kind, std::string_view value)
{
    if (kind == "template-for") {
        // Taken out as it is read, so one pick is acted on once and a stale list never serves a
        // later picker.
        std::optional<Templates::FolderPick> pick = std::exchange(m_templates.folder_pick, {});
        if (!pick)
            return;
        std::optional<std::string> folder;
        std::size_t index = 0;
        // At most 19 digits get through, and the largest such number still fits in 64 bits, so
        // stoull can't throw.
        bool const digits = !value.empty() && value.size() < 20
            && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits)
            index = std::stoull(std::string(value));
        // The vault is checked again, as another may have been opened since the list was made.
        if (digits && index < pick->folders.size() && m_vault_path && within(pick->folders[index], *m_vault_path)) {
            std::string relative = trimmed_of(vault_relative(pick->folders[index], *m_vault_path), "/");
            if (!relative.empty())
                folder = std::move(relative);
        }
        set_template_for(pick->template_path, folder);
        return;
    }
    m_typing.focus_editor = true;
    if (kind == "template-insert") {
        Tab const* tab = front_tab();
        if (!tab) {
            cant("Open a note to put a template in", m_now);
            return;
        }
        run_template(fs::path(value), template_target::Tab { tab->id }, std::nullopt, m_now);
    } else if (kind == "template-new") {
        // Emptied as it is read, so the folder meant for this note doesn't decide where the next
        // one goes.
        std::optional<fs::path> folder = std::exchange(m_templates.next_folder, {});
        new_from_template(fs::path(value), std::move(folder));
    }
}

/// Gives the template to the folder (vault-relative), taking it from any
/// other template first; none takes its folder away.
void WendleApp::set_template_for(fs::path const& path, std::optional<std::string> const& folder)
{
    std::string const name = note_title(path);
    if (!folder) {
        if (std::optional<std::string> failed = set_note_property(path, std::nullopt)) {
            flash(fmt::format("Couldn't change \u201c{}\u201d: {}", name, *failed), m_now);
            return;
        }
        flash(fmt::format("\u201c{}\u201d doesn't start new notes in a folder now", name), m_now);
        return;
    }
    std::optional<fs::path> previous;
    for (fs::path const& other : templates()) {
        // Without this the template would lose its own folder first and be named as the one it
        // replaces.
        if (same_path(other, path))
            continue;
        wendle_shared::Result<std::string> text = read_in_vault(other);
        if (!text || tpl::template_for(*text) != *folder)
            continue;
        // set_note_property gives the failure's text, so none means it worked. When several
        // templates named the folder, the message tells of the last one changed.
        if (!set_note_property(other, std::nullopt))
            previous = other;
    }
    if (std::optional<std::string> failed = set_note_property(path, props::Text(*folder))) {
        flash(fmt::format("Couldn't change \u201c{}\u201d: {}", name, *failed), m_now);
        return;
    }
    if (previous)
        flash(fmt::format("New notes in {} start from \u201c{}\u201d now, not \u201c{}\u201d", *folder, name,
                  note_title(*previous)),
            m_now);
    else
        flash(fmt::format("New notes in {} start from \u201c{}\u201d", *folder, name), m_now);
}

} // namespace wendle_app::app
