// The plugin language names and lexicons the highlighter keeps.

#include "wendle_editor/highlight/highlighter.hpp"

#include <set>

namespace wendle_editor::highlight {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    // Folds case as `language_word` does, so that `lang` finds the names stored through it.
    std::string ascii_lower(std::string_view text)
    {
        std::string out(text);
        for (char& byte : out) {
            if (byte >= 'A' && byte <= 'Z')
                byte = static_cast<char>(byte - 'A' + 'a');
        }
        return out;
    }

    std::string in_quotes(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

} // namespace

std::optional<Lang> Highlighter::lang(std::string_view info) const
{
    std::string word = language_word(info);
    if (word.empty())
        return std::nullopt;
    // `add_names` refuses built-in names, so this order hides no plugin's entry.
    if (auto built_in = Lang::named(word))
        return built_in;
    if (auto found = m_plugged.names.find(word); found != m_plugged.names.end())
        return found->second.lang;
    return std::nullopt;
}

Result<void> Highlighter::add_names(std::string const& owner, std::vector<std::string> const& names, Lang lang)
{
    if (names.empty())
        return fail(ErrorKind::InvalidInput, "a language needs a name");
    std::vector<std::string> lowered;
    lowered.reserve(names.size());
    for (std::string const& name : names)
        lowered.push_back(ascii_lower(name));
    // A pass of its own, so that a refusal at the last name has not stored the earlier ones. An
    // owner may give its own name again, which then moves to the new language.
    for (std::string const& name : lowered) {
        if (Lang::named(name))
            return fail(ErrorKind::InvalidInput, in_quotes(name) + " is one of wendle's own languages");
        auto held = m_plugged.names.find(name);
        if (held != m_plugged.names.end() && held->second.owner != owner)
            return fail(ErrorKind::AlreadyExists, in_quotes(name) + " is " + held->second.owner + "'s");
    }
    // Names that differ only in ASCII case, such as "Foo" and "foo", end as one entry.
    for (std::string& name : lowered)
        m_plugged.names.insert_or_assign(std::move(name), NameEntry { lang, owner });
    ++m_revision;
    return {};
}

Result<Lang> Highlighter::register_lexicon(std::string const& owner, Lexicon lexicon)
{
    Lang lang = Lang::plugin(++m_plugged.next_id);
    // The names go first, so a refusal returns before any lexer is stored. `lexicon` is moved from
    // only afterwards, because its names are still read here.
    auto added = add_names(owner, lexicon.names, lang);
    if (!added)
        return fail(added.error());
    m_plugged.lexers.insert_or_assign(lang.id, std::make_shared<Lexer const>(std::move(lexicon)));
    return lang;
}

Result<void> Highlighter::alias(
    std::string const& owner, std::vector<std::string> const& names, std::string_view target)
{
    // Only a built-in language can be the target. The entries then hold that built-in `Lang`
    // itself, so texts under the new names need no lexer.
    auto built_in = Lang::named(ascii_lower(target));
    if (!built_in)
        return fail(ErrorKind::NotFound, "wendle has no language called " + in_quotes(target));
    return add_names(owner, names, *built_in);
}

Result<void> Highlighter::add_language(std::string const& owner, wendle_plugin::looks::LanguageSpec const& spec)
{
    // `like` decides alone: when it is set, word lists in the same entry are not used.
    if (spec.like)
        return alias(owner, spec.names, *spec.like);
    auto registered = register_lexicon(owner, Lexicon::from_spec(spec));
    if (!registered)
        return fail(registered.error());
    return {};
}

void Highlighter::unregister_where(std::function<bool(std::string_view name, NameEntry const& entry)> const& test)
{
    size_t before = m_plugged.names.size();
    std::erase_if(m_plugged.names, [&](auto const& item) { return test(item.first, item.second); });
    // Several names can share one lexer, which must stay until the last of them is gone. Lexers
    // whose names have since moved to another language are dropped in this sweep too.
    std::set<uint32_t> named;
    for (auto const& [name, entry] : m_plugged.names) {
        if (entry.lang.is_plugin())
            named.insert(entry.lang.id);
    }
    std::erase_if(m_plugged.lexers, [&](auto const& item) { return !named.contains(item.first); });
    // Names are only removed here, so an equal count means that nothing changed.
    if (m_plugged.names.size() != before)
        ++m_revision;
}

} // namespace wendle_editor::highlight
