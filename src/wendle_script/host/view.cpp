/*
 * Turns calls of the script's view functions into nodes: tables with a `kind` and an entry for
 * each parameter. A table of names and parameters drives all but `progress`; each row becomes a
 * native function that checks the argument count, converts the arguments in order and passes the
 * entries to `node`, which builds the script's value. A failed conversion of a free-form argument
 * travels inside its entry until `node` reports it.
 */
#include "wendle_script/host/view.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <utility>
#include <variant>

#include "rune/adapter.hpp"
#include "rune/memory.hpp"
#include "rune/native.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::host {

namespace {

    using wendle_plugin::store::Value;

    // The kinds differ in strictness: `Text` and `Boolean` refuse a wrong argument at once,
    // `Number` refuses nothing, and `Any` leaves its failure for `node` to report.
    enum class Takes : std::uint8_t { Text, Boolean, Any, Number };

    // A parameter's position in the list is the argument's position in the call, so reordering
    // parameters changes what scripts must pass. `key` is a view and must refer to text that
    // lasts, as the literals below do.
    struct Param {
        std::string_view key;
        Takes takes;
    };

    // `name` is what a script calls and `kind` is what the node carries. They differ for
    // `dropdown`, whose node has the kind "select". The vector of parameters is why the table
    // below is const and not constexpr.
    struct ViewFunction {
        std::string_view name;
        std::string_view kind;
        std::vector<Param> params;
    };

    constexpr Takes TEXT = Takes::Text;
    constexpr Takes ANY = Takes::Any;

    // In the order the module offers them. `progress` is the one whose two
    // numbers make one entry; it is built on its own.
    std::array<ViewFunction, 30> const VIEW_FUNCTIONS { {
        { "column", "column", { { "items", ANY } } },
        { "columns", "columns", { { "items", ANY } } },
        { "caption", "caption", { { "text", TEXT } } },
        { "note", "note", { { "text", TEXT } } },
        { "header", "header", { { "icon", ANY }, { "title", TEXT }, { "subtitle", TEXT } } },
        { "fact", "fact", { { "icon", ANY }, { "name", TEXT }, { "value", ANY } } },
        { "stats", "stats", { { "items", ANY } } },
        { "chips", "chips", { { "chips", ANY } } },
        { "row", "row", { { "icon", ANY }, { "text", TEXT } } },
        { "block", "block", { { "icon", ANY }, { "title", TEXT }, { "lines", ANY } } },
        { "button", "button", { { "label", TEXT } } },
        { "empty", "empty", { { "icon", ANY }, { "title", TEXT }, { "body", TEXT } } },
        { "divider", "divider", {} },
        { "switch", "switch", { { "label", TEXT }, { "on", Takes::Boolean } } },
        { "check", "check", { { "text", TEXT }, { "done", Takes::Boolean } } },
        { "input", "input", { { "hint", TEXT } } },
        { "dropdown", "select", { { "options", ANY }, { "selected", ANY } } },
        { "segmented", "segmented", { { "options", ANY }, { "selected", ANY } } },
        { "pill", "pill", { { "text", TEXT } } },
        { "sparkline", "sparkline", { { "values", ANY } } },
        { "tiles", "tiles", { { "items", ANY } } },
        { "fold", "fold", { { "title", TEXT }, { "items", ANY } } },
        { "bars", "bars", { { "values", ANY } } },
        { "metrics", "metrics", { { "items", ANY } } },
        { "range", "range", { { "label", TEXT }, { "low", Takes::Number }, { "high", Takes::Number } } },
        { "markdown", "markdown", { { "text", TEXT } } },
        { "code", "code", { { "text", TEXT } } },
        { "lanes", "lanes", { { "lanes", ANY } } },
        { "space", "space", { { "size", Takes::Number } } },
        { "page", "page", { { "title", TEXT }, { "view", ANY } } },
    } };

    // Never fails: only a float passes unchanged (NaN too), an integer as the
    // nearest float, and everything else, refused or not, counts as 0.
    double number_of(rune::Value const& value)
    {
        auto plain = values::from_rune_at(value, 0);
        if (!plain)
            return 0.0;
        if (auto const* x = std::get_if<double>(&plain->value))
            return *x;
        // Beyond 2^53 an integer may lose its last digits: 9007199254740993 becomes
        // 9007199254740992.
        if (auto const* i = std::get_if<std::int64_t>(&plain->value))
            return static_cast<double>(*i);
        return 0.0;
    }

    // An argument as its parameter takes it; the interpreter's own argument
    // error for a text or a boolean of the wrong kind.
    rune::Result<NodeEntry, rune::VmError> entry_of(Param const& param, rune::Value const& value, std::size_t index)
    {
        switch (param.takes) {
        case Takes::Text: {
            auto text = value.string_view();
            if (!text)
                return rune::fail(rune::err::bad_argument(index, std::move(text).error()));
            // The text is copied, so the entry doesn't depend on the script's value once the
            // arguments are gone.
            return NodeEntry { param.key, Value(std::string(**text)) };
        }
        case Takes::Boolean: {
            std::optional<bool> b = value.as_bool();
            if (!b)
                return rune::fail(rune::adapter::mismatch(index, "bool", value));
            return NodeEntry { param.key, Value(*b) };
        }
        case Takes::Number:
            return NodeEntry { param.key, Value(number_of(value)) };
        case Takes::Any:
            break;
        }
        // The result goes in as it is, even a failed one. `node` knows the kind, so its message
        // can name the view where this place could not.
        return NodeEntry { param.key, values::from_rune_at(value, 0) };
    }

    rune::NativeFunction view_function_of(ViewFunction const& function)
    {
        // Captures a copy of the row, so the function keeps its own parameter list for as long as
        // the module lives.
        return [function](
                   rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out) -> rune::Status {
            // Must come before the loop, which uses one index for both the parameters and the
            // window. `divider` has no parameters, so it accepts just an empty call.
            if (argc != function.params.size())
                return rune::fail(rune::err::argument_count(argc, function.params.size()));
            auto window = cx.window(first, argc);
            if (!window)
                return rune::fail(std::move(window).error());
            std::vector<NodeEntry> entries;
            entries.reserve(argc);
            for (std::size_t i = 0; i < argc; ++i) {
                auto entry = entry_of(function.params[i], (*window)[i], i);
                if (!entry)
                    return rune::fail(std::move(entry).error());
                entries.push_back(std::move(*entry));
            }
            // Read before `node` runs, so that `failed` gets the count as it stood beforehand; a
            // later reading would already include refusals made while the node was built.
            std::uint64_t const refusals = rune::memory::refusals();
            auto made = node(function.kind, std::move(entries));
            if (!made)
                return rune::fail(rune::err::failed(made.error(), refusals));
            return out.put(cx, std::move(*made));
        };
    }

    // Stores one ratio and not the two numbers: 3 of 4 gives 0.75 and 6 of 4 gives 1.5. A total
    // that is zero, negative or NaN gives 0, so there is no division by zero. Arguments that
    // aren't numbers count as 0 too, so only a wrong count, the window or the making of the node
    // can fail.
    rune::Status view_progress(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        if (argc != 2)
            return rune::fail(rune::err::argument_count(argc, 2));
        auto window = cx.window(first, 2);
        if (!window)
            return rune::fail(std::move(window).error());
        double const done = number_of((*window)[0]);
        double const total = number_of((*window)[1]);
        // Not clamped: more done than the total shows as more than whole.
        double const ratio = total > 0.0 ? done / total : 0.0;
        std::vector<NodeEntry> entries;
        entries.push_back({ "value", Value(ratio) });
        std::uint64_t const refusals = rune::memory::refusals();
        auto made = node("progress", std::move(entries));
        if (!made)
            return rune::fail(rune::err::failed(made.error(), refusals));
        return out.put(cx, std::move(*made));
    }

} // namespace

rune::Result<rune::Value, std::string> node(std::string_view kind, std::vector<NodeEntry> entries)
{
    Value::Table table;
    // Put in first, yet not protected: an entry with the key "kind" would replace it below, so no
    // parameter may use that key.
    table.emplace("kind", Value(std::string(kind)));
    for (NodeEntry& entry : entries) {
        // The first failed entry ends the node. The text names the kind and not the function, so a
        // bad option list given to `dropdown` is reported under "view::select".
        if (!entry.value)
            return rune::fail(fmt::format("view::{}: {}", kind, entry.value.error()));
        // For a key given twice the later entry wins. The value is moved out, which is fine
        // because `entries` belongs to this call.
        table.insert_or_assign(std::string(entry.key), std::move(*entry.value));
    }
    return values::to_rune_at(Value(std::move(table)), 0);
}

rune::Result<rune::Module, rune::ContextError> view_module()
{
    rune::Module view({ "wendle", "view" });
    // The table's order is the order of registration, and the `button` row also triggers
    // `progress`: if that row were renamed or removed, `progress` would silently be missing from
    // the module.
    for (ViewFunction const& function : VIEW_FUNCTIONS) {
        // `progress` stands between `block` and `button`.
        if (function.name == "button") {
            if (auto made = view.function("progress", &view_progress); !made)
                return rune::fail(std::move(made).error());
        }
        if (auto made = view.function(function.name, view_function_of(function)); !made)
            return rune::fail(std::move(made).error());
    }
    return view;
}

} // namespace wendle_script::host
