#pragma once

// Templates: notes whose "{{name:format}}" fields and "<% tp.a.b(args) %>"
// calls are replaced when a note is made from them or they are inserted at
// the caret. Parsing never fails and never loses text: whatever is not a
// well-formed tag stays literal.

#include "wendle_core/daily.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_core::templates {

/// One argument of a call.
struct Arg {
    using List = std::vector<Arg>;
    std::variant<std::string, double, bool, List> value;

    /// The text form: a text as is; a whole number below 10^15 in magnitude
    /// without a fraction (3, -12), any other number as its shortest decimal
    /// without an exponent (1.5, 0.1); "true" or "false"; a list's elements
    /// joined with ", ".
    std::string text() const;
    /// A list's elements in text form, or the one text form of anything else.
    std::vector<std::string> texts() const;

    bool is_text() const { return std::holds_alternative<std::string>(value); }
    friend bool operator==(Arg const&, Arg const&) = default;
};

/// A "<%" tag's call: `tp` and the dotted names after it, with an argument
/// list when it was written with parentheses.
struct Call {
    /// At least one identifier; the first is "tp".
    std::vector<std::string> path;
    std::optional<std::vector<Arg>> args;

    friend bool operator==(Call const&, Call const&) = default;
};

struct Literal {
    /// Never empty; consecutive literal text is one part.
    std::string text;
    friend bool operator==(Literal const&, Literal const&) = default;
};

struct Field {
    std::string name;
    /// Absent without a colon; present, possibly empty, with one.
    std::optional<std::string> format;
    /// The whole tag from "{{" to "}}" as written.
    std::string raw;
    friend bool operator==(Field const&, Field const&) = default;
};

struct CallTag {
    Call call;
    /// The whole tag from "<%" to "%>" as written, whitespace marks included.
    std::string raw;
    friend bool operator==(CallTag const&, CallTag const&) = default;
};

using Part = std::variant<Literal, Field, CallTag>;

/// A question a template asks before it is filled: a free-text prompt...
struct Prompt {
    std::string text;
    std::string default_text;
    friend bool operator==(Prompt const&, Prompt const&) = default;
};

/// ...or a choice among shown texts, each inserting the value at its place.
struct Suggester {
    std::string placeholder;
    std::vector<std::string> displays;
    std::vector<std::string> values;
    friend bool operator==(Suggester const&, Suggester const&) = default;
};

struct Ask {
    std::variant<Prompt, Suggester> form;

    /// A prompt's default text, or a suggester's first value (empty when it
    /// has none).
    std::string default_answer() const;
    friend bool operator==(Ask const&, Ask const&) = default;
};

/// A call that a plugin's script answers: tp.<plugin>.<function>(args).
struct PluginCall {
    std::string plugin;
    std::string function;
    /// Empty when the call had no parentheses.
    std::vector<Arg> args;
    friend bool operator==(PluginCall const&, PluginCall const&) = default;
};

/// Roles of a call: filled by filling itself, the caret mark, a question to
/// the user, a plugin's call, or none of these (left as written).
struct BuiltIn {
    friend bool operator==(BuiltIn const&, BuiltIn const&) = default;
};
struct Cursor {
    friend bool operator==(Cursor const&, Cursor const&) = default;
};
struct Other {
    friend bool operator==(Other const&, Other const&) = default;
};
using Role = std::variant<BuiltIn, Cursor, Ask, PluginCall, Other>;

/// What a template is filled with besides its answers.
struct Context {
    /// The note's file name without its extension.
    std::string title;
    /// The note's folder, parts joined by "/".
    std::string folder;
    std::string path;
    std::string selection;
    std::string clipboard;
    /// The day of the run, normally `wendle_core::daily::today()`.
    daily::Date date;
};

struct Answers {
    /// One per `Template::asks`, in order; missing ones take the default.
    std::vector<std::string> answers;
    /// One per `Template::plugin_calls`, in order; none where the plugin gave
    /// nothing or failed.
    std::vector<std::optional<std::string>> plugins;
};

struct Filled {
    std::string text;
    /// Characters (not bytes) of `text` before the first caret mark; none
    /// without a caret mark.
    std::optional<size_t> cursor;
    friend bool operator==(Filled const&, Filled const&) = default;
};

struct Template {
    std::vector<Part> parts;

    /// The calls, in template order.
    std::vector<Call> calls() const;
    /// The questions of the question calls, in template order.
    std::vector<Ask> asks() const;
    /// The plugin calls, in template order.
    std::vector<PluginCall> plugin_calls() const;

    /// The template's text with every field and call replaced by its value,
    /// at the current time of day. Never fails: a value that cannot be made
    /// is written as its tag, as written.
    Filled fill(Context const& context, Answers const& answers) const;
    /// `fill` with the clock reading `now` (seconds since 1970).
    Filled fill(Context const& context, Answers const& answers, int64_t now) const;

    friend bool operator==(Template const&, Template const&) = default;
};

/// Splits a template's text into literal text, fields and calls.
Template parse(std::string_view text);

/// A forward-only cursor over the text of one call.
class Reader {
public:
    /// Lists nested deeper than this fail, so that a hostile template cannot
    /// exhaust the stack; the call then stays literal text.
    static constexpr int MAX_DEPTH = 64;

    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    /// The identifier here (letters, digits and "_", not starting with a
    /// digit). Moves past the whole run of such characters even when it is
    /// no identifier.
    std::optional<std::string> ident();

    /// The arguments up to `close` (")" or "]"), read from just after the
    /// opening bracket; on success the position is just after `close`.
    std::optional<std::vector<Arg>> list(char close);

    /// Skips spaces, tabs, line feeds, form feeds and carriage returns.
    void skip_space();
    /// Skips `c` when it is next.
    bool skip(char c);
    bool at_end() const { return m_at >= m_text.size(); }
    size_t position() const { return m_at; }

private:
    std::optional<Arg> argument(int depth);
    std::optional<std::vector<Arg>> list(char close, int depth);
    std::optional<std::string> quoted();
    std::optional<double> number();

    std::string_view m_text;
    size_t m_at = 0;
};

/// The role of a call, by its dotted path.
Role role(Call const& call);

} // namespace wendle_core::templates
