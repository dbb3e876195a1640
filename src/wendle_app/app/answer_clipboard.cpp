// The clipboard's rows of the answer table: a script's paste is read by the
// window's thread in its next frame, waited for on a thread of its own, and
// answered from there, so no frame waits on the system's clipboard.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/answer_clipboard_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_script/question.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace wendle_app::app {

namespace {

    /// As long as the script waits for any question.
    constexpr std::chrono::seconds CLIPBOARD_WAIT { 5 };

    answers::Reply paste(WendleApp& app, answers::Question const& question)
    {
        // Asked without a way back (by name, from a test): said plainly
        // rather than answered by a read that would hold the frame.
        if (!question.later)
            return wendle_script::Answer::failed("the clipboard can't be read: it is read for scripts only");
        std::function<void(wendle_script::Answer)> const later = question.later;
        // Written to the process's log, not the plugin's record: the answer
        // comes on another thread, which may not touch the application.
        bool const started
            = AnswerClipboardSteps::read_clipboard_aside(app, [later, plugin = question.plugin](ClipboardText read) {
                  logging::plugin(plugin, static_cast<std::int64_t>(logging::Level::Info), "Read the clipboard");
                  later(clipboard_answer(read));
              });
        if (!started)
            return wendle_script::Answer::failed("the clipboard can't be read: no thread could start to read it");
        return std::nullopt;
    }

} // namespace

namespace answers {

    std::span<Row const> clipboard_rows()
    {
        static constexpr Row ROWS[] = {
            { "clipboard", "paste", wendle_plugin::permission::Permission::ClipboardRead, &paste },
        };
        return ROWS;
    }

} // namespace answers

bool AnswerClipboardSteps::read_clipboard_aside(WendleApp const& app, std::function<void(ClipboardText)> then)
{
    // The reader holds the desk alone, not the application, which may be
    // gone when the answer comes.
    return app.spawn([desk = app.m_clipboard_desk, then = std::move(then)] {
        then(desk->ask(std::chrono::steady_clock::now() + CLIPBOARD_WAIT));
    });
}

} // namespace wendle_app::app
