/*
 * Declares nine name types in the root module, then attaches three yes-or-no methods to the key
 * type. Each type supplies its own descriptor and declaration hook, so one small template serves
 * them all. The methods share another template, which checks the call, borrows the key and runs a
 * test chosen at compile time. Failures come back as results.
 */
#include "wendle_script/names/install.hpp"

#include "wendle_script/host/modules.hpp"
#include "wendle_script/names/color.hpp"
#include "wendle_script/names/command.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/method.hpp"
#include "wendle_script/names/zone.hpp"

#include <utility>

namespace wendle_script::names {

namespace {

    /// `key.is_digit()` and its like: the key itself, read, and a boolean.
    template<bool (*Test)(KeyName)>
    rune::Status key_test(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        // The key itself counts as an argument, so `key.is_digit()` arrives with `argc` 1.
        if (argc != 1)
            return rune::fail(rune::err::argument_count(argc, 1));
        auto window = cx.window(first, 1);
        if (!window)
            return rune::fail(std::move(window).error());
        // Moving the key out leaves an empty value in the stack slot, so this reference goes when
        // the call returns, whatever its outcome.
        rune::Value const value = std::exchange((*window)[0], rune::Value::empty());
        // Declared outside the inner block, which ends the borrow of the key before the result is
        // written.
        bool answer = false;
        {
            auto key = value.borrow_ref<KeyName>(KeyName::type());
            if (!key)
                return rune::fail(rune::err::bad_argument(0, std::move(key).error()));
            answer = Test(**key);
        }
        return out.put(cx, rune::Value::boolean(answer));
    }

    template<typename T> rune::Result<void, rune::ContextError> declare(rune::Module& root)
    {
        // `T::declare` is handed over as a hook for the module to run; it is not called here.
        return root.declare_type(T::type(), T::declare);
    }

} // namespace

rune::Result<void, rune::ContextError> install(rune::Module& root)
{
    WENDLE_REGISTER(declare<IconName>(root));
    WENDLE_REGISTER(declare<ColorName>(root));
    WENDLE_REGISTER(declare<ToneName>(root));
    WENDLE_REGISTER(declare<SideName>(root));
    WENDLE_REGISTER(declare<MethodName>(root));
    WENDLE_REGISTER(declare<CommandName>(root));
    WENDLE_REGISTER(declare<ZoneName>(root));
    WENDLE_REGISTER(declare<KeySourceName>(root));
    WENDLE_REGISTER(declare<KeyName>(root));
    // The documentation is part of the script interface: scripts' help
    // shows it as written, "Cmd" included.
    WENDLE_REGISTER(root.instance_function(KeyName::type(), "is_modifier", &key_test<&KeyName::is_modifier>, { "self" },
        { " Whether it's Shift, Ctrl, Alt or Cmd itself, left or right: held for",
            " another key. `key.is_modifier()`." }));
    WENDLE_REGISTER(root.instance_function(KeyName::type(), "is_letter", &key_test<&KeyName::is_letter>, { "self" },
        { " Whether it's a letter, `Key::A` to `Key::Z`. `key.is_letter()`." }));
    WENDLE_REGISTER(root.instance_function(KeyName::type(), "is_digit", &key_test<&KeyName::is_digit>, { "self" },
        { " Whether it's a digit, `Key::Num0` to `Key::Num9`. `key.is_digit()`." }));
    return {};
}

} // namespace wendle_script::names
