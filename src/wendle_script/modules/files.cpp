/*
 * Gives scripts three kinds of file work: the plugin's own files, files or folders the user picks,
 * and saving where the user chooses. Own files go through the host's file store. A picked path is
 * kept in the host, and the script gets a number for it, which the functions for picked files turn
 * back into the path. Picking and saving exist only under their permissions, while open and show
 * are registered for every plugin and ask for theirs when called.
 */
#include "wendle_fs/text.hpp"
#include "wendle_script/host/data.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"
#include "wendle_script/zip/zip.hpp"
#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

namespace wendle_script::host {

namespace {

    using Bytes = std::vector<std::uint8_t>;
    using wendle_plugin::store::Value;
    // Either a T or the error's text. Where T is an optional, an empty one means there is nothing
    // to give, which is no error.
    template<typename T> using Done = rune::Result<T, std::string>;

    /// The script value of a plain value made here; only the interpreter's
    /// allowance can refuse it.
    Done<rune::Value> given(Value const& value)
    {
        return values::to_rune_at(value, 0);
    }

    // Puts what is used beside the limits, so a script can work out what is left. The numbers are
    // cast because they are handed to scripts as signed integers.
    Value table_of(files::Usage const& usage)
    {
        return Value(Value::Table {
            { "bytes", static_cast<std::int64_t>(usage.bytes) },
            { "entries", static_cast<std::int64_t>(usage.entries) },
            { "max_bytes", static_cast<std::int64_t>(files::ROOM_LIMIT) },
            { "max_entries", static_cast<std::int64_t>(files::ENTRY_LIMIT) },
        });
    }

    // Shared by read and read_bytes, which differ only in what they make of the bytes.
    Done<std::optional<Bytes>> read_own(std::string_view path)
    {
        return with([&](Host& host) { return host.files.read(path); });
    }

    // Shared by write and append. Text and bytes are brought to one form first, so text is written
    // as the bytes it consists of, with nothing added; any other kind of value is refused before
    // the host is touched.
    Done<void> write_own(std::string_view path, rune::Value const& contents, bool append)
    {
        Bytes bytes;
        if (auto text = contents.string_view())
            bytes.assign((*text)->begin(), (*text)->end());
        else if (auto data = contents.bytes_view())
            bytes.assign((*data)->begin(), (*data)->end());
        else
            return fail("a file is written from text or bytes");
        // The write runs inside with, and the log message is sent after that has returned, and
        // only for a write that worked.
        auto written = with([&](Host& host) { return host.files.write(path, bytes, append); });
        if (!written)
            return written;
        // The size is that of this call's contents, not of the file: appending 5 bytes to a file
        // of 100 logs 5.
        send(from_script::Log { fmt::format("Wrote files/{}", path), 0, bytes.size() });
        return {};
    }

    /// `open` and `show`: the permission, then the path, then the message.
    template<typename Message> Done<void> show_own(std::string_view path)
    {
        // Asked at each call and not while the module is built. The answer is the reason for a
        // refusal, or none when the permission is there.
        std::optional<std::string> refused
            = with([](Host& host) { return host.gate.check(wendle_plugin::permission::Permission::Ui); });
        if (refused)
            return fail(std::move(*refused));
        auto found = with([&](Host& host) { return host.files.open_path(path); });
        if (!found)
            return fail(std::move(found).error());
        // The message carries the path the host resolved, not the one the script wrote.
        send(Message { found->string() });
        return {};
    }

    /// The entries a script hands `zip`, checked in order before any is
    /// packed.
    Done<std::vector<zip::Entry>> zip_entries(rune::Value const& list)
    {
        // Fails on the first entry that doesn't fit, and then gives no list at all, so a zip is
        // never made from part of what was asked.
        auto items = list.vec_items();
        if (!items)
            return fail<std::vector<zip::Entry>>("a zip is made from [#{ name, data }, …]");
        std::vector<zip::Entry> out;
        out.reserve((*items)->size());
        for (rune::Value const& item : **items) {
            auto fields = item.object_entries();
            if (!fields)
                return fail<std::vector<zip::Entry>>("a zip's entry is #{ name, data }");
            // These point into the script's list and stay null when a key is missing. Keys other
            // than these two are passed over without an error.
            rune::Value const* name = nullptr;
            rune::Value const* data = nullptr;
            for (auto const& field : **fields) {
                if (field.key_view() == "name")
                    name = &field.value;
                else if (field.key_view() == "data")
                    data = &field.value;
            }
            if (!name || !data)
                return fail<std::vector<zip::Entry>>("a zip's entry is #{ name, data }");
            auto text = name->string_view();
            if (!text)
                return fail<std::vector<zip::Entry>>("an entry's name is text");
            // The view belongs to the script's value, so the entry takes a copy of its name.
            std::string entry_name(**text);
            auto bytes = bytes_of(*data, "an entry");
            if (!bytes)
                return fail<std::vector<zip::Entry>>(std::move(bytes).error());
            out.push_back({ std::move(entry_name), std::move(*bytes) });
        }
        return out;
    }

    /// The answer to a pick: the picked table, or none when cancelled.
    Done<std::optional<rune::Value>> picked_table(Answer answer)
    {
        // A failure is told apart from a cancelled pick: the first is an error with the
        // application's text, the second an empty optional.
        if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
            return fail<std::optional<rune::Value>>(std::move(failed->text));
        auto* value = std::get_if<Answer::Value>(&answer.kind);
        auto const* path = value ? std::get_if<std::string>(&value->value.value) : nullptr;
        // An answer without a value and a value that isn't text both count as cancelled.
        if (!path)
            return std::optional<rune::Value>();
        std::filesystem::path const picked(*path);
        // The script gets the place in host.picked as its id, not the path: the first pick is 0,
        // the second 1. The ids hold only as long as entries are added at the end and none is
        // removed or moved. Picking the same path twice gives two ids.
        auto const id = with([&](Host& host) {
            host.picked.push_back(picked);
            return static_cast<std::int64_t>(host.picked.size() - 1);
        });
        struct stat info { };
        // stat follows links, so a link to a folder counts as a folder. A path that can't be
        // looked up counts as no folder and is not an error.
        bool const folder = ::stat(picked.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        // A path that ends in a slash has an empty file name: for "/home/notes/" the parent path
        // is "/home/notes", and its file name "notes" is used.
        std::filesystem::path const last
            = picked.filename().empty() ? picked.parent_path().filename() : picked.filename();
        // The root "/" has no relative part, so its name is given as empty text.
        auto table = given(Value(Value::Table {
            { "id", id },
            { "name", picked.has_relative_path() ? last.string() : std::string() },
            { "folder", folder },
        }));
        if (!table)
            return fail<std::optional<rune::Value>>(std::move(table).error());
        return std::optional<rune::Value>(std::move(*table));
    }

    // The option names handed to picker_options by pick and by save. The count is part of the
    // type, so a new name means a new number too.
    constexpr std::array<std::string_view, 3> PICK_KEYS { "title", "folder", "filters" };
    constexpr std::array<std::string_view, 3> SAVE_KEYS { "title", "name", "filters" };

    Done<std::optional<rune::Value>> pick(rune::Value const& given_options)
    {
        auto options = picker_options(given_options, PICK_KEYS);
        if (!options)
            return fail<std::optional<rune::Value>>(std::move(options).error());
        // The pointers from at point into this value, so it must outlive them.
        Value const whole(std::move(*options));
        Value const* folder = whole.at("folder");
        // Only the boolean true asks for folders. A missing option, or one of another type such as
        // the number 1, asks for files.
        bool const folders = folder && std::holds_alternative<bool>(folder->value) && std::get<bool>(folder->value);
        Value const* title = whole.at("title");
        // Stays empty when the title is missing or isn't text, and the question is then asked
        // without one.
        std::optional<std::string> shown;
        if (title && title->as_str())
            shown = std::string(*title->as_str());
        return picked_table(ask(Question::pick_file(std::move(shown), filters_of(whole.at("filters")), folders)));
    }

    // Gives the text the application answers after saving, or none when the answer holds no text.
    Done<std::optional<std::string>> save_as(rune::Value const& given_options, rune::Value const& contents)
    {
        using Saved = std::optional<std::string>;
        // The options and then the contents are checked before the question is asked, so the user
        // isn't shown a dialog for something that can't be saved.
        auto options = picker_options(given_options, SAVE_KEYS);
        if (!options)
            return fail<Saved>(std::move(options).error());
        auto bytes = bytes_of(contents, "what's saved");
        if (!bytes)
            return fail<Saved>(std::move(bytes).error());
        Value const whole(std::move(*options));
        Value const* title = whole.at("title");
        Value const* name = whole.at("name");
        std::optional<std::string> shown;
        if (title && title->as_str())
            shown = std::string(*title->as_str());
        // A missing name becomes empty text, whereas a missing title stays an empty optional.
        std::string suggested = name && name->as_str() ? std::string(*name->as_str()) : std::string();
        // The string here is just a holder for bytes: it keeps zeros and bytes that aren't UTF-8
        // as they are. The contents travel with the question, so the saving is done on the
        // application's side.
        Answer answer = ask(Question::save_file(std::string(bytes->begin(), bytes->end()), std::move(shown),
            std::move(suggested), filters_of(whole.at("filters"))));
        if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
            return fail<Saved>(std::move(failed->text));
        auto* value = std::get_if<Answer::Value>(&answer.kind);
        auto* written = value ? std::get_if<std::string>(&value->value.value) : nullptr;
        if (!written)
            return Saved();
        return Saved(std::move(*written));
    }

    // The id is turned into a path first, and one that picked_at refuses ends the call before
    // anything is read.
    Done<std::optional<std::string>> read_picked_text(std::int64_t id, std::string_view path)
    {
        auto picked = picked_at(id);
        if (!picked)
            return fail<std::optional<std::string>>(std::move(picked).error());
        auto read = read_below(*picked, path);
        if (!read)
            return read;
        // Broken UTF-8 is repaired here, while files::read refuses it for the plugin's own files.
        // The optional is tested first, since an empty one has no text to look at.
        if (*read && !wendle_shared::utf8::is_valid(**read))
            **read = wendle_fs::text::lossy(**read);
        return read;
    }

} // namespace

// The functions up to zip are registered for every plugin; the rest depend on FilesPick and
// FilesSave.
Built files_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "files" });
    WENDLE_REGISTER(module.function(
        "read", Arg::Text, [](rune::NativeCall&, std::string_view path) -> Done<std::optional<std::string>> {
            auto read = read_own(path);
            if (!read)
                return fail<std::optional<std::string>>(std::move(read).error());
            // An empty optional goes to the script as none and not as an error.
            if (!*read)
                return std::optional<std::string>();
            std::string text((*read)->begin(), (*read)->end());
            // Text handed to a script must be UTF-8, so other contents are refused with a hint at
            // the function that can read them.
            if (!wendle_shared::utf8::is_valid(text))
                return fail<std::optional<std::string>>(
                    fmt::format("“{}” isn't text: read it with files::read_bytes", path));
            return std::optional<std::string>(std::move(text));
        }));
    WENDLE_REGISTER(module.function("read_bytes", Arg::Text,
        [](rune::NativeCall&, std::string_view path) -> Done<std::optional<Bytes>> { return read_own(path); }));
    WENDLE_REGISTER(module.function(
        "write", Arg::Text, Arg::Any, [](rune::NativeCall&, std::string_view path, rune::Value contents) -> Done<void> {
            return write_own(path, contents, false);
        }));
    WENDLE_REGISTER(module.function("append", Arg::Text, Arg::Any,
        [](rune::NativeCall&, std::string_view path, rune::Value contents) -> Done<void> {
            return write_own(path, contents, true);
        }));
    WENDLE_REGISTER(
        module.function("list", Arg::Text, [](rune::NativeCall&, std::string_view path) -> Done<rune::Value> {
            // The host is needed only for the listing; the script's values are built after with
            // has returned.
            auto listed = with([&](Host& host) { return host.files.list(path); });
            if (!listed)
                return fail<rune::Value>(std::move(listed).error());
            Value::List entries;
            entries.reserve(listed->size());
            for (files::Listed const& entry : *listed)
                entries.emplace_back(Value::Table { { "name", entry.name }, { "folder", entry.folder },
                    { "size", static_cast<std::int64_t>(entry.size) } });
            return given(Value(std::move(entries)));
        }));
    WENDLE_REGISTER(module.function("exists", Arg::Text, [](rune::NativeCall&, std::string_view path) -> Done<bool> {
        // A path its rules refuse says why, rather than that nothing is there.
        return with([&](Host& host) -> Done<bool> {
            if (auto resolved = host.files.resolve(path); !resolved)
                return fail<bool>(std::move(resolved).error());
            return host.files.exists(path);
        });
    }));
    WENDLE_REGISTER(module.function("remove", Arg::Text, [](rune::NativeCall&, std::string_view path) -> Done<void> {
        return with([&](Host& host) { return host.files.remove(path); });
    }));
    WENDLE_REGISTER(module.function("rename", Arg::Text, Arg::Text,
        [](rune::NativeCall&, std::string_view from, std::string_view to) -> Done<void> {
            return with([&](Host& host) { return host.files.rename(from, to); });
        }));
    WENDLE_REGISTER(module.function("usage", [](rune::NativeCall&) -> Done<rune::Value> {
        // Usage can fail, and its error is passed on, so the script never sees a table with
        // made-up numbers.
        auto used = with([](Host& host) { return host.files.usage(); });
        if (!used)
            return fail<rune::Value>(std::move(used).error());
        return given(table_of(*used));
    }));
    WENDLE_REGISTER(module.function("open", Arg::Text,
        [](rune::NativeCall&, std::string_view path) -> Done<void> { return show_own<from_script::OpenFile>(path); }));
    WENDLE_REGISTER(module.function("show", Arg::Text,
        [](rune::NativeCall&, std::string_view path) -> Done<void> { return show_own<from_script::ShowFile>(path); }));
    // The zip is made in memory and returned as bytes; nothing is written until the script passes
    // them to write or save.
    WENDLE_REGISTER(module.function("zip", Arg::Any, [](rune::NativeCall&, rune::Value list) -> Done<Bytes> {
        auto entries = zip_entries(list);
        if (!entries)
            return fail<Bytes>(std::move(entries).error());
        return zip::zip(*entries);
    }));
    // The functions that list and read take an id that pick gives out, so they stand under the
    // same permission.
    if (permissions.contains(Permission::FilesPick)) {
        WENDLE_REGISTER(module.function("pick", Arg::Any,
            [](rune::NativeCall&, rune::Value options) -> Done<std::optional<rune::Value>> { return pick(options); }));
        WENDLE_REGISTER(
            module.function("list_picked", Arg::Integer, [](rune::NativeCall&, std::int64_t id) -> Done<rune::Value> {
                auto picked = picked_at(id);
                if (!picked)
                    return fail<rune::Value>(std::move(picked).error());
                Value::List names;
                // Taken by reference so that each name can be moved into the list.
                for (std::string& name : list_below(*picked))
                    names.emplace_back(std::move(name));
                return given(Value(std::move(names)));
            }));
        WENDLE_REGISTER(module.function("read_picked", Arg::Integer, Arg::Text,
            [](rune::NativeCall&, std::int64_t id, std::string_view path) -> Done<std::optional<std::string>> {
                return read_picked_text(id, path);
            }));
        WENDLE_REGISTER(module.function("read_picked_bytes", Arg::Integer, Arg::Text,
            [](rune::NativeCall&, std::int64_t id, std::string_view path) -> Done<std::optional<Bytes>> {
                auto picked = picked_at(id);
                if (!picked)
                    return fail<std::optional<Bytes>>(std::move(picked).error());
                auto read = read_below(*picked, path);
                if (!read)
                    return fail<std::optional<Bytes>>(std::move(read).error());
                if (!*read)
                    return std::optional<Bytes>();
                // The text is copied into a byte vector so that the script gets bytes. Nothing is
                // checked or repaired, unlike in read_picked.
                return std::optional<Bytes>(Bytes((*read)->begin(), (*read)->end()));
            }));
    }
    // Apart from FilesPick: a plugin may save through the dialog without being able to read picked
    // files.
    if (permissions.contains(Permission::FilesSave)) {
        WENDLE_REGISTER(module.function("save", Arg::Any, Arg::Any,
            [](rune::NativeCall&, rune::Value options, rune::Value contents) -> Done<std::optional<std::string>> {
                return save_as(options, contents);
            }));
    }
    return module;
}

} // namespace wendle_script::host
