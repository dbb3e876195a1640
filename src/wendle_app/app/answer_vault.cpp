// The vault's row of the answer table: whether the open vault keeps its
// files as plain files in a folder on disk.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_app::app {

namespace {

    answers::Reply is_sealed(WendleApp& app, answers::Question const& question)
    {
        // The storage outlives a closed vault: the question's vault says.
        if (!question.vault || !app.storage())
            return wendle_script::Answer::failed("there's no vault open");
        // An encrypted vault's one file, or a vault held in memory.
        return wendle_script::Answer::value(wendle_plugin::store::Value(!app.storage()->shared()));
    }

} // namespace

namespace answers {

    std::span<Row const> vault_rows()
    {
        static constexpr Row ROWS[] = {
            { "vault", "is_sealed", wendle_plugin::permission::Permission::Ui, &is_sealed },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
