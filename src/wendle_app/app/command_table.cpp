// Puts the areas' rows into the one table, a place per command.

#include "wendle_app/app/command_table.hpp"

#include <array>

namespace wendle_app::app::commands {

using wendle_ui::keymap::Command;
using wendle_ui::keymap::COMMAND_COUNT;

namespace {

    /// The commands whose work comes with later work; their rows have no
    /// handler yet. None now.
    constexpr std::array<Command, 0> LATER {};

    std::array<Handler, COMMAND_COUNT> const& table()
    {
        static std::array<Handler, COMMAND_COUNT> const TABLE = [] {
            std::array<Handler, COMMAND_COUNT> handlers {};
            for (std::span<Row const> rows : { app_rows(), note_rows(), layout_rows(), editing_rows() }) {
                for (Row const& row : rows)
                    handlers[static_cast<std::size_t>(row.command)] = row.handler;
            }
            return handlers;
        }();
        return TABLE;
    }

} // namespace

Handler handler(Command command)
{
    return table()[static_cast<std::size_t>(command)];
}

std::span<Command const> later()
{
    return LATER;
}

} // namespace wendle_app::app::commands
