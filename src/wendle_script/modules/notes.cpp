/*
 * Gives scripts the vault's notes: the functions registered here turn their arguments into
 * questions for the application and hand the answers back as rune values. Reading a note and
 * reading its properties share note_text, which keeps three outcomes apart: a failure, no note,
 * and a text. Values that need checking or converting are dealt with first, so a bad one fails
 * before anything is asked. Which functions exist depends on the permissions given to
 * notes_module.
 */
#include "wendle_script/host/notes.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_script/formats/front_matter.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/note.hpp"
#include "wendle_script/values.hpp"
#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace wendle_script::host {

namespace {

    // The note's text as the application answered it, or none for no note.
    rune::Result<std::optional<std::string>, std::string> note_text(std::string_view path)
    {
        Answer const answer = ask(question::ReadNote { std::string(path) });
        if (auto const* failed = answer.get<Answer::Failed>())
            return rune::fail(failed->text);
        if (auto const* value = answer.get<Answer::Value>()) {
            if (auto const* text = std::get_if<std::string>(&value->value.value))
                return std::optional<std::string>(*text);
        }
        // An answer that is neither a failure nor a text, including a value of another type,
        // counts as no note rather than as an error.
        return std::optional<std::string>();
    }

    // Wraps a value in the script's Some, to match the none that callers return for a missing
    // note. Wrapping can itself fail, and that error is passed on as text.
    rune::Result<rune::Value, std::string> some(rune::Value value)
    {
        auto made = rune::Value::some(std::move(value));
        if (!made)
            return rune::fail(made.error().describe());
        return std::move(*made);
    }

} // namespace

// Turns what a script typed into a note's path: blanks at the ends and leading "./" go, VPath
// parses the rest, and .md is added unless the path already counts as a note. " ././ideas" becomes
// "ideas.md". None means VPath couldn't parse it.
std::optional<std::string> note_name(std::string_view text)
{
    std::string_view name = wendle_shared::utf8::trim(text);
    while (name.starts_with("./"))
        name.remove_prefix(2);
    std::optional<wendle_fs::VPath> const path = wendle_fs::VPath::parse(name);
    if (!path)
        return std::nullopt;
    if (wendle_core::vault::is_note(std::filesystem::path(path->text())))
        return path->text();
    return path->text() + ".md";
}

// Asks with the path as the script gave it, and works out the note's name only once a text has
// come back.
rune::Result<rune::Value, std::string> notes_read(std::string_view path)
{
    auto text = note_text(path);
    if (!text)
        return rune::fail(std::move(text).error());
    if (!*text)
        return rune::Value::none();
    // The note is named after the file the application read, so that
    // "Plan 1.2" is "Plan 1.2.md"; a text it read is always a path.
    std::optional<std::string> const name = note_name(path);
    // Should no name come out, the path as given stands in, so the text isn't lost over its name.
    auto note = note::make(name ? *name : std::string(path), **text);
    if (!note)
        return rune::fail(std::move(note).error());
    return some(std::move(*note));
}

// Finds notes by a property's value, which the question carries as text. true becomes "true", 7
// becomes "7" and 2.0 becomes "2", so the integer 2 and the float 2.0 ask the same thing.
rune::Result<rune::Value, std::string> notes_with_property(std::string_view key, rune::Value const& value)
{
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return rune::fail(std::move(plain).error());
    std::string text;
    bool const found = std::visit(
        [&](auto const& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                text = held ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                text = fmt::format("{}", held);
            } else if constexpr (std::is_same_v<T, double>) {
                // The shortest form: a whole float without its ".0".
                std::array<char, 32> digits {};
                // A double's shortest form takes at most 24 characters, so 32 leave room. to_chars
                // writes no closing zero, which is why end has to mark the length.
                auto const [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), held);
                text.assign(digits.data(), error == std::errc() ? end : digits.data());
            } else if constexpr (std::is_same_v<T, std::string>) {
                text = held;
            } else {
                // Whatever else the variant holds has no text form here; false leads to the error
                // below.
                return false;
            }
            return true;
        },
        plain->value);
    if (!found)
        return rune::fail(std::string("a property's value to find is text, a number, or true or false"));
    return list_of(question::NotesWithProperty { std::string(key), std::move(text) });
}

// Converts twice, from the note's text to JSON and from JSON to a rune value. No note is none,
// while front matter that can't be read is an error naming the path.
rune::Result<rune::Value, std::string> notes_properties(std::string_view path)
{
    auto text = note_text(path);
    if (!text)
        return rune::fail(std::move(text).error());
    if (!*text)
        return rune::Value::none();
    auto read = formats::properties(**text);
    if (!read)
        return rune::fail(fmt::format("{}: its front matter can't be read: {}", path, read.error()));
    auto value = values::from_json_at(*read, 0);
    if (!value)
        return rune::fail(std::move(value).error());
    return some(std::move(*value));
}

// The options are read and checked one after another, and the first failure ends the call before
// the application is asked to open anything.
rune::Result<void, std::string> notes_open_as(std::string_view path, rune::Value const& options)
{
    auto read = handles::Options::read("notes::open_as", options, { "read_only", "code", "language" });
    if (!read)
        return rune::fail(std::move(read).error());
    auto language = read->text("language");
    if (!language)
        return rune::fail(std::move(language).error());
    // The check above was for a failed read; this one asks whether a language was given at all.
    // One that is blank after trimming is refused below, not taken as absent.
    if (*language) {
        std::string name(wendle_shared::utf8::trim(**language));
        // Lowers ASCII capitals only, so " C++ " ends as "c++". Bytes outside ASCII stay as they
        // are and are refused below.
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // The size is counted in bytes, from 1 to 32. "objective-c" passes, while "c sharp" fails
        // on its space.
        bool fits = !name.empty() && name.size() <= 32;
        for (char const c : name) {
            bool const letter_or_digit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            fits = fits && (letter_or_digit || std::string_view("+#-_.").find(c) != std::string_view::npos);
        }
        if (!fits)
            return rune::fail(fmt::format("\u201c{}\u201d isn't a language's name", name));
        **language = std::move(name);
    }
    auto read_only = read->flag("read_only");
    if (!read_only)
        return rune::fail(std::move(read_only).error());
    auto code = read->flag("code");
    if (!code)
        return rune::fail(std::move(code).error());
    // Naming a language is enough to open the note as code, even when the code option is false.
    bool const as_code = *code || language->has_value();
    return done_of(question::OpenNoteAs { std::string(path), std::move(*language), *read_only, as_code });
}

// Registers two groups of functions, each under its own permission; opening a note belongs to the
// reading group. With neither permission the module is still built, but holds no function.
Built notes_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    using Made = rune::Result<rune::Value, std::string>;
    rune::Module module({ "wendle", "notes" });
    if (permissions.contains(Permission::NotesRead)) {
        WENDLE_REGISTER(module.function(
            "read", Arg::Text, [](rune::NativeCall&, std::string_view path) { return notes_read(path); }));
        WENDLE_REGISTER(module.function("list", Arg::Text, [](rune::NativeCall&, std::string_view folder) -> Made {
            return list_of(question::ListNotes { std::string(folder) });
        }));
        WENDLE_REGISTER(module.function("search", Arg::Text, [](rune::NativeCall&, std::string_view query) -> Made {
            return list_of(question::SearchNotes { std::string(query), 50 });
        }));
        WENDLE_REGISTER(module.function("tagged", Arg::Text, [](rune::NativeCall&, std::string_view tag) -> Made {
            return list_of(question::TaggedNotes { std::string(tag) });
        }));
        WENDLE_REGISTER(module.function("having", Arg::Text, [](rune::NativeCall&, std::string_view key) -> Made {
            // Without a value the question is about the key alone; with_property sends the same
            // question with a value filled in.
            return list_of(question::NotesWithProperty { std::string(key), std::nullopt });
        }));
        WENDLE_REGISTER(module.function(
            "with_property", Arg::Text, Arg::Any, [](rune::NativeCall&, std::string_view key, rune::Value value) {
                return notes_with_property(key, value);
            }));
        WENDLE_REGISTER(module.function(
            "properties", Arg::Text, [](rune::NativeCall&, std::string_view path) { return notes_properties(path); }));
        WENDLE_REGISTER(module.function("open", Arg::Text, [](rune::NativeCall&, std::string_view path) {
            return done_of(question::OpenNote { std::string(path) });
        }));
        WENDLE_REGISTER(module.function(
            "open_as", Arg::Text, Arg::Any, [](rune::NativeCall&, std::string_view path, rune::Value options) {
                return notes_open_as(path, options);
            }));
        WENDLE_REGISTER(module.function("property_types", Arg::Text, [](rune::NativeCall&, std::string_view path) {
            return value_of(question::PropertyTypes { std::string(path) });
        }));
        WENDLE_REGISTER(module.function("folder_note", Arg::Text, [](rune::NativeCall&, std::string_view folder) {
            return value_of(question::FolderNote { std::string(folder) });
        }));
    }
    if (permissions.contains(Permission::NotesWrite)) {
        WENDLE_REGISTER(module.function(
            "write", Arg::Text, Arg::Text, [](rune::NativeCall&, std::string_view path, std::string_view text) {
                return done_of(question::WriteNote { std::string(path), std::string(text) });
            }));
        WENDLE_REGISTER(module.function(
            "create", Arg::Text, Arg::Text, [](rune::NativeCall&, std::string_view path, std::string_view text) {
                return done_of(question::CreateNote { std::string(path), std::string(text) });
            }));
        WENDLE_REGISTER(module.function(
            "rename", Arg::Text, Arg::Text, [](rune::NativeCall&, std::string_view path, std::string_view to) {
                return done_of(question::RenameNote { std::string(path), std::string(to) });
            }));
        WENDLE_REGISTER(module.function("delete", Arg::Text, [](rune::NativeCall&, std::string_view path) {
            return done_of(question::DeleteNote { std::string(path) });
        }));
    }
    return module;
}

} // namespace wendle_script::host
