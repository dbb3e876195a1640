/*
 * Gives scripts the note in front in the editor: its path, text and selection, and ways to change
 * them. Most functions ask the application one question and pass its answer on. The function note
 * asks three in a row and builds a note value only if the path stayed the same. Taking keys is a
 * message instead, and has a permission of its own.
 */
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_script/note.hpp"

namespace wendle_script::host {

namespace {

    using Maybe = rune::Result<std::optional<rune::Value>, std::string>;

    /// The text the application answered, none for no note in front.
    rune::Result<std::optional<std::string>, std::string> text_of(Question question)
    {
        // Kept changeable, so that the text, which may be a whole note, can be moved out of it and
        // not copied.
        Answer answer = ask(std::move(question));
        if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
            return fail<std::optional<std::string>>(std::move(failed->text));
        // A value that isn't text ends up as none, just like an answer without a value.
        if (auto* value = std::get_if<Answer::Value>(&answer.kind)) {
            if (auto* text = std::get_if<std::string>(&value->value.value))
                return std::optional<std::string>(std::move(*text));
        }
        return std::optional<std::string>();
    }

    // The path and the text are answered in frames of their own, and the
    // user may switch tabs in between: the path is asked again after the
    // text, and a note whose path changed meanwhile is none rather than
    // one note's path paired with another's text.
    Maybe editor_note()
    {
        auto path = text_of(question::EditorPath {});
        if (!path)
            return fail<std::optional<rune::Value>>(std::move(path).error());
        // There are two layers here: path is the result and *path the optional inside it. With no
        // note in front the call ends before the text is asked for.
        if (!*path)
            return std::optional<rune::Value>();
        auto text = text_of(question::EditorText {});
        if (!text)
            return fail<std::optional<rune::Value>>(std::move(text).error());
        if (!*text)
            return std::optional<rune::Value>();
        auto again = text_of(question::EditorPath {});
        if (!again)
            return fail<std::optional<rune::Value>>(std::move(again).error());
        // This compares optionals, so a note that was closed counts as changed too: "a.md"
        // followed by "b.md" gives none, and so does "a.md" followed by no path.
        if (*again != *path)
            return std::optional<rune::Value>();
        // Both optionals were found full above, which is what makes the double dereference valid.
        auto note = note::make(**path, **text);
        if (!note)
            return fail<std::optional<rune::Value>>(std::move(note).error());
        return std::optional<rune::Value>(std::move(*note));
    }

} // namespace

// All functions but take_keys are registered whatever the permissions are.
Built editor_module(Permissions permissions)
{
    using rune::Arg;
    using Done = rune::Result<void, std::string>;
    rune::Module module({ "wendle", "editor" });
    WENDLE_REGISTER(module.function("path", [](rune::NativeCall&) { return value_of(question::EditorPath {}); }));
    WENDLE_REGISTER(module.function("note", [](rune::NativeCall&) { return editor_note(); }));
    WENDLE_REGISTER(module.function("text", [](rune::NativeCall&) { return value_of(question::EditorText {}); }));
    WENDLE_REGISTER(
        module.function("selection", [](rune::NativeCall&) { return value_of(question::EditorSelection {}); }));
    WENDLE_REGISTER(module.function("insert", Arg::Text,
        [](rune::NativeCall&, std::string_view text) { return done_of(question::InsertText { std::string(text) }); }));
    // The two ends go on as the signed integers the script gave; Question::set_selection makes the
    // question from them.
    WENDLE_REGISTER(module.function(
        "set_selection", Arg::Integer, Arg::Integer, [](rune::NativeCall&, std::int64_t start, std::int64_t end) {
            return done_of(Question::set_selection(start, end));
        }));
    // Without KeysTake the name isn't registered, so a script can't reach the message below. The
    // message has no answer, and the call succeeds once it is sent.
    if (permissions.contains(wendle_plugin::permission::Permission::KeysTake)) {
        WENDLE_REGISTER(module.function("take_keys", Arg::Boolean, [](rune::NativeCall&, bool on) -> Done {
            send(from_script::TakeKeys { on });
            return {};
        }));
    }
    WENDLE_REGISTER(module.function("insert_snippet", Arg::Text, [](rune::NativeCall&, std::string_view snippet) {
        return done_of(question::InsertSnippet { std::string(snippet) });
    }));
    WENDLE_REGISTER(module.function("replace", Arg::Integer, Arg::Integer, Arg::Text,
        [](rune::NativeCall&, std::int64_t start, std::int64_t end, std::string_view text) {
            return done_of(Question::replace(start, end, std::string(text)));
        }));
    return module;
}

} // namespace wendle_script::host
