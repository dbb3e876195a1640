#pragma once

#include "crdt/version.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crdt {

/// Which side of its character a cursor stands on.
enum class Side : uint8_t {
    Left = 0,
    Middle = 1,
    Right = 2,
};

/// The container type byte of cursor bytes. Its numbers differ from
/// `ContainerKind`'s; bytes 5 and above are kinds this program doesn't know,
/// kept as read.
enum class CursorType : uint8_t {
    Text = 0,
    Map = 1,
    List = 2,
    MovableList = 3,
    Tree = 4,
};

constexpr bool is_known(CursorType type)
{
    return static_cast<uint8_t>(type) <= static_cast<uint8_t>(CursorType::Tree);
}

/// The container a cursor lies in: a root container by name, or another one
/// by the id that made it.
struct CursorContainer {
    bool root = true;
    std::string name;
    ID id;
    CursorType type = CursorType::Text;

    bool operator==(CursorContainer const&) const = default;
};

/// A caret tied to a character, so it follows that character through edits.
struct Cursor {
    /// The character; none for a cursor in an empty text.
    std::optional<ID> id;
    CursorContainer container { true, "text", {}, CursorType::Text };
    Side side = Side::Left;
    /// The character position where the cursor was made.
    uint64_t origin = 0;

    bool operator==(Cursor const&) const = default;
};

std::string encode_cursor(Cursor const& cursor);
/// Bytes after the cursor's last field are ignored; a side byte above 2 is
/// an error.
wendle_shared::Result<Cursor> decode_cursor(std::string_view bytes);

/// Option byte, then for a root container its name and type byte, for
/// another its id and type byte (shared with the state table's parent field).
void write_cursor_container(Writer& out, CursorContainer const& container);
wendle_shared::Result<CursorContainer> read_cursor_container(Reader& in);

} // namespace crdt
