// Plugin scripts as the host runs them, against the stub host modules: the
// `plugin new` template's `ready` and the handler it leaves to be called
// later, and the lifecycle functions looked up by name.
#include "support/stub_wendle.hpp"

#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"

#include <gtest/gtest.h>

namespace embedding_tests {

using namespace rune;

struct Plugin {
    Context context = testkit::stub::script_context();
    std::shared_ptr<Unit const> unit;
    std::unique_ptr<Vm> vm;

    explicit Plugin(std::string text)
    {
        Sources sources;
        sources.insert({ "main.rn", std::move(text), {} });
        Diagnostics diagnostics;
        auto built = build(sources, context, diagnostics);
        std::string shown;
        emit_plain(diagnostics, sources, shown);
        EXPECT_TRUE(built) << shown;
        EXPECT_TRUE(diagnostics.empty()) << shown;
        if (built)
            unit = *built;
        vm = std::make_unique<Vm>(*context.runtime(), unit);
    }
    /// Calls a value as the host does: under a budget and an allowance.
    Result<Value, VmError> call(Value const& fn, std::vector<Value> args = {})
    {
        budget::Scope const steps(1'000'000);
        memory::Scope const allowance(std::size_t { 1 } << 20);
        return vm->call(fn, args);
    }
};

// The template `plugin new` writes for a plugin titled "Hello".
constexpr char const* TEMPLATE = "use wendle::{events, log, Event};\n"
                                 "\n"
                                 "pub fn ready() {\n"
                                 "    log::info(\"Hello is ready\");\n"
                                 "    events::on(Event::NoteSaved, |event| log::info(`saved ${event.path}`));\n"
                                 "}\n";

TEST(RuneEmbedding, TheTemplateRunsAndItsHandlerIsCalledLater)
{
    testkit::stub::reset();
    {
        Plugin plugin(TEMPLATE);
        std::optional<Value> ready = plugin.vm->lookup_function("ready");
        ASSERT_TRUE(ready);
        auto r = plugin.call(*ready);
        ASSERT_TRUE(r) << r.error().describe();
        EXPECT_TRUE(r->is_unit());
        EXPECT_EQ(testkit::stub::logged(), std::vector<std::string> { "Hello is ready" });
        ASSERT_EQ(testkit::stub::handlers().size(), 1u);
        EXPECT_EQ(testkit::stub::handlers()[0].event, "NoteSaved");

        // Later, as the host does when a note is saved.
        auto event = testkit::stub::event_object("notes/a.md");
        ASSERT_TRUE(event);
        Value const handler = testkit::stub::handlers()[0].function;
        auto saved = plugin.call(handler, { *event });
        ASSERT_TRUE(saved) << saved.error().describe();
        EXPECT_EQ(testkit::stub::logged(), (std::vector<std::string> { "Hello is ready", "saved notes/a.md" }));

        // An event without a path fails as a value, never a crash.
        auto empty = Value::object();
        ASSERT_TRUE(empty);
        auto missing = plugin.call(handler, { *empty });
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().describe(), "missing field `path`");
        testkit::stub::reset();
    }
}

TEST(RuneEmbedding, LifecycleFunctionsAreFoundByName)
{
    testkit::stub::reset();
    Plugin plugin("use wendle::log;\n"
                  "pub fn load() { log::info(\"load\"); }\n"
                  "fn ready() { log::info(\"ready\"); }\n"
                  "pub fn setting_changed(key, value) { log::info(`setting ${key} = ${value}`); }\n"
                  "pub fn held_back(reason) { log::warn(reason); }\n"
                  "pub fn unloading() { log::info(\"unloading\"); Ok(()) }\n"
                  "mod inner { pub fn updated() {} }\n");
    std::vector<std::string> absent;
    for (char const* name : { "load", "updated", "ready", "setting_changed", "held_back", "unloading" }) {
        std::optional<Value> fn = plugin.vm->lookup_function(name);
        if (!fn) {
            absent.push_back(name);
            continue;
        }
        std::vector<Value> args;
        if (std::string_view(name) == "setting_changed") {
            args.push_back(*Value::string("theme"));
            args.push_back(*Value::string("dark"));
        } else if (std::string_view(name) == "held_back") {
            args.push_back(*Value::string("needs notes.write"));
        }
        auto r = plugin.call(*fn, args);
        ASSERT_TRUE(r) << name << ": " << r.error().describe();
    }
    // Only top-level functions of the root count, `pub` or not.
    EXPECT_EQ(absent, std::vector<std::string> { "updated" });
    EXPECT_EQ(testkit::stub::logged(),
        (std::vector<std::string> { "load", "ready", "setting theme = dark", "warn: needs notes.write", "unloading" }));
    testkit::stub::reset();
}

} // namespace embedding_tests
