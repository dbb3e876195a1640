#include "wendle_editor/board/export.hpp"

namespace wendle_editor::board::export_ {

std::optional<std::string> embedded(wendle_fs::Fs const&, std::string_view)
{
    return std::nullopt;
}

} // namespace wendle_editor::board::export_
