// The zones' row of the answer table: the owner of a zone asks what other
// plugins put in it.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_script/question.hpp"

#include <variant>

namespace wendle_app::app {

namespace {

    answers::Reply entries(WendleApp& app, answers::Question const& question)
    {
        auto const* asked
            = question.asked ? std::get_if<wendle_script::question::ZoneEntries>(&question.asked->kind()) : nullptr;
        if (!asked)
            return wendle_script::Answer::failed("zones::entries is asked of a zone");
        return wendle_script::Answer::value(script_ui::zone_entries(app.plugins(), question.plugin, asked->zone));
    }

} // namespace

namespace answers {

    std::span<Row const> zones_rows()
    {
        static constexpr Row ROWS[] = {
            { "zones", "entries", wendle_plugin::permission::Permission::Ui, &entries },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
