// The pickers' rows of the answer table: a script's pick or save puts up
// the in-window picker and is answered when the user is done with it, so
// the frame goes on while the script waits on its own thread.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_script/question.hpp"
#include "wendle_shared/ascii.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wendle_app::app {

namespace {

    namespace fs = std::filesystem;
    using wendle_script::Answer;

    constexpr std::string_view BUSY = "another file dialog is open: it asks once that one is closed";
    constexpr std::string_view NO_WAY_BACK = "a file dialog can't be shown here: it is shown for scripts only";

    /// The filter a script gave, as the picker offers it: the first kind,
    /// then the rest lower-cased beside it.
    void offer(FolderAsk& ask, std::vector<std::string> const& filters)
    {
        if (filters.empty())
            return;
        ask.extension = filters.front();
        for (auto it = filters.begin() + 1; it != filters.end(); ++it)
            ask.also_extensions.push_back(wendle_shared::ascii::lower(*it));
        ask.filter = "Files";
    }

    answers::Reply pick(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = question.asked ? question.asked->get<wendle_script::question::PickFile>() : nullptr;
        if (!asked || !question.later)
            return Answer::failed(std::string(NO_WAY_BACK));
        FolderAsk ask = FolderAsk::open(
            asked->title, std::nullopt, asked->folder ? FolderAsk::Mode::Folder : FolderAsk::Mode::File);
        if (!asked->folder)
            offer(ask, asked->filters);
        ask.purpose = FolderAsk::For::PluginScript;
        ask.plugin = question.plugin;
        ask.type_first = true;
        ask.go_to(ask.folder);
        ask.then = [later = question.later](std::optional<fs::path> picked) {
            if (!picked)
                later(Answer::done());
            else
                later(Answer::value(wendle_fs::text::lossy(picked->native())));
        };
        if (!SettingsActionsSteps::put_up_picker(app, std::move(ask)))
            return Answer::failed(std::string(BUSY));
        return std::nullopt;
    }

    answers::Reply save(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = question.asked ? question.asked->get<wendle_script::question::SaveFile>() : nullptr;
        if (!asked || !question.later)
            return Answer::failed(std::string(NO_WAY_BACK));
        FolderAsk ask = FolderAsk::open(asked->title, std::nullopt, FolderAsk::Mode::Save);
        offer(ask, asked->filters);
        ask.name = asked->name;
        ask.purpose = FolderAsk::For::PluginScript;
        ask.plugin = question.plugin;
        ask.type_first = true;
        ask.go_to(ask.folder);
        ask.then = [later = question.later, contents = asked->contents](std::optional<fs::path> chosen) {
            if (!chosen) {
                later(Answer::done());
                return;
            }
            // Written whole beside the file and moved over it: a failed
            // save leaves what was there.
            if (auto written = wendle_fs::atomic::replace(*chosen, contents); !written) {
                later(Answer::failed(fmt::format(
                    "couldn't save {}: {}", wendle_fs::text::lossy(chosen->native()), written.error().message())));
                return;
            }
            later(Answer::value(wendle_fs::text::lossy(chosen->filename().native())));
        };
        if (!SettingsActionsSteps::put_up_picker(app, std::move(ask)))
            return Answer::failed(std::string(BUSY));
        return std::nullopt;
    }

} // namespace

namespace answers {

    std::span<Row const> files_rows()
    {
        static constexpr Row ROWS[] = {
            { "files", "pick", wendle_plugin::permission::Permission::FilesPick, &pick },
            { "files", "save", wendle_plugin::permission::Permission::FilesSave, &save },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
