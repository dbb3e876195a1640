/*
 * Turns a note's path and text into a Doc, deriving the name first because a newly built sieve
 * covers it too.
 */
#include "wendle_core/search/doc.hpp"

#include "wendle_core/vault/names.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::search {

std::string note_name(std::filesystem::path const& path)
{
    auto name = vault::plain_name(path);
    if (!name)
        return {};
    auto text = wendle_fs::text::lossy(vault::stem_of(*name));
    // Filter::passes looks for ASCII-lowered text in the name with a case-sensitive find, so a
    // capital left here would be missed.
    for (char& c : text)
        c = wendle_shared::ascii::lower(c);
    return text;
}

Doc Doc::sieved(std::filesystem::path const& path, std::string text, std::optional<wendle_fs::atomic::Stamp> stamp,
    std::optional<Sieve> sieve)
{
    if (text.starts_with(wendle_shared::utf8::BYTE_ORDER_MARK))
        text.erase(0, wendle_shared::utf8::BYTE_ORDER_MARK.size());
    Doc doc { stamp, std::move(text), note_name(path), {} };
    // Reads doc.text, as the parameter has been moved from; a given sieve is not checked against
    // the text.
    doc.sieve = sieve ? std::move(*sieve) : Sieve::of(doc.text, doc.name);
    return doc;
}

} // namespace wendle_core::search
