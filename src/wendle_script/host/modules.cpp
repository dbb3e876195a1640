#include "wendle_script/host/modules.hpp"

#include "wendle_script/handles.hpp"
#include "wendle_script/host/canvas.hpp"
#include "wendle_script/host/icons.hpp"
#include "wendle_script/host/view.hpp"
#include "wendle_script/sound.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace wendle_script::host {

namespace {

    using wendle_plugin::permission::Permission;

    // One match is enough, and an empty list gives false, so a row tested against no permission
    // would never be present.
    bool holds_any(Permissions permissions, std::initializer_list<Permission> any)
    {
        for (Permission const permission : any) {
            if (permissions.contains(permission))
                return true;
        }
        return false;
    }

    /// One of the module list's entries: present when `present` says so.
    struct Entry {
        // Plain function pointers let the tables be constexpr. A test can't carry data that way,
        // so the permissions it looks for are template arguments of `with_any`.
        bool (*present)(Permissions);
        Built (*build)(Permissions);
    };

    bool always(Permissions)
    {
        return true;
    }

    // This and the four adapters after it give builders that take no arguments the signature a
    // table row needs.
    Built canvas_entry(Permissions)
    {
        return canvas_module();
    }

    Built view_entry(Permissions)
    {
        return view_module();
    }

    Built icons_entry(Permissions)
    {
        return icons_module();
    }

    Built commands_entry(Permissions)
    {
        return handles::commands_module();
    }

    Built sound_entry(Permissions)
    {
        return sound::module();
    }

    // Each set of arguments makes a function of its own, whose address a row can hold. With
    // `NotesRead` and `NotesWrite` as arguments, a plugin that holds just `NotesRead` passes.
    template<Permission::Value... Any> bool with_any(Permissions permissions)
    {
        return holds_any(permissions, { Permission(Any)... });
    }

    /// The list in installation order; the seven UI modules go in where
    /// the `ui` permission puts them, before `hidden`.
    constexpr Entry BEFORE_UI[] = {
        { &always, &root_module },
        { &always, &log_module },
        { &always, &events_module },
        { &always, &store_module },
        { &always, &settings_module },
        { &always, &secrets_module },
        { &always, &json_module },
        { &always, &toml_module },
        { &always, &yaml_module },
        { &always, &preview_module },
        { &always, &perf_module },
        { &always, &time_module },
        { &always, &math_module },
        { &always, &tex_module },
        { &always, &files_module },
        { &always, &icons_entry },
        { &always, &canvas_entry },
        { &always, &view_entry },
        { &with_any<Permission::Templates>, &templates_module },
        { &with_any<Permission::Commands>, &commands_entry },
    };

    // Rows are tested one by one, so related modules can part ways: a plugin with just `Ui` gets
    // `hidden`, `vault` and `boards`, but neither `notes` nor `drawings`. The order of the rows is
    // the order of installation.
    constexpr Entry AFTER_UI[] = {
        { &with_any<Permission::Ui>, &hidden_module },
        { &with_any<Permission::Ui>, &vault_module },
        { &with_any<Permission::NotesRead, Permission::NotesWrite>, &notes_module },
        { &with_any<Permission::NotesRead, Permission::NotesWrite, Permission::Ui>, &boards_module },
        { &with_any<Permission::NotesRead, Permission::NotesWrite>, &drawings_module },
        { &with_any<Permission::Editor>, &editor_module },
        { &with_any<Permission::Notify>, &notices_module },
        { &with_any<Permission::ClipboardRead, Permission::ClipboardWrite>, &clipboard_module },
        { &with_any<Permission::LinksOpen, Permission::Net>, &links_module },
        { &with_any<Permission::Net>, &net_module },
        { &with_any<Permission::Ipc>, &ipc_module },
        { &with_any<Permission::Sound>, &sound_entry },
        { &with_any<Permission::Markdown>, &blocks_module },
        { &with_any<Permission::Accounts>, &accounts_module },
    };

    // Appends to `out` and stops at the first failure, leaving there what was already built;
    // `modules` then returns the error and its list goes away with it.
    rune::Result<void, rune::ContextError> add_entries(
        std::span<Entry const> entries, Permissions permissions, std::vector<rune::Module>& out)
    {
        for (Entry const& entry : entries) {
            if (!entry.present(permissions))
                continue;
            // The builder gets the same permissions as the test, since a module that is present
            // through one of several permissions may still have to leave functions out.
            auto built = entry.build(permissions);
            if (!built)
                return rune::fail(std::move(built).error());
            out.push_back(std::move(*built));
        }
        return {};
    }

    /// The stand-in types, made once per path for the process: a type is
    /// told apart by its description's address as well as its hash.
    rune::TypeDesc const& stand_in(rune::ItemPath const& path)
    {
        // Held over both the search and the insertion, so two threads that ask for the same path
        // at once get one description and not two.
        static std::mutex lock;
        // Nothing is erased from this map, and each description sits in its own allocation, so the
        // references handed out stay valid as the map grows.
        static std::map<std::string, std::unique_ptr<rune::TypeDesc const>, std::less<>> made;
        std::lock_guard const held(lock);
        std::string key = path.text();
        auto const found = made.find(key);
        if (found != made.end())
            return *found->second;
        // The hash is taken from the path alone, so it agrees with the address: the same path
        // gives the same hash and the same description.
        auto desc = std::make_unique<rune::TypeDesc const>(
            rune::TypeDesc { rune::hash_of(rune::HashDomain::Type, path), path, nullptr });
        return *made.emplace(std::move(key), std::move(desc)).first->second;
    }

    /// The module's path under `wendle`, as failure texts name it.
    std::string short_path(rune::ItemPath const& path, std::string_view name)
    {
        // Starts at the second component to leave out `wendle`: the path `wendle::icons` with the
        // name `set` gives "icons::set", and the path `wendle` alone gives just "set".
        std::string out;
        auto const& parts = path.components();
        for (std::size_t i = 1; i < parts.size(); ++i)
            out += parts[i] + "::";
        return out + std::string(name);
    }

    // Runs the conversion for its status alone; the holder with the converted value is dropped on
    // return.
    rune::Status check_kind(rune::Arg kind, rune::Value& value, std::size_t index)
    {
        using namespace rune::adapter;
        switch (kind) {
        case rune::Arg::Text: {
            Holder<std::string_view> text;
            return convert(kind, value, index, text);
        }
        case rune::Arg::Integer: {
            Holder<std::int64_t> number;
            return convert(kind, value, index, number);
        }
        case rune::Arg::Boolean: {
            Holder<bool> flag;
            return convert(kind, value, index, flag);
        }
        // Both kinds leave the switch for the conversion at the end, which takes a value as it is;
        // `kind` is still passed along, so `convert` knows which of the two was declared.
        case rune::Arg::Any:
        case rune::Arg::Function:
            break;
        }
        Holder<rune::Value> any;
        return convert(kind, value, index, any);
    }

} // namespace

rune::Result<std::vector<rune::Module>, rune::ContextError> modules(Permissions permissions)
{
    std::vector<rune::Module> out;
    if (auto before = add_entries(BEFORE_UI, permissions, out); !before)
        return rune::fail(std::move(before).error());
    // These are added outside the tables because one builder yields several modules, while a table
    // row yields one.
    if (permissions.contains(Permission::Ui)) {
        auto ui = handles::ui_modules();
        if (!ui)
            return rune::fail(std::move(ui).error());
        for (rune::Module& module : *ui)
            out.push_back(std::move(module));
    }
    if (auto after = add_entries(AFTER_UI, permissions, out); !after)
        return rune::fail(std::move(after).error());
    return out;
}

rune::Result<void, rune::ContextError> unbuilt(
    rune::Module& module, std::string_view name, std::initializer_list<rune::Arg> kinds)
{
    // Copied because the array behind an initializer list ends with the caller's expression, while
    // the lambda is called much later. The failure text is made now for the same reason: `name` is
    // only a view.
    std::vector<rune::Arg> const taken(kinds);
    std::string const failure = fmt::format("{} isn't built yet", short_path(module.path(), name));
    return module.function(name,
        rune::NativeFunction([taken, failure](rune::NativeCall& cx, rune::StackAddr first, std::size_t argc,
                                 rune::Output) -> rune::Status {
            // The count comes first, since the loop below indexes the window by the declared
            // kinds. With two kinds declared and one argument given, the script sees the count
            // error and not the "isn't built yet" text.
            if (argc != taken.size())
                return rune::fail(rune::err::argument_count(argc, taken.size()));
            auto window = cx.window(first, argc);
            if (!window)
                return rune::fail(std::move(window).error());
            for (std::size_t i = 0; i < taken.size(); ++i) {
                if (auto checked = check_kind(taken[i], (*window)[i], i); !checked)
                    return checked;
            }
            return rune::fail(rune::err::panic(failure));
        }));
}

rune::Result<rune::TypeDesc const*, rune::ContextError> unbuilt_type(rune::Module& module, std::string_view name)
{
    // The description outlives `module`, so the pointer returned stays usable, and a later compile
    // that declares the same type gets the same address.
    rune::TypeDesc const& desc = stand_in(module.path().join(name));
    if (auto declared = module.declare_type(desc); !declared)
        return rune::fail(std::move(declared).error());
    return &desc;
}

// Unlike `unbuilt`, this takes no kinds and looks at neither the count nor the arguments: a call
// fails with the text at once. `type.path` includes the type's name, so the text names module,
// type and function.
rune::Result<void, rune::ContextError> unbuilt_method(
    rune::Module& module, rune::TypeDesc const& type, std::string_view name)
{
    std::string const failure = fmt::format("{} isn't built yet", short_path(type.path, name));
    return module.instance_function(type, name,
        rune::NativeFunction([failure](rune::NativeCall&, rune::StackAddr, std::size_t, rune::Output) -> rune::Status {
            return rune::fail(rune::err::panic(failure));
        }));
}

} // namespace wendle_script::host
