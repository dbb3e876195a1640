// The insert-link command: a selected web address becomes a link's
// destination, any other selected text its label.

#include "wendle_core/document/document.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::document {

namespace {

    namespace utf8 = wendle_shared::utf8;

    bool has_white_space(std::string_view text)
    {
        for (size_t at = 0; at < text.size();) {
            auto const c = utf8::decode(text, at);
            if (utf8::is_white_space(c.code_point))
                return true;
            at += c.length;
        }
        return false;
    }

    // Exact and case-sensitive on purpose: "HTTP://" or a bare domain is
    // more likely prose the user wants as the label.
    bool is_address(std::string_view text)
    {
        return !text.empty() && !has_white_space(text)
            && (text.starts_with("http://") || text.starts_with("https://") || text.starts_with("www."));
    }

} // namespace

void Document::insert_link()
{
    committed(edit_each(EditKind::Other, [](Document const& doc, Selection const& selection) {
        std::string const text = doc.text().slice(selection.start(), selection.end());
        std::optional<SelectionEdit> made;
        if (text.find('\n') != std::string::npos)
            return made;
        std::string_view const address = utf8::trim(text);
        made.emplace();
        made->from = selection.start();
        made->to = selection.end();
        if (is_address(address)) {
            made->text = "[](" + std::string(address) + ")";
            made->caret = std::pair { size_t { 1 }, size_t { 1 } };
        } else {
            made->text = "[" + text + "]()";
            size_t const at = text.empty() ? 1 : selection.end() - selection.start() + 3;
            made->caret = std::pair { at, at };
        }
        return made;
    }));
}

} // namespace wendle_core::document
