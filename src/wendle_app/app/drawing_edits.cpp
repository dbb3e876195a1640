// The changes scripts make to drawings: through the open tab as one undo
// step, else read, changed and written back at once. A change that leaves
// the drawing as it was does nothing at all, so no step and no write.

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/boards_steps.hpp"
#include "wendle_app/app/drawing_changes.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace ex = wendle_core::excalidraw;

namespace {

    // Alike once written: a drawing a script read and wrote back holds the
    // keys the writer adds as kept keys of its own, which write the same.
    // Every element writes one object of the list, so lists of two lengths
    // differ, and with the rest equal only the elements that differ in
    // memory are written to be compared: a change to a few of a large
    // drawing's elements doesn't write the whole drawing twice.
    bool alike(ex::Drawing const& a, ex::Drawing const& b)
    {
        if (a == b)
            return true;
        if (a.elements.size() != b.elements.size())
            return false;
        if (a.background != b.background || a.extra != b.extra || a.app_state != b.app_state)
            return a.to_json() == b.to_json();
        std::string one;
        std::string other;
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            if (a.elements[i] == b.elements[i])
                continue;
            one.clear();
            other.clear();
            a.elements[i].append_pretty(one, 2);
            b.elements[i].append_pretty(other, 2);
            if (one != other)
                return false;
        }
        return true;
    }

    wendle_script::Answer answer(DrawingOutcome const& done)
    {
        if (!done)
            return wendle_script::Answer::failed(done.error());
        return *done ? wendle_script::Answer::value(**done) : wendle_script::Answer::done();
    }

} // namespace

wendle_script::Answer BoardsSteps::drawing_changed(
    WendleApp& app, fs::path const& path, bool create, DrawingEdit const& edit)
{
    for (DrawingTab& tab : app.m_tabs.drawings) {
        if (!tab.view || !wendle_core::vault::PathEqual {}(tab.path, path))
            continue;
        // Changed on a copy, so a failure leaves the tab as it was; the
        // tab's own saving writes it.
        ex::Drawing copy = tab.view->drawing;
        DrawingOutcome const done = edit.run(copy);
        if (done && !alike(copy, tab.view->drawing))
            tab.view->edit(std::move(copy));
        return answer(done);
    }
    ex::Drawing drawing;
    bool read = false;
    if (wendle_shared::Result<std::string> const text = app.read_in_vault(path); text) {
        wendle_perf::Span const span("drawing change: read");
        auto parsed = ex::Drawing::read(*text);
        if (!parsed)
            return wendle_script::Answer::failed(parsed.error().message());
        drawing = std::move(*parsed);
        read = true;
    } else if (!create) {
        return wendle_script::Answer::failed(
            fmt::format("there's no drawing \u201c{}\u201d", rewrite::file_stem(path)));
    }
    ex::Drawing const before = read ? drawing : ex::Drawing {};
    DrawingOutcome const done = edit.run(drawing);
    if (!done || (read && alike(drawing, before)))
        return answer(done);
    bool const existed = app.taken_in_vault(path);
    if (path.has_parent_path())
        (void)app.make_dirs_in_vault(path.parent_path());
    {
        // The write waits for the background writer on the UI thread.
        wendle_perf::Span const span("drawing change: write");
        if (auto written = app.write_in_vault(path, drawing.to_json()); !written)
            return wendle_script::Answer::failed(written.error().message());
    }
    app.m_images.forget(path);
    app.trace("forget_picture " + path.filename().string());
    if (!existed)
        app.rescan_from(std::nullopt, std::nullopt);
    return answer(done);
}

/// A script's change to the drawing at `path`: through its open tab as one
/// undo step, else read, changed and written back.
wendle_script::Answer WendleApp::change_drawing(fs::path const& path, wendle_script::DrawingChange const& change)
{
    auto ready = ready_drawing_change(change);
    if (!ready)
        return wendle_script::Answer::failed(std::move(ready.error()));
    // Read once, so every element an update touches has the same time.
    std::uint64_t const now_ms = m_clocks.unix_ms ? m_clocks.unix_ms() : [] {
        auto const since = std::chrono::system_clock::now().time_since_epoch();
        auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        return ms < 0 ? std::uint64_t { 0 } : static_cast<std::uint64_t>(ms);
    }();
    return BoardsSteps::drawing_changed(*this, path, false,
        DrawingEdit { [&](ex::Drawing& drawing) { return apply_drawing_change(drawing, *ready, now_ms); } });
}

/// The caller's change to the drawing at `path`; a drawing that can't be
/// read starts empty, so writing makes a missing file.
wendle_script::Answer WendleApp::edit_drawing(fs::path const& path, DrawingEdit const& edit)
{
    return BoardsSteps::drawing_changed(*this, path, true, edit);
}

} // namespace wendle_app::app
