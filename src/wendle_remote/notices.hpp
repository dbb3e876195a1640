#pragma once

// What a remote vault tells its user, word for word; "{}" is an item's name
// or path, or the server's detail. Every thread that queues a notice formats
// one of these, so a wording changes in one place.

#include <string_view>

namespace wendle_remote::remote::notice {

inline constexpr std::string_view READER_NOW = "You can only read this vault now.";
inline constexpr std::string_view WRITER_NOW = "You can write in this vault now.";
inline constexpr std::string_view CANT_HOLD
    = "“{}” on the server has a name this computer can't hold, so it isn't here.";
inline constexpr std::string_view MADE_BOTH = "“{}” was made here and on the server both. Yours is beside it as “{}”.";
inline constexpr std::string_view DELETED_THERE
    = "“{}” was deleted on the server while you were changing it. It's been kept.";
inline constexpr std::string_view NOT_SENT = "“{}” wasn't sent: {}";
inline constexpr std::string_view CHANGED_TOO
    = "“{}” was changed by someone else too. Theirs keeps the name, and yours is beside it as “{}”.";
inline constexpr std::string_view CHANGED_AFTER_DELETE
    = "“{}” was changed on another computer after it was deleted here, so it's been kept.";
inline constexpr std::string_view STAYS_HERE
    = "“{}” stays on this computer: remote vaults keep notes, pictures, boards and drawings for now.";
inline constexpr std::string_view RENAMED = "“{}” is now “{}”: the server had something by that name already.";
inline constexpr std::string_view NOT_TEXT
    = "“{}” isn't UTF-8 text: it's kept on this computer as it is, and not sent.";
/// Not one of the service's: when no name beside the local item is free.
inline constexpr std::string_view CANT_SET_ASIDE
    = "“{}” on the server couldn't be put beside yours at “{}”, so it isn't here yet.";

} // namespace wendle_remote::remote::notice
