#pragma once

// The script's side of its local sockets: the handle it holds on each and
// the two enumerations its handler reads from a happening.

#include "rune/context.hpp"
#include "rune/native.hpp"
#include "rune/result.hpp"
#include "rune/status.hpp"
#include "rune/value.hpp"
#include "wendle_script/ipc.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wendle_script::handles {

/// `wendle::ipc::Socket`: one connection of the script, by its id. It stays
/// a value after the connection went; its methods then answer as closed.
struct Socket {
    std::uint64_t id = 0;
    static rune::TypeDesc const& type();
};

/// `wendle::ipc::Event` (of `SocketEvent`) and `wendle::ipc::Closed` (of
/// `SocketClosed`): unit enumerations a script matches and builds.
template<typename E> struct IpcEnum {
    std::uint8_t index = 0;

    static rune::TypeDesc const& type();
    static std::span<std::string_view const> names();
    /// The variant test, the variants and their constructors.
    static rune::Result<void, rune::ContextError> declare(rune::Module& module);
    /// A new value of variant `index`; the first past the last.
    static rune::Result<rune::Value, rune::VmError> make(rune::NativeCall& cx, std::uint8_t index);

private:
    static rune::Status is_variant(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out);
    template<std::size_t I>
    static rune::Status construct(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out);
};

/// `Socket`, `Event`, `Closed` and `Happening`, then `connect`, then the
/// methods `send`, `close`, `name` and `open`, into the `ipc` module.
rune::Result<void, rune::ContextError> sockets_into(rune::Module& module);

} // namespace wendle_script::handles
