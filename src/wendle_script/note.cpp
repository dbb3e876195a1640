/*
 * Gives scripts a Note type that holds a path and a text, and works out its title, headings,
 * links, tasks, tags, properties and word count. A script call enters through the method template,
 * which checks the arguments, borrows the note and passes plain views to one small function. That
 * function calls a text helper and turns its result, often JSON, into a script value. Nothing is
 * cached, so each call reads the text again. The text helpers know nothing of the script engine
 * and work on any string.
 */
#include "wendle_script/note.hpp"

#include "rune/identity.hpp"
#include "rune/memory.hpp"
#include "rune/native.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_script/formats/front_matter.hpp"
#include "wendle_script/values.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace wendle_script::note {

using Json = wendle_core::json::Value;

namespace {

    bool write_note_name(rune::TextSink& sink)
    {
        return sink.write("::wendle::Note");
    }

    // Has room for bytes below 0x80 only, so space_at and words test for that before they index
    // it.
    constexpr std::array<bool, 128> ASCII_SPACE = [] {
        std::array<bool, 128> out {};
        for (char c : { '\t', '\n', '\v', '\f', '\r', ' ' })
            out[static_cast<unsigned char>(c)] = true;
        return out;
    }();

    // The length of the white space character that starts at `at`, or 0.
    std::size_t space_at(std::string_view text, std::size_t at)
    {
        // Gives 0 past the end. No white space character here contains that byte, so a character
        // cut off by the end of the text, or a start at the end itself, gives length 0.
        auto const byte = [&](std::size_t k) -> unsigned char {
            return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
        };
        unsigned char const c = byte(0);
        if (c < 0x80)
            return ASCII_SPACE[c] ? 1 : 0;
        switch (c) {
        case 0xC2: // U+0085, U+00A0
            return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
        case 0xE1: // U+1680
            return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
        case 0xE2: {
            unsigned char const last = byte(2);
            if (byte(1) == 0x80) // U+2000 to U+200A, U+2028, U+2029, U+202F
                return (last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF ? 3 : 0;
            return byte(1) == 0x81 && last == 0x9F ? 3 : 0; // U+205F
        }
        case 0xE3: // U+3000
            return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
        default:
            return 0;
        }
    }

    // The length of the white space character that ends at `end`, or 0.
    // None of these lead bytes is a continuation byte, so a match can't
    // start inside another character.
    std::size_t space_before(std::string_view text, std::size_t end)
    {
        // Cut at `end`, so a match can't reach past it. For U+3000, the bytes E3 80 80, lengths 1
        // and 2 begin on an 80 and fail, and length 3 matches.
        std::string_view const head = text.substr(0, end);
        for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
            if (space_at(head, end - length) == length)
                return length;
        }
        return 0;
    }

    std::string_view trim_start(std::string_view text)
    {
        // The loop stops by itself at the end of the text, where space_at gives 0, so `at` stays
        // within range for substr.
        std::size_t at = 0;
        while (std::size_t const length = space_at(text, at))
            at += length;
        return text.substr(at);
    }

    std::string_view trim_hashes(std::string_view text, bool at_start)
    {
        // The empty test comes first, as front and back need a character; a text of nothing but
        // "#" ends up empty.
        while (!text.empty() && (at_start ? text.front() : text.back()) == '#') {
            if (at_start)
                text.remove_prefix(1);
            else
                text.remove_suffix(1);
        }
        return text;
    }

    // Empty, math on with single dollars, as the tags of notes are read.
    wendle_core::markdown::syntax::SyntaxRegistry const& registry()
    {
        // Built on first use and then shared, so title, headings and links parse by the same
        // rules.
        static wendle_core::markdown::syntax::SyntaxRegistry const plain;
        return plain;
    }

    Json front_matter_of(std::string_view text)
    {
        // The front matter failing to read is no failure of the note's.
        auto read = formats::properties(text);
        // With an empty object the callers simply find no key: `property` gives `None`, and title
        // goes on to the first heading.
        return read ? std::move(*read) : Json::object();
    }

    // Script values of what the functions work out.

    using Made = rune::Result<rune::Value, rune::VmError>;

    // Views into the borrowed note's strings, good while method holds the borrow. A function must
    // not keep them in what it returns.
    struct Held {
        std::string_view path;
        std::string_view text;
    };

    Made scripted(Json const& json)
    {
        // Taken before the conversion, because the failure below is built with the count from
        // before it.
        std::uint64_t const refusals = rune::memory::refusals();
        auto value = values::from_json_at(json, 0);
        // The script error a failed conversion ends the call with, as every
        // script-interface function's failure text does.
        if (!value)
            return rune::fail(rune::err::failed(value.error(), refusals));
        return std::move(*value);
    }

    Made path_of(Held const& note, std::span<rune::Value>)
    {
        return rune::Value::string(note.path);
    }

    Made text_of(Held const& note, std::span<rune::Value>)
    {
        return rune::Value::string(note.text);
    }

    Made body_of(Held const& note, std::span<rune::Value>)
    {
        return rune::Value::string(formats::split_front_matter(note.text).body);
    }

    Made properties_of(Held const& note, std::span<rune::Value>)
    {
        return scripted(front_matter_of(note.text));
    }

    Made property_of(Held const& note, std::span<rune::Value> args)
    {
        // The window starts with the note itself, so the key is argument 1 both here and in the
        // error.
        auto key = args[1].string_view();
        if (!key)
            return rune::fail(rune::err::bad_argument(1, std::move(key).error()));
        Json const properties = front_matter_of(note.text);
        auto const found = properties.find(std::string(**key));
        // A missing key is `None`, while a key that is there gives its converted value in `Some`,
        // so a script can tell the two apart.
        if (found == properties.end())
            return rune::Value::none();
        auto value = scripted(*found);
        if (!value)
            return value;
        return rune::Value::some(std::move(*value));
    }

    Made title_of(Held const& note, std::span<rune::Value>)
    {
        return rune::Value::string(title(note.path, note.text));
    }

    Made tags_of(Held const& note, std::span<rune::Value>)
    {
        Json out = Json::array();
        for (std::string& tag : wendle_core::markdown::note_tags(note.text))
            out.push_back(std::move(tag));
        return scripted(out);
    }

    Made headings_of(Held const& note, std::span<rune::Value>)
    {
        return scripted(headings(note.text));
    }

    Made links_of(Held const& note, std::span<rune::Value>)
    {
        return scripted(links(note.text));
    }

    Made tasks_of(Held const& note, std::span<rune::Value>)
    {
        return scripted(tasks(note.text));
    }

    Made words_of(Held const& note, std::span<rune::Value>)
    {
        // Counts the body alone, so words in the front matter don't add to the number.
        return rune::Value::unsigned_integer(words(formats::split_front_matter(note.text).body));
    }

    using Body = Made (*)(Held const&, std::span<rune::Value>);

    // An instance function: the note borrowed for reading while `F` works.
    template<Body F, std::size_t Args>
    rune::Status method(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        // The count includes the note: `title` takes 1 and `property` with its key takes 2.
        if (argc != Args)
            return rune::fail(rune::err::argument_count(argc, Args));
        auto args = cx.window(first, Args);
        if (!args)
            return rune::fail(std::move(args).error());
        // Declared outside the block so that the result outlasts the borrow, which ends with the
        // block.
        rune::Value made;
        {
            // Any failure to borrow, such as a first value of another type, is reported as a bad
            // argument 0.
            auto note = (*args)[0].borrow_ref<Note>(Note::type());
            if (!note)
                return rune::fail(rune::err::bad_argument(0, std::move(note).error()));
            auto path = (**note).path.string_view();
            if (!path)
                return rune::fail(std::move(path).error());
            auto text = (**note).text.string_view();
            if (!text)
                return rune::fail(std::move(text).error());
            // The views and the window stay valid during this call because `note` is still in
            // scope.
            auto result = F(Held { **path, **text }, *args);
            if (!result)
                return rune::fail(std::move(result).error());
            made = std::move(*result);
        }
        // The note may sit in the output's slot: it is released first.
        return out.put(cx, std::move(made));
    }

    struct Function {
        std::string_view name;
        rune::NativeFn fn;
        rune::ArgNames args;
        rune::DocLines docs;
    };

} // namespace

rune::TypeDesc const& Note::type()
{
    // One description for the whole process. Registration, the borrow in method and make all go
    // through it, so they agree on the type.
    static rune::TypeDesc const desc { rune::type_hash(rune::ItemPath { "wendle", "Note" }),
        rune::ItemPath { "wendle", "Note" }, &write_note_name };
    return desc;
}

rune::Result<void, rune::ContextError> Note::declare(rune::Module& module)
{
    // Scripts see these two as fields, beside the functions of the same names below.
    static constexpr std::array<std::string_view, 2> FIELDS { "path", "text" };
    if (auto r = module.struct_fields(type(), FIELDS); !r)
        return r;
    // The number given to method is what calls are checked against, so it has to match the count
    // of argument names in the same row.
    Function const functions[] = {
        { "path", &method<path_of, 1>, { "self" }, { " Its path in the vault, like `Projects/Launch plan.md`." } },
        { "text", &method<text_of, 1>, { "self" }, { " All its text, front matter and all." } },
        { "body", &method<body_of, 1>, { "self" }, { " Its text after its front matter." } },
        { "properties", &method<properties_of, 1>, { "self" },
            { " Its front matter read as YAML: an object, empty when it has none." } },
        { "property", &method<property_of, 2>, { "self", "key" }, { " One of its properties, or `None`." } },
        { "title", &method<title_of, 1>, { "self" },
            { " Its title: its `title` property, or its first heading, or its file's name." } },
        { "tags", &method<tags_of, 1>, { "self" },
            { " Its tags, from its front matter and its text, as wendle finds them." } },
        { "headings", &method<headings_of, 1>, { "self" },
            { " Its headings: `#{ level, text, line }`, lines counted from 1." } },
        { "links", &method<links_of, 1>, { "self" },
            { " Its links: `#{ to, kind, line }`, `kind` being `note` (a wiki link,",
                " or a link to a note) or `url`." } },
        { "tasks", &method<tasks_of, 1>, { "self" },
            { " Its tasks: `#{ text, done, line }`, for every `- [ ]` and `- [x]` line." } },
        { "words", &method<words_of, 1>, { "self" }, { " How many words its body has." } },
    };
    for (Function const& function : functions) {
        // The first refused function ends the declaration, and its error goes to the caller.
        if (auto r = module.instance_function(type(), function.name, function.fn, function.args, function.docs); !r)
            return r;
    }
    return {};
}

rune::Result<rune::Value, std::string> make(std::string_view path, std::string_view text)
{
    auto made_path = rune::Value::string(path);
    if (!made_path)
        return rune::fail(made_path.error().describe());
    auto made_text = rune::Value::string(text);
    if (!made_text)
        return rune::fail(made_text.error().describe());
    // There is no running script call to take a context from here, so one is made just to create
    // the value.
    rune::NativeCall const cx({});
    auto value = cx.make_native(Note::type(), Note { std::move(*made_path), std::move(*made_text) });
    if (!value)
        return rune::fail(value.error().describe());
    return std::move(*value);
}

rune::Result<void, rune::ContextError> install(rune::Module& root)
{
    return root.declare_type(Note::type(), Note::declare);
}

std::vector<std::string_view> raw_lines(std::string_view text)
{
    std::vector<std::string_view> out;
    // The lines are views, so the text must outlive them. "a\r\nb\r" gives "a" and "b\r", as a
    // "\r" goes only when a newline follows it. A newline at the end adds no empty line: "a\n" is
    // one line and "" is none.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t const newline = text.find('\n', at);
        std::size_t const end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(at, end - at);
        if (newline != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        out.push_back(line);
        at = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    return out;
}

std::string_view trim(std::string_view text)
{
    text = trim_start(text);
    // Stops on an empty text too, where space_before has no length to try and gives 0.
    while (std::size_t const length = space_before(text, text.size()))
        text.remove_suffix(length);
    return text;
}

// Unlike the parser's heading text, a "#" closing the last word goes too:
// the rule scripts were promised, kept as it is.
std::string heading_text(std::string_view line)
{
    // "  ## Plan ##" first becomes "Plan ##", then "Plan". By the same steps "# C#" gives "C" and
    // "###" gives an empty text.
    std::string_view text = trim(trim_hashes(trim_start(line), true));
    return std::string(trim(trim_hashes(text, false)));
}

std::string title(std::string_view path, std::string_view text)
{
    Json const properties = front_matter_of(text);
    // A title that isn't a string, such as a number, is passed over like a missing one, and so is
    // one of white space alone.
    if (auto const found = properties.find("title"); found != properties.end() && found->is_string()) {
        std::string_view const named = trim(found->get_ref<std::string const&>());
        if (!named.empty())
            return std::string(named);
    }
    auto const lines = wendle_core::markdown::parse::parse_with(text, registry());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != wendle_core::markdown::LineKind::Heading)
            continue;
        // The parser ends lines at a lone "\r" too, so it may count more.
        std::vector<std::string_view> const raw = raw_lines(text);
        // The parser says which line is a heading, but the text comes from the raw line at the
        // same index, so that heading_text's rule applies. An index past the raw lines gives an
        // empty heading.
        std::string heading = i < raw.size() ? heading_text(raw[i]) : std::string();
        if (!heading.empty())
            return heading;
        // The first heading decides: when its text is empty, later ones aren't tried and the
        // file's name is used.
        break;
    }
    std::size_t const slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "Projects/Launch plan.md" gives "Launch plan". The ending is compared by exact case, so
    // "Plan.MD" keeps it.
    if (name.size() >= 3 && name.ends_with(".md"))
        name.remove_suffix(3);
    return std::string(name);
}

Json headings(std::string_view text)
{
    auto const lines = wendle_core::markdown::parse::parse_with(text, registry());
    std::vector<std::string_view> const raw = raw_lines(text);
    Json out = Json::array();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != wendle_core::markdown::LineKind::Heading)
            continue;
        Json entry = Json::object();
        entry["level"] = static_cast<std::uint64_t>(lines[i].level);
        // Same fallback as in title, but the entry stays in the list with an empty text, since its
        // level and line are still known.
        entry["text"] = i < raw.size() ? heading_text(raw[i]) : std::string();
        entry["line"] = static_cast<std::uint64_t>(i + 1);
        out.push_back(std::move(entry));
    }
    return out;
}

Json links(std::string_view text)
{
    auto const lines = wendle_core::markdown::parse::parse_with(text, registry());
    Json out = Json::array();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // One entry for each link in the order of the lines, so a target linked twice is listed
        // twice.
        for (wendle_core::markdown::LinkSpan const& link : lines[i].links) {
            Json entry = Json::object();
            entry["to"] = link.target.text;
            // Every target kind other than Note is reported as "url".
            entry["kind"] = link.target.kind == wendle_core::markdown::Target::Kind::Note ? "note" : "url";
            entry["line"] = static_cast<std::uint64_t>(i + 1);
            out.push_back(std::move(entry));
        }
    }
    return out;
}

Json tasks(std::string_view text)
{
    // Works on raw lines without the parser, so a line of the right shape counts whatever block it
    // stands in. The front matter's lines are counted in the line numbers.
    std::vector<std::string_view> const raw = raw_lines(text);
    Json out = Json::array();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string_view const line = trim_start(raw[i]);
        // "*" and "+" mark a task as well as "-". The empty test has to come before front.
        if (line.empty() || (line.front() != '-' && line.front() != '*' && line.front() != '+'))
            continue;
        // Exactly one space, no tab, between the marker and the box.
        std::string_view const after = line.substr(1);
        // Five characters are the space and the four of the box, its closing space included. "- [
        // ]" with nothing after it leaves four and is no task, while "- [ ] " is one with an empty
        // text.
        if (after.size() < 5 || after.front() != ' ')
            continue;
        // For "- [x] Buy milk" the rest is " [x] Buy milk": the box is "[x] " and the task's text
        // starts at offset 5.
        std::string_view const box = after.substr(1, 4);
        bool const done = box == "[x] " || box == "[X] ";
        if (!done && box != "[ ] ")
            continue;
        Json entry = Json::object();
        entry["text"] = std::string(trim(after.substr(5)));
        entry["done"] = done;
        entry["line"] = static_cast<std::uint64_t>(i + 1);
        out.push_back(std::move(entry));
    }
    return out;
}

std::uint64_t words(std::string_view body)
{
    // Counts the starts of runs without white space, so markup standing alone counts too: "# My
    // plan" gives 3.
    std::uint64_t count = 0;
    bool in_word = false;
    for (std::size_t at = 0; at < body.size();) {
        auto const c = static_cast<unsigned char>(body[at]);
        std::size_t space = 0;
        // Just C2 to E3 can lead a longer white space character, so other bytes skip the slower
        // test. Continuation bytes lie below C2, so the A0 inside "à", C3 A0, isn't taken for a
        // space.
        if (c < 0x80)
            space = ASCII_SPACE[c] ? 1 : 0;
        else if (c >= 0xC2 && c <= 0xE3)
            space = space_at(body, at);
        if (space != 0) {
            in_word = false;
            at += space;
            continue;
        }
        // Adds one on the first byte of a word and nothing on the rest, which is why stepping byte
        // by byte through longer characters doesn't change the count.
        count += in_word ? 0 : 1;
        in_word = true;
        ++at;
    }
    return count;
}

} // namespace wendle_script::note
