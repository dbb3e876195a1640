// The frame's attachment step: files dropped on the window, file lists and
// picture tags pasted, pictures from the clipboard and files picked with
// "Insert a picture" are brought into the vault and linked at the note's
// caret, as file cards on the shown board, or into the card being written.
// It runs before any editor or view reads the frame's input, so that the
// paste events it takes never reach them. Files are copied on a worker, a
// multi-gigabyte video as much as a picture, with their progress shown once
// a copy takes more than a moment; they are linked when all are in.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/repaint_signal.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_app/app/steps.hpp"
#include "wendle_app/attach.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/images/decode.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view NO_NOTE = "Open a note to attach files to it";
    /// A note opened from another folder: the vault's attachment folder is
    /// no place its links could reach.
    constexpr std::string_view OUTSIDE_NOTE = "{} isn't in this vault, so nothing can be attached to it: attachments "
                                              "are kept in the vault's own folder, where its links couldn't find them";
    constexpr std::string_view PACKAGE_EXTENSION = ".wendle-plugin";
    constexpr float CARD_STEP = 30.0f;
    constexpr float PICTURE_WIDTH = 360.0f;
    /// Seconds of frame time a copy runs before its progress is shown.
    constexpr double PROGRESS_AFTER = 0.5;

    std::string in_quotes(std::string_view text)
    {
        return fmt::format("\u201c{}\u201d", text);
    }

    std::string joined(std::vector<std::string> const& lines)
    {
        std::string out;
        for (std::string const& line : lines) {
            if (!out.empty())
                out.push_back('\n');
            out += line;
        }
        return out;
    }

    bool same_target(std::optional<fs::path> const& a, std::optional<fs::path> const& b)
    {
        if (!a || !b)
            return !a && !b;
        return a->native() == b->native();
    }

} // namespace

std::optional<PastingImage> PastingImage::start(std::function<bool(std::function<void()>)> const& spawn,
    std::shared_ptr<gui::RepaintSignal> repaint, PastePicture routine, std::shared_ptr<wendle_fs::Fs> fs,
    fs::path folder, attach::WebP webp, std::optional<fs::path> target, std::optional<std::string> fallback)
{
    auto [sender, receiver] = wendle_shared::channel::make<Answer>();
    // A job is copied into its thread's function, and a sender moves only.
    auto shared = std::make_shared<wendle_shared::channel::Sender<Answer>>(std::move(sender));
    auto job = [sender = std::move(shared), repaint = std::move(repaint), routine = std::move(routine),
                   fs = std::move(fs), folder = std::move(folder), webp]() mutable {
        sender->send(routine(*fs, folder, webp));
        if (repaint)
            repaint->request();
    };
    if (!spawn(std::move(job)))
        return std::nullopt;
    return PastingImage { std::move(receiver), std::move(target), std::move(fallback) };
}

void stop_importing(Attaching& attaching)
{
    for (Importing& batch : attaching.importing)
        batch.copying->stop = true;
}

/// One frame of the step, its parts in the order they run.
struct Steps::AttachStep {
    AttachStep(WendleApp& app_, gui::Context& ctx_)
        : app(app_)
        , ctx(ctx_)
        , now(ctx_.input().time)
        , a(app_.m_attaching)
    {
    }

    WendleApp& app;
    gui::Context& ctx;
    double now;
    Attaching& a;

    bool blocked = false;
    bool editor_focused = false;
    bool board_focused = false;
    bool board_writing = false;
    /// The board the focused group shows.
    BoardTab* board = nullptr;
    Tab* note = nullptr;
    /// The path of what the focused group shows, from the survey.
    fs::path const* target_path = nullptr;
    bool placed = false;
    std::optional<fs::path> target;
    std::optional<fs::path> folder;

    std::optional<std::string> failed;
    std::optional<std::string> fallback;
    std::vector<fs::path> received;
    bool start_picture = false;
    std::vector<fs::path> files;

    std::vector<std::string> links;
    std::vector<fs::path> board_files;
    std::vector<fs::path> notes_to_open;

    bool focused() const { return editor_focused || board_focused || board_writing; }

    /// What is attached goes to a note that lies outside the open vault.
    bool to_outside_note() const
    {
        return !(board && (board_focused || board_writing)) && note && app.m_vault_path
            && !within(note->path, *app.m_vault_path);
    }

    void refuse_outside_note() { app.flash(fmt::format(fmt::runtime(OUTSIDE_NOTE), in_quotes(note->name)), now); }

    void survey()
    {
        blocked = app.m_modals.blocks_keys() || app.m_asking.has_value();
        note = app.front_tab_mut();
        editor_focused = note && note->editor && note->editor->has_focus(ctx);
        groups::Group const& group = app.m_tabs.groups.focused();
        if (group.active) {
            auto at = std::ranges::find(app.m_tabs.boards, *group.active, &BoardTab::id);
            if (at != app.m_tabs.boards.end())
                board = &*at;
        }
        if (board && board->view) {
            board_focused = board->view->has_focus(ctx);
            board_writing = board->view->writing_has_focus(ctx);
        }
        // Where a picture would go is worked out once there is one (`place`):
        // copying the paths in every frame would allocate in idle frames.
        if (board && (board_focused || board_writing))
            target_path = &board->path;
        else if (note)
            target_path = &note->path;
    }

    /// Fills `target` and `folder` from the survey, once a frame.
    void place()
    {
        if (std::exchange(placed, true))
            return;
        if (target_path)
            target = *target_path;
        if (app.m_vault_path && !to_outside_note())
            folder = attach::attachments_dir(*app.m_vault_path, app.m_settings.attachment_folder, target);
    }

    void take_answer()
    {
        if (blocked || !a.pasting_image)
            return;
        std::optional<PastingImage::Answer> answer = a.pasting_image->result.try_receive();
        if (!answer) {
            // The worker went without a word.
            if (a.pasting_image->result.closed())
                a.pasting_image.reset();
            return;
        }
        PastingImage const paste = std::move(*a.pasting_image);
        a.pasting_image.reset();
        place();
        if (!*answer) {
            failed = answer->error().message();
            return;
        }
        if (!**answer) {
            fallback = paste.fallback;
            return;
        }
        fs::path const& saved = ***answer;
        if (same_target(paste.target, target)) {
            received.push_back(saved);
            return;
        }
        app.flash(
            fmt::format("The pasted picture was saved as {}", in_quotes(wendle_fs::text::lossy(saved.filename()))),
            now);
        app.rescan_from(std::nullopt, std::nullopt);
    }

    void start_paste(std::optional<std::string> text)
    {
        place();
        if (a.pasting_image || !folder || !app.m_fs)
            return;
        auto spawn = [this](std::function<void()> job) { return app.spawn(std::move(job)); };
        attach::WebP const webp = app.m_settings.webp_images ? attach::WebP::Convert : attach::WebP::Keep;
        a.pasting_image = PastingImage::start(
            spawn, ctx.repaint_signal(), a.paste_picture, app.m_fs, *folder, webp, target, std::move(text));
        if (!a.pasting_image)
            failed = "no worker could be started";
    }

    /// Whether a pasted text naming files counts as a file list: "file://"
    /// lines only when the clipboard came from a file manager's copy, so a
    /// pasted address can't bring a private file into a vault that syncs.
    std::optional<std::vector<fs::path>> pasted_files(std::string const& text) const
    {
        attach::Addresses addresses = attach::Addresses::Refused;
        if (text.find("file://") != std::string::npos && a.clipboard_offers && a.clipboard_offers("text/uri-list"))
            addresses = attach::Addresses::Accepted;
        return attach::pasted_files(text, addresses);
    }

    /// Whether the paste event at `index` is taken out of the input.
    bool takes_paste(gui::input::PasteEvent const& paste)
    {
        a.paste_seen = true;
        a.picture_paste_due = false;
        if (a.reinjected_paste && *a.reinjected_paste == paste.text) {
            a.reinjected_paste.reset();
            return false;
        }
        if (blocked || !focused())
            return false;
        if (std::optional<std::vector<fs::path>> named = pasted_files(paste.text)) {
            files.insert(files.end(), named->begin(), named->end());
            return true;
        }
        place();
        if (attach::is_image_markup(paste.text) && folder) {
            start_paste(paste.text);
            return true;
        }
        // The window layer gives Ctrl+V a paste of empty text when the
        // clipboard holds no text: it may hold a picture.
        if (paste.text.empty() && folder) {
            start_picture = true;
            return true;
        }
        return false;
    }

    void key(gui::input::KeyEvent const& key)
    {
        if (key.key != gui::Key::V)
            return;
        if (key.pressed) {
            a.paste_key_down = true;
            return;
        }
        if (!a.paste_key_down && !a.paste_seen) {
            if (a.delivering_paste && a.delivering_paste())
                a.picture_paste_due = true;
            else
                start_picture = true;
        }
        a.paste_key_down = false;
        a.paste_seen = false;
    }

    void read_input()
    {
        if (fallback) {
            ctx.put_event_first(gui::input::PasteEvent { *fallback, std::nullopt });
            a.reinjected_paste = *fallback;
        }
        std::size_t i = 0;
        while (i < ctx.input().events().size()) {
            gui::Event const& event = ctx.input().events()[i];
            if (auto const* paste = std::get_if<gui::input::PasteEvent>(&event)) {
                if (takes_paste(*paste)) {
                    ctx.erase_event(i);
                    continue;
                }
            } else if (auto const* k = std::get_if<gui::input::KeyEvent>(&event))
                key(*k);
            ++i;
        }
        if (a.picture_paste_due && !(a.delivering_paste && a.delivering_paste())) {
            a.picture_paste_due = false;
            start_picture = true;
        }
        for (gui::input::DroppedFile const& dropped : ctx.input().dropped_files())
            files.push_back(dropped.path);
    }

    void offer_packages()
    {
        std::erase_if(files, [&](fs::path const& file) {
            if (file.extension() != PACKAGE_EXTENSION)
                return false;
            app.offer_package(file);
            return true;
        });
    }

    attach::Link link_setting() const
    {
        return app.m_settings.link_attachments ? attach::Link::Symlink : attach::Link::Copy;
    }
    attach::WebP webp_setting() const
    {
        return app.m_settings.webp_images ? attach::WebP::Convert : attach::WebP::Keep;
    }

    Importing::File job(fs::path const& file, fs::path const& into, bool settings) const
    {
        return { file, into, settings ? link_setting() : attach::Link::Copy,
            settings ? webp_setting() : attach::WebP::Keep, wendle_core::vault::is_note(file) };
    }

    void cant_add(fs::path const& file, wendle_shared::Error const& error)
    {
        app.flash(fmt::format("Couldn't add {}: {}", file.string(), error.message()), now);
    }

    /// "“{name}”" for one file, "{n} files" for more.
    static std::string what_of(std::vector<fs::path> const& files)
    {
        return files.size() == 1 ? in_quotes(wendle_fs::text::lossy(files.front().filename()))
                                 : fmt::format("{} files", files.size());
    }

    void into_sidebar_folder(fs::path const& into)
    {
        Importing batch;
        batch.sidebar_folder = into;
        for (fs::path const& file : files)
            batch.files.push_back(job(file, into, !wendle_core::vault::is_note(file)));
        queue(std::move(batch));
    }

    void import_all()
    {
        fs::path const& vault = *app.m_vault_path;
        std::optional<fs::path> const insertion = board ? std::optional(board->path)
            : note                                      ? std::optional(note->path)
                                                        : std::nullopt;
        fs::path const into = attach::attachments_dir(vault, app.m_settings.attachment_folder, insertion);
        Importing batch;
        bool const outside = !board && to_outside_note();
        bool refused = false;
        for (fs::path const& file : files) {
            bool const is_note = wendle_core::vault::is_note(file);
            if (!is_note && !board && !note) {
                app.flash(std::string(NO_NOTE), now);
                continue;
            }
            if (!is_note && outside) {
                if (!std::exchange(refused, true))
                    refuse_outside_note();
                continue;
            }
            batch.files.push_back(is_note ? job(file, vault, false) : job(file, into, true));
        }
        if (batch.files.empty())
            return;
        if (board && board->view) {
            batch.board = board->id;
            batch.writing = board_writing;
            gui::Pos2 const at = first_card_at(*board->view);
            batch.board_point = std::pair(at.x, at.y);
        } else if (note) {
            batch.note = note->id;
        }
        queue(std::move(batch));
    }

    void queue(Importing batch)
    {
        batch.vault = *app.m_vault_path;
        a.importing.push_back(std::move(batch));
        start_next();
    }

    /// Starts the worker of the first batch waiting, when none runs.
    void start_next()
    {
        if (a.importing.empty() || a.importing.front().result)
            return;
        Importing& batch = a.importing.front();
        auto [sender, receiver] = wendle_shared::channel::make<Importing::Answer>();
        std::shared_ptr<gui::RepaintSignal> repaint = ctx.repaint_signal();
        batch.copying->advanced = [repaint] {
            if (repaint)
                repaint->request();
        };
        // A job is copied into its thread's function, and a sender moves only.
        auto job = [sender = std::make_shared<wendle_shared::channel::Sender<Importing::Answer>>(std::move(sender)),
                       repaint, routine = a.import_file, storage = app.m_fs, files = batch.files, vault = batch.vault,
                       copying = batch.copying, total = batch.total] {
            std::uint64_t bytes = 0;
            for (Importing::File const& file : files) {
                std::error_code error;
                std::uintmax_t const size = fs::file_size(file.source, error);
                if (!error)
                    bytes += size;
            }
            total->store(bytes);
            Importing::Answer answer;
            for (Importing::File const& file : files) {
                if (copying->stop.load())
                    answer.push_back(
                        wendle_shared::fail(wendle_shared::ErrorKind::Interrupted, std::string(attach::STOPPED)));
                else
                    answer.push_back(
                        routine(*storage, file.source, vault, file.into, file.link, file.webp, copying.get()));
            }
            sender->send(std::move(answer));
            if (repaint)
                repaint->request();
        };
        batch.started = now;
        batch.result.emplace(std::move(receiver));
        if (!app.spawn(std::move(job))) {
            app.flash(fmt::format("Couldn't add {}: no worker could be started", what_of(sources(batch))), now);
            a.importing.pop_front();
            return;
        }
        ctx.request_repaint_after(PROGRESS_AFTER);
    }

    static std::vector<fs::path> sources(Importing const& batch)
    {
        std::vector<fs::path> out;
        for (Importing::File const& file : batch.files)
            out.push_back(file.source);
        return out;
    }

    /// Once a copy takes more than a moment, what it has done so far, in the
    /// status bar; a message shown meanwhile keeps its time there.
    void show_progress(Importing& batch)
    {
        double const running = now - batch.started;
        if (running < PROGRESS_AFTER) {
            ctx.request_repaint_after(PROGRESS_AFTER - running);
            return;
        }
        std::uint64_t const total = batch.total->load();
        std::uint64_t const done = batch.copying->done.load();
        std::string const what = what_of(sources(batch));
        // A source that can't tell its size (a pipe) shows what came so far.
        std::string text = total > 0
            ? fmt::format("Copying {}\u2026 {}% of {}", what, std::min(done, total) * 100 / total, size_text(total))
            : fmt::format("Copying {}\u2026 {} so far", what, size_text(done));
        std::optional<std::string_view> const toast = app.shown_toast();
        if (toast && (*toast != batch.shown || text == batch.shown))
            return;
        app.flash(text, now);
        batch.shown = std::move(text);
    }

    /// Takes the answer of the batch copying, when it came.
    void take_imports()
    {
        if (blocked || a.importing.empty() || !a.importing.front().result)
            return;
        Importing& batch = a.importing.front();
        std::optional<Importing::Answer> answer = batch.result->try_receive();
        if (!answer) {
            if (batch.result->closed()) {
                // The worker went without a word.
                a.importing.pop_front();
                start_next();
                return;
            }
            show_progress(batch);
            return;
        }
        Importing const done = std::move(batch);
        a.importing.pop_front();
        if (!done.shown.empty() && app.shown_toast() == std::string_view(done.shown))
            app.m_toast.reset();
        finish(done, *answer);
        start_next();
    }

    void finish(Importing const& done, Importing::Answer const& answer)
    {
        std::vector<fs::path> added;
        for (std::size_t i = 0; i < answer.size() && i < done.files.size(); ++i) {
            if (answer[i])
                added.push_back(*answer[i]);
            else if (answer[i].error().message() != attach::STOPPED)
                cant_add(done.files[i].source, answer[i].error());
        }
        if (added.empty())
            return;
        bool const here = app.m_vault_path && *app.m_vault_path == done.vault;
        std::optional<fs::path> const folder = done.sidebar_folder ? done.sidebar_folder : std::optional(done.vault);
        auto announce = [&] {
            std::string const where = same_target(*folder, done.vault)
                ? std::string("the vault")
                : in_quotes(wendle_fs::text::lossy(folder->filename()));
            app.flash(fmt::format("Added {} to {}", what_of(added), where), now);
            if (here)
                app.rescan_from(std::nullopt, std::nullopt);
        };
        BoardTab* to_board = nullptr;
        if (done.board) {
            auto it = std::ranges::find(app.m_tabs.boards, *done.board, &BoardTab::id);
            to_board = here && it != app.m_tabs.boards.end() && it->view ? &*it : nullptr;
        }
        Tab* to_note = nullptr;
        if (done.note) {
            auto it = std::ranges::find(app.m_tabs.notes, *done.note, &Tab::id);
            to_note = here && it != app.m_tabs.notes.end() && it->editor ? &*it : nullptr;
        }
        // Nowhere left to link them: the board or note went meanwhile.
        if (done.sidebar_folder || (done.board && !to_board) || (done.note && !to_note)) {
            announce();
            return;
        }
        for (std::size_t i = 0; i < answer.size() && i < done.files.size(); ++i) {
            if (!answer[i])
                continue;
            if (to_board)
                board_files.push_back(*answer[i]);
            else if (done.files[i].note)
                notes_to_open.push_back(*answer[i]);
            else
                links.push_back(attach::embed(*answer[i], done.vault));
        }
        std::optional<gui::Pos2> const at = done.board_point
            ? std::optional(gui::Pos2 { done.board_point->first, done.board_point->second })
            : std::nullopt;
        insert(to_board, done.writing, to_note, at);
        // What the frame itself brings is linked where the frame is.
        board_files.clear();
        links.clear();
        notes_to_open.clear();
    }

    gui::Vec2 card_size(fs::path const& file) const
    {
        if (wendle_core::vault::is_note(file))
            return { 400.0f, 400.0f };
        std::string const text = wendle_fs::text::lossy(file);
        if (!wendle_core::markdown::is_image_path(text))
            return { 320.0f, 100.0f };
        std::optional<wendle_fs::VPath> const at = wendle_fs::VPath::from_abs(app.m_fs->root(), file);
        std::optional<std::pair<float, float>> const pixels
            = at ? wendle_ui::images::dimensions(*app.m_fs, *at) : std::nullopt;
        if (!pixels || pixels->first == 0.0f)
            return { PICTURE_WIDTH, 270.0f };
        double const high = std::round(double { PICTURE_WIDTH } * pixels->second / pixels->first);
        return { PICTURE_WIDTH, static_cast<float>(std::clamp(high, 60.0, 900.0)) };
    }

    /// The board point the first new card is centred on: under the
    /// pointer when it is over the board, else the camera's centre.
    gui::Pos2 first_card_at(wendle_editor::board::BoardView const& view) const
    {
        if (std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
            pointer && view.rect.contains(*pointer))
            return view.camera.to_board(view.rect, *pointer);
        return view.camera.centre;
    }

    void add_cards(BoardTab& to, gui::Pos2 at)
    {
        wendle_editor::board::BoardView& view = *to.view;
        fs::path const& vault = *app.m_vault_path;
        for (fs::path const& file : board_files) {
            if (!within(file, vault))
                continue;
            view.add_file(vault_relative(file, vault), at, card_size(file));
            at += gui::Vec2 { CARD_STEP, CARD_STEP };
        }
    }

    /// Links what came in this frame where it goes: into the card `to`
    /// has in writing, as cards on `to` from `at` on (none: the first card's
    /// place now), at the caret of `into`.
    void insert(BoardTab* to, bool writing, Tab* into, std::optional<gui::Pos2> at)
    {
        if (to && to->view && writing && to->view->writing) {
            std::vector<std::string> texts;
            for (fs::path const& file : board_files)
                texts.push_back(attach::embed(file, *app.m_vault_path));
            if (!texts.empty())
                to->view->write_in_card(joined(texts));
        } else if (to && to->view)
            add_cards(*to, at.value_or(first_card_at(*to->view)));
        if (into && into->editor && !links.empty() && !app.kept_to_read(into->path, now)) {
            into->editor->document.insert_block(joined(links));
            if (into == app.front_tab_mut())
                app.m_typing.focus_editor = true;
        }
        if (links.empty() && notes_to_open.empty() && board_files.empty())
            return;
        app.rescan_from(std::nullopt, std::nullopt);
        for (fs::path const& opened : notes_to_open)
            app.open_looking(opened);
    }

    void run()
    {
        survey();
        take_answer();
        take_imports();
        read_input();
        if (!blocked) {
            files.insert(files.end(), a.to_attach.begin(), a.to_attach.end());
            a.to_attach.clear();
        }
        std::optional<fs::path> drop_folder;
        if (!files.empty())
            drop_folder = std::exchange(app.m_sidebar.drop_folder, std::nullopt);
        if (blocked)
            return;
        if (failed)
            app.flash(fmt::format("Couldn't paste the image: {}", *failed), now);
        if (!start_picture && files.empty() && received.empty())
            return;
        offer_packages();
        if (!app.m_vault_path || !app.m_fs)
            return;
        if (start_picture && focused() && to_outside_note())
            refuse_outside_note();
        else if (start_picture && focused())
            start_paste(std::nullopt);
        if (board_focused || board_writing)
            board_files.insert(board_files.end(), received.begin(), received.end());
        else {
            for (fs::path const& picture : received)
                links.push_back(attach::embed(picture, *app.m_vault_path));
        }
        if (drop_folder) {
            if (!files.empty())
                into_sidebar_folder(*drop_folder);
            return;
        }
        if (!files.empty())
            import_all();
        insert(board, board_writing, note, std::nullopt);
    }
};

void WendleApp::attachments(gui::Context& ctx)
{
    auto timed = wendle_perf::span("attachments");
    Steps::AttachStep(*this, ctx).run();
}

} // namespace wendle_app::app
