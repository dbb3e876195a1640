/*
 * Turns carets into bytes and back. Both directions go through the same fields in the same order,
 * first the optional character id, then container, side and origin, so a change to one needs the
 * matching change to the other. Reading stops at the first error through WENDLE_TRY.
 */
#include "crdt/cursor.hpp"

namespace crdt {

using wendle_shared::Result;

void write_cursor_container(Writer& out, CursorContainer const& container)
{
    if (container.root) {
        out.byte(0);
        out.text(container.name);
    } else {
        out.byte(1);
        write_id(out, container.id);
    }
    out.byte(static_cast<uint8_t>(container.type));
}

Result<CursorContainer> read_cursor_container(Reader& in)
{
    CursorContainer container;
    uint8_t const form = WENDLE_TRY(in.byte());
    if (form == 0) {
        container.root = true;
        container.name = std::string(WENDLE_TRY(in.text()));
    } else if (form == 1) {
        container.root = false;
        container.id = WENDLE_TRY(read_id(in));
    } else {
        return damaged("a container is marked " + std::to_string(form) + ", not 0 or 1");
    }
    // The byte is taken without a range check, so the type may be none of the named ones; is_known
    // tells them apart.
    container.type = static_cast<CursorType>(WENDLE_TRY(in.byte()));
    return container;
}

std::string encode_cursor(Cursor const& cursor)
{
    Writer out;
    out.byte(cursor.id ? 1 : 0);
    if (cursor.id)
        write_id(out, *cursor.id);
    write_cursor_container(out, cursor.container);
    out.byte(static_cast<uint8_t>(cursor.side));
    out.varint(cursor.origin);
    return out.take();
}

Result<Cursor> decode_cursor(std::string_view bytes)
{
    Reader in(bytes);
    Cursor cursor;
    if (WENDLE_TRY(in.option()))
        cursor.id = WENDLE_TRY(read_id(in));
    cursor.container = WENDLE_TRY(read_cursor_container(in));
    uint8_t const side = WENDLE_TRY(in.byte());
    // Checked before the cast, so `side` ends up as one of the three named values: a byte of 3
    // fails here.
    if (side > static_cast<uint8_t>(Side::Right))
        return damaged("a cursor's side is " + std::to_string(side));
    cursor.side = static_cast<Side>(side);
    cursor.origin = WENDLE_TRY(in.varint());
    return cursor;
}

} // namespace crdt
