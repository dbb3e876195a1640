/*
 * Builds scripts, calls one function with no arguments and turns what happened into text that
 * tests can compare. run and run_crate prepare the sources and hand over to run_sources, which
 * fills a Run; outcome_of then picks the text, with show writing the value. A Run from run_sources
 * holds exactly one of a compile error, a VM error and a value, and outcome_of relies on that.
 */
#include "script.hpp"

#include "loader.hpp"

#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/display.hpp"
#include "rune/heap.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"

namespace rune::testkit {

Run run_sources(Sources& sources, Context const& context, SourceLoader* loader, std::string const& fn, uint64_t budget,
    std::size_t allowance)
{
    Run out;
    Diagnostics diagnostics;
    auto unit = build(sources, context, diagnostics, loader);
    // Done before the result is checked, so that the warnings of a build that worked are kept too.
    emit_plain(diagnostics, sources, out.diagnostics);
    if (!unit) {
        for (Diagnostic const& d : diagnostics) {
            if (d.severity == Severity::Error) {
                out.compile_errors = d.message;
                break;
            }
        }
        // compile_errors must not stay empty after a failed build: outcome_of would go on to read
        // a value that isn't there.
        if (out.compile_errors.empty())
            out.compile_errors = "the build failed without an error";
        return out;
    }
    Vm vm(*context.runtime(), *unit);
    std::optional<Value> f = vm.lookup_function(fn);
    if (!f) {
        // Shares the field with build errors, so outcome_of gives `compile: no function f` when
        // `f` isn't found.
        out.compile_errors = "no function " + fn;
        return out;
    }
    budget::Scope steps(budget);
    memory::Scope memory(allowance);
    auto result = vm.call(*f, {});
    if (result)
        out.value = std::move(*result);
    else
        out.error = std::move(result).error();
    return out;
}

Run run(std::string const& source, std::string const& fn, uint64_t budget, std::size_t allowance)
{
    std::string const text = source.find("fn ") == std::string::npos ? "fn main() {\n" + source + "\n}\n" : source;
    Sources sources;
    sources.insert({ "test.rn", text, {} });
    // Made on the first call and shared by all later ones.
    static Context const std_context = Context::with_std();
    return run_sources(sources, std_context, nullptr, fn, budget, allowance);
}

Run run_crate(std::map<std::string, std::string> const& files, Context const& context, std::string const& fn)
{
    Sources sources;
    // at() throws std::out_of_range when the map has no "main.rn".
    sources.insert({ "main.rn", files.at("main.rn"), std::filesystem::path("main.rn") });
    MemoryLoader loader(files);
    return run_sources(sources, context, &loader, fn, 10'000'000, std::size_t { 64 } << 20);
}

// Compile errors are looked at first, since such a run has neither an error nor a value.
std::string outcome_of(Run const& r)
{
    if (!r.compile_errors.empty())
        return "compile: " + r.compile_errors;
    if (r.error)
        return kind_name(r.error->kind()) + ": " + r.error->describe();
    return show(*r.value);
}

// Tests compare these texts: outcome_of prints them, and `expect: vm-error` lines are matched
// against their dashed form, so rewording one changes expected results. With no default case, a
// compiler can warn about a kind that isn't listed.
std::string kind_name(VmErrorKind kind)
{
    switch (kind) {
    case VmErrorKind::Panic:
        return "panic";
    case VmErrorKind::Budget:
        return "budget";
    case VmErrorKind::Memory:
        return "memory";
    case VmErrorKind::ArgumentCount:
        return "argument count";
    case VmErrorKind::TypeMismatch:
        return "type mismatch";
    case VmErrorKind::OutOfRange:
        return "out of range";
    case VmErrorKind::Access:
        return "access";
    case VmErrorKind::Numeric:
        return "numeric";
    case VmErrorKind::Missing:
        return "missing";
    case VmErrorKind::Unsupported:
        return "unsupported";
    case VmErrorKind::Stack:
        return "stack";
    case VmErrorKind::Depth:
        return "depth";
    }
    return "?";
}

namespace {

    // Escapes double quotes, backslashes and newlines; other control characters go out as they
    // are.
    void quoted(std::string& out, std::string_view text)
    {
        out += '"';
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        out += '"';
    }

    // Declared ahead because show_list and show_into call each other.
    void show_into(std::string& out, Value const& v, int depth);

    void show_list(std::string& out, std::span<Value const> items, int depth)
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ", ";
            show_into(out, items[i], depth + 1);
        }
    }

    void show_into(std::string& out, Value const& v, int depth)
    {
        // The outermost value has depth 0, so a value inside 17 nested lists is cut to `...`,
        // which bounds the recursion.
        if (depth > 16) {
            out += "...";
            return;
        }
        switch (v.kind()) {
        case Kind::Unit:
            out += "()";
            return;
        case Kind::Bool:
            out += *v.as_bool() ? "true" : "false";
            return;
        case Kind::Char: {
            std::string c;
            char32_t const ch = *v.as_char();
            // Characters outside ASCII all show as `?`, so this text can't tell them apart.
            c += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : "?";
            out += "'" + c + "'";
            return;
        }
        case Kind::I64:
            out += std::to_string(*v.as_i64());
            return;
        case Kind::U64:
            out += std::to_string(*v.as_u64()) + "u64";
            return;
        case Kind::F64:
            format_float(*v.as_f64(), out);
            return;
        case Kind::String: {
            auto s = v.string_view();
            // The fallback goes through quoted as well, so it looks like a string with that text.
            quoted(out, s ? **s : "<borrowed>");
            return;
        }
        case Kind::Bytes: {
            auto s = v.bytes_view();
            out += 'b';
            quoted(out, s ? **s : "<borrowed>");
            return;
        }
        case Kind::Vec: {
            auto items = v.vec_items();
            out += '[';
            // Items that can't be read leave just the pair of brackets.
            if (items)
                show_list(out, **items, depth);
            out += ']';
            return;
        }
        case Kind::Tuple: {
            auto items = v.tuple_items();
            out += '(';
            if (items) {
                show_list(out, **items, depth);
                // The comma tells a tuple of one from a value in parentheses.
                if ((**items).size() == 1)
                    out += ',';
            }
            out += ')';
            return;
        }
        case Kind::Object: {
            auto entries = v.object_entries();
            out += "#{";
            if (entries) {
                bool first = true;
                for (auto const& e : **entries) {
                    out += first ? "" : ", ";
                    first = false;
                    quoted(out, e.key_view());
                    out += ": ";
                    show_into(out, e.value, depth + 1);
                }
            }
            out += '}';
            return;
        }
        case Kind::Option:
        case Kind::Result: {
            if (v.is_none()) {
                out += "None";
                return;
            }
            // None has returned above, so a value that is neither Some nor Ok is an Err, and there
            // is an inner value to show.
            out += v.tag() == Tag::Some ? "Some(" : v.tag() == Tag::Ok ? "Ok(" : "Err(";
            show_into(out, *v.inner(), depth + 1);
            out += ')';
            return;
        }
        default:
            out += "<" + v.type_name() + ">";
            return;
        }
    }

} // namespace

std::string show(Value const& value)
{
    std::string out;
    show_into(out, value, 0);
    return out;
}

// Only the budget can be chosen here; the allowance stays at run's default.
std::string outcome(std::string const& source, uint64_t budget)
{
    return outcome_of(run(source, "main", budget));
}

} // namespace rune::testkit
