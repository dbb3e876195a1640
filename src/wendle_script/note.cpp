#include "wendle_script/note.hpp"

#include "rune/identity.hpp"
#include "rune/native.hpp"

#include <utility>

namespace wendle_script::note {

namespace {

    bool write_note_name(rune::TextSink& sink)
    {
        return sink.write("::wendle::Note");
    }

    template<rune::Value Note::*Part>
    rune::Status part(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        if (argc != 1)
            return rune::fail(rune::err::argument_count(argc, 1));
        auto args = cx.window(first, 1);
        if (!args)
            return rune::fail(std::move(args).error());
        rune::Value held;
        {
            auto note = (*args)[0].borrow_ref<Note>(Note::type());
            if (!note)
                return rune::fail(rune::err::bad_argument(0, std::move(note).error()));
            held = (**note).*Part;
        }
        return out.put(cx, std::move(held));
    }

} // namespace

rune::TypeDesc const& Note::type()
{
    static rune::TypeDesc const desc { rune::type_hash(rune::ItemPath { "wendle", "Note" }),
        rune::ItemPath { "wendle", "Note" }, &write_note_name };
    return desc;
}

rune::Result<void, rune::ContextError> Note::declare(rune::Module& module)
{
    if (auto r = module.instance_function(
            type(), "path", &part<&Note::path>, { "self" }, { " Its path inside the vault, parts joined by \"/\"." });
        !r)
        return r;
    return module.instance_function(type(), "text", &part<&Note::text>, { "self" }, { " Its whole text." });
}

rune::Result<rune::Value, std::string> make(std::string_view path, std::string_view text)
{
    auto made_path = rune::Value::string(path);
    if (!made_path)
        return rune::fail(made_path.error().describe());
    auto made_text = rune::Value::string(text);
    if (!made_text)
        return rune::fail(made_text.error().describe());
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

} // namespace wendle_script::note
